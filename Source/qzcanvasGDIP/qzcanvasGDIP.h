#pragma once
// The GDI+ back end: the fallback canvas with its text, fonts and images,
// the 32-bit off-screen bitmap that the canvases take as their bitmap class
// and scene target, the pen and brush with their platform objects, the
// path with its drawable geometry beside the drawing model's point list,
// the canvas's own pages, the recording canvas that prints through it,
// and the unit's start-up that makes the canvas the default when no other
// back end did.

#include "qzcanvasGDIP/bitmapgp.h"
#include "qzcanvasGDIP/canvasgp.h"
#include "qzcanvasGDIP/fontgp.h"
#include "qzcanvasGDIP/gpunit.h"
#include "qzcanvasGDIP/imagegp.h"
#include "qzcanvasGDIP/metacanvasgp.h"
#include "qzcanvasGDIP/pagegp.h"
#include "qzcanvasGDIP/pathgp.h"
#include "qzcanvasGDIP/pengp.h"
