/*
 * Turns arbitrary UTF-16 text into text that can stand in XML. Text content takes two passes: one
 * finds whether anything changes and by how much the text grows, the other writes the result, both
 * led by a table for the codes below 256. Attributes, comments, CDATA sections and instructions
 * replace forbidden characters first and then treat their own delimiters. The detail functions
 * that read the table do not start the unit, so their callers must have done so.
 */
#include "qzxml/xmlescaping.h"

#include <algorithm>

#include "htmlpars/text/escaping.h"
#include "qzxml/xmlescaping_p.h"
#include "qzxml/xmlnames.h"
#include "qzxml/xmlunit.h"

namespace qz {

namespace {

// All zero before FillXMLEscapeTable and after ClearXMLEscapeTable, and 0 means "copy": in that
// state even an ampersand would go out unescaped.
std::array<uint8_t, 256> gTextLengths {};

constexpr char16_t kReplacement = 0xFFFD;

inline bool IsHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}
inline bool IsLowSurrogate(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

// The escaped form of a code below U+0100 whose table entry is above 1.
plat::StringView LowEscape(char16_t c)
{
    // The default case stands for U+00A0 alone, so a new table entry above 1 needs its own case
    // here, and the entry must equal the length of the string returned.
    switch (c) {
    case u'&': return u"&amp;";
    case u'<': return u"&lt;";
    case u'>': return u"&gt;";
    default: return u"&#160;"; // U+00A0
    }
}

void PutPair(plat::String& r, char16_t hi, char16_t lo)
{
    // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, written with the digits 01F600. The six
    // digits are fixed, so two units always become ten, the growth of 8 that TextEscapeNeeded
    // counts.
    const uint32_t cp = 0x10000 + ((uint32_t(hi) - 0xD800) << 10) + (uint32_t(lo) - 0xDC00);
    r += u"&#x";
    for (int i = 0; i < 6; ++i)
        r += u"0123456789ABCDEF"[(cp >> (20 - 4 * i)) & 15];
    r += u';';
}

plat::String Escaped(plat::StringView s, int extra)
{
    plat::String r;
    // `extra` only sizes the buffer; a wrong value would cost a reallocation, not change the text.
    r.reserve(s.size() + size_t(extra));
    const size_t n = s.size();
    for (size_t i = 0; i < n; ++i) {
        const char16_t c = s[i];
        if (c < 256) {
            const uint8_t t = gTextLengths[c];
            if (t == 0)
                r += c;
            else if (t == 1)
                r += kReplacement;
            else
                r += LowEscape(c);
            continue;
        }
        if (IsHighSurrogate(c) && i + 1 < n && IsLowSurrogate(s[i + 1])) {
            PutPair(r, c, s[i + 1]);
            ++i;
            continue;
        }
        r += detail::IsXMLForbidden(c) ? kReplacement : c;
    }
    return r;
}

// The index of the first code unit from `from` on that XML cannot hold, or
// npos.
size_t FirstForbidden(plat::StringView s, size_t from = 0)
{
    const size_t n = s.size();
    for (size_t i = from; i < n; ++i) {
        if (IsHighSurrogate(s[i]) && i + 1 < n && IsLowSurrogate(s[i + 1])) {
            ++i;
            continue;
        }
        if (detail::IsXMLForbidden(s[i]))
            return i;
    }
    return plat::StringView::npos;
}

bool HasForbidden(plat::StringView s)
{
    return FirstForbidden(s) != plat::StringView::npos;
}

// The text with every character XML cannot hold replaced.
plat::String Sanitized(plat::StringView s)
{
    plat::String r(s);
    // One unit replaces one, so the index stays valid. Going on at i + 1 cannot land inside a
    // surrogate pair, since FirstForbidden steps over whole pairs and stops only at a unit outside
    // one.
    for (size_t i = FirstForbidden(r); i != plat::StringView::npos; i = FirstForbidden(r, i + 1))
        r[i] = kReplacement;
    return r;
}

// Sanitized text in which every occurrence of `mark` is replaced.
plat::String Delimited(const plat::String& S, plat::StringView mark, plat::StringView replacement)
{
    if (!HasForbidden(S) && S.find(mark) == plat::String::npos)
        return S;
    plat::String s = Sanitized(S);
    // The search resumes behind the replacement because the one for CDATA contains the mark
    // itself; starting again at i would never end.
    for (size_t i = s.find(mark); i != plat::String::npos; i = s.find(mark, i + replacement.size()))
        s.replace(i, mark.size(), replacement);
    return s;
}

} // namespace

namespace detail {

void FillXMLEscapeTable()
{
    gTextLengths.fill(0);
    for (int c = 0; c < 0x20; ++c)
        if (c != 9 && c != 10 && c != 13)
            gTextLengths[size_t(c)] = 1;
    gTextLengths[u'&'] = 5;
    gTextLengths[u'<'] = 4;
    gTextLengths[u'>'] = 4;
    gTextLengths[0xA0] = 6;
}

void ClearXMLEscapeTable()
{
    gTextLengths.fill(0);
}

bool TextEscapeNeeded(plat::StringView S, int& Extra)
{
    bool changed = false;
    int extra = 0;
    const size_t n = S.size();
    for (size_t i = 0; i < n; ++i) {
        const char16_t c = S[i];
        if (c < 256) {
            if (const uint8_t t = gTextLengths[c]) {
                changed = true;
                // An ampersand has entry 5 and adds 4: "a&b" grows from 3 units to 7. A control
                // character has entry 1 and adds 0, so an Extra of 0 does not mean that the text
                // is unchanged.
                extra += t - 1;
            }
            continue;
        }
        if (c < 0xD800)
            continue;
        if (IsHighSurrogate(c) && i + 1 < n && IsLowSurrogate(S[i + 1])) {
            extra += 8;
            ++i;
            changed = true;
            continue;
        }
        if (IsXMLForbidden(c))
            changed = true;
    }
    Extra = extra;
    return changed;
}

plat::String EscapeText(plat::StringView S, int Extra)
{
    return Escaped(S, Extra);
}

bool AttributeEscapeNeeded(plat::StringView S)
{
    // Replacing a forbidden character keeps the length, so the length test alone would miss it.
    return AttributeExtraLength(S) > 0 || HasForbidden(S);
}

plat::String AttributeText(const plat::String& S)
{
    if (!HasForbidden(S))
        return EscapeXMLAttributeValue(S);
    return EscapeXMLAttributeValue(Sanitized(S));
}

} // namespace detail

const std::array<uint8_t, 256>& XMLTextEscapeLengths()
{
    QzXMLEnsureStarted();
    return gTextLengths;
}

bool XMLTextEscapeNeeded(plat::StringView S, int& Extra)
{
    QzXMLEnsureStarted();
    return detail::TextEscapeNeeded(S, Extra);
}

plat::String EscapeXMLText(const plat::String& S)
{
    int extra;
    return XMLTextEscapeNeeded(S, extra) ? Escaped(S, extra) : S;
}

plat::String EscapeXMLText(plat::String&& S)
{
    int extra;
    return XMLTextEscapeNeeded(S, extra) ? Escaped(S, extra) : std::move(S);
}

plat::String EscapeXMLAttribute(const plat::String& S)
{
    return detail::AttributeText(S);
}

plat::String XMLCommentText(const plat::String& S)
{
    if (!HasForbidden(S) && S.find(u"--") == plat::String::npos && (S.empty() || S.back() != u'-'))
        return S;
    plat::String r;
    r.reserve(S.size() + 2);
    for (char16_t c : Sanitized(S)) {
        // Comparing with the output's last unit, not the input's, separates a whole run: "---"
        // becomes "- - -", and the step after the loop adds the final blank.
        if (c == u'-' && !r.empty() && r.back() == u'-')
            r += u' ';
        r += c;
    }
    if (!r.empty() && r.back() == u'-')
        r += u' ';
    return r;
}

plat::String XMLCDataText(const plat::String& S)
{
    // Nothing is lost: a reader that joins the two sections gets the original text back.
    return Delimited(S, u"]]>", u"]]]]><![CDATA[>");
}

plat::String XMLInstructionText(const plat::String& S)
{
    // Instructions have no escape, so here the added blank stays in the data that a reader sees.
    return Delimited(S, u"?>", u"? >");
}

bool IsXMLInstruction(plat::StringView S, bool AtDocumentStart)
{
    const size_t end = std::min(S.find_first_of(u" \t\r\n"), S.size());
    const plat::StringView target = S.substr(0, end);
    if (!IsXMLName(target, false))
        return false;
    // Only the whole target counts, so "xml-stylesheet" passes here. "XML" or "Xml" is refused
    // below at any place, as the declaration must be in lower case; "version" is merely looked for
    // after the target, not parsed.
    if (!plat::SameTextASCII(target, u"xml"))
        return true;
    return AtDocumentStart && target == u"xml" && S.find(u"version", end) != plat::StringView::npos;
}

} // namespace qz
