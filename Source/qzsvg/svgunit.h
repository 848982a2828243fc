#pragma once
// Start-up and shutdown of the SVG unit (counted, see
// platform/core/unitstart.h). Start-up starts the document unit, adds the
// SVG properties to the style engine's registry and registers the SVG tags
// with the element-class registry; shutdown takes the tags back (the
// properties stay: sheets already read point at their records). A program
// that shows SVG starts the unit (or calls QzSVGEnsureStarted) before it
// parses its documents.

namespace qz {

void QzSVGStartup();
void QzSVGShutdown();
void QzSVGEnsureStarted();
int QzSVGStartCount();

} // namespace qz
