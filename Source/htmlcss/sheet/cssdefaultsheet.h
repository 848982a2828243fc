#pragma once
// The style engine's own presentation of HTML: the default style sheet that
// every document consults before its own rules, the quirks-mode sheet a
// document in quirks mode adds to its own, the named page sizes, and the
// readings of legacy presentational attribute values.

#include <cstdint>
#include <span>

#include "htmlcss/property/cssenums.h"
#include "htmlcss/sheet/cssstylesheet.h"
#include "platform/text/ustring.h"

namespace qz {

// The default sheet, read on the first call: weight 0 for every selector,
// orders 1 to 185 in text order. Shared by every document; nothing changes
// it after it is made.
TCSSStyleSheet& DefaultStyleSheet();
// The quirks-mode sheet: weight 0, orders from 101. A document in quirks
// mode adds it to its own sheet (Assign).
TCSSStyleSheet& QuirksStyleSheet();

// The CSS texts of the two built-in sheets.
const plat::String& DefaultStyleSheetText();
const plat::String& QuirksStyleSheetText();

// A named paper size in millimetres.
struct TPageSize {
    const char16_t* Name;
    int32_t Width;
    int32_t Height;
};

std::span<const TPageSize> PageSizes();
// The size of a "size" word of a page rule (exact match); nil when unknown.
const TPageSize* FindPageSize(plat::StringView Name);

// The alignment of an HTML "align" word, by its first letter: "c" centre,
// "j" justify, "r" right, "x" the centring keyword, anything else left.
THAlign HTMLAlignKind(plat::StringView Value);

// The pixels of a "size" attribute of a font element: "1" to "7" (or
// relative to 3 with "+"), a larger number as it is, "12pt" as 12; 10 for
// anything else.
int32_t HTMLFontSizeToPixels(plat::StringView Value);

} // namespace qz
