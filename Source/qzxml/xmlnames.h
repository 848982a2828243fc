#pragma once
// XML names, and the reversible mapping that turns any text (a JSON member
// name) into one. Names follow XML 1.0 (fifth edition); the colon is left
// out, since in a name it makes a namespace prefix that nothing declares.
//
// EncodeXMLName keeps every character that may stand where it is and writes
// each other one, and each "_" that is followed by "x", as "_x" + its code
// point in four (up to six) upper-case hexadecimal digits + "_":
// "first name" -> "first_x0020_name", "1st" -> "_x0031_st", "a/b" ->
// "a_x002F_b", "_x1" -> "_x005F_x1". The empty text becomes "_x_", and the
// name "xmlns", which would declare a namespace, "_x0078_mlns".
// DecodeXMLName reads every such form back, so that Decode(Encode(s)) == s.

#include "platform/text/ustring.h"

namespace qz {

bool IsXMLNameStartChar(char32_t c);
bool IsXMLNameChar(char32_t c);
// A non-empty name of name characters that starts with a start character;
// with AllowColon ":" counts as a start character, as in XML 1.0 itself
// (where it marks a namespace prefix).
bool IsXMLName(plat::StringView s, bool AllowColon = false);

plat::String EncodeXMLName(plat::StringView s);
plat::String DecodeXMLName(plat::StringView s);

} // namespace qz
