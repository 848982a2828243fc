#pragma once
// Start-up and shutdown of the foundation utilities (see platform/core/unitstart.h
// for how units start). Start-up reads the processor features (they choose
// the vectorised character search) and registers TDefZipImplementation with
// TQzZIP; the CRC-32 table is built at compile time. Shutdown releases the
// registered zip implementation.

namespace qz {

// Counted: the first call starts the unit, the call that brings the count
// back to 0 shuts it down.
void QzUtilsStartup();
void QzUtilsShutdown();
// Starts the unit once for the process (its entry points call this); the
// start is given back when the process ends.
void QzUtilsEnsureStarted();
// How many starts are held, for hosts and tests.
int QzUtilsStartCount();

} // namespace qz
