#include "qzeditcontext/coloritems.h"

#include "htmldraw/document/docselection.h"
#include "htmldraw/document/document.h"
#include "htmledit/editorstate.h"
#include "htmledit/htmleditor.h"
#include "htmlpars/text/colors.h"
#include "htmlpars/text/escaping.h"
#include "qzeditcontext/contextpanel.h"

namespace qz {

plat::String TQzEditContextTextColor::Render()
{
    Id = u"textcolor";
    FSubmenuClass = ItemClass<TQzEditContextColor>();
    return u"<div id=\"textcolor\" class=\"ecbutton down fade\" style=\"position: relative\">"
           u"<div id=\"textcolor-color\" style=\"position:absolute; bottom: 2px; width: 50%;  height: 3px; "
           u"background:red\"></div>A</div>";
}

plat::String TQzEditContextBGColor::Render()
{
    Id = u"bgcolor";
    FSubmenuClass = ItemClass<TQzEditContextColor>();
    return u"<div id=\"bgcolor\" class=\"ecbutton down fade\" title=\"" + EscapeAttributeValue(Localize(u"Background"))
        + u"\" style=\"position: relative;width:16px\"><div id=\"bgcolor-color\" style=\"position:absolute; top: 25%; "
          u"width: 17px; height: 17px; left: 2px; border-radius: 50%; text-align: center; "
          u"padding-left:1px;background: infobk\">A</div>&nbsp;</div>";
}

void TQzEditContextTextColor::UpdateState()
{
    TQzDocument* d = Document();
    if (!d)
        return;
    for (TElement* e = d->NextElement(); e; e = e->NextElement())
        if (e->GetAttribute(u"id") == u"textcolor-color") {
            e->AddCSS(u"background: #" + ColorToHex6(Editor().TextStyle.fColor), false, 0);
            d->NeedRepaint = true;
            return;
        }
}

void TQzEditContextTextColor::OnSubmenuElementEnter(TElement* Sender)
{
    if (Sender->GetAttribute(u"id") != u"c")
        return;
    MarkDocumentChanged();
    ApplyColor(Sender->BackgroundColor());
}

void TQzEditContextTextColor::OnSubmenuClick(TElement* Sender, plat::TMouseButton, plat::TShiftState)
{
    const plat::String id = Sender->GetAttribute(u"id");
    if (id == u"c") {
        const uint32_t c = Sender->BackgroundColor();
        // The preview goes back first, so that the colour is recorded as
        // an ordinary change: one undo step.
        HideSubmenu();
        ApplyColor(c);
    } else if (id == u"other") {
        HideSubmenu();
        uint32_t c = 0xFF000000;
        if (Owner().Host().ChooseColor(c))
            ApplyColor(c | 0xFF000000);
    }
}

TQzEditorState* TQzEditContextTextColor::SaveState()
{
    // The top element of a selection over paragraphs is the body, whose
    // markup is all the page's: taking and putting it back would cost the
    // page's size. The colour wraps runs inside the children the selection
    // spans and leaves their number alone, so those children are the
    // snapshot, where every one of them comes back from its markup (a
    // caret outside them would colour its own element instead).
    THtmlEditor& ed = Editor();
    TDocSelection* sel = ed.Selection();
    TQzDocument* doc = ed.Document();
    TElement* top = sel && doc && !sel->Empty() && !sel->CellMode ? sel->TopElement() : nullptr;
    if (TElement* body = doc ? doc->Body() : nullptr; body && top && top == body->Parent())
        top = body;
    const auto childOf = [&](TElement* E) -> TElement* {
        TElement* c = E;
        while (c && c->Parent() != top)
            c = c->Parent();
        return c;
    };
    const bool holder = top && !QzChildrenParseAlone(*top);
    // (A page may be its own body.)
    TElement* first = top && !holder && (top != doc || doc->Body() == doc) ? childOf(sel->RealStartElement()) : nullptr;
    TElement* last = first ? childOf(sel->RealEndElement()) : nullptr;
    TElement* caret = last && ed.Current() && ed.Current()->IsLineElement() ? childOf(ed.Current()) : nullptr;
    // The ends' children are elements, cut inside; the texts between are
    // wrapped whole.
    bool span = caret && first != last && !first->Tag().empty() && !last->Tag().empty()
        && last->NodeIndex() > first->NodeIndex() && caret->NodeIndex() >= first->NodeIndex()
        && caret->NodeIndex() <= last->NodeIndex();
    for (int i = span ? first->NodeIndex() : 0; span && i <= last->NodeIndex(); ++i)
        span = ElementCast(top->GetNode(i)) != nullptr;
    if (!span)
        return TQzEditContextLiveItem::SaveState();
    FLastState = std::make_unique<TQzEditorState>(ed, first, last->NodeIndex() - first->NodeIndex() + 1);
    return FLastState.get();
}

bool TQzEditContextTextColor::ChoicesStayInSnapshot() const
{
    const TDocSelection* sel = Editor().Selection();
    return !sel || !sel->CellMode;
}

void TQzEditContextTextColor::ApplyColor(uint32_t ARGB)
{
    Editor().TextStyle.SetColor(ARGB);
}

void TQzEditContextBGColor::ApplyColor(uint32_t ARGB)
{
    Editor().TextStyle.SetBgColor(ARGB);
}

} // namespace qz
