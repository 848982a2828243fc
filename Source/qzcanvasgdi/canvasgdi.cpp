#include "qzcanvasgdi/canvasgdi.h"

#include <cmath>

#include "platform/core/exceptions.h"
#include "qzcanvas/bitmap/iconfile.h"
#include "qzcanvas/paint/brush.h"
#include "qzcanvas/paint/pen.h"
#include "qzcanvasGDIP/bitmapgp.h"
#include "qzcanvasgdi/fontgdi.h"
#include "qzcanvasgdi/pathgdi.h"
#include "qzdictionary/stringlist.h"
#include "qzutils/numutils.h"

namespace qz {

namespace {

// Device contexts know no alpha in pens: a visible pen colour is drawn
// opaque.
uint32_t Opaque(uint32_t Color)
{
    return Color | 0xFF000000u;
}

int32_t RoundEvenInt(double X)
{
    return int32_t(std::nearbyint(X));
}

} // namespace

TQzCanvasGDI::TQzCanvasGDI() = default;

TQzStringList& TQzCanvasGDI::InstalledFonts(TQzCanvasClass)
{
    static TQzStringList fonts(31);
    return fonts;
}

TQzFontClass TQzCanvasGDI::FontClass(TQzCanvasClass)
{
    return TQzFontClassType::Of<TQzFontGDI>();
}

TQzFontCollection* TQzCanvasGDI::SharedFontCollection(TQzCanvasClass)
{
    static TQzFontCollectionGDI shared(TQzCanvasClassType::Of<TQzCanvasGDI>(), true);
    return &shared;
}

std::unique_ptr<TQzFontCollection> TQzCanvasGDI::CreateFontCollection(TQzCanvasClass Self)
{
    return std::make_unique<TQzFontCollectionGDI>(Self, false);
}

TQzBytes TQzCanvasGDI::ImageListItemtoBytes(TQzCanvasClass, plat::TObject* ImageList, int32_t Index)
{
    return QzImageListItemToIcon(ImageList, Index);
}

TQzCanvasFlags TQzCanvasGDI::GetFlags(TQzCanvasClass)
{
    return { TQzCanvasFlag::qcfNeedBuffer, TQzCanvasFlag::qcfCacheTextWidth, TQzCanvasFlag::qcfScaleCanvasDrawing,
        TQzCanvasFlag::qcfSupportsSimpleLayouts, TQzCanvasFlag::qcfFullRepaint, TQzCanvasFlag::qcfIntCoordinates };
}

void TQzCanvasGDI::BeginScene(const TQzCanvasScene& AScene)
{
    // The scene's own state level is pushed by the base through SaveState.
    FStateStack.clear();
    // A bitmap scrolled since its last frame: its pixels move by the scroll
    // and only the strips they uncover (and the update rectangles, grown by
    // the scroll) are painted again.
    auto* bitmap = dynamic_cast<TQzBitmapGP*>(AScene.Bitmap);
    if (!bitmap)
        bitmap = dynamic_cast<TQzBitmapGP*>(AScene.Canvas);
    const int32_t dx = -RoundEvenInt(AScene.ScrollX), dy = -RoundEvenInt(AScene.ScrollY);
    if (bitmap && (dx != 0 || dy != 0) && !bitmap->Pixels().Empty()) {
        plat::TBitmap32& pixels = bitmap->Pixels();
        const plat::TBitmap32 before = pixels;
        pixels.CopyRect(before, 0, 0, before.Width(), before.Height(), dx, dy);
        TQzCanvasScene scrolled = AScene;
        scrolled.AddScrollUpdateRects(dx, dy, pixels.Width(), pixels.Height(), pixels.Stride(), nullptr, nullptr);
        scrolled.ScrollX = scrolled.ScrollY = 0;
        TQzCanvasDX::BeginScene(scrolled);
    } else
        TQzCanvasDX::BeginScene(AScene);
    FSmoothingGDIP = true;
    if (InScene())
        Context()->SetAntialias(false);
}

bool TQzCanvasGDI::Print(plat::TObject*, const plat::String&)
{
    return false;
}

void TQzCanvasGDI::SaveState()
{
    TQzCanvasDX::SaveState();
    FStateStack.push_back(int32_t(FStateStack.size()) + 1);
}

void TQzCanvasGDI::RestoreState()
{
    if (FStateStack.empty())
        throw plat::Exception(u"Restore from empty GDI state stack");
    FStateStack.pop_back();
    TQzCanvasDX::RestoreState();
    if (InScene())
        Context()->SetAntialias(false);
}

void TQzCanvasGDI::SetClip(const plat::TRectF& R)
{
    if (!InScene())
        return;
    const plat::TDrawMatrix m = Context()->Matrix();
    Context()->ResetClip();
    Context()->SetMatrix({});
    const plat::TDrawRect r { double(RoundEvenInt(R.Left)), double(RoundEvenInt(R.Top)),
        double(RoundEvenInt(R.Right)), double(RoundEvenInt(R.Bottom)) };
    Context()->ClipRect(r.IsEmpty() ? plat::TDrawRect {} : r);
    Context()->SetMatrix(m);
}

void TQzCanvasGDI::SetSmoothingMode(bool Smooth)
{
    FSmoothingGDIP = Smooth;
}

int32_t TQzCanvasGDI::SnapToPixel(float X) const
{
    double x = X;
    const TQzMatrixData& m = FCurrentMatrix;
    if (m.m11 > 0 && m.m12 == 0)
        x = RoundAway((x - 0.5) * m.m11) / double(m.m11);
    return RoundAway(x);
}

int32_t TQzCanvasGDI::SnapToPixelEnd(float X) const
{
    double x = X;
    const TQzMatrixData& m = FCurrentMatrix;
    if (m.m11 > 0 && m.m12 == 0)
        x = RoundAway((x - 0.5) * m.m11) / double(m.m11) + 0.5 / double(m.m11);
    return RoundAway(x);
}

void TQzCanvasGDI::Borrowed(const std::function<void()>& Draw)
{
    if (!InScene())
        return;
    Context()->SetAntialias(AllowGDIP && FSmoothingGDIP);
    try {
        Draw();
    } catch (...) {
        Context()->SetAntialias(false);
        throw;
    }
    if (InScene())
        Context()->SetAntialias(false);
}

void TQzCanvasGDI::FillPixels(int32_t L, int32_t T, int32_t R, int32_t B, uint32_t Color)
{
    if (R <= L || B <= T)
        return;
    plat::TDrawPath p;
    p.Rectangle(L, T, R - L, B - T);
    Context()->Fill(p, SolidPaint(Color));
}

// A line covers the pixels from its start up to, not including, its end,
// as a device draws it; the snapped end of a horizontal or vertical line
// lies one pixel past the end the caller gave, so that pixel is covered.
void TQzCanvasGDI::DrawLine(TQzPen* Pen, float x1, float y1, float x2, float y2)
{
    if (!InScene() || !Pen || Pen->Color() < 0x1000000u)
        return;
    const uint32_t color = Opaque(Pen->Color());
    const int32_t n = DeviceWidthOf(Pen);
    const auto span = [](int32_t A, int32_t B, int32_t& Lo, int32_t& Hi) {
        Lo = A <= B ? A : B + 1;
        Hi = A <= B ? B : A + 1;
    };
    int32_t lo = 0, hi = 0;
    if (x1 == x2) {
        const int32_t x = SnapToPixel(x1) - n / 2;
        span(SnapToPixel(y1), SnapToPixelEnd(y2), lo, hi);
        FillPixels(x, lo, x + n, hi, color);
    } else if (y1 == y2) {
        const int32_t y = SnapToPixel(y1) - n / 2;
        span(SnapToPixel(x1), SnapToPixelEnd(x2), lo, hi);
        FillPixels(lo, y, hi, y + n, color);
    } else {
        plat::TDrawPath p;
        p.MoveTo(SnapToPixel(x1) + 0.5, SnapToPixel(y1) + 0.5);
        p.LineTo(SnapToPixel(x2) + 0.5, SnapToPixel(y2) + 0.5);
        plat::TStrokeStyle st;
        st.Width = n;
        Context()->Stroke(p, SolidPaint(color), st);
    }
}

void TQzCanvasGDI::DrawRectangle(TQzPen* Pen, float x, float y, float w, float h)
{
    if (!InScene() || !Pen)
        return;
    Pen->SetLineCap(TQzLineCap::lcSquare);
    Pen->SetLineJoin(TQzLineJoin::ljMiter);
    const uint32_t color = Pen->Color();
    if (color >> 24 == 0xFF) {
        // The closed outline through the snapped corners, the pen centred on
        // it with square ends: every corner pixel inked once.
        const float hw = Pen->Width() / 2;
        const int32_t l = SnapToPixel(x + hw), t = SnapToPixel(y + hw);
        const int32_t r = SnapToPixel(x + w - hw), b = SnapToPixel(y + h - hw);
        const int32_t n = DeviceWidthOf(Pen), o = n / 2;
        FillPixels(l - o, t - o, r - o + n, t - o + n, color);
        FillPixels(l - o, b - o, r - o + n, b - o + n, color);
        FillPixels(l - o, t - o + n, l - o + n, b - o, color);
        FillPixels(r - o, t - o + n, r - o + n, b - o, color);
        return;
    }
    if (color < 0x1000000u)
        return;
    // Translucent: four strips of the colour at its alpha; where they meet
    // the corners are blended twice.
    const int32_t lw = RoundEvenInt(Pen->Width());
    if (lw <= 0)
        return;
    const int32_t rx = RoundEvenInt(x), ry = RoundEvenInt(y), rw = RoundEvenInt(w), rh = RoundEvenInt(h);
    FillPixels(rx, ry, rx + rw, ry + lw, color);
    if (h > 0) {
        const int32_t sx = RoundEvenInt(x + w - lw);
        FillPixels(sx, ry, sx + lw, ry + rh, color);
    }
    if (rw > 0) {
        const int32_t sy = RoundEvenInt(y + h - lw);
        FillPixels(rx, sy, rx + rw, sy + lw, color);
    }
    FillPixels(rx, ry, rx + lw, ry + rh, color);
}

void TQzCanvasGDI::FillRectangle(TQzBrush* Brush, float x, float y, float w, float h)
{
    if (!InScene() || !Brush || w <= 0 || h <= 0)
        return;
    if (Brush->Kind != TQzBrushKind::qbSolid) {
        // Through a path recorded as a clip's is, so that the fill keeps the
        // rectangle's last column and row.
        TQzPathGDI path(true);
        path.AddRectangle(x, y, w, h);
        FillPath(Brush, &path);
        return;
    }
    const uint32_t color = Brush->Color();
    const uint32_t alpha = color >> 24;
    if (alpha == 0)
        return;
    if (alpha == 255) {
        FillPixels(SnapToPixel(x), SnapToPixel(y), SnapToPixel(x + w), SnapToPixel(y + h), color);
        return;
    }
    if (AllowGDIP) {
        Borrowed([&] { TQzCanvasDX::FillRectangle(Brush, x, y, w, h); });
        return;
    }
    // A pixel of the colour stretched over the snapped corner and the
    // rounded size.
    if (w > 0.5f && h > 0.5f) {
        const int32_t l = SnapToPixel(x), t = SnapToPixel(y);
        FillPixels(l, t, l + RoundEvenInt(w), t + RoundEvenInt(h), color);
    }
}

// Without borrowing, the device's ellipse in the box of the rounded corner
// and the rounded size.
void TQzCanvasGDI::DrawEllipse(TQzPen* Pen, float X, float Y, float w, float h)
{
    if (!AllowGDIP) {
        const float x = float(RoundEvenInt(X)), y = float(RoundEvenInt(Y));
        Borrowed([&] { TQzCanvasDX::DrawEllipse(Pen, x, y, float(RoundEvenInt(w)), float(RoundEvenInt(h))); });
        return;
    }
    Borrowed([&] { TQzCanvasDX::DrawEllipse(Pen, X, Y, w, h); });
}

void TQzCanvasGDI::FillEllipse(TQzBrush* Brush, float X, float Y, float w, float h)
{
    if (!AllowGDIP) {
        const float x = float(RoundEvenInt(X)), y = float(RoundEvenInt(Y));
        Borrowed([&] { TQzCanvasDX::FillEllipse(Brush, x, y, float(RoundEvenInt(w)), float(RoundEvenInt(h))); });
        return;
    }
    Borrowed([&] { TQzCanvasDX::FillEllipse(Brush, X, Y, w, h); });
}

} // namespace qz
