#pragma once
// Small questions the caret, the moves and the undo states all ask.

#include <initializer_list>
#include <vector>

#include "htmldraw/element/textelement.h"

namespace qz::editdetail {

// A high surrogate or an Arabic combining mark: the caret never stands
// right after one.
inline bool IsPairChar(char16_t c)
{
    return (c >= 0xD800 && c <= 0xDBFF) || (c >= 0x064B && c <= 0x0653);
}

// The text a caret position counts in (the prepared text, else the content).
inline const plat::String& TextOf(TElement* E)
{
    auto* t = static_cast<TTextElement*>(E);
    return t->Text.empty() ? t->Content() : t->Text;
}

// The first caret position of a line element.
inline int32_t FirstCharOf(TElement* E)
{
    return E->IsText() ? static_cast<TTextElement*>(E)->FirstChar() : 1;
}

inline bool IsInside(const TElement* Root, const TElement* E)
{
    for (const TElement* e = E; e; e = e->Parent())
        if (e == Root)
            return true;
    return false;
}

// The media type of image bytes, from their first bytes; empty when none
// of the formats a page shows.
inline const char16_t* ImageMediaType(const std::vector<uint8_t>& B)
{
    auto starts = [&](std::initializer_list<uint8_t> Sig) {
        if (B.size() < Sig.size())
            return false;
        size_t i = 0;
        for (uint8_t s : Sig)
            if (uint8_t(B[i++]) != s)
                return false;
        return true;
    };
    if (starts({ 0x89, 'P', 'N', 'G' }))
        return u"image/png";
    if (starts({ 0xFF, 0xD8, 0xFF }))
        return u"image/jpeg";
    if (starts({ 'G', 'I', 'F', '8' }))
        return u"image/gif";
    if (starts({ 'B', 'M' }))
        return u"image/bmp";
    return u"";
}

} // namespace qz::editdetail
