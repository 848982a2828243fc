// What the text painting and the text positions ask of the selection.

#include "htmldraw/document/docselection.h"

#include <algorithm>

#include "htmldraw/document/document.h"
#include "htmldraw/element/textelement.h"

namespace qz {

namespace {

struct TOrdered {
    TElement* First;
    int32_t FirstPos;
    TElement* Last;
    int32_t LastPos;
};

} // namespace

bool TDocSelection::Inverted() const
{
    if (!StartElement || !EndElement)
        return false;
    if (StartElement == EndElement)
        return EndPos < StartPos;
    return Document->CompareDocumentOrder(EndElement, StartElement) < 0;
}

bool TDocSelection::InSelection(const TElement* E) const
{
    if (!E || !StartElement || !EndElement)
        return false;
    const TElement* first = Inverted() ? EndElement : StartElement;
    const TElement* last = Inverted() ? StartElement : EndElement;
    return Document->CompareDocumentOrder(first, E) <= 0 && Document->CompareDocumentOrder(E, last) <= 0;
}

bool TDocSelection::FullSelected(TElement* E) const
{
    if (!InSelection(E))
        return false;
    const bool inv = Inverted();
    const TOrdered o { inv ? EndElement : StartElement, inv ? EndPos : StartPos, inv ? StartElement : EndElement,
        inv ? StartPos : EndPos };
    auto* t = E->IsText() ? static_cast<TTextElement*>(E) : nullptr;
    if (E == o.First && t && o.FirstPos > t->FirstChar())
        return false;
    if (E == o.Last && (!t || o.LastPos <= t->LastChar()))
        return false;
    return true;
}

void TDocSelection::SetText(const plat::String& Value)
{
    if (!StartElement || !EndElement || !StartElement->IsText())
        return;
    const bool inv = Inverted();
    const TOrdered o { inv ? EndElement : StartElement, inv ? EndPos : StartPos, inv ? StartElement : EndElement,
        inv ? StartPos : EndPos };
    auto* first = static_cast<TTextElement*>(o.First);
    plat::String head = first->Content().substr(0, size_t(std::max(0, o.FirstPos - 1)));
    plat::String tail;
    if (o.Last->IsText()) {
        const plat::String& c = o.Last->Content();
        tail = c.substr(std::min(c.size(), size_t(std::max(0, o.LastPos - 1))));
    }
    if (o.Last != o.First) {
        std::vector<TElement*> between;
        for (TElement* e = first->NextElement(); e && e != o.Last; e = e->NextElement())
            if (e->IsText())
                between.push_back(e);
        for (TElement* e : between)
            e->SetContent(u"");
        if (o.Last->IsText())
            o.Last->SetContent(tail);
        tail.clear();
    }
    first->SetContent(head + Value + tail);
    StartElement = EndElement = first;
    StartPos = EndPos = int32_t(head.size() + Value.size()) + 1;
    if (Document)
        Document->SetChanged(true);
}

} // namespace qz
