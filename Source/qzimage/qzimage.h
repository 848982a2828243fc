#pragma once
// Documents as pictures: rendering a page to a bitmap or SVG, and the
// unit's start-up.

#include "qzimage/docrender.h"
#include "qzimage/imageconverter.h"
#include "qzimage/imageunit.h"
