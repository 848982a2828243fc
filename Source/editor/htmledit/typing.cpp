// Typing: the one way a typed character enters the tree (AddChar), strings
// at the caret (AddString) and the layout of what an edit touched.

#include "htmldraw/document/docselection.h"
#include "htmldraw/element/textelement.h"
#include "htmledit/edithelpers_p.h"
#include "htmledit/editops_p.h"
#include "htmledit/editorstate.h"
#include "htmledit/htmleditor.h"
#include "qzeditcore/editservices.h"

namespace qz {

namespace {

bool InTemplate(TElement* E)
{
    return E && E->UpTo(u"xtemplate");
}

// A lone no-break space that makes the line after a line break show: a
// break at a line's end puts one there, and nothing else is on that line.
bool IsLinePlaceholder(TTextElement* T)
{
    TElement* prev = T->PreviousLineElement();
    if (!prev || !prev->IsLineBreak() || prev->NearestBlockParent() != T->NearestBlockParent())
        return false;
    TElement* next = T->NextLineElement();
    return !next || next->IsLineBreak() || next->NearestBlockParent() != T->NearestBlockParent();
}

// The document's own partial layout lays out again only the blocks of the
// edited texts and moves what follows them; that is all an edit needs.
struct TCaretPause {
    bool& Flag;
    bool Was;
    explicit TCaretPause(bool& F) : Flag(F), Was(F) { Flag = true; }
    ~TCaretPause() { Flag = Was; }
};

} // namespace

void THtmlEditor::RelayoutAround(TElement* E)
{
    if (!E || !E->Parent() || !FDoc)
        return;
    // The layout of the view: after edits of texts alone it lays out only
    // their blocks (and moves what follows); a forced Recalc would lay out
    // the whole document.
    FDoc->CalcSize(FDoc->Scene.ViewPort);
    if (fCurrent && !fCaretDisabled)
        UpdateCaret();
}

void THtmlEditor::AddChar(char16_t Key)
{
    try {
        DoAddChar(Key);
    } catch (const plat::Exception& e) {
        throw EHtmlEditorException(u"AddChar: " + e.Message());
    }
}

void THtmlEditor::DoAddChar(char16_t Key)
{
    if (!FDoc)
        return;
    if (!fCurrent)
        CaretEnd();
    if (!fCurrent)
        return;
    if (Key >= 0xD800 && Key <= 0xDBFF) {
        fLastSurrogate = Key;
        return;
    }
    // A low half with no high one before it is no character: the text
    // would hold half a pair.
    if (Key >= 0xDC00 && Key <= 0xDFFF && !fLastSurrogate)
        return;
    // Change tracking's "_deleted" runs and templates refuse typing, but
    // at a run's very start the text goes before it.
    if ((!CanEditElement(fCurrent) && !AtDeletedChangeStart()) || InTemplate(fCurrent)) {
        fLastSurrogate = 0;
        return;
    }
    plat::String s(1, Key);
    if (fLastSurrogate) {
        const char16_t high = fLastSurrogate;
        fLastSurrogate = 0;
        if (Key >= 0xDC00 && Key <= 0xDFFF) {
            if (OnSurrogatePair && OnSurrogatePair(*this, high, Key))
                return;
            s = plat::String { high, Key };
        }
    }
    if (Selected()) {
        DeleteSelection();
        if (!fCurrent || (!CanEditElement(fCurrent) && !AtDeletedChangeStart()))
            return;
    }
    const bool beforeDeleted = !CanEditElement(fCurrent);

    bool punctuation = false;
    TElement* link = fCurrent->IsText() ? ElementCast(fCurrent->UpTo(u"a")) : nullptr;
    auto* text = fCurrent->IsText() && !fCurrent->IsLineBreak() ? static_cast<TTextElement*>(fCurrent) : nullptr;
    // Before change tracking and pending formats: those decide how the
    // character is wrapped, not whether it joins the link.
    if (link && text && link->LastRun() && link->LastRun() == CurrentRun(true) && Caret.CurrentChar > text->LastChar())
        TypeAfterLink(link, s);
    else if ((TrackChanges || beforeDeleted) && TrackedTyping(s, beforeDeleted)) {
    } else if (!text) {
        // A line break or an element that is not text: the character goes
        // into a new text before it, or after an element the caret stands
        // after (a picture).
        DocChanged(fCurrent->Parent(), eopOther);
        TTextElement* t = !fCurrent->IsLineBreak() && Caret.CurrentChar > 1 ? AddTextElement(nullptr, fCurrent, s)
                                                                            : AddTextElement(fCurrent, nullptr, s);
        fCurrent = t;
        Caret.CurrentChar = 1;
    } else if (TextStyle.fStyleChanged && !TextStyle.Same(text)) {
        TypeWithPendingStyle(text, s);
    } else {
        DocChanged(text->Parent(), eopTyping);
        plat::String content = text->Content();
        const int32_t at = std::clamp(Caret.CurrentChar, 1, int32_t(content.size()) + 1);
        if (content == u"\u00A0" && Key != u' ' && at <= 2
            && (IsEmptyBlock(ElementCast(text->NearestBlockParent())) || IsLinePlaceholder(text))) {
            // The placeholder of an empty block or of the empty line after
            // a break gives way to the first character, wherever the caret
            // stands around it (a lone no-break space beside other text
            // is a typed space).
            content = s;
            Caret.CurrentChar = 1;
        } else if ((Key == u'!' || Key == u',' || Key == u'.') && at > 1
            && (content[size_t(at - 2)] == u' ' || content[size_t(at - 2)] == 0xA0)) {
            content[size_t(at - 2)] = Key;
            punctuation = true;
        } else {
            content.insert(size_t(at - 1), s);
            Caret.CurrentChar = at;
            int32_t pos = at;
            if (s.size() == 1 && ProcessWordEnd(Key, content, pos, text->IsLineStart()))
                Caret.CurrentChar = pos;
        }
        // A typed address made a link: the text after it is current and
        // Text is its.
        auto* into = fCurrent != text && fCurrent->IsText() ? static_cast<TTextElement*>(fCurrent) : text;
        into->SetAndPrepareContent(content);
        if (Caret.CurrentChar == 0)
            Caret.CurrentChar = 1;
    }

    SetModified(true);
    {
        TCaretPause pause(fCaretDisabled);
        if (fCurrent == text)
            RelayoutAround(fCurrent);
        else {
            FDoc->RecalcIndexes();
            FDoc->Recalc();
        }
    }
    Repaint();
    if (!punctuation)
        CaretNext();
    else
        UpdateCaret();
    if (IsShiftPressed()) {
        ResetSelection();
        ShiftElement = fCurrent;
        ShiftPos = Caret.CurrentChar;
    }
    if (AfterChange)
        AfterChange(this);
    if (QzWordPredictor)
        UpdateWordPrediction();
}

namespace {

bool IsBlankChar(char16_t C)
{
    return C <= u' ' || C == 0xA0;
}

plat::String TrimBlanks(const plat::String& S)
{
    size_t a = 0, b = S.size();
    while (a < b && IsBlankChar(S[a]))
        ++a;
    while (b > a && IsBlankChar(S[b - 1]))
        --b;
    return S.substr(a, b - a);
}

} // namespace

void THtmlEditor::UpdateWordPrediction()
{
    FPredictedWord.clear();
    FPredictedTail.clear();
    if (!QzWordPredictor || !fCurrent || !fCurrent->IsText() || fCurrent->IsLineBreak())
        return;
    TQzLineBlock* b = CurrentRun(true);
    if (!b || b->E != fCurrent || !b->IsText() || b->IsLineBreak())
        return;
    // Only at the end of what the caret's block shows: a word is
    // predicted while it is being typed, not in the middle of one.
    const plat::String text = b->Text();
    const int32_t at = std::clamp(Caret.CurrentChar - b->Start, 0, int32_t(text.size()));
    for (size_t i = size_t(at); i < text.size(); ++i)
        if (!IsBlankChar(text[i]))
            return;
    plat::String before;
    for (TQzLineBlock* k = b->LineStart(); k && k != b && k->SameLine(b); k = k->Next())
        before += k->Text();
    const plat::String word = TrimBlanks(text);
    FPredictedWord = QzWordPredictor->Predict(before, word);
    if (FPredictedWord.size() > word.size())
        FPredictedTail = FPredictedWord.substr(word.size());
}

namespace {

// The landed SameLine answers whether the two blocks' line ranges overlap;
// the name says so where that is the question.
bool LinesOverlap(const TQzLineBlock* A, const TQzLineBlock* B)
{
    return A && B && A->SameLine(B);
}

} // namespace

void THtmlEditor::TypeAfterLink(TElement* Link, const plat::String& S)
{
    // A character typed at a link's end never extends it: a user who wants
    // a longer link edits its inside. It lands right after the link, in
    // the link's own formatting context (not in a bold text that follows,
    // nor in the link's bold), as Chromium puts it: into the plain text
    // that follows on the same line, at its first shown place, when plain
    // typing could have put it there; else into a text of its own.
    TElement* next = fCurrent->NextLineElement();
    while (next && editdetail::IsInside(Link, next))
        next = next->NextLineElement();
    auto* into = next && next->IsText() && !next->IsLineBreak() ? static_cast<TTextElement*>(next) : nullptr;
    if (into
        && (into->Parent() != Link->Parent() || !LinesOverlap(Link->LastRun(), into->FirstRun())
            || (TrackChanges && !IsInAddedChange(into)) || (TextStyle.fStyleChanged && !TextStyle.Same(into))))
        into = nullptr;
    const int steps = History->Count();
    if (into) {
        DocChanged(into->Parent(), eopOther);
        plat::String content = into->Content();
        const int32_t at = std::clamp(into->FirstChar(), 1, int32_t(content.size()) + 1);
        // No end-of-word processing: the word that ends is the link's.
        content.insert(size_t(at - 1), S);
        into->SetAndPrepareContent(content);
        fCurrent = into;
        Caret.CurrentChar = at;
    } else {
        DocChanged(Link->Parent(), eopOther);
        TTextElement* t = AddTextElement(nullptr, Link, S);
        MarkAdded(t);
        fCurrent = t;
        Caret.CurrentChar = 1;
        if (TextStyle.fStyleChanged) {
            FDoc->RecalcIndexes();
            ApplyPendingStyle(t);
            FDoc->RecalcStyles();
        }
    }
    ContinueAsTyping(steps);
}

void THtmlEditor::ContinueAsTyping(int Steps)
{
    // The characters typed next continue the step just recorded: one undo
    // takes the whole run away.
    if (History->Count() <= Steps || !fCurrent || !fCurrent->IsText())
        return;
    TQzEditorState& st = *History->Stack.back();
    st.Operation = eopTyping;
    st.TextElement.Bind(Handles, fCurrent);
    st.TextContent.clear();
}

void THtmlEditor::TypeWithPendingStyle(TTextElement* Text, const plat::String& S)
{
    // A format asked for with nothing to apply it to: the character starts
    // a text of its own in that format. The step covers the block, as the
    // wrappers made or dissolved around the text may reach up to it.
    const int steps = History->Count();
    DocChanged(editdetail::BlockAround(Text), eopOther);
    TTextElement* t = nullptr;
    const int32_t at = Caret.CurrentChar;
    if (at <= 1 || Text->FirstChar() >= at) {
        t = AddTextElement(Text, nullptr, S);
        // An empty block's placeholder gives way, as it does to plain
        // typing, unless something else leans on it.
        TElement* parent = Text->Parent();
        bool alone = Text->Content() == u"\u00A0" && parent && parent->Count() == 2;
        TElement* block = ElementCast(Text->NearestBlockParent());
        for (TElement* e = parent; alone && e && e != block; e = e->Parent())
            alone = e == parent || e->Count() <= 2;
        if (alone)
            RemoveElement(Text);
    } else if (at <= Text->LastChar()) {
        TTextElement *left = nullptr, *right = nullptr;
        SplitTextAt(Text, at, left, right);
        t = right && right != Text ? AddTextElement(right, nullptr, S) : AddTextElement(nullptr, Text, S);
    } else
        t = AddTextElement(nullptr, Text, S);
    fCurrent = t;
    Caret.CurrentChar = 1;
    FDoc->RecalcIndexes();
    ApplyPendingStyle(t);
    FDoc->RecalcStyles();
    ContinueAsTyping(steps);
}

void THtmlEditor::AddString(const plat::String& Str)
{
    if (!FDoc || !fCurrent || Str.empty() || InTemplate(fCurrent) || !CanEditElement(fCurrent))
        return;
    if (TrackChanges && TrackedTyping(Str, false, false)) {
        Caret.CurrentChar = int32_t(Str.size()) + 1;
        FDoc->RecalcIndexes();
        FDoc->Recalc();
        SetModified(true);
        Repaint();
        return;
    }
    if (fCurrent->IsText() && !fCurrent->IsLineBreak()) {
        auto* t = static_cast<TTextElement*>(fCurrent);
        plat::String content = t->Content();
        if (Caret.CurrentChar >= 1 && Caret.CurrentChar <= int32_t(content.size()) + 1) {
            const bool placeholder = content == u"\u00A0";
            if (placeholder) {
                content = Str;
                Caret.CurrentChar = int32_t(Str.size()) + 1;
            } else {
                content.insert(size_t(Caret.CurrentChar - 1), Str);
                Caret.CurrentChar += int32_t(Str.size());
            }
            t->SetAndPrepareContent(content);
            FDoc->Recalc();
            SetModified(true);
            Repaint();
            return;
        }
    }
    TTextElement* t = fCurrent->IsLineBreak() || Caret.CurrentChar < 2 ? AddTextElement(fCurrent, nullptr, Str)
                                                                         : AddTextElement(nullptr, fCurrent, Str);
    fCurrent = t;
    Caret.CurrentChar = int32_t(Str.size()) + 1;
    FDoc->RecalcIndexes();
    FDoc->Recalc();
    SetModified(true);
    Repaint();
}

} // namespace qz
