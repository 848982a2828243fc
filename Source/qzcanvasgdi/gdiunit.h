#pragma once
// Start-up of the plain canvas's unit (see platform/core/unitstart.h): the
// default back end starts first, then QzControlCanvasClass becomes
// TQzCanvasGDI, whatever it was.

namespace qz {

void QzCanvasGDIStartup();
void QzCanvasGDIShutdown();
void QzCanvasGDIEnsureStarted();

} // namespace qz
