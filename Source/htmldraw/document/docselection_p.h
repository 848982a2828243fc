#pragma once
// Helpers shared by the files of the document selection.

#include "htmldraw/element/element.h"
#include "htmldraw/element/textelement.h"

namespace qz::selection_detail {

struct TOrdered {
    TElement* First;
    int32_t FirstPos;
    TElement* Last;
    int32_t LastPos;
};

inline bool IsCellTag(const TElement* E)
{
    return E->Tag() == u"td" || E->Tag() == u"th";
}

// E when it is a "td"/"th", else its nearest "td"/"th" ancestor.
inline TElement* NearestCell(TElement* E)
{
    for (; E; E = E->Parent())
        if (IsCellTag(E))
            return E;
    return nullptr;
}

inline bool PlaceOf(const TElement* E, TQzCellPlace& P)
{
    return E && E->IsTableCellClass() && E->GetCellPlace(P);
}

inline TElement* TableOf(const TElement* E)
{
    TQzCellPlace p;
    return PlaceOf(E, p) ? p.Table : nullptr;
}

inline TDisplayStyle DisplayOf(const TElement* E)
{
    return E->Style() ? E->Style()->Display() : dsInline;
}

inline bool IsTextElement(const TElement* E)
{
    return const_cast<TElement*>(E)->IsText();
}

// The deepest last node under E (E itself without children).
inline TElement* LastNodeOf(TElement* E)
{
    while (E && E->Count() > 0)
        E = ElementCast(E->GetNode(E->Count() - 1));
    return E;
}

inline int32_t LastCharOf(TElement* E)
{
    return E->IsText() ? static_cast<TTextElement*>(E)->LastChar() : 0;
}

} // namespace qz::selection_detail
