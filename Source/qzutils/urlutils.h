#pragma once
// URL text: encoding and decoding of UTF-8 escapes, and resolving links
// against a document's address.

#include "platform/text/ustring.h"

namespace qz {

// A-Z, a-z, 0-9 and ! ( ) * - . \ _ ~ stay, a space becomes "+", everything
// else becomes the lower-case "%xx" escapes of its UTF-8 bytes (a surrogate
// pair as its code point's four bytes, a lone surrogate as U+FFFD).
plat::String URLEncodeUTF8(plat::StringView s);

// The text up to its first U+0000: "+" is a space, "%%" a "%", "%" with two
// hex digits that byte; a "%" without two hex digits stays as it is. The
// bytes are then read as UTF-8. Characters from U+0080 stand for their own
// UTF-8 bytes, so that they come back unchanged.
plat::String URLDecodeUTF8(plat::StringView s);

// Resolves `ref` against `base`: an absolute `ref` (with a scheme, such as
// "https:" or "data:") as it is; "//host/x" with the scheme of `base`;
// "/x" after the scheme and host of `base`; anything else after the part of
// `base` up to its last "/".
plat::String CombineURL(plat::StringView base, plat::StringView ref);

// False when following or loading Url could run code: "javascript:",
// "vbscript:", and "data:" other than a raster image ("data:image/png",
// not "data:image/svg+xml", which can hold script). Blanks and control
// characters, which browsers drop from a URL, and letter case hide no
// scheme. A URL without a scheme is inert.
bool IsInertURL(plat::StringView Url);

// The scheme of Url lower-cased, without its ":" (blanks and control
// characters dropped first); empty when Url has none ("a/b:c" has none).
plat::String URLScheme(plat::StringView Url);

// A path whose "%xx" escapes are read as UTF-8 bytes ("+" stays a "+", as
// in a file URL; a "%" without two hex digits stays as it is); false when
// the path holds U+0000, written or escaped.
bool PercentDecodePath(plat::StringView s, plat::String& Path);

// "file://" and the path, its bytes outside A-Z a-z 0-9 - . _ ~ / as "%XX"
// escapes, so that whoever decodes the URL gets exactly this path back.
plat::String FileURL(plat::StringView Path);

} // namespace qz
