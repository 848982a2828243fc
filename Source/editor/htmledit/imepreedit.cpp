// The input method's pre-edit in the page: while a composition runs, its
// text stands at the caret as a text of its own, laid out and painted with
// the page, and written by no serialisation, so that neither a save nor an
// undo state ever holds it. The caret stays before it; the result replaces
// it as one typing step.

#include <algorithm>

#include "htmldraw/document/docselection.h"
#include "htmldraw/element/textelement.h"
#include "htmledit/htmleditor.h"

namespace qz {

namespace {

class TQzPreeditText final : public TTextElement {
public:
    void FastInnerHTML(TFastString&) override { }
    plat::String InnerText() override { return {}; }
    plat::String RawInnerText() override { return {}; }
};

} // namespace

void THtmlEditor::ShowImePreedit(const plat::String& PreEdit)
{
    WithdrawImePreedit();
    if (PreEdit.empty() || !FDoc || fReadOnly || !CurrentIsText() || fCurrent->IsLineBreak()
        || !CanEditElement(fCurrent))
        return;
    TTextElement* t = CurrentText();
    TElement* parent = t->Parent();
    // A template variable's text shows what its template gives: it is not
    // cut for the pre-edit.
    if (!parent || !t->Template().empty())
        return;
    const plat::String content = t->Content();
    const size_t at = size_t(std::clamp(Caret.CurrentChar - 1, 0, int(content.size())));
    auto* shown = new TQzPreeditText();
    shown->SetContent(PreEdit);
    if (at == 0)
        parent->InsertBefore(t, shown);
    else {
        parent->InsertAfter(t, shown);
        if (at < content.size()) {
            fPreeditOriginal = content;
            t->SetContent(content.substr(0, at));
            TElement* rest = FDoc->CreateTextNode(content.substr(at));
            parent->InsertAfter(shown, rest);
            fPreeditRest.Set(rest);
        }
    }
    fPreeditShown.Set(shown);
    fPreeditText.Set(t);
    parent->RefreshStyle();
    FDoc->RecalcIndexes();
    FDoc->Recalc();
    UpdateCaret();
    Repaint();
}

void THtmlEditor::WithdrawImePreedit()
{
    TElement* shown = fPreeditShown.Get();
    if (!shown) {
        fPreeditOriginal.clear();
        return;
    }
    TElement* rest = fPreeditRest.Get();
    auto* text = static_cast<TTextElement*>(fPreeditText.Get());
    TElement* parent = shown->Parent();
    // The caret or the selection may have gone into the pre-edit or the
    // cut-off rest (a click while composing): they come back to the same
    // characters of the whole text.
    const int32_t cut = text ? int32_t(text->Content().size()) : 0;
    auto mapBack = [&](TElement*& E, int32_t& Pos) {
        if (!text || (E != shown && E != rest))
            return;
        Pos = E == rest ? cut + Pos : cut + 1;
        E = text;
    };
    mapBack(fCurrent, Caret.CurrentChar);
    TDocSelection& sel = *FDoc->Selection;
    if (sel.StartElement == shown || sel.StartElement == rest || sel.EndElement == shown || sel.EndElement == rest) {
        if (text) {
            TElement* s = sel.StartElement;
            TElement* e = sel.EndElement;
            mapBack(s, sel.StartPos);
            mapBack(e, sel.EndPos);
            sel.SetStartElement(s);
            sel.SetEndElement(e);
        } else
            sel.Clear();
    }
    if (ShiftElement == shown || ShiftElement == rest)
        mapBack(ShiftElement, ShiftPos);
    fPreeditShown.Set(nullptr);
    fPreeditRest.Set(nullptr);
    fPreeditText.Set(nullptr);
    if (rest)
        parent->DeleteChild(rest);
    parent->DeleteChild(shown);
    if (text && !fPreeditOriginal.empty())
        text->SetContent(fPreeditOriginal);
    fPreeditOriginal.clear();
    parent->RefreshStyle();
    FDoc->RecalcIndexes();
    FDoc->Recalc();
    if (fCurrent)
        UpdateCaret();
}

} // namespace qz
