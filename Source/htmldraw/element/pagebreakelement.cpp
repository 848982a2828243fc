#include "htmldraw/element/pagebreakelement.h"

#include "htmldraw/document/document.h"

namespace qz {

TQzNodeClass TPageBreakElement::ClassType() const
{
    return ElementClassOf<TPageBreakElement>();
}

void TPageBreakElement::Draw(TFlow* Flow, const TQzDrawInfo& DI)
{
    Flags.Include(efDrawn);
    TQzDocument* doc = Document;
    if (!doc)
        return;
    // A section is drawn again on each page its content reaches, and the
    // first one is current from the start of paging: only becoming current
    // starts its pages, or "first" and the odd and even pages would count
    // from every page it is drawn on.
    if (doc->CurrentSection != this) {
        if (!PreviousSection)
            PreviousSection = dynamic_cast<TPageBreakElement*>(doc->CurrentSection);
        doc->CurrentSection = this;
        FirstPage = doc->Page + 1;
        if (HasAttribute(u"size")) {
            doc->ParsePageSize(GetAttribute(u"size"));
            doc->PageOrientation = doc->FOrientation;
        }
    }
    // Content inside a section is the section's first content: it is not
    // lost.
    if (Count() > 0)
        TElement::Draw(Flow, DI);
}

TElement* TPageBreakElement::RunningChild(plat::StringView Tag)
{
    TQzDocument* doc = Document;
    if (!doc || !ChildNodeList())
        return nullptr;
    TElement* winner = nullptr;
    const TQzNodeList& children = *ChildNodeList();
    for (int i = 0; i < children.Count() && !winner; ++i) {
        auto* e = dynamic_cast<TElement*>(children[i]);
        if (!e || e->Tag() != Tag)
            continue;
        const int sel = e->Style() ? e->Style()->Page() : 0;
        if (doc->Page == FirstPage ? sel == 1 : e->MatchesPage(FirstPage))
            winner = e;
    }
    // On the first page a "first" child wins; without one any child that
    // matches the page does.
    if (!winner && doc->Page == FirstPage)
        for (int i = 0; i < children.Count() && !winner; ++i) {
            auto* e = dynamic_cast<TElement*>(children[i]);
            if (e && e->Tag() == Tag && e->MatchesPage(FirstPage))
                winner = e;
        }
    return winner ? doc->RunningElementById(winner->GetAttribute(u"ref")) : nullptr;
}

TElement* TPageBreakElement::Header()
{
    if (TElement* e = RunningChild(u"header"))
        return e;
    if (!PreviousSection)
        return nullptr;
    PreviousSection->FirstPage = FirstPage;
    return PreviousSection->Header();
}

TElement* TPageBreakElement::Footer()
{
    if (TElement* e = RunningChild(u"footer"))
        return e;
    return PreviousSection ? PreviousSection->Footer() : nullptr;
}

} // namespace qz
