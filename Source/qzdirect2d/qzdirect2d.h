#pragma once
// The process-wide holder of the drawing layer that the default canvas and
// its paint objects share (TQzD2DHelper), its exception class, the default
// OpenType features of text, and the image encoders by MIME type.

#include "qzdirect2d/d2dhelper.h"
#include "qzdirect2d/encoders.h"
#include "qzdirect2d/typography.h"
