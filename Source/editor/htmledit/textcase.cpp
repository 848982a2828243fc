// The letter case of the selected text. Only the texts change, never the
// tree, and each character keeps its place (a letter whose other case is
// longer, like the German sharp s, stays as it is), so the caret and the
// selection stay where they were.

#include <algorithm>

#include "htmldraw/document/docselection.h"
#include "htmldraw/element/textelement.h"
#include "htmledit/edithelpers_p.h"
#include "htmledit/editops_p.h"
#include "htmledit/editorstate.h"
#include "htmledit/htmleditor.h"
#include "platform/text/ustring.h"

namespace qz {

using editdetail::TextOf;

namespace {

char16_t Upper(char16_t C)
{
    const plat::String u = plat::UpperCase(plat::StringView(&C, 1));
    return u.size() == 1 ? u[0] : C;
}

char16_t Lower(char16_t C)
{
    const plat::String l = plat::LowerCase(plat::StringView(&C, 1));
    return l.size() == 1 ? l[0] : C;
}

bool IsSpace(char16_t C)
{
    return C == u' ' || C == u'\t' || C == u'\n' || C == u'\r' || C == 0xA0;
}

// Where words and sentences start: at a block's start, a line break, after
// blanks; a sentence also after a full stop and blanks (only a full stop
// ends one).
struct TWordState {
    bool WordStart = true, SentenceStart = true;
    char16_t LastLetter = 0;

    void Blank()
    {
        WordStart = true;
        if (LastLetter == u'.')
            SentenceStart = true;
    }
    void Other(char16_t C)
    {
        WordStart = SentenceStart = false;
        LastLetter = C;
    }
    void Step(char16_t C) { IsSpace(C) ? Blank() : Other(C); }
};

// The state before the first character of T, from what precedes it in its
// block.
TWordState StateBefore(TTextElement* T)
{
    TWordState st;
    TElement* block = editdetail::BlockAround(T);
    bool blank = false;
    for (TElement* e = T->PreviousElement(); e && e != block; e = e->PreviousElement()) {
        if (!e->IsText())
            continue;
        if (e->IsLineBreak())
            break;
        const plat::String& s = TextOf(e);
        for (size_t i = s.size(); i-- > 0;) {
            if (IsSpace(s[i])) {
                blank = true;
                continue;
            }
            st.Other(s[i]);
            if (blank)
                st.Blank();
            return st;
        }
    }
    return st;
}

} // namespace

void THtmlEditor::SetSelectionCase(TTextCaseAction CaseAction)
{
    if (!FDoc || !Selected())
        return;
    TDocSelection& sel = *FDoc->Selection;
    sel.ShrinktoText();
    if (sel.Empty())
        return;
    TElement* start = sel.RealStartElement();
    TElement* end = sel.RealEndElement();
    const int32_t startPos = sel.RealStartPos(), endPos = sel.RealEndPos();
    if (!start || !end)
        return;
    const bool byWords = CaseAction == tcaSentense || CaseAction == tcaFirstUpper;
    DocChanged(sel.TopElement(), eopOther);
    bool changed = false;
    TWordState st;
    bool first = true;
    for (TElement* e = start; e; e = e->NextElement()) {
        if (e->IsText() && !e->IsLineBreak()) {
            auto* t = static_cast<TTextElement*>(e);
            plat::String text = TextOf(t);
            const int32_t len = int32_t(text.size());
            // 0-based, To exclusive.
            int32_t from = e == start ? startPos - 1 : 0;
            int32_t to = e == end ? endPos - 1 : len;
            from = std::clamp(from, 0, len);
            to = std::clamp(to, from, len);
            if (byWords) {
                // Whole words at both ends.
                while (from > 0 && !IsSpace(text[size_t(from - 1)]))
                    --from;
                while (to < len && !IsSpace(text[size_t(to)]))
                    ++to;
                if (first) {
                    st = StateBefore(t);
                    for (int32_t i = 0; i < from; ++i)
                        st.Step(text[size_t(i)]);
                }
            }
            first = false;
            const plat::String old = text;
            for (int32_t i = from; i < to; ++i) {
                char16_t& c = text[size_t(i)];
                switch (CaseAction) {
                case tcaLower:
                    c = Lower(c);
                    break;
                case tcaUpper:
                    c = Upper(c);
                    break;
                case tcaChangeCase: {
                    const char16_t u = Upper(c);
                    c = u != c ? u : Lower(c);
                    break;
                }
                case tcaFirstUpper:
                case tcaSentense:
                    if (!IsSpace(c)) {
                        if (CaseAction == tcaFirstUpper)
                            c = st.WordStart ? Upper(c) : Lower(c);
                        else
                            c = st.SentenceStart ? Upper(c) : Lower(c);
                    }
                    st.Step(c);
                    break;
                }
            }
            for (int32_t i = to; i < len && byWords; ++i)
                st.Step(text[size_t(i)]);
            if (text != old) {
                t->SetAndPrepareContent(text);
                changed = true;
            }
        } else if (e->IsLineBreak() || editdetail::IsBlockLevel(e)) {
            st = TWordState();
        }
        if (e == end)
            break;
    }
    if (!changed) {
        History->DeleteLastState();
        return;
    }
    SetModified(true);
    FDoc->Recalc();
    Repaint();
    UpdateCaret();
}

} // namespace qz
