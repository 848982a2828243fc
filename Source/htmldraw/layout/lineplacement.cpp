// Line placement: the blocks of one line positioned after line breaking
// chose them: right-to-left runs ordered, spaces justified, the line box's
// height from its metrics (half-leading), a block child placed on a line of
// its own (margins, clearance, floats, auto margins), the text alignment,
// vertical alignment, tabs and decimal tabs; and the resolution of the
// bidirectional classes of a line's blocks.

#include <algorithm>
#include <cmath>
#include <limits>

#include "htmldraw/document/document.h"
#include "htmldraw/element/flow.h"
#include "htmldraw/element/lineblocks.h"
#include "htmldraw/element/textelement.h"
#include "htmldraw/layout/linelayout_p.h"
#include "qzcanvas/paint/fontcollection.h"
#include "qzcanvas/paint/fontedits.h"

namespace qz {

namespace linelayout {

TLineLooks::TLineLooks(TElement& AOwner)
    : OS(AOwner.Style())
    , RTL(RightToLeft(OS))
    , TextAlign(OS ? OS->TextAlign() : thLeft)
    , TabInterval(OS && OS->Present(cspTabInterval))
    , OwnerLineHeight(AOwner.SelfFlow && AOwner.SelfFlow->Owner == &AOwner ? AOwner.SelfFlow->OwnerLineHeight()
                                                                             : LineHeightInPixels(&AOwner))
    , QuirkyStrut(AOwner.Document && AOwner.Document->QuirksMode() && AOwner.Document->BrowserPage)
    , Owner(AOwner)
{
}

TQzFont* TLineLooks::StrutFont()
{
    if (!OS)
        return nullptr;
    TQzDocument* doc = Owner.Document;
    const TQzFontCollection* fc = doc ? doc->FontCollection : nullptr;
    if (fc && FStrutKnown && fc == FStrutCollection && fc->RetiredCount() == FStrutRetired
        && FontCollectionEdits() == FStrutEdits) {
        // The calls the style's look-up ends with: a font shared by
        // several styles shows the style and scale asked last.
        FStrut->SetStyle(FStrutStyle);
        FStrut->SetScale(FStrutScale);
        return FStrut;
    }
    FStrutKnown = false;
    FStrutCollection = fc;
    if (fc) {
        FStrutRetired = fc->RetiredCount();
        FStrutEdits = FontCollectionEdits();
    }
    FStrut = OS->GetFont();
    if (FStrut && fc) {
        FStrutKnown = true;
        FStrutStyle = FStrut->Style();
        FStrutScale = FStrut->Scale();
    }
    return FStrut;
}

float TLineLooks::LineHeightOf(TElement* E)
{
    const TElementStyle* s = E ? E->Style() : nullptr;
    if (!s)
        return 0;
    // The owner's own texts share its style.
    if (s == OS)
        return OwnerLineHeight;
    TLineHeightSlot& slot = FLineHeights[(reinterpret_cast<uintptr_t>(s) >> 4) % FLineHeights.size()];
    if (slot.Style != s) {
        slot.Px = LineHeightInPixels(E);
        slot.Style = s;
    }
    return slot.Px;
}

} // namespace linelayout

using enum TQzTextRunFlag;
using Bidi = TQzTextRunBidi;

namespace {

using linelayout::DisplayOf;

bool IsAtomic(TElement* E)
{
    return E && (E->IsReplacedElement() || linelayout::IsAtomicInlineBox(E));
}

float RoundF(float v)
{
    return std::round(v);
}

// How far sub and super move a box's baseline: by the container's font
// size, as browsers do.
float SubShift(TElementStyle* OS)
{
    return (OS ? OS->IntFontSize : 0) / 5 + 1;
}

float SuperShift(TElementStyle* OS)
{
    return (OS ? OS->IntFontSize : 0) / 3 + 1;
}

// vertical-align: middle puts a box's middle half the container's x-height
// above the baseline; without a measured x-height, about a quarter of an
// em.
float HalfXHeight(TElementStyle* OS)
{
    if (!OS)
        return 0;
    const TQzFont* f = OS->GetFont();
    return f && f->XHeight > 0 ? f->XHeight / 2 : OS->IntFontSize / 3.5f;
}

using linelayout::RightToLeft;

// White-space values that keep a text's blanks, and of those the ones that
// keep its line ends as well.
bool KeepsBlanks(TWhiteSpace WS)
{
    return WS == wsNowrap || WS == wsPre || WS == wsPreWrap;
}

bool KeepsLineBreaks(TWhiteSpace WS)
{
    return WS == wsPre || WS == wsPreWrap;
}

bool IsOpen(Bidi B)
{
    return B == Bidi::bdNeutral || B == Bidi::bdWeakLRT;
}

// The next block of the line, nil past LastBox.
TQzLineBlock* NextOnLine(TQzLineBlock* B, TQzLineBlock* LastBox)
{
    return B == LastBox ? nullptr : B->NextBlock();
}

// The state of one CalcCurrentLine call.
class TLinePlacer {
public:
    TLinePlacer(TFlow& AFlow, linelayout::TLineLooks& ALooks, TQzLineBlock* AFirst, TQzLineBlock* ALast,
        TQzLineSize& ALS, float ALineSpace, int AStartX)
        : F(AFlow)
        , Looks(ALooks)
        , Owner(AFlow.Owner)
        , OS(ALooks.OS)
        , First(AFirst)
        , Last(ALast)
        , LS(ALS)
        , LineSpace(ALineSpace)
        , StartX(AStartX)
    {
    }

    bool Run(bool IsLastLine, bool HasRTL);

private:
    TFlow& F;
    linelayout::TLineLooks& Looks;
    TElement* Owner;
    TElementStyle* OS;
    TQzLineBlock* First;
    TQzLineBlock* Last;
    TQzLineSize& LS;
    float LineSpace;
    int StartX;
    bool Result = false;
    bool BlockLine = false;
    bool HasContent = false;
    bool HasText = false;
    bool HasAtomic = false;
    // Text of the owner itself is on the line (quirks mode asks), and a
    // collapsible blank of its own waits for what follows it.
    bool OwnText = false;
    bool OwnBlankPending = false;
    void NoteOwnText(TQzLineBlock* B, bool Content);
    bool RTLBase = false;
    TQzLineBlock* RunStart = nullptr;
    float LastTabEnd = -1;
    float Offset = 0;
    float LeftOffset = 0, RightOffset = 0;

    TQzLineInfo& L() { return *F.CurrentLine(); }
    void FindBase();
    void Justify();
    void HorizontalPass();
    void PlaceReversedRun(TQzLineBlock* End, bool Inclusive);
    // Base and Against: the line's direction and the other one.
    void TrackBidi(TQzLineBlock* B, Bidi Base, Bidi Against);
    void PlaceTab(TQzLineBlock* B);
    void ShiftToDecimal(TQzLineBlock* B);
    void LineHeight();
    // The ascent and descent of the line from its inline boxes, gathered
    // block by block as the horizontal pass meets them (Gauge), and joined
    // with the strut's (InlineBoxMetrics) once the line is known to hold
    // text or an atomic box.
    void Gauge(TQzLineBlock* B);
    void Leaded(float A, float D, float LineHeight);
    void InlineBoxMetrics();
    float GaugeA = 0, GaugeD = 0, GaugeInner = 0;
    // The blocks of one text follow each other: its line height and
    // white-space are asked once for them, and a block that measures as the
    // one before it changes nothing.
    TElement* GaugeText = nullptr;
    float GaugePx = 0;
    TElement* WSOf = nullptr;
    TWhiteSpace WS = wsNormal;
    TWhiteSpace WhiteSpaceOf(TQzLineBlock* B)
    {
        if (B->E != WSOf) {
            WSOf = B->E;
            WS = B->WhiteSpace();
        }
        return WS;
    }
    bool GaugedOne = false;
    float LastA = 0, LastD = 0, LastH = 0;
    void PlaceBlockLine();
    void PullUnderNegativeMargin();
    // Context: E starts a formatting context.
    void AvoidFloats(TElement* E, bool Context);
    THAlign BlockAlign(TElement* E);
    void ComputeOffset();
    void PlaceInlineBlocks();
    void AlignVertically(TQzLineBlock* B);
    void ShiftRelative(TQzLineBlock* B);
    // The offsets of the relatively positioned inline boxes around the
    // last element ShiftRelative looked at.
    TElement* RelativeOf = nullptr;
    float RelativeX = 0, RelativeY = 0;
};

void TLinePlacer::FindBase()
{
    RTLBase = Looks.RTL;
    for (TQzLineBlock* b = First; b && !RTLBase; b = NextOnLine(b, Last))
        if (b->IsText() && !IsOpen(b->Bidi)) {
            RTLBase = b->Bidi == Bidi::bdRTL;
            break;
        }
}

void TLinePlacer::Justify()
{
    LeftOffset = RoundF(Owner->GetLeft(F.CurY, F.CurY + L().Height));
    RightOffset = RoundF(Owner->GetRight(F.CurY, F.CurY + L().Height));
    float s = 0, d = float(StartX);
    for (TQzLineBlock* b = First; b; b = NextOnLine(b, Last)) {
        if (b->Has(trfSpace) && b->InFlow())
            s += b->LogicalWidth;
        if (!b->Has(trfBlock) && b->InFlow())
            d += b->LogicalWidth;
    }
    // Trailing spaces stay as they are.
    TQzLineBlock* end = Last;
    while (end != First && (end->Has(trfSpace) || end->Has(trfInlineEnd))) {
        if (end->Has(trfSpace) && end->InFlow())
            s -= end->LogicalWidth;
        if (end->InFlow())
            d -= end->LogicalWidth;
        end = end->PreviousBlock();
    }
    if (s <= 0)
        return;
    const float indent = F.Line == 0 ? float(F.TextIndent) : 0;
    const float factor = (LineSpace - LeftOffset - RightOffset - indent - d + s) / s;
    for (TQzLineBlock* b = First; b; b = NextOnLine(b, end))
        if (b->Has(trfSpace) && b->InFlow())
            b->LogicalWidth *= factor;
}

void TLinePlacer::PlaceReversedRun(TQzLineBlock* End, bool Inclusive)
{
    float x = F.CurX;
    for (TQzLineBlock* b = RunStart; b; b = b->NextBlock()) {
        if (b == End && !Inclusive)
            break;
        if (b->InFlow()) {
            const float w = b->LogicalWidth;
            b->Left = RTLBase ? x + w : x - w;
            x = RTLBase ? x + w : x - w;
        } else
            b->Left = x;
        if (b == End)
            break;
    }
    RunStart = nullptr;
}

void TLinePlacer::TrackBidi(TQzLineBlock* B, Bidi Base, Bidi Against)
{
    if (B->Bidi == Against) {
        if (!RunStart && B != Last)
            RunStart = B;
    } else if (B->Bidi == Base && RunStart)
        PlaceReversedRun(B, false);
}

void TLinePlacer::PlaceTab(TQzLineBlock* B)
{
    float s = F.CurX - B->LogicalWidth;
    if (LastTabEnd >= 0 && std::abs(s - LastTabEnd) <= 1e-4f * std::max(1.0f, std::abs(s)))
        s += 2;
    F.CurX = F.TabRunEnd(B, Last, s);
    LastTabEnd = F.CurX;
    // The tab spans from its start to the stop.
    B->LogicalWidth = F.CurX - B->Left;
}

void TLinePlacer::ShiftToDecimal(TQzLineBlock* B)
{
    auto* t = dynamic_cast<TTextElement*>(B->E);
    if (!t)
        return;
    const plat::String text = B->DisplayText();
    const auto dot = text.find(u'.'), comma = text.find(u',');
    const int32_t a = dot == plat::String::npos ? 0 : int32_t(dot) + 1;
    const int32_t b = comma == plat::String::npos ? 0 : int32_t(comma) + 1;
    const int32_t len = std::max(a, b);
    if (len > 0)
        B->Left -= t->TextWidth(t->Text, B->Start, len);
    F.DecimalTab = false;
}

void TLinePlacer::HorizontalPass()
{
    const bool tabs = F.TabStops || Looks.TabInterval;
    const Bidi base = RTLBase ? Bidi::bdRTL : Bidi::bdLTR;
    const Bidi against = RTLBase ? Bidi::bdLTR : Bidi::bdRTL;
    for (TQzLineBlock* b = First; b; b = NextOnLine(b, Last)) {
        b->Left = F.CurX;
        b->Line = F.Line;
        if (b->Has(trfInlineStart) && b->E && b->E->LineBlocks.Count() > 1)
            b->E->LineBlocks[1]->Line = F.Line;
        if (!b->InFlow()) {
            if (!b->Has(trfProcessed) && b->E) {
                if (b->E->CalcLayout())
                    Result = true;
                b->Flags.Include(trfProcessed);
            }
            continue;
        }
        if (b->Has(trfBlock)) {
            BlockLine = true;
            L().FirstBox = b;
            L().IsBlock = true;
            HasContent = true;
        } else {
            if (b->IsLineBreak() || !(b->Has(trfBlank) || b->Has(trfInlineEnd)))
                HasContent = true;
            if (!HasAtomic && !b->IsText() && IsAtomic(b->E))
                HasAtomic = true;
            if (!HasText && b->IsText() && (!b->Has(trfBlank) || KeepsLineBreaks(WhiteSpaceOf(b))))
                HasText = true;
            if (Looks.QuirkyStrut && !OwnText)
                NoteOwnText(b, b->IsLineBreak() || !(b->Has(trfBlank) || b->Has(trfInlineEnd)));
            TrackBidi(b, base, against);
        }
        if (b->E && !b->Has(trfHidden))
            Gauge(b);
        F.CurX += RTLBase ? -b->LogicalWidth : b->LogicalWidth;
        if (b->Has(trfTab) && tabs)
            PlaceTab(b);
        else if (F.DecimalTab && b->IsText())
            ShiftToDecimal(b);
    }
    if (RunStart)
        PlaceReversedRun(Last, true);
    for (TQzLineBlock* b = Last; b; b = b->PreviousBlock()) {
        if (!(b->Has(trfSpace) && b->Has(trfBlank)))
            break;
        F.CurX += RTLBase ? b->LogicalWidth : -b->LogicalWidth;
        if (b == First)
            break;
    }
    F.CurX = std::abs(F.CurX);
    L().Width = PixelsToInt(std::ceil(F.CurX));
}

// Quirks mode leaves the strut out of a line that holds no text of the
// owner itself, as browsers do: a term line made of a code element inside
// a span is as high as the code's font needs, an image alone on a line
// leaves no room for descenders below it. A blank of the owner's counts
// when it stays (kept by white-space, or between two things on the line);
// one that ends the line is dropped.
void TLinePlacer::NoteOwnText(TQzLineBlock* B, bool Content)
{
    if (B->IsText() && B->E && B->E->Style() == OS) {
        if (!B->Has(trfBlank) || KeepsBlanks(WhiteSpaceOf(B)))
            OwnText = true;
        else if (HasContent)
            OwnBlankPending = true;
        return;
    }
    if (Content && OwnBlankPending)
        OwnText = true;
}

// The ascent and descent of the line from its inline boxes: the strut (the
// owner's font at the owner's line-height) and each run of text take their
// font's ascent and descent, grown, or shrunk, by what their own
// line-height exceeds the two together, half above and half below; atomic
// boxes take theirs as they are. Sub and super move a box's baseline.
//
// The half above is cut down to a whole pixel and the rest goes below, as
// browsers share an odd leading: 14.4 px code (12 + 3 px) on 24 px lines in
// a 16 px paragraph of 24 px lines reaches 8 px below the baseline, not 7.5,
// and its line is 25 px high. Every box only raises the largest ascent and
// descent, so the order the boxes are met in does not matter.
void TLinePlacer::Leaded(float A, float D, float LineHeight)
{
    const float leading = LineHeight - (A + D);
    // (Within a thousandth of a pixel: lengths are kept to 1/64 px.)
    const float above = std::floor(leading / 2 + 0.001f);
    GaugeA = std::max(GaugeA, A + above);
    GaugeD = std::max(GaugeD, D + leading - above);
}

// B is in the flow, of an element and not hidden.
void TLinePlacer::Gauge(TQzLineBlock* B)
{
    const bool keptBlank = B->IsText() && B->Has(trfBlank) && KeepsBlanks(WhiteSpaceOf(B));
    if ((B->Has(trfBlank) || B->IsInlineMarker()) && !B->IsLineBreak() && !keptBlank)
        return;
    // In quirks mode a line break after other boxes of the line adds no
    // height of its own, like the strut it stands for.
    if (Looks.QuirkyStrut && B->IsLineBreak() && (GaugeA > 0 || GaugeD > 0 || GaugeInner > 0))
        return;
    const bool text = B->IsText() || B->IsLineBreak();
    const TQzBlockSize size = B->Size();
    if (!text)
        GaugeInner = std::max(GaugeInner, size.LogicalHeight);
    float shift = 0;
    const TVAlign v = B->VAlign();
    if (v == vaMiddle && !text) {
        // The box reaches as far above and below the line's baseline as its
        // middle sits: a tall one deepens the line on both sides.
        const float half = size.LogicalHeight / 2, x = HalfXHeight(OS);
        GaugeA = std::max(GaugeA, half + x);
        GaugeD = std::max(GaugeD, half - x);
        return;
    }
    if (v == vaSub)
        shift = -SubShift(OS);
    else if (v == vaSuper)
        shift = SuperShift(OS);
    else if (v != vaBaseLine)
        return;
    const float raise = B->Raise();
    const float a = size.Ascent + raise + shift, d = (size.LogicalHeight - size.Ascent) - raise - shift;
    if (!text) {
        GaugeA = std::max(GaugeA, a);
        GaugeD = std::max(GaugeD, d);
        return;
    }
    if (B->E != GaugeText) {
        GaugeText = B->E;
        GaugePx = Looks.LineHeightOf(B->E);
    }
    const float h = GaugePx > 0 ? GaugePx : size.LogicalHeight;
    if (GaugedOne && a == LastA && d == LastD && h == LastH)
        return;
    Leaded(a, d, h);
    GaugedOne = true;
    LastA = a;
    LastD = d;
    LastH = h;
}

void TLinePlacer::InlineBoxMetrics()
{
    TQzFont* f = Looks.QuirkyStrut && !OwnText ? nullptr : Looks.StrutFont();
    if (f) {
        const float px = Looks.OwnerLineHeight;
        Leaded(f->Ascent, f->Descent, px > 0 ? px : f->Ascent + f->Descent);
    }
    LS.Ascent = GaugeA;
    LS.Descent = GaugeD;
    LS.Inner = GaugeInner;
}

void TLinePlacer::LineHeight()
{
    if (HasText || HasAtomic)
        InlineBoxMetrics();
    LS.Inner = std::max(LS.Inner, LS.Ascent + LS.Descent);
    // Under a taller top-aligned box the rest of the line stays at its top,
    // under a taller bottom-aligned one at its bottom, as in browsers;
    // otherwise the surplus is shared.
    const float lead = LS.Inner - (LS.Ascent + LS.Descent);
    if (lead > 0) {
        if (LS.TopAligned + 0.5f >= LS.Inner && LS.TopAligned >= LS.BottomAligned)
            LS.Descent += lead;
        else if (LS.BottomAligned + 0.5f >= LS.Inner)
            LS.Ascent += lead;
        else {
            LS.Ascent += lead / 2;
            LS.Descent += lead / 2;
        }
    }
    LS.AboveTop = std::max(LS.AboveTop, LS.MarginAscent - LS.Ascent);
    LS.BelowBottom = std::max(LS.BelowBottom, LS.MarginDescent - LS.Descent);
    const float extra = LS.Outer - (LS.Ascent + LS.Descent + LS.AboveTop + LS.BelowBottom);
    if (extra > 0) {
        if (LS.TopAligned >= LS.Outer && LS.TopAligned >= LS.BottomAligned)
            LS.BelowBottom += extra;
        else if (LS.BottomAligned >= LS.Outer)
            LS.AboveTop += extra;
        else {
            LS.AboveTop += extra / 2;
            LS.BelowBottom += extra / 2;
        }
    }
    L().Height = LS.Ascent + LS.Descent;
    L().Ascent = LS.Ascent;
    L().TopMargin = LS.AboveTop;
    L().BottomMargin = LS.BelowBottom;
}

// A box that starts a formatting context does not overlap floats: it is
// narrowed to the room beside them, or moved below them when its
// min-width does not fit there.
void TLinePlacer::AvoidFloats(TElement* E, bool Context)
{
    LeftOffset = RightOffset = 0;
    if (!Context)
        return;
    const float h = std::max(L().Height, E->CalcHeight());
    LeftOffset = RoundF(Owner->GetLeft(F.CurY, F.CurY + h));
    RightOffset = RoundF(Owner->GetRight(F.CurY, F.CurY + h));
    if (!(LeftOffset > 0 || RightOffset > 0) || LineSpace > LeftOffset + RightOffset + F.CurX)
        return;
    const float room = LineSpace - LeftOffset - RightOffset;
    if (E->MinWidth() >= room && Owner->HasFloatMap()) {
        float l = 0, r = 0;
        F.CurY = Owner->FloatMap().FindPlace(float(L().Width), F.CurY, 0, E, l, r, false, false);
        LeftOffset = RoundF(Owner->GetLeft(F.CurY, F.CurY + L().Height));
        RightOffset = RoundF(Owner->GetRight(F.CurY, F.CurY + L().Height));
        L().Y = std::max(L().Y, F.CurY);
    } else {
        TQzLineBlock* b = L().FirstBox;
        b->LogicalWidth = room;
        F.CurX = room;
        E->FOuterRect.Right = E->FOuterRect.Left + room;
        E->CalcRects();
    }
}

THAlign TLinePlacer::BlockAlign(TElement* E)
{
    TElementStyle* s = E->Style();
    if (s && (s->Present(cspMarginLeft) || s->Present(cspMargin))) {
        const bool l = s->MarginLeft().GetAuto(), r = s->MarginRight().GetAuto();
        if (l && r)
            return thCenter;
        if (l)
            return thRight;
    }
    if (E->Tag() == u"table"
        && (plat::SameTextASCII(E->GetAttribute(u"align"), u"center") || (s && s->TextAlign() == thXCenter)))
        return thCenter;
    const bool cell = DisplayOf(Owner) == dsTableCell;
    if (!cell && Owner->GetAttribute(u"align").empty() && !plat::SameTextASCII(Owner->Tag(), u"center"))
        return thLeft;
    return L().Align;
}

void TLinePlacer::PlaceBlockLine()
{
    TQzLineBlock* fb = L().FirstBox;
    TElement* e = fb->E;
    // The rest of a box begun on an earlier page starts at this page's top:
    // its top margin stayed where the box began. Kept, a negative one
    // would lift the page's first lines above the page, and they would
    // never print.
    if (e->SelfFlow && !e->NotOnEarlierPage())
        e->MarginTop = 0;
    // A box without a top margin still meets an empty box's margins above;
    // a negative one joins its container's, or a negative one above it.
    TElementStyle* s = e->Style();
    const bool clears = s && s->Clear != 0 && Owner->HasFloatMap();
    const auto clearTop = [&](float BorderTop) {
        float l = 0, r = 0;
        return Owner->FloatMap().FindPlace(0, BorderTop, 0, e, l, r, s->Clear & 1, s->Clear & 2);
    };
    // A first box that must clear a float keeps its top margin from its
    // container's: where it would collapse through, its border would sit
    // at the container's top, beside the float.
    if (clears && F.Line == 0 && clearTop(F.CurY) > F.CurY) {
        const float below = clearTop(F.CurY + e->MarginTop);
        L().Lift = F.CurY - (below - e->MarginTop);
        F.CurY = below - e->MarginTop;
        L().Y = F.CurY;
    } else {
        L().Lift = e->MarginTop >= 0 || F.Line == 0 ? e->CollapseTopMargin(F, e->MarginTop)
                                                    : e->CollapseUnderNegativeMargin(F);
        F.CurY -= L().Lift;
        // Clearance puts the border, not the margin, at the float's bottom,
        // and only where the collapsed margins would leave the border above
        // it.
        if (clears) {
            const float border = F.CurY + e->MarginTop, below = clearTop(border);
            if (below > border) {
                L().Lift -= below - border;
                F.CurY += below - border;
            }
        }
    }
    L().Y = F.CurY;
    const bool context = e->StartsFormattingContext();
    AvoidFloats(e, context);
    const float deltas = e->InnerDeltaX() + e->OuterDeltaX();
    F.ContentWidth = std::max(F.ContentWidth, PixelsToInt(std::ceil(e->ContentWidth + deltas)));
    L().Align = BlockAlign(e);
    for (TQzLineBlock* b = First; b; b = NextOnLine(b, Last))
        b->Top = F.CurY;
    e->OffsetRects(fb->Left - e->FOuterRect.Left, F.CurY - e->FOuterRect.Top);
    const float marginBefore = e->MarginTop;
    if (e->CalcLayout())
        Result = true;
    // A negative margin of a first child inside has joined the box's own,
    // and the container's with it: the box's border stays at the
    // container's top, its margin box moves down by what it grew. (Not on
    // paper, where a box laid out again on a later page takes its margins
    // anew.)
    const bool paged = Owner->Document && Owner->Document->Paged;
    if (!paged && F.Line == 0 && e->MarginTop < std::min(0.0f, marginBefore) && e->TopMarginJoinsContainer()) {
        const float d = marginBefore - e->MarginTop;
        L().Lift -= d;
        F.CurY += d;
        L().Y = F.CurY;
        for (TQzLineBlock* b = First; b; b = NextOnLine(b, Last))
            b->Top = F.CurY;
        e->OffsetRects(0, d);
    }
    const float bfc = context ? LeftOffset + RightOffset : 0;
    F.ContentWidth = std::max(F.ContentWidth, PixelsToInt(std::ceil(e->ContentWidth + deltas + bfc)));
    // A negative top margin has moved the box up: the line ends where the
    // box does, so what follows is pulled up with it.
    const plat::TRectF br = e->BorderRect();
    L().Height = std::max(
        L().Height, (br.Bottom - br.Top) + e->MarginTop + std::max(0.0f, e->MarginBottom));
    fb->SetXSize(e->CalcWidth());
    fb->SetYSize(e->CalcHeight());
    L().Width = PixelsToInt(std::ceil(fb->LogicalWidth));
}

// A line of inline content under a block whose bottom margin is negative
// starts that much higher, as in browsers: the block's line ends below the
// block's border box (it holds only the positive part of a margin).
// Measured from the line above, so that placing the line again does not
// pull it up twice.
void TLinePlacer::PullUnderNegativeMargin()
{
    if (F.Line <= 0)
        return;
    const TQzLineInfo& above = F.Lines[size_t(F.Line) - 1];
    TElement* e = above.IsBlock && above.FirstBox ? above.FirstBox->E : nullptr;
    if (!e || e->MarginBottom >= 0 || !e->HasMargin(2))
        return;
    const float y = above.Y + above.Height + above.BottomMargin + e->MarginBottom;
    if (y < F.CurY) {
        F.CurY = y;
        L().Y = y;
    }
}

// Where the alignment puts a line of Width in LineSpace, LeftOffset and
// RightOffset taken at its sides.
float AlignOffset(TElement& Owner, THAlign A, float LineSpace, float LeftOffset, float RightOffset, int32_t Width)
{
    float offset;
    if (A == thRight)
        offset = LineSpace - RightOffset - float(Width);
    else if (A == thCenter || A == thXCenter)
        offset = LeftOffset + std::max(0.0f, (LineSpace - LeftOffset - RightOffset - float(Width)) / 2);
    else
        offset = LeftOffset;
    TQzDocument* doc = Owner.Document;
    if (!doc || !doc->Surface || doc->Surface->ScaleFactor() == 1)
        offset = RoundF(offset);
    return offset;
}

void TLinePlacer::ComputeOffset()
{
    Offset = AlignOffset(*Owner, L().Align, LineSpace, LeftOffset, RightOffset, L().Width);
}

void TLinePlacer::AlignVertically(TQzLineBlock* B)
{
    const TQzLineInfo& l = L();
    const float y = l.Y;
    float top;
    switch (B->VAlign()) {
    case vaTop: top = y - l.TopMargin; break;
    case vaBottom: top = y + std::max(-l.TopMargin, l.Height + l.BottomMargin - B->LogicalHeight()); break;
    case vaMiddle:
        if (B->IsText()) {
            const float f = OS ? OS->IntFontSize : 0;
            top = y + std::max(0.0f, l.Ascent - f / 3.5f - B->LogicalHeight() / 2);
            top = std::min(top, y + l.Height - B->LogicalHeight());
        } else
            top = y + l.Ascent - HalfXHeight(OS) - B->LogicalHeight() / 2;
        break;
    case vaSub: top = y + l.Ascent - B->Ascent() - B->Raise() + SubShift(OS); break;
    case vaSuper: top = y + l.Ascent - B->Ascent() - B->Raise() - SuperShift(OS); break;
    case vaTextTop: top = y + l.Ascent - B->LogicalHeight(); break;
    case vaTextBottom: top = y + l.Ascent + LS.Descent - B->LogicalHeight(); break;
    default:
        // An atomic inline's block starts at its border box (positioning
        // puts the top margin above it): the room for the margin is the
        // line's TopMargin, so the block is not moved up by it once more.
        top = y + l.Ascent - B->Ascent() - B->Raise();
        break;
    }
    B->Top = top;
}

void TLinePlacer::PlaceInlineBlocks()
{
    L().Y += L().TopMargin;
    TQzDocument* doc = Owner->Document;
    // The line's blocks grow the flow's content rect once, by their union:
    // the rounding to whole pixels gives the same edges either way, and
    // nothing reads the rect before the flow's lines are done.
    constexpr float far = std::numeric_limits<float>::infinity();
    plat::TRectF content { far, far, -far, -far };
    bool placed = false;
    // The text blocks of one element that follow one another, with the
    // same ascent and height, sit at the same top: it is found once for
    // them (any other block in between finds it anew).
    const TElement* topOf = nullptr;
    float topAscent = 0, topHeight = 0, top = 0;
    for (TQzLineBlock* b = First; b; b = NextOnLine(b, Last)) {
        TElement* e = b->E;
        if (!b->IsText())
            topOf = nullptr;
        if (!b->InFlow()) {
            b->Top = L().Y;
            TElementStyle* s = e ? e->Style() : nullptr;
            if (s && s->Position() == epAbsolute) {
                // A block-level box would have started below the line.
                if (b->Has(trfBlock)) {
                    b->Left = LeftOffset;
                    b->Top = L().Y + L().Height;
                }
                e->AddAncestorOffsets(b->Left, b->Top);
            }
            // A footnote is printed at the bottom of the page it is met on.
            if (doc && doc->Paged && s && s->Present(cspFloat) && s->FindOwnProp(cspFloat) && s->Float() == fFootNote)
                doc->AddFootNote(e);
            continue;
        }
        const TQzBlockSize size = b->Size();
        if (topOf && e == topOf && size.Ascent == topAscent && size.LogicalHeight == topHeight)
            b->Top = top;
        else {
            AlignVertically(b);
            if (b->IsText() && e) {
                topOf = e;
                topAscent = size.Ascent;
                topHeight = size.LogicalHeight;
                top = b->Top;
            }
        }
        const plat::TRectF r = b->R(size);
        content.Left = std::min(content.Left, r.Left);
        content.Top = std::min(content.Top, r.Top);
        content.Right = std::max(content.Right, r.Right);
        content.Bottom = std::max(content.Bottom, r.Bottom);
        placed = true;
        const bool shifts = b->IsText() || !e || !(e->Style() && (e->Style()->Float() != fNone)) || DisplayOf(e) != dsBlock;
        if (shifts)
            b->Left = RTLBase ? b->Left + F.CurX - b->LogicalWidth + Offset : b->Left + Offset;
        if (!b->IsText() && !b->IsInlineMarker() && e)
            e->PositionBox(&F);
        else if (e && Owner->Flags.Contains(efHasOutOfFlowElements))
            ShiftRelative(b);
    }
    if (placed)
        F.UpdateContentRect(content);
}

// One axis of a relative offset: the start side wins; the end side moves
// the other way.
float RelativeOffset(TElementStyle& S, TCSSProperty Start, TCSSProperty End, float Ref)
{
    for (const TCSSProperty p : { Start, End }) {
        if (!S.Present(p))
            continue;
        TMeasure m = p == cspLeft ? S.Left() : p == cspRight ? S.Right() : p == cspTop ? S.Top() : S.Bottom();
        if (m.GetAuto())
            continue;
        const float v = m.FMUnit == muPercent ? Ref * m.FValue / 100 : m.AsPixels();
        return p == Start ? v : -v;
    }
    return 0;
}

// Text and the edges of inline boxes inside relatively positioned inline
// boxes move by their offsets.
void TLinePlacer::ShiftRelative(TQzLineBlock* B)
{
    if (B->E != RelativeOf) {
        RelativeOf = B->E;
        RelativeX = RelativeY = 0;
        for (TElement* p = B->IsText() ? B->E->Parent() : B->E; p && p != Owner; p = p->Parent()) {
            TElementStyle* s = p->Style();
            if (!s || s->Position() != epRelative || DisplayOf(p) != dsInline
                || (s->Sticky && !(p->Document && p->Document->Paged)))
                continue;
            RelativeX += RelativeOffset(*s, cspLeft, cspRight, Owner->InnerWidth);
            RelativeY += RelativeOffset(*s, cspTop, cspBottom, Owner->InnerHeight);
        }
    }
    B->Left += RelativeX;
    B->Top += RelativeY;
}

} // namespace

bool TLinePlacer::Run(bool IsLastLine, bool HasRTL)
{
    F.DecimalTab = false;
    while (Last != First && Last->Has(trfHidden))
        Last = Last->PreviousBlock();
    if (First != Last && (HasRTL || Looks.RTL))
        F.ResolveBidi(First, Last);
    L().FirstBox = First;
    L().IsBlock = false;
    L().Y = F.CurY;
    FindBase();
    THAlign a = Looks.TextAlign;
    if (a == thStart || a == thInherit)
        a = RTLBase ? thRight : thLeft;
    else if (a == thEnd)
        a = RTLBase ? thLeft : thRight;
    if (IsLastLine && a == thJustify)
        a = RTLBase ? thRight : thLeft;
    L().Align = a;
    F.CurX = float(StartX);
    if (a == thJustify)
        Justify();
    HorizontalPass();
    if (!BlockLine)
        PullUnderNegativeMargin();
    LineHeight();
    TQzDocument* doc = Owner->Document;
    const bool paged = doc && doc->Paged && !Owner->InFixedContainer();
    if (BlockLine) {
        PlaceBlockLine();
        // A box takes room on the page even when nothing in it is drawn:
        // a line below it that does not fit goes to the next page, or it
        // would be placed past the page's bottom and never printed.
        if (paged && L().Height > 0)
            doc->PageHasContent = true;
    } else {
        if (paged)
            doc->PageHasContent = true;
        LeftOffset = RoundF(Owner->GetLeft(F.CurY, F.CurY + L().Height - 0.1f));
        if (F.Line == 0)
            LeftOffset += float(F.TextIndent);
        RightOffset = RoundF(Owner->GetRight(F.CurY, F.CurY + L().Height));
        F.ContentWidth = std::max(F.ContentWidth, L().Width);
        if (F.Line == 0)
            F.ContentWidth = std::max(F.ContentWidth, PixelsToInt(float(L().Width) + float(F.TextIndent)));
    }
    ComputeOffset();
    if (BlockLine) {
        TQzLineBlock* fb = L().FirstBox;
        if (RTLBase)
            fb->Left = fb->Left + LineSpace - RightOffset - fb->LogicalWidth + Offset;
        else
            fb->Left += Offset;
        fb->E->PositionBox(&F);
    } else {
        Result = true;
        PlaceInlineBlocks();
    }
    L().LeftOffset = PixelsToInt(std::round(Offset));
    // A box that its margins collapse through reaches only as far as the
    // larger of them: the box below is lifted into the rest.
    if (BlockLine && L().FirstBox->E->CollapsesThrough())
        F.Bottom = std::max(F.Bottom, L().Y + std::max(L().FirstBox->E->MarginTop, L().FirstBox->E->MarginBottom));
    else if (HasContent)
        F.Bottom = std::max(F.Bottom, L().Y + L().Height + L().BottomMargin);
    F.CurY = L().Y;
    return Result;
}

bool TFlow::CalcCurrentLine(TQzLineBlock* FirstBox, TQzLineBlock* LastBox, TQzLineSize& LineSize, float LineSpace,
    int StartX, bool IsLastLine, bool HasRTL, linelayout::TLineLooks* Looks)
{
    if (!Owner || !FirstBox || !LastBox)
        return false;
    if (!Looks) {
        linelayout::TLineLooks own(*Owner);
        return TLinePlacer(*this, own, FirstBox, LastBox, LineSize, LineSpace, StartX).Run(IsLastLine, HasRTL);
    }
    return TLinePlacer(*this, *Looks, FirstBox, LastBox, LineSize, LineSpace, StartX).Run(IsLastLine, HasRTL);
}

bool TFlow::PlaceTakenLine(size_t Index, TQzLineBlock* LastBox, float LineSpace, bool Realign)
{
    TQzLineInfo& l = Lines[Index];
    TQzLineBlock* first = l.FirstBox;
    if (!Owner || !first || !LastBox)
        return false;
    while (LastBox != first && LastBox->Has(trfHidden))
        LastBox = LastBox->PreviousBlock();
    // The blocks go where the horizontal pass, the alignment and the
    // placement of the blocks put them, in the same sums, so that they
    // stand where a fresh placement would.
    const float leftOffset = Index == 0 ? float(TextIndent) : 0;
    const float offset = AlignOffset(*Owner, l.Align, LineSpace, leftOffset, 0, l.Width);
    bool result = false;
    float x = 0;
    for (TQzLineBlock* b = first; b; b = NextOnLine(b, LastBox)) {
        const float start = x;
        if (b->InFlow()) {
            x += b->LogicalWidth;
            if (Realign) {
                b->Left = start;
                b->Left = b->Left + offset;
            }
            continue;
        }
        b->Left = start;
        TElement* e = b->E;
        if (!e)
            continue;
        if (e->CalcLayout())
            result = true;
        b->Flags.Include(trfProcessed);
        b->Top = l.Y;
        TElementStyle* s = e->Style();
        if (s && s->Position() == epAbsolute) {
            if (b->Has(trfBlock)) {
                b->Left = leftOffset;
                b->Top = l.Y + l.Height;
            }
            e->AddAncestorOffsets(b->Left, b->Top);
        }
    }
    if (Realign)
        l.LeftOffset = PixelsToInt(std::round(offset));
    return result;
}

// ---------------------------------------------------------------------------
// Bidirectional classes

void TFlow::ResolveBidi(TQzLineBlock* FirstBox, TQzLineBlock* LastBox)
{
    TElementStyle* os = Owner ? Owner->Style() : nullptr;
    const Bidi base = RightToLeft(os) ? Bidi::bdRTL : Bidi::bdLTR;
    const Bidi other = base == Bidi::bdRTL ? Bidi::bdLTR : Bidi::bdRTL;
    // 1. Open blocks between two blocks of one direction take it.
    Bidi c = base;
    for (TQzLineBlock* b = FirstBox; b; b = NextOnLine(b, LastBox)) {
        if (!IsOpen(b->Bidi)) {
            c = b->Bidi;
            continue;
        }
        TQzLineBlock* n = NextOnLine(b, LastBox);
        if (!n)
            b->Bidi = base;
        else if (n->Bidi == c || IsOpen(n->Bidi))
            b->Bidi = c;
        else
            b->Bidi = base;
    }
    // 2. Leading blocks of the base direction.
    TQzLineBlock* b = FirstBox;
    for (; b && b->Bidi != other; b = NextOnLine(b, LastBox))
        if (b->Bidi == Bidi::bdWeakLRT || b->Bidi == Bidi::bdNeutral)
            b->Bidi = base;
    if (!b)
        return;
    // 3. The last block not of the base direction.
    TQzLineBlock* lastOther = LastBox;
    while (lastOther != b && lastOther->Bidi == base)
        lastOther = lastOther->PreviousBlock();
    // 4. Runs from the first to the last block against the base.
    TQzLineBlock* runFrom = b;
    while (runFrom) {
        const Bidi k = runFrom->Bidi;
        TQzLineBlock* lastK = runFrom;
        TQzLineBlock* end = runFrom;
        for (TQzLineBlock* x = NextOnLine(runFrom, LastBox); x && (x->Bidi == k || IsOpen(x->Bidi));
             x = NextOnLine(x, LastBox)) {
            end = x;
            if (x->Bidi == k)
                lastK = x;
        }
        bool after = false;
        for (TQzLineBlock* x = runFrom;; x = x->NextBlock()) {
            if (after)
                x->Bidi = x->Bidi == Bidi::bdNeutral ? k : (x->Bidi == Bidi::bdWeakLRT ? Bidi::bdLTR : base);
            else if (x->Bidi != Bidi::bdWeakLRT)
                x->Bidi = k;
            if (x == lastK)
                after = true;
            if (x == end)
                break;
        }
        if (lastK == lastOther || end == LastBox)
            break;
        runFrom = NextOnLine(lastK, LastBox);
        while (runFrom && runFrom->Bidi == base && runFrom != lastOther)
            runFrom = NextOnLine(runFrom, LastBox);
        if (runFrom && runFrom->Bidi == base)
            break;
    }
}

} // namespace qz
