#pragma once
// Start-up of the default back end (see platform/core/unitstart.h). Its
// steps, in order: the drawing unit starts; unless the library runs inside a
// library module (plat::IsLibrary), the probe runs and on success makes the
// default canvas QzDefaultCanvasClass; the installed-font list is made.
// Shutdown frees the helper and forgets the probe. The back ends that come
// after it set the default only when it is still unset
// (QzSetDefaultCanvasWhenUnset).

#include "qzcanvas/canvas/canvasclass.h"

namespace qz {

void QzCanvasDXStartup();
void QzCanvasDXShutdown();
void QzCanvasDXEnsureStarted();
// The fonts a set-up begun ahead of the start-up left unchecked (see
// qzdirect2d/d2dhelper.h), checked now: raises ENotSupportedException
// "Font service not supported" when there is no usable font. Nothing to
// do when the start-up checked them, or when the back end is not there.
void QzCanvasDXCheckFonts();

// A later back end's step: Class becomes the default canvas class unless
// one is set already.
void QzSetDefaultCanvasWhenUnset(TQzCanvasClass Class);

} // namespace qz
