#pragma once
// The XML unit's own escaping steps, for its writers: they start the unit
// once per document rather than once per text.

#include "platform/text/ustring.h"

namespace qz::detail {

// A code unit that XML 1.0 cannot hold (a surrogate only when unpaired,
// which the callers test first).
inline bool IsXMLForbidden(char16_t c)
{
    return (c < 0x20 && c != 9 && c != 10 && c != 13) || (c >= 0xD800 && c <= 0xDFFF) || c >= 0xFFFE;
}

void FillXMLEscapeTable();
void ClearXMLEscapeTable();
bool TextEscapeNeeded(plat::StringView S, int& Extra);
plat::String EscapeText(plat::StringView S, int Extra);
// The attribute value escaped; AttributeEscapeNeeded tells whether that
// changes it.
bool AttributeEscapeNeeded(plat::StringView S);
plat::String AttributeText(const plat::String& S);

} // namespace qz::detail
