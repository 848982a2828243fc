#pragma once
// Start-up and shutdown of every unit of the library, in the order they
// depend on each other: utilities, the style engine, documents, forms,
// tables, canvases, GIF, XML, the script parser and the default script
// adapter, then what panel-based programs need: the controls' canvas, the
// built-in image sources, and the image converter; shutdown in reverse
// (the image sources stay registered for the process). Counted like each unit's own calls (see
// platform/core/unitstart.h), which stay: a program may start only the
// units it uses.

namespace qz {

void QzLibraryStartup();
void QzLibraryShutdown();
int QzLibraryStartCount();

} // namespace qz
