#pragma once
// String and character helpers called from every tokenizer and layout loop.
// Positions are 1-based; 0 means "not found".

#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/typeinfo/typeinfo.h"
#include "platform/text/ustring.h"

namespace qz {

// Case-sensitive. An empty prefix gives False; an empty suffix gives True.
bool StrStartsWith(plat::StringView s, plat::StringView prefix);
bool StrEndsWith(plat::StringView s, plat::StringView suffix);
bool RawStrStartsWith(std::string_view s, std::string_view prefix);

// Position of the first `ch` at or after `offset` (below 1 counts as 1).
int CharPosFrom(char16_t ch, plat::StringView s, int offset);

bool StrInArray(plat::StringView s, std::initializer_list<plat::StringView> items);
bool StrInArray(plat::StringView s, const std::vector<plat::String>& items);

// Empty, or every character at or below U+0020.
bool IsBlankStr(plat::StringView s);
// 0..15 for 0-9, a-f and A-F; -1 for any other character.
inline int HexDigitValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}
// Null, or only TAB, LF, CR, space and U+00A0 up to the terminating U+0000.
bool IsBlankPChar(const char16_t* p);
// A character in U+4E00..U+9FFF or U+F900..U+FAFF.
bool HasCJKChars(plat::StringView s);

void ReplaceChar(plat::String& s, char16_t oldChar, char16_t newChar);
// Every non-overlapping occurrence, left to right, case-sensitive.
plat::String FastStringReplace(plat::StringView s, plat::StringView oldPattern, plat::StringView newPattern);

// Cuts the first word off `s`: the text up to the first delimiter after the
// leading delimiters. With `skipDelimiters` the word alone is returned and
// `s` loses it and the delimiter after it; without, the leading delimiters
// come along and `s` keeps the delimiter after the word.
plat::String CutNextWord(plat::String& s, plat::StringView delimiters, bool skipDelimiters);
// `s` := item when empty, else s + separator + item.
void AppendWithSeparator(plat::String& s, plat::StringView item, plat::StringView separator);

// Maps a keyword to an enumeration value: every "-" removed from `name`,
// `prefix` put in front, looked up among the value names ignoring ASCII
// case ("repeat-x" with prefix "br" finds brRepeatX).
bool TryNameToEnum(plat::StringView prefix, plat::StringView name, const plat::TEnumTypeInfo& typeInfo, int& value);
template <class E>
requires std::is_enum_v<E>
bool TryNameToEnum(plat::StringView prefix, plat::StringView name, const plat::TEnumTypeInfo& typeInfo, E& value)
{
    int v;
    if (!TryNameToEnum(prefix, name, typeInfo, v))
        return false;
    value = E(v);
    return true;
}

// Reads the first entry of a comma-separated address list such as
// «John Smith <js@x>, b@y»: the display name and the address go to `name`
// and `address` (trimmed); the result is the rest of the list after the
// "," or ">" where reading stopped.
plat::String CutMailAddress(plat::StringView list, plat::String& name, plat::String& address);

} // namespace qz
