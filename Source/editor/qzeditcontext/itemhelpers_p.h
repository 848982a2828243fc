#pragma once
// What several toolbar items ask of the elements of their panels and of
// the editor's page.

#include "htmlcss/selector/csspseudo.h"
#include "htmldraw/element/element.h"
#include "platform/text/ustring.h"

namespace qz::editcontext {

// The nearest block-level element holding E (E itself when it is one).
inline TElement* NearestBlockParent(TElement* E)
{
    TElement* b = E;
    while (b && b->Parent() && (b->IsText() || !b->BaseStyle() || b->BaseStyle()->Display() == dsInline))
        b = b->Parent();
    return b;
}

// A panel choice marked with the checked pseudo-class.
inline bool Checked(TElement* E)
{
    TBaseElementStyle* s = E ? E->BaseStyle() : nullptr;
    return s && (s->CurrentPC & (1u << pcChecked));
}

inline void Mark(TElement* E, bool On)
{
    if (E && E->BaseStyle())
        E->BaseStyle()->ApplyPseudoClass(pcChecked, On);
}

// A decimal attribute; false when absent or not a number.
inline bool IntAttr(TElement* E, const char16_t* Name, int& Value)
{
    const plat::String v = E->GetAttribute(Name);
    return !v.empty() && plat::TryStrToInt(v, Value);
}

} // namespace qz::editcontext
