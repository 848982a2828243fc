// Line breaking: the walk over a flow's chain that decides where each line
// ends (break opportunities, white-space, word-break, hyphenation, tab
// stops, the room beside floats), lays out floats and atomic inlines as it
// meets them, gives block children lines of their own and hands every line
// to line placement; and the vertical metrics a line gathers.

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "htmldraw/document/document.h"
#include "htmldraw/element/flow.h"
#include "htmldraw/element/lineblocks.h"
#include "htmldraw/element/textelement.h"
#include "htmldraw/layout/layoutbound.h"
#include "htmldraw/layout/layoutkinds.h"
#include "htmldraw/layout/linelayout_p.h"
#include "qzcanvas/text/hyphenation.h"

namespace qz {

using enum TQzTextRunFlag;

namespace {

using linelayout::IsAtomicInlineBox;

// The room an inside list marker takes at the start of the item's first
// line, as browsers give it: a bullet and a space, or the marker's text and
// its ". ".
int InsideMarkerRoom(TElement& Item, TElementStyle& S)
{
    TQzFont* font = S.GetFont();
    if (!font || !Item.Document)
        return 20;
    const TListStyleType type = S.ListStyleType();
    if (type == lstCircle || type == lstDisk || type == lstSquare)
        return int(std::lround(std::ceil((font->Ascent * 2 / 3 + 1) / 2) + font->SpaceWidth));
    int n = 1;
    if (TElement* list = Item.Parent(); list && list->HasAttribute(u"start"))
        n = plat::StrToIntDef(list->GetAttribute(u"start"), 1);
    const plat::String marker = TStyledHTMLNode::ListMarkerText(type, n + Item.TagIndex());
    const plat::String text = S.CalculatedDirection == cdRTL ? u" ." + marker : marker + u". ";
    TQzTextStyle ts;
    ts.WritingMode = S.WritingMode();
    return int(std::lround(
        Item.Document->CanvasClass()->MeasureString(text, font, ts, 1, 1, int32_t(text.size()))));
}

// What a line's content may pass its width by and still fit: browsers
// break a line that passes by a 1/64 px layout unit, so only the noise of
// adding widths in single precision is let through (a line half a pixel too
// full kept its last word, where Chromium moves it down).
constexpr float kFitSlack = 1.0f / 128;

TCSSWordBreak WordBreakOf(TElement* E)
{
    TElementStyle* s = E ? E->Style() : nullptr;
    return s ? s->CalculatedWordBreak : wbNormal;
}

bool CutsWords(TCSSWordBreak WB)
{
    return WB == wbBreakWord || WB == wbBreakAll || WB == wbHyphens;
}

bool FloatedSide(TElement* E)
{
    TElementStyle* s = E ? E->Style() : nullptr;
    return s && (s->Float() == fLeft || s->Float() == fRight);
}

int RoundInt(float v)
{
    return PixelsToInt(std::round(v));
}

// A blank that hangs at a line end takes no room: its width turns negative.
void Hang(TQzLineBlock* B)
{
    B->LogicalWidth = -std::abs(B->LogicalWidth);
}

bool IsHangingBlank(const TQzLineBlock* B)
{
    return B->Has(trfBlank) && !B->Has(trfLineBreak);
}

TCSSPageBreak BreakInsideOf(TElement* E)
{
    TElementStyle* s = E ? E->Style() : nullptr;
    return s ? s->PageBreakInside() : pbAuto;
}

// A forced break before or after a box that paging has not honoured yet.
bool PendingBreakBefore(TQzLineBlock* B)
{
    TElementStyle* s = !B->IsText() && B->E ? B->E->Style() : nullptr;
    return s && s->PageBreakBefore() == pbAlways && !B->E->Flags.Contains(efPBBeforeProcessed);
}

bool PendingBreakAfter(TQzLineBlock* B)
{
    TElementStyle* s = !B->IsText() && B->E ? B->E->Style() : nullptr;
    return s && s->PageBreakAfter() == pbAlways && !B->E->Flags.Contains(efPBAfterProcessed);
}

// The walk of one CalcLines call.
class TLineWalk {
public:
    explicit TLineWalk(TFlow& AFlow)
        : F(AFlow)
        , Owner(AFlow.Owner)
        , OS(AFlow.Owner->Style())
    {
    }
    TLineWalk(const TLineWalk&) = delete;
    TLineWalk& operator=(const TLineWalk&) = delete;
    ~TLineWalk()
    {
        for (TTextElement* t : Cut)
            t->OrderSplitBlocks();
        // Cut words are blocks no box pass made: the next one makes the
        // chain again.
        if (!Cut.empty())
            F.ForgetKeptInline();
    }

    bool Run();

private:
    TFlow& F;
    TElement* Owner;
    TElementStyle* OS;
    // Made once the walk is known to break lines.
    std::optional<linelayout::TLineLooks> Looks;
    TQzLineBlock* LineStart = nullptr;
    TQzLineBlock* Cur = nullptr;
    TQzLineBlock* Prev = nullptr;
    TQzLineBlock* BreakPoint = nullptr;
    TQzLineBlock* SplitCand = nullptr;
    // The last block whose width CurX holds.
    TQzLineBlock* LastAccepted = nullptr;
    // The block whose overflow ended the gathering; nil when the line
    // ended otherwise. CurX leaves its width out, and Cur's as well when
    // the line stepped back from it to Cur.
    TQzLineBlock* Unfit = nullptr;
    // Where gathering goes on when the line went down beside floats.
    TQzLineBlock* Resume = nullptr;
    bool Ended = false;
    // Ended by a line break, a block child or a column break.
    bool EndedByItself = false;
    bool HasContent = false;
    bool HasOwnFlow = false;
    bool HasRTL = false;
    bool Result = false;
    TElement* Measured = nullptr;
    TQzLineSize LS;
    float LineWidth = 0;
    float FloatLeft = 0, FloatRight = 0, FloatTop = 0;
    float LastTabEnd = -1;
    TWhiteSpace WS = wsNormal;
    TCSSWordBreak WB = wbNormal;
    TQzLanguage* Lang = nullptr;
    // The texts whose blocks this walk cut.
    std::vector<TTextElement*> Cut;
    void Cutting(TTextElement& T)
    {
        if (Cut.empty() || Cut.back() != &T)
            Cut.push_back(&T);
    }
    bool Vertical = false;
    int Columns = 1;
    int ColumnGap = 0;

    // Some line was ended by the width, or holds what is placed by it
    // (TFlow::TFittedLines); Widest: the furthest a line's content reached.
    bool WidthEnded = false;
    float Widest = 0;
    std::vector<TQzLineBlock*> Hung;
    // Some line is aligned otherwise than at the left; some block is of a
    // box placed out of the flow.
    bool Aligned = false;
    bool PlacedOut = false;
    // No inline box of the chain is placed relatively: an owner that holds
    // boxes placed out moves the texts inside such ones by their offsets.
    bool NoneRelative() const;
    void HangAtEnd(TQzLineBlock* B)
    {
        if (!WidthEnded)
            Hung.push_back(B);
        Hang(B);
    }
    // The lines of the last walk where they stand at this width; False
    // when the chain is walked.
    bool TakeFittedLines();
    void RecordFittedLines();
    // The walk may leave a record of its lines; into M, the first Count.
    bool MayRecordLines();
    void FillRecord(TFlow::TFittedLines& M, size_t Count);
    // The lines before a block child's line, taken back where they still
    // fit (TFlow::TFittedLines::ResumeAt); False when the chain is walked
    // from its start. Recorded: this walk left a record of such lines.
    bool TakeFittedStart();
    void RecordFittedStart();
    bool Resumed = false, Recorded = false;
    // The checks of the two kinds alike.
    bool FittedHold(const TFlow::TFittedLines& M);
    // Sets the flow as it stood after M's lines, which go where this width
    // puts them; the last ends at End.
    void TakeRecord(TFlow::TFittedLines& M, TQzLineBlock* End);

    // Paged layout: the flow's coordinates start OwnerTop below the top of
    // the page's content area; PageLimit is the page bottom in them.
    TQzDocument* Doc = nullptr;
    bool Paged = false;
    float OwnerTop = 0;
    float PageLimit = 0;
    int Column = 0;
    bool PageHadContent = false;
    bool ContentBeforeLine = false;
    bool DrawnAtStart = false;
    // The walk itself ended the page inside this flow.
    bool PageEnded = false;
    // The walk returns at once: nothing more goes on this page.
    bool Stopped = false;

    // A block's white-space, asked once for the blocks of an element that
    // follow one another (it depends on the element and on whether the
    // block is text).
    TElement* WSOf = nullptr;
    bool WSKnown = false, WSText = false;
    TWhiteSpace WSOfElement = wsNormal;
    TWhiteSpace WhiteSpaceOf(const TQzLineBlock* B)
    {
        if (!WSKnown || B->E != WSOf || B->IsText() != WSText) {
            WSOf = B->E;
            WSText = B->IsText();
            WSKnown = true;
            WSOfElement = B->WhiteSpace();
        }
        return WSOfElement;
    }
    // What Examine asks of a block's element: the same for all the blocks
    // of one element, which follow one another, so asked when the element
    // changes.
    TElement* FactsOf = nullptr;
    bool FactsKnown = false, FactsText = false;
    TCSSWordBreak FactsWB = wbNormal;
    void ElementFacts(TElement* E)
    {
        if (FactsKnown && E == FactsOf)
            return;
        FactsOf = E;
        FactsKnown = true;
        FactsText = E && E->IsText();
        FactsWB = WordBreakOf(E);
    }
    // TQzLineBlock::CanBreakBefore and CanBreakAfter.
    bool CanBreakBefore(const TQzLineBlock* B) { return B->Has(trfBreakBefore) && WhiteSpaceOf(B) != wsNowrap; }
    bool CanBreakAfter(const TQzLineBlock* B) { return B->Has(trfBreakAfter) && WhiteSpaceOf(B) != wsNowrap; }
    // A view's bound in flow coordinates (kNoBound: none).
    float BoundY = layout::kNoBound;
    // The lines from Next on are left out: the line just placed ends
    // below the bound, and nothing after it paints above.
    bool StopsAtBound(TQzLineBlock* Next);

    bool Wraps() const { return WS == wsNormal || WS == wsPreLine || WS == wsPreWrap; }
    bool Collapses() const { return WS == wsNormal || WS == wsNowrap || WS == wsPreLine; }
    bool CanWrapHere() const { return Wraps() && (BreakPoint || SplitCand); }

    void Reset();
    void ComputeLineWidth(bool WithFloats);
    void BeginLine();
    void ResetJustifiedSpaces();
    // Step back from Cur: the block before it becomes the line's end.
    void EndBefore();
    void Gather();
    // One block of the walk; False when the line ended.
    bool Examine();
    bool PlaceFloat();
    bool LayOutAtomic();
    void AdvanceTab();
    bool Overflows();
    bool Accept();
    void ChooseBreak(bool& Continue);
    // Where B starts on the line: CurX holds the widths up to the last
    // accepted block, which may lie after B.
    float StartOf(const TQzLineBlock* B) const;
    // The block CutWord would cut, or nil.
    TQzLineBlock* CutCandidate() const;
    void CutWord();
    void Hyphenate(TTextElement& T);
    void HangTrailingBlanks();
    void TakeLineEnd();
    void PlaceLine();
    void FinishLines();

    // ---- Paged layout ----
    void UpdatePageLimit();
    // The page bottom in flow coordinates, over all columns.
    float PageBottomY() const { return PageLimit * float(Columns); }
    bool InFixed() const { return Owner->InFixedContainer(); }
    // Owner and ancestors go on on a later page.
    void LosePage();
    // Nothing of the line goes on this page: the walk ends before it.
    void StopBefore(TQzLineBlock* B);
    bool BreakBefore();
    bool DefersFloat(TElement* E) const;
    bool AvoidsBreakAt(TElement* E) const;
    float LineHeightOnPage() const;
    // False when the walk stops before the line.
    bool FitsPage();
    // True when the page ends after the line just placed.
    bool PageEndsAfterLine();
    bool LastOfDocument(TQzLineBlock* B) const;
    // The unplaced line is no line of this page.
    void DropUnplacedLine();
};

void TLineWalk::Reset()
{
    // The indent again now that the width is known (a percentage is of
    // it), with the room of an inside marker measured.
    if (OS) {
        int t = OS->TextIndent().AsIntPixels();
        if (OS->Display() == dsListItem && OS->ListStylePosition() == lspInside && OS->ListStyleType() != lstNone)
            t += InsideMarkerRoom(*Owner, *OS);
        F.Lines[0].LeftOffset += t - F.TextIndent;
        F.TextIndent = t;
    }
    F.CurX = float(F.TextIndent);
    F.CurY = float(F.StartY);
    F.TabStops = OS ? OS->TabStops() : nullptr;
    F.Line = 0;
    F.Lines.resize(1);
    F.Bottom = 0;
    F.DecimalTab = false;
    WS = OS ? OS->WhiteSpace : wsNormal;
    Vertical = OS && OS->WritingMode() != wmHorizontalTB;
    Columns = std::max(1, Owner->ColumnCount());
    if (Columns > 1) {
        TMeasure gap = OS->ColumnGap();
        ColumnGap = OS->Present(cspColumnGap) && !gap.GetAuto() ? gap.AsIntPixels() : RoundInt(OS->IntFontSize);
    }
    F.ContentRect = { 400000, 400000, -400000, -400000 };
    F.ContentRect.Left = std::min(F.ContentRect.Left, F.CurX);
    F.ContentWidth = F.TextIndent;
    Doc = Owner->Document;
    Paged = Doc && Doc->Paged;
    if (!Paged)
        BoundY = layout::FlowBound(*Owner);
    if (Paged) {
        PageHadContent = ContentBeforeLine = Doc->PageHasContent;
        OwnerTop = Owner->SurfaceTop() + Owner->InnerRect().Top;
        DrawnAtStart = Owner->Flags.Contains(efCompletelyDrawn);
        UpdatePageLimit();
    }
}

bool TLineWalk::StopsAtBound(TQzLineBlock* Next)
{
    const TQzLineInfo& line = F.Lines[size_t(F.Line)];
    if (line.Y + line.Height < BoundY)
        return false;
    // What follows this box around it does not change while its lines are
    // walked: when that may reach up, this flow never ends early.
    if (!layout::FollowingStaysBelow(*Owner)) {
        BoundY = layout::kNoBound;
        return false;
    }
    if (!layout::RestStaysBelow(F, Next))
        return false;
    F.BoundEnd = Next;
    Doc->NoteLayoutBounded();
    return true;
}

void TLineWalk::UpdatePageLimit()
{
    PageLimit = float(RoundInt(Doc->PageBottom() - OwnerTop));
}

void TLineWalk::LosePage()
{
    Owner->SetFlag(efCompletelyDrawn, false, true, false, nullptr);
    Doc->PageOverflow = true;
    PageEnded = true;
}

void TLineWalk::StopBefore(TQzLineBlock* B)
{
    F.LastBlocktoPrint = B;
    Stopped = true;
}

// A forced break before the block ends the page unless the page is still
// empty (no empty page for a break at its top). False when the line ends.
bool TLineWalk::BreakBefore()
{
    TElement* e = Cur->E;
    e->Flags.Include(efPBBeforeProcessed);
    ++Doc->ForcedBreaks;
    e->ApplyPageOrientation();
    if (!Doc->PageHasContent)
        return true;
    LosePage();
    if (Cur == LineStart)
        StopBefore(Cur);
    else
        Cur = Cur->PreviousBlock();
    EndedByItself = true;
    return false;
}

// A small float that would cross the bottom of a page that already holds
// something waits for the next page.
bool TLineWalk::DefersFloat(TElement* E) const
{
    return Paged && E->FOuterRect.Bottom > PageBottomY() && E->CalcHeight() < Doc->PageHeightPixels / 2 && !InFixed()
        && Doc->PageHasContent;
}

bool TLineWalk::AvoidsBreakAt(TElement* E) const
{
    return Paged && E && !E->IsText() && BreakInsideOf(E) == pbAvoid && F.CurY + LS.OuterHeight() > PageBottomY()
        && E->CalcHeight() < Doc->PageHeightPixels / 2 && !InFixed() && ContentBeforeLine;
}

// A block line is measured by its box only once placed: a box without a
// flow of its own that could break it is checked against the page with
// the height it has.
float TLineWalk::LineHeightOnPage() const
{
    const TQzLineInfo& line = F.Lines[size_t(F.Line)];
    float h = line.Height;
    if (line.IsBlock && line.FirstBox && line.FirstBox->E && !line.FirstBox->E->SelfFlow)
        h = std::max(h, line.FirstBox->E->CalcHeight());
    return h;
}

bool TLineWalk::FitsPage()
{
    UpdatePageLimit();
    TQzLineInfo& line = *F.CurrentLine();
    const float h = LineHeightOnPage();
    if (Columns > 1) {
        const float columnBottom = PageLimit * float(Column + 1);
        if (F.CurY <= columnBottom && F.CurY + h > columnBottom && Column < Columns - 1) {
            ++Column;
            F.CurY = PageLimit * float(Column);
            line.Y = F.CurY;
        }
    }
    if (F.CurY + h <= PageBottomY())
        return true;
    const bool avoid = BreakInsideOf(Owner) == pbAvoid;
    // A nested flow breaks itself; boxes that paging does not split, and
    // boxes repeated on every page, are laid out whole.
    if (HasOwnFlow && !avoid)
        return true;
    TElementStyle* os = Owner->Style();
    if ((os && (layout::OutOfFlowPosition(os->Position()) || os->Float() != fNone)) || Owner->IsReplacedElement()
        || Owner->InPositionedContainer() || InFixed())
        return true;
    LosePage();
    if (avoid && ContentBeforeLine) {
        // The whole flow goes to the next page.
        StopBefore(F.FirstBlocktoPrint);
        return false;
    }
    // An empty page always takes the line, even one taller than the page;
    // on any other page the line goes to the next (also the later lines of
    // a flow that avoids breaks inside but is too tall for any page).
    if (ContentBeforeLine || Doc->PageHasContent || Columns > 1) {
        StopBefore(LineStart);
        return false;
    }
    return true;
}

// Nothing but hidden or out-of-flow blocks follows B in its flow, nor the
// flow's owner in the flows around it.
bool TLineWalk::LastOfDocument(TQzLineBlock* B) const
{
    TElement* e = Owner;
    TFlow* f = &F;
    for (;;) {
        for (TQzLineBlock* n = B; n && n != f->LastBlock;) {
            n = n->NextBlock();
            if (n && n->InFlow() && !n->Has(trfHidden))
                return false;
        }
        TElement* c = ElementCast(e->FContainer);
        B = e->FirstRun();
        if (!c || c == e || !c->SelfFlow || !B)
            return true;
        e = c;
        f = c->SelfFlow.get();
    }
}

bool TLineWalk::PageEndsAfterLine()
{
    // A break after the last box of the document leaves no empty page.
    if (!Cur->IsText() && PendingBreakAfter(Cur) && !LastOfDocument(Cur)) {
        TElement* e = Cur->E;
        if (Owner->Flags.Contains(efCompletelyDrawn)) {
            e->Flags.Include(efPBAfterProcessed);
            ++Doc->ForcedBreaks;
        }
        e->ApplyPageOrientation();
        if (Doc->PageHasContent) {
            F.LastBlocktoPrint = Cur->NextBlock();
            LosePage();
        }
    }
    const bool avoid = BreakInsideOf(Owner) == pbAvoid;
    if (avoid && F.Bottom > PageBottomY() && F.Bottom < Doc->PageBottom() / 2 && !InFixed()) {
        Owner->SetFlag(efCompletelyDrawn, false, true, true, nullptr);
        Doc->PageOverflow = true;
        PageEnded = true;
    }
    const bool ended = PageEnded || (DrawnAtStart && !Owner->Flags.Contains(efCompletelyDrawn));
    if (!ended || InFixed())
        return false;
    const TQzLineInfo& line = F.Lines[size_t(F.Line)];
    TFlow* child = line.IsBlock && line.FirstBox && line.FirstBox->E ? line.FirstBox->E->SelfFlow.get() : nullptr;
    if (ContentBeforeLine && avoid && PageHadContent)
        F.LastBlocktoPrint = F.FirstBlocktoPrint;
    else if (child && child->FirstBlocktoPrint == child->LastBlocktoPrint)
        F.LastBlocktoPrint = line.FirstBox;
    return true;
}

void TLineWalk::DropUnplacedLine()
{
    if (F.Line > 0) {
        --F.Line;
        F.CurY = F.Lines[size_t(F.Line)].Y;
    } else {
        const float y = F.Lines[0].Y;
        F.Lines[0] = TQzLineInfo {};
        F.Lines[0].Y = y;
    }
    F.Lines.resize(size_t(F.Line) + 1);
}

void TLineWalk::ComputeLineWidth(bool WithFloats)
{
    // The room keeps its fraction of a pixel, as lengths do (1/64 px): a
    // 79.9 px box does not hold 80 px of words.
    const float inner = Vertical ? Owner->InnerHeight : Owner->InnerWidth;
    float w = inner;
    if (Columns > 1)
        w = float(int(RoundInt(inner) - (Columns - 1) * ColumnGap) / Columns);
    FloatLeft = FloatRight = 0;
    if (WithFloats && Owner->HasFloatMap()) {
        const float free = Owner->FloatMap().FreeWidth(F.CurY, LS.OuterHeight(), FloatLeft, FloatRight);
        w -= float(RoundInt(inner - free));
        if (FloatLeft + FloatRight > 0)
            WidthEnded = true;
    }
    LineWidth = std::max(0.0f, w);
}

void TLineWalk::BeginLine()
{
    F.Lines[size_t(F.Line)] = TQzLineInfo {};
    F.Lines[size_t(F.Line)].Y = F.CurY;
    HasContent = HasOwnFlow = HasRTL = false;
    Ended = EndedByItself = false;
    LS = TQzLineSize {};
    ComputeLineWidth(true);
    Measured = nullptr;
    LastAccepted = nullptr;
    LastTabEnd = -1;
}

// Justification of an earlier layout stretched the spaces.
void TLineWalk::ResetJustifiedSpaces()
{
    for (TQzLineBlock* b = LineStart; b; b = b->NextBlock()) {
        if (b->Has(trfSpace)) {
            auto* t = dynamic_cast<TTextElement*>(b->E);
            const float spacing = t ? t->TextStyle.LetterSpacing : 0;
            const float space = t && t->Font ? t->Font->SpaceWidth : 0;
            if (b->Has(trfTab))
                b->LogicalWidth = float(b->Count * 24);
            else if (b->Has(trfBlank) && Collapses())
                b->LogicalWidth = space + spacing * float(b->Count);
            else
                b->LogicalWidth = (space + spacing) * float(b->Count);
        }
        if (b == F.LastBlock)
            break;
    }
}

void TLineWalk::EndBefore()
{
    if (Cur != LineStart && Cur->PreviousBlock())
        Cur = Cur->PreviousBlock();
}

bool TLineWalk::PlaceFloat()
{
    TElement* e = Cur->E;
    Cur->Top = std::max(F.CurY, FloatTop);
    e->OffsetRects(Cur->Left - e->FOuterRect.Left, Cur->Top - e->FOuterRect.Top);
    Cur->Flags.Include(trfProcessed);
    // The float is laid out where the last layout's block left it, not
    // where it goes: what its boxes give the document's extents there is
    // dropped, and its own placed box gives them (PositionBox).
    const float docWidth = Doc ? Doc->ContentWidth : 0, docHeight = Doc ? Doc->ContentHeight : 0;
    if (e->CalcLayout())
        Result = true;
    if (Doc) {
        Doc->ContentWidth = docWidth;
        Doc->ContentHeight = docHeight;
    }
    if (e->CalcWidth() > LineWidth - F.CurX)
        Cur->Top = std::max(Cur->Top, F.CurY + LS.OuterHeight());
    e->PositionBox(&F);
    if (DefersFloat(e)) {
        Cur->Flags.Exclude(trfProcessed);
        e->BeforeCalcLayout();
        LosePage();
        if (Cur == LineStart) {
            Result = false;
            StopBefore(LineStart);
        } else
            Cur = Cur->PreviousBlock();
        EndedByItself = true;
        return false;
    }
    FloatTop = std::max(FloatTop, e->FOuterRect.Top);
    if (TElement* c = ElementCast(e->FContainer)) {
        const bool left = e->Style()->Float() == fLeft;
        const float edge = left ? e->FOuterRect.Right : c->InnerWidth - e->FOuterRect.Left;
        c->ContentWidth = std::max(c->ContentWidth, edge);
        // Only a formatting context grows to hold its floats; other blocks
        // let them hang out, and the context they pass to holds them.
        if (c->StartsFormattingContext())
            c->ContentHeight = std::max(c->ContentHeight, e->FOuterRect.Bottom);
        if (c->SelfFlow)
            c->SelfFlow->MinWidth
                = std::max(c->SelfFlow->MinWidth, std::ceil(e->MinWidth() + e->InnerDeltaX() + e->OuterDeltaX()));
    }
    ComputeLineWidth(true);
    return !(F.CurX > LineWidth && CanWrapHere());
}

bool TLineWalk::LayOutAtomic()
{
    TElement* e = Cur->E;
    // To the bidirectional order an atomic inline is a neutral object.
    Cur->Bidi = TQzTextRunBidi::bdNeutral;
    Cur->Left = F.CurX;
    Cur->Top = F.CurY;
    e->OffsetRects(F.CurX - e->FOuterRect.Left, F.CurY - e->FOuterRect.Top);
    TQzDocument* doc = Owner->Document;
    const float docWidth = doc ? doc->ContentWidth : 0;
    if (e->CalcLayout())
        Result = true;
    Cur->Flags.Include(trfProcessed);
    if (e->SelfFlow)
        HasOwnFlow = true;
    if (F.CurX + Cur->LogicalWidth - kFitSlack > LineWidth && CanWrapHere()) {
        if (doc)
            doc->ContentWidth = docWidth;
        EndBefore();
        return false;
    }
    return true;
}

void TLineWalk::AdvanceTab()
{
    if (F.CurX == LastTabEnd)
        F.CurX += 2;
    const float indent = F.Line == 0 ? float(F.TextIndent) : 0;
    F.CurX = F.TabRunEnd(Cur, F.LastBlock, F.CurX - indent) - Cur->LogicalWidth + indent;
    LastTabEnd = F.CurX + Cur->LogicalWidth;
}

// True when the block overflows and the line ends.
bool TLineWalk::Overflows()
{
    // A collapsible blank never pushes its line over: it hangs at the end.
    // So do the kept blanks of pre-wrap, though they keep their width.
    if ((Collapses() || WS == wsPreWrap) && IsHangingBlank(Cur))
        return false;
    if (!(F.CurX + Cur->LogicalWidth - kFitSlack > LineWidth && Wraps() && (BreakPoint || SplitCand || WB == wbBreakWord)))
        return false;
    Unfit = Cur;
    if (!CutsWords(WB) || BreakPoint) {
        if (Cur != LineStart && Cur->PreviousBlock()) {
            Cur = Cur->PreviousBlock();
            if (Cur->InFlow())
                F.CurX -= Cur->LogicalWidth;
        }
    } else
        F.UpdateLineSize(F.CurrentLine(), Cur, LS, &*Looks);
    return true;
}

// True when the line goes on.
bool TLineWalk::Accept()
{
    F.CurX += Cur->LogicalWidth;
    Widest = std::max(Widest, F.CurX);
    LastAccepted = Cur;
    if (!Cur->IsInlineMarker())
        HasContent = true;
    // Only a block that counts changes the line's metrics (and the blocks
    // of one element, met again, count as the first).
    if (Cur->E == Measured) {
        Prev = Cur;
        if (Cur->Bidi == TQzTextRunBidi::bdRTL)
            HasRTL = true;
        return true;
    }
    const TQzLineSize before = LS;
    bool measured = false;
    if (F.UpdateLineSize(F.CurrentLine(), Cur, LS, &*Looks)) {
        Measured = Cur->E;
        measured = true;
    }
    if (measured && std::abs(LS.OuterHeight() - before.OuterHeight()) > 1) {
        if (AvoidsBreakAt(Cur->E)) {
            LosePage();
            if (Cur == LineStart) {
                Result = false;
                StopBefore(LineStart);
            } else {
                F.CurX -= Cur->LogicalWidth;
                Cur = Cur->PreviousBlock();
                LastAccepted = Cur;
                LS = before;
            }
            EndedByItself = true;
            return false;
        }
        ComputeLineWidth(true);
        if (F.CurX - kFitSlack > LineWidth && Wraps() && BreakPoint && Cur != LineStart) {
            F.CurX -= Cur->LogicalWidth;
            Cur = Cur->PreviousBlock();
            LastAccepted = Cur;
            LS = before;
            ComputeLineWidth(true);
            return false;
        }
    }
    Prev = Cur;
    if (Cur->Bidi == TQzTextRunBidi::bdRTL)
        HasRTL = true;
    return true;
}

bool TLineWalk::Examine()
{
    TElement* e = Cur->E;
    ElementFacts(e);
    WB = FactsWB;
    // A blank that hung at the end of a line in the last layout takes its
    // room again.
    if (Cur->LogicalWidth < 0)
        Cur->LogicalWidth = -Cur->LogicalWidth;
    if (Paged && PendingBreakBefore(Cur) && !BreakBefore())
        return false;
    // Boxes placed out of the flow (absolute or fixed) take no room: the
    // lines that hold them fit as well.
    if (Cur->Has(trfOutofFlow)) {
        TElementStyle* s = e ? e->Style() : nullptr;
        if (s && s->Float() == fNone && (s->Position() == epAbsolute || s->Position() == epFixed))
            PlacedOut = true;
        else
            WidthEnded = true;
    } else if (Cur->Has(trfTab) || (!Cur->IsText() && IsAtomicInlineBox(e)))
        WidthEnded = true;
    if (Cur->Has(trfBlock) && Cur->InFlow()) {
        if (HasContent && Cur != LineStart)
            EndBefore();
        else {
            TQzLineInfo& line = *F.CurrentLine();
            line.FirstBox = Cur;
            line.IsBlock = true;
            HasOwnFlow = e && e->SelfFlow;
        }
        EndedByItself = true;
        return false;
    }
    if (Cur->Has(trfOutofFlow) && !FloatedSide(e)) {
        if (e && e->Style() && e->Style()->Position() == epAbsolute) {
            float x = 0, y = F.CurY + F.CurrentLine()->Height;
            e->AddAncestorOffsets(x, y);
            Cur->Left = x;
            Cur->Top = y;
        } else {
            Cur->Left = F.CurX;
            Cur->Top = F.CurY;
        }
        return true;
    }
    if (Cur->Has(trfOutofFlow)) {
        if (Cur->Has(trfProcessed))
            return true;
        if (!PlaceFloat()) {
            Ended = true;
            return false;
        }
        return true;
    }
    if (Cur->IsLineBreak()) {
        if (!HasContent && e != Measured)
            F.UpdateLineSize(F.CurrentLine(), Cur, LS, &*Looks);
        LastAccepted = Cur;
        F.CurX += Cur->LogicalWidth;
        EndedByItself = true;
        return false;
    }
    if (Prev && (CanBreakAfter(Prev) || CanBreakBefore(Cur)) && !Prev->Has(trfProhibitRightBreak)
        && !Cur->Has(trfProhibitLeftBreak))
        BreakPoint = Cur->PreviousBlock();
    if (Cur->IsText() && (WB == wbBreakAll || (WB == wbHyphens && Cur->Count > 3))) {
        SplitCand = Cur;
        BreakPoint = nullptr;
    }
    if (!Cur->IsText() && !Cur->Has(trfProcessed) && IsAtomicInlineBox(e) && !LayOutAtomic())
        return false;
    if (Cur->Has(trfTab) && (F.TabStops || (OS && OS->Present(cspTabInterval))))
        AdvanceTab();
    else {
        if (Cur->Has(trfTab))
            F.SizePreservedTab(Cur, F.CurX);
        if (Overflows())
            return false;
    }
    if (!Accept())
        return false;
    TElementStyle* es = e && !FactsText ? e->Style() : nullptr;
    if ((es && es->Present(cspBreakAfter) && es->BreakAfter() == cbaColumn) || (Paged && PendingBreakAfter(Cur))) {
        EndedByItself = true;
        return false;
    }
    return true;
}

void TLineWalk::Gather()
{
    // A line starts at most one block after the furthest block examined.
    bool pastReach = !F.WalkReach || Cur == F.WalkReach || (Cur && Cur->PreviousBlock() == F.WalkReach);
    Unfit = nullptr;
    while (Cur) {
        if (Cur == F.WalkReach)
            pastReach = true;
        if (pastReach)
            F.WalkReach = Cur;
        if (!Examine() || Stopped) {
            Ended = true;
            return;
        }
        if (Cur == F.LastBlock)
            break;
        Cur = Cur->NextBlock();
    }
    // Running out of blocks ends the line as a break does.
    Cur = F.LastBlock;
    Ended = EndedByItself = true;
}

void TLineWalk::Hyphenate(TTextElement& T)
{
    const TCardinalArray pos = Lang->GetHyphenationPositions(SplitCand->DisplayText());
    if (pos.empty()) {
        EndBefore();
        return;
    }
    const float room = LineWidth - F.CurX - (T.Font ? T.Font->SpaceWidth : 0);
    for (size_t i = pos.size(); i-- > 0;) {
        const int32_t head = int32_t(pos[i]) - 1;
        if (head <= 0 || head >= SplitCand->Count)
            continue;
        if (T.TextWidth(T.Text, SplitCand->Start, head) <= room) {
            Cutting(T);
            T.SplitBlockAtChar(SplitCand, head);
            SplitCand->Flags.Include(trfHyphen);
            return;
        }
    }
    EndBefore();
}

float TLineWalk::StartOf(const TQzLineBlock* B) const
{
    bool accepted = false;
    for (const TQzLineBlock* b = LastAccepted; b && !accepted; b = b->PreviousBlock()) {
        accepted = b == B;
        if (b == LineStart)
            break;
    }
    float x = F.CurX;
    for (const TQzLineBlock* b = LastAccepted; accepted && b; b = b->PreviousBlock()) {
        if (b->InFlow())
            x -= b->LogicalWidth;
        if (b == B)
            break;
    }
    return x;
}

TQzLineBlock* TLineWalk::CutCandidate() const
{
    return SplitCand ? SplitCand : Cur->IsText() ? Cur : nullptr;
}

void TLineWalk::CutWord()
{
    SplitCand = CutCandidate();
    if (!SplitCand)
        return;
    F.CurX = StartOf(SplitCand);
    Cur = SplitCand;
    if (SplitCand->Count < 2) {
        EndBefore();
        return;
    }
    auto* t = dynamic_cast<TTextElement*>(SplitCand->E);
    if (!t || !SplitCand->IsText()) {
        EndBefore();
        return;
    }
    if (WB == wbHyphens && Lang) {
        Hyphenate(*t);
        return;
    }
    Cutting(*t);
    if (t->SplitBlock(SplitCand, LineWidth - F.CurX) == SplitCand)
        EndBefore();
}

void TLineWalk::ChooseBreak(bool& Continue)
{
    Continue = false;
    if (!EndedByItself && F.CurX + Cur->LogicalWidth - kFitSlack > LineWidth && FloatLeft + FloatRight > 0) {
        float need = F.CurX + Cur->LogicalWidth;
        // A word that may be cut anywhere is cut in the room beside the
        // floats, as long as one character of it fits there; the line goes
        // down only to where one does. (Hyphenation keeps to its points.)
        const bool cuts = (WB == wbBreakWord || WB == wbBreakAll) && !BreakPoint;
        TQzLineBlock* word = cuts ? CutCandidate() : nullptr;
        auto* t = word ? dynamic_cast<TTextElement*>(word->E) : nullptr;
        if (t && word->Count >= 2) {
            need = StartOf(word) + t->TextWidth(t->Text, word->Start, 1);
            if (need - kFitSlack <= LineWidth) {
                CutWord();
                return;
            }
        }
        float l = 0, r = 0;
        const float y = Owner->FloatMap().FindPlace(need, F.CurY, LS.OuterHeight(), Owner, l, r, false, false);
        if (y > F.CurY) {
            F.CurY = y;
            F.CurrentLine()->Y = y;
            ComputeLineWidth(true);
            // What the line holds goes down with it, and gathering goes on
            // from the block that overflowed, in the new room. Without one
            // (a float or an atomic inline ended the line) CurX holds Cur,
            // and the last block ends the line wherever it goes.
            if (Unfit) {
                if (Cur != Unfit && Cur->InFlow())
                    F.CurX += Cur->LogicalWidth;
                Resume = Unfit;
            } else
                Resume = Cur != F.LastBlock ? Cur->NextBlock() : nullptr;
            Continue = Resume != nullptr;
        }
        return;
    }
    // A line that cannot break and is wider than the room beside floats
    // goes down to where it fits, or below them.
    if (EndedByItself && !BreakPoint && F.CurX - kFitSlack > LineWidth && FloatLeft + FloatRight > 0) {
        float l = 0, r = 0;
        const float y
            = Owner->FloatMap().FindPlace(F.CurX, F.CurY, LS.OuterHeight(), Owner, l, r, false, false);
        if (y > F.CurY) {
            F.CurY = y;
            F.CurrentLine()->Y = y;
            ComputeLineWidth(true);
        }
        return;
    }
    if (EndedByItself || !CutsWords(WB)) {
        if (!EndedByItself && Cur != F.LastBlock && BreakPoint)
            Cur = BreakPoint;
    } else if (BreakPoint)
        Cur = BreakPoint;
    else
        CutWord();
}

void TLineWalk::HangTrailingBlanks()
{
    if (Collapses()) {
        if (IsHangingBlank(Cur))
            HangAtEnd(Cur);
        while (IsHangingBlank(Cur) && Cur != F.LastBlock && Cur->NextBlock() && IsHangingBlank(Cur->NextBlock())) {
            Cur = Cur->NextBlock();
            Cur->Line = F.Line;
            HangAtEnd(Cur);
        }
        // Blanks before a line break hang as well.
        if (Cur->IsLineBreak())
            for (TQzLineBlock* b = Cur->PreviousBlock(); b && IsHangingBlank(b); b = b->PreviousBlock()) {
                HangAtEnd(b);
                if (b == LineStart)
                    break;
            }
    } else if ((WS == wsPre || WS == wsPreWrap) && Cur->IsLineBreak())
        HangAtEnd(Cur);
}

void TLineWalk::TakeLineEnd()
{
    HangTrailingBlanks();
    while (Cur != F.LastBlock && Cur->NextBlock() && Cur->NextBlock()->Has(trfInlineEnd))
        Cur = Cur->NextBlock();
    HangTrailingBlanks();
}

void TLineWalk::PlaceLine()
{
    ComputeLineWidth(false);
    const bool last = Cur == F.LastBlock || EndedByItself;
    if (F.CalcCurrentLine(LineStart, Cur, LS, LineWidth, 0, last, HasRTL, &*Looks))
        Result = true;
    // A line placed at the right or in the middle moves with the width
    // alone, by its offset.
    const THAlign align = F.CurrentLine()->Align;
    // A block child's line, and those after it, change with its box.
    if (!EndedByItself || HasRTL || F.CurrentLine()->IsBlock
        || (align != thLeft && align != thRight && align != thCenter && align != thXCenter))
        WidthEnded = true;
    if (align != thLeft)
        Aligned = true;
    F.LastBlocktoPrint = Cur->NextBlock();
}

bool TLineWalk::Run()
{
    const bool paged = Owner->Document && Owner->Document->Paged;
    // A paged flow printed to its end on earlier pages has nothing left.
    TQzLineBlock* start = F.FirstNonPrintedBlock || paged ? F.FirstNonPrintedBlock : F.FirstBlock;
    while (start && start != F.LastBlock && start->Has(trfHidden))
        start = start->NextBlock();
    F.FirstBlocktoPrint = start;
    F.BoundEnd = nullptr;
    if (OS && OS->Display() == dsFlex && !paged)
        return F.CalcFlexLines();
    // Lines taken back are placed already: only a walk asks how they look.
    if (TakeFittedLines())
        return Result;
    Looks.emplace(*Owner);
    Reset();
    // Justifying stretches the spaces, and columns and vertical lines move
    // the blocks after placing them: such a chain is made again by the next
    // box pass.
    if (F.KeptInlineGeneration && (Looks->TextAlign == thJustify || Vertical || Columns > 1))
        F.ForgetKeptInline();
    // What this walk leaves is what stands: a walk that ends early leaves
    // no record of an earlier one.
    if (!start || !OS) {
        if (F.Fitted)
            F.Fitted->Generation = 0;
        return false;
    }
    // Floats and atomic inlines are laid out once in each pass (what an
    // earlier page's layout did not reach carries no mark).
    for (TQzLineBlock *b = start, *end = F.WalkedEnd(); b && b != end; b = b == F.LastBlock ? nullptr : b->NextBlock())
        b->Flags.Exclude(trfProcessed);
    F.WalkReach = nullptr;
    Resumed = TakeFittedStart();
    if (!Resumed && F.Fitted)
        F.Fitted->Generation = 0;
    LineStart = Resumed ? F.Fitted->ResumeAt : start;
    BeginLine();
    if (OS->CalculatedWordBreak == wbHyphens)
        Lang = TQzLanguage::GetLanguage(Owner->Lang());
    if (Looks->TextAlign == thJustify)
        ResetJustifiedSpaces();
    for (;;) {
        Cur = LineStart;
        bool more = true;
        while (more) {
            Gather();
            if (Stopped) {
                DropUnplacedLine();
                return Result;
            }
            ChooseBreak(more);
            if (more)
                Cur = Resume;
            if (more) {
                // Gathering goes on lower down with what the line holds.
                Ended = false;
                if (!Cur)
                    more = false;
            }
        }
        TakeLineEnd();
        if (Paged && !FitsPage()) {
            DropUnplacedLine();
            if (Columns > 1 && F.LastBlocktoPrint == LineStart)
                F.BalanceColumns();
            return Result;
        }
        PlaceLine();
        if (Paged && PageEndsAfterLine())
            break;
        if (Cur == F.LastBlock || !Cur->NextBlock())
            break;
        if (BoundY != layout::kNoBound && StopsAtBound(Cur->NextBlock()))
            break;
        LineStart = Cur->NextBlock();
        F.CurX = 0;
        BreakPoint = SplitCand = Prev = nullptr;
        F.NextLine(Looks->OwnerLineHeight);
        if (!WidthEnded && !Resumed && LineStart->Has(trfBlock) && LineStart->InFlow())
            RecordFittedStart();
        BeginLine();
        if (Paged && BreakInsideOf(Owner) != pbAvoid && !InFixed())
            ContentBeforeLine = true;
    }
    FinishLines();
    RecordFittedLines();
    return Result;
}

bool TLineWalk::NoneRelative() const
{
    for (const TQzLineBlock* b = F.FirstBlock; b; b = b == F.LastBlock ? nullptr : b->NextBlock())
        if (b->Has(trfInlineStart) && b->E && b->E->Style() && b->E->Style()->Position() != epStatic)
            return false;
    return true;
}

bool TLineWalk::MayRecordLines()
{
    // Only a chain the next layout may take back (TElement::RecordInlineChain,
    // made before this layout's generation was counted) may find its lines
    // again.
    return Doc && !Paged && !F.BoundEnd && Cut.empty() && Columns == 1 && !Vertical
        && F.KeptInlineGeneration == uint32_t(Doc->LayoutGeneration)
        && (!Owner->Flags.Contains(efHasOutOfFlowElements) || NoneRelative()) && !F.IndentOfWidth && F.FirstBlock
        && layout::OneOf(OS->Display(), { dsBlock, dsListItem })
        && !(OS->Display() == dsListItem && OS->ListStylePosition() == lspInside) && F.Lines[0].FirstBox;
}

void TLineWalk::RecordFittedStart()
{
    // Lines before the first that holds a block child.
    if (F.Line <= 0 || !MayRecordLines())
        return;
    if (!F.Fitted)
        F.Fitted = std::make_unique<TFlow::TFittedLines>();
    FillRecord(*F.Fitted, size_t(F.Line));
    F.Fitted->Hung = Hung;
    F.Fitted->ResumeAt = LineStart;
    Recorded = true;
}

void TLineWalk::RecordFittedLines()
{
    if (WidthEnded || !MayRecordLines()) {
        // The record of the lines before a block child's holds on, made
        // by this walk or taken by it.
        if (Resumed || Recorded) {
            if (Resumed)
                F.Fitted->Generation = uint32_t(Doc->LayoutGeneration + 1);
        } else
            F.Fitted.reset();
        return;
    }
    if (!F.Fitted)
        F.Fitted = std::make_unique<TFlow::TFittedLines>();
    FillRecord(*F.Fitted, F.Lines.size());
    F.Fitted->Hung = std::move(Hung);
    F.Fitted->ResumeAt = nullptr;
}

void TLineWalk::FillRecord(TFlow::TFittedLines& m, size_t Count)
{
    m.Generation = uint32_t(Doc->LayoutGeneration + 1);
    m.Lines.assign(F.Lines.begin(), F.Lines.begin() + std::ptrdiff_t(Count));
    m.Aligned = Aligned;
    m.PlacedOut = PlacedOut;
    m.OutOfFlowBelow = Owner->Flags.Contains(efHasOutOfFlowElements);
    m.Widest = Widest;
    m.CurX = F.CurX;
    m.CurY = F.CurY;
    m.Bottom = F.Bottom;
    m.TextIndent = F.TextIndent;
    m.ContentWidth = F.ContentWidth;
    m.ContentRect = F.ContentRect;
    m.LastBlocktoPrint = F.LastBlocktoPrint;
    m.WalkReach = F.WalkReach;
    const TQzLineBlock* first = F.Lines[0].FirstBox;
    m.FirstLeft = first->Left;
    m.FirstTop = first->Top;
    m.Result = Result;
}

bool TLineWalk::FittedHold(const TFlow::TFittedLines& M)
{
    Doc = Owner->Document;
    if (!Doc || !OS || Doc->Paged || M.Generation != uint32_t(Doc->LayoutGeneration)
        || F.InlineTakenAt != uint32_t(Doc->LayoutGeneration) || M.Lines.empty() || !M.Lines[0].FirstBox
        || M.Lines[0].FirstBox->Left != M.FirstLeft || M.Lines[0].FirstBox->Top != M.FirstTop || F.StartY != 0
        || Owner->Flags.Contains(efHasOutOfFlowElements) != M.OutOfFlowBelow || OS->WritingMode() != wmHorizontalTB
        || Owner->ColumnCount() > 1 || OS->TextIndent().AsIntPixels() != M.TextIndent)
        return false;
    // Every line fits this width as it fitted the last: the walk would
    // end each where it ended.
    ComputeLineWidth(false);
    if (M.Widest > LineWidth)
        return false;
    // A float beside the lines would move them or narrow their room.
    if (Owner->HasFloatMap()) {
        float left = 0, right = 0;
        const TQzLineInfo& last = M.Lines.back();
        const float bottom = std::max(M.Bottom, last.Y + last.TopMargin + last.Height + last.BottomMargin);
        Owner->FloatMap().FreeWidth(0, std::max(1.0f, bottom), left, right);
        if (left + right > 0)
            return false;
    }
    // A view that leaves lines out breaks only what it shows.
    return layout::FlowBound(*Owner) == layout::kNoBound;
}

void TLineWalk::TakeRecord(TFlow::TFittedLines& M, TQzLineBlock* End)
{
    const size_t count = M.Lines.size();
    F.Lines = M.Lines;
    F.CurX = M.CurX;
    F.CurY = M.CurY;
    F.Bottom = M.Bottom;
    F.ContentWidth = M.ContentWidth;
    F.ContentRect = M.ContentRect;
    F.LastBlocktoPrint = M.LastBlocktoPrint;
    F.WalkReach = M.WalkReach;
    for (TQzLineBlock* b : M.Hung)
        Hang(b);
    Result = M.Result;
    if (M.Aligned || M.PlacedOut) {
        // Each line ends where the next starts, the last at End.
        for (size_t i = 0; i < count; ++i) {
            const bool realign = F.Lines[i].Align != thLeft;
            if ((realign || M.PlacedOut)
                && F.PlaceTakenLine(
                    i, i + 1 < count ? F.Lines[i + 1].FirstBox->PreviousBlock() : End, LineWidth, realign))
                Result = true;
        }
        M.Lines = F.Lines;
        M.FirstLeft = F.Lines[0].FirstBox->Left;
    }
    ++Doc->KeptFittedLines;
}

bool TLineWalk::TakeFittedStart()
{
    TFlow::TFittedLines* m = F.Fitted.get();
    if (!m || !m->ResumeAt || !FittedHold(*m))
        return false;
    TakeRecord(*m, m->ResumeAt->PreviousBlock());
    // The walk goes on with the next line, as after these.
    F.Line = int(F.Lines.size());
    F.Lines.emplace_back();
    Hung = m->Hung;
    Widest = m->Widest;
    Aligned = m->Aligned;
    PlacedOut = m->PlacedOut;
    return true;
}

bool TLineWalk::TakeFittedLines()
{
    TFlow::TFittedLines* m = F.Fitted.get();
    if (!m || m->ResumeAt || !FittedHold(*m))
        return false;
    TakeRecord(*m, F.LastBlock);
    F.Line = int(F.Lines.size()) - 1;
    F.TextIndent = m->TextIndent;
    F.TabStops = OS->TabStops();
    F.DecimalTab = false;
    // They hold for the layout after this one as well.
    m->Generation = uint32_t(Doc->LayoutGeneration + 1);
    return true;
}

void TLineWalk::FinishLines()
{
    F.Lines.resize(size_t(F.Line) + 1);
    if (Columns > 1)
        F.BalanceColumns();
    if (Vertical)
        F.TransposeLines(OS->WritingMode());
    // (A last line of absolute boxes alone may follow the last block.)
    if (!(Owner->FSizeFlags & (sfHeightFixed | sfHeightKnown)))
        F.CollapseLastLineMargin();
}

} // namespace

float TFlow::TabRunEnd(const TQzLineBlock* LB, const TQzLineBlock* LastBox, float X)
{
    // Each tab of the run goes on from the stop before it, 2 pixels on.
    for (int32_t i = 0; i < std::max(1, LB->Count); ++i)
        X = CustomTabStop(LB, LastBox, i > 0 ? X + 2 : X);
    return X;
}

bool TFlow::CalcLines()
{
    if (!Owner)
        return false;
    return TLineWalk(*this).Run();
}

// ---------------------------------------------------------------------------
// The metrics of a line

namespace {

bool KeepsBlanks(TWhiteSpace WS)
{
    return WS == wsNowrap || WS == wsPre || WS == wsPreWrap;
}

} // namespace

bool TFlow::UpdateLineSize(PQzLineInfo ALine, TQzLineBlock* Block, TQzLineSize& LineSize, linelayout::TLineLooks* Looks)
{
    TElement* e = Block->E;
    if ((Block->Has(trfBlank) || Block->IsInlineMarker()) && !Block->IsLineBreak()
        && !(Block->IsText() && Block->Has(trfBlank) && KeepsBlanks(Block->WhiteSpace())))
        return false;
    const TQzBlockSize size = Block->Size();
    const float descent = size.LogicalHeight - size.Ascent;
    LineSize.Inner = std::max(LineSize.Inner, size.LogicalHeight);
    if (e && !e->IsText()) {
        LineSize.Outer = std::max(LineSize.Outer, e->CalcHeight());
        if (Block->VAlign() == vaTop)
            LineSize.TopAligned = std::max(LineSize.TopAligned, e->CalcHeight());
        else if (Block->VAlign() == vaBottom)
            LineSize.BottomAligned = std::max(LineSize.BottomAligned, e->CalcHeight());
    }
    const bool atomic = !Block->IsText() && IsAtomicInlineBox(e);
    switch (Block->VAlign()) {
    case vaBaseLine:
        LineSize.Ascent = std::max(LineSize.Ascent, size.Ascent + Block->Raise());
        LineSize.Descent = std::max(LineSize.Descent, descent - Block->Raise());
        if (atomic) {
            LineSize.MarginAscent = std::max(LineSize.MarginAscent, size.Ascent + Block->Raise() + e->MarginTop);
            LineSize.MarginDescent
                = std::max(LineSize.MarginDescent, descent - Block->Raise() + e->MarginBottom);
        }
        break;
    case vaBottom:
    case vaTextBottom:
        if (atomic)
            LineSize.BelowBottom = std::max(LineSize.BelowBottom, e->MarginBottom);
        break;
    case vaSub:
        if (Block->IsText()) {
            LineSize.Ascent = std::max(LineSize.Ascent, size.Ascent);
            LineSize.Descent = std::max(LineSize.Descent, descent + size.LogicalHeight / 4);
        }
        break;
    case vaSuper:
        if (Block->IsText()) {
            LineSize.Ascent = std::max(LineSize.Ascent, size.Ascent + size.LogicalHeight / 4);
            LineSize.Descent = std::max(LineSize.Descent, descent);
        }
        break;
    case vaTextTop:
        if (atomic)
            LineSize.AboveTop = std::max(LineSize.AboveTop, e->MarginTop);
        break;
    default: break;
    }
    ALine->Height = LineSize.InnerHeight();
    if (!Block->IsText() && Owner && Owner->StartsFormattingContext())
        Bottom = std::max(Bottom, LineSize.OuterHeight());
    if (Block->IsText())
        if (const float px = Looks ? Looks->LineHeightOf(e) : LineHeightInPixels(e); px > 0)
            LineSize.Inner = std::max(LineSize.Inner, px);
    return true;
}

} // namespace qz
