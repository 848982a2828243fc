/*
 * Adds a link or edits the one at the caret, by way of a small modal form that is built from a
 * list of prompts. The click handler looks for an enclosing link first and, if there is one, only
 * rewrites its attributes. Otherwise it wraps the current image, the selection or the word at the
 * caret, or inserts a new link when there is nothing to wrap. Cancelling the form leaves the
 * document untouched.
 */
#include "qzeditcontext/linkitem.h"

#include <algorithm>

#include "htmldraw/document/docselection.h"
#include "htmldraw/document/document.h"
#include "htmldraw/replaced/imageelement.h"
#include "htmledit/htmleditor.h"
#include "htmlpanel/runform.h"
#include "htmlpars/text/escaping.h"
#include "platform/core/muldiv.h"
#include "qzeditcontext/contextpanel.h"
#include "qzresource/translation.h"

namespace qz {

namespace {

// A first character below 32 marks the prompt as a password, but only if a caption follows it;
// PromptCaption then strips that character.
bool IsPasswordPrompt(const plat::String& P) { return P.size() >= 2 && P[0] < 32; }

plat::String PromptCaption(const plat::String& P) { return IsPasswordPrompt(P) ? P.substr(1) : P; }

plat::String Or(const plat::String& S, const char16_t* Default) { return S.empty() ? plat::String(Default) : S; }

} // namespace

// Shows one labelled edit per prompt, filled from Values, and returns true only on OK. The two
// lists must have the same length, or it throws. Values is written after OK alone, so a cancelled
// form leaves the caller's texts as they were.
bool MultiInputQuery(plat::IWindowHost& Host, const plat::String& Caption, const std::vector<plat::String>& Prompts,
    std::vector<plat::String>& Values, int Width)
{
    using plat::MulDiv;
    if (Prompts.size() != Values.size())
        throw EQzFormError(u"MultiInputQuery: " + plat::IntToStr(int64_t(Prompts.size())) + u" prompts but "
            + plat::IntToStr(int64_t(Values.size())) + u" values");
    // Measured in the screen's pixels already: the form is not scaled again.
    TQzForm f(Host, u"MultiInputQuery", Caption, 100, 100, false);
    const int cw = f.TextWidth(u"W");
    const int textH = f.TextHeight();
    const int lh = textH + 1;
    int maxw = 0;
    for (const plat::String& p : Prompts)
        maxw = std::max(maxw, f.TextWidth(StripAccessMark(PromptCaption(p))));
    maxw += cw;
    const int clientW = MulDiv(Width + maxw, cw, 4);
    // Horizontal measures are in quarters of a character width and vertical ones in eighths of a
    // line: with cw = 8 the margin is 16 pixels.
    const int margin = MulDiv(8, cw, 4);
    // A label's text starts at its top, an edit's below its 2-pixel frame;
    // the edit is as high as its text and 8 pixels of frame and padding.
    const int ascent = f.FontAscent();
    const int labelBaseline = 0 + ascent + 1, editBaseline = 2 + ascent + 1;
    const int editH = textH + 8;
    int top = MulDiv(8, lh, 8);
    int lastBottom = top;
    std::vector<TQzFormControl*> edits;
    for (size_t i = 0; i < Prompts.size(); ++i) {
        const plat::String n = plat::IntToStr(int64_t(i));
        TQzFormControl& label = f.AddLabel(u"Label" + n, PromptCaption(Prompts[i]), margin, top, maxw, textH);
        const int editL = margin + maxw;
        // The terms come down to top - 3, as lh is textH + 1 and the edit's baseline lies 2 lower
        // than the label's. The edit starts a little higher, so that its text sits level with the
        // label's.
        const int editT = top + textH + labelBaseline - lh - editBaseline;
        TQzFormControl& edit = f.AddEdit(u"Edit" + n, editL, editT, clientW - editL - margin, editH, Values[i]);
        if (IsPasswordPrompt(Prompts[i]))
            edit.Host().SetPasswordChar(u'*');
        edit.Host().SetMaxLength(255);
        label.Host().SetFocusTarget(&edit.Host());
        edits.push_back(&edit);
        // With a text height of 13 and a top of 20, the edit runs from 17 to 38 and the next row
        // starts at 43.
        top = editT + editH + 5;
        lastBottom = editT + editH;
    }
    // Measured from the last edit without the gap between rows; with no prompts it is still the
    // starting top.
    const int btop = lastBottom + 15;
    const int bw = MulDiv(50, cw, 4), bh = MulDiv(14, lh, 8);
    // Set from the right edge, with one margin between the two buttons and one after Cancel.
    f.AddButton(u"OKButton", Or(TSysTranslate::SOk(), u"OK"), clientW - 2 * bw - 2 * margin, btop, bw, bh, mrOk, true);
    TQzFormControl& cancel = f.AddButton(u"CancelButton", Or(TSysTranslate::SCancel(), u"Cancel"),
        clientW - margin - bw, btop, bw, bh, mrCancel, false, true);
    f.SetClientSize(clientW, cancel.Bounds().Bottom + 13);
    if (!edits.empty())
        f.SetActiveControl(edits.front());
    if (f.ShowModal() != mrOk)
        return false;
    for (size_t i = 0; i < edits.size(); ++i)
        Values[i] = edits[i]->Text();
    return true;
}

// ---- The link button ----

bool TQzEditContextLink::IsApplicable(plat::TObject* E, bool)
{
    auto* ed = dynamic_cast<THtmlEditor*>(E);
    if (!ed || !ed->Document())
        return false;
    // A selection is enough; without one, the current element must be a replaced one, such as an
    // image.
    if (TDocSelection* sel = ed->Selection(); sel && !sel->Empty())
        return true;
    return ed->Current() && ed->Current()->IsReplacedElement();
}

plat::String TQzEditContextLink::Render()
{
    Id = u"link";
    return u"<div id=\"link\" class=\"ecbutton fade\" title=\"" + EscapeAttributeValue(Localize(u"Add or edit link"))
        + u"\"><svg viewBox=\"0 -70 469 400\" width=\"13\" height=\"13\"><g fill=\"windowtext\">"
          u"<path d=\"M196 302l-42 42c-30 30-78 30-108 0s-30-78 0-108l84-84c30-30 78-30 108 0l-30 30c-13-13-35-13-48 "
          u"0l-84 84c-13 13-13 35 0 48s35 13 48 0l42-42c17 8 35 11 30 30z\"/>"
          u"<path d=\"M273 28l42-42c30-30 78-30 108 0s30 78 0 108l-84 84c-30 30-78 30-108 0l30-30c13 13 35 13 48 "
          u"0l84-84c13-13 13-35 0-48s-35-13-48 0l-42 42c-17-8-35-11-30-30z\"/>"
          u"<path d=\"M150 250l150-150 30 30-150 150z\"/></g></svg></div>";
}

void TQzEditContextLink::OnClick(TElement*, plat::TMouseButton, plat::TShiftState)
{
    THtmlEditor& ed = Editor();
    TElement* cur = ed.Current();
    if (!cur)
        return;
    const std::vector<plat::String> prompts { Translate(u"URL:"), Translate(u"Title:"), Translate(u"Target:") };
    // The current element may itself be the link; otherwise the nearest enclosing one is edited.
    auto* a = static_cast<TElement*>(cur->Tag() == u"a" ? cur : cur->UpTo(u"a"));
    std::vector<plat::String> values(3);
    if (a)
        values = { a->GetAttribute(u"href"), a->GetAttribute(u"title"), a->GetAttribute(u"target") };
    if (!MultiInputQuery(Owner().Host(), Translate(u"Edit link"), prompts, values, 250))
        return;
    // Tested before either path changes anything, so the exception leaves the document as it was.
    if (IsScriptAddress(values[0]))
        throw EHtmlEditorException(u"The link address runs script: " + values[0]);
    if (a) {
        // Announced before the attributes change, as with the other direct edits below.
        ed.DocChanged(a, eopOther, true);
        a->SetAttribute(u"href", values[0]);
        a->SetAttribute(u"title", values[1]);
        a->SetAttribute(u"target", values[2]);
        ed.Refresh(true);
        if (ed.OnAfterAction)
            ed.OnAfterAction(ed, this);
        return;
    }
    // A new link always gets an href, but a title or target only when one was entered.
    plat::String attrs = u"href=\"" + EscapeAttributeValue(values[0]) + u"\"";
    if (!values[1].empty())
        attrs += u" title=\"" + EscapeAttributeValue(values[1]) + u"\"";
    if (!values[2].empty())
        attrs += u" target=\"" + EscapeAttributeValue(values[2]) + u"\"";
    ed.DisableCaret();
    TDocSelection* sel = ed.Selection();
    // Noted now, because selecting the word below changes the answer.
    const bool wasEmpty = !sel || sel->Empty();
    // The caret comes back and is placed again whatever happens below.
    struct TCaretBack {
        THtmlEditor& Ed;
        ~TCaretBack()
        {
            Ed.EnableCaret();
            Ed.UpdateCaret();
        }
    } back { ed };
    // An image is wrapped as an element, so no selection is made for it.
    if (wasEmpty && dynamic_cast<TImageElement*>(cur)) {
        ed.DocChanged(cur->Parent(), eopOther, true);
        ed.WrapBlock(cur, u"a", attrs);
        ed.Refresh(true);
        return;
    }
    // Clears a selection that was made here and leaves the user's own. Declared after the caret
    // guard, it is destroyed first, so the selection is gone before the caret returns.
    struct TSelectionBack {
        THtmlEditor& Ed;
        bool Clear;
        ~TSelectionBack()
        {
            if (Clear && Ed.Selection())
                Ed.Selection()->Clear();
        }
    } selBack { ed, wasEmpty };
    if (wasEmpty)
        ed.SelectWordAtCursor();
    sel = ed.Selection();
    // There was no word at the caret, so the address itself becomes the link's text. DocChanged is
    // not called here because the insertion records its own undo step.
    if (!sel || sel->Empty()) {
        ed.AddHTMLAtCursor(u"<a " + attrs + u">" + EscapeHTMLText(values[0]) + u"</a>");
    } else {
        ed.DocChanged(sel->TopElement(), eopOther, true);
        ed.TagSelection(u"a", attrs);
        ed.Refresh(true);
    }
    if (ed.OnAfterAction)
        ed.OnAfterAction(ed, this);
}

} // namespace qz
