/*
 * Resolves the geometry of the SVG basic shapes, paints them, tests points against them and adds
 * them to clip paths. Attributes are kept as text or passed to the style, and become user units
 * when the geometry is worked out, since percentages need the viewport. A paint settles the box
 * first, then applies the clip, takes the brush and fills, takes the pen and strokes. Point tests
 * and hit bounds start from the box in FOuterRect, which rect and ellipse leave as last computed
 * while a line works it out again. Paths are built on first use and keep their bounds and hit data
 * until the next build.
 */
#include "qzsvg/svgshapes.h"

#include <algorithm>
#include <cmath>

#include "htmldraw/document/document.h"
#include "qzcanvas/canvas/canvas.h"
#include "qzcanvas/canvas/pathhittest.h"
#include "qzcanvas/path/custompath.h"
#include "qzutils/numutils.h"

namespace qz {

namespace {

// A length attribute in user units against Ref (percentages).
float LengthOf(TBaseElementStyle* Style, plat::StringView Text, float Ref)
{
    // A missing attribute arrives here as empty text and counts as zero.
    if (Text.empty())
        return 0;
    // The measure is bound to the style before it parses, because em units need that style's font.
    TMeasure m;
    m.Init(Style);
    m.Parse(Text);
    return SVGLength(m, Ref);
}

float PixelsOf(TMeasure M, float Ref)
{
    return SVGLength(M, Ref);
}

// A rectangle's outline as a path: the canvases keep the pen of their own
// rectangle outlines inside the rectangle (a border box's edge), where an
// SVG stroke is centred on the shape's edge, as every canvas strokes a
// path.
void StrokeRectangle(TQzCanvas* C, TQzPen* Pen, const plat::TRectF& R, float RX = 0, float RY = 0)
{
    // The path is made by the canvas's own path class, so that DrawPath gets the kind it works
    // with.
    std::unique_ptr<TQzPath> p = C->ClassType()->PathClass()->Create(false);
    if (RX > 0 && RY > 0)
        p->AddRoundRect(R, RX, RY);
    else
        p->AddRectangle(R);
    p->EndPath();
    C->DrawPath(Pen, p.get());
}

// Moves each side outwards by D. A negative D shrinks the box, and one larger than half a side
// turns it inside out, after which In finds no point in it.
plat::TRectF Grown(const plat::TRectF& R, float D)
{
    return { R.Left - D, R.Top - D, R.Right + D, R.Bottom + D };
}

// The left and top edges belong to the box, the right and bottom ones do not: a box from 0 to 10
// holds 0 but not 10. An empty box holds nothing.
bool In(const plat::TRectF& R, float X, float Y)
{
    return X >= R.Left && Y >= R.Top && X < R.Right && Y < R.Bottom;
}

} // namespace

// Flat, upright and short segments are judged by their box alone, widened until it is at least w
// across. For (0,10)-(100,10) with w = 4 the height is 0, so top and bottom move by 2 and y from 8
// up to 12 hits.
bool NearLine(float x1, float y1, float x2, float y2, float px, float py, float w)
{
    plat::TRectF r { std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2) };
    // Taken before the box grows, since growing changes the width and height compared here.
    const bool slanted = w < r.Width() && w < r.Height();
    if (w > r.Width()) {
        const float grow = std::ceil((w - r.Width()) / 2);
        r.Left -= grow;
        r.Right += grow;
    }
    if (w > r.Height()) {
        const float grow = std::ceil((w - r.Height()) / 2);
        r.Top -= grow;
        r.Bottom += grow;
    }
    const bool inside = In(r, px, py);
    if (slanted && inside) {
        // The line through both ends as ax + by + c = 0, whose value divided by the length of (a,
        // b) is the distance. For (0,0)-(30,40), a = -40, b = 30, c = 0 and the length is 50; the
        // point (15,25) gives 150 / 50 = 3, a hit when w is 4. Doubles keep the products from
        // losing digits.
        const double a = double(y1) - y2, b = double(x2) - x1, c = double(x1) * y2 - double(x2) * y1;
        const double len = std::sqrt(a * a + b * b);
        return len > 0 && w > std::abs(a * px + b * py + c) / len;
    }
    return inside;
}

// ---------------------------------------------------------------------------
// rect

TQzNodeClass TSVGRectElement::ClassType() const
{
    return ElementClassOf<TSVGRectElement>();
}

// The text is stored together with a flag, because Radii must tell an absent radius from one given
// as zero.
void TSVGRectElement::ParseAttribute(plat::StringView Param, plat::StringView Value)
{
    TSVGBaseElement::ParseAttribute(Param, Value);
    if (Param == u"rx") {
        FRX = Value;
        FHasRX = true;
    } else if (Param == u"ry") {
        FRY = Value;
        FHasRY = true;
    }
}

// Works the box out afresh at each call, so it follows the current style and viewport. A width or
// height that the style lacks is zero, and a negative one is raised to zero so that the box never
// turns inside out.
plat::TRectF TSVGRectElement::Box()
{
    TSVGElementStyle* s = SVGStyle();
    if (!s)
        return {};
    const TSVGViewport vp = SVGViewportOf(this);
    const float x = PixelsOf(s->X, vp.Width), y = PixelsOf(s->Y, vp.Height);
    const float w = s->Present(cspWidth) ? PixelsOf(s->Width(), vp.Width) : 0;
    const float h = s->Present(cspHeight) ? PixelsOf(s->Height(), vp.Height) : 0;
    return { x, y, x + std::max(w, 0.0f), y + std::max(h, 0.0f) };
}

// RX and RY keep the resolved values before sharing and capping; the out values are the ones to
// draw. With only rx = 20 on a box 30 wide and 100 high, RX is 20 and RY 0, OutRX becomes min(20,
// 15) = 15 and OutRY min(20, 50) = 20.
void TSVGRectElement::Radii(const plat::TRectF& R, float& OutRX, float& OutRY)
{
    const TSVGViewport vp = SVGViewportOf(this);
    RX = std::max(0.0f, LengthOf(Style(), FRX, vp.Width));
    RY = std::max(0.0f, LengthOf(Style(), FRY, vp.Height));
    // One radius given stands for both, and neither goes past half a side.
    OutRX = std::min(FHasRX ? RX : RY, R.Width() / 2);
    OutRY = std::min(FHasRY ? RY : RX, R.Height() / 2);
}

void TSVGRectElement::DrawInline(TFlow*, const TQzDrawInfo&)
{
    TSVGElementStyle* s = SVGStyle();
    TQzCanvas* C = Document ? Document->Surface.get() : nullptr;
    if (!s || !C)
        return;
    const plat::TRectF R = Box();
    // Stored before the size check, so that a rect that has become empty does not keep its old box
    // for hit testing.
    FOuterRect = R;
    if (R.Width() <= 0 || R.Height() <= 0)
        return;
    float rx = 0, ry = 0;
    Radii(R, rx, ry);
    const bool clipped = ApplyClipPath();
    // Undoes the clip on leaving the method by whichever way. It holds null when ApplyClipPath
    // reported no clip, since a RestoreState without one would pop a state that belongs to the
    // caller.
    struct TGuard {
        TQzCanvas* C;
        ~TGuard()
        {
            if (C)
                C->RestoreState();
        }
    } guard { clipped ? C : nullptr };
    const float opacity = s->CalculatedOpacity;
    TQzBrush* brush = GetFillBrush(opacity, FOuterRect);
    // The pen is the canvas's shared one: taken after the brush, which may
    // make another brush but never a pen.
    TQzPen* pen = GetStrokePen(opacity);
    // A corner needs both radii to be round; if either is zero the plain rectangle is drawn.
    if (rx <= 0 || ry <= 0) {
        if (brush)
            C->FillRectangle(brush, R);
        if (pen)
            StrokeRectangle(C, pen, R);
    } else {
        if (brush)
            C->FillRoundRect(brush, R, rx, ry);
        if (pen)
            StrokeRectangle(C, pen, R, rx, ry);
    }
}

// Tests against FOuterRect as the last paint left it, widened by the half of the stroke that lies
// outside the edge. Rounded corners are counted as part of the box.
bool TSVGRectElement::IsPointInside(float X, float Y, float, float, bool, bool Outside)
{
    if (Outside || !Style() || Style()->Display() == dsNone)
        return false;
    const float d = HasStroke() ? StrokeWidthPx() / 2 : 0;
    const plat::TRectF R = Grown(FOuterRect, d);
    if (!In(R, X, Y))
        return false;
    // Without a fill only the stroke's band hits. A box from 0 to 10 with a stroke of 4 has d = 2,
    // so the points from 2 up to 8 in both directions are the hole. A stroke wider than the box
    // leaves no hole.
    if (!HasFill(1) && In(Grown(FOuterRect, -d), X, Y))
        return false;
    return HasFill(1) || d > 0;
}

// The box goes out in the parent's space, with half the stroke and one unit to spare around what
// IsPointInside accepts.
bool TSVGRectElement::HitBounds(plat::TRectF& R)
{
    R = ToParentSpace(Grown(FOuterRect, (HasStroke() ? StrokeWidthPx() / 2 : 0) + 1));
    return true;
}

// Box and radii are resolved here rather than taken from a paint, so a rect that is only used for
// clipping adds the right shape.
void TSVGRectElement::AddToPath(TQzPath& Path)
{
    AddTransformed(Path, [this](TQzPath& P) {
        const plat::TRectF R = Box();
        float rx = 0, ry = 0;
        Radii(R, rx, ry);
        if (rx <= 0 || ry <= 0)
            P.AddRectangle(R);
        else
            P.AddRoundRect(R, rx, ry);
    });
}

// ---------------------------------------------------------------------------
// ellipse, circle

TQzNodeClass TSVGEllipseElement::ClassType() const
{
    return ElementClassOf<TSVGEllipseElement>();
}

TQzNodeClass TSVGCircleElement::ClassType() const
{
    return ElementClassOf<TSVGCircleElement>();
}

// The centre goes into the style's X and Y. The radii become width and height declarations, so the
// style's width holds a radius here and not a diameter; UpdateGeometry relies on that.
void TSVGEllipseElement::ParseAttribute(plat::StringView Param, plat::StringView Value)
{
    TSVGBaseElement::ParseAttribute(Param, Value);
    TSVGElementStyle* s = SVGStyle();
    if (!s)
        return;
    if (Param == u"cx")
        s->X.Parse(Value);
    else if (Param == u"cy")
        s->Y.Parse(Value);
    else if (Param == u"rx")
        AddVirtualCSS2(u"width", Value);
    else if (Param == u"ry")
        AddVirtualCSS2(u"height", Value);
}

// One r is written as both radii: r = 5 gives width 5 and height 5, and so a box 10 across.
void TSVGCircleElement::ParseAttribute(plat::StringView Param, plat::StringView Value)
{
    TSVGEllipseElement::ParseAttribute(Param, Value);
    if (Param == u"r") {
        AddVirtualCSS2(u"width", Value);
        AddVirtualCSS2(u"height", Value);
    }
}

float TSVGEllipseElement::CX() const
{
    return SVGStyle() ? PixelsOf(SVGStyle()->X, SVGViewportOf(this).Width) : 0;
}

float TSVGEllipseElement::CY() const
{
    return SVGStyle() ? PixelsOf(SVGStyle()->Y, SVGViewportOf(this).Height) : 0;
}

// Must run before anything reads RX, RY or FOuterRect for painting or clipping. With cx = 50, cy =
// 40 and only rx = 20, RY becomes 20 too and the box runs from (30,20) to (70,60).
void TSVGEllipseElement::UpdateGeometry()
{
    TSVGElementStyle* s = SVGStyle();
    if (!s)
        return;
    const TSVGViewport vp = SVGViewportOf(this);
    const float cx = PixelsOf(s->X, vp.Width), cy = PixelsOf(s->Y, vp.Height);
    const bool hasW = s->Present(cspWidth), hasH = s->Present(cspHeight);
    // A circle's one radius is neither horizontal nor vertical.
    const bool circle = dynamic_cast<TSVGCircleElement*>(this) != nullptr;
    RX = hasW ? PixelsOf(s->Width(), circle ? vp.Diagonal() : vp.Width) : 0;
    RY = hasH ? PixelsOf(s->Height(), circle ? vp.Diagonal() : vp.Height) : 0;
    // An ellipse with one radius only takes it for both (auto radii).
    if (!hasH && hasW)
        RY = RX;
    else if (!hasW && hasH)
        RX = RY;
    RX = std::max(RX, 0.0f);
    RY = std::max(RY, 0.0f);
    // The element's inner size is the full diameter. TSVGElementStyle::StrokeWidth passes
    // InnerWidth on when it looks up the stroke's width.
    InnerWidth = std::round(2 * RX);
    InnerHeight = std::round(2 * RY);
    FOuterRect = { cx - RX, cy - RY, cx + RX, cy + RY };
}

void TSVGEllipseElement::DrawInline(TFlow*, const TQzDrawInfo&)
{
    TSVGElementStyle* s = SVGStyle();
    TQzCanvas* C = Document ? Document->Surface.get() : nullptr;
    if (!s || !C)
        return;
    UpdateGeometry();
    // Nothing has been clipped yet at this point, so leaving needs no restore. The view test
    // allows the whole stroke width around the box, though only half of it lies outside.
    if (RX <= 0 || RY <= 0 || !C->DocumentRectInView(Grown(FOuterRect, StrokeWidthPx())))
        return;
    const bool clipped = ApplyClipPath();
    struct TGuard {
        TQzCanvas* C;
        ~TGuard()
        {
            if (C)
                C->RestoreState();
        }
    } guard { clipped ? C : nullptr };
    const plat::TRectF& R = FOuterRect;
    TQzBrush* brush = GetFillBrush(s->CalculatedOpacity, R);
    if (brush)
        C->FillEllipse(brush, R.Left, R.Top, R.Width(), R.Height());
    if (TQzPen* pen = GetStrokePen(s->CalculatedOpacity)) {
        // A dashed outline is drawn as an arc from 0 to 359 and so stays one degree short of
        // closing; a solid one is a full ellipse.
        if (pen->Dashes.empty())
            C->DrawEllipse(pen, R.Left, R.Top, R.Width(), R.Height());
        else
            C->DrawArc(pen, R.Left, R.Top, R.Width(), R.Height(), 0, 359);
    }
}

// Uses the radii and box of the last UpdateGeometry. The cheap box test comes first, then the
// ellipse itself.
bool TSVGEllipseElement::IsPointInside(float X, float Y, float, float, bool, bool Outside)
{
    if (Outside || !Style() || Style()->Display() == dsNone)
        return false;
    const bool stroke = HasStroke(), fill = HasFill(1);
    const float d = stroke ? StrokeWidthPx() / 2 : 0;
    if (!In(Grown(FOuterRect, d), X, Y))
        return false;
    // A radius of practically zero would be divided by below, so the box test already passed
    // decides.
    if (RX <= 0.00001f || RY <= 0.00001f)
        return true;
    const float cx = (FOuterRect.Left + FOuterRect.Right) / 2, cy = (FOuterRect.Top + FOuterRect.Bottom) / 2;
    // Scales the point so that the ellipse becomes the unit circle. With radii 20 and 10, a point
    // 12 right of and 8 below the centre gives 0.36 + 0.64 = 1, just on the edge.
    const auto inside = [&](float rx, float ry) {
        const float u = (X - cx) / rx, v = (Y - cy) / ry;
        return u * u + v * v <= 1;
    };
    if (fill)
        return inside(RX + d, RY + d);
    if (stroke) {
        if (!inside(RX + d, RY + d))
            return false;
        // The hole inside the stroke is tested only while both radii exceed d, as the shrunken
        // radii would otherwise be zero or negative. A circle of radius 10 with a stroke of 4 hits
        // between 8 and 12 from its centre; with a stroke of 30 there is no hole.
        return !(RX > d + 0.00001f && RY > d + 0.00001f) || !inside(RX - d, RY - d);
    }
    return true;
}

bool TSVGEllipseElement::HitBounds(plat::TRectF& R)
{
    R = ToParentSpace(Grown(FOuterRect, (HasStroke() ? StrokeWidthPx() / 2 : 0) + 1));
    return true;
}

void TSVGEllipseElement::AddToPath(TQzPath& Path)
{
    // A shape in a clip path need not have been painted, so its geometry is brought up to date
    // first.
    UpdateGeometry();
    AddTransformed(Path, [this](TQzPath& P) {
        if (RX > 0 && RY > 0)
            P.AddEllipse(FOuterRect.Left, FOuterRect.Top, 2 * RX, 2 * RY);
    });
}

// ---------------------------------------------------------------------------
// line

TQzNodeClass TSVGLineElement::ClassType() const
{
    return ElementClassOf<TSVGLineElement>();
}

void TSVGLineElement::ParseAttribute(plat::StringView Param, plat::StringView Value)
{
    TSVGBaseElement::ParseAttribute(Param, Value);
    if (Param == u"x1")
        FX1 = Value;
    else if (Param == u"y1")
        FY1 = Value;
    else if (Param == u"x2")
        FX2 = Value;
    else if (Param == u"y2")
        FY2 = Value;
}

// The ends keep the order they were written in, for drawing, while the box sorts them: x1 = 30 and
// x2 = 10 give a box from 10 to 30.
void TSVGLineElement::UpdateGeometry()
{
    const TSVGViewport vp = SVGViewportOf(this);
    X1 = LengthOf(Style(), FX1, vp.Width);
    Y1 = LengthOf(Style(), FY1, vp.Height);
    X2 = LengthOf(Style(), FX2, vp.Width);
    Y2 = LengthOf(Style(), FY2, vp.Height);
    FOuterRect = { std::min(X1, X2), std::min(Y1, Y2), std::max(X1, X2), std::max(Y1, Y2) };
}

void TSVGLineElement::DrawInline(TFlow*, const TQzDrawInfo&)
{
    TSVGElementStyle* s = SVGStyle();
    TQzCanvas* C = Document ? Document->Surface.get() : nullptr;
    if (!s || !C)
        return;
    UpdateGeometry();
    const bool clipped = ApplyClipPath();
    struct TGuard {
        TQzCanvas* C;
        ~TGuard()
        {
            if (C)
                C->RestoreState();
        }
    } guard { clipped ? C : nullptr };
    // Only a pen is taken, since a segment has no area to fill. Returning without one still runs
    // the guard.
    TQzPen* pen = GetStrokePen(s->CalculatedOpacity);
    if (!pen)
        return;
    // Stroked as a path: a canvas's own lines snap their ends and width to
    // whole pixels, as a border's edge is drawn, which turns a stroke under
    // a pixel into one a pixel wide and moves it off its coordinates.
    std::unique_ptr<TQzPath> p = C->ClassType()->PathClass()->Create(false);
    p->MoveTo(X1, Y1);
    p->LineTo(X2, Y2);
    p->EndPath();
    C->DrawPath(pen, p.get());
}

bool TSVGLineElement::IsPointInside(float X, float Y, float, float, bool, bool Outside)
{
    if (Outside || !Style() || Style()->Display() == dsNone)
        return false;
    UpdateGeometry();
    // Thin or unstroked lines are tested as if 4 wide, so that a pointer can hit them.
    const float w = std::max(HasStroke() ? StrokeWidthPx() : 0.0f, 4.0f);
    return NearLine(X1, Y1, X2, Y2, X, Y, w);
}

bool TSVGLineElement::HitBounds(plat::TRectF& R)
{
    UpdateGeometry();
    // Keeps the same minimum of 4 as the point test. The extra unit covers NearLine's rounding up:
    // a flat line with a stroke of 5 grows by ceil(2.5) = 3 there, and by 3.5 here.
    R = ToParentSpace(Grown(FOuterRect, std::max(HasStroke() ? StrokeWidthPx() : 0.0f, 4.0f) / 2 + 1));
    return true;
}

void TSVGLineElement::AddToPath(TQzPath&)
{
    // A line encloses nothing: it adds no area to a clip.
}

// ---------------------------------------------------------------------------
// path, polygon, polyline

TQzNodeClass TSVGPathElement::ClassType() const
{
    return ElementClassOf<TSVGPathElement>();
}

TSVGPathElement::~TSVGPathElement() = default;

void TSVGPathElement::ParseAttribute(plat::StringView Param, plat::StringView Value)
{
    TSVGBaseElement::ParseAttribute(Param, Value);
    // A path not built yet is left alone, as its first use reads the current attribute; one
    // already built would go on showing the old data.
    if (Param == u"d" && BasePath)
        BuildPath();
}

plat::String TSVGPathElement::PathData()
{
    return GetAttribute(u"d");
}

// Remembers whether the outline is a plain rectangle, which lets DrawInline fill the bounds
// instead of the path. A canvas path without custom records counts as no rectangle.
void TSVGPathElement::BuildPath()
{
    ParsePath(PathData());
    TQzCustomPath* cp = BasePath ? BasePath->CustomPath() : nullptr;
    IsRectPath = cp && cp->IsRect();
}

// Everything derived from the old outline goes first, the remembered hit point included, as its
// answer belonged to that outline. Without a document BasePath stays null, so callers must check
// it even after BuildPath.
void TSVGPathElement::ParsePath(plat::StringView APath)
{
    BasePath.reset();
    FHitPath.reset();
    FFlatHitPath.reset();
    PathError.clear();
    LastHitX = LastHitY = -1e30f;
    if (!Document)
        return;
    TSVGElementStyle* s = SVGStyle();
    BasePath = Document->CanvasClass()->PathClass()->Create(false);
    const TQzFillRule rule = s ? s->FillRule : frNonZero;
    BasePath->SetFillModeWinding(rule == frNonZero);
    try {
        BasePath->Parse(APath);
    } catch (const plat::Exception& e) {
        // The path up to the error is drawn, as SVG renders it.
        PathError = e.Message();
    }
    // The bounds are taken without a pen and half the stroke is added by hand: an outline from 0
    // to 10 with a stroke of 4 gets an outer box from -2 to 12. FPathBounds stays without the
    // stroke, as the fill needs it.
    plat::TRectF b {};
    BasePath->GetBounds(b, nullptr);
    FPathBounds = b;
    FOuterRect = Grown(b, StrokeWidthPx() / 2);
    // Kept so that CalcStyle can tell when a new cascade has changed the rule.
    BuiltFillRule = rule;
}

bool TSVGPathElement::CalcStyle(TCSSStyleSheet& Styles)
{
    const bool changed = TSVGBaseElement::CalcStyle(Styles);
    // The hit paths carry the fill rule they were made with, so a changed rule needs a new build.
    // An unbuilt path picks the rule up when it is built.
    if (BasePath && SVGStyle() && SVGStyle()->FillRule != BuiltFillRule)
        BuildPath();
    return changed;
}

void TSVGPathElement::ClearJointMatrices()
{
    TSVGBaseElement::ClearJointMatrices();
    // Builds again only after the base class has cleared its matrices; a path not built yet waits
    // for its first use.
    if (BasePath)
        BuildPath();
}

void TSVGPathElement::DrawInline(TFlow*, const TQzDrawInfo&)
{
    TSVGElementStyle* s = SVGStyle();
    TQzCanvas* C = Document ? Document->Surface.get() : nullptr;
    if (!s || !C)
        return;
    if (!BasePath)
        BuildPath();
    if (!BasePath || BasePath->Empty() || !C->DocumentRectInView(FOuterRect))
        return;
    const bool clipped = ApplyClipPath();
    // Puts smoothing back on, then drops the clip. The initialiser below follows the order of
    // declaration, in which Clipped comes last, after the destructor.
    struct TGuard {
        TQzCanvas* C;
        bool Crisp;
        ~TGuard()
        {
            if (Crisp)
                C->SetSmoothingMode(true);
            if (C && Clipped)
                C->RestoreState();
        }
        bool Clipped;
    } guard { C, s->ShapeRendering == srCrispEdges, clipped };
    if (guard.Crisp)
        C->SetSmoothingMode(false);
    BasePath->SetFillModeWinding(s->FillRule == frNonZero);
    const plat::TRectF& bounds = FPathBounds;
    TQzBrush* brush = GetFillBrush(s->CalculatedOpacity, bounds);
    if (brush) {
        // For a rectangular outline the bounds are the shape itself.
        if (IsRectPath)
            C->FillRectangle(brush, bounds);
        else
            C->FillPath(brush, BasePath.get());
    }
    // The top byte of the pen's colour is its alpha: 0x80FF0000 is drawn, 0x00FF0000 is skipped.
    TQzPen* pen = GetStrokePen(s->CalculatedOpacity);
    // Drawn also in the fill's own colour: half the stroke lies outside
    // the fill, and a line's fill covers nothing.
    if (pen && (pen->Color() >> 24) != 0)
        C->DrawPath(pen, BasePath.get());
}

bool TSVGPathElement::IsPointInside(float X, float Y, float, float, bool, bool Outside)
{
    if (Outside || !Style() || Style()->Display() == dsNone || !Document)
        return false;
    // A pointer that stays on one pixel gets the stored answer: 10.2 and 10.4 both round to 10.
    // ParsePath drops that answer along with the outline.
    if (std::lround(X) == std::lround(LastHitX) && std::lround(Y) == std::lround(LastHitY))
        return LastHitResult;
    LastHitX = X;
    LastHitY = Y;
    if (!BasePath)
        BuildPath();
    // Set before the box test, so that a point outside the box is remembered as a miss.
    LastHitResult = false;
    if (!BasePath || !In(Grown(FOuterRect, 0.5f), X, Y))
        return false;
    // The path tests of the drawing model answer without a window.
    if (!FFlatHitPath)
        FFlatHitPath = std::make_unique<TFlatHitPath>(HitPath());
    if (HasFill(1))
        LastHitResult = FFlatHitPath->ContainsPoint(X, Y, BasePath->FillModeWinding());
    // The outline is tried when the fill missed, and also for a path with neither fill nor stroke,
    // which can then be hit along its line. A stroke of 0.5 is tested as 2.
    if (!LastHitResult && (HasStroke() || !HasFill(1)))
        LastHitResult
            = FFlatHitPath->StrokeContainsPoint(X, Y, std::max(HasStroke() ? StrokeWidthPx() : 0.0f, 2.0f));
    return LastHitResult;
}

// BasePath must exist. If the canvas's path keeps no records, its text form is parsed once into a
// path that does. The element owns the result, which lasts until the next ParsePath.
const TQzPath& TSVGPathElement::HitPath()
{
    if (BasePath->CustomPath())
        return *BasePath;
    if (!FHitPath) {
        FHitPath = std::make_unique<TQzCustomPath>(false);
        try {
            FHitPath->Parse(BasePath->AsString());
        } catch (const plat::Exception&) {
            // What was read before the error is tested, as it is drawn.
        }
    }
    FHitPath->SetFillModeWinding(BasePath->FillModeWinding());
    return *FHitPath;
}

bool TSVGPathElement::HitBounds(plat::TRectF& R)
{
    if (!BasePath)
        return false;
    // The point test looks half a pixel past the box, the stroke test a
    // stroke of at least two pixels.
    R = ToParentSpace(Grown(FOuterRect, std::max(HasStroke() ? StrokeWidthPx() : 0.0f, 2.0f) / 2 + 1));
    return true;
}

void TSVGPathElement::AddToPath(TQzPath& Path)
{
    if (!BasePath)
        BuildPath();
    if (!BasePath)
        return;
    AddTransformed(Path, [this](TQzPath& P) { P.AddPath(*BasePath); });
}

// Counts without building the element: an unbuilt path is read into a temporary one that needs no
// canvas, and data that breaks off counts up to the error. Each record adds at least one point, so
// records with 1, 3 and 0 points add 5.
void TSVGPathElement::GetStats(TSVGStats& Stats)
{
    ++Stats.Primitives;
    if (Tag() == u"path")
        ++Stats.Paths;
    else
        ++Stats.Polygons;
    std::unique_ptr<TQzPath> temp;
    TQzPath* p = BasePath.get();
    if (!p) {
        temp = std::make_unique<TQzCustomPath>(false);
        try {
            temp->Parse(PathData());
        } catch (const plat::Exception&) {
        }
        p = temp.get();
    }
    if (TQzCustomPath* cp = p->CustomPath())
        for (int i = 0; i < cp->Count(); ++i)
            Stats.Points += std::max<int32_t>(1, int32_t(cp->GetRec(i)->Points.size()));
}

TQzNodeClass TSVGPolyLineElement::ClassType() const
{
    return ElementClassOf<TSVGPolyLineElement>();
}

// Turns the list into path data, where further pairs after M are lines: a polygon's "0,0 10,0
// 10,10" becomes "M0,0 10,0 10,10z". An empty list gives empty data, because a lone M would be an
// error.
plat::String TSVGPolyLineElement::PathData()
{
    const plat::String points = GetAttribute(u"points");
    if (plat::Trim(points).empty())
        return {};
    plat::String d = u"M" + points;
    if (Tag() == u"polygon")
        d += u"z";
    return d;
}

// The outline is always filled as a path, even when its points form a rectangle.
void TSVGPolyLineElement::BuildPath()
{
    ParsePath(PathData());
    IsRectPath = false;
}

void TSVGPolyLineElement::ParseAttribute(plat::StringView Param, plat::StringView Value)
{
    TSVGBaseElement::ParseAttribute(Param, Value);
    // Unlike a path, which waits for its first use, the outline is built as soon as points arrive
    // and there is a document.
    if (Param == u"points" && Document)
        BuildPath();
}

} // namespace qz
