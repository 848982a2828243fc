/*
 * Turns an svg element's attributes into style entries, a view box and an aspect rule, gives the
 * page's layout a size for it, and paints its children through one matrix. HasIntrinsicSize
 * answers the box pass, and ViewBoxMatrix then maps the view box into the box that results. Draw
 * has two routes to PaintContent: an outermost svg goes through the base class and
 * DrawInnerElements, a nested one computes its own viewport and goes there directly. PaintContent
 * stores the matrix it used, and PointToLocal later inverts that same matrix, so hit testing
 * follows the last painting.
 */
#include "qzsvg/svgroot.h"

#include <algorithm>
#include <cmath>

#include "htmldraw/document/document.h"
#include "htmldraw/element/flow.h"
#include "qzsvg/svgforeign.h"
#include "qzsvg/svgimage.h"

namespace qz {

namespace {

// Numbers of an attribute such as viewBox: separated by blanks and commas,
// exponents allowed. Stops at the first text that is no number.
std::vector<float> ReadNumbers(plat::StringView s)
{
    std::vector<float> out;
    size_t i = 0;
    const size_t n = s.size();
    while (i < n) {
        // Control characters count as blanks too, and a run of commas is skipped as one separator.
        while (i < n && (s[i] <= u' ' || s[i] == u','))
            ++i;
        if (i >= n)
            break;
        std::string num;
        size_t j = i;
        // A sign also starts a new number without any separator: "10-5" gives 10 and then -5.
        if (j < n && (s[j] == u'+' || s[j] == u'-'))
            num += char(s[j++]);
        bool digits = false;
        while (j < n && ((s[j] >= u'0' && s[j] <= u'9') || s[j] == u'.')) {
            digits = true;
            num += char(s[j++]);
        }
        // The exponent is read ahead with k and taken over only when a digit follows. In "2em" the
        // e has none, so j stays on it: 2 is stored, and the next round finds no digit there and
        // ends the list.
        if (digits && j < n && (s[j] == u'e' || s[j] == u'E')) {
            size_t k = j + 1;
            std::string e = "e";
            if (k < n && (s[k] == u'+' || s[k] == u'-'))
                e += char(s[k++]);
            bool ed = false;
            while (k < n && s[k] >= u'0' && s[k] <= u'9') {
                ed = true;
                e += char(s[k++]);
            }
            if (ed) {
                num += e;
                j = k;
            }
        }
        if (!digits)
            break;
        out.push_back(std::strtof(num.c_str(), nullptr));
        i = j;
    }
    return out;
}

// A size of the page's layout from a view box's aspect: whole pixels, none
// below 0 or past what layout measures (a view box of 1e21 units is a
// number, not a size anyone can show).
int LayoutSize(double V)
{
    constexpr double kMax = 1 << 24;
    // Written as a negated comparison so that NaN also ends up as 0.
    if (!(V > 0))
        return 0;
    // The limit is applied before the cast, because converting a double beyond the range of int is
    // undefined.
    return int(std::trunc(std::min(V, kMax)));
}

TSVGAlign AlignOf(plat::StringView s)
{
    if (s == u"min")
        return saMin;
    if (s == u"max")
        return saMax;
    return saMid;
}

// The share of the free room that goes before the content. Room is negative when slice makes the
// content larger than the viewport, and the result then shifts it out past the left or top edge.
float Place(TSVGAlign A, float Room)
{
    switch (A) {
    case saMin: return 0;
    case saMax: return Room;
    default: return Room / 2;
    }
}

} // namespace

TQzMatrixData ViewBoxMatrix(const plat::TRectF& ViewBox, float Width, float Height, TPreserveAspectRatio Aspect,
    TSVGAlign AlignX, TSVGAlign AlignY)
{
    TQzMatrixData m;
    const float vw = ViewBox.Right - ViewBox.Left, vh = ViewBox.Bottom - ViewBox.Top;
    if (vw <= 0 || vh <= 0)
        return m;
    // With a view box of 100 x 50 in a viewport of 200 x 200 the scales are 2 and 4. Meet takes 2,
    // which leaves 100 of height free, so saMid moves the content down by 50. Slice takes 4, which
    // makes the content 400 wide, so saMid moves it left by 100.
    float sx = Width / vw, sy = Height / vh;
    if (Aspect == paMeet)
        sx = sy = std::min(sx, sy);
    else if (Aspect == paSlice)
        sx = sy = std::max(sx, sy);
    // The order matters: the view box's corner goes to the origin first, so that the scale leaves
    // it there, and the alignment comes last because its room is measured in viewport units.
    m.Translate(-ViewBox.Left, -ViewBox.Top);
    m.Scale(sx, sy);
    if (Aspect != paNone)
        m.Translate(Place(AlignX, Width - vw * sx), Place(AlignY, Height - vh * sy));
    return m;
}

TSVGElement::TSVGElement()
{
    // The base made its style before this class could answer the SVG one.
    CreateStyle();
}

TQzNodeClass TSVGElement::ClassType() const
{
    return ElementClassOf<TSVGElement>();
}

TElementStyleClass TSVGElement::GetStyleClass()
{
    return ElementStyleClass<TSVGElementStyle>();
}

TQzNodeClass TSVGElement::GetElementClass(plat::StringView Tag, TQzNode* ARoot)
{
    // Text right inside svg is no content.
    if (Tag.empty())
        return nullptr;
    // An a inside svg gets the SVG class here, before the base lookup can answer for the tag.
    if (plat::SameTextASCII(Tag, u"a"))
        return ElementClassOf<TSVGAElement>();
    return TElement::GetElementClass(Tag, ARoot);
}

void TSVGElement::ParseAttribute(plat::StringView Param, plat::StringView Value)
{
    static constexpr plat::StringView kPresentation[] = { u"display", u"fill", u"fill-opacity", u"font-size",
        u"opacity", u"shape-rendering", u"stroke", u"stroke-width", u"stroke-opacity", u"stroke-linejoin",
        u"stroke-linecap", u"transform", u"text-anchor", u"fill-rule", u"stroke-dasharray", u"font-weight",
        u"font-style", u"visibility" };
    // The names are compared exactly and in lower case, so Param has to arrive in lower case,
    // viewbox and preserveaspectratio included. Presentation attributes become style entries, and
    // x and y are entered as left and top.
    if (std::find(std::begin(kPresentation), std::end(kPresentation), Param) != std::end(kPresentation))
        AddVirtualCSS2(Param, Value);
    else if (Param == u"font-family")
        AddVirtualCSS2(u"font-family", u"'" + plat::String(Value) + u"'");
    else if (Param == u"preserveaspectratio") {
        const plat::String v = plat::LowerCaseASCII(plat::Trim(plat::String(Value)));
        // Both axes start from the middle, so a value that names no alignment, such as "slice"
        // alone, is centred and keeps nothing from an earlier value.
        AlignX = AlignY = saMid;
        if (v.starts_with(u"none"))
            PreserveAspect = paNone;
        else {
            PreserveAspect = v.ends_with(u"slice") ? paSlice : paMeet;
            // x<min|mid|max>y<min|mid|max>
            if (v.size() >= 8 && v[0] == u'x' && v[4] == u'y') {
                // "xMinYMax slice" is lower case by now: characters 1 to 3 are "min" and 5 to 7
                // are "max", which gives saMin, saMax and paSlice.
                AlignX = AlignOf(plat::StringView(v).substr(1, 3));
                AlignY = AlignOf(plat::StringView(v).substr(5, 3));
            }
        }
    } else if (Param == u"viewbox") {
        const std::vector<float> n = ReadNumbers(Value);
        // The attribute gives a corner and a size, the field keeps edges: "10 20 100 50" becomes
        // 10, 20, 110, 70. Numbers after the fourth are ignored. On a bad value ViewBox keeps its
        // old edges, so HasViewBox must be asked before they are used.
        if (n.size() >= 4 && n[2] > 0 && n[3] > 0) {
            ViewBox = { n[0], n[1], n[0] + n[2], n[1] + n[3] };
            HasViewBox = true;
        } else
            HasViewBox = false;
    } else if (Param == u"x")
        AddVirtualCSS2(u"left", Value);
    else if (Param == u"y")
        AddVirtualCSS2(u"top", Value);
    TElement::ParseAttribute(Param, Value);
}

void TSVGElement::ParseAttributes(THtmlParser& HP)
{
    TElement::ParseAttributes(HP);
    RestoreSVGSpelling(*this);
}

bool TSVGElement::CalcStyle(TCSSStyleSheet& Styles)
{
    // Declared outside the call so that a sheet put in here is destroyed only after the base has
    // finished its style pass.
    std::unique_ptr<TCSSStyleSheet> dropped;
    LoadSVGSelfSheet(*this, dropped);
    return TElement::CalcStyle(Styles);
}

// Picks the size from the strongest source present: both style sizes, one of them with the ratio,
// the width and height attributes, the view box, and last 300 x 150. Without a style it returns
// false and leaves Width and Height untouched.
bool TSVGElement::HasIntrinsicSize(int& Width, int& Height, bool& HasRatio)
{
    HasRatio = false;
    Nested = dynamic_cast<TSVGBaseElement*>(Parent()) != nullptr;
    TElementStyle* s = Style();
    if (!s)
        return false;
    TMeasure w = s->Width(), h = s->Height();
    bool wSet = s->Present(cspWidth) && !w.GetAuto();
    // A percentage of a containing block whose height its content decides
    // is auto, as for any box of the page.
    const bool hSet = s->Present(cspHeight) && !h.GetAuto()
        && (h.FMUnit != muPercent || (FContainer && (FContainer->FSizeFlags & sfHeightKnown)));
    // Measured for a container that sizes itself by its content: the
    // percentage refers to the width that measure gives.
    if (wSet && FMeasuring && w.FMUnit == muPercent && !(FContainer && (FContainer->FSizeFlags & sfWidthKnown)))
        wSet = false;
    // The natural size is the width and height attributes' wherever they
    // are lengths, also when a rule makes the box's own size auto; the
    // shape is theirs when both are, else the view box's. A browser sizes
    // "svg { width: 100%; height: auto }" so.
    const auto natural = [this, s](plat::StringView Name, double& Px) {
        const plat::String v = GetAttribute(Name);
        if (v.empty())
            return false;
        TMeasure a;
        a.Init(s);
        a.Parse(v);
        // Percentages and calculated values are no natural lengths, so they count as not given.
        if (a.GetAuto() || a.FMUnit == muPercent || a.Calc)
            return false;
        // A negative length becomes 0 but still counts as given. A 0 cannot supply the shape,
        // though, so the ratio then falls back to the view box.
        Px = std::max(0.0f, a.AsPixels());
        return true;
    };
    double aw = 0, ah = 0;
    const bool hasAW = natural(u"width", aw), hasAH = natural(u"height", ah);
    const float vbW = ViewBox.Right - ViewBox.Left, vbH = ViewBox.Bottom - ViewBox.Top;
    // The shape as a width and a height (0 without one).
    double rw = 0, rh = 0;
    if (hasAW && hasAH && aw > 0 && ah > 0) {
        rw = aw;
        rh = ah;
    } else if (HasViewBox) {
        rw = vbW;
        rh = vbH;
    }
    // The divisions below by rw or rh depend on this being true, except in the branch for a view
    // box alone, where both come from the view box.
    HasRatio = rw > 0 && rh > 0;
    const auto whole = [](double V) { return LayoutSize(std::round(V)); };
    if (wSet && hSet) {
        Width = w.AsIntPixels();
        Height = h.AsIntPixels();
    } else if (wSet) {
        Width = w.AsIntPixels();
        // With attributes of 400 x 200 and a style width that resolves to 800, the height is 800 *
        // 200 / 400 = 400. A height found by ratio is truncated, one taken straight from the
        // attribute is rounded.
        Height = HasRatio ? LayoutSize(Width * rh / rw) : hasAH ? whole(ah) : 150;
    } else if (hSet) {
        Height = h.AsIntPixels();
        Width = HasRatio ? LayoutSize(Height * rw / rh) : hasAW ? whole(aw) : 300;
    } else if (hasAW || hasAH) {
        // The missing side is derived from the unrounded attribute: height 50 with a view box of
        // 200 x 100 gives a width of 100.
        Width = hasAW ? whole(aw) : HasRatio ? LayoutSize(ah * rw / rh) : 300;
        Height = hasAH ? whole(ah) : HasRatio ? LayoutSize(aw * rh / rw) : 150;
    } else if (HasViewBox) {
        // Only a view box: as wide as the container allows, in its aspect.
        float room = 0;
        // The svg's own outer and inner extras are taken off, so that its whole box fits the
        // container. If nothing is left, or the container is not such a node, 300 stands in. A
        // room of 640 and a view box of 200 x 100 give 640 x 320.
        if (auto* c = dynamic_cast<TStyledHTMLNode*>(FContainer))
            room = c->InnerWidth - OuterDeltaX() - InnerDeltaX();
        if (room <= 0)
            room = 300;
        Width = LayoutSize(std::round(room));
        Height = LayoutSize(std::round(Width * rh / rw));
    } else {
        Width = 300;
        Height = 150;
    }
    return true;
}

void TSVGElement::CalcBoxes(TFlow* Flow)
{
    // A nested svg is placed by its parent's user space, not by a flow.
    if (dynamic_cast<TSVGBaseElement*>(Parent()) || dynamic_cast<TSVGElement*>(Parent())) {
        Nested = true;
        return;
    }
    FMeasuring = true;
    // Clears the flag on each way out of the base call, exceptions included. Left set, it would
    // make HasIntrinsicSize go on treating percentage widths as auto after the box pass.
    struct TDone {
        bool& Flag;
        ~TDone() { Flag = false; }
    } done { FMeasuring };
    TElement::CalcBoxes(Flow);
}

namespace {

bool PercentWidth(TElement& E)
{
    TElementStyle* s = E.Style();
    return s && s->Present(cspWidth) && s->Width().FMUnit == muPercent;
}

} // namespace

float TSVGElement::MinContentWidth()
{
    return PercentWidth(*this) ? 0 : TElement::MinContentWidth();
}

float TSVGElement::MaxContentWidth()
{
    return PercentWidth(*this) ? ContentWidth : TElement::MaxContentWidth();
}

bool TSVGElement::CalcLayout()
{
    // The svg's own box comes first: without a view box, ContentViewport answers with InnerWidth
    // and InnerHeight. The walk below does not change the result that is returned.
    const bool repeat = TElement::CalcLayout();
    WalkBelow(this, [](TQzNode* n) {
        // Text between the shapes is most of what a large drawing holds:
        // it is passed by a flag, before any class is asked for.
        TElement* e = ElementCast(n);
        if (!e || e->IsText())
            return TQzWalkStep::Skip;
        if (e->ClassType() == ElementClassOf<TSVGForeignObject>()) {
            // The foreignObject lays out what it holds itself, so the walk does not enter it.
            static_cast<TSVGForeignObject*>(e)->LayOutContent();
            return TQzWalkStep::Skip;
        }
        auto* svg = dynamic_cast<TSVGBaseElement*>(e);
        // Definitions never paint: what they hold needs no layout.
        if (svg ? svg->Count() > 0 && dynamic_cast<TSVGDefsElement*>(svg) : !dynamic_cast<TSVGElement*>(e))
            return TQzWalkStep::Skip;
        return TQzWalkStep::Descend;
    });
    return repeat;
}

TQzMatrixData TSVGElement::BoxMatrix(float Width, float Height) const
{
    if (!HasViewBox)
        return {};
    return ViewBoxMatrix(ViewBox, Width, Height, PreserveAspect, AlignX, AlignY);
}

plat::TRectF TSVGElement::NestedViewport()
{
    const TSVGViewport outer = SVGViewportOf(this);
    // An attribute that is missing or auto falls back to Default: 0 for x and y, the full outer
    // size for width and height. In an outer viewport 200 wide, x 20 and width 50% give the edges
    // 20 and 120.
    const auto len = [this](plat::StringView Name, float Ref, float Default) {
        const plat::String v = GetAttribute(Name);
        if (v.empty())
            return Default;
        TMeasure m;
        m.Init(Style());
        m.Parse(v);
        return m.GetAuto() ? Default : SVGLength(m, Ref);
    };
    const float x = len(u"x", outer.Width, 0), y = len(u"y", outer.Height, 0);
    return { x, y, x + len(u"width", outer.Width, outer.Width), y + len(u"height", outer.Height, outer.Height) };
}

TSVGViewport TSVGElement::ContentViewport()
{
    // A view box sets the reference for percentages whatever size the svg has on the page: in a
    // view box 100 wide, 50% is 50 units.
    if (HasViewBox)
        return { ViewBox.Right - ViewBox.Left, ViewBox.Bottom - ViewBox.Top };
    // The parent is asked as well as Nested, since that flag is still false until one of the
    // passes that set it has run.
    if (Nested || dynamic_cast<TSVGBaseElement*>(Parent()) || dynamic_cast<TSVGElement*>(Parent())) {
        const plat::TRectF vp = NestedViewport();
        return { vp.Width(), vp.Height() };
    }
    return { InnerWidth, InnerHeight };
}

void TSVGElement::Draw(TFlow* Flow, const TQzDrawInfo& DI)
{
    Nested = dynamic_cast<TSVGBaseElement*>(Parent()) || dynamic_cast<TSVGElement*>(Parent());
    if (!Nested) {
        TElement::Draw(Flow, DI);
        return;
    }
    TElementStyle* s = Style();
    if (!s || !Document || !Document->Surface || s->Display() == dsNone || s->Visibility == cvHidden)
        return;
    // A nested svg does not go through TElement::Draw, so the drawn flag, the opacity, the outer
    // rectangle and the inner size are set here by hand.
    Flags.Include(efDrawn);
    const TElementStyle* ps = Parent() ? Parent()->Style() : nullptr;
    // Builds on the parent's calculated opacity, so the parent must have been drawn first: 0.5
    // inside 0.5 gives 0.25.
    s->CalculatedOpacity = s->Opacity() * (ps ? ps->CalculatedOpacity : Document->Opacity);
    const plat::TRectF vp = NestedViewport();
    // In the parent's user space. IsPointInside tests against this rectangle.
    FOuterRect = vp;
    InnerWidth = vp.Width();
    InnerHeight = vp.Height();
    TQzMatrixData m = BoxMatrix(vp.Width(), vp.Height());
    m.Translate(vp.Left, vp.Top);
    PaintContent(Flow, m);
}

void TSVGElement::DrawInnerElements(TFlow* Flow, const TQzDrawInfo& DI)
{
    const plat::TRectF inner = InnerRect();
    TQzMatrixData m = BoxMatrix(inner.Width(), inner.Height());
    // Added after the view box mapping, so the offset is in canvas units and is not scaled.
    m.Translate(DI.CX + inner.Left, DI.CY + inner.Top);
    PaintContent(Flow, m);
}

void TSVGElement::PaintContent(TFlow* Flow, const TQzMatrixData& Content)
{
    TQzCanvas* c = Document ? Document->Surface.get() : nullptr;
    if (!c)
        return;
    // Every use below the outermost svg shares one budget for the pass.
    const TSVGUseBudget useBudget(&FUseBudgetSaid);
    ContentMatrix = Content;
    FPainted = true;
    // An identity matrix needs no canvas state, so saving, transforming and restoring are all left
    // out together.
    const bool transformed = Content.Flags != TQzMatrixFlag::mfIdentity;
    if (transformed) {
        c->SaveState();
        c->MatrixTransform(Content, true);
        InitJointMatrix();
        TQzMatrixData own = Content;
        MJoint()->Matrix.Multiply(own);
    }
    // Balances the SaveState above when the function ends. C is null when nothing was saved, so no
    // state of the caller is popped.
    struct TGuard {
        TQzCanvas* C;
        ~TGuard()
        {
            if (C)
                C->RestoreState();
        }
    } guard { transformed ? c : nullptr };
    EnsureSelfFlow();
    (void)Flow;
    // The children get no offset, because the matrix on the canvas already holds the svg's
    // position.
    const TQzDrawInfo zero {};
    for (int i = 0; i < Count(); ++i) {
        TElement* e = ElementCast(GetNode(i));
        if (!e || e->IsText() || !e->BaseStyle() || e->BaseStyle()->Display() == dsNone)
            continue;
        e->Draw(SelfFlow.get(), zero);
    }
    // Comes after the children are drawn, since drawing can set their boxes: a nested svg gets its
    // FOuterRect in Draw.
    TSVGHitIndex::Refresh(FHitIndex, *this);
}

bool TSVGElement::MouseMove(int X, int Y, plat::TShiftState State, bool Outside, const TQzDrawInfo& DI)
{
    const TSVGUseBudget useBudget(&FUseBudgetSaid);
    return TElement::MouseMove(X, Y, State, Outside, DI);
}

bool TSVGElement::HitCandidates(float X, float Y, std::vector<int>& Out)
{
    return TSVGHitIndex::Candidates(FHitIndex.get(), *this, X, Y, Out);
}

void TSVGElement::AddContentOffset(float& X, float& Y)
{
    TElement::AddContentOffset(X, Y);
    // Overwrites what the base added. ContentMatrix already contains the offset of the content,
    // and PointToLocal takes it out again, so adding it here would count it twice.
    X = 0;
    Y = 0;
}

void TSVGElement::PointToLocal(plat::TPointF& P)
{
    // Before the first painting ContentMatrix describes nothing, so the point stays as it is.
    if (!FPainted)
        return;
    TQzMatrixData inv = ContentMatrix;
    // A matrix that flattens the content to almost nothing has no usable inverse, and the point is
    // then left unchanged. Otherwise, with a scale of 2 and an offset of 10, canvas 30 becomes
    // user 10.
    if (std::abs(inv.Determinant()) < 1e-9f || !inv.Inverse())
        return;
    P = inv.TransformPoint(P);
}

bool TSVGElement::IsPointInside(float X, float Y, float OriginX, float OriginY, bool SelfOnly, bool Outside)
{
    const plat::TRectF r { FOuterRect.Left + OriginX, FOuterRect.Top + OriginY, FOuterRect.Right + OriginX,
        FOuterRect.Bottom + OriginY };
    // A cheap test on the outer rectangle, edges included, that turns away points before the
    // budget is opened and the base looks further.
    if (X < r.Left || X > r.Right || Y < r.Top || Y > r.Bottom)
        return false;
    const TSVGUseBudget useBudget(&FUseBudgetSaid);
    return TElement::IsPointInside(X, Y, OriginX, OriginY, SelfOnly, Outside);
}

void TSVGElement::GetStats(TSVGStats& Stats)
{
    // Cleared once here, then the same object is passed from child to child, so a caller need not
    // prepare it.
    Stats = {};
    for (int i = 0; i < Count(); ++i)
        if (auto* c = dynamic_cast<TSVGBaseElement*>(GetNode(i)))
            c->GetStats(Stats);
}

} // namespace qz
