// Fill brushes, stroke pens, paint servers (linear and radial gradients,
// image patterns) and clip paths of SVG elements.
//
// Gradient brushes carry their gradient line the way every canvas reads a
// linear gradient: through the centre of FillRect at Angle, as long as
// FillRect's extent in that direction. An SVG gradient from (x1, y1) to
// (x2, y2) is that line exactly when FillRect is the box the two points
// span, so the brush keeps that box (and the points in GradientRect, for
// canvases that write SVG).

#include <algorithm>
#include <cmath>
#include <numbers>

#include "htmldraw/document/document.h"
#include "qzcanvas/canvas/canvas.h"
#include "qzsvg/svgbase.h"
#include "qzsvg/svgimage.h"
#include "qzsvg/svgroot.h"
#include "qzutils/colorutils.h"

namespace qz {

namespace {

// How many gradients an href chain may pass through (a chain that loops
// ends there).
constexpr int kMaxHrefChain = 16;

TElement* FindById(TElement* Root, plat::StringView Id)
{
    if (!Root || Id.empty())
        return nullptr;
    return dynamic_cast<TElement*>(Root->FindNodebyAttr(u"", u"id", Id));
}

plat::String HrefOf(const TElement& E)
{
    plat::String h = E.GetAttribute(u"xlink:href");
    if (h.empty())
        h = E.GetAttribute(u"href");
    return h;
}

// The paint server or clip path an url names: the element with that id in
// the same svg, else anywhere in the same document.
TElement* FindReferenced(TSVGBaseElement& E, plat::StringView Id)
{
    TElement* svg = dynamic_cast<TElement*>(E.FContainer);
    TElement* found = svg && svg != E.Document ? FindById(svg, Id) : nullptr;
    if (!found && E.Document)
        found = FindById(E.Document, Id);
    return found;
}

// The gradient an href names, from the root of Server's tree.
TElement* HrefTarget(TElement& Server)
{
    const plat::String h = HrefOf(Server);
    if (h.size() < 2 || h[0] != u'#')
        return nullptr;
    TElement* root = &Server;
    while (root->Parent())
        root = root->Parent();
    TElement* t = FindById(root, plat::StringView(h).substr(1));
    return t == &Server ? nullptr : t;
}

// An attribute of a gradient, or of the gradients its href chain names
// when it has none.
plat::String ServerAttr(TElement& Server, plat::StringView Name, bool* Found = nullptr)
{
    const plat::String lower = plat::LowerCaseASCII(Name);
    TElement* e = &Server;
    for (int i = 0; e && i < kMaxHrefChain; ++i, e = HrefTarget(*e))
        if (e->HasAttribute(lower)) {
            if (Found)
                *Found = true;
            return e->GetAttribute(lower);
        }
    if (Found)
        *Found = false;
    return {};
}

bool HasStops(TElement& E)
{
    for (int i = 0; i < E.Count(); ++i)
        if (auto* c = dynamic_cast<TElement*>(E.GetNode(i)); c && c->Tag() == u"stop")
            return true;
    return false;
}

// A gradient coordinate: a percentage of Extent; in bounding-box units a
// plain number is a fraction of it, in user space a length.
float Coordinate(TElement& Server, plat::StringView Name, plat::StringView Default, bool BoxUnits, float Extent,
    TBaseElementStyle* Style)
{
    bool found = false;
    plat::String v = ServerAttr(Server, Name, &found);
    if (!found || plat::Trim(v).empty())
        v = plat::String(Default);
    TMeasure m;
    m.Init(Style);
    m.Parse(v);
    if (m.GetAuto())
        return 0;
    if (m.FMUnit == muPercent)
        return m.FValue * Extent / 100;
    if (BoxUnits)
        return m.FMUnit == muNone ? m.FValue * Extent : m.AsPixels();
    return m.AsPixels();
}

} // namespace

plat::TPointF UserGradientEnd(
    plat::TPointF Start, float DX, float DY, const TQzMatrixData& Transform, float SX, float SY)
{
    // The gradient's stripes run across its line in its own space; a
    // transform that does not keep angles (a box that is no square, a skew)
    // tilts them against the line mapped into user space. The colour stays
    // an affine function of the point, so one line of user space gives the
    // same stripes: along L^-T of the line, as long as 1 / |that|.
    const double a = double(Transform.m11) * SX, b = double(Transform.m12) * SY;
    const double c = double(Transform.m21) * SX, d = double(Transform.m22) * SY;
    const double det = a * d - b * c, len2 = double(DX) * DX + double(DY) * DY;
    if (len2 == 0 || std::abs(det) < 1e-12)
        return { float(Start.X + a * DX + c * DY), float(Start.Y + b * DX + d * DY) };
    const double ux = (d * DX - b * DY) / det / len2, uy = (a * DY - c * DX) / det / len2;
    const double u2 = ux * ux + uy * uy;
    return { float(Start.X + ux / u2), float(Start.Y + uy / u2) };
}

float TSVGBaseElement::FillOpacity() const
{
    return SVGStyle() ? SVGStyle()->FillOpacity() : 1;
}

uint32_t TSVGBaseElement::FillColor(float Opacity)
{
    TSVGElementStyle* s = SVGStyle();
    if (!s || !PaintsColor(s->Fill))
        return 0;
    return ScaleAlpha(s->ResolvedColor(s->Fill), Opacity * s->FillOpacity());
}

TQzBrush* TSVGBaseElement::GetFillBrush(float Opacity, const plat::TRectF& R)
{
    TSVGElementStyle* s = SVGStyle();
    if (!s || !Document || !Document->Surface)
        return nullptr;
    if (!s->FillUrl.empty()) {
        // The brush follows the box it fills: made again when the box moved
        // or changed size, or the style changed (which drops it).
        if (!FillBrush || FFillBrushBox != R || FFillBrushOpacity != Opacity) {
            FFillBrushBox = R;
            FFillBrushOpacity = Opacity;
            FillBrush = CreatePaintServerBrush(R);
        }
        if (FillBrush)
            return FillBrush.get();
        // A reference that names no paint server paints the fallback colour.
    }
    const uint32_t c = FillColor(Opacity);
    if ((c >> 24) == 0)
        return nullptr;
    return Document->Surface->GetBrush(c);
}

TQzPen* TSVGBaseElement::GetStrokePen(float Opacity)
{
    TSVGElementStyle* s = SVGStyle();
    if (!s || !PaintsColor(s->Stroke) || !Document || !Document->Surface)
        return nullptr;
    const uint32_t c = ScaleAlpha(s->ResolvedColor(s->Stroke), s->FStrokeOpacity * Opacity);
    if ((c >> 24) == 0)
        return nullptr;
    TQzPen* pen = Document->Surface->GetPen(c, 1);
    pen->SetLineJoin(s->StrokeLineJoin);
    pen->SetLineCap(s->StrokeLineCap);
    if (s->FStrokeWidth != 0)
        pen->SetWidth(s->FStrokeWidth);
    pen->SetDashOffset(s->StrokeDashOffset.GetAuto() ? 0 : s->StrokeDashOffset.AsPixels());
    if (!s->StrokeDashArray.empty())
        pen->SetDashes(s->StrokeDashArray);
    return pen;
}

bool TSVGBaseElement::HasFill(float Opacity)
{
    TSVGElementStyle* s = SVGStyle();
    if (!s)
        return false;
    if (!s->FillUrl.empty())
        return true;
    return (FillColor(Opacity) >> 24) != 0;
}

bool TSVGBaseElement::HasStroke()
{
    TSVGElementStyle* s = SVGStyle();
    if (!s || !PaintsColor(s->Stroke))
        return false;
    const uint32_t c = ScaleAlpha(s->ResolvedColor(s->Stroke), s->FStrokeOpacity * OwnOpacity());
    return (c >> 24) != 0 && s->FStrokeWidth != 0;
}

std::unique_ptr<TQzBrush> TSVGBaseElement::CreatePaintServerBrush(const plat::TRectF& B)
{
    TSVGElementStyle* s = SVGStyle();
    if (!s || !Document || !Document->Surface || s->FillUrl.size() < 2)
        return nullptr;
    TElement* server = FindReferenced(*this, plat::StringView(s->FillUrl).substr(1));
    if (!server)
        return nullptr;
    TQzBrushClass brushes = Document->Surface->ClassType()->BrushClass();
    const plat::String tag = plat::LowerCaseASCII(server->Tag());

    if (tag == u"pattern") {
        for (int i = 0; i < server->Count(); ++i)
            if (auto* img = dynamic_cast<TSVGImageElement*>(server->GetNode(i))) {
                img->LoadImage();
                if (!img->HI)
                    return nullptr;
                std::unique_ptr<TQzBrush> b = brushes->Create(0);
                b->Kind = TQzBrushKind::qbImage;
                b->Image = img->HI;
                b->FillRect = B;
                return b;
            }
        return nullptr;
    }
    const bool radial = tag == u"radialgradient";
    if (!radial && tag != u"lineargradient")
        return nullptr;

    const float W = B.Right - B.Left, H = B.Bottom - B.Top;
    const bool boxUnits = ServerAttr(*server, u"gradientUnits") != u"userSpaceOnUse";
    // In bounding-box units a box without area has no gradient.
    if (boxUnits && (W <= 0 || H <= 0))
        return nullptr;
    TQzMatrixData gm;
    bool hasTransform = false;
    const plat::String gt = ServerAttr(*server, u"gradientTransform", &hasTransform);
    if (hasTransform)
        gm = ParseTransformList(gt, s);
    // Points of the gradient's own space into user space.
    const auto toUser = [&](float x, float y) {
        plat::TPointF p { x, y };
        p = gm.TransformPoint(p);
        if (boxUnits)
            p = { B.Left + p.X * W, B.Top + p.Y * H };
        return p;
    };
    const float ew = boxUnits ? 1 : W, eh = boxUnits ? 1 : H;

    std::unique_ptr<TQzBrush> brush;
    float gradientLength = 1;
    if (!radial) {
        const plat::TPointF g1 { Coordinate(*server, u"x1", u"0%", boxUnits, ew, s),
            Coordinate(*server, u"y1", u"0%", boxUnits, eh, s) };
        const plat::TPointF g2 { Coordinate(*server, u"x2", u"100%", boxUnits, ew, s),
            Coordinate(*server, u"y2", u"0%", boxUnits, eh, s) };
        const plat::TPointF p1 = toUser(g1.X, g1.Y);
        const plat::TPointF p2 = UserGradientEnd(p1, g2.X - g1.X, g2.Y - g1.Y, gm, boxUnits ? W : 1, boxUnits ? H : 1);
        const float dx = p2.X - p1.X, dy = p2.Y - p1.Y;
        gradientLength = std::sqrt(dx * dx + dy * dy);
        float angle = float(std::atan2(double(dx), double(-dy)) * 180.0 / std::numbers::pi);
        if (angle < 0)
            angle += 360;
        const plat::TRectF span { std::min(p1.X, p2.X), std::min(p1.Y, p2.Y), std::max(p1.X, p2.X),
            std::max(p1.Y, p2.Y) };
        brush = brushes->CreateGradient({ p1.X, p1.Y, p2.X, p2.Y }, 0, 0, angle, span);
        brush->FillRect = span;
        brush->GradientLine = true;
    } else {
        const float cx = Coordinate(*server, u"cx", u"50%", boxUnits, ew, s);
        const float cy = Coordinate(*server, u"cy", u"50%", boxUnits, eh, s);
        bool hasFx = false, hasFy = false;
        ServerAttr(*server, u"fx", &hasFx);
        ServerAttr(*server, u"fy", &hasFy);
        const float fx = hasFx ? Coordinate(*server, u"fx", u"50%", boxUnits, ew, s) : cx;
        const float fy = hasFy ? Coordinate(*server, u"fy", u"50%", boxUnits, eh, s) : cy;
        float r = Coordinate(*server, u"r", u"50%", boxUnits, boxUnits ? 1 : std::max(W, H), s);
        TQzMatrixData m = gm;
        float ucx = cx, ucy = cy, ufx = fx, ufy = fy;
        if (boxUnits) {
            // The unit circle stretched over the box: the centre and focus
            // in user space, the radius along the larger side, the other
            // axis scaled by the matrix.
            ucx = B.Left + cx * W;
            ucy = B.Top + cy * H;
            ufx = B.Left + fx * W;
            ufy = B.Top + fy * H;
            r *= std::max(W, H);
            TQzMatrixData box;
            if (W != H) {
                box.Translate(-ucx, -ucy);
                box.Scale(W >= H ? 1 : W / H, W >= H ? H / W : 1);
                box.Translate(ucx, ucy);
            }
            if (hasTransform) {
                // The gradient's transform acts in the box's unit space.
                TQzMatrixData toUnit, fromUnit;
                toUnit.Translate(-B.Left, -B.Top);
                toUnit.Scale(1 / W, 1 / H);
                fromUnit.Scale(W, H);
                fromUnit.Translate(B.Left, B.Top);
                TQzMatrixData t = toUnit;
                TQzMatrixData g = gm;
                g.Multiply(t);
                TQzMatrixData f = fromUnit;
                f.Multiply(g);
                TQzMatrixData all = f;
                all.Multiply(box);
                m = all;
            } else
                m = box;
        }
        gradientLength = r;
        brush = brushes->CreateRadialGradient(0, 0, ucx, ucy, ufx, ufy, r, m);
        brush->FillRect = B;
    }

    // Past its ends a gradient pads unless its spreadMethod says else.
    const plat::String spread = plat::Trim(ServerAttr(*server, u"spreadMethod"));
    brush->Spread = spread == u"reflect" ? TQzGradientSpread::gsReflect
        : spread == u"repeat"            ? TQzGradientSpread::gsRepeat
                                         : TQzGradientSpread::gsPad;

    // Stops: the gradient's own, or those of the first gradient of its
    // href chain that has any.
    TElement* stopsOf = server;
    for (int i = 0; stopsOf && !HasStops(*stopsOf) && i < kMaxHrefChain; ++i)
        stopsOf = HrefTarget(*stopsOf);
    if (!stopsOf)
        stopsOf = server;
    TSingleArray positions;
    TCardinalArray colors;
    const float fillOpacity = s->FillOpacity() * FFillBrushOpacity;
    float last = 0;
    for (int i = 0; i < stopsOf->Count(); ++i) {
        auto* stop = dynamic_cast<TSVGBaseElement*>(stopsOf->GetNode(i));
        if (!stop || stop->Tag() != u"stop")
            continue;
        TSVGElementStyle* ss = stop->SVGStyle();
        if (!ss)
            continue;
        // Without stop-color a stop is black, as SVG's initial value.
        uint32_t c = ss->StopColor == 0 ? 0xFF000000u : ss->ResolvedColor(ss->StopColor);
        if (c == ARGBNone)
            c = 0;
        c = ScaleAlpha(c, std::clamp(ss->StopOpacity, 0.0f, 1.0f) * fillOpacity);
        float pos = 0;
        const TMeasure& o = ss->StopOffset;
        if (!o.GetAuto()) {
            if (o.FMUnit == muPercent)
                pos = o.FValue / 100;
            else if (o.FMUnit == muNone)
                pos = o.FValue;
            else if (gradientLength > 0) {
                TMeasure m = o;
                pos = m.AsPixels() / gradientLength;
            }
        }
        // Offsets stay in 0..1 and never go back.
        pos = std::max(std::clamp(pos, 0.0f, 1.0f), last);
        last = pos;
        positions.push_back(pos);
        colors.push_back(c);
    }
    if (colors.empty())
        return nullptr;
    brush->SetGradientColors(positions, colors);
    return brush;
}

void TSVGBaseElement::ResolveClipPath()
{
    if (ClipPath || ClipPathId.empty() || !dynamic_cast<TSVGElement*>(FContainer))
        return;
    ClipPath = dynamic_cast<TSVGClipPathElement*>(FindReferenced(*this, ClipPathId));
}

bool TSVGBaseElement::ApplyClipPath()
{
    ResolveClipPath();
    if (!ClipPath || !Document || !Document->Surface || ClipPath == this)
        return false;
    TQzCanvas& C = *Document->Surface;
    std::unique_ptr<TQzPath> path = C.ClassType()->PathClass()->Create(false);
    path->SetFillModeWinding(true);
    ClipPath->AddToPath(*path);
    if (ClipPath->SVGStyle() && ClipPath->SVGStyle()->HasTransform()) {
        ClipPath->CalcSVGMatrix();
        if (ClipPath->M().Flags != TQzMatrixFlag::mfIdentity)
            path->Transform(ClipPath->M());
    }
    path->EndPath();
    C.SaveState();
    C.IntersectClip(path.get());
    return true;
}

} // namespace qz
