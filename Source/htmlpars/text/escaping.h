#pragma once
// Escaping of text and attribute values for HTML and XML output. Every
// writer of markup escapes through these, so each one first counts what
// escaping adds and hands the input back unchanged (moved, not copied, when
// given a temporary) when nothing needs it; otherwise the result is
// allocated once at its final length.
//
// ExtraLength: -1 (or any negative value) lets the escaper count the added
// characters itself; otherwise it is the count a caller made with the same
// tables (0: nothing to escape, the input comes back). A count that is wrong
// never writes outside the result: a short one is counted again, a long one
// leaves a shorter result.
//
//  character            HTML text          attribute    XML attribute
//  U+0000..U+0008       "&#0;".."&#8;"     the same     the same
//  TAB, LF              copied             "&#9;", "&#xA;"
//  double quote         copied             "&quot;"     "&quot;"
//  & < >                "&amp;" "&lt;" "&gt;" in all three
//  U+00A0               "&nbsp;"           "&nbsp;"     "&#160;"
//  a named character    "&" name ";"       copied       copied
//  a surrogate pair     "&#x" + six upper-case hex digits + ";", HTML text only
// Everything else, CR and the apostrophe included, is copied.

#include <array>
#include <cstdint>

#include "platform/text/ustring.h"

namespace qz {

namespace detail {

struct TEscapeLength {
    int Code;
    uint8_t Extra;
};

template <size_t N> constexpr std::array<uint8_t, 256> MakeEscapeLengths(const TEscapeLength (&items)[N])
{
    std::array<uint8_t, 256> t {};
    for (int c = 0; c <= 8; ++c)
        t[c] = 3;
    for (const TEscapeLength& i : items)
        t[i.Code] = i.Extra;
    return t;
}

} // namespace detail

// Characters that the escaped form of each code below U+0100 adds (its
// length minus one).
inline constexpr std::array<uint8_t, 256> HTMLTextEscapeLengths
    = detail::MakeEscapeLengths({ { '&', 4 }, { '<', 3 }, { '>', 3 }, { 0xA0, 5 } });
inline constexpr std::array<uint8_t, 256> AttributeEscapeLengths
    = detail::MakeEscapeLengths({ { 9, 3 }, { 10, 4 }, { '"', 5 }, { '&', 4 }, { '<', 3 }, { '>', 3 }, { 0xA0, 5 } });

// The characters EscapeHTMLText adds to `S` (the low table, named
// characters and surrogate pairs).
int HTMLTextExtraLength(plat::StringView S);
// The characters both attribute escapers add to `S`.
inline int AttributeExtraLength(plat::StringView S)
{
    int n = 0;
    for (char16_t c : S)
        if (c < 256)
            n += AttributeEscapeLengths[c];
    return n;
}

plat::String EscapeHTMLText(const plat::String& S, int ExtraLength = -1);
plat::String EscapeHTMLText(plat::String&& S, int ExtraLength = -1);
plat::String EscapeAttributeValue(const plat::String& S, int ExtraLength = -1);
plat::String EscapeAttributeValue(plat::String&& S, int ExtraLength = -1);
plat::String EscapeXMLAttributeValue(const plat::String& S, int ExtraLength = -1);
plat::String EscapeXMLAttributeValue(plat::String&& S, int ExtraLength = -1);

// A value for CSS text (a declaration's value, or the inside of a quoted
// CSS string): what could end the declaration, the rule, a string, the
// attribute or the style element, or start a comment, becomes a CSS escape
// ("\3b " for ";"), which reads back as the character itself.
plat::String EscapeCSSText(plat::StringView V);

} // namespace qz
