#pragma once
// FreeType access to a font service face, for the drawing back ends that
// rasterise glyphs themselves (cairo_ft_font_face_create_for_ft_face). Kept
// apart from fonts.h so that only those back ends see FreeType's headers.

#include <mutex>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "platform/graphics/fonts.h"

namespace plat {

// The face's FreeType face. It lives as long as the TFontFace: keep a
// TFontHandle for as long as the FT_Face is in use (for cairo, in the font
// face's user data). The font service reads it only while loading the face,
// so afterwards it belongs to its users; FreeType faces are not thread-safe,
// so code that calls FreeType on it directly holds FreeTypeLock meanwhile
// (cairo serialises its own calls, so do not mix both on one face).
FT_Face FreeTypeFace(const TFontFace& face);

// The font service's lock, which also guards its FreeType library.
std::unique_lock<std::recursive_mutex> FreeTypeLock(const TFontFace& face);

} // namespace plat
