// Formulas edited in place: the equation editor over a "math" element and
// the formula taken back into the page as one undo step.

#include <algorithm>
#include <cmath>

#include "htmledit/htmleditor.h"
#include "htmledit/outsidehtml.h"

namespace qz {

namespace {

TQzFormulaEditorFactory& Factory()
{
    static TQzFormulaEditorFactory f;
    return f;
}

} // namespace

void SetFormulaEditorFactory(TQzFormulaEditorFactory AFactory)
{
    Factory() = std::move(AFactory);
}

void THtmlEditor::ShowMathEditor(TElement* Math)
{
    FinalizeEditing();
    if (!Math || Math->Tag() != u"math" || !Factory() || !FWindow || !FDoc)
        return;
    const plat::TRectF r = Math->GetBoundingClientRect();
    int y = int(std::lround(r.Bottom));
    y = std::max(std::min(y, ClientHeight() - 160), 80);
    std::unique_ptr<IQzFormulaEditor> ed = Factory()(*this);
    if (!ed)
        return;
    fMathElement.Bind(Handles, Math);
    fMathEditor = std::move(ed);
    fMathEditor->Open(*FWindow, plat::TRect(0, y - 80, ClientWidth(), y + 80), Math->OuterHTML());
}

void THtmlEditor::HandleMessage(uint32_t Msg, uintptr_t WParam, intptr_t LParam)
{
    if (Msg == QzEditorFinishFormulaMessage) {
        FinalizeEditing();
        if (FWindow)
            FWindow->SetFocus();
        return;
    }
    TQzPanel::HandleMessage(Msg, WParam, LParam);
}

void THtmlEditor::FinalizeEditing()
{
    HideAllToolbars();
    if (!fMathEditor)
        return;
    // Taken out first: the change below may come back here through the
    // document's deletion notices.
    std::unique_ptr<IQzFormulaEditor> ed = std::move(fMathEditor);
    TElement* math = fMathElement.Get();
    fMathElement.Set(nullptr);
    // A formula whose markup never parsed leaves the element as it was.
    if (!math || !ed->HasFormula())
        return;
    // The formula's markup may have come from the clipboard: it is cleaned
    // as any other markup from outside before it joins the page.
    const plat::String code = CleanOutsideHtml(ed->InnerCode());
    ed.reset();
    if (code == math->InnerHTML())
        return;
    DocChanged(math, eopOther, true);
    math->SetInnerHTML(code);
    if (FDoc) {
        FDoc->Recalc();
        Repaint();
    }
}

} // namespace qz
