#pragma once
// Start-up of the fallback canvas's unit (see platform/core/unitstart.h):
// the default back end starts first, then TQzCanvasGP becomes the default
// canvas class when none is set yet.

namespace qz {

void QzCanvasGPStartup();
void QzCanvasGPShutdown();
void QzCanvasGPEnsureStarted();

} // namespace qz
