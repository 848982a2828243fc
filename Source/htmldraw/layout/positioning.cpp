// Placing boxes once their sizes are known: in-flow boxes at the block the
// flow gave them, floats beside the earlier floats, relative boxes by their
// offsets, absolute, fixed and running boxes against their containing
// block; the paint origins and point mappings that painting and hit
// testing ask for; and the overflow scroll bars of scrolling boxes.

#include <algorithm>
#include <cmath>

#include "htmldraw/document/document.h"
#include "htmldraw/document/documenthost.h"
#include "htmldraw/element/flow.h"
#include "htmldraw/element/lineblocks.h"
#include "htmldraw/layout/layoutkinds.h"

namespace qz {

using namespace layout;

using enum TQzTextRunFlag;

namespace {



// True only when the side is present and not auto. For an auto side M is overwritten all the same,
// so callers use it only after a true result, and may then try the opposite side with the same M.
// P other than left, right or top reads the bottom side.
bool SideSet(TBaseElementStyle& s, TCSSProperty P, TMeasure& M)
{
    if (!s.Present(P))
        return false;
    M = P == cspLeft ? s.Left() : P == cspRight ? s.Right() : P == cspTop ? s.Top() : s.Bottom();
    return !M.GetAuto();
}

// A side offset in pixels, percentages of Ref.
float SidePixels(TMeasure M, float* Ref)
{
    // M is a copy, so pointing it at Ref leaves the style's own measure alone. Units other than
    // percent keep the parent they came with.
    if (M.FMUnit == muPercent)
        M.Parent = Ref;
    return M.AsPixels();
}


} // namespace

// Climbs to the nearest ancestor that is positioned, floated or transformed; a null result means
// the view holds the box. CalcDrawOrigin applies the same three tests when it sets ACX and ACY.
// The two must agree, or absolute boxes are measured from one box and painted from another.
TElement* layout::AbsoluteContainingBox(TElement* E)
{
    for (TElement* p = E->Parent(); p; p = p->Parent()) {
        TBaseElementStyle* s = p->BaseStyle();
        if (p->IsText() || !s)
            continue;
        if (s->Position() != epStatic || s->Float() != fNone || s->HasTransform())
            // An inline box has no padding box of one piece: its block
            // container stands in.
            return s->Display() == dsInline ? ElementCast(E->FContainer) : p;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// PositionBox

void TElement::PositionBox(TFlow* Flow)
{
    TElementStyle* s = Style();
    if (IsText() || LineBlocks.Count() == 0 || !s)
        return;
    const TDisplayStyle display = s->Display();
    // Replaced elements pass whatever their display. Others need a display that makes one box,
    // since a plain inline is spread over its lines and has no single place.
    if (!IsReplacedElement()
        && !OneOf(display, { dsBlock, dsInlineBlock, dsTable, dsListItem, dsFlex, dsInlineFlex, dsInlineTable }))
        return;
    TQzLineBlock& B = *LineBlocks[0];
    if (Flow) {
        const bool atomic = display == dsInlineBlock || display == dsInlineFlex || display == dsInlineTable;
        // The outer rectangle includes the margin, but the line gives an atomic inline box the top
        // of its border box. With B.Top 40 and MarginTop 6 the outer top becomes 34, which leaves
        // the border at 40. Without a Flow, as in the out-of-flow pass, the box is not moved to
        // its line block first.
        MoveOuterTo(B.Left, atomic ? B.Top - MarginTop : B.Top);
    }
    const TElementPosition pos = s->Position();
    // Comes before the relative offsets, so that these shift the place the float finally got.
    if (s->Float() == fLeft || s->Float() == fRight)
        PositionFloat(Flow);
    // A sticky box's offsets follow the scrolling (StickyShift); on paper
    // it is a relative box.
    if (pos == epRelative && (!s->Sticky || (Document && Document->Paged))) {
        TStyledHTMLNode* c = FContainer;
        TMeasure m;
        float dx = 0, dy = 0;
        // Left wins over right and top over bottom, as for left-to-right
        // text in browsers.
        if (SideSet(*s, cspLeft, m))
            dx = SidePixels(m, c ? &c->InnerWidth : nullptr);
        else if (SideSet(*s, cspRight, m))
            dx = -SidePixels(m, c ? &c->InnerWidth : nullptr);
        if (SideSet(*s, cspTop, m))
            dy = SidePixels(m, c ? &c->InnerHeight : nullptr);
        else if (SideSet(*s, cspBottom, m))
            dy = -SidePixels(m, c ? &c->InnerHeight : nullptr);
        MoveOuterTo(FOuterRect.Left + dx, FOuterRect.Top + dy);
    } else if (OutOfFlowPosition(pos))
        PositionAbsolute();
    // The far edges follow from the inner size again, whatever the moves above did: an inner width
    // of 200 with deltas of 20 and 10 puts Right 230 after Left. CalcRects comes after, once all
    // four edges agree.
    FOuterRect.Right = FOuterRect.Left + InnerWidth + InnerDeltaX() + OuterDeltaX();
    FOuterRect.Bottom = FOuterRect.Top + InnerHeight + InnerDeltaY() + OuterDeltaY();
    CalcRects();
    if (Flags.Contains(efVisible) && Document) {
        ExtendContentBounds();
        if (pos == epFixed)
            Document->FixedBoxes.push_back({ true, FOuterRect });
        if (s->Filter())
            Document->FixedBoxes.push_back({ false, Moved(FOuterRect, RealLeft(), RealTop()) });
        // A sticky box moves over its containing block as the view scrolls.
        if (s->Sticky && FContainer && FContainer != this) {
            // The shift of the present scroll position is taken off again, so the rectangle starts
            // at the place the box has before it sticks.
            const float x = RealLeft() - StickyShift(this, false), y = RealTop() - StickyShift(this, true);
            Document->FixedBoxes.push_back({ false, { x, y, x + FContainer->InnerWidth, y + FContainer->InnerHeight } });
        }
    }
    // The final place goes back into the line block, relative offsets included. The flow must
    // therefore set B anew before another call with a Flow: with left: 10px, a B.Left of 50
    // becomes 60, and a second call on the same block would make it 70.
    B.Left = FOuterRect.Left;
    B.Top = FOuterRect.Top;
}

// Asks the container's float map for a free place, from which L and R come back as the room taken
// at either side, corrects the height twice, then enters the float in the map for those after it.
// PositionBox has already checked that a line block exists, which the last line relies on.
void TElement::PositionFloat(TFlow* Flow)
{
    TStyledHTMLNode* c = FContainer;
    if (!c || c == this)
        return;
    TBlockFloats& map = c->FloatMap();
    TElementStyle* s = Style();
    // Bit 1 of Clear stands for the left side and bit 2 for the right; both may be set.
    const bool clearLeft = s->Clear & 1, clearRight = s->Clear & 2;
    const bool left = s->Float() == fLeft;
    float L = 0, R = 0;
    float y = map.FindPlace(CalcWidth(), FOuterRect.Top, CalcHeight(), this, L, R, clearLeft, clearRight);
    // Never beside and left of the widest earlier float while above its
    // bottom.
    const TBlockSide::TWidest widest = left ? map.LeftSide.LowestFloat() : map.RightSide.LowestFloat();
    // The sides differ. A left float moves down as soon as it starts above the widest float's
    // bottom and that float is wider than L. A right float moves only if it would also reach past
    // that bottom: with Bottom 100, Width 80, R 30 and y 40, a height of 50 ends at 90 and stays,
    // while 70 ends at 110 and moves.
    const bool below = left ? widest.Bottom > y && widest.Width > L
                            : widest.Bottom > y && widest.Width > R && y + CalcHeight() > widest.Bottom;
    if (below) {
        // The lower of the two tops: 100 for a box at 40 and a bottom of 100, but still 120 for a
        // box already at 120.
        const float top = FOuterRect.Top + std::max(0.0f, widest.Bottom - FOuterRect.Top);
        y = map.FindPlace(CalcWidth(), top, CalcHeight(), this, L, R, clearLeft, clearRight);
    }
    // A right float may not cover what the current line already holds. With an inner width of 500,
    // R 0 and a float 120 wide, its left edge would be at 380; if CurX is 400, it drops below the
    // line, to 38 for a line at 20 that is 18 high.
    if (!left && Flow && Flow->CurX > c->InnerWidth - R - CalcWidth()) {
        const TQzLineInfo& line = *Flow->CurrentLine();
        y = std::max(y, line.Y + line.Height);
    }
    const float x = left ? L : c->InnerWidth - R - CalcWidth();
    if (x != FOuterRect.Left || y != FOuterRect.Top)
        MoveOuterTo(x, y);
    // Only after the move, when the rectangle holds the float's final place.
    map.AddFloat(this, Document && Document->Paged);
    LineBlocks[0]->Top = y;
}

// Works out the containing block, then the size, then the static place, and last sets each axis by
// itself: a given side wins, and the static place serves where both sides are absent or auto.
void TElement::PositionAbsolute()
{
    TElementStyle* s = Style();
    TStyledHTMLNode* c = FContainer;
    TQzDocument* doc = Document;
    if (!c || !doc)
        return;
    const int* pm = doc->PageMargins;
    const TElementPosition pos = s->Position();
    TQzLineBlock* B = LineBlocks.Count() > 0 ? LineBlocks[0] : nullptr;
    plat::TRectF CB {};
    // Running boxes get a band as wide as the page that begins pm[3] left of the content. With a
    // page of 800 and pm[3] of 60 it runs from -60 to 740. The heading's band is pm[0] high; every
    // other name gets the lower one, which ends at pm[2] and starts below the footnotes' height.
    if (pos == epRunning) {
        if (s->RunningBlock() == u"heading")
            CB = { -float(pm[3]), 0, doc->PageWidthPixels - float(pm[3]), float(pm[0]) };
        else
            CB = { -float(pm[3]), doc->FootnoteHeight, doc->PageWidthPixels - float(pm[3]), float(pm[2]) };
        if (B)
            B->Top = 0;
    } else if (pos == epFixed) {
        CB = doc->ViewRect;
        if (doc->Paged)
            CB = Moved(CB, float(pm[3]), float(pm[0]));
        CB = Moved(CB, doc->FDocOffsetX, doc->FDocOffsetY);
    } else {
        // The box lies in its containing block's coordinates (see
        // RealLeft): the padding corner of the box that holds it, or the
        // document's origin for the view.
        TElement* holder = AbsoluteContainingBox(this);
        const plat::TRectF p = holder ? holder->PaddingRect() : doc->ViewRect;
        CB = { 0, 0, p.Right - p.Left, p.Bottom - p.Top };
    }
    const bool body = doc->Body() == this;
    const float CW = body ? float(doc->ScaledClientWidth) : CB.Right - CB.Left;
    const float CH = body ? float(doc->ScaledClientHeight) : CB.Bottom - CB.Top;
    // Percentages of the containing block; fixed and running boxes keep
    // the container's content size.
    float refW = pos == epAbsolute ? CB.Right - CB.Left : c->InnerWidth;
    float refH = pos == epAbsolute ? CB.Bottom - CB.Top : c->InnerHeight;

    // The size has to be settled before the sides, because right and bottom subtract CalcWidth and
    // CalcHeight.
    CalcInnerSize(InnerDeltaX() + OuterDeltaX(), InnerDeltaY() + OuterDeltaY(), MinWidth(), MaxWidth());
    // The static place lies in the content box of the container; the box
    // in the padding box of the one that holds it.
    float staticX = 0, staticY = 0;
    if (pos == epAbsolute)
        if (TElement* holder = AbsoluteContainingBox(this)) {
            TStyledHTMLNode* k = c;
            // Adds up the containers between the box and its holder; the holder itself adds only
            // its padding, as coordinates start at its padding corner. A container at 20 with a
            // LeftDelta of 5 inside a holder with 10 of padding gives 35. If the chain ends
            // without meeting the holder, the sum means nothing and is dropped.
            for (; k && k != holder && k->FContainer != k; k = k->FContainer) {
                staticX += k->FOuterRect.Left + k->LeftDelta();
                staticY += k->FOuterRect.Top + k->TopDelta();
            }
            if (k == holder) {
                staticX += holder->PaddingLeft();
                staticY += holder->PaddingTop;
            } else
                staticX = staticY = 0;
        }
    // A fixed box's static place is where the flow would put it, from the
    // view's corner: the offsets of every container up to the root's own.
    if (pos == epFixed && !doc->Paged)
        for (TStyledHTMLNode* k = c; k; k = k->FContainer) {
            staticX += k->FOuterRect.Left + k->LeftDelta();
            staticY += k->FOuterRect.Top + k->TopDelta();
            // The root is its own container: its offsets count once, then the loop must end here
            // or run forever.
            if (k->FContainer == k)
                break;
        }
    TMeasure m;
    if (SideSet(*s, cspLeft, m))
        MoveOuterTo(SidePixels(m, &refW), FOuterRect.Top);
    else if (SideSet(*s, cspRight, m)) {
        const float right = SidePixels(m, &refW);
        float left = CW - right - CalcWidth();
        TMeasure w = s->Width();
        // A replaced box of automatic width that would stick out on the left is held at its right
        // side instead. With CW 300, right 20 and a width of 400, left would be -120; with a
        // MinWidth of 100 it becomes min(0, 280 - 100) = 0. Only a MinWidth above 280 still pushes
        // it below zero.
        if (left < 0 && (!s->Present(cspWidth) || w.GetAuto()) && IsReplacedElement()) {
            FOuterRect.Right = CW - right;
            FOuterRect.Left = std::min(0.0f, FOuterRect.Right - MinWidth());
            CalcRects();
        } else
            MoveOuterTo(left, FOuterRect.Top);
    } else if (B)
        MoveOuterTo(B->Left + staticX, FOuterRect.Top);
    if (SideSet(*s, cspTop, m))
        MoveOuterTo(FOuterRect.Left, SidePixels(m, &refH));
    else if (SideSet(*s, cspBottom, m)) {
        const float bottom = float(m.AsIntPixels());
        MoveOuterTo(FOuterRect.Left, (pos == epFixed ? CB.Bottom : CH) - bottom - CalcHeight());
    } else if (B && staticY != 0)
        MoveOuterTo(FOuterRect.Left, B->Top + staticY);
    (void)CW;
}

// ---------------------------------------------------------------------------
// The positioning pass

namespace {

// Passes no Flow, so PositionBox neither resets the box to its line block nor needs a current
// line.
void PlaceOutOfFlow(TElement* E)
{
    TBaseElementStyle* s = E->BaseStyle();
    if (s && OutOfFlowPosition(s->Position()))
        E->PositionBox(nullptr);
}

void PositionGenerated(TStyledHTMLNode* G)
{
    if (TElement* e = ElementCast(G))
        e->PositionOutOfFlow();
}

// The box goes first, since its generated content may be placed against it.
void PositionStop(TElement* E)
{
    PlaceOutOfFlow(E);
    PositionGenerated(E->Before());
    PositionGenerated(E->After());
}

// Visits the subtree in a loop: only branches that hold out-of-flow boxes
// are entered.
template <class TVisit> void WalkOutOfFlow(TElement* Root, TVisit&& Visit)
{
    // The walk trusts this flag at every level: an out-of-flow box below an element without it is
    // never reached.
    if (!Root->Flags.Contains(efHasOutOfFlowElements))
        return;
    WalkBelow(Root, [&](TQzNode* n) {
        TElement* e = ElementCast(n);
        TBaseElementStyle* s = e ? e->BaseStyle() : nullptr;
        if (!e || e->IsText() || !s || s->Display() == dsNone)
            return TQzWalkStep::Skip;
        // Floats are stops too. PlaceOutOfFlow leaves them where they are, but their generated
        // content may hold boxes to place.
        const bool self = OutOfFlowPosition(s->Position()) || s->Float() != fNone;
        if (!self && !e->Flags.Contains(efHasOutOfFlowElements))
            return TQzWalkStep::Skip;
        Visit(e);
        return e->Flags.Contains(efHasOutOfFlowElements) ? TQzWalkStep::Descend : TQzWalkStep::Skip;
    });
}

} // namespace

// Holders are placed before what they hold, because PositionAbsolute reads the holder's padding
// rectangle and the offsets of the containers on the way.
void TElement::PositionOutOfFlow()
{
    PlaceOutOfFlow(this);
    PositionGenerated(Before());
    WalkOutOfFlow(this, PositionStop);
    PositionGenerated(After());
}

// Does the same from a list made earlier by OutOfFlowStops, without searching the subtree again.
// The list holds plain pointers, so its elements must still exist, and its order must be kept.
void TElement::PositionOutOfFlow(const std::vector<TElement*>& Stops)
{
    PlaceOutOfFlow(this);
    PositionGenerated(Before());
    for (TElement* e : Stops)
        PositionStop(e);
    PositionGenerated(After());
}

// Each element is added before the walk enters it, so holders precede their contents in the list.
std::vector<TElement*> TElement::OutOfFlowStops()
{
    std::vector<TElement*> stops;
    WalkOutOfFlow(this, [&](TElement* E) { stops.push_back(E); });
    return stops;
}

// ---------------------------------------------------------------------------
// Paint origins and point mappings

void TElement::CalcDrawOrigin(TQzDrawInfo& DI)
{
    // Changes DI in place: CX and CY are the origin this box is painted from, ACX and ACY the one
    // for absolute boxes it holds.
    TElementStyle* s = Style();
    if (!s)
        return;
    TQzDocument* doc = Document;
    const TElementPosition pos = s->Position();
    const int* pm = doc ? doc->PageMargins : nullptr;
    TMeasure m;
    if (pos == epAbsolute) {
        TElement* c = ElementCast(FContainer);
        if (c && c != this && c->BaseStyle() && c->BaseStyle()->Display() == dsInline)
            c->CalcDrawOrigin(DI);
        if (SideSet(*s, cspTop, m) || SideSet(*s, cspBottom, m))
            DI.CY = DI.ACY;
        if (SideSet(*s, cspLeft, m) || SideSet(*s, cspRight, m))
            DI.CX = DI.ACX;
    } else if (pos == epFixed && doc) {
        // Cancels the document's offset, so that a fixed box stays put while the rest scrolls.
        DI.CX = -doc->FDocOffsetX;
        DI.CY = doc->Paged ? -float(pm[0]) : -doc->FDocOffsetY;
    } else if (pos == epRunning && doc) {
        const plat::String name = s->RunningBlock();
        if (name == u"heading") {
            DI.CX = -float(pm[3]);
            DI.CY = -float(pm[0]);
        } else if (name == u"footer") {
            DI.CX = -float(pm[3]);
            // The origin is the corner of the page's content, pm[0] below the paper's edge. A page
            // of 1000 with pm[2] 80, pm[0] 60 and no footnotes puts the footer at 860.
            DI.CY = doc->PageHeightPixels - float(pm[2]) - float(pm[0]) + doc->FootnoteHeight;
        } else if (doc->Paged)
            DI.CY = doc->PageHeightPixels - float(pm[2]) - float(pm[0]);
        DI.CY -= doc->FDocOffsetY;
        DI.CX -= doc->FDocOffsetX;
    }
    if (s->Sticky) {
        DI.CX += StickyShift(this, false);
        DI.CY += StickyShift(this, true);
    }
    if (Flags.Contains(efDragMoved) && doc) {
        DI.CX += float(doc->DragX);
        DI.CY += float(doc->DragY);
    }
    // Keep these tests in step with AbsoluteContainingBox. A box that fails them passes on the ACX
    // and ACY it was given, unless it is the root.
    const bool holds = pos != epStatic || s->Float() != fNone || s->HasTransform();
    if (!holds && !Parent()) {
        // The root holds only the view's boxes: they start at its origin.
        DI.ACX = DI.CX;
        DI.ACY = DI.CY;
    } else if (holds && !IsText()) {
        // The padding corner, taken after the sticky and drag shifts so that the absolute boxes
        // inside move along. CX 100, an outer left of 30, a margin of 5 and a border of 2 give
        // 137.
        DI.ACX = DI.CX + FOuterRect.Left + MarginLeft + BorderLeft;
        DI.ACY = DI.CY + FOuterRect.Top + MarginTop + BorderTop;
    }
}

// Turns an origin of the box into that of its content, with scrolling taken off: an outer left of
// 20, a LeftDelta of 5 and an HOffset of 40 move X by -15. Row groups add nothing.
void TElement::AddContentOffset(float& X, float& Y)
{
    if (layout::IsRowGroup(this))
        return;
    X += FOuterRect.Left + LeftDelta();
    Y += FOuterRect.Top + TopDelta() + VDelta;
    if (OverflowData()) {
        X -= float(OverflowData()->HOffset);
        Y -= float(OverflowData()->VOffset);
    }
}

void TElement::PointToLocal(plat::TPointF& P)
{
    if (M().Flags == TQzMatrixFlag::mfIdentity)
        return;
    TQzMatrixData inv = M();
    // A box scaled to nothing has a determinant of 0 and no inverse, so the matrix is reset rather
    // than inverted. Otherwise the point is mapped back: under a scale of 2, (100, 40) becomes
    // (50, 20).
    if (std::abs(inv.Determinant()) < 1e-4f)
        inv.Reset();
    else
        inv.Inverse();
    P = { P.X * inv.m11 + P.Y * inv.m21 + inv.dx, P.X * inv.m12 + P.Y * inv.m22 + inv.dy };
}

// ---------------------------------------------------------------------------
// Overflow scroll bars

namespace {

bool Scrolls(TElementOverflow O)
{
    return O == eoScroll || O == eoAuto;
}

} // namespace

void TElement::UpdateOverflowBars()
{
    TElementStyle* s = Style();
    if (!s)
        return;
    const TElementOverflow ox = s->OverflowX(), oy = s->OverflowY();
    // The scroll data is made once, and only in a document with a control. The flag goes on this
    // box and every ancestor. Data that exists stays when the style stops scrolling; the bars are
    // then merely not visible.
    if ((Scrolls(ox) || Scrolls(oy)) && !OverflowData() && Document && Document->Control) {
        SetOverflowData(std::make_unique<TOverflowData>(this));
        for (TElement* e = this; e; e = e->Parent())
            e->Flags.Include(efHasOverflow);
    }
    if (!OverflowData())
        return;
    TOverflowData& od = *OverflowData();
    // The height inside without a horizontal bar: a layout after the one
    // that showed the bar took the bar's room out of the inner height.
    const float innerHeight = InnerHeight + float(HScrollBarHeight());
    od.VVisible = od.HVisible = false;
    IQzScrollBar* v = od.VBar.get();
    IQzScrollBar* h = od.HBar.get();
    if (Scrolls(oy) && v) {
        v->SetPageSize(0); // so that the new maximum is always accepted
        if (ContentHeight > innerHeight) {
            // Content 500 high in a box of 200 gives a maximum of 500 and a page of 200.
            const int P = std::max(0, int(std::lround(innerHeight)));
            v->SetLargeChange(std::max(1, P));
            v->SetMax(int(std::lround(std::max({ 0.0f, ContentHeight, float(P) }))));
            v->SetPageSize(P);
            od.VVisible = true;
        } else {
            v->SetLargeChange(std::max(1, int(std::lround(innerHeight))));
            // Page and maximum are equal, so there is nothing to scroll; the bar shows only for
            // eoScroll. The width test below tells this idle bar from a working one by Max
            // exceeding PageSize.
            const int max = std::max(0, int(std::lround(CalcHeight())));
            v->SetMax(max);
            v->SetPageSize(max);
            od.VVisible = oy == eoScroll;
        }
    }
    float W = CalcWidth() - OuterDeltaX();
    if (od.VVisible && v && v->Max() > v->PageSize())
        W -= float(v->Thickness());
    if (!h)
        return;
    // One pixel of tolerance keeps rounding from raising a bar: content 300.6 wide in 300 shows
    // none.
    if (ox == eoScroll || (ox == eoAuto && ContentWidth - 1 > W)) {
        h->SetPageSize(0);
        const int cw = int(std::lround(ContentWidth));
        h->SetLargeChange(std::max(0, cw));
        h->SetMax(std::max(0, cw));
        h->SetPageSize(std::max(1, std::min(int(std::lround(CalcWidth())), cw)));
        od.HVisible = true;
        // Content that the horizontal bar's room leaves overflowing scrolls
        // downwards too.
        if (!od.VVisible && v && oy == eoAuto && ContentHeight > innerHeight - float(h->Thickness())) {
            v->SetMax(int(std::lround(ContentHeight)));
            od.VVisible = true;
        }
        if (od.VVisible && v) {
            // Applies also to a vertical bar shown earlier, whose page was set before the
            // horizontal bar took its room.
            const int P = std::max(0, int(std::lround(innerHeight - float(h->Thickness()))));
            v->SetPageSize(P);
            v->SetLargeChange(std::max(1, P));
        }
    } else
        h->SetMax(h->PageSize());
}

void TElement::UpdateScrolledControls()
{
    if (OverflowData())
        OverflowData()->Updatepos();
}

void TElement::UpdateControls()
{
    if (OverflowData())
        OverflowData()->Updatepos();
    for (int i = 0; i < Count(); ++i) {
        TElement* c = ElementCast(GetNode(i));
        TBaseElementStyle* s = c ? c->BaseStyle() : nullptr;
        // Text takes its selected range here.
        if (c && (c->IsText() || (s && s->Display() != dsNone))) {
            // The child updates its own subtree first, so scrolled controls deeper down enter the
            // list ahead of it.
            c->UpdateControls();
            if (Document && c->FollowsScrolling())
                Document->ScrolledControls.push_back(c);
        }
    }
}

void TElement::HideControls()
{
    // Goes through children of any display, unlike UpdateControls, so controls under a box that is
    // now dsNone are reached too.
    for (int i = 0; i < Count(); ++i)
        if (TElement* c = ElementCast(GetNode(i)); c && !c->IsText())
            c->HideControls();
}

} // namespace qz
