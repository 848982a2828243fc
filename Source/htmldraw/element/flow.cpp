// The flow: reset, the chain with its min/max measure, tab stops and the
// line records.

#include "htmldraw/element/flow.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "htmlcss/parse/csstokensequence.h"
#include "htmldraw/document/document.h"
#include "htmldraw/element/element.h"
#include "htmldraw/element/lineblocks.h"
#include "htmldraw/element/textelement.h"
#include "htmldraw/style/keptbystyle.h"
#include "htmlpars/text/charprops.h"
#include "platform/core/exceptions.h"

namespace qz {

using enum TQzTextRunFlag;

float TQzLineSize::InnerHeight() const
{
    return std::max(Inner, Ascent + Descent);
}

float TQzLineSize::OuterHeight() const
{
    return std::max({ Outer, MarginAscent + MarginDescent, InnerHeight() + AboveTop + BelowBottom });
}

namespace {

// Asked for every line, and for every inline box on it.
thread_local TKeptByStyle<float> tLineHeights;

// S's line height, and the stamp the answer holds under (0 for none).
float LineHeightOfStyle(TElementStyle& S, uint64_t& Stamp)
{
    Stamp = StyleAnswerStamp(S);
    auto& slot = tLineHeights.SlotOf(S);
    if (tLineHeights.Holds(slot, S, Stamp))
        return slot.Answer;
    TMeasure m;
    // Kept to 1/64 px, as browsers keep lengths: a line height of 1.45em
    // at 16 px is 23.2 px, and rounded to whole pixels every line of a long
    // page would drift a fifth of a pixel.
    const float px = S.ExplicitLineHeight(m) ? std::round(m.AsPixels() * 64) / 64 : 0;
    // A length of the view follows the view, which no style count sees (a
    // calc() may hold one).
    const bool ofView = px != 0
        && (bool(m.Calc) || m.FMUnit == muVW || m.FMUnit == muVH || m.FMUnit == muVMin || m.FMUnit == muVMax);
    if (ofView)
        Stamp = 0;
    tLineHeights.Keep(slot, S, Stamp, px);
    return px;
}

} // namespace

float LineHeightInPixels(TElement* E)
{
    TElementStyle* s = E ? E->Style() : nullptr;
    if (!s)
        return 0;
    uint64_t stamp = 0;
    return LineHeightOfStyle(*s, stamp);
}

float TFlow::OwnerLineHeight()
{
    TElementStyle* s = Owner ? Owner->Style() : nullptr;
    if (!s)
        return 0;
    TKeptLineHeight& k = KeptLineHeight;
    if (k.Stamp != 0 && k.Style == s && k.Stamp == StyleAnswerStamp(*s))
        return k.Px;
    uint64_t stamp = 0;
    const float px = LineHeightOfStyle(*s, stamp);
    k = { s, stamp, px };
    return px;
}

namespace {

// The word-break a style inherits, asked for every block of its texts.
TCSSWordBreak KeptWordBreak(const TBaseElementStyle& S)
{
    thread_local TKeptByStyle<TCSSWordBreak> kept;
    const uint64_t stamp = StyleAnswerStamp(S);
    auto& slot = kept.SlotOf(S);
    if (!kept.Holds(slot, S, stamp))
        kept.Keep(slot, S, stamp, S.WordBreak());
    return slot.Answer;
}

// The text whose blocks are being added, with its answer.
struct TAddingText {
    const TElement* Text = nullptr;
    bool BreaksAnywhere = false;
    // The flow the text's blocks went to last, and its owner's white-space.
    const TFlow* OwnerOf = nullptr;
    TWhiteSpace OwnerWhiteSpace = wsNormal;
};
thread_local TAddingText tAddingText;

} // namespace

bool WordsBreakAnywhere(const TBaseElementStyle* S)
{
    const TWhiteSpace ws = S ? S->WhiteSpace : wsNormal;
    const TCSSWordBreak wb = S ? S->CalculatedWordBreak : wbNormal;
    // "word-wrap: break-word" cuts a word only where a line has no other
    // break, so a word still sets the narrowest width; "word-break:
    // break-word", "overflow-wrap: anywhere" and "break-all" let words be
    // cut anywhere.
    return (wb == wbBreakAll || (wb == wbBreakWord && (S->WordsCutAnywhere || KeptWordBreak(*S) == wbBreakWord)))
        && (ws == wsNormal || ws == wsPreLine || ws == wsPreWrap);
}

TTextBlocksScope::TTextBlocksScope(const TElement* Text, bool BreaksAnywhere)
{
    tAddingText = { Text, BreaksAnywhere };
}

TTextBlocksScope::~TTextBlocksScope()
{
    tAddingText = {};
}

TFlow::TFlow(TElement* AContainer)
    : Lines(1)
    , Owner(AContainer)
{
}

// ---------------------------------------------------------------------------
// The box pass

void TFlow::Reset()
{
    TextIndent = 0;
    IndentOfWidth = false;
    if (TElementStyle* s = Owner ? Owner->Style() : nullptr) {
        TMeasure indent = s->TextIndent();
        IndentOfWidth = indent.FMUnit == muPercent || bool(indent.Calc);
        TextIndent = indent.AsIntPixels();
        // Room for the marker of an inside list item.
        if (s->Display() == dsListItem && s->ListStylePosition() == lspInside && s->ListStyleType() != lstNone)
            TextIndent += 20;
    }
    MinWidth = MaxContentWidth = RunMin = RunMax = float(TextIndent);
    FloatMax = 0;
    FirstBlock = nullptr;
    LastBlock = nullptr;
    FLastInFlow = nullptr;
    WalkReach = nullptr;
    OnlyInline = true;
    InlineAndBlocks = true;
    HoldsInline = false;
    RunEndsAnywhere = false;
    BlockChildren = 0;
    SplitBlockMeasure = MeasuringKeptBlocks = false;
    ChildMinWidth = ChildMaxWidth = 0;
    ContentWidth = TextIndent;
    ContentRect = {};
}

namespace {

bool Measured(const TQzLineBlock* B)
{
    return !B->IsInlineMarker() && !B->Has(trfOutofFlow);
}

} // namespace

TQzLineBlock* TFlow::WalkedEnd() const
{
    return WalkReach && WalkReach != LastBlock ? WalkReach->NextBlock() : nullptr;
}

void TFlow::Unlink(TQzLineBlock* ABlock)
{
    if (WalkReach == ABlock)
        WalkReach = ABlock == FirstBlock ? nullptr : ABlock->PreviousBlock();
    if (ABlock == FLastInFlow) {
        FLastInFlow = ABlock->PreviousBlock();
        while (FLastInFlow && !Measured(FLastInFlow))
            FLastInFlow = FLastInFlow->PreviousBlock();
    }
    if (ABlock == FirstBlock)
        FirstBlock = ABlock->NextBlock();
    if (ABlock == LastBlock)
        LastBlock = ABlock->PreviousBlock();
    for (TQzLineBlock** p : { &FirstBlocktoPrint, &LastBlocktoPrint, &FirstNonPrintedBlock, &BoundEnd })
        if (*p == ABlock)
            *p = ABlock->NextBlock();
    // Only the record of the block's own line can start with it.
    if (ABlock->Line >= 0 && ABlock->Line < LineCount() && Lines[size_t(ABlock->Line)].FirstBox == ABlock)
        Lines[size_t(ABlock->Line)].FirstBox = nullptr;
    ABlock->RemoveFromFlow();
}

void TFlow::ChainAtEnd(TQzLineBlock* ABlock)
{
    // Links of an earlier pass go; the block ends the chain.
    ABlock->SetNextBlock(nullptr);
    if (LastBlock)
        LastBlock->SetNextBlock(ABlock);
    else {
        ABlock->SetPreviousBlock(nullptr);
        FirstBlock = ABlock;
    }
    LastBlock = ABlock;
    if (Measured(ABlock))
        FLastInFlow = ABlock;
}

namespace {

// Text shares its parent's style: a text is never floated or positioned
// itself.
TBaseElementStyle* OwnBoxStyle(TElement* E)
{
    return E && !E->IsText() ? E->BaseStyle() : nullptr;
}

bool Floated(TElement* E)
{
    TBaseElementStyle* s = OwnBoxStyle(E);
    return s && s->Float() != fNone;
}

bool Positioned(TElement* E)
{
    TBaseElementStyle* s = OwnBoxStyle(E);
    if (!s)
        return false;
    const TElementPosition p = s->Position();
    return p == epAbsolute || p == epFixed || p == epRunning;
}

bool IsAtomicInline(TDisplayStyle d)
{
    return d == dsInlineBlock || d == dsTable || d == dsTableCell || d == dsInlineFlex || d == dsInlineTable;
}

float HorizontalDeltas(TElement* E)
{
    return E->InnerDeltaX() + E->OuterDeltaX();
}

TWhiteSpace OwnWhiteSpace(TElement* E)
{
    TBaseElementStyle* s = E ? E->BaseStyle() : nullptr;
    return s ? s->WhiteSpace : wsNormal;
}

// The narrowest width's part of an inline block of narrowest width A.
void PlaceInline(TFlow& F, const TQzLineBlock* ABlock, const TQzLineBlock* Last, float A, TWhiteSpace OwnerWS)
{
    const bool noBreak = (!ABlock->Has(trfBreakBefore) || (Last && Last->Has(trfProhibitRightBreak)))
        && (ABlock->Has(trfProhibitLeftBreak) || !Last || !Last->Has(trfBreakAfter));
    if (OwnerWS == wsNowrap || OwnerWS == wsPre || noBreak)
        F.RunMin += A;
    else {
        F.MinWidth = std::max(F.MinWidth, F.RunMin);
        F.RunMin = A;
    }
    // The ends of an inline box in between leave the run as it was.
    if (A > 0)
        F.RunEndsAnywhere = false;
}

// The widths of single characters of texts whose words break anywhere,
// kept for the font and spacing of the texts met last: a table's cells of
// such texts have thousands of characters, mostly the same few, and each
// measured alone costs a shaping. A layout starts afresh, so that no font
// that went since answers.
struct TCharWidths {
    uint64_t Generation = 0;
    const TQzDocument* Doc = nullptr;
    const TQzFont* Font = nullptr;
    TQzFontStyles Style;
    float Height = 0, LetterSpacing = 0, WordSpacing = 0;
    // Of the characters below 128; negative: not measured yet.
    float Ascii[128];
};
thread_local TCharWidths tCharWidths;

bool HighSurrogate(char16_t C)
{
    return C >= 0xD800 && C <= 0xDBFF;
}

bool LowSurrogate(char16_t C)
{
    return C >= 0xDC00 && C <= 0xDFFF;
}

// A character drawn with the one before it: combining diacritics, Arabic
// marks, variation selectors, joiners.
bool JoinsBefore(char16_t C)
{
    return (C >= 0x0300 && C <= 0x036F) || (C >= 0x1AB0 && C <= 0x1AFF) || (C >= 0x1DC0 && C <= 0x1DFF)
        || (C >= 0x20D0 && C <= 0x20FF) || (C >= 0xFE00 && C <= 0xFE0F) || (C >= 0xFE20 && C <= 0xFE2F)
        || C == 0x200D || IsArabicCombiningMark(C);
}

// The widths of the first and last character of B and of its widest: the
// narrowest room a word that may be cut anywhere can take.
struct TAnywhereWidths {
    float First = 0, Last = 0, Widest = 0;
};

TAnywhereWidths AnywhereWidths(TTextElement& T, const TQzLineBlock& B)
{
    TAnywhereWidths w;
    const plat::String& text = T.Text;
    const int32_t end = std::min<int32_t>(B.Start - 1 + B.Count, int32_t(text.size()));
    TQzFont* font = T.Font.Get();
    if (!font || !T.Document || B.Start < 1 || end < B.Start)
        return w;
    TCharWidths& c = tCharWidths;
    // Font features may join characters: those are measured each time.
    const bool cached = T.TextStyle.FontFeatures.empty();
    if (cached
        && (c.Generation != T.Document->LayoutGeneration || c.Doc != T.Document || c.Font != font
            || c.Style != font->Style() || c.Height != font->Height() || c.LetterSpacing != T.TextStyle.LetterSpacing
            || c.WordSpacing != T.TextStyle.WordSpacing)) {
        c.Generation = T.Document->LayoutGeneration;
        c.Doc = T.Document;
        c.Font = font;
        c.Style = font->Style();
        c.Height = font->Height();
        c.LetterSpacing = T.TextStyle.LetterSpacing;
        c.WordSpacing = T.TextStyle.WordSpacing;
        std::fill(std::begin(c.Ascii), std::end(c.Ascii), -1.0f);
    }
    bool first = true;
    for (int32_t i = B.Start; i <= end;) {
        // A character with the marks that follow it, a surrogate pair whole.
        int32_t n = 1;
        if (HighSurrogate(text[size_t(i - 1)]) && i < end && LowSurrogate(text[size_t(i)]))
            n = 2;
        while (i + n <= end && JoinsBefore(text[size_t(i + n - 1)]))
            ++n;
        const char16_t ch = text[size_t(i - 1)];
        float width;
        if (cached && n == 1 && ch < 128) {
            float& slot = c.Ascii[ch];
            if (slot < 0)
                slot = T.TextWidth(text, i, 1);
            width = slot;
        } else
            width = T.TextWidth(text, i, n);
        if (first)
            w.First = width;
        first = false;
        w.Last = width;
        w.Widest = std::max(w.Widest, width);
        i += n;
    }
    return w;
}

// A block of a text whose words may be cut anywhere: its first character
// joins the run before it as any block's start does, a break may follow
// every character, and its last character starts the run after it.
void PlaceAnywhere(TFlow& F, TTextElement& T, const TQzLineBlock* ABlock, const TQzLineBlock* Last, TWhiteSpace OwnerWS)
{
    const TAnywhereWidths w = AnywhereWidths(T, *ABlock);
    if (F.RunEndsAnywhere) {
        F.MinWidth = std::max(F.MinWidth, F.RunMin);
        F.RunMin = 0;
    }
    PlaceInline(F, ABlock, Last, w.First, OwnerWS);
    if (ABlock->Count > 1) {
        F.MinWidth = std::max({ F.MinWidth, F.RunMin, w.Widest });
        F.RunMin = w.Last;
    }
    F.RunEndsAnywhere = true;
}

// A block of a block child of the owner, of the kind whose box pass comes
// out alike in place in a kept chain (TFlow::KeptBlockChildren): in flow,
// or placed out (absolute or fixed), which the measure leaves out.
bool KeptBlockChild(const TFlow& F, const TQzLineBlock* B)
{
    TElement* e = B->E;
    if (!B->Has(trfBlock) || B->Has(trfTab) || B->Bidi == TQzTextRunBidi::bdRTL || !e || e->Parent() != F.Owner
        || typeid(*e) != typeid(TElement) || e->LineBlocks.Count() != 1)
        return false;
    TBaseElementStyle* s = e->BaseStyle();
    if (!s || (s->Display() != dsBlock && s->Display() != dsListItem) || s->Float() != fNone)
        return false;
    const TElementPosition p = s->Position();
    return B->Has(trfOutofFlow) ? p == epAbsolute || p == epFixed : p == epStatic || p == epRelative;
}

// A collapsed space taken out of the chain is placed by no line: it keeps
// no place of a last layout that placed it, as in a fresh layout.
void Unplace(TQzLineBlock& B)
{
    B.Left = B.Top = 0;
    B.Line = 0;
}

} // namespace

bool TFlow::AddBlock(TQzLineBlock* ABlock)
{
    if (MeasuringKeptBlocks) {
        // Already in the chain, where the last box pass put it.
        MeasureBlockChild(ABlock);
        return true;
    }
    TQzLineBlock* last = LastMeasured();
    // Collapsed white space: at the start, or after a break, a block or
    // other collapsible space. A line end that white-space keeps (pre-line)
    // loses its room there but stays: it still breaks the line.
    if (ABlock->Has(trfCollapsible)
        && (!last || last->Has(trfCollapsible) || last->Has(trfBlock) || last->Has(trfLineBreak))) {
        ABlock->LogicalWidth = 0;
        if (!ABlock->Has(trfLineBreak)
            && ((!ABlock->Has(trfBreakBefore) && !ABlock->Has(trfBreakAfter)) || !last || last->Has(trfBreakAfter))) {
            ABlock->Flags.Include(trfHidden);
            ABlock->RemoveFromFlow();
            Unplace(*ABlock);
            return false;
        }
    }
    const bool blockLevel = ABlock->Has(trfBlock);
    if (blockLevel && !ABlock->Has(trfOutofFlow))
        while (last && last->Has(trfCollapsible)) {
            RunMin -= last->LogicalWidth;
            RunMax -= last->LogicalWidth;
            last->Flags.Include(trfHidden);
            TQzLineBlock* before = last->PreviousBlock();
            Unlink(last);
            Unplace(*last);
            last = before;
            while (last && (last->Has(trfOutofFlow) || last->Has(trfInlineStart)))
                last = last->PreviousBlock();
        }
    // Texts and inline boxes alone, left to right and without tabs: such
    // a chain comes out of the box pass alike at any width.
    constexpr TQzTextRunFlags kInline { trfText, trfInlineStart, trfInlineEnd };
    constexpr TQzTextRunFlags kOther { trfTab, trfBlock, trfOutofFlow };
    if ((ABlock->Flags * kInline).Empty() || !(ABlock->Flags * kOther).Empty()
        || ABlock->Bidi == TQzTextRunBidi::bdRTL) {
        OnlyInline = false;
        if (InlineAndBlocks && KeptBlockChild(*this, ABlock))
            ++BlockChildren;
        else
            InlineAndBlocks = false;
    } else
        HoldsInline = true;
    ChainAtEnd(ABlock);
    if (ABlock->Has(trfLineBreak)) {
        MinWidth = std::max(MinWidth, RunMin);
        MaxContentWidth = std::max(MaxContentWidth, RunMax);
        RunMin = RunMax = FloatMax = 0;
        // The break's own pixel (room for the caret) ends its line; counted
        // into the next line's run it would widen a box by 1 beyond every
        // line it lays out.
        if (!ABlock->Has(trfBlock))
            return true;
    }
    if (blockLevel && !Floated(ABlock->E)) {
        if (!Positioned(ABlock->E))
            MeasureBlockLevel(ABlock);
        return true;
    }
    MeasureInline(ABlock, last);
    return true;
}

void TFlow::MeasureBlockChild(TQzLineBlock* ABlock)
{
    TElement* e = ABlock->E;
    if (Positioned(e))
        return;
    const float deltas = HorizontalDeltas(e);
    ChildMinWidth = std::max(ChildMinWidth, e->MinContentWidth() + deltas);
    ChildMaxWidth
        = std::max(ChildMaxWidth, (e->FSizeFlags & sfWidthFixed) ? ABlock->XSize() : e->MaxContentWidth() + deltas);
}

void TFlow::MeasureBlockLevel(TQzLineBlock* ABlock)
{
    TElement* e = ABlock->E;
    if (SplitBlockMeasure) {
        // What the run before the block reached, and the block apart: the
        // whole measure is the larger of the two either way.
        MinWidth = std::max(MinWidth, RunMin);
        MaxContentWidth = std::max({ MaxContentWidth, RunMax, FloatMax });
        RunMin = RunMax = FloatMax = 0;
        MeasureBlockChild(ABlock);
        return;
    }
    const float deltas = HorizontalDeltas(e);
    RunMin = std::max(RunMin, e->MinContentWidth() + deltas);
    MinWidth = std::max(MinWidth, RunMin);
    if (TBaseElementStyle* os = Owner ? Owner->BaseStyle() : nullptr;
        os && (os->Display() == dsFlex || os->Display() == dsInlineFlex)) {
        const TCSSFlexDirection dir = os->FlexDirection();
        const float w = e->MaxContentWidth() + deltas;
        if (dir == fdRow || dir == fdRowReverse)
            RunMax += w;
        else
            RunMax = std::max(RunMax, w);
        return;
    }
    RunMin = 0;
    RunMax = std::max(RunMax, (e->FSizeFlags & sfWidthFixed) ? ABlock->XSize() : e->MaxContentWidth() + deltas);
    RunMax = std::max(RunMax, FloatMax);
    MaxContentWidth = std::max(MaxContentWidth, RunMax);
    RunMax = FloatMax = 0;
}

void TFlow::MeasureInline(TQzLineBlock* ABlock, TQzLineBlock* Last)
{
    TElement* e = ABlock->E;
    if (ABlock->Has(trfTab) && !SizePreservedTab(ABlock, RunMax))
        RunMax = std::max(RunMin, CustomTabStop(ABlock, ABlock, RunMax));
    float a, b;
    if (e && e == tAddingText.Text) {
        // A block of the text being added, as nearly every block is: a
        // text is never floated nor an atomic inline, and its answers and
        // the owner's white-space hold for all its blocks.
        b = ABlock->LogicalWidth;
        RunMax += b;
        if (tAddingText.OwnerOf != this) {
            tAddingText.OwnerOf = this;
            tAddingText.OwnerWhiteSpace = OwnWhiteSpace(Owner);
        }
        if (tAddingText.BreaksAnywhere && ABlock->IsText() && ABlock->LogicalWidth > 0)
            PlaceAnywhere(*this, static_cast<TTextElement&>(*e), ABlock, Last, tAddingText.OwnerWhiteSpace);
        else
            PlaceInline(*this, ABlock, Last, tAddingText.BreaksAnywhere ? 0 : ABlock->LogicalWidth,
                tAddingText.OwnerWhiteSpace);
        return;
    }
    TBaseElementStyle* s = e ? e->BaseStyle() : nullptr;
    if (ABlock->IsText() || !s || !IsAtomicInline(s->Display())) {
        const bool breaksAnywhere = e && e == tAddingText.Text ? tAddingText.BreaksAnywhere : WordsBreakAnywhere(s);
        if (breaksAnywhere && ABlock->IsText() && ABlock->LogicalWidth > 0 && !Floated(e)) {
            if (auto* t = dynamic_cast<TTextElement*>(e)) {
                RunMax += ABlock->LogicalWidth;
                PlaceAnywhere(*this, *t, ABlock, Last, OwnWhiteSpace(Owner));
                return;
            }
        }
        a = breaksAnywhere ? 0 : ABlock->LogicalWidth;
        b = ABlock->LogicalWidth;
        if (Floated(e))
            FloatMax += std::max(ABlock->LogicalWidth, e->MaxContentWidth() + HorizontalDeltas(e));
    } else {
        a = e->MinContentWidth() + HorizontalDeltas(e);
        b = std::max(e->MaxContentWidth() + HorizontalDeltas(e), a);
    }
    RunMax += b;
    if (Floated(e))
        return;
    PlaceInline(*this, ABlock, Last, a, OwnWhiteSpace(Owner));
}


void TFlow::UpdateMinMax()
{
    for (TQzLineBlock* b = LastBlock; b && b != FirstBlock; b = b->PreviousBlock()) {
        if (b->Has(trfOutofFlow) || (b->IsInlineMarker() && !b->Has(trfCollapsible)))
            continue;
        if (!b->Has(trfCollapsible))
            break;
        RunMin -= b->LogicalWidth;
        RunMax -= b->LogicalWidth;
        b->Flags.Include(trfHidden);
        b->LogicalWidth = 0;
        // Line placement passes hidden blocks by: one kept from a box pass
        // where it stood inside a line (before a span, say, that Enter has
        // since moved to a new paragraph) must not keep that place.
        Unplace(*b);
    }
    MinWidth = std::max(MinWidth, RunMin);
    RunMax = std::max(RunMax, FloatMax);
    MaxContentWidth = std::max(MaxContentWidth, RunMax);
    TElementStyle* s = Owner ? Owner->Style() : nullptr;
    if (!s || !s->Present(cspWidth))
        return;
    TMeasure w = s->Width();
    if (w.GetAuto())
        return;
    const float px = w.AsPixels();
    if (s->Float() != fNone)
        MaxContentWidth = std::min(MaxContentWidth, px);
    if (Owner->IsReplacedElement()) {
        MinWidth = std::min(MinWidth, px);
        MaxContentWidth = std::min(MaxContentWidth, px);
    }
}

// ---------------------------------------------------------------------------
// Lines

PQzLineInfo TFlow::GetLine(int Index)
{
    if (Index < 0 || Index >= LineCount())
        throw plat::Exception(u"flow line index out of range");
    return &Lines[size_t(Index)];
}

void TFlow::NextLine(float StrutHeight)
{
    const TQzLineInfo& current = Lines[size_t(Line)];
    CurY += current.Height + current.BottomMargin;
    // A box its margins collapse through set its own reach when placed: the
    // box below is lifted into its margins.
    TElement* e = current.IsBlock && current.FirstBox ? current.FirstBox->E : nullptr;
    if (!e || !e->CollapsesThrough())
        Bottom = std::max(Bottom, CurY);
    const THAlign align = current.Align;
    ++Line;
    if (size_t(Line) >= Lines.size())
        Lines.emplace_back();
    TQzLineInfo& next = Lines[size_t(Line)];
    next.Y = CurY;
    next.Align = align;
    next.Height = StrutHeight >= 0 ? StrutHeight : OwnerLineHeight();
    CurX = 0;
}

namespace {

// The width of the in-flow blocks after LB up to LastBox or the next tab.
float WidthUpToNextTab(const TQzLineBlock* LB, const TQzLineBlock* LastBox)
{
    float sum = 0;
    if (LB == LastBox)
        return 0;
    for (const TQzLineBlock* b = LB->NextBlock(); b && !b->Has(trfTab); b = b->NextBlock()) {
        if (b->InFlow())
            sum += b->LogicalWidth;
        if (b == LastBox)
            break;
    }
    return sum;
}

} // namespace

bool TFlow::SizePreservedTab(TQzLineBlock* B, float X)
{
    if (!B->Has(trfTab) || !B->IsText())
        return false;
    TElementStyle* os = Owner ? Owner->Style() : nullptr;
    if (os && (os->FindOwnProp(cspTabStops) || os->Present(cspTabInterval)))
        return false;
    auto* t = static_cast<TTextElement*>(B->E);
    TBaseElementStyle* s = t ? t->BaseStyle() : nullptr;
    if (!s || !t->Font)
        return false;
    const float space = t->Font->SpaceWidth + t->TextStyle.LetterSpacing + t->TextStyle.WordSpacing;
    TMeasure m = s->TabSize();
    const float step = m.FMUnit == muNone ? m.FValue * space : m.AsPixels();
    if (!(step > 0)) {
        B->LogicalWidth = 0;
        return true;
    }
    // A stop closer than half a space is passed over, as browsers do.
    float end = (std::floor(X / step) + 1) * step;
    if (end - X < space / 2)
        end += step;
    end += step * float(std::max(1, B->Count) - 1);
    B->LogicalWidth = end - X;
    return true;
}

float TFlow::CustomTabStop(const TQzLineBlock* LB, const TQzLineBlock* LastBox, float X)
{
    TElementStyle* s = Owner ? Owner->Style() : nullptr;
    TMeasure stop = AutoMeasure(s);
    stop.Parent = Owner ? &Owner->InnerWidth : nullptr;
    stop.SetPixels(0);
    // A view of the tab stop's token: the declaration's tokens outlive the
    // walk.
    plat::StringView align;
    bool found = false;
    if (TabStops) {
        TCSSTokenSequence ts;
        ts.Init(TabStops->Tokens.Walk());
        for (; !ts.Eof; ts.Next()) {
            if (ts.T->CType == ctIdent) {
                align = ts.T->Name;
                if (plat::SameTextASCII(align, u"decimal"))
                    DecimalTab = true;
                continue;
            }
            stop.Decode(ts);
            if (float(stop.AsIntPixels()) > X) {
                found = true;
                break;
            }
        }
    }
    float result = stop.AsPixels();
    if (!found && s) {
        TMeasure interval = s->TabInterval();
        const float step = interval.AsPixels();
        if (step > 1)
            result = float((std::trunc((X - 1) / step) + 1) * step);
    }
    if (plat::SameTextASCII(align, u"right"))
        result -= WidthUpToNextTab(LB, LastBox);
    else if (plat::SameTextASCII(align, u"center"))
        result -= WidthUpToNextTab(LB, LastBox) / 2;
    return std::max(X, result);
}

TElement* TFlow::GetLineElement(int ALine, float x)
{
    if (!Owner)
        return nullptr;
    TElement* best = nullptr;
    float limit = 10000;
    for (int i = 0; i < Owner->Count(); ++i) {
        TElement* c = ElementCast(Owner->GetNode(i));
        if (!c || Positioned(c) || !c->Visible())
            continue;
        const int first = c->StartLine();
        if (ALine < first || ALine > c->EndLine())
            continue;
        const plat::TRectF r = c->Rects(ALine - first);
        const float d = x < r.Left ? r.Left - x : (x > r.Right ? x - r.Right : 0);
        if (d < limit) {
            limit = d;
            best = c;
            if (d == 0)
                break;
        }
    }
    return best;
}

void TFlow::UpdateContentRect(const plat::TRectF& R)
{
    ContentRect.Left = std::trunc(std::min(ContentRect.Left, R.Left));
    ContentRect.Top = std::trunc(std::min(ContentRect.Top, R.Top));
    ContentRect.Right = std::ceil(std::max(ContentRect.Right, R.Right));
    ContentRect.Bottom = std::max(ContentRect.Bottom, R.Bottom);
}

void TFlow::ShiftLine(int Index, float dx, float dy)
{
    if (Index < 0 || Index >= LineCount())
        return;
    for (TQzLineBlock* b = Lines[size_t(Index)].FirstBox; b && b->Line == Index; b = b->NextBlock()) {
        b->Left += dx;
        b->Top += dy;
        if (!b->IsText() && !b->IsInlineMarker() && b->E)
            b->E->OffsetRects(dx, dy);
    }
}

} // namespace qz
