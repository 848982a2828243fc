// Flex layout: the items of a flex container measured, gathered into flex
// lines along the main axis, grown or shrunk from their bases, spaced by
// justify-content, aligned across by align-items and align-self, and laid
// out again at their final sizes. Each flex line is one line of the
// container's flow; each item takes part through its first block.

#include <algorithm>
#include <cmath>
#include <vector>

#include "htmldraw/document/document.h"
#include "htmldraw/element/flow.h"
#include "htmldraw/element/lineblocks.h"

namespace qz {

namespace {

bool IsRow(TCSSFlexDirection D)
{
    return D == fdRow || D == fdRowReverse;
}

bool IsReverse(TCSSFlexDirection D)
{
    return D == fdRowReverse || D == fdColumnReverse;
}

bool DisplayedPositioned(TElement* E)
{
    TElementStyle* s = E->Style();
    return s && s->Display() != dsNone && (s->Position() == epAbsolute || s->Position() == epFixed);
}

// The items of one flex line: parallel arrays, as distributing walks them
// together.
struct TFlexLine {
    std::vector<TElement*> Items;
    std::vector<float> Sizes;
    // The unit of a flex-basis that is not 0; muNone otherwise.
    std::vector<TMeasureUnit> BasisUnits;
    float Total = 0;
    float GrowSum = 0;
    float ShrinkSum = 0;
};

class TFlexLayout {
public:
    explicit TFlexLayout(TFlow& AFlow)
        : F(AFlow)
        , Owner(AFlow.Owner)
        , OS(AFlow.Owner->Style())
    {
    }

    bool Run();

private:
    TFlow& F;
    TElement* Owner;
    TElementStyle* OS;
    TCSSFlexDirection Dir = fdRow;
    TCSSFlexWrap Wrap = fwNowrap;
    TCSSJustifyContent Justify = jcFlexStart;
    TCSSAlignItems Align = aiNormal;
    float M = 0;
    // The gaps between items on a line and between lines.
    float MainGap = 0, CrossGap = 0;
    int Child = 0;
    float MainPos = 0;
    float CrossOffset = 0;
    int Counted = 0;
    float GrowUnit = 0, ShrinkUnit = 0, Remaining = 0;

    bool Row() const { return IsRow(Dir); }
    bool HeightDetermined() const { return Owner->FSizeFlags & sfHeightKnown; }
    float MainSizeOf(TElement* E, TMeasureUnit& Unit);
    bool Gather(TFlexLine& FL);
    void Space(TFlexLine& FL, float& Leading, float& Gap);
    void Distribute(TFlexLine& FL, bool PercentOnly);
    float MinimumOf(TElement* E);
    void Place(TFlexLine& FL, float Leading, float Gap, float& CrossSize);
    TCSSAlignItems AlignOf(TElement* E);
    void AlignInRow(TElement* E, float Top, float Height);
    void AlignInColumn(TElement* E, float CrossSize);
    void AlignBaselines(TFlexLine& FL, float Top);
    bool Stretches(TElement* E) { return AlignOf(E) == aiNormal || AlignOf(E) == aiStretch; }
    void FitToContent(TElement* E);
    void SpreadRows();
};

// An item that clips its overflow has no automatic least size: a growing
// nowrap title with overflow hidden shrinks to its share of the row
// instead of holding its whole text.
bool ClipsRow(TElement* E)
{
    return E->Style()->OverflowX() != eoVisible;
}

float TFlexLayout::MainSizeOf(TElement* E, TMeasureUnit& Unit)
{
    Unit = muNone;
    TMeasure basis = E->Style()->FlexBasis();
    const float px = basis.GetAuto() ? 0 : basis.AsPixels();
    // A zero basis on a clipping item is its size while the row's lines
    // are found (flex: 1 on a menu title): it grows into what the other
    // items leave.
    if (Row() && px == 0 && !basis.GetAuto() && E->Style()->Present(cspFlexBasis) && ClipsRow(E)) {
        Unit = basis.FMUnit;
        return E->OuterDeltaX() + E->InnerDeltaX();
    }
    if (px != 0) {
        Unit = basis.FMUnit;
        return std::max(px, E->MinContentWidth()) + E->OuterDeltaX();
    }
    return Row() ? E->CalcWidth() : E->CalcHeight();
}

// False when the line has no item.
bool TFlexLayout::Gather(TFlexLine& FL)
{
    F.CurrentLine()->Align = thLeft;
    for (; Child < Owner->Count(); ++Child) {
        TElement* c = ElementCast(Owner->GetNode(Child));
        if (!c)
            continue;
        if (!c->IsFlexItem()) {
            if (!c->IsText() && DisplayedPositioned(c))
                c->CalcLayout();
            continue;
        }
        c->InnerWidth = 0;
        c->CalcLayout();
        if (!Row() && !Stretches(c))
            FitToContent(c);
        c->FSizeFlags &= ~sfWidthFixed;
        TMeasureUnit unit;
        const float size = MainSizeOf(c, unit);
        const float gap = FL.Items.empty() ? 0 : MainGap;
        if (!FL.Items.empty() && (Wrap == fwWrap || Wrap == fwReverse) && FL.Total + gap + size > M + 0.1f)
            break;
        FL.Total += gap;
        if (!(c->FSizeFlags & sfWidthFixed)) {
            FL.GrowSum += c->Style()->FlexGrow();
            FL.ShrinkSum += c->Style()->FlexShrink();
        }
        FL.Total += size;
        FL.Items.push_back(c);
        FL.Sizes.push_back(size);
        FL.BasisUnits.push_back(unit);
    }
    return !FL.Items.empty();
}

void TFlexLayout::Space(TFlexLine& FL, float& Leading, float& Gap)
{
    const float f = M - FL.Total;
    const float n = float(FL.Items.size());
    Leading = Gap = 0;
    switch (Justify) {
    case jcFlexEnd: Leading = f; break;
    case jcCenter: Leading = std::max(0.0f, f / 2); break;
    case jcSpaceBetween:
        Gap = FL.Items.size() > 1 ? f / (n - 1) : f;
        if (Gap < 0)
            Gap = 0;
        break;
    case jcSpaceAround:
        // Each item gets an equal share around it, half on either side, so
        // the ends keep half a gap, as in CSS and browsers.
        Gap = std::max(0.0f, f / n);
        Leading = Gap / 2;
        break;
    default: break;
    }
    GrowUnit = ShrinkUnit = 0;
    if (FL.GrowSum > 0 && FL.Total < M) {
        GrowUnit = f / FL.GrowSum;
        Leading = Gap = 0;
    }
    if (FL.ShrinkSum > 0 && FL.Total > M) {
        ShrinkUnit = (FL.Total - M) / FL.ShrinkSum;
        Leading = Gap = 0;
    }
    Remaining = FL.Total - M;
}

// CSS's automatic minimum of an item across a row: the smaller of its
// content's minimum and a width it sets, so that an empty item of width
// 300 shrinks to its share of a narrower row.
float AutomaticMinimumWidth(TElement* E)
{
    const float content = E->MinContentWidth();
    TElementStyle* s = E->Style();
    if (E->IsReplacedElement() || E->Flags.Contains(efVertical) || !s->Present(cspWidth))
        return content;
    TMeasure w = s->Width();
    if (w.GetAuto() || w.Relative())
        return content;
    // A box without a flow of its own holds nothing that needs room.
    const float inside = E->SelfFlow ? E->SelfFlow->MinWidth : 0.0f;
    return std::min(content, std::max(0.0f, std::min(w.AsPixels(), inside)));
}

float TFlexLayout::MinimumOf(TElement* E)
{
    if (Row())
        return std::max(E->MinWidth(), ClipsRow(E) ? 0.0f : AutomaticMinimumWidth(E)) + E->OuterDeltaX()
            + E->InnerDeltaX();
    return std::max(E->MinHeight(), E->ContentHeight) + E->OuterDeltaY() + E->InnerDeltaY();
}

void TFlexLayout::Distribute(TFlexLine& FL, bool PercentOnly)
{
    // Items of a known width flex too: with the size flags of box sizing
    // every block of a fixed-width container has one, and items of set
    // widths grow and shrink.
    for (;;) {
        const float before = Remaining;
        for (size_t i = 0; i < FL.Items.size(); ++i) {
            TElement* e = FL.Items[i];
            if ((PercentOnly && FL.BasisUnits[i] != muPercent) || (e->FSizeFlags & sfWidthFixed))
                continue;
            const float old = FL.Sizes[i];
            float size = old;
            if (GrowUnit != 0)
                size += e->Style()->FlexGrow() * GrowUnit;
            if (ShrinkUnit != 0) {
                size -= e->Style()->FlexShrink() * ShrinkUnit;
                const float least = MinimumOf(e);
                if (size < least) {
                    size = least;
                    FL.ShrinkSum -= e->Style()->FlexShrink();
                }
            }
            Remaining -= old - size;
            FL.Sizes[i] = size;
        }
        // Growing raises the remaining towards 0: one pass.
        if (!(Remaining < before))
            return;
        GrowUnit = 0;
        ShrinkUnit = FL.ShrinkSum != 0 ? std::max(0.0f, Remaining / FL.ShrinkSum) : 0;
        if (!(Remaining > 0) || ShrinkUnit == 0)
            return;
    }
}

void TFlexLayout::Place(TFlexLine& FL, float Leading, float Gap, float& CrossSize)
{
    TQzLineInfo& line = *F.CurrentLine();
    const size_t n = FL.Items.size();
    MainPos = Leading;
    if (Justify == jcFlexStart && IsReverse(Dir))
        MainPos = M - FL.Total;
    CrossSize = 0;
    for (size_t k = 0; k < n; ++k) {
        if (k > 0)
            MainPos += MainGap;
        const size_t i = IsReverse(Dir) ? n - 1 - k : k;
        TElement* e = FL.Items[i];
        const float size = FL.Sizes[i];
        TQzLineBlock* b = e->FirstRun();
        if (k == 0)
            line.FirstBox = b;
        if (b)
            b->Line = F.Line;
        if (Row()) {
            e->FOuterRect = { MainPos, F.CurY, MainPos + size, F.CurY + e->CalcHeight() };
            if (b)
                b->Top = e->FOuterRect.Top;
            e->CalcRects();
            if (b)
                b->SetX(MainPos);
            e->CalcBlockSizes();
            e->FOuterRect.Right = MainPos + size;
            e->CalcRects();
            e->CalcFlowLayout(false, true);
        } else {
            const float w = e->CalcWidth();
            e->FOuterRect = { CrossOffset, MainPos, CrossOffset + w, MainPos + size };
            if (b) {
                b->Left = e->FOuterRect.Left;
                b->SetLogicalHeight(e->CalcHeight());
            }
            e->CalcRects();
            if (b)
                b->Top = MainPos;
            e->CalcFlowLayout(false, false);
            CrossSize = std::max(CrossSize, e->CalcWidth());
        }
        MainPos += size + Gap;
        line.Height = std::max(line.Height, e->CalcHeight());
    }
}

TCSSAlignItems TFlexLayout::AlignOf(TElement* E)
{
    TElementStyle* s = E->Style();
    return s && s->Present(cspAlignSelf) ? s->AlignSelf() : Align;
}

// Stretching gives the line's height only to items whose own is auto.
bool HeightSet(TElement* E)
{
    TElementStyle* s = E->Style();
    return s && s->Present(cspHeight) && !s->Height().GetAuto();
}

void TFlexLayout::AlignInRow(TElement* E, float Top, float Height)
{
    const float h = E->CalcHeight();
    TCSSAlignItems align = AlignOf(E);
    if ((align == aiNormal || align == aiStretch) && HeightSet(E))
        align = aiFlexStart;
    switch (align) {
    case aiFlexStart: E->OffsetRects(0, Top - E->FOuterRect.Top); break;
    case aiFlexEnd: E->OffsetRects(0, Top + Height - E->FOuterRect.Bottom); break;
    case aiCenter: E->OffsetRects(0, Top + (Height - h) / 2 - E->FOuterRect.Top); break;
    case aiNormal:
    case aiStretch:
        E->FOuterRect.Bottom = E->FOuterRect.Top + Height;
        F.Lines[size_t(E->FirstRun() ? E->FirstRun()->Line : F.Line)].Align = thCenter;
        E->CalcRects();
        E->CalcFlowLayout(false, false);
        break;
    default: break;
    }
    E->CalcRects();
    if (TQzLineBlock* b = E->FirstRun()) {
        b->Top = E->FOuterRect.Top;
        b->SetLogicalHeight(E->CalcHeight());
    }
}

// An item of a column that is not stretched across is as wide as its
// content, within the container.
void TFlexLayout::FitToContent(TElement* E)
{
    TMeasure w = E->Style()->Width();
    if (E->Style()->Present(cspWidth) && !w.GetAuto())
        return;
    const float dx = E->InnerDeltaX() + E->OuterDeltaX();
    const float fit = std::max(E->MinContentWidth(), std::min(E->MaxContentWidth(), Owner->InnerWidth - dx));
    if (fit >= E->InnerWidth)
        return;
    E->InnerWidth = std::max(0.0f, fit);
    E->FOuterRect.Right = E->FOuterRect.Left + E->InnerWidth + dx;
    E->CalcRects();
    E->CalcFlowLayout(true, true);
}

// Items aligned on their baselines share the one lowest below the line's
// top: each moves down by what its own baseline lacks of it.
void TFlexLayout::AlignBaselines(TFlexLine& FL, float Top)
{
    const auto baseline = [](TElement* E) {
        float y = E->MarginTop + E->BorderTop + E->PaddingTop;
        TFlow* f = E->SelfFlow.get();
        if (f && f->LineCount() > 0 && f->FirstBlock)
            return y + f->Lines[0].Y + f->Lines[0].Ascent;
        TQzFont* font = E->Style()->GetFont();
        return y + (font ? font->Ascent : 0);
    };
    float lowest = 0;
    bool any = false;
    for (TElement* e : FL.Items)
        if (AlignOf(e) == aiBaseLine) {
            lowest = std::max(lowest, baseline(e));
            any = true;
        }
    if (!any)
        return;
    TQzLineInfo& line = *F.CurrentLine();
    for (TElement* e : FL.Items)
        if (AlignOf(e) == aiBaseLine) {
            e->OffsetRects(0, Top + lowest - baseline(e) - e->FOuterRect.Top);
            if (TQzLineBlock* b = e->FirstRun())
                b->Top = e->FOuterRect.Top;
            line.Height = std::max(line.Height, e->FOuterRect.Bottom - Top);
        }
}

void TFlexLayout::AlignInColumn(TElement* E, float CrossSize)
{
    const float w = E->CalcWidth();
    switch (AlignOf(E)) {
    case aiFlexStart: E->OffsetRects(CrossOffset - E->FOuterRect.Left, 0); break;
    case aiFlexEnd: E->OffsetRects(CrossOffset + CrossSize - E->FOuterRect.Right, 0); break;
    case aiCenter: E->OffsetRects(CrossOffset + (CrossSize - w) / 2 - E->FOuterRect.Left, 0); break;
    case aiNormal:
    case aiStretch:
        if (!(E->FSizeFlags & (sfWidthFixed | sfWidthKnown)))
            E->FOuterRect.Right = E->FOuterRect.Left + CrossSize;
        F.CurrentLine()->Align = thCenter;
        break;
    default: break;
    }
    E->CalcRects();
    if (TQzLineBlock* b = E->FirstRun()) {
        b->Left = E->FOuterRect.Left;
        b->LogicalWidth = E->CalcWidth();
    }
}

// A row container taller than its lines shares the extra height out
// evenly and aligns its items again.
void TFlexLayout::SpreadRows()
{
    // Only a height of its own: an auto height still holds the last
    // layout's value here.
    const bool heightSet = Owner->FSizeFlags & (sfHeightFixed | sfHeightKnown);
    if (!(Owner->FSizeFlags & sfWidthKnown) || !heightSet || Owner->InnerHeight <= F.Bottom || Counted == 0)
        return;
    const float extra = (Owner->InnerHeight - F.Bottom) / float(Counted);
    // The lines first, then the items in one pass: a pass over every child
    // for each line grew with lines times items.
    const int lines = std::min(F.Line + 1, F.LineCount());
    std::vector<float> shift(size_t(std::max(lines, 0)));
    float y = 0;
    for (int i = 0; i < lines; ++i) {
        TQzLineInfo& l = F.Lines[size_t(i)];
        if (i > 0)
            y += CrossGap;
        shift[size_t(i)] = y - l.Y;
        l.Y = y;
        l.Height += extra;
        y += l.Height;
    }
    for (int c = 0; c < Owner->Count(); ++c) {
        TElement* e = ElementCast(Owner->GetNode(c));
        if (!e || !e->IsFlexItem() || !e->FirstRun())
            continue;
        const int i = e->FirstRun()->Line;
        if (i < 0 || i >= lines)
            continue;
        const TQzLineInfo& l = F.Lines[size_t(i)];
        e->OffsetRects(0, shift[size_t(i)]);
        AlignInRow(e, l.Y, l.Height);
    }
    F.Bottom = y;
}

bool TFlexLayout::Run()
{
    F.Lines.assign(1, TQzLineInfo {});
    F.Line = 0;
    F.CurY = 0;
    F.Bottom = 0;
    Dir = OS->FlexDirection();
    Wrap = OS->FlexWrap();
    Justify = OS->JustifyContent();
    Align = OS->AlignItems();
    // column-gap lies between the items of a row and the lines of a column,
    // row-gap between the lines of a row and the items of a column. Unset
    // either is normal, 0 here (column-gap's 1em default is that of columns
    // of text).
    if (OS->Present(cspColumnGap)) {
        TMeasure g = OS->ColumnGap();
        (Row() ? MainGap : CrossGap) = g.GetAuto() ? 0 : std::max(0.0f, g.AsPixels());
    }
    if (OS->Present(cspRowGap)) {
        TMeasure g = OS->RowGap();
        (Row() ? CrossGap : MainGap) = g.GetAuto() ? 0 : std::max(0.0f, g.AsPixels());
    }
    if (Row())
        M = Owner->IsFlexItem() ? std::max(Owner->InnerWidth, Owner->MinContentWidth()) : Owner->InnerWidth;
    else
        M = HeightDetermined() ? Owner->InnerHeight : Owner->MaxHeight();
    for (;;) {
        TFlexLine FL;
        const int from = Child;
        if (!Gather(FL))
            break;
        if (F.Line > 0) {
            if (Row()) {
                F.CurY += CrossGap;
                F.CurrentLine()->Y = F.CurY;
            } else
                CrossOffset += CrossGap;
        }
        if (!Row() && !HeightDetermined())
            M = std::max(Owner->InnerHeight, FL.Total);
        float leading = 0, gap = 0, cross = 0;
        Space(FL, leading, gap);
        Distribute(FL, true);
        if (Remaining != 0)
            Distribute(FL, false);
        Place(FL, leading, gap, cross);
        if (Row())
            AlignBaselines(FL, F.CurY);
        else if (Wrap == fwNowrap && (Owner->FSizeFlags & sfWidthKnown))
            // The one line of a column is as wide as the container.
            cross = std::max(cross, Owner->InnerWidth);
        TQzLineInfo& line = *F.CurrentLine();
        for (int c = from; c < Child; ++c) {
            TElement* e = ElementCast(Owner->GetNode(c));
            if (!e || !e->IsFlexItem())
                continue;
            if (Row())
                AlignInRow(e, F.CurY, line.Height);
            else
                AlignInColumn(e, cross);
        }
        if (Row() || line.Align == thCenter)
            ++Counted;
        if (!Row())
            line.Height = std::max(line.Height, 0.0f);
        F.NextLine();
        if (!Row())
            CrossOffset += cross;
    }
    if (F.Line > 0) {
        F.Lines.pop_back();
        --F.Line;
    }
    if (Row()) {
        SpreadRows();
        F.ContentWidth = PixelsToInt(std::round(M));
        F.Bottom = std::max(F.Bottom, F.CurY);
    } else {
        F.Bottom = MainPos;
        TMeasure w = OS->Width();
        F.ContentWidth = w.GetAuto() ? PixelsToInt(std::round(CrossOffset)) : w.AsIntPixels();
    }
    return true;
}

} // namespace

bool TFlow::CalcFlexLines()
{
    if (!Owner || !Owner->Style())
        return true;
    return TFlexLayout(*this).Run();
}

namespace {

bool SameRect(const plat::TRectF& A, const plat::TRectF& B)
{
    return A.Left == B.Left && A.Top == B.Top && A.Right == B.Right && A.Bottom == B.Bottom;
}

// Re-sizes a block and tells whether anything in it changed: lines kept
// for the sizes a box already had hold its blocks as they were laid out.
bool ResizeBlock(TElement& E)
{
    const plat::TRectF rect = E.FOuterRect;
    const float width = E.InnerWidth;
    const bool kept = E.SelfFlow && E.SelfFlow->LinesKept();
    E.CalcBlockSizes();
    return !SameRect(rect, E.FOuterRect) || width != E.InnerWidth
        || (kept && !E.SelfFlow->LinesKept());
}

} // namespace

void TElement::CalcBlockSizes()
{
    const plat::TRectF rect = FOuterRect;
    const float width = InnerWidth;
    bool changed = false;
    const auto forget = [&] {
        if (SelfFlow && (changed || width != InnerWidth || !SameRect(rect, FOuterRect)))
            SelfFlow->ForgetLines();
    };
    const float dx = InnerDeltaX() + OuterDeltaX();
    const float dy = InnerDeltaY() + OuterDeltaY();
    const float left = FOuterRect.Left;
    // The main size of an item of a flex row is the one flex layout gave it.
    TElement* c = ElementCast(FContainer);
    const bool rowItem = IsFlexItem() && c && c != this && c->Style()
        && (c->Style()->FlexDirection() == fdRow || c->Style()->FlexDirection() == fdRowReverse);
    const float given = CalcWidth();
    CalcInnerSize(dx, dy, MinWidth(), MaxWidth());
    if (rowItem)
        InnerWidth = std::max(0.0f, given - dx);
    TBaseElementStyle* s = BaseStyle();
    const TDisplayStyle d = s ? s->Display() : dsInline;
    if ((d == dsInlineBlock || d == dsInlineFlex) && !(FSizeFlags & sfWidthKnown))
        InnerWidth = MaxContentWidth();
    FOuterRect.Left = left;
    FOuterRect.Right = left + InnerWidth + dx;
    if (d == dsInline) {
        forget();
        return;
    }
    // Blocks found in their sizes, and not laid out since, are in them
    // still while this box keeps its own: nested flex boxes would re-size
    // every block below at each level.
    TFlow::TLinesMemo* memo = SelfFlow ? SelfFlow->LinesMemo.get() : nullptr;
    if (memo && memo->Valid && memo->BlocksSized && width == InnerWidth && SameRect(rect, FOuterRect))
        return;
    for (int i = 0; i < Count(); ++i) {
        TElement* child = ElementCast(GetNode(i));
        if (!child || child->IsText())
            continue;
        const TDisplayStyle cd = child->BaseStyle() ? child->BaseStyle()->Display() : dsInline;
        if (child->IsReplacedElement()
            || cd == dsBlock || cd == dsTable || cd == dsTableRow || cd == dsTableRowGroup || cd == dsListItem
            || cd == dsFlex)
            changed = ResizeBlock(*child) || changed;
    }
    forget();
    if (memo && memo->Valid)
        memo->BlocksSized = true;
}

} // namespace qz
