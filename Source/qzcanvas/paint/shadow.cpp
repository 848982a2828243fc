#include "qzcanvas/paint/shadow.h"

#include <algorithm>
#include <cmath>

#include "qzcanvas/canvas/canvas.h"
#include "qzcanvas/canvas/canvas_p.h"
#include "qzutils/rectutils.h"

namespace qz {

using canvasdetail::RoundEven;

void TQzShadowProps::Init(const plat::TRectF& AR, float AMaxBorderRadius, bool AOneBorderRadius, float AHOffset,
    float AVOffset, float ABlur, uint32_t AColor, uint8_t AOpacity, bool AInset)
{
    R = AR;
    MaxBorderRadius = AMaxBorderRadius;
    OneBorderRadius = AOneBorderRadius;
    HOffset = AHOffset;
    VOffset = AVOffset;
    Blur = ABlur;
    Color = AColor;
    Opacity = AOpacity;
    Inset = AInset;
}

namespace {

// A canvas of the drawing canvas's class over a shadow bitmap.
std::unique_ptr<TQzCanvas> BitmapCanvas(TQzCanvasClass cls, TQzBitmap& bitmap, int w, int h)
{
    std::unique_ptr<TQzCanvas> c = cls->Create();
    TQzCanvasScene scene;
    scene.Init(plat::TRect(0, 0, w, h), bitmap.Canvas());
    c->BeginScene(scene);
    return c;
}

// The element's shape: its outline when given, else its box, rounded when
// it has a radius.
void FillBox(TQzCanvas& c, TQzBrush* brush, TQzPath* path, const plat::TRectF& R, float radius)
{
    if (path)
        c.FillPath(brush, path);
    else if (radius > 0)
        c.FillRoundRect(brush, R, radius, radius);
    else
        c.FillRectangle(brush, R);
}

bool Finite(const plat::TRectF& r)
{
    return std::isfinite(r.Left) && std::isfinite(r.Top) && std::isfinite(r.Right) && std::isfinite(r.Bottom);
}

constexpr uint32_t kClearColor = 0x00FFFFFF;

// A shadow brought within bounds, with what its drawing needs: the blur's
// reach b in pixels and the shadow's rectangle SR (the box moved by the
// offsets and grown by b on every side).
struct TShadowShape {
    TQzShadowProps P;
    plat::TRectF SR;
    int32_t b = 0;
    uint32_t Color = 0;
    float Radius = 0;
    // The box itself is cleared out of the shadow unless an opaque
    // background covers it.
    bool ClearBox = true;
    float Opacity = 1;
};

// One bitmap of the shadow rectangle, cut to the part of it within the
// blur's reach of the view: the pixels outside never show and cannot reach
// those that do.
void DrawOwnShadowBitmap(TQzCanvas& C, const TQzMatrixData& Matrix, TQzPath* Path, const TShadowShape& G)
{
    const TQzShadowProps& P = G.P;
    const plat::TRectF& SR = G.SR;
    TQzMatrixData inverse = Matrix;
    inverse.Inverse();
    const plat::TRectF seen = inverse.TransformRect(RectToRectF(C.Scene.ClipRect));
    const double reach = double(G.b) + 1;
    const int64_t fullW = RoundEven(double(SR.Right) - SR.Left), fullH = RoundEven(double(SR.Bottom) - SR.Top);
    auto cut = [](double from, double limit) { return from < limit ? int64_t(std::floor(limit - from)) : 0; };
    const int64_t dl = std::min(fullW, cut(SR.Left, seen.Left - reach));
    const int64_t dt = std::min(fullH, cut(SR.Top, seen.Top - reach));
    const int64_t dr = std::min(fullW - dl, cut(seen.Right + reach, SR.Right));
    const int64_t db = std::min(fullH - dt, cut(seen.Bottom + reach, SR.Bottom));
    const int64_t bw = fullW - dl - dr, bh = fullH - dt - db;
    if (bw <= 0 || bh <= 0 || bw > MaxShadowBitmapSide || bh > MaxShadowBitmapSide)
        return;
    const float left = SR.Left + float(dl), top = SR.Top + float(dt);
    std::unique_ptr<TQzBitmap> bitmap = C.ClassType()->BitmapClass()->Create(int32_t(bw), int32_t(bh), true);
    bitmap->FillRect(plat::TRect(0, 0, int32_t(bw), int32_t(bh)), 0);
    {
        std::unique_ptr<TQzCanvas> c = BitmapCanvas(C.ClassType(), *bitmap, int(bw), int(bh));
        c->SaveState();
        c->TranslateTransform(P.HOffset - left, P.VOffset - top);
        TQzBrush* brush = c->GetBrush(G.Color);
        c->SetSmoothingMode(false);
        FillBox(*c, brush, Path, P.R, G.Radius);
        c->RestoreState();
        c->BlurRect(plat::TRectF(0, 0, float(bw), float(bh)), nullptr, P.Blur / 2);
        if (G.ClearBox) {
            c->TranslateTransform(-left, -top - P.VOffset * float(bitmap->VerticalInverted));
            c->SetCompositingMode(false);
            brush = c->GetBrush(kClearColor);
            if (G.Radius > 0)
                c->SetSmoothingMode(true);
            FillBox(*c, brush, Path, P.R, G.Radius);
        }
        c->EndScene();
    }
    C.DrawBitmap(bitmap.get(), plat::TRectF(left, top, left + float(bw), top + float(bh)),
        plat::TRect(0, 0, int32_t(bw), int32_t(bh)), G.Opacity);
}

// The cached square of side s: a box of the shadow's colour and radius, b
// inside its edges, blurred; without a background the box is cleared out
// again where the offsets put the element.
void RenderShadowSquare(TQzCanvas& C, TQzBitmap& B, const TShadowShape& G, int32_t s)
{
    const TQzShadowProps& P = G.P;
    if (B.Width() != s)
        B.SetSize(s, s);
    B.FillRect(plat::TRect(0, 0, s, s), 0);
    std::unique_ptr<TQzCanvas> c = BitmapCanvas(C.ClassType(), B, s, s);
    TQzBrush* brush = c->GetBrush(G.Color);
    c->SetSmoothingMode(false);
    const float fb = float(G.b), fs = float(s);
    FillBox(*c, brush, nullptr, plat::TRectF(fb, fb, fs - fb, fs - fb), G.Radius);
    c->BlurRect(plat::TRectF(0, 0, fs, fs), nullptr, P.Blur / 2);
    if (!P.HasBackground) {
        const float vi = float(B.VerticalInverted);
        c->SetCompositingMode(false);
        brush = c->GetBrush(kClearColor);
        FillBox(*c, brush, nullptr,
            plat::TRectF(fb - P.HOffset, fb - P.VOffset * vi, fs - fb - P.HOffset, fs - fb - P.VOffset * vi), G.Radius);
    }
    c->EndScene();
}

// The shadow drawn from the cached square: its four corners as they are,
// its edges stretched from a one-pixel strip. Under a plain scale or move
// the pieces are placed in device pixels, so that they meet exactly.
void DrawShadowFromSquare(TQzCanvas& C, const TQzMatrixData& M, TQzBitmap& B, const TShadowShape& G, int32_t s)
{
    const TQzShadowProps& P = G.P;
    const int32_t h = RoundEven((double(s) - 10) / 2);
    const bool device = M.Flags == TQzMatrixFlag::mfIdentity || M.Flags == TQzMatrixFlag::mfTranslation
        || M.Flags == TQzMatrixFlag::mfScale;
    int32_t hd = h, oxd = RoundEven(P.HOffset), oyd = RoundEven(P.VOffset);
    plat::TRect D = RectFToRect(G.SR);
    if (device) {
        hd = RoundEven(double(h) * M.XScale());
        oxd = RoundEven(double(P.HOffset) * M.XScale());
        oyd = RoundEven(double(P.VOffset) * M.YScale());
        D = RectFToRect(M.TransformRect(G.SR));
        C.SaveState();
        C.MatrixTransform(TQzMatrixData {}, false);
    }
    const int32_t ox = RoundEven(P.HOffset), oy = RoundEven(P.VOffset);
    const int32_t dw = D.Right - D.Left, dh = D.Bottom - D.Top;
    struct TPiece {
        plat::TRectF Dest;
        plat::TRect Source;
    };
    auto f = [](int32_t v) { return float(v); };
    const TPiece pieces[] = {
        { BoundsF(f(D.Left), f(D.Top), f(hd), f(hd)), plat::TRect(0, 0, h, h) },
        { BoundsF(f(D.Right - hd), f(D.Top), f(hd), f(hd)), plat::TRect(s - h, 0, s, h) },
        { BoundsF(f(D.Left), f(D.Bottom - hd), f(hd), f(hd)), plat::TRect(0, s - h, h, s) },
        { BoundsF(f(D.Right - hd), f(D.Bottom - hd), f(hd), f(hd)), plat::TRect(s - h, s - h, s, s) },
        { BoundsF(f(D.Left + hd), f(D.Top), f(dw - 2 * hd), f(hd - oyd)), plat::TRect(h, 0, h + 1, h - oy) },
        { BoundsF(f(D.Left + hd), f(D.Bottom - hd - oyd), f(dw - 2 * hd), f(hd + oyd)),
            plat::TRect(h, s - h - oy, h + 1, s) },
        { BoundsF(f(D.Left), f(D.Top + hd), f(hd - oxd), f(dh - 2 * hd)), plat::TRect(0, h, h - ox, h + 1) },
        { BoundsF(f(D.Right - hd - oxd), f(D.Top + hd), f(hd + oxd), f(dh - 2 * hd)),
            plat::TRect(s - h - ox, h, s, h + 1) },
    };
    try {
        // The cached square is drawn with the element's opacity, as the
        // bitmap of a small box is.
        for (const TPiece& piece : pieces)
            if (C.DocumentRectInView(piece.Dest))
                C.DrawBitmap(&B, piece.Dest, piece.Source, G.Opacity);
    } catch (...) {
        if (device)
            C.RestoreState();
        throw;
    }
    if (device)
        C.RestoreState();
}

} // namespace

void TQzCanvas::DrawShadow(TQzPath* Path, const TQzShadowProps& AProps)
{
    // What style sheets can ask for is brought within bounds first: no blur
    // beyond MaxShadowBlur, no radius beyond half the box, and nothing for
    // values that are no numbers.
    TShadowShape G;
    G.P = AProps;
    TQzShadowProps& P = G.P;
    if (!Finite(P.R) || !std::isfinite(P.HOffset) || !std::isfinite(P.VOffset))
        return;
    const float W = P.R.Right - P.R.Left, H = P.R.Bottom - P.R.Top;
    if (!(W > 0 && H > 0))
        return;
    P.Blur = P.Blur > 0 ? std::min(P.Blur, MaxShadowBlur) : 0;
    P.MaxBorderRadius = P.MaxBorderRadius > 0 ? std::min(P.MaxBorderRadius, std::min(W, H) / 2) : 0;

    G.b = RoundEven(3.0 * P.Blur);
    const float fb = float(G.b);
    G.SR = plat::TRectF(
        P.R.Left + P.HOffset - fb, P.R.Top + P.VOffset - fb, P.R.Right + P.HOffset + fb, P.R.Bottom + P.VOffset + fb);
    if (!DocumentRectInView(G.SR))
        return;
    G.Color = P.Color & ~0x01000000u;
    G.Radius = P.MaxBorderRadius;
    G.ClearBox = !(P.HasBackground && (P.BackgroundColor >> 24) == 0xFF);
    G.Opacity = float(P.Opacity) / 255;
    const plat::TRect& view = Scene.ViewPort;
    const int viewSide = std::max(view.Right - view.Left, view.Bottom - view.Top);

    const int32_t s
        = RoundEven(2.0 * G.Radius) + 4 * G.b + RoundEven(std::max(std::fabs(P.HOffset), std::fabs(P.VOffset))) + 5;
    // A square larger than the canvas is not made: such shadows get a
    // bitmap of their visible part.
    if (W * H < ShadowCacheMinArea || s > std::max(viewSide, 0)) {
        DrawOwnShadowBitmap(*this, FCurrentMatrix, Path, G);
        return;
    }
    TQzShadowCache& cache = ShadowCache();
    bool valid = cache.B && cache.Props.Color == P.Color && SameSingle(cache.Props.MaxBorderRadius, G.Radius)
        && SameSingle(cache.Props.HOffset, P.HOffset) && SameSingle(cache.Props.VOffset, P.VOffset)
        && SameSingle(cache.Props.Blur, P.Blur);
    if (!cache.B) {
        cache.B = ClassType()->BitmapClass()->Create(s, s, true);
        valid = false;
    }
    if (!valid) {
        cache.Props = P;
        RenderShadowSquare(*this, *cache.B, G, s);
    }
    DrawShadowFromSquare(*this, FCurrentMatrix, *cache.B, G, s);
}

} // namespace qz
