#pragma once
// Start-up and shutdown of the XML unit (see platform/core/unitstart.h for how
// units start). Start-up brings up the markup unit it builds on and fills
// the table of what XML text escaping adds per character, so that every
// writer knows an escaped text's length before writing it.

namespace qz {

// Counted: the first call starts the unit, the call that brings the count
// back to 0 shuts it down.
void QzXMLStartup();
void QzXMLShutdown();
// Starts the unit once for the process (its entry points call this); the
// start is given back when the process ends.
void QzXMLEnsureStarted();
int QzXMLStartCount();

} // namespace qz
