#pragma once
// Small questions the typing, Enter and deleting commands all ask of the
// tree.

#include "htmldraw/element/textelement.h"
#include "htmledit/edithelpers_p.h"

namespace qz::editdetail {

// A block-level element. Texts share their parent's style, and so its
// display: never one.
inline bool IsBlockLevel(TElement* E)
{
    return !E->IsText() && E->BaseStyle() && E->BaseStyle()->Display() != dsInline;
}

// Only blanks (spaces, no-break spaces, tabs and line ends), or nothing.
inline bool IsBlankText(const plat::String& S)
{
    for (char16_t c : S)
        if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r' && c != 0xA0)
            return false;
    return true;
}

// The last element of E's subtree (E itself without children).
inline TElement* LastDescendant(TElement* E)
{
    TElement* e = E;
    while (e->Count() > 0)
        if (TElement* last = ElementCast(e->GetNode(e->Count() - 1)))
            e = last;
        else
            break;
    return e;
}

// The first line element inside Block (Block itself not counted), nil
// when none.
inline TElement* FirstLineElementIn(TElement* Block)
{
    for (TElement* e = Block->NextElement(); e && IsInside(Block, e); e = e->NextElement())
        if (e->IsLineElement())
            return e;
    return nullptr;
}

// The caret position after the last character of a line element.
inline int32_t EndCharOf(TElement* E)
{
    return E->IsText() && !E->IsLineBreak() ? int32_t(static_cast<TTextElement*>(E)->Content().size()) + 1 : 2;
}

} // namespace qz::editdetail
