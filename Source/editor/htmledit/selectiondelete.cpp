// Deleting the selection: the selected characters of the end texts, every
// element wholly between them, then the end's block joined to the start's.

#include <vector>

#include "htmldraw/document/docselection.h"
#include "htmldraw/element/textelement.h"
#include "htmledit/edithelpers_p.h"
#include "htmledit/editops_p.h"
#include "htmledit/htmleditor.h"

namespace qz {

using editdetail::IsInside;

namespace {

bool IsPlainText(TElement* E)
{
    return E && E->IsText() && !E->IsLineBreak();
}

} // namespace

void THtmlEditor::DeleteSelection()
{
    if (!Selected() || TrackedDeleteSelection())
        return;
    if (FDoc->Selection->AllSelected()) {
        DeleteEverything();
        return;
    }
    if (FDoc->Selection->CellMode) {
        DeleteSelectedCells();
        return;
    }
    TDocSelection& sel = *FDoc->Selection;
    TElement* s = sel.RealStartElement();
    TElement* e = sel.RealEndElement();
    int32_t sp = sel.RealStartPos(), ep = sel.RealEndPos();
    if (!IsPlainText(s) || !IsPlainText(e) || !CanEditElement(s) || !CanEditElement(e))
        return;
    // A selection that ends inside a table it does not hold whole would
    // leave a table without its cells: such a range is the cells' own
    // command.
    if (s->UpTo({ u"td", u"th" }) != e->UpTo({ u"td", u"th" }))
        return;
    auto* st = static_cast<TTextElement*>(s);
    auto* et = static_cast<TTextElement*>(e);
    if (s == e && sp > ep)
        std::swap(sp, ep);
    sp = std::clamp(sp, 1, int32_t(st->Content().size()) + 1);
    ep = std::clamp(ep, 1, int32_t(et->Content().size()) + 1);
    TElement* top = s == e ? s->Parent() : ElementCast(s->CommonParentWith(e));
    DocChanged(top ? top : FDoc.get(), eopOther);
    ResetSelection();
    if (s == e) {
        plat::String c = st->Content();
        c.erase(size_t(sp - 1), size_t(ep - sp));
        if (c.empty() && IsEmptyBlock(ElementCast(st->NearestBlockParent())))
            c = u"\u00A0";
        st->SetAndPrepareContent(c);
    } else {
        std::vector<TElement*> between;
        for (TElement* x = s->NextElement(); x && x != e;) {
            if (IsInside(x, e)) {
                x = x->NextElement();
                continue;
            }
            between.push_back(x);
            x = editdetail::LastDescendant(x)->NextElement();
        }
        fCurrent = st;
        Caret.CurrentChar = sp;
        // The ends first, while their line blocks still stand beside
        // the ones that go.
        st->SetAndPrepareContent(st->Content().substr(0, size_t(sp - 1)));
        et->SetAndPrepareContent(et->Content().substr(size_t(ep - 1)));
        for (TElement* x : between)
            x->Parent()->DeleteChild(x);
        // The rest of the end's block comes up beside the start, without a
        // step of its own. Where none of it is left, the join would pull up
        // the block after it, which the selection never reached (and the
        // step does not hold): the emptied block goes instead.
        TElement* endBlock = ElementCast(et->NearestBlockParent());
        bool join = st->NearestBlockParent() != endBlock;
        if (join && et->Content().empty()) {
            TElement* next = et->NextLineElement();
            if (!next || next->NearestBlockParent() != endBlock) {
                join = false;
                if (endBlock && endBlock != top && IsInside(top, endBlock) && et != fCurrent) {
                    RemoveElement(et);
                    et = nullptr;
                    if (endBlock->Count() == 0)
                        RemoveElement(endBlock);
                }
            }
        }
        const bool was = DisableHistory;
        DisableHistory = true;
        try {
            if (join)
                JoinAfter(st);
        } catch (...) {
            DisableHistory = was;
            throw;
        }
        DisableHistory = was;
        if (et && et->Content().empty() && et->Parent() && et != fCurrent)
            RemoveElement(et);
        if (st->Content().empty()) {
            st->SetAndPrepareContent(u"\u00A0");
            Caret.CurrentChar = 1;
        } else if (st->Content().back() == u' ') {
            // A space that now ends its block would collapse away.
            TElement* next = st->NextLineElement();
            if (!next || next->NearestBlockParent() != st->NearestBlockParent()) {
                plat::String c = st->Content();
                c.back() = 0xA0;
                st->SetAndPrepareContent(c);
            }
        }
    }
    fCurrent = st;
    Caret.CurrentChar = std::min(sp, int32_t(st->Content().size()) + 1);
    SetModified(true);
    Refresh(true);
    if (AfterChange)
        AfterChange(this);
}

} // namespace qz

namespace qz {

void THtmlEditor::RemoveTrailingEmptyPara()
{
    if (!FDoc || !FDoc->Body() || !CanEdit())
        return;
    TElement* body = FDoc->Body();
    auto blank = [](TElement* E) {
        return E && E->IsText() && !E->IsLineBreak() && editdetail::IsBlankText(static_cast<TTextElement*>(E)->Content());
    };
    TElement* e = editdetail::LastDescendant(body);
    while (e && e != body && blank(e))
        e = e->PreviousElement();
    if (e && e != body && e->Tag() != DefaultParaTag)
        e = ElementCast(e->UpTo(DefaultParaTag));
    bool recorded = false;
    while (e && e != body && e->Parent() && e->Tag() == DefaultParaTag && IsEmptyBlock(e)) {
        // The caret needs a line: the page's only paragraph stays.
        TElement* before = e->PreviousLineElement();
        if (!before)
            break;
        if (!recorded) {
            DocChanged(e->Parent(), eopOther);
            recorded = true;
        }
        TElement* prev = ElementCast(e->PreviousSibling());
        while (prev && blank(prev))
            prev = ElementCast(prev->PreviousSibling());
        if (fCurrent && editdetail::IsInside(e, fCurrent)) {
            fCurrent = before;
            Caret.CurrentChar = editdetail::EndCharOf(before);
        }
        RemoveElement(e);
        e = prev;
    }
    if (!recorded)
        return;
    Refresh(true);
    if (fCurrent)
        UpdateCaret();
    else
        CaretEnd();
    if (AfterChange)
        AfterChange(this);
}

} // namespace qz
