// Character positions of text elements: blocks, visible numbering, screen
// points and the caret, navigation, and the element's part of the
// selection.

#include <algorithm>
#include <cmath>

#include "htmldraw/document/docselection.h"
#include "htmldraw/document/document.h"
#include "htmldraw/element/flow.h"
#include "htmldraw/element/textelement.h"
#include "qzcanvas/canvas/canvas.h"

namespace qz {

using enum TQzTextRunFlag;

namespace {

// Turns character indexes of a text element into line blocks, points and document positions, and
// back again. Indexes are 1-based, and a caret index stands before the character it names, so the
// size of the text plus one is the caret at its end. Lookups walk LineBlocks in order, comparing
// each block's Start or adding up its visible length, so the blocks must already be laid out and
// sorted by Start. The selection code reads the document's shared selection, keeps each element's
// part in SelStart and SelEnd, and marks it with tfInSelection. The document's lookups at the end
// use the same block walks from an absolute position.
int32_t Blocks(const TTextElement& E)
{
    return E.LineBlocks.Count();
}

bool IsHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsArabicMark(char16_t c)
{
    return c >= 0x064B && c <= 0x0653;
}

// Starts at the parent of E, so an element does not count as inside itself. A null E gives false.
bool Inside(const TElement* E, const TElement* Ancestor)
{
    for (const TElement* p = E ? E->Parent() : nullptr; p; p = p->Parent())
        if (p == Ancestor)
            return true;
    return false;
}

TTextElement* AsText(TElement* E)
{
    return E && E->IsText() ? static_cast<TTextElement*>(E) : nullptr;
}

} // namespace

int32_t TTextElement::FirstChar()
{
    return Blocks(*this) ? LineBlocks[0]->Start : 0;
}

int32_t TTextElement::LastChar()
{
    if (!Blocks(*this))
        return 0;
    // The last block can reach beyond the content, so the result is capped at the content's size.
    return std::min<int32_t>(LineBlocks.Last()->LastChar(), int32_t(Content().size()));
}

int32_t TTextElement::LastVisibleChar()
{
    const int n = Blocks(*this);
    if (!n)
        return 0;
    int i = n - 1;
    // Trailing hidden blocks are passed over, but the first block is accepted even when hidden, so
    // an index always remains to read.
    while (i > 0 && LineBlocks[i]->Has(trfHidden))
        --i;
    return LineBlocks[i]->LastChar();
}

TQzLineBlock* TTextElement::CharBlock(int32_t CharIndex)
{
    const int i = CharBlockIndex(CharIndex);
    return Blocks(*this) ? LineBlocks[i] : nullptr;
}

// Picks the last block that starts at or before n, so an index in a collapsed gap belongs to the
// block before the gap, and one before the first block gives 0. It then steps back over hidden
// blocks, stopping at 0. Without blocks it also returns 0, which is no valid index then: callers
// must check the count, as CharBlock does.
int32_t TTextElement::CharBlockIndex(int32_t n)
{
    const int count = Blocks(*this);
    int i = 0;
    while (i + 1 < count && LineBlocks[i + 1]->Start <= n)
        ++i;
    while (i > 0 && LineBlocks[i]->Has(trfHidden))
        --i;
    return i;
}

// Adds the visible lengths of the unhidden blocks before the one that holds the index. With a
// visible length of 5 ahead of a block at Start 7, index 7 gives 5 + 1 = 6, and the collapsed
// index 6 also gives 5 + max(1, 0) = 6.
int32_t TTextElement::VisibleCharIndex(int32_t ACharIndex)
{
    const int count = Blocks(*this);
    if (!count)
        return 0;
    int32_t sum = 0;
    for (int i = 0; i < count; ++i) {
        const TQzLineBlock* b = LineBlocks[i];
        if (b->Has(trfHidden))
            continue;
        if (b->LastChar() >= ACharIndex)
            // A collapsed character before the block counts as the block's
            // first one, so that every index maps onto a visible one.
            return sum + std::max(1, ACharIndex - b->Start + 1);
        sum += b->VisibleLength();
    }
    return sum + 1;
}

// The reverse of VisibleCharIndex: v shrinks by each unhidden block until it falls inside one.
// With 5 visible characters ahead of a block at Start 7, visible index 6 leaves v = 1 and gives 1
// + 7 - 1 = 7. A collapsed character therefore comes back as the first one of the next block.
int32_t TTextElement::CharIndex(int32_t AVisibleIndex)
{
    const int count = Blocks(*this);
    if (!count)
        return 0;
    int32_t v = AVisibleIndex;
    for (int i = 0; i < count; ++i) {
        const TQzLineBlock* b = LineBlocks[i];
        if (b->Has(trfHidden))
            continue;
        if (b->VisibleLength() >= v)
            return v + b->Start - 1;
        v -= b->VisibleLength();
    }
    // Beyond the last visible character the caret goes to the end of the text.
    return int32_t(Text.size()) + 1;
}

// Unlike CharIndex, this adds the visible length of every block without testing trfHidden.
// AbsoluteCharPosition counts the same way, and the two must agree because
// GetLineBlockbyAbsoluteCharPosition undoes that count through this method.
int32_t TTextElement::CharIndexFromVisible(int32_t V)
{
    int32_t sum = 0;
    for (int i = 0; i < Blocks(*this); ++i) {
        const TQzLineBlock* b = LineBlocks[i];
        if (b->VisibleLength() + sum >= V)
            return V + b->Start - sum - 1;
        sum += b->VisibleLength();
    }
    return LastVisibleChar() + 1;
}

// The first character of the element lies at the base itself, so the offset is zero-based: with a
// base of 100 and a first block at Start 1, index 4 gives 103. An index that no block covers gives
// the position at the element's end.
int32_t TTextElement::AbsoluteCharPosition(int32_t CharIndex)
{
    const int32_t base = AbsoluteLinePosition();
    int32_t before = 0;
    for (int i = 0; i < Blocks(*this); ++i) {
        const TQzLineBlock* b = LineBlocks[i];
        if (CharIndex >= b->Start && CharIndex < b->Start + b->Count)
            return base + before + (CharIndex - b->Start);
        before += b->VisibleLength();
    }
    return base + VisibleLength();
}

// Returns the line relative to the element's first line, or -1 for a miss. Right and bottom edges
// are excluded, so a point on the border of two touching rectangles belongs to one of them only.
int TTextElement::LineAt(int X, int Y)
{
    if (!Blocks(*this))
        return -1;
    const float x = float(X), y = float(Y);
    for (int line = StartLine(); line <= EndLine(); ++line) {
        const plat::TRectF r = Rects(line - StartLine());
        if (x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom)
            return line - StartLine();
    }
    return -1;
}

int32_t TTextElement::CharAtPoint(int X, int Y)
{
    const float x = float(X), y = float(Y);
    for (int k = 0; k < Blocks(*this); ++k) {
        const plat::TRectF r = Rects(k);
        if (!(x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom))
            continue;
        const int left = int(std::lround(r.Left));
        const TQzLineBlock* b = LineBlocks.GetLineBlock(StartLine() + k);
        if (!b)
            return 0;
        int32_t n = 0;
        // Widens the measured prefix until it reaches the point, comparing whole pixels. With
        // characters 10 wide and the point 25 from the left, prefixes of 10 and 20 fall short and
        // 30 does not, so n is 2 and the third character is returned. The second condition keeps
        // the result within the text.
        while (std::lround(TextWidth(Text, b->Start, n + 1)) < X - left
            && n + 1 <= int32_t(Text.size()) - b->Start)
            ++n;
        return b->Start + n;
    }
    return 0;
}

plat::TPointF TTextElement::CharPoint(int32_t CharIndex, bool AfterPrevious)
{
    const int count = Blocks(*this);
    // Nothing can be measured here, so the caret takes the corner of the element's outer
    // rectangle.
    if (!count || Empty)
        return { RealLeft() + FOuterRect.Left, RealTop() + FOuterRect.Top };
    // The upper bound is raised to the first block's Start because std::clamp is undefined when
    // its bounds are reversed. The extra one permits the caret after the last character.
    CharIndex = std::clamp<int32_t>(CharIndex, LineBlocks[0]->Start, std::max<int32_t>(LineBlocks[0]->Start, int32_t(Text.size()) + 1));
    int n = 0;
    while (n + 1 < count && LineBlocks[n + 1]->Start <= CharIndex)
        ++n;
    while (n > 0 && LineBlocks[n]->Has(trfHidden))
        --n;
    const TQzLineBlock* b = LineBlocks[n];
    // The caret at a block's start can belong to the end of the run before
    // it (the end of a wrapped line).
    if (n > 0 && CharIndex == b->Start && AfterPrevious && b->Count > 0) {
        const TQzLineBlock* p = LineBlocks[n - 1];
        const plat::TRectF r = p->RealRect();
        // When the index lies at or past the end of the previous run, as it does after a collapsed
        // space, the right edge is used and nothing is measured.
        if (CharIndex >= p->Start + p->Count)
            return { r.Right, r.Top };
        return { r.Left + TextWidth(Text, p->Start, CharIndex - p->Start), r.Top };
    }
    const plat::TRectF r = b->RealRect();
    const bool rtl = b->Bidi == TQzTextRunBidi::bdRTL;
    // The end of a right-to-left run is its left edge. Inside a run from 100 to 180, a prefix 30
    // wide puts the caret at 130 left-to-right and at 150 right-to-left.
    if (CharIndex >= b->Start + b->Count)
        return { rtl ? r.Left : r.Right, r.Top };
    const float w = TextWidth(Text, b->Start, CharIndex - b->Start);
    return { rtl ? r.Right - w : r.Left + w, r.Top };
}

// Finds the caret index closest to X within one block. Points near either edge are settled first
// with tolerances taken from the font's narrowest character, and the rest by a binary search over
// prefix widths. A null block gives 0.
int32_t TTextElement::NearestSpace(int X, TQzLineBlock* LB)
{
    if (!LB)
        return 0;
    const float minChar = Font ? Font->MinCharWidth : 0;
    const bool rtl = LB->Bidi == TQzTextRunBidi::bdRTL;
    const float x = float(X - std::lround(RealLeft()));
    if (LB->Left + minChar / 2 >= x)
        return rtl ? LB->Start + LB->Count : LB->Start;
    if (x >= LB->Left + LB->LogicalWidth - minChar / 3)
        return rtl ? LB->Start : LB->Start + LB->Count;
    // Distance from the side where reading starts, so that the search below is the same for both
    // directions.
    const float d = rtl ? LB->Left + LB->LogicalWidth - x : x - LB->Left;
    int32_t lo = LB->Start, hi = LB->Start + LB->Count - 1;
    float w = 0;
    for (;;) {
        const int32_t mid = (lo + hi) / 2;
        // Measured before the exit test, so that w matches the final lo when the loop ends.
        w = TextWidth(Text, LB->Start, mid - LB->Start);
        if (hi - lo <= 1)
            break;
        if (w > d)
            hi = mid;
        else
            lo = mid;
    }
    // w is the offset of the character lo the search stopped at; the caret
    // goes to a character's far side only when the point is nearer to its
    // middle than to the edge.
    int32_t r;
    if (w > d) {
        const float e = TextWidth(Text, lo - 1, 1);
        r = std::abs(w - e / 2 - d) <= std::abs(w - d) ? lo - 1 : lo;
    } else {
        // With w = 20 and a character 10 wide, d = 24 is 1 from the middle and 4 from the edge, so
        // the caret goes after the character; d = 22 is 3 and 2 away, so it stays before it.
        const float e = TextWidth(Text, lo, 1);
        r = std::abs(w + e / 2 - d) <= std::abs(w - d) ? lo + 1 : lo;
    }
    // Text[r - 2] is the character just before the caret. If that is a high surrogate, the caret
    // would split the pair, so it moves on past the low half.
    if (r > 1 && size_t(r - 1) <= Text.size()
        && (IsHighSurrogate(Text[size_t(r - 2)]) || IsArabicMark(Text[size_t(r - 2)])))
        ++r;
    return r;
}

plat::TPointF TElement::CharPoint(int32_t CharIndex, bool AfterPrevious)
{
    (void)AfterPrevious;
    plat::TPointF p { float(PageX()), float(PageY()) };
    TBaseElementStyle* s = BaseStyle();
    const TDisplayStyle d = s ? s->Display() : dsBlock;
    // An element that is not inline has one caret point, its page corner, whatever the index. For
    // inline ones, indexes below 2 mean the left side and higher ones the right side.
    if (d != dsInline && d != dsInlineBlock && d != dsInlineFlex && d != dsInlineTable)
        return p;
    const plat::TRectF r = Rects(0);
    p.X = CharIndex < 2 ? RealLeft() + r.Left : RealLeft() + r.Right + 1;
    TElement* c = ElementCast(FContainer);
    if (!c)
        return p;
    const int line = StartLine();
    // The flow's line gives the height, so the caret lines up with the text beside the element. If
    // the flow has no such line, the top of the container's inner rectangle is used.
    if (c->SelfFlow && c->SelfFlow->LineCount() > line)
        p.Y = float(c->PageY()) + c->SelfFlow->Lines[size_t(line)].Y;
    else
        p.Y = float(c->PageY()) + c->InnerRect().Top;
    return p;
}

// ---------------------------------------------------------------------------
// Navigation

TTextElement* TTextElement::NextTextElement() const
{
    for (TElement* e = NextElement(); e; e = e->NextElement())
        if (TTextElement* t = AsText(e); t && t->Visible())
            return t;
    return nullptr;
}

TTextElement* TTextElement::PreviousTextElement() const
{
    for (TElement* e = PreviousElement(); e; e = e->PreviousElement())
        if (TTextElement* t = AsText(e); t && t->Visible())
            return t;
    return nullptr;
}

// Walks forward from TE and fails at the first visible element that separates the two: one that is
// not text and not inline, or a text that has line blocks. Texts without blocks do not separate. A
// null TE gives true.
bool TTextElement::IsNext(TElement* TE) const
{
    for (TElement* e = TE ? TE->NextElement() : nullptr; e && e != this; e = e->NextElement()) {
        if (!e->Visible())
            continue;
        TBaseElementStyle* s = e->BaseStyle();
        if (!e->IsText() && s && s->Display() != dsInline)
            return false;
        if (e->IsText() && e->LineBlocks.Count() > 0)
            return false;
    }
    return true;
}

bool TTextElement::IsLineEnd()
{
    TElement* next = NextElement();
    while (next && !next->Visible())
        next = next->NextElement();
    // Leaving the container or meeting a forced break ends the line whatever the line numbers say;
    // those compare only within one container.
    if (!next || next->FContainer != FContainer || next->Flags.Contains(efLineBreak))
        return true;
    return EndLine() < next->StartLine();
}

// ---------------------------------------------------------------------------
// Selection

void TTextElement::GetSelectionRange()
{
    TDocSelection* sel = Document ? Document->Selection.get() : nullptr;
    if (!sel || !sel->InSelection(this)) {
        TextFlags.Exclude(tfInSelection);
        return;
    }
    // A text marked already is in the document's list of marked texts (the
    // list is emptied only with the marks): a copy of a whole page, which
    // reads every range afresh, looks nothing up.
    if (!TextFlags.Contains(tfInSelection)) {
        TextFlags.Include(tfInSelection);
        Document->NoteMarkedText(this);
    }
    Document->HoldsMarkedTexts = true;
    SelStart = 1;
    SelEnd = int32_t(Text.size());
    // SelStart and SelEnd are both inclusive, while the selection's later end is exclusive, hence
    // the - 1. Positions 3 and 7 in one element give 3 to 6; the same selection made backwards has
    // StartPos 7 and EndPos 3, and the swapped branch gives 3 to 6 too.
    if (!sel->Inverted()) {
        if (sel->StartElement == this)
            SelStart = sel->StartPos;
        if (sel->EndElement == this)
            SelEnd = sel->EndPos - 1;
    } else {
        if (sel->StartElement == this)
            SelEnd = sel->StartPos - 1;
        if (sel->EndElement == this)
            SelStart = sel->EndPos;
    }
}

void TTextElement::UpdateControls()
{
    TDocSelection* sel = Document ? Document->Selection.get() : nullptr;
    if (Document && Document->EnableSelection && sel && sel->StartElement && sel->EndElement)
        GetSelectionRange();
    else
        TextFlags.Exclude(tfInSelection);
}

namespace {

// No-break spaces are replaced in every case, line breaks only under normal white space, where
// they do not stand for real lines.
void PlainSpaces(plat::String& s, bool Normal)
{
    for (char16_t& c : s)
        if (c == 0xA0 || (Normal && (c == u'\r' || c == u'\n')))
            c = u' ';
}

} // namespace

plat::String TTextElement::SelectedText()
{
    // Called first because it also refreshes the range, and an empty result leaves nothing to
    // replace.
    plat::String s = SelectedHTMLText();
    if (!s.empty() && Document && Document->Selection && Document->Selection->FullSelected(this))
        s = VisibleText();
    PlainSpaces(s, WhiteSpace() == wsNormal);
    return s;
}

plat::String TTextElement::SelectedHTMLText()
{
    // Ranges are recomputed on each call unless the document says they are fresh, so the mark
    // tested next is current.
    if (Document && Document->EnableSelection && !Document->TextRangesFresh)
        GetSelectionRange();
    if (!TextFlags.Contains(tfInSelection))
        return {};
    if (Document->Selection->FullSelected(this))
        return Content();
    const int32_t from = std::max<int32_t>(SelStart, 1);
    const int32_t to = std::min<int32_t>(SelEnd, int32_t(Text.size()));
    // An end before the start is possible, for example EndPos 1 gives SelEnd 0, and yields an
    // empty string.
    return to >= from ? Text.substr(size_t(from) - 1, size_t(to - from + 1)) : plat::String();
}

void TTextElement::SelectWordAt(int32_t CharPos)
{
    const int32_t p = std::min(std::max(CharPos, FirstChar()), LastChar());
    // Without blocks both bounds are 0, so p is not positive and LineBlocks is not indexed.
    if (p > 0)
        LineBlocks[CharBlockIndex(CharPos)]->SelectWordAt(p, true, true);
}

plat::String TTextElement::GetWordAt(int32_t CharPos)
{
    TQzWord w;
    TQzLineBlock* b = CharBlock(CharPos);
    return b && b->GetWord(w) ? w.Text() : plat::String();
}

// Works through the document's selection, so whatever the user had selected is gone afterwards.
void TTextElement::ReplaceWordAt(int32_t CharPos, const plat::String& NewWord)
{
    TDocSelection* sel = Document ? Document->Selection.get() : nullptr;
    if (!sel)
        return;
    SelectWordAt(CharPos);
    sel->SetText(NewWord);
    sel->Clear();
}

void TTextElement::SelectPara()
{
    static const char16_t* const paraTags[] = { u"td", u"th", u"p", u"li", u"h1", u"h2", u"h3", u"h4", u"h5",
        u"pre", u"dd", u"dt", u"blockquote" };
    TElement* para = Parent();
    while (para && std::none_of(std::begin(paraTags), std::end(paraTags), [&](const char16_t* t) { return para->Tag() == t; }))
        para = para->Parent();
    TDocSelection* sel = Document ? Document->Selection.get() : nullptr;
    if (!para || !sel)
        return;
    TElement* first = para->NextLineElement();
    // The next line element may already lie beyond an empty paragraph, in which case the selection
    // is left as it was.
    if (!first || !Inside(first, para))
        return;
    sel->StartElement = first;
    sel->StartPos = 1;
    sel->EndElement = first;
    for (TElement* e = first->NextLineElement(); e && Inside(e, para); e = e->NextLineElement())
        sel->EndElement = e;
    TTextElement* endText = AsText(sel->EndElement);
    // EndPos is exclusive, so a text end is one past its last character. Any other element ends at
    // 1.
    sel->EndPos = endText ? endText->LastChar() + 1 : 1;
}

// ---------------------------------------------------------------------------
// Absolute positions

TElement* TQzDocument::GetElementbyAbsolutePosition(int32_t Value, bool SelectRight)
{
    if (Value == -1)
        return nullptr;
    TElement* candidate = nullptr;
    int32_t sum = 0;
    for (TElement* e = this; e; e = e->NextElement()) {
        sum += e->AbsolutePositionDelta();
        if (e->IsText())
            candidate = e;
        // A position on the border between two texts matches the first. With deltas of 5 and 4,
        // Value 5 stops at the first text, and SelectRight then moves on to the line element after
        // it.
        if (Value < sum || (Value == sum && e->IsText())) {
            if (e->IsLineElement())
                candidate = e;
            if (candidate && SelectRight && Value == sum)
                if (TElement* next = candidate->NextLineElement())
                    candidate = next;
            return candidate;
        }
    }
    // A value beyond the total gives the last text met, or null if there was none.
    return candidate;
}

// CharPos goes in as an absolute position and comes out as an index within the found element; it
// is unchanged when null is returned. The + 1 turns the zero-based offset into a visible index.
TQzLineBlock* TQzDocument::GetLineBlockbyAbsoluteCharPosition(int32_t& CharPos)
{
    TTextElement* e = AsText(GetElementbyAbsolutePosition(CharPos, true));
    if (!e)
        return nullptr;
    CharPos = e->CharIndexFromVisible(CharPos - e->AbsoluteLinePosition() + 1);
    return e->CharBlock(CharPos);
}

} // namespace qz
