/*
 * Keeps the editor's undo and redo lists, recalculates the layout after edits, saves, and answers
 * queries about the selection and template parameters. An edit reports itself through DocChanged,
 * which records a state in History and marks the document modified; Undo and Redo then pop from
 * the two lists. Refresh rebuilds the whole document, while RefreshBox finishes a subtree edit and
 * falls back to Refresh when it cannot. Most of the methods work on FDoc, which may be null, so
 * they test it before use.
 */
#include "htmldraw/document/docselection.h"
#include "htmldraw/element/textelement.h"
#include "htmledit/htmleditor.h"
#include <cmath>

#include "qzcanvas/canvas/canvas.h"
#include "qztemplates/template.h"

namespace qz {

void THtmlEditor::DocChanged(TElement* TopElement, TQzEditorOperation AOperation, bool ClearRedo)
{
    // Uncommitted input-method text is withdrawn before the push, so that the state is not
    // recorded with it still in the document.
    WithdrawImePreedit();
    // A null TopElement records no undo state, yet the document still counts as modified.
    if (TopElement)
        History->PushState(TopElement, AOperation);
    if (ClearRedo)
        RedoHistory->Clear();
    SetModified(true);
}

bool THtmlEditor::CanUndo() const
{
    return History->Count() > 0;
}

bool THtmlEditor::CanRedo() const
{
    return RedoHistory->Count() > 0 && !fReadOnly;
}

void THtmlEditor::Undo()
{
    if (CanUndo())
        History->PopState(true);
}

void THtmlEditor::Redo()
{
    if (CanRedo())
        RedoHistory->PopState(true);
}

void THtmlEditor::Refresh(bool ARepaint)
{
    if (!FDoc)
        return;
    FDoc->ResetCache();
    FDoc->RecalcIndexes();
    FDoc->RecalcStyles();
    FDoc->Recalc();
    if (ARepaint)
        Repaint();
    UpdateCaret();
}

void THtmlEditor::RefreshBox(TElement* Box, bool Begun, bool ARepaint)
{
    // The short path needs a subtree edit that has begun and a box belonging to this document;
    // otherwise everything is recalculated.
    if (!FDoc || !Begun || !Box || Box->Document != FDoc.get()) {
        if (FDoc)
            FDoc->BeginSubtreeEdit(nullptr);
        Refresh(ARepaint);
        return;
    }
    FDoc->ResetCache();
    FDoc->FinishSubtreeEdit(Box);
    if (ARepaint)
        Repaint();
    UpdateCaret();
}

bool THtmlEditor::SavetoFile(const plat::String& FileName, plat::String* Message)
{
    // Without a document there is nothing to write: saying the file was
    // saved (and forgetting the changes) would lose them.
    if (!FDoc) {
        if (Message)
            *Message = u"No document to save";
        return false;
    }
    FDoc->SavetoFile(FileName, Encoding);
    // The name and the modified flag are updated before AfterSave runs, so its handler sees the
    // saved state.
    SetCurrentFile(FileName);
    SetModified(false);
    if (AfterSave)
        AfterSave(this);
    return true;
}

bool THtmlEditor::Selected() const
{
    return FDoc && FDoc->Selection && !FDoc->Selection->Empty();
}

void THtmlEditor::ResetSelection()
{
    if (!FDoc)
        return;
    FDoc->Selection->Clear();
    Repaint();
}

void THtmlEditor::SelectAll()
{
    if (!FDoc)
        return;
    FDoc->Selection->SelectAll();
    Repaint();
}

void THtmlEditor::SelectWordAtCursor()
{
    TQzLineBlock* b = CurrentRun(false);
    // CurrentIsText is tested before fCurrent is dereferenced.
    if (b && CurrentIsText() && !fCurrent->IsLineBreak())
        b->SelectWordAt(Caret.CurrentChar, true, true);
}

TElement* THtmlEditor::GetElementbyAbsolutePosition(int32_t Value, bool SelectRight)
{
    return FDoc ? FDoc->GetElementbyAbsolutePosition(Value, SelectRight) : nullptr;
}

plat::TRectF THtmlEditor::GetSelectionRect()
{
    if (!FDoc)
        return {};
    const float sc = FDoc->Surface->ScaleFactor();
    const float ox = float(FDoc->DocOffsetX()), oy = float(FDoc->DocOffsetY());
    TDocSelection& sel = *FDoc->Selection;
    if (!sel.Empty() && sel.RealStartElement() && sel.RealEndElement()) {
        TElement* s = sel.RealStartElement();
        TElement* e = sel.RealEndElement();
        plat::TRectF r;
        if (s->IsText()) {
            const plat::TPointF p = s->CharPoint(sel.RealStartPos(), false);
            // The point is rounded before the offset and again after scaling: X 10.4 with offset 5
            // and scale 1.5 gives 15, then 22.5, hence 23.
            r.Left = std::round((std::round(p.X) + ox) * sc);
            r.Top = std::round((std::round(p.Y) + oy) * sc);
        } else {
            const plat::TRectF f = s->Rects(0);
            r.Left = std::round(f.Left + s->SurfaceLeft() + ox) * sc;
            r.Top = std::round(f.Top + s->SurfaceTop() + oy) * sc;
        }
        const plat::TRectF last = e->Rects(e->EndLine());
        r.Right = std::round((last.Right + ox) * sc);
        r.Bottom = std::round((last.Bottom + oy) * sc);
        return r;
    }
    // With no usable selection, a visible caret yields a one-by-one rectangle at its position.
    if (fCurrent && fCaretVisible)
        return { float(Caret.X), float(Caret.Y), float(Caret.X + 1), float(Caret.Y + 1) };
    return {};
}

plat::String THtmlEditor::CreateSearchResult(const plat::String& S)
{
    return FDoc ? FDoc->CreateSearchResult(S, true) : plat::String();
}

plat::String THtmlEditor::CreateTableofContents()
{
    return FDoc ? FDoc->CreateTableofContents() : plat::String();
}

plat::String THtmlEditor::DoGetParam(const TElement* Element, const plat::String& Param)
{
    // The inherited answer wins; the template catalogue is consulted only when that is empty.
    plat::String answer = TQzPanel::DoGetParam(Element, Param);
    if (!answer.empty())
        return answer;
    plat::String rest = Param, prefix;
    int opened = 0;
    // Each leading function marker is peeled off and, if known, opens a parenthesis:
    // "{{#f}}{{#g}}{{x}}" leaves "{{x}}" with prefix "f(g(" and opened 2. Unknown functions are
    // dropped. An unclosed marker consumes the rest, which ends the loop.
    while (rest.starts_with(u"{{#")) {
        rest.erase(0, 3);
        const size_t close = rest.find(u"}}");
        const plat::String name = rest.substr(0, close);
        rest.erase(0, close == plat::String::npos ? rest.size() : close + 2);
        if (FindTemplateFunction(plat::LowerCase(name))) {
            prefix += name + u"(";
            ++opened;
        }
    }
    if (rest.starts_with(u"{{"))
        rest.erase(0, 2);
    rest = rest.substr(0, rest.find(u"}}"));
    plat::String result;
    if (TQzNode* n = Templates->FindVariable(rest)) {
        // Climbs from the variable towards the root, putting each parent's part in front, so x
        // inside a gives "a.x". It stops before the "varibles" node or a node without a parent. In
        // value mode only the variable's own sample is taken.
        for (TQzNode* p = n; p && p->Parent() && p->Tag() != u"varibles"; p = p->Parent()) {
            if (fTemplateMode == qtmValue) {
                result = p->GetAttribute(u"sample");
                break;
            }
            const plat::String part = fTemplateMode == qtmName ? p->Tag() : p->GetAttribute(u"caption");
            result = result.empty() ? part : part + u"." + result;
        }
        answer = prefix + result + plat::String(size_t(opened), u')');
    }
    // An unresolved parameter comes back unchanged, markers included.
    return answer.empty() ? Param : answer;
}

} // namespace qz
