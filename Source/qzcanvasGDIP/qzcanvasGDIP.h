#pragma once
// The GDI+ back end's paint objects; so far the 32-bit off-screen bitmap
// that the default canvas takes as its bitmap class and scene target.

#include "qzcanvasGDIP/bitmapgp.h"
