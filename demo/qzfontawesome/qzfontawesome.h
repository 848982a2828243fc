#pragma once
// The icon font: the regular and solid faces of Font Awesome 6 Free and its
// style sheet, carried as the program's resources "FONTAWESOME",
// "FONTAWESOMESOLID" and "FONTAWESOMECSS". Start-up puts the two faces
// into the drawing back ends' shared font collections (not inside a library
// module, where the host's fonts are its own business) and registers the
// style sheet as the CSS extension of the classes "fa" and "fas", so that
// `<i class="fas fa-house"></i>` shows an icon in any document.

#include "platform/text/ustring.h"

namespace qz {

inline constexpr const char16_t* IconFontFamily = u"Font Awesome 6 Free";
inline constexpr const char16_t* IconFontSolidFamily = u"Font Awesome 6 Free Solid";

// Files the three resources with the program (what the build put in).
void RegisterIconFontResources();
// Adds both faces to the shared collections of the canvas classes, each
// addition swallowing its own failure; plat::Exception when a resource is
// missing.
void RegisterIconFont();
// The style sheet's text (8-bit text widened through the ANSI code page)
// registered for "fa" and "fas".
void RegisterIconFontCSS();

// Start-up: the resources, then RegisterIconFont unless plat::IsLibrary,
// then RegisterIconFontCSS.
void QzFontAwesomeStartup();
void QzFontAwesomeShutdown();
void QzFontAwesomeEnsureStarted();

} // namespace qz
