#pragma once
// Start-up and shutdown of the drawing unit (see platform/core/unitstart.h for
// how units start). Start-up starts the foundation utilities, then makes the
// lock around the back ends' installed-font sets. Shutdown frees the
// exporter registry, the hyphenation languages and the document-converter
// registry, releases the image converter and the registered font service
// and frees the lock.

#include <mutex>

namespace qz {

void QzCanvasStartup();
void QzCanvasShutdown();
// Starts the unit once for the process (its entry points call this).
void QzCanvasEnsureStarted();
int QzCanvasStartCount();

namespace detail {
// The drawing unit's lock: held by TQzCanvas::HasFont while it fills and
// searches a class's installed-font set. Only valid while the unit runs.
std::recursive_mutex& CanvasLock();
} // namespace detail

} // namespace qz
