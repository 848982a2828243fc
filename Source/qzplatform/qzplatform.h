#pragma once
// The library's clipboard traffic: HTML with its plain text, RTF, images,
// bitmaps and MathML, over the window host's clipboard.

#include "qzplatform/cfhtml.h"
#include "qzplatform/clipboard.h"
