#pragma once
// The cairo face of a font service face, for the drawing layer
// (drawing.cpp). Kept apart so that only the drawing layer sees cairo.

#include <cairo.h>

#include "platform/graphics/fonts.h"

namespace plat {

// Made on first use, owned by the face (do not destroy it); it lives at
// least as long as the face. EFontError when cairo cannot take the face.
cairo_font_face_t* CairoFontFace(const TFontFace& face);

} // namespace plat
