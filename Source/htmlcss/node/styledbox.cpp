// The styled node's box: edges from the computed style, the rectangles and
// deltas derived from them, the classification tests and the size flags
// that tell layout which sizes depend on the container.

#include <cmath>
#include <initializer_list>
#include <utility>

#include "htmlcss/node/styledhtmlnode.h"
#include "qzutils/numtext.h"

namespace qz {


namespace {

bool OneOf(TDisplayStyle d, std::initializer_list<TDisplayStyle> set)
{
    for (TDisplayStyle s : set)
        if (d == s)
            return true;
    return false;
}

bool IsPercent(const TMeasure& m)
{
    return m.FMUnit == muPercent;
}

// Takes a border width under 0.0001 in size for exactly 0, so later sums and tests see no border:
// 0.00005 gives 0, 0.5 stays 0.5.
float Width0(float w)
{
    return std::fabs(w) < 0.0001f ? 0 : w;
}

} // namespace

// A node without a style counts as left to right.
bool TStyledHTMLNode::IsRTL() const
{
    return FStyle && FStyle->CalculatedDirection == cdRTL;
}

bool TStyledHTMLNode::Floated() const
{
    return FStyle && FStyle->Float() != fNone;
}

// Static and relative boxes keep their place in the flow. Floats are not counted here; OutofFlow
// adds them.
bool TStyledHTMLNode::PositionedOutOfFlow() const
{
    if (!FStyle)
        return false;
    const TElementPosition p = FStyle->Position();
    return p == epAbsolute || p == epFixed || p == epRunning;
}

// The side's number is the index: 0 top, 1 right, 2 bottom, 3 left. BoxPadding and BoxMargin use
// the same order, and a value outside 0 to 3 would read past the array.
float TStyledHTMLNode::BoxBorder(TBoxSide side)
{
    const float v[] = { BorderTop, BorderRight, BorderBottom, BorderLeft };
    return v[side];
}

// Gives the stored paddings, without the exchange that PaddingLeft and PaddingRight make for
// right-to-left boxes.
float TStyledHTMLNode::BoxPadding(TBoxSide side)
{
    const float v[] = { PaddingTop, FPaddingRight, PaddingBottom, FPaddingLeft };
    return v[side];
}

float TStyledHTMLNode::BoxMargin(TBoxSide side)
{
    const float v[] = { MarginTop, MarginRight, MarginBottom, MarginLeft };
    return v[side];
}

// Rectangles and deltas

float TStyledHTMLNode::PaddingLeft() const
{
    // In a right-to-left box the two stored paddings change places: with 10 stored left and 4
    // right, PaddingLeft gives 4 and PaddingRight 10. Their sum is the same either way, so code
    // that needs just the total reads the fields directly.
    return IsRTL() ? FPaddingRight : FPaddingLeft;
}

float TStyledHTMLNode::PaddingRight() const
{
    return IsRTL() ? FPaddingLeft : FPaddingRight;
}

// Moves X by Value in the reading direction: 100 and 8 give 108 left to right, 92 right to left.
void TStyledHTMLNode::RTLInc(int& X, int Value) const
{
    X = IsRTL() ? X - Value : X + Value;
}

// FOuterRect is the margin box and the one rectangle stored here; the border, padding and inner
// rectangles are worked out from it on each call.
plat::TRectF TStyledHTMLNode::BorderRect() const
{
    const plat::TRectF& r = FOuterRect;
    return { r.Left + MarginLeft, r.Top + MarginTop, r.Right - MarginRight, r.Bottom - MarginBottom };
}

plat::TRectF TStyledHTMLNode::PaddingRect() const
{
    const plat::TRectF b = BorderRect();
    return { b.Left + BorderLeft, b.Top + BorderTop, b.Right - BorderRight, b.Bottom - BorderBottom };
}

// The content box. Scroll bars take their room at the right and bottom edges. For an outer box
// from 0 to 200 with margins 10, borders 1, paddings 5 and a vertical bar of 17, the left edge is
// 10 + 1 + 5 = 16 and the right edge 200 - 17 - 10 - 5 - 1 = 167.
plat::TRectF TStyledHTMLNode::InnerRect()
{
    const plat::TRectF& r = FOuterRect;
    return { r.Left + MarginLeft + BorderLeft + PaddingLeft(), r.Top + MarginTop + BorderTop + PaddingTop,
        r.Right - float(VScrollBarWidth()) - MarginRight - PaddingRight() - BorderRight,
        r.Bottom - float(HScrollBarHeight()) - MarginBottom - BorderBottom - PaddingBottom };
}

// The same rectangle serves whatever line is asked for.
plat::TRectF TStyledHTMLNode::Rects(int Line)
{
    (void)Line;
    return BorderRect();
}

// Both edges of an axis move by the same amount, so the size stays and the derived rectangles
// follow.
void TStyledHTMLNode::OffsetRects(float dx, float dy)
{
    FOuterRect.Left += dx;
    FOuterRect.Right += dx;
    FOuterRect.Top += dy;
    FOuterRect.Bottom += dy;
}

// The width between content box and padding box: scroll bar and paddings. The paddings count where
// the style has some padding property; text has neither.
float TStyledHTMLNode::InnerDeltaX()
{
    if (Flags.Contains(efText))
        return 0;
    float d = float(VScrollBarWidth());
    if (FStyle && FStyle->GeneralProps.Contains(cgPadding))
        d += FPaddingLeft + FPaddingRight;
    return d;
}

float TStyledHTMLNode::InnerDeltaY()
{
    if (Flags.Contains(efText))
        return 0;
    float d = float(HScrollBarHeight());
    if (FStyle && FStyle->GeneralProps.Contains(cgPadding))
        d += PaddingTop + PaddingBottom;
    return d;
}

// The width outside the padding box: margins and borders. Together with InnerDeltaX it makes up
// the difference between content width and outer width.
float TStyledHTMLNode::OuterDeltaX()
{
    if (Flags.Contains(efText) || !FStyle)
        return 0;
    float d = 0;
    if (FStyle->GeneralProps.Contains(cgMargin))
        d += MarginLeft + MarginRight;
    if (FStyle->GeneralProps.Contains(cgBorder))
        d += BorderLeft + BorderRight;
    return d;
}

// Inline boxes add nothing vertically, since in CSS their vertical margins and borders do not make
// a line taller. OuterDeltaX has no such exception.
float TStyledHTMLNode::OuterDeltaY()
{
    if (Flags.Contains(efText) || !FStyle || FStyle->Display() == dsInline)
        return 0;
    float d = 0;
    if (FStyle->GeneralProps.Contains(cgMargin))
        d += MarginTop + MarginBottom;
    if (FStyle->GeneralProps.Contains(cgBorder))
        d += BorderTop + BorderBottom;
    return d;
}

// The distance from the outer left edge to the content, the same sum as in InnerRect. RightDelta
// and BottomDelta also include the scroll bar, which lies on their side.
float TStyledHTMLNode::LeftDelta()
{
    return PaddingLeft() + MarginLeft + BorderLeft;
}

float TStyledHTMLNode::RightDelta()
{
    return PaddingRight() + MarginRight + BorderRight + float(VScrollBarWidth());
}

float TStyledHTMLNode::TopDelta()
{
    return PaddingTop + MarginTop + BorderTop;
}

float TStyledHTMLNode::BottomDelta()
{
    return PaddingBottom + MarginBottom + BorderBottom + float(HScrollBarHeight());
}

// The content box's left edge added to RealLeft, in whole pixels. Halves go to the even neighbour:
// 10.5 gives 10, 11.5 gives 12.
int TStyledHTMLNode::PageX()
{
    return int(numtext::RoundHalfEven(double(RealLeft()) + InnerRect().Left));
}

int TStyledHTMLNode::PageY()
{
    return int(numtext::RoundHalfEven(double(RealTop()) + InnerRect().Top));
}

// Sizes

namespace {
// Returned by MaxWidth and MaxHeight where nothing limits the size. It is 2 to the power 30, exact
// as a float and still within a 32-bit int.
constexpr float kNoLimit = 1073741824.0f;
}

// For a table of fixed width the width acts as a further minimum, as content may make a table
// wider than its width says: min-width 100 with width 300 gives 300. The test reads FSizeFlags, so
// CalcSizeFlags has to run first.
float TStyledHTMLNode::MinWidth()
{
    if (!FStyle)
        return 0;
    float w = FStyle->Present(cspMinWidth) ? float(FStyle->MinWidth().AsIntPixels()) : 0;
    if (FStyle->Display() == dsTable && (FSizeFlags & sfWidthFixed))
        w = std::max(w, float(FStyle->Width().AsIntPixels()));
    return w;
}

float TStyledHTMLNode::MaxWidth()
{
    if (!FStyle || !FStyle->Present(cspMaxWidth))
        return kNoLimit;
    TMeasure m = FStyle->MaxWidth();
    if (m.GetAuto())
        return kNoLimit;
    // A percentage of a container width not yet known has no meaning, so it sets no limit. The
    // container's flags must therefore be up to date.
    if (IsPercent(m) && !(FContainer && (FContainer->FSizeFlags & sfWidthKnown)))
        return kNoLimit;
    return float(m.AsIntPixels());
}

float TStyledHTMLNode::MinHeight()
{
    return FStyle && FStyle->Present(cspMinHeight) ? float(FStyle->MinHeight().AsIntPixels()) : 0;
}

float TStyledHTMLNode::MaxHeight()
{
    if (!FStyle || !FStyle->Present(cspMaxHeight))
        return kNoLimit;
    TMeasure m = FStyle->MaxHeight();
    return m.GetAuto() ? kNoLimit : float(m.AsIntPixels());
}

// Columns to lay the content out in. A count above 1 wins over the column width; with neither
// given there is one column. InnerWidth must have been calculated before the call.
int TStyledHTMLNode::ColumnCount()
{
    if (!FStyle)
        return 1;
    const int n = FStyle->ColumnCount();
    if (n > 1)
        return n;
    TMeasure width = FStyle->ColumnWidth();
    if (width.GetAuto())
        return 1;
    const float w = width.AsPixels();
    const float gap = FStyle->ColumnGap().AsPixels();
    // Not even one column of the wanted width fits. Callers get 0 here, which differs from the 1
    // of a box without columns.
    if (InnerWidth < w)
        return 0;
    // A zero column with no gap would divide by zero: one column then.
    if (gap + w <= 0)
        return 1;
    // n columns have n - 1 gaps between them, so one gap is added to the room before dividing by
    // column plus gap. 620 wide with columns of 200 and gaps of 20 gives 640 / 220 = 2.9, cut to
    // 2.
    return int(std::trunc((InnerWidth + gap) / (gap + w)));
}

int TStyledHTMLNode::StyleHeight()
{
    return FStyle ? FStyle->Height().AsIntPixels() : 0;
}

// Classification

bool TStyledHTMLNode::IsBlock()
{
    return !IsText()
        && OneOf(DisplayOr(dsInline), { dsBlock, dsTable, dsTableRow, dsTableRowGroup, dsListItem, dsFlex });
}

bool TStyledHTMLNode::IsBlockOrInlineBlock()
{
    return !IsText()
        && OneOf(DisplayOr(dsInline),
            { dsBlock, dsInlineBlock, dsTable, dsTableRow, dsTableRowGroup, dsTableCell, dsListItem, dsFlex,
                dsInlineTable });
}

// Tells whether a formatting context starts at this box. TBlockFloats passes floats outward up to
// the first box for which this holds, so a change here changes which blocks flow around a float.
bool TStyledHTMLNode::IsBlockContainer()
{
    if (IsText())
        return false;
    // The root has no outer block to hand anything to, whatever its style says.
    if (!ParentElement())
        return true;
    if (!FStyle)
        return Tag() == u"body";
    return OneOf(FStyle->Display(),
               { dsInlineBlock, dsTable, dsTableRow, dsTableCell, dsFlex, dsInlineFlex, dsInlineTable })
        || PositionedOutOfFlow() || Floated() || FStyle->OverflowX() != eoVisible || FStyle->OverflowY() != eoVisible
        || Tag() == u"body";
}

// Tells whether the box can be the reference for absolutely placed descendants: the root, or a box
// that is positioned, floated or transformed.
bool TStyledHTMLNode::IsAbsoluteContainer()
{
    if (IsText())
        return false;
    if (!ParentElement())
        return true;
    if (!FStyle)
        return false;
    return FStyle->Position() != epStatic || Floated() || FStyle->HasTransform();
}

bool TStyledHTMLNode::OutofFlow() const
{
    return PositionedOutOfFlow() || Floated();
}

// Tells whether the height is left to the content or depends on a height that is. Auto or no
// height says yes and a length says no. A percentage passes the question on to the container: 50%
// inside a box of 300px gives false, inside one of auto height true.
bool TStyledHTMLNode::RelativeHeight()
{
    if (!ParentElement())
        return false;
    if (!FStyle || !FStyle->Present(cspHeight))
        return true;
    TMeasure h = FStyle->Height();
    if (h.GetAuto())
        return true;
    // A node that is its own container would ask itself without end, hence the comparison with
    // this.
    if (IsPercent(h))
        return FContainer && FContainer != this ? FContainer->RelativeHeight() : false;
    return false;
}

// The counterpart for widths. Here an auto width does not settle the matter, since a block in the
// flow takes its container's width and so its container's answer.
bool TStyledHTMLNode::RelativeWidth()
{
    if (!ParentElement())
        return false;
    const auto containerAnswer = [&] { return FContainer && FContainer != this ? FContainer->RelativeWidth() : false; };
    if (FStyle && FStyle->Present(cspWidth)) {
        TMeasure w = FStyle->Width();
        if (!w.GetAuto())
            return IsPercent(w) ? containerAnswer() : false;
    }
    // With an auto width these boxes shrink to their content instead of filling the container.
    if (OutofFlow() || OneOf(DisplayOr(dsInline), { dsInlineBlock, dsInlineFlex, dsInlineTable }))
        return true;
    return containerAnswer();
}

bool TStyledHTMLNode::InFixedContainer()
{
    // The search begins at the node itself and climbs from container to container. A node that is
    // its own container ends the chain; without that test the loop would not stop.
    for (TStyledHTMLNode* e = this; e; e = e->FContainer != e ? e->FContainer : nullptr)
        if (e->FStyle && (e->FStyle->Position() == epFixed || e->FStyle->Position() == epRunning))
            return true;
    return false;
}

bool TStyledHTMLNode::InPositionedContainer()
{
    for (TStyledHTMLNode* e = this; e; e = e->FContainer != e ? e->FContainer : nullptr)
        if (e->PositionedOutOfFlow())
            return true;
    return false;
}

// Side is 0 for the top and 2 for the bottom. Boxes out of the flow and kinds other than blocks,
// rows, row groups and list items keep their margins to themselves.
bool TStyledHTMLNode::CanCollapseMargin(int Side)
{
    if (IsText() || !FStyle || OutofFlow())
        return false;
    if (!OneOf(FStyle->Display(), { dsBlock, dsTableRow, dsTableRowGroup, dsListItem }))
        return false;
    // A margin collapses through any block without a border or padding
    // on that side, set margin or not, but never into the root or out of
    // a box that starts its own formatting context.
    if (!ParentElement() || FStyle->FlowRoot || FStyle->OverflowX() != eoVisible || FStyle->OverflowY() != eoVisible)
        return false;
    // The padding is read from the calculated field, so the box edges must be up to date before
    // this is asked.
    if (Side == 0)
        return FStyle->BorderTopStyle() == lsNone && PaddingTop == 0;
    if (Side == 2)
        return FStyle->BorderBottomStyle() == lsNone && PaddingBottom == 0;
    return true;
}

// Sides count from 0 at the top clockwise to 3 at the left. An auto margin does not count as a
// margin. Flex boxes are accepted here, though CanCollapseMargin refuses them.
bool TStyledHTMLNode::HasMargin(int Side)
{
    if (IsText() || !FStyle || OutofFlow())
        return false;
    if (!OneOf(FStyle->Display(), { dsBlock, dsTableRow, dsTableRowGroup, dsListItem, dsFlex }))
        return false;
    switch (Side) {
    case 0: return !FStyle->MarginTop().GetAuto();
    case 1: return !FStyle->MarginRight().GetAuto();
    case 2: return !FStyle->MarginBottom().GetAuto();
    case 3: return !FStyle->MarginLeft().GetAuto();
    default: return true;
    }
}

// Tree navigation

TStyledHTMLNode* TStyledHTMLNode::NearestBlockParent()
{
    // Inline ancestors are passed over; the first one with some other display is taken, table
    // cells and inline blocks included. Null when there is none.
    for (TStyledHTMLNode* p = ParentElement(); p; p = p->ParentElement())
        if (p->DisplayOr(dsInline) != dsInline)
            return p;
    return nullptr;
}

// Climbs the container chain, starting above this node, to the first box that starts a formatting
// context.
TStyledHTMLNode* TStyledHTMLNode::BlockContainer()
{
    TStyledHTMLNode* e = FContainer;
    while (e) {
        if (e->IsBlockContainer())
            return e;
        // The chain ends in a node that contains itself; going on would repeat it for ever.
        if (e->FContainer == e)
            break;
        e = e->FContainer;
    }
    return nullptr;
}

// The nearest ancestor that is positioned or floated. Without one it is the topmost ancestor, and
// for a node without a parent the node itself, so the result is not null.
TStyledHTMLNode* TStyledHTMLNode::AbsoluteContainer()
{
    TStyledHTMLNode* top = this;
    for (TStyledHTMLNode* p = ParentElement(); p; p = p->ParentElement()) {
        if (p->FStyle && (p->FStyle->Position() != epStatic || p->Floated()))
            return p;
        top = p;
    }
    return top;
}

namespace {

// Elements count even when they have no content. Text counts when it is visible and more than
// white space, so the line break before a first paragraph does not hide that paragraph from
// FirstNonEmptyChild.
bool NonEmptyChild(TStyledHTMLNode& e)
{
    if (!e.IsText())
        return true;
    return e.Visible() && !plat::Trim(e.Content()).empty();
}

} // namespace

TStyledHTMLNode* TStyledHTMLNode::FirstNonEmptyChild()
{
    // Children that are not styled nodes fail the cast and are skipped.
    for (int i = 0; i < Count(); ++i)
        if (auto* e = dynamic_cast<TStyledHTMLNode*>(TQzNode::GetNode(i)); e && NonEmptyChild(*e))
            return e;
    return nullptr;
}

TStyledHTMLNode* TStyledHTMLNode::LastNonEmptyChild()
{
    for (int i = Count() - 1; i >= 0; --i)
        if (auto* e = dynamic_cast<TStyledHTMLNode*>(TQzNode::GetNode(i)); e && NonEmptyChild(*e))
            return e;
    return nullptr;
}

// The nearest lang attribute, beginning at the node itself. An empty one is passed over like a
// missing one, and English is assumed when no ancestor has any.
plat::String TStyledHTMLNode::Lang() const
{
    for (const TQzNode* n = this; n; n = n->Parent())
        if (const plat::String& v = n->GetAttribute(u"lang"); !v.empty())
            return v;
    return u"en";
}

bool TStyledHTMLNode::SameLine(TStyledHTMLNode& E)
{
    return E.FContainer == FContainer && E.StartLine() <= EndLine() && StartLine() <= E.EndLine();
}

// The background an inline node is painted on: its own, or that of the nearest ancestor with one,
// up to and including the first box that is not inline. Beyond that box the search stops with 0.
uint32_t TStyledHTMLNode::BackgroundColor()
{
    for (TStyledHTMLNode* e = this; e; e = e->ParentElement()) {
        if (e->FStyle && e->FStyle->BackgroundPresent())
            return e->FStyle->BackgroundColor();
        if (e->DisplayOr(dsInline) != dsInline)
            break;
    }
    return 0;
}

// Containers

void TStyledHTMLNode::CalcContainer()
{
    // The container is the nearest ancestor that is not inline, or is floated. Failing that it is
    // the topmost ancestor, which for a node without a parent is the node itself. Loops over
    // FContainer rely on this self-reference as their end.
    TStyledHTMLNode* found = nullptr;
    TStyledHTMLNode* top = this;
    for (TStyledHTMLNode* p = ParentElement(); p; p = p->ParentElement()) {
        if (p->DisplayOr(dsInline) != dsInline || p->Floated()) {
            found = p;
            break;
        }
        top = p;
    }
    if (!found)
        found = top;
    // ContainerChanged is called for a real change alone, so repeating the calculation on an
    // unchanged tree has no further effect.
    if (found != FContainer) {
        FContainer = found;
        ContainerChanged();
    }
}

// Marks this node and its containers, up to and including the first of fixed width. That one does
// not change with its content, so nothing further out needs the mark.
void TStyledHTMLNode::GrowtoContainer()
{
    for (TStyledHTMLNode* e = this; e;) {
        const bool fixed = e->FSizeFlags & sfWidthFixed;
        e->FSizeFlags |= sfGrowToContainer;
        if (fixed || !e->FContainer || e->FContainer == e)
            break;
        e = e->FContainer;
    }
}

// Box edges

void TStyledHTMLNode::CalcBoxEdges()
{
    if (!FStyle)
        return;
    TBaseElementStyle& s = *FStyle;
    const TCSSGeneralProperties& g = s.GeneralProps;
    // Left and right margins are read here unless the style has relative ones, which need a
    // container width. Rows, row groups and cells take no margins in CSS. The top and bottom
    // margins are not read from the style in this method.
    if (g.Contains(cgMargin) && !s.RelativeProps.Contains(cgMargin)
        && !OneOf(s.Display(), { dsTableRow, dsTableRowGroup, dsTableCell })) {
        MarginRight = s.MarginRightPx();
        MarginLeft = s.MarginLeftPx();
    }
    // Relative paddings count as 0 for now; CalcRelativeBoxEdges reads them once CalcSizeFlags
    // runs. The test is for the whole group, so the four sides wait together.
    if (!g.Contains(cgPadding) || s.RelativeProps.Contains(cgPadding))
        PaddingTop = FPaddingRight = PaddingBottom = FPaddingLeft = 0;
    else {
        PaddingTop = s.PaddingTopPx();
        FPaddingRight = s.PaddingRightPx();
        PaddingBottom = s.PaddingBottomPx();
        FPaddingLeft = s.PaddingLeftPx();
    }
    if (!g.Contains(cgBorder))
        BorderTop = BorderRight = BorderBottom = BorderLeft = 0;
    else {
        BorderTop = Width0(s.BorderTopWidthPx());
        BorderRight = Width0(s.BorderRightWidthPx());
        BorderBottom = Width0(s.BorderBottomWidthPx());
        BorderLeft = Width0(s.BorderLeftWidthPx());
    }
    // Vertical text is laid out with its axes exchanged: top trades with left and bottom with
    // right. A top padding of 10 and a left one of 4 become top 4 and left 10. From here on the
    // fields no longer match the style's side names.
    if (Flags.Contains(efVertical)) {
        std::swap(MarginTop, MarginLeft);
        std::swap(MarginBottom, MarginRight);
        std::swap(PaddingTop, FPaddingLeft);
        std::swap(PaddingBottom, FPaddingRight);
        std::swap(BorderTop, BorderLeft);
        std::swap(BorderBottom, BorderRight);
    }
}

void TStyledHTMLNode::CalcRelativeBoxEdges()
{
    if (!FStyle)
        return;
    // Border widths take no percentages (RelativeProps holds margins and
    // paddings only): the paddings alone are read again.
    TBaseElementStyle& s = *FStyle;
    if (s.RelativeProps.Contains(cgPadding)) {
        PaddingTop = s.PaddingTopPx();
        FPaddingRight = s.PaddingRightPx();
        PaddingBottom = s.PaddingBottomPx();
        FPaddingLeft = s.PaddingLeftPx();
        // The values just read have the style's sides, so they need the exchange again; the one in
        // CalcBoxEdges moved zeros.
        if (Flags.Contains(efVertical)) {
            std::swap(PaddingTop, FPaddingLeft);
            std::swap(PaddingBottom, FPaddingRight);
        }
    }
}

void TStyledHTMLNode::CalcRects()
{
    // Gets the content size by taking everything around it off the full size. A CalcWidth of 300
    // with no bar, margins of 10, paddings of 5 and borders of 1 on both sides leaves 300 - 20 -
    // 10 - 2 = 268. Without a style just the scroll bars come off.
    InnerWidth = CalcWidth() - float(VScrollBarWidth());
    InnerHeight = CalcHeight() - float(HScrollBarHeight());
    if (!FStyle)
        return;
    const TCSSGeneralProperties& g = FStyle->GeneralProps;
    // A cell's margins take no room, so they are not subtracted.
    if (g.Contains(cgMargin) && FStyle->Display() != dsTableCell) {
        InnerWidth -= MarginLeft + MarginRight;
        InnerHeight -= MarginTop + MarginBottom;
    }
    if (g.Contains(cgPadding)) {
        InnerWidth -= FPaddingLeft + FPaddingRight;
        InnerHeight -= PaddingTop + PaddingBottom;
    }
    if (g.Contains(cgBorder)) {
        InnerWidth -= BorderLeft + BorderRight;
        InnerHeight -= BorderTop + BorderBottom;
    }
}

// Size flags

void TStyledHTMLNode::CalcSizeFlags(bool Reset)
{
    // Works out two kinds of bits per size. Fixed says that the size does not hang on the
    // container, Known that it can be worked out now, perhaps from a known container. The
    // container's flags are read here, so containers must be done before their contents. Bits are
    // mostly added to those present; without Reset, earlier ones stay.
    if (!FStyle || FStyle->Display() == dsNone)
        return;
    TBaseElementStyle& s = *FStyle;
    CalcRelativeBoxEdges();
    TStyledHTMLNode* c = FContainer ? FContainer : this;
    // A node that is its own container is the root. Its width is given from outside, so it starts
    // as fixed and known; its height gets no such start.
    const bool root = c == this;
    if (Reset)
        FSizeFlags = root ? sfWidthFixed | sfWidthKnown : 0;
    // A width set by the user holds whatever the style says.
    if (UserWidth() != 0)
        FSizeFlags |= sfWidthFixed | sfWidthKnown;
    // Read after the reset above because for the root c is this node, and CW must see the bits it
    // was just given.
    const bool CW = c->FSizeFlags & sfWidthKnown;
    const bool CH = c->FSizeFlags & sfHeightKnown;
    // Replaced inline elements such as images obey width and height, unlike other inline boxes, so
    // they go through the inline-block branches.
    TDisplayStyle kind = s.Display();
    if (kind == dsInline && IsReplacedElement())
        kind = dsInlineBlock;

    const auto set = [&](int id, TMeasure m) { return s.Present(id) && !m.GetAuto(); };
    // A length is looked up only where the style holds it: most boxes set
    // none of these, and each look-up searches the style.
    const auto given = [&](int id, TMeasure& M, TMeasure (TBaseElementStyle::*Get)()) {
        if (!s.Present(id))
            return false;
        M = (s.*Get)();
        return !M.GetAuto();
    };
    // These cover both axes at once: a relative top margin also sends the horizontal sides through
    // boxBits.
    const bool relMargins = s.RelativeProps.Contains(cgMargin);
    const bool relPaddings = s.RelativeProps.Contains(cgPadding);
    const bool hasMargins = s.GeneralProps.Contains(cgMargin);
    const bool hasPaddings = s.GeneralProps.Contains(cgPadding);
    // Bits for the margins and paddings of one axis (margin, margin,
    // padding, padding); an auto margin counts as not set.
    const auto boxBits
        = [&](std::initializer_list<std::pair<int, TMeasure>> sides, uint32_t both, uint32_t known, bool canKnow) {
              // The order of the list matters: the first two entries must be the margins, which
              // are tested apart from the paddings below.
              const auto* side = sides.begin();
              bool anySet = false, anyPercent = false;
              for (const auto& [id, m] : sides) {
                  anySet = anySet || set(id, m);
                  anyPercent = anyPercent || IsPercent(m);
              }
              // Two set margins with no percentage among the four sides do not depend on the
              // container, even if the style has relative edges on the other axis.
              const bool fixedMargins
                  = set(side[0].first, side[0].second) && set(side[1].first, side[1].second) && !anyPercent;
              // A left margin of 5% fails all three tests: the edges then become known if the
              // container's width is, and get no bit otherwise.
              if (!(relMargins || relPaddings) || !anySet || fixedMargins)
                  FSizeFlags |= both;
              else if (canKnow)
                  FSizeFlags |= known;
          };

    // Width.
    if (kind == dsInline) {
        // An inline box is as wide as its content, whatever the container. Only percentages in its
        // margins or paddings tie its edges to the container.
        FSizeFlags |= sfWidthFixed | sfWidthKnown;
        const bool pct = (hasMargins && (IsPercent(s.MarginLeft()) || IsPercent(s.MarginRight())))
            || (relPaddings && (IsPercent(s.PaddingLeft()) || IsPercent(s.PaddingRight())));
        if (pct) {
            if (CW)
                FSizeFlags |= sfHEdgesKnown;
        } else
            FSizeFlags |= sfHEdgesFixed | sfHEdgesKnown;
    } else if (kind == dsTableRow || kind == dsTableRowGroup)
        FSizeFlags = c->FSizeFlags;
    else if (kind != dsNone && kind <= dsInlineTable) {
        // Rows and row groups were dealt with above by copying the container's flags whole. The
        // range test before this relies on the order of the display values, so a new kind has to
        // be placed with care.
        TMeasure w, mn, mx;
        const bool wSet = given(cspWidth, w, &TBaseElementStyle::Width);
        const bool mnSet = given(cspMinWidth, mn, &TBaseElementStyle::MinWidth);
        const bool mxSet = given(cspMaxWidth, mx, &TBaseElementStyle::MaxWidth);
        if (wSet) {
            // A length settles the width except in a cell, whose final width depends on the
            // columns of its table. A cell with width 120px is therefore known when the container
            // is, but gets no fixed bit from this.
            if (!IsPercent(w) && kind != dsTableCell)
                FSizeFlags |= sfWidthFixed | sfWidthKnown;
            else if (CW)
                FSizeFlags |= sfWidthKnown;
        } else if (mnSet && mxSet && mn.FMUnit == mx.FMUnit && mn.FValue == mx.FValue) {
            // Equal limits leave one possible width: min-width and max-width of 200px act like
            // width 200px. Unit and value are compared as they stand, with no conversion between
            // units.
            if (!IsPercent(mn))
                FSizeFlags |= sfWidthFixed | sfWidthKnown;
            else if (CW)
                FSizeFlags |= sfWidthKnown;
        }
        // The position decides what else can settle the width. An absolute or fixed box with both
        // left and right set spans a known container; a running one is treated as fixed, and its
        // earlier bits are replaced.
        const TElementPosition pos = s.Position();
        const bool containerFlex = c != this && c->FStyle && OneOf(c->FStyle->Display(), { dsFlex, dsInlineFlex });
        // A block in the flow fills its container and so inherits what is known of the width.
        // Floats shrink to their content and flex items are sized by the flex layout, so both are
        // left out.
        if (CW && OneOf(kind, { dsBlock, dsListItem, dsFlex }) && !Floated() && (pos == epStatic || pos == epRelative)
            && !containerFlex) {
            // Fixedness is handed down as well: from a root of fixed width it reaches nested
            // blocks one level at a time.
            FSizeFlags |= sfWidthKnown;
            if (c->FSizeFlags & sfWidthFixed)
                FSizeFlags |= sfWidthFixed;
        } else if (CW && (pos == epAbsolute || pos == epFixed) && set(cspLeft, s.Left()) && set(cspRight, s.Right()))
            FSizeFlags |= sfWidthKnown;
        else if (pos == epRunning)
            FSizeFlags = sfWidthFixed | sfWidthKnown;
        // A percentage limit gets no fixed bit, and no bit at all while the container's width is
        // unknown, the case in which MaxWidth reports no limit.
        if (mnSet)
            FSizeFlags |= IsPercent(mn) ? (CW ? sfMinWidthKnown : 0) : sfMinWidthFixed | sfMinWidthKnown;
        if (mxSet)
            FSizeFlags |= IsPercent(mx) ? (CW ? sfMaxWidthKnown : 0) : sfMaxWidthFixed | sfMaxWidthKnown;
        // With no margin or padding of the container's size the sides
        // need not be looked up: both bits hold.
        if (!(relMargins || relPaddings))
            FSizeFlags |= sfHEdgesFixed | sfHEdgesKnown;
        else
            boxBits({ { cspMarginLeft, s.MarginLeft() }, { cspMarginRight, s.MarginRight() },
                        { cspPaddingLeft, s.PaddingLeft() }, { cspPaddingRight, s.PaddingRight() } },
                sfHEdgesFixed | sfHEdgesKnown, sfHEdgesKnown, CW);
    }

    // Height.
    if (kind == dsInline) {
        FSizeFlags |= 0xF300;
        const bool pct = (hasMargins && (IsPercent(s.MarginTop()) || IsPercent(s.MarginBottom())))
            || (hasPaddings && (IsPercent(s.PaddingTop()) || IsPercent(s.PaddingBottom())));
        if (pct) {
            if (CH)
                FSizeFlags |= sfVEdgesKnown;
        } else
            FSizeFlags |= sfVEdgesFixed | sfVEdgesKnown;
    } else if (OneOf(kind,
                   { dsBlock, dsInlineBlock, dsTable, dsTableCell, dsListItem, dsFlex, dsInlineFlex, dsInlineTable })) {
        TMeasure h, mn, mx;
        // A block does not fill its container's height as it does the width. A height of 50% in a
        // container of unknown height thus adds no bit, and the content decides.
        if (given(cspHeight, h, &TBaseElementStyle::Height)) {
            if (!IsPercent(h))
                FSizeFlags |= sfHeightFixed | sfHeightKnown;
            else if (CH)
                FSizeFlags |= sfHeightKnown;
        }
        const bool mnSet = given(cspMinHeight, mn, &TBaseElementStyle::MinHeight);
        const bool mxSet = given(cspMaxHeight, mx, &TBaseElementStyle::MaxHeight);
        // As with the width, equal limits pin the height.
        if (mnSet && mxSet && mn.FMUnit == mx.FMUnit && mn.FValue == mx.FValue) {
            if (!IsPercent(mn))
                FSizeFlags |= sfHeightFixed | sfHeightKnown;
            else if (CH)
                FSizeFlags |= sfHeightKnown;
        }
        const TElementPosition pos = s.Position();
        // Top and bottom together span the container, which gives the height once the container's
        // is known.
        if (CH && (pos == epAbsolute || pos == epFixed) && set(cspTop, s.Top()) && set(cspBottom, s.Bottom()))
            FSizeFlags |= sfHeightKnown;
        if (mnSet)
            FSizeFlags |= IsPercent(mn) ? (CH ? sfMinHeightKnown : 0) : sfMinHeightFixed | sfMinHeightKnown;
        if (mxSet)
            FSizeFlags |= IsPercent(mx) ? (CH ? sfMaxHeightKnown : 0) : sfMaxHeightFixed | sfMaxHeightKnown;
        if (!(relMargins || relPaddings))
            FSizeFlags |= sfVEdgesFixed | sfVEdgesKnown;
        else
            boxBits({ { cspMarginTop, s.MarginTop() }, { cspMarginBottom, s.MarginBottom() },
                        { cspPaddingTop, s.PaddingTop() }, { cspPaddingBottom, s.PaddingBottom() } },
                sfVEdgesFixed | sfVEdgesKnown, sfVEdgesKnown, CH);
    }
}

// Floats

TBlockFloats& TStyledHTMLNode::FloatMap()
{
    // Made on first use and owned by the node's rare data. Callers that merely ask use
    // FloatMapOrNil, which lets a node without floats stay without a map.
    std::unique_ptr<TBlockFloats>& m = Rare().FloatMap;
    if (!m)
        m = std::make_unique<TBlockFloats>(this);
    return *m;
}

// An empty map answers every question as no map does. Most blocks of a
// page with floats lie beside none of them, and each of their children
// would take over an empty map in turn, so none is kept.
void TStyledHTMLNode::InheritFloatMap()
{
    // FindRare looks without creating, so a node with no rare data does not get it merely by
    // asking. An existing map is refilled in place, and dropped if the container has nothing to
    // pass on.
    if (TRare* r = FindRare(); r && r->FloatMap) {
        r->FloatMap->Clear();
        r->FloatMap->InheritFromContainer();
        if (r->FloatMap->Empty())
            r->FloatMap.reset();
        return;
    }
    // Filled on the stack first and moved into the node if a band came over. The map's Owner is
    // this node in both places, so the move leaves it valid.
    TBlockFloats m(this);
    m.InheritFromContainer();
    if (!m.Empty())
        Rare().FloatMap = std::make_unique<TBlockFloats>(std::move(m));
}

// LastElement is part of the layout's calling convention; a side's clear
// position does not depend on it.
float TStyledHTMLNode::GetLeftClearTop(TStyledHTMLNode* LastElement) const
{
    (void)LastElement;
    // No map means no floats on either side, and the side is clear from 0, just as ClearTop
    // answers for an empty side.
    const TBlockFloats* m = FloatMapOrNil();
    return m ? m->LeftSide.ClearTop() : 0;
}

float TStyledHTMLNode::GetRightClearTop(TStyledHTMLNode* LastElement) const
{
    (void)LastElement;
    const TBlockFloats* m = FloatMapOrNil();
    return m ? m->RightSide.ClearTop() : 0;
}

} // namespace qz
