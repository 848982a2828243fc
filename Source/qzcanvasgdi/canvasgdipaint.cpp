// Paths, arcs, images and tiles of the plain canvas: what it draws from a
// path's recorded form (whole units, no anti-aliasing), gradients as one
// two-colour strip per pair of neighbouring stops, images copied at their
// own size or stretched smoothly, and tiles of the image's own pixels.

#include <cmath>

#include "qzcanvas/path/custompath.h"
#include "qzcanvasdx/imagedx.h"
#include "qzcanvasgdi/canvasgdi.h"
#include "qzcanvasgdi/imagegdi.h"
#include "qzcanvasgdi/metacanvasgdi.h"
#include "qzcanvasgdi/pathgdi.h"
#include "qzcanvasgdi/pengdi.h"

namespace qz {

namespace {

int32_t RoundEven(double X)
{
    return int32_t(std::nearbyint(X));
}

plat::TRect RoundSides(const plat::TRectF& R)
{
    return { RoundEven(R.Left), RoundEven(R.Top), RoundEven(R.Right), RoundEven(R.Bottom) };
}

plat::TFillRule RuleOfGDI(const TQzPathGDI& P)
{
    return P.ModeWinding() ? plat::TFillRule::Winding : plat::TFillRule::EvenOdd;
}

// The pixels of an image as the canvas draws them: the current frame.
const plat::TBitmap32* PixelsOf(TQzImage* Image)
{
    if (auto* dx = dynamic_cast<TQzImageDX*>(Image)) {
        if (dx->Animated)
            dx->ComposeFrame();
        return &dx->Frame();
    }
    if (auto* raster = dynamic_cast<TQzRasterImage*>(Image))
        return &raster->Bitmap();
    return nullptr;
}

bool HasAlpha(const plat::TBitmap32& B)
{
    for (int y = 0; y < B.Height(); ++y) {
        const uint32_t* row = B.ScanLine(y);
        for (int x = 0; x < B.Width(); ++x)
            if ((row[x] >> 24) != 0xFF)
                return true;
    }
    return false;
}

} // namespace

TQzPenClass TQzCanvasGDI::PenClass(TQzCanvasClass)
{
    return TQzPenClassType::Of<TQzPenGDI>();
}

TQzImageClass TQzCanvasGDI::ImageClass(TQzCanvasClass)
{
    return TQzImageClassType::Of<TQzImageGDI>();
}

TQzPathClass TQzCanvasGDI::PathClass(TQzCanvasClass)
{
    return TQzPathClassType::Of<TQzPathGDI>();
}

TQzCanvasClass TQzCanvasGDI::PrintCanvasClass(TQzCanvasClass)
{
    return TQzRefCanvasClassType::Of<TQzMetaCanvasGDI>();
}

bool TQzCanvasGDI::PointInPath(TQzCanvasClass Self, float X, float Y, TQzPath* Path)
{
    if (auto* p = dynamic_cast<TQzPathGDI*>(Path)) {
        p->EndPath();
        return p->PointInRegion(X, Y);
    }
    return TQzCanvasDX::PointInPath(Self, X, Y, Path);
}

int32_t TQzCanvasGDI::DeviceWidthOf(const TQzPen* Pen)
{
    if (auto* gdi = dynamic_cast<const TQzPenGDI*>(Pen))
        return std::max(1, gdi->DeviceWidth());
    const bool cosmetic = Pen->Style() == TQzPenStyle::qpsSolid && Pen->LineJoin() == TQzLineJoin::ljMiter
        && Pen->LineCap() == TQzLineCap::lcFlat && Pen->Width() <= 1;
    return cosmetic ? 1 : std::max(1, RoundEven(Pen->Width()));
}

// ---- Clips ----

void TQzCanvasGDI::IntersectClip(const plat::TRectF& R)
{
    const plat::TRect r = RoundSides(R);
    TQzCanvasDX::IntersectClip(plat::TRectF(float(r.Left), float(r.Top), float(r.Right), float(r.Bottom)));
}

void TQzCanvasGDI::IntersectClip(TQzPath* ClipPath)
{
    auto* p = dynamic_cast<TQzPathGDI*>(ClipPath);
    if (!p) {
        TQzCanvasDX::IntersectClip(ClipPath);
        return;
    }
    if (!InScene())
        return;
    TQzCustomPath* custom = p->CustomPath();
    if (custom && custom->IsRect() && !custom->HasCurves()) {
        plat::TRectF bounds;
        custom->GetBounds(bounds, nullptr);
        IntersectClip(bounds);
        return;
    }
    p->EndPath();
    if (p->Points().size() < 2)
        return;
    const bool aa = Context()->Antialias();
    Context()->SetAntialias(false);
    Context()->ClipPath(p->RecordedGeometry(), RuleOfGDI(*p));
    Context()->SetAntialias(aa);
}

// ---- Paths ----

void TQzCanvasGDI::DrawPath(TQzPen* Pen, TQzPath* Path)
{
    auto* p = dynamic_cast<TQzPathGDI*>(Path);
    if (!p || (!Paged() && p->HasCurves() && AllowGDIP)) {
        Borrowed([&] { TQzCanvasDX::DrawPath(Pen, Path); });
        return;
    }
    StrokePathGDI(Pen, p);
}

void TQzCanvasGDI::FillPath(TQzBrush* Brush, TQzPath* Path)
{
    auto* p = dynamic_cast<TQzPathGDI*>(Path);
    if (!p || (!Paged() && p->HasCurves() && AllowGDIP)) {
        Borrowed([&] { TQzCanvasDX::FillPath(Brush, Path); });
        return;
    }
    FillPathGDI(Brush, p);
}

// The recorded units carry a one-unit pen on the pixels they name, and a
// wider one centred on them.
void TQzCanvasGDI::StrokePathGDI(TQzPen* Pen, TQzPathGDI* Path)
{
    if (!InScene() || !Pen)
        return;
    Path->EndPath();
    if (Path->Empty() || (Pen->Color() >> 24) == 0 || Pen->Style() == TQzPenStyle::qpsClear)
        return;
    const int32_t n = DeviceWidthOf(Pen);
    const plat::TStrokeStyle st = StrokeOf(Pen, float(n));
    Context()->Stroke(Path->RecordedGeometry(n % 2 ? 0.5 : 0), SolidPaint(Pen->Color() | 0xFF000000u), st);
}

void TQzCanvasGDI::FillPathGDI(TQzBrush* Brush, TQzPathGDI* Path)
{
    if (!InScene() || !Brush)
        return;
    Path->EndPath();
    const bool solid = Brush->Kind == TQzBrushKind::qbSolid;
    // A gradient brush's own colour says nothing of its stops.
    if ((solid && (Brush->Color() >> 24) == 0) || Path->Points().size() < 3)
        return;
    if (!solid || (Brush->Color() >> 24) == 0xFF) {
        FillPathOpaque(Brush, Path);
        return;
    }
    // Translucent: the colour blended over the path's bounds within the
    // path.
    plat::TRectF b;
    Path->GetBounds(b, nullptr);
    if (b.Width() == 0 || b.Height() == 0)
        return;
    Context()->Save();
    Context()->ClipPath(Path->RecordedGeometry(), RuleOfGDI(*Path));
    plat::TDrawPath r;
    const plat::TRect ir = RoundSides(b);
    r.Rectangle(ir.Left, ir.Top, ir.Width() + 2, ir.Height() + 2);
    Context()->Fill(r, SolidPaint(Brush->Color()));
    Context()->Restore();
}

void TQzCanvasGDI::FillPathOpaque(TQzBrush* Brush, TQzPathGDI* Path)
{
    if (Brush->Kind == TQzBrushKind::qbSolid) {
        Context()->Fill(Path->RecordedGeometry(), SolidPaint(Brush->Color()), RuleOfGDI(*Path));
        return;
    }
    GradientStrips = 0;
    const size_t n = std::min(Brush->GradientColors.size(), Brush->GradientPositions.size());
    if (n < 2)
        return;
    plat::TRectF b;
    Path->GetBounds(b, nullptr);
    plat::TRect ir = RoundSides(b);
    ir.Right += 2;
    ir.Bottom += 2;
    Context()->Save();
    Context()->ClipPath(Path->RecordedGeometry(), RuleOfGDI(*Path));
    // The strips run across the gradient's direction, the nearer of the
    // two axes to it; a gradient towards the top or the left runs its stops
    // from the bottom or the right.
    double dx, dy;
    if (Brush->GradientLine) {
        dx = Brush->GradientRect.Right - Brush->GradientRect.Left;
        dy = Brush->GradientRect.Bottom - Brush->GradientRect.Top;
    } else {
        const double a = double(Brush->Angle) * M_PI / 180;
        dx = std::sin(a);
        dy = -std::cos(a);
    }
    const bool vertical = std::fabs(dy) >= std::fabs(dx);
    const bool reversed = vertical ? dy < 0 : dx < 0;
    for (size_t i = 0; i + 1 < n; ++i) {
        const uint32_t c0 = Brush->GradientColors[i] | 0xFF000000u, c1 = Brush->GradientColors[i + 1] | 0xFF000000u;
        double p0 = Brush->GradientPositions[i], p1 = Brush->GradientPositions[i + 1];
        if (reversed) {
            p0 = 1 - p0;
            p1 = 1 - p1;
        }
        double x0 = ir.Left, y0 = ir.Top, x1 = ir.Right, y1 = ir.Bottom;
        if (vertical) {
            y0 = ir.Top + RoundEven(p0 * ir.Height());
            y1 = ir.Top + RoundEven(p1 * ir.Height());
        } else {
            x0 = ir.Left + RoundEven(p0 * ir.Width());
            x1 = ir.Left + RoundEven(p1 * ir.Width());
        }
        ++GradientStrips;
        // The strip's vertices: its first corner takes the first colour.
        const uint32_t from = reversed ? c1 : c0, to = reversed ? c0 : c1;
        if (x1 < x0)
            std::swap(x0, x1);
        if (y1 < y0)
            std::swap(y0, y1);
        if (x1 <= x0 || y1 <= y0)
            continue;
        plat::TDrawPath strip;
        strip.Rectangle(x0, y0, x1 - x0, y1 - y0);
        const plat::TDrawPaint paint = vertical
            ? plat::TDrawPaint::Linear(x0, y0, x0, y1, { { 0, from }, { 1, to } })
            : plat::TDrawPaint::Linear(x0, y0, x1, y0, { { 0, from }, { 1, to } });
        Context()->Fill(strip, paint);
    }
    Context()->Restore();
}

// ---- Shapes ----

// The arc a device draws: a circle's about its rounded centre, or the
// ellipse's between the radial lines through the points of the angles.
// The device goes clockwise from the first point to the second; for a
// negative sweep the points are taken the other way round, so the arc is
// the one asked for.
void TQzCanvasGDI::DrawArc(TQzPen* Pen, float X, float Y, float w, float h, float StartAngle, float SweepAngle)
{
    if (!InScene() || !Pen || (Pen->Color() >> 24) == 0 || w <= 0 || h <= 0)
        return;
    TQzPathGDI arc(false);
    const double cx = RoundEven(X + w / 2.0), cy = RoundEven(Y + h / 2.0);
    double a0 = StartAngle, sweep = SweepAngle;
    if (sweep < 0) {
        a0 += sweep;
        sweep = -sweep;
    }
    if (w == h) {
        const float r = float(RoundEven(w / 2.0));
        arc.AddArc(float(cx - r + 0.5), float(cy - r + 0.5), 2 * r, 2 * r, float(a0), float(sweep), 1);
    } else {
        const int32_t l = RoundEven(X), t = RoundEven(Y), r = RoundEven(X + w), b = RoundEven(Y + h);
        arc.AddArc(float(l) + 0.5f - 0.01f, float(t) + 0.5f - 0.01f, float(r - l) - 1, float(b - t) - 1, float(a0),
            float(sweep), 1);
    }
    StrokePathGDI(Pen, &arc);
}

void TQzCanvasGDI::RoundRect(TQzPen* Pen, const plat::TRectF& R, float RadiusX, float RadiusY)
{
    if (!InScene() || !Pen)
        return;
    const float w = Pen->Width();
    if (!Paged() && AllowGDIP) {
        TQzPathGDI path(false);
        path.AddRoundRect(R.Left + w / 2, R.Top + w / 2, R.Width() - w, R.Height() - w, RadiusX, RadiusY);
        DrawPath(Pen, &path);
        return;
    }
    TQzPathGDI path(false);
    const float l = float(RoundEven(R.Left + w / 2 - 0.01)), t = float(RoundEven(R.Top + w / 2 - 0.01));
    const float r = float(RoundEven(R.Right - w / 2 + 0.01)), b = float(RoundEven(R.Bottom - w / 2 + 0.01));
    path.AddRoundRect(l, t, r - l, b - t, float(RoundEven(2 * RadiusX)) / 2, float(RoundEven(2 * RadiusY)) / 2);
    StrokePathGDI(Pen, &path);
}

// ---- Images ----

void TQzCanvasGDI::DrawImage(TQzImage* Image, const plat::TRectF& R, float Opacity)
{
    if (!Image)
        return;
    if (Image->IsVector) {
        TQzCanvas::DrawImage(Image, R, Opacity);
        return;
    }
    const plat::TBitmap32* bitmap = PixelsOf(Image);
    if (!InScene() || !Image->Loaded() || !bitmap || bitmap->Empty())
        return;
    const plat::TRect ir = RoundSides(R);
    const double bw = bitmap->Width(), bh = bitmap->Height();
    const bool alpha = HasAlpha(*bitmap);
    // A PDF page blends, so printing takes the same road as the screen.
    if (Opacity >= 1 && !alpha) {
        if (RoundEven(R.Right - R.Left) == bitmap->Width()) {
            // Copied pixel for pixel, as much of it as the rectangle takes.
            LastImageFilter = plat::TFilter::Nearest;
            const double h = std::min<double>(ir.Height(), bh);
            Context()->DrawBitmap(*bitmap, { 0, 0, bw, h },
                { double(ir.Left), double(ir.Top), double(ir.Left) + bw, double(ir.Top) + h }, 1,
                plat::TFilter::Nearest);
            return;
        }
    }
    LastImageFilter = plat::TFilter::Good;
    Context()->DrawBitmap(*bitmap, { 0, 0, bw, bh },
        { double(ir.Left), double(ir.Top), double(ir.Right), double(ir.Bottom) },
        std::clamp(RoundEven(Opacity * 255), 0, 255) / 255.0, plat::TFilter::Good);
}

// One fill of the rectangle with the image's own pixels repeated from the
// device point the offset gives; an axis that does not repeat ends after
// one image.
void TQzCanvasGDI::DrawTiledImage(TQzImage* Image, float TileW, float TileH, const plat::TRectF& R,
    const plat::TPointF& Offset, bool RepeatX, bool RepeatY, float Opacity, float Radius)
{
    if (!Image)
        return;
    if (Image->IsVector) {
        TQzCanvasDX::DrawTiledImage(Image, TileW, TileH, R, Offset, RepeatX, RepeatY, Opacity, Radius);
        return;
    }
    const plat::TBitmap32* bitmap = PixelsOf(Image);
    if (!InScene() || !Image->Loaded() || !bitmap || bitmap->Empty())
        return;
    plat::TRectF r2 = R;
    if (!RepeatY)
        r2.Bottom = std::min(R.Bottom, R.Top + float(bitmap->Height()));
    if (!RepeatX)
        r2.Right = std::min(R.Right, R.Left + float(bitmap->Width()));
    const plat::TRect fill = RoundSides(r2);
    if (fill.Width() <= 0 || fill.Height() <= 0)
        return;
    const plat::TPointF origin = FCurrentMatrix.TransformPoint(plat::TPointF(r2.Left - Offset.X, r2.Top - Offset.Y));
    const plat::TRectF device = FCurrentMatrix.TransformRect(
        plat::TRectF(float(fill.Left), float(fill.Top), float(fill.Right), float(fill.Bottom)));
    SaveState();
    Context()->SetMatrix(plat::TDrawMatrix());
    plat::TDrawPaint paint = plat::TDrawPaint::Bitmap(*bitmap, plat::TExtend::Repeat, plat::TFilter::Nearest);
    paint.Matrix = plat::TDrawMatrix::Translation(RoundEven(origin.X), RoundEven(origin.Y));
    plat::TDrawPath p;
    p.Rectangle(RoundEven(device.Left), RoundEven(device.Top), RoundEven(device.Right) - RoundEven(device.Left),
        RoundEven(device.Bottom) - RoundEven(device.Top));
    Context()->Fill(p, paint);
    RestoreState();
}

void TQzCanvasGDI::DrawBitmap(TQzBitmap* B, const plat::TRectF& DestR, const plat::TRect& SrcR, float Opacity)
{
    const float l = float(RoundEven(DestR.Left)), t = float(RoundEven(DestR.Top));
    TQzCanvasDX::DrawBitmap(B,
        plat::TRectF(l, t, l + float(RoundEven(DestR.Width())), t + float(RoundEven(DestR.Height()))), SrcR,
        std::clamp(RoundEven(Opacity * 255), 0, 255) / 255.0f);
}

} // namespace qz
