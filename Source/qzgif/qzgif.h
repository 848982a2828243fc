#pragma once
// The GIF codec: an in-memory model of GIF87a/GIF89a files with reading
// and writing, optimisation, frame compositing, the conversion of frames to
// and from the codec's pixel buffer, and colour reduction.

#include "qzgif/colorreduce.h"
#include "qzgif/colortable.h"
#include "qzgif/gifbitmap.h"
#include "qzgif/gifexception.h"
#include "qzgif/gifextensions.h"
#include "qzgif/gifframe.h"
#include "qzgif/gifimage.h"
#include "qzgif/gifoptimize.h"
#include "qzgif/gifparts.h"
#include "qzgif/gifstreams.h"
#include "qzgif/giftypes.h"
#include "qzgif/gifunit.h"
#include "qzgif/lzw.h"
