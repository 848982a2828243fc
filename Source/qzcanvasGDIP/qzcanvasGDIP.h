#pragma once
// The GDI+ back end's paint objects: the 32-bit off-screen bitmap that the
// default canvas takes as its bitmap class and scene target, the pen and
// brush with their platform objects, and the path with its drawable
// geometry beside the drawing model's point list.

#include "qzcanvasGDIP/bitmapgp.h"
#include "qzcanvasGDIP/pathgp.h"
#include "qzcanvasGDIP/pengp.h"
