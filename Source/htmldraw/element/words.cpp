// Words over line blocks: a word around a block, selecting the word at a
// character, iterating an element's words, and the spell-check pass.

#include <unicode/uchar.h>

#include "htmldraw/document/docselection.h"
#include "htmldraw/document/document.h"
#include "htmldraw/element/flow.h"
#include "htmldraw/element/lineblocks.h"

namespace qz {

using enum TQzTextRunFlag;

namespace {

// The word delimiters of SelectWordAt (29 characters; "<" and ">" come
// twice, as the list has always had them).
constexpr plat::StringView kWordDelimiters = u"\t\n\r \u00A0+-,.:;/\\=[]()!~<>\"|?\u2026*<>";
static_assert(kWordDelimiters.size() == 29);

bool IsBlank(char16_t c)
{
    return c == u'\t' || c == u' ' || c == 0xA0;
}

// Pos is 1-based. Outside the content the result is 0, which is neither blank nor a delimiter, so
// callers can look one character past an end without a check.
char16_t ContentAt(const TElement* E, int32_t Pos)
{
    if (!E || Pos < 1)
        return 0;
    const plat::String& s = E->Content();
    return size_t(Pos) <= s.size() ? s[size_t(Pos) - 1] : char16_t(0);
}

TDocSelection* SelectionOf(const TElement* E)
{
    return E && E->Document ? E->Document->Selection.get() : nullptr;
}

void SetSelectionStart(TElement* E, int32_t Pos)
{
    if (TDocSelection* s = SelectionOf(E)) {
        s->StartElement = E;
        s->StartPos = Pos;
    }
}

void SetSelectionEnd(TElement* E, int32_t Pos)
{
    if (TDocSelection* s = SelectionOf(E)) {
        s->EndElement = E;
        s->EndPos = Pos;
    }
}

// GetWord accepts digits going forward only. With word blocks "12", "ab" and "34", a search from
// "ab" takes in "34" but stops before "12", giving "ab34".
bool IsWordPart(const TQzLineBlock* B, bool Digits)
{
    return B->IsWordText() && (B->IsLetters() || (Digits && B->IsNumbers()));
}

} // namespace

bool IsWordDelimiter(char16_t c)
{
    return kWordDelimiters.find(c) != plat::StringView::npos;
}

bool TQzLineBlock::GetWord(TQzWord& W)
{
    if (!IsWordText())
        return false;
    W.StartBlock = this;
    // The cached position belongs to the old start block, so it is dropped whenever the blocks
    // change.
    W.ForgetPosition();
    while (TQzLineBlock* p = W.StartBlock->PreviousBlock()) {
        // Inline markers do not break a word, so one whose parts are divided by markup is still
        // found whole.
        if (!IsWordPart(p, false) && !p->IsInlineMarker())
            break;
        W.StartBlock = p;
    }
    W.EndBlock = W.StartBlock;
    while (TQzLineBlock* n = W.EndBlock->NextBlock()) {
        if (!IsWordPart(n, true) && !n->IsInlineMarker())
            break;
        W.EndBlock = n;
    }
    return true;
}

// Left and Right tell which ends of the word to set. The first call asks for both; when a word
// runs over a block's edge, the neighbour is called for that one side only, so the search cannot
// turn back.
void TQzLineBlock::SelectWordAt(int32_t CharPos, bool Left, bool Right)
{
    TQzLineBlock* next = Next();
    // Past this block's characters, the search restarts at the next block, but only for a first
    // call and not across a line break or into another block element.
    if (CharPos > LastChar() || Count == 0) {
        if (Left && Right && next && !next->IsLineBreak() && next->SameBlock(this))
            next->SelectWordAt(next->Start, true, true);
        return;
    }
    const plat::String text = Text();
    const auto at = [&](int32_t i) { return size_t(i) <= text.size() && i >= 1 ? text[size_t(i) - 1] : char16_t(0); };
    TQzLineBlock* prev = Previous();
    if (Left && Right) {
        // A click on a blank selects no word and leaves the selection untouched.
        if (IsBlank(ContentAt(E, CharPos)))
            return;
        if (Start < CharPos && IsBlank(ContentAt(E, CharPos - 1)))
            Left = false;
        // Nothing in the same block element comes before this character, so the word must start
        // here and no leftward search is needed.
        if (CharPos == Start && (!prev || prev->IsLineBreak() || !prev->SameBlock(this))) {
            SetSelectionStart(E, Start);
            Left = false;
        }
    }
    if (Left) {
        // i is the 1-based place within this block's text. With Start 10, text "ab cd" and CharPos
        // 14, i runs from 5 down to the space at 3, and the start becomes 3 + 10 = 13, the "c".
        int32_t i = CharPos - Start + 1;
        while (i >= 1 && !IsWordDelimiter(at(i)))
            --i;
        // Reaching 0 means no delimiter was found, so the word may go on in the previous text
        // block of the same line.
        if (i == 0 && prev && prev->SameLine(this) && !prev->IsLineBreak() && prev->IsText())
            prev->SelectWordAt(prev->LastChar(), true, false);
        else
            SetSelectionStart(E, i + Start);
    }
    if (Right) {
        int32_t i = CharPos - Start + 1;
        while (i <= Count && !IsWordDelimiter(at(i)))
            ++i;
        if (i > Count && next && next->SameLine(this) && !next->IsLineBreak() && next->IsText())
            next->SelectWordAt(next->Start, false, true);
        else
            SetSelectionEnd(E, i + Start - 1);
        // The text element's selected range follows the selection when the
        // selection's text ranges are built.
    }
}

// ---------------------------------------------------------------------------
// TQzWord

plat::String TQzWord::Text() const
{
    plat::String s;
    for (const TQzLineBlock* b = StartBlock; b; b = b->NextBlock()) {
        s += b->Text();
        // Tested after the block's text is added, so the last block is included.
        if (b == EndBlock)
            break;
    }
    return s;
}

namespace {

// The node after N in document order below Root (its first child, else the
// next sibling of it or of its nearest ancestor that has one), as the
// position walk takes them; nil at the end.
TQzNode* NodeAfter(TQzNode* N, const TQzNode* Root)
{
    if (N->Count() > 0)
        return N->GetNode(0);
    while (N && N != Root && !N->NextSibling())
        N = N->Parent();
    return !N || N == Root ? nullptr : N->NextSibling();
}

// The position of E counted on from From, a node of E's tree at position
// FromPosition: False when From is not before E in document order.
bool CountPositionOn(TQzNode* From, int32_t FromPosition, TElement* E, int32_t& Position)
{
    const TQzNode* root = E->Document;
    int32_t sum = FromPosition;
    for (TQzNode* n = From; n; n = NodeAfter(n, root)) {
        // Checked before the delta is added, so the position covers what precedes E and not E
        // itself. When From is E, the given position returns unchanged.
        if (n == E) {
            Position = sum;
            return true;
        }
        if (TElement* e = ElementCast(n))
            sum += e->AbsolutePositionDelta();
    }
    return false;
}

// AbsoluteLinePosition of E, and whether the walk met E in the tree.
int32_t LinePosition(TElement* E, bool& InTree)
{
    TQzDocument* doc = E->Document;
    InTree = doc == E;
    if (!doc || doc == E)
        return 0;
    // The document's own delta goes in first, since the walk covers the nodes below it. If E is
    // never met, the sum is the total of the whole walk and InTree is false.
    int32_t sum = doc->AbsolutePositionDelta();
    InTree = WalkBelow(doc, [&](TQzNode* n) {
        if (n == E)
            return TQzWalkStep::Stop;
        if (TElement* e = ElementCast(n))
            sum += e->AbsolutePositionDelta();
        return TQzWalkStep::Descend;
    }) != nullptr;
    return sum;
}

} // namespace

// Lets a run of words in document order be counted in one pass: the walk resumes at the element of
// the word before. It falls back to a count from the document's start when that word has no usable
// position or does not come earlier.
void TQzWord::CountPositionAfter(const TQzWord& Before) const
{
    TElement* e = StartBlock->E;
    PositionCounted = true;
    if (Before.StartBlock && Before.PositionCounted && Before.ElementInTree && e->Document
        && CountPositionOn(Before.StartBlock->E, Before.ElementPosition, e, ElementPosition)) {
        ElementInTree = true;
        return;
    }
    ElementPosition = LinePosition(e, ElementInTree);
}

int32_t TQzWord::StartPosition() const
{
    // An empty word has no start block, which forces the full count.
    if (!PositionCounted)
        CountPositionAfter(TQzWord {});
    return ElementPosition + StartBlock->Start;
}

int32_t TQzWord::EndPosition() const
{
    // Called for its side effect of filling ElementPosition and ElementInTree, which are used
    // below.
    StartPosition();
    // The word's last element follows its first closely.
    TElement* e = EndBlock->E;
    int32_t base = ElementPosition;
    if (e != StartBlock->E && !(ElementInTree && CountPositionOn(StartBlock->E, ElementPosition, e, base)))
        base = e->AbsoluteLinePosition();
    // The end is inclusive: with an element position of 100, a one-block word with Start 3 and
    // Count 4 runs from 103 to 106.
    return base + EndBlock->Start + EndBlock->Count - 1;
}

bool TQzWord::InSelection() const
{
    TDocSelection* s = StartBlock ? SelectionOf(StartBlock->E) : nullptr;
    if (!s || s->Empty() || !s->StartElement || !s->EndElement)
        return false;
    TQzDocument* doc = StartBlock->E->Document;
    TElement* first = s->StartElement;
    TElement* last = s->EndElement;
    // A selection made backwards has its start element later in the document, so the two are put
    // in order first. The test then compares elements only, not character positions.
    if (doc->CompareDocumentOrder(first, last) > 0)
        std::swap(first, last);
    for (const TQzLineBlock* b = StartBlock; b; b = b->NextBlock()) {
        if (doc->CompareDocumentOrder(first, b->E) <= 0 && doc->CompareDocumentOrder(b->E, last) <= 0)
            return true;
        if (b == EndBlock)
            break;
    }
    return false;
}

void TQzWord::Select() const
{
    SetSelectionStart(StartBlock->E, StartBlock->Start);
    // The selection's end is exclusive, hence one past the last character.
    SetSelectionEnd(EndBlock->E, EndBlock->LastChar() + 1);
}

// ---------------------------------------------------------------------------
// Words of an element

bool TElement::GetFirstWord(TQzWord& W)
{
    // A null start block makes GetNextSiblingWord begin at the flow's first block.
    W.StartBlock = nullptr;
    return GetNextSiblingWord(W, true);
}

// Continues after W.EndBlock, so the W of the previous call must be passed back unchanged. At the
// end of the flow it returns false and leaves W alone.
bool TElement::GetNextSiblingWord(TQzWord& W, bool LettersOnly)
{
    if (!SelfFlow)
        return false;
    const auto wordPart = [LettersOnly](const TQzLineBlock* B) { return B->IsWordText() && (!LettersOnly || B->IsLetters()); };
    TQzLineBlock* b = W.StartBlock ? (W.EndBlock ? W.EndBlock->NextBlock() : nullptr) : SelfFlow->FirstBlock;
    while (b && !wordPart(b))
        b = b->NextBlock();
    if (!b)
        return false;
    SpanWord(W, b, wordPart);
    return true;
}

void SpanWord(TQzWord& W, TQzLineBlock* B, const std::function<bool(const TQzLineBlock*)>& IsPart)
{
    W.StartBlock = B;
    W.EndBlock = B;
    W.ForgetPosition();
    while (TQzLineBlock* n = W.EndBlock->NextBlock()) {
        if (!IsPart(n) && !n->IsInlineMarker())
            break;
        W.EndBlock = n;
    }
    // Markers are bridged in the hope of more letters behind them. Those left at the end joined
    // nothing and are given back, at most down to the start block.
    while (W.EndBlock != W.StartBlock && W.EndBlock->IsInlineMarker())
        W.EndBlock = W.EndBlock->PreviousBlock();
}

void TElement::ProcessSpellcheck()
{
    // Set even when no checker is active, so the element counts as processed either way.
    Flags.Include(efSpellChecked);
    if (!Document || !Document->OnSpellCheck || !Document->SpellChecking)
        return;
    TQzWord w;
    // The own flow's words: the document's GetFirstWord walks the whole
    // document instead.
    for (bool found = TElement::GetFirstWord(w); found; found = GetNextSiblingWord(w, true)) {
        const plat::String text = w.Text();
        if (text.empty() || !u_isalpha(text[0]))
            continue;
        const bool correct = Document->OnSpellCheck(w.StartBlock->E, text);
        for (TQzLineBlock* b = w.StartBlock; b; b = b->NextBlock()) {
            // Markers inside the word carry no spelling mark. A correct word also has its old mark
            // removed, so a repeated pass clears corrected words.
            if (b->IsText()) {
                if (correct)
                    b->Flags.Exclude(trfSpellIncorrect);
                else
                    b->Flags.Include(trfSpellIncorrect);
            }
            if (b == w.EndBlock)
                break;
        }
    }
}

// ---------------------------------------------------------------------------
// Character positions in document order

int32_t TElement::AbsoluteLinePosition()
{
    // The tree result is not needed here; an element without a document simply gets 0.
    bool inTree = false;
    return LinePosition(this, inTree);
}

} // namespace qz
