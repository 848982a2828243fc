// Borders, outlines, column rules and the screen marks of forced page
// breaks. A border whose sides all look alike is one shape; otherwise each
// side is painted on its own: a trapezoid where wide square sides meet, a
// line where a side is thin or has no neighbours, a stroke clipped to the
// side's part of the box where corners are rounded. An inline box wrapped
// over lines gets its sides per line (the left one on the first line, the
// right one on the last).

#include <algorithm>
#include <array>
#include <cmath>

#include "htmldraw/document/document.h"
#include "htmldraw/element/element.h"
#include "htmldraw/layout/layoutkinds.h"
#include "htmldraw/paint/corners_p.h"
#include "qzcanvas/canvas/canvas.h"
#include "qzcanvas/canvas/stateguard.h"
#include "qzutils/colorutils.h"

namespace qz {

namespace {

using layout::Moved;

enum TSide { sdTop, sdRight, sdBottom, sdLeft };

// Painting widths: thin borders stay visible, others lose their fraction
// so that edges fall on whole pixels.
float PaintWidth(float W)
{
    if (W <= 0)
        return 0;
    return W <= 0.5f ? 1 : std::trunc(W);
}

TQzPenStyle PenStyleOf(TLineStyle S)
{
    switch (S) {
    case lsDotted: return TQzPenStyle::qpsDot;
    case lsDashed: return TQzPenStyle::qpsDash;
    default: return TQzPenStyle::qpsSolid;
    }
}

bool NoColor(uint32_t C)
{
    return C == 0x1FFFFFFF || (C >> 24) == 0;
}

// Styles whose square sides are painted as dashes, dots, two lines or two
// shades rather than as one band of the side's colour.
bool PatternedStyle(TLineStyle S)
{
    return S == lsDotted || S == lsDashed || S == lsDouble || S == lsGroove || S == lsRidge || S == lsInset
        || S == lsOutset;
}

// The darker and lighter shades of a colour that three-dimensional borders
// paint with, as browsers compute them: the brightest channel moves by a
// third of the range, the others in proportion. Alpha is kept.
uint32_t Shade(uint32_t C, bool Darker)
{
    const float r = float((C >> 16) & 0xFF) / 255, g = float((C >> 8) & 0xFF) / 255, b = float(C & 0xFF) / 255;
    const float v = std::max({ r, g, b });
    if (v == 0)
        return Darker ? C : (C & 0xFF000000u) | 0x545454u;
    if (Darker && (C & 0xFFFFFFu) == 0xFFFFFFu)
        return (C & 0xFF000000u) | 0xABABABu;
    const float m = Darker ? std::max(0.0f, (v - 0.33f) / v) : std::min(1.0f, v + 0.33f) / v;
    const auto channel = [&](float x) { return uint32_t(std::clamp(x * m * 255.99f, 0.0f, 255.0f)); };
    return (C & 0xFF000000u) | channel(r) << 16 | channel(g) << 8 | channel(b);
}

float DistanceSquared(uint32_t A, uint32_t B)
{
    float d = 0;
    for (int shift : { 16, 8, 0 }) {
        const float x = float((A >> shift) & 0xFF) - float((B >> shift) & 0xFF);
        d += x * x;
    }
    return d;
}

// The colour of a side of an inset or outset band: top and left are
// darkened for inset (lightened for outset), bottom and right the other way;
// a colour already darker (lighter) than its shade stays.
uint32_t BandColor(uint32_t C, bool TopOrLeft, bool Inset)
{
    if (TopOrLeft == Inset) {
        const uint32_t dark = Shade(C, true);
        return DistanceSquared(C, 0) > DistanceSquared(dark, 0) ? dark : C;
    }
    const uint32_t light = Shade(C, false);
    return DistanceSquared(C, 0xFFFFFF) > DistanceSquared(light, 0xFFFFFF) ? light : C;
}

// The gap between dashes of length Dash (dots of a diameter) that puts a
// whole dash at both ends of a line of length Length, the count of dashes
// chosen so that the gap comes closest to Gap; 0 dashes when none fit.
float BestDashGap(float Length, float Dash, float Gap, int& Count)
{
    const int fewer = int(std::floor((Length + Gap) / (Dash + Gap)));
    const auto gapFor = [&](int n) { return n > 1 ? (Length - float(n) * Dash) / float(n - 1) : -1.0f; };
    const float g1 = gapFor(fewer), g2 = gapFor(fewer + 1);
    if (g2 > 0 && (g1 <= 0 || std::fabs(g2 - Gap) <= std::fabs(g1 - Gap))) {
        Count = fewer + 1;
        return g2;
    }
    Count = g1 > 0 ? fewer : 0;
    return g1;
}

// One box being bordered: its edges, its painting widths and the half of
// its smaller side that limits the radii.
struct TBorderBox {
    float L, T, Rt, B;
    float W[4]; // painting widths by TSide
    float M;
    float Width() const { return Rt - L; }
    float Height() const { return B - T; }
};

// The side being painted: its pen, its two corners in painting order.
struct TSideSetup {
    TQzPen* Pen = nullptr;
    uint32_t Color = 0;
    float A = 0, Bv = 0; // first corner: x and y radius
    float C = 0, D = 0; // second corner
    bool Square() const { return A == 0 && Bv == 0 && C == 0 && D == 0; }
};

class TBorderPainter {
public:
    TBorderPainter(TElement& E, TQzCanvas& Canvas)
        : FE(E)
        , FS(*E.Style())
        , FC(Canvas)
    {
    }

    void PaintSides(const TBorderBox& Box, TQzPen* Pen);
    bool SetupSide(TSide S, const TBorderBox& Box, TQzPen* Pen, TQzPath& Path, TSideSetup& Out);

private:
    float BorderWidth(TSide S) const
    {
        const float w[4] = { FE.BorderTop, FE.BorderRight, FE.BorderBottom, FE.BorderLeft };
        return w[S];
    }
    uint32_t SideColor(TSide S) const
    {
        switch (S) {
        case sdTop: return FS.BorderTopColor();
        case sdRight: return FS.BorderRightColor();
        case sdBottom: return FS.BorderBottomColor();
        default: return FS.BorderLeftColor();
        }
    }
    TLineStyle SideStyle(TSide S) const
    {
        switch (S) {
        case sdTop: return FS.BorderTopStyle();
        case sdRight: return FS.BorderRightStyle();
        case sdBottom: return FS.BorderBottomStyle();
        default: return FS.BorderLeftStyle();
        }
    }
    void SquareSide(TSide S, const TBorderBox& Box, const TSideSetup& Side, TQzPath& Path);
    void PatternedSide(TSide S, TLineStyle Style, const TBorderBox& Box, const TSideSetup& Side, TQzPath& Path);
    void DashedSide(TSide S, TLineStyle Style, const TBorderBox& Box, uint32_t Color);
    void Band(TSide S, const TBorderBox& Box, float From, float To, uint32_t Color, TQzPath& Path);
    void RoundedSide(TSide S, const TBorderBox& Box, const TSideSetup& Side, TQzPath& Path);
    void SideRegion(TSide S, const TBorderBox& Box, float PenWidth, float A, TQzPath& Region) const;

    TElement& FE;
    TElementStyle& FS;
    TQzCanvas& FC;
};

bool TBorderPainter::SetupSide(TSide S, const TBorderBox& Box, TQzPen* Pen, TQzPath& Path, TSideSetup& Out)
{
    const uint32_t color = SideColor(S);
    if (NoColor(color))
        return false;
    Path.Clear();
    Out = {};
    Out.Pen = Pen;
    Out.Color = ScaleAlpha(color, FS.CalculatedOpacity);
    Pen->SetColor(Out.Color);
    const bool vertical = S == sdRight || S == sdLeft;
    const bool noNeighbours = vertical ? Box.W[sdTop] == 0 && Box.W[sdBottom] == 0
                                       : Box.W[sdLeft] == 0 && Box.W[sdRight] == 0;
    Pen->SetLineCap(noNeighbours ? TQzLineCap::lcFlat : TQzLineCap::lcSquare);
    Pen->SetWidth(BorderWidth(S));
    Pen->SetStyle(PenStyleOf(SideStyle(S)));
    if (FS.Present(cspBorderRadius) || FS.Present(cspBorderTopLeftradius) || FS.Present(cspBorderTopRightRadius)
        || FS.Present(cspBorderBottomRightRadius) || FS.Present(cspBorderBottomLeftRadius)) {
        // The corners of each side in painting order.
        static const int corners[4][2] = { { paint::crTopLeft, paint::crTopRight },
            { paint::crTopRight, paint::crBottomRight }, { paint::crBottomRight, paint::crBottomLeft },
            { paint::crBottomLeft, paint::crTopLeft } };
        float r[2][2];
        for (int i = 0; i < 2; ++i) {
            float rx = 0, ry = 0;
            paint::CornerRadiusPx(FS, corners[S][i], rx, ry);
            rx = std::clamp(rx, 0.0f, Box.M);
            r[i][0] = rx;
            r[i][1] = std::min(ry < 0 ? rx : ry, Box.M);
        }
        Out.A = r[0][0], Out.Bv = r[0][1], Out.C = r[1][0], Out.D = r[1][1];
    }
    return true;
}

void TBorderPainter::SquareSide(TSide S, const TBorderBox& Box, const TSideSetup& Side, TQzPath& Path)
{
    const float L = Box.L, T = Box.T, Rt = Box.Rt, B = Box.B;
    const float tW = Box.W[sdTop], rW = Box.W[sdRight], bW = Box.W[sdBottom], lW = Box.W[sdLeft];
    const bool vertical = S == sdRight || S == sdLeft;
    const bool neighbour = vertical ? (tW > 0 || bW > 0) : (lW > 0 || rW > 0);
    if (Box.W[S] >= 2 && neighbour) {
        const plat::TPointF pts[4][5] = {
            { { L, T - 0.5f }, { Rt, T - 0.5f }, { Rt - rW, T + tW }, { L + lW, T + tW }, { L, T } },
            { { Rt, T }, { Rt, B }, { Rt - rW, B - bW }, { Rt - rW, T + tW }, { Rt, T } },
            { { L, B + 0.5f }, { L + lW, B - bW }, { Rt - rW, B - bW }, { Rt, B + 0.5f }, { L, B + 0.5f } },
            { { L, T - 0.5f }, { L + lW, T + tW }, { L + lW, B - bW }, { L, B + 0.5f }, { L, T - 0.5f } },
        };
        Path.MoveTo(pts[S][0].X, pts[S][0].Y);
        for (int i = 1; i < 5; ++i)
            Path.LineTo(pts[S][i].X, pts[S][i].Y);
        FC.SetSmoothingMode(true);
        FC.FillPath(FC.GetBrush(Side.Color), &Path);
        return;
    }
    switch (S) {
    case sdTop:
        FC.SetSmoothingMode(false);
        FC.DrawLine(Side.Pen, L + lW / 2, T + tW / 2, Rt - rW / 2, T + tW / 2);
        break;
    case sdRight:
        FC.SetSmoothingMode(false);
        FC.DrawLine(Side.Pen, Rt - rW / 2, T + tW / 2, Rt - rW / 2, B - bW / 2);
        break;
    case sdBottom:
        FC.SetSmoothingMode(lW != 0 || rW != 0);
        FC.DrawLine(Side.Pen, L + lW / 2, B - bW / 2, Rt - rW / 2, B - bW / 2);
        break;
    case sdLeft:
        FC.SetSmoothingMode(false);
        FC.DrawLine(Side.Pen, L + lW / 2, T + tW / 2, L + lW / 2, B - bW / 2);
        break;
    }
}

// The part of side S between the depths From and To, fractions of each
// side's width from the outer edge (0) to the inner one (1): a trapezoid
// whose ends meet the neighbouring sides' parts of the same depths in
// mitres, so that bands of all four sides make rings.
void TBorderPainter::Band(TSide S, const TBorderBox& Box, float From, float To, uint32_t Color, TQzPath& Path)
{
    const float L = Box.L, T = Box.T, Rt = Box.Rt, B = Box.B;
    const float tW = Box.W[sdTop], rW = Box.W[sdRight], bW = Box.W[sdBottom], lW = Box.W[sdLeft];
    const auto at = [&](float f) {
        return std::array<plat::TPointF, 4> { plat::TPointF { L + f * lW, T + f * tW }, { Rt - f * rW, T + f * tW },
            { Rt - f * rW, B - f * bW }, { L + f * lW, B - f * bW } };
    };
    const std::array<plat::TPointF, 4> o = at(From), i = at(To);
    // The outer rectangle's corners clockwise from the top left; side S
    // runs from corner S to corner S + 1.
    const int a = int(S), b = (int(S) + 1) % 4;
    Path.Clear();
    Path.MoveTo(o[a].X, o[a].Y);
    Path.LineTo(o[b].X, o[b].Y);
    Path.LineTo(i[b].X, i[b].Y);
    Path.LineTo(i[a].X, i[a].Y);
    Path.LineTo(o[a].X, o[a].Y);
    FC.SetSmoothingMode(true);
    FC.FillPath(FC.GetBrush(Color), &Path);
}

// Dashes and dots as browsers lay them along a side: a whole dash (dot) at
// each end, the gaps evened out between. Dashes are two widths long with
// gaps of one (three and two below 3 px); dots of 3 px or less are square
// dashes of their width, wider ones round.
void TBorderPainter::DashedSide(TSide S, TLineStyle Style, const TBorderBox& Box, uint32_t Color)
{
    const float w = Box.W[S];
    const bool vertical = S == sdLeft || S == sdRight;
    const float length = vertical ? Box.Height() : Box.Width();
    // The side's band: the line's start along it, and its cross position.
    const float start = vertical ? Box.T : Box.L;
    const float cross = S == sdTop ? Box.T : S == sdLeft ? Box.L : S == sdBottom ? Box.B - w : Box.Rt - w;
    TQzBrush* brush = FC.GetBrush(Color);
    const auto fill = [&](float from, float size) {
        size = std::min(size, start + length - from);
        if (size <= 0)
            return;
        if (vertical)
            FC.FillRectangle(brush, cross, from, w, size);
        else
            FC.FillRectangle(brush, from, cross, size, w);
    };
    FC.SetSmoothingMode(true);
    if (Style == lsDotted && w > 3) {
        int n = 0;
        const float gap = BestDashGap(length, w, w, n);
        if (n == 0)
            n = 1;
        for (int k = 0; k < n; ++k) {
            const float at = start + float(k) * (gap + w);
            if (vertical)
                FC.FillEllipse(brush, cross, at, w, w);
            else
                FC.FillEllipse(brush, at, cross, w, w);
        }
        return;
    }
    const float dash = Style == lsDotted ? w : w * (w >= 3 ? 2 : 3);
    const float idealGap = Style == lsDotted ? w : w * (w >= 3 ? 1 : 2);
    int n = 0;
    const float gap = length > 2 * dash ? BestDashGap(length, dash, idealGap, n) : 0;
    if (n == 0) {
        fill(start, length);
        return;
    }
    for (int k = 0; k < n; ++k)
        fill(start + float(k) * (dash + gap), dash);
}

void TBorderPainter::PatternedSide(
    TSide S, TLineStyle Style, const TBorderBox& Box, const TSideSetup& Side, TQzPath& Path)
{
    const float w = Box.W[S];
    const bool topOrLeft = S == sdTop || S == sdLeft;
    switch (Style) {
    case lsDotted:
    case lsDashed: DashedSide(S, Style, Box, Side.Color); return;
    case lsDouble: {
        if (w < 3)
            break;
        const float third = std::floor((w + 1) / 3) / w;
        Band(S, Box, 0, third, Side.Color, Path);
        Band(S, Box, 1 - third, 1, Side.Color, Path);
        return;
    }
    case lsGroove:
    case lsRidge: {
        // The outer half takes the larger share of an odd width.
        const float half = std::floor((w + 1) / 2) / w;
        const bool outerInset = Style == lsGroove;
        Band(S, Box, 0, half, BandColor(Side.Color, topOrLeft, outerInset), Path);
        Band(S, Box, half, 1, BandColor(Side.Color, topOrLeft, !outerInset), Path);
        return;
    }
    case lsInset:
    case lsOutset: Band(S, Box, 0, 1, BandColor(Side.Color, topOrLeft, Style == lsInset), Path); return;
    default: break;
    }
    Band(S, Box, 0, 1, Side.Color, Path);
}

// The part of the box that belongs to side S: the stroke of a rounded
// border is clipped to it, so that sides of other colours meet in mitres.
void TBorderPainter::SideRegion(TSide S, const TBorderBox& Box, float PenWidth, float A, TQzPath& Region) const
{
    const float L = Box.L, T = Box.T, Rt = Box.Rt, B = Box.B, W = Box.Width(), H = Box.Height();
    const float tW = Box.W[sdTop], rW = Box.W[sdRight], bW = Box.W[sdBottom], lW = Box.W[sdLeft];
    const float half = PenWidth / 2;
    // How far the mitre of a corner reaches from it: the inner distance
    // (x from the vertical edge, y from the horizontal one) along the
    // diagonal of the corner's two widths, up to the middle of the box.
    const auto mitre = [&](float Side, float Own, float& DX, float& DY) {
        if (Side == 0 || Own == 0) {
            DX = 0, DY = H / 2;
            return;
        }
        const float e = Side / Own;
        if (W > H * e)
            DX = H * e / 2, DY = H / 2;
        else
            DX = W / 2, DY = W / (2 * e);
    };
    float rx, ry, lx, ly;
    switch (S) {
    case sdTop:
        mitre(rW, tW, rx, ry);
        mitre(lW, tW, lx, ly);
        Region.MoveTo(L, T);
        Region.LineTo(Rt + half, T);
        Region.LineTo(Rt - rx + half, T + ry);
        Region.LineTo(L + lx, T + ly);
        Region.LineTo(L, T);
        break;
    case sdBottom:
        mitre(lW, bW, lx, ly);
        mitre(rW, bW, rx, ry);
        Region.MoveTo(Rt + 1, B + 1);
        Region.LineTo(L - 1, B + 1);
        Region.LineTo(L + lx, B - ly);
        Region.LineTo(Rt - rx, B - ry);
        Region.LineTo(Rt + 1, B + 1);
        Region.LineTo(L - 1, B - 1);
        break;
    case sdRight: {
        const float D = std::min(2 * rW + 2 * A, W / 2);
        Region.MoveTo(Rt + 1, T - 1);
        Region.LineTo(Rt + 1, B + 1);
        Region.LineTo(Rt - D, B - (bW != 0 && rW != 0 ? D * bW / rW : 0) + 1);
        Region.LineTo(Rt - D, T + (tW != 0 && rW != 0 ? D * tW / rW : 0) + 1);
        Region.LineTo(Rt + 1, T - 1);
        break;
    }
    case sdLeft: {
        const float D = std::min(2 * lW + 2 * A, W / 2);
        Region.MoveTo(L - 1, B + 1);
        Region.LineTo(L - 1, T - 1);
        Region.LineTo(L + D, T + (tW != 0 && lW != 0 ? D * tW / lW : 0) - 1);
        Region.LineTo(L + D, B - (bW != 0 && lW != 0 ? D * bW / lW : 0) + 1);
        Region.LineTo(L - 1, B + 1);
        break;
    }
    }
}

void TBorderPainter::RoundedSide(TSide S, const TBorderBox& Box, const TSideSetup& Side, TQzPath& Path)
{
    const float L = Box.L, T = Box.T, Rt = Box.Rt, B = Box.B;
    const float tW = Box.W[sdTop], rW = Box.W[sdRight], bW = Box.W[sdBottom], lW = Box.W[sdLeft];
    const float h = Box.W[S] / 2, a = Side.A, b = Side.Bv, c = Side.C, d = Side.D;
    std::unique_ptr<TQzPath> region = FE.Document->CanvasClass()->PathClass()->Create(true);
    SideRegion(S, Box, Side.Pen->Width(), a, *region);
    const TQzCanvasStateGuard restore(FC);
    FC.IntersectClip(region.get());
    if (a != c) {
        switch (S) {
        case sdTop:
            if (a > 0)
                Path.AddArc(L + h, T + h, 2 * a - h, 2 * b - h, 180, 90, 1);
            else
                Path.MoveTo(L, T + h);
            Path.LineTo(Rt - 2 * c - h, T + h);
            if (c > 0)
                Path.AddArc(Rt - 2 * c - h, T + h, 2 * c, 2 * d, 270, 90, 1);
            break;
        case sdRight:
            if (a > 0)
                Path.AddArc(Rt - 2 * a - h, T + h, 2 * a - h, 2 * b - h, 270, 90, 1);
            else
                Path.MoveTo(Rt - h, T);
            Path.LineTo(Rt - h, B - d - h / 2);
            if (c > 0)
                Path.AddArc(Rt - 2 * c, B - 2 * d, 2 * c - h, 2 * d - h, 0, 90, 1);
            break;
        case sdBottom:
            if (a > 0)
                Path.AddArc(Rt - 2 * a - h, B - 2 * b - h, 2 * a, 2 * b, 0, 90, 1);
            else
                Path.MoveTo(Rt, B - h);
            Path.LineTo(L + c + lW / 2, B - h);
            if (c > 0)
                Path.AddArc(L + h, B - 2 * d, 2 * c - h, 2 * d - h, 90, 90, 1);
            break;
        case sdLeft:
            if (a > 0)
                Path.AddArc(L + h, B - 2 * b, 2 * a - h, 2 * b - h, 90, 90, 1);
            else
                Path.MoveTo(L + h, B);
            Path.LineTo(L + h, T + d + h / 2);
            if (c > 0)
                Path.AddArc(L + h, T + h, 2 * c - h, 2 * d - h, 180, 90, lW);
            break;
        }
        FC.DrawPath(Side.Pen, &Path);
        return;
    }
    plat::TRectF R;
    switch (S) {
    case sdTop: R = { L - lW + h, T, Rt + rW - h, B - bW + tW }; break;
    case sdRight: R = { L, T, Rt, B }; break;
    case sdBottom: R = { L - lW + h, T + tW - h, Rt + rW - bW, B }; break;
    case sdLeft: R = { L, T, Rt - rW + h, B - bW + lW }; break;
    }
    FC.RoundRect(Side.Pen, R, a, b);
}

void TBorderPainter::PaintSides(const TBorderBox& Box, TQzPen* Pen)
{
    std::unique_ptr<TQzPath> path = FE.Document->CanvasClass()->PathClass()->Create(false);
    path->SetFillModeWinding(true);
    for (TSide S : { sdTop, sdRight, sdBottom, sdLeft }) {
        TSideSetup side;
        if (Box.W[S] <= 0 || !SetupSide(S, Box, Pen, *path, side))
            continue;
        if (side.Square() && PatternedStyle(SideStyle(S)))
            PatternedSide(S, SideStyle(S), Box, side, *path);
        else if (side.Square())
            SquareSide(S, Box, side, *path);
        else
            RoundedSide(S, Box, side, *path);
    }
    Pen->SetStyle(TQzPenStyle::qpsSolid);
}

TBorderBox MakeBox(TElement& E, const plat::TRectF& R)
{
    TBorderBox box { R.Left, R.Top, R.Right, R.Bottom,
        { PaintWidth(E.BorderTop), PaintWidth(E.BorderRight), PaintWidth(E.BorderBottom), PaintWidth(E.BorderLeft) },
        0 };
    box.M = std::max(0.0f, std::min(box.Width(), box.Height()) / 2);
    return box;
}

// A smoothing switch that is turned back on however the painter leaves.
struct TSmoothingGuard {
    TQzCanvas& C;
    ~TSmoothingGuard() { C.SetSmoothingMode(true); }
};

} // namespace

void TElement::DrawBorder(const TQzDrawInfo& DI)
{
    TElementStyle& s = *Style();
    TQzDocument& doc = *Document;
    TQzCanvas& canvas = *doc.Surface;
    const bool breakBefore = s.PageBreakBefore() == pbAlways, breakAfter = s.PageBreakAfter() == pbAlways;
    if (!doc.Paged && doc.ShowPageBreaks && (breakBefore || breakAfter)) {
        TQzPen* pen = canvas.GetPen(0xFF909090, 1);
        pen->SetStyle(TQzPenStyle::qpsDash);
        const float y = breakBefore ? SurfaceTop() + FOuterRect.Top - 1 : SurfaceTop() + FOuterRect.Bottom + 1;
        canvas.DrawLine(pen, 0.5f, y, 10000, y);
        pen->SetStyle(TQzPenStyle::qpsSolid);
    }
    if (s.ColumnCount() > 1) {
        const TCSSColumnRule rule = s.ColumnRule();
        if (rule.Style != lsNone) {
            TMeasure width = rule.Width;
            TQzPen* pen = canvas.GetPen(ScaleAlpha(rule.Color, s.CalculatedOpacity), width.AsPixels());
            pen->SetStyle(PenStyleOf(rule.Style));
            const plat::TRectF R = Moved(Rects(0), DI.CX, DI.CY);
            TMeasure gapM = s.ColumnGap();
            const float gap = gapM.GetAuto() ? s.IntFontSize : gapM.AsPixels();
            const int n = s.ColumnCount();
            const float cw = std::round((R.Right - R.Left - gap * float(n - 1)) / float(n));
            for (int i = 1; i < n; ++i) {
                const float x = R.Left + float(i) * cw + float(i - 1) * std::round(gap) + std::round(gap / 2) - 0.5f;
                canvas.DrawLine(pen, x, R.Top, x, R.Bottom);
            }
            pen->SetStyle(TQzPenStyle::qpsSolid);
        }
    }
    if (!s.BorderPresent() || s.Opacity() == 0)
        return;
    const bool uniform = s.BorderOneStyle();
    if (uniform && ((s.BorderTopColor() >> 24) == 0 || BorderTop == 0))
        return;
    TQzPen* pen = canvas.GetPen(0, 1);
    pen->SetAlignInset(true);
    pen->SetLineJoin(TQzLineJoin::ljMiter);
    TSmoothingGuard smoothing { canvas };
    TBorderPainter painter(*this, canvas);

    const TDisplayStyle display = s.Display();
    const bool inlineContent = (LineBlocks.Count() > 0 && IsText()) || display == dsInline || display == dsNone
        || display == dsInlineFlex;
    if (inlineContent && EndLine() != StartLine()) {
        const int first = StartLine(), last = EndLine();
        for (int L = first; L <= last; ++L) {
            TBorderBox box = MakeBox(*this, Moved(Rects(L - first), DI.CX, DI.CY));
            if (L == first)
                box.W[sdRight] = 0;
            else if (L == last)
                box.W[sdLeft] = 0;
            else
                box.W[sdLeft] = box.W[sdRight] = 0;
            canvas.SetSmoothingMode(!s.BorderOneRadius(0, 0, box.M));
            painter.PaintSides(box, pen);
        }
        return;
    }

    plat::TRectF R = Moved(Rects(0), DI.CX, DI.CY);
    if (doc.Paged && !layout::OutOfFlowPosition(s.Position()) && s.Float() == fNone && !InFixedContainer()) {
        R.Top = std::max(R.Top, float(std::lround(doc.MarginTop + doc.PaddingTop)));
        R.Bottom = std::min(R.Bottom, doc.PageBottom());
    }
    const TBorderBox box = MakeBox(*this, R);
    canvas.SetSmoothingMode(!s.BorderOneRadius(0, 0, box.M));
    if (uniform) {
        std::unique_ptr<TQzPath> scratch = doc.CanvasClass()->PathClass()->Create(false);
        TSideSetup top;
        if (!painter.SetupSide(sdTop, box, pen, *scratch, top))
            return;
        const bool patternedSquare = top.Square() && PatternedStyle(s.BorderTopStyle());
        if (!patternedSquare && s.BorderOneRadius(std::round(top.A), std::round(top.Bv), box.M)) {
            if (top.A == 0 && top.Bv == 0)
                canvas.DrawRectangle(pen, R);
            else if (std::round(2 * top.A) >= std::round(std::max(box.Width(), box.Height())))
                canvas.DrawEllipse(pen, R.Left, R.Top, box.Width(), box.Height());
            else
                canvas.RoundRect(pen, R, top.A, top.Bv);
            pen->SetStyle(TQzPenStyle::qpsSolid);
            return;
        }
    }
    painter.PaintSides(box, pen);
}

void TElement::DrawOutline(const TQzDrawInfo& DI)
{
    TElementStyle& s = *Style();
    TQzCanvas& canvas = *Document->Surface;
    TQzPen* pen = canvas.GetPen(s.OutlineColor(), s.OutlineWidthPx());
    pen->SetAlignInset(true);
    pen->SetLineJoin(TQzLineJoin::ljMiter);
    float offset = 0;
    if (const PCSSValue E = s.Present(cspOutlineOffset) ? s.FindOwnProp(cspOutlineOffset) : nullptr;
        E && !E->Tokens.empty())
        offset = E->CompiledFloat();
    plat::TRectF R = Moved(BorderRect(), DI.CX, DI.CY);
    R = { R.Left - offset, R.Top - offset, R.Right + offset, R.Bottom + offset };
    pen->SetStyle(PenStyleOf(s.OutlineStyle()));
    float rx = 0, ry = 0;
    if (s.Present(cspBorderRadius) || s.Present(cspBorderTopLeftradius)) {
        TMeasure mx, my;
        s.BorderRadius(mx, my);
        rx = mx.AsPixels();
        ry = my.AsPixels();
    }
    if (rx > 0 || ry > 0)
        canvas.RoundRect(pen, R, rx, ry);
    else
        canvas.DrawRectangle(pen, R);
    pen->SetStyle(TQzPenStyle::qpsSolid);
}

} // namespace qz
