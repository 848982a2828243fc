/*
 * Runs scenes for a canvas that draws through a platform draw context, and decides once per
 * process whether that canvas can be used. BeginScene picks a target (window surface, PDF page,
 * recording or bitmap), makes or reuses the context for it, then opens a saved state holding the
 * update clip and the viewport transform; EndScene closes that state, flushes and presents. The
 * state, clip and matrix methods keep three things in step: the base class's state, the context's
 * save stack and FDXStack. The snapping functions only read the current matrix, and the blur cache
 * keeps shadow bitmaps between draws.
 */
#include "qzcanvasdx/canvasdx.h"

#include <algorithm>
#include <cmath>

#include "platform/core/exceptions.h"
#include "platform/core/notsupported.h"
#include "qzcanvasGDIP/bitmapgp.h"
#include "qzcanvasdx/bitmapdx.h"
#include "qzcanvasdx/fontdx.h"
#include "qzcanvasdx/imagedx.h"
#include "qzcanvasdx/metacanvasdx.h"
#include "qzcanvasdx/pathdx.h"
#include "qzdictionary/stringlist.h"
#include "qzdirect2d/d2dhelper.h"
#include "qzdirect2d/typography.h"

namespace qz {

namespace {

bool GChecked = false;
bool GSupported = false;

TQzDXWindowSurfaceLookup& SurfaceLookup()
{
    // Made on first use, so a host may register its lookup even during static initialisation.
    // Until then the function is empty, which BeginScene tests before calling it.
    static TQzDXWindowSurfaceLookup lookup;
    return lookup;
}

// Halves away from zero.
float RoundAway(double x)
{
    return float(std::round(x));
}

bool IsScale(const TQzMatrixData& m)
{
    // Identity and pure translation do not count as scales here, so callers treat them separately.
    return m.Flags == TQzMatrixFlag::mfScale || m.Flags == TQzMatrixFlag::mfNegativeScale;
}

// The probe's step: the helper, the default typography.
bool Probe()
{
    try {
        D2DHelper();
        CreateDefaultTypography();
        return true;
    } catch (...) {
        // Every failure of the probe only means the back end is not there.
        return false;
    }
}

} // namespace

void SetDXWindowSurfaceLookup(TQzDXWindowSurfaceLookup Lookup)
{
    SurfaceLookup() = std::move(Lookup);
}

// ---- Start-up ----

void InitDirectXCanvas(bool AsLibrary)
{
    // As a library nothing is probed here; a later IsDirectXSupported may still do it. The default
    // class is set only by the call that itself runs the probe: if IsDirectXSupported came first,
    // GChecked is already set and the default stays as it was.
    if (AsLibrary || GChecked)
        return;
    GChecked = true;
    GSupported = Probe();
    if (GSupported)
        QzDefaultCanvasClass = TQzCanvasClassType::Of<TQzCanvasDX>();
}

bool DirectXChecked()
{
    return GChecked;
}

bool DirectXSupported()
{
    return GSupported;
}

void ResetDirectXProbe()
{
    // The next query probes again. QzDefaultCanvasClass keeps whatever an earlier start-up put
    // there.
    GChecked = GSupported = false;
}

bool TQzCanvasDX::IsDirectXSupported()
{
    if (GChecked)
        return GSupported;
    // Set before probing, so a failed probe is remembered as well and is not repeated for each
    // canvas made.
    GChecked = true;
    GSupported = Probe();
    return GSupported;
}

// ---- The blur cache ----

bool TDXBlurCache::Same(int32_t AMaxBorderRadius, float ARadius, uint32_t AColor, bool ASmall, float AW, float AH)
{
    // An empty BA is a miss even when the key matches, so the caller must fill BA after a false
    // answer or the next call misses too.
    bool same = AMaxBorderRadius == MaxBorderRadius && std::fabs(ARadius - Radius) <= 0.5f && AColor == Color
        && ASmall == Small && !BA.Empty();
    if (same && ASmall)
        same = std::fabs(AW - W) <= 0.5f && std::fabs(AH - H) <= 0.5f;
    // On a hit the old key stays, so small steps cannot add up. With a stored radius of 10, a
    // request for 10.4 hits and leaves 10 in place; 10.8 then differs by 0.8 and misses.
    if (!same) {
        MaxBorderRadius = AMaxBorderRadius;
        Radius = ARadius;
        Color = AColor;
        Small = ASmall;
        W = AW;
        H = AH;
    }
    return same;
}

const plat::TBitmap32& TDXBlurCache::Ring(
    int32_t AW, int32_t AH, int32_t APad, const std::function<void(plat::TBitmap32&)>& Make)
{
    constexpr size_t kKept = 4;
    // Builds is part of the key, so rings cut from an earlier tile no longer match once the count
    // moves on. They are not removed at once but drop off the end as new rings come in.
    auto it = std::find_if(FRings.begin(), FRings.end(),
        [&](const TRing& r) { return r.Build == Builds && r.W == AW && r.H == AH && r.Pad == APad; });
    if (it == FRings.end()) {
        if (FRings.size() >= kKept)
            FRings.pop_back();
        // The padding goes on both sides: a 100 x 40 box with a pad of 12 gets a bitmap of 124 x
        // 64. Make runs before the ring is inserted, so if it throws, no half-drawn ring is kept.
        TRing ring { Builds, AW, AH, APad, plat::TBitmap32(AW + 2 * APad, AH + 2 * APad) };
        Make(ring.Pixels);
        ++RingBuilds;
        FRings.insert(FRings.begin(), std::move(ring));
    } else if (it != FRings.begin())
        std::rotate(FRings.begin(), it, it + 1);
    // The ring asked for is now at the front, either inserted or rotated there ([a, b, c] with a
    // hit on c becomes [c, a, b]). Use the reference before the next call to Ring, which may move
    // or drop the entry.
    return FRings.front().Pixels;
}

// ---- Class operations ----

TQzCanvasDX::TQzCanvasDX()
{
    // Without the drawing layer there is nothing this canvas could draw on.
    if (!IsDirectXSupported())
        throw plat::ENotSupportedException(u"DirectX canvas is not supported on this OS");
}
TQzCanvasDX::~TQzCanvasDX() = default;

TQzStringList& TQzCanvasDX::InstalledFonts(TQzCanvasClass)
{
    static TQzStringList fonts(31);
    return fonts;
}

TQzFontClass TQzCanvasDX::FontClass(TQzCanvasClass)
{
    return TQzFontClassType::Of<TQzFontDX>();
}

TQzImageClass TQzCanvasDX::ImageClass(TQzCanvasClass)
{
    return TQzImageClassType::Of<TQzImageDX>();
}

TQzPathClass TQzCanvasDX::PathClass(TQzCanvasClass)
{
    return TQzPathClassType::Of<TQzPathDX>();
}

TQzCanvasClass TQzCanvasDX::PrintCanvasClass(TQzCanvasClass)
{
    return TQzRefCanvasClassType::Of<TQzMetaCanvasDX>();
}

TQzBitmapClass TQzCanvasDX::BitmapClass(TQzCanvasClass)
{
    return TQzBitmapClassType::Of<TQzBitmapDX>();
}

TQzFontCollection* TQzCanvasDX::SharedFontCollection(TQzCanvasClass)
{
    // One collection for the process, owned by this function, so callers must not delete it. It is
    // tied to this class whatever class is asked, while CreateFontCollection uses Self and hands
    // over ownership.
    static TQzDXFontCollection shared(TQzCanvasClassType::Of<TQzCanvasDX>(), true);
    return &shared;
}

std::unique_ptr<TQzFontCollection> TQzCanvasDX::CreateFontCollection(TQzCanvasClass Self)
{
    return std::make_unique<TQzDXFontCollection>(Self, false);
}

TQzCanvasFlags TQzCanvasDX::GetFlags(TQzCanvasClass)
{
    return { TQzCanvasFlag::qcfCacheTextWidth, TQzCanvasFlag::qcfScaleCanvasDrawing,
        TQzCanvasFlag::qcfSupportsTextLayouts, TQzCanvasFlag::qcfSupportsSimpleLayouts, TQzCanvasFlag::qcfFullRepaint };
}

void TQzCanvasDX::GetFonts(TQzCanvasClass, plat::TStringList& List)
{
    if (IsDirectXSupported())
        D2DHelper().FontService();
    // Names are appended to what the list already holds, and the families are listed even when the
    // back end is not supported.
    for (const plat::String& name : plat::TFontService::Default().InstalledFamilies())
        List.Add(name);
}

bool TQzCanvasDX::PointInPath(TQzCanvasClass, float X, float Y, TQzPath* Path)
{
    if (!Path)
        return false;
    // The point is tested in the path's own coordinates; no canvas matrix is involved.
    return plat::TDrawContext::InFill(GeometryOf(Path),
        RuleOf(Path), X, Y);
}

bool TQzCanvasDX::PointOnPath(TQzCanvasClass, float X, float Y, TQzPath* Path, float w)
{
    if (!Path)
        return false;
    plat::TStrokeStyle st;
    st.Width = w;
    return plat::TDrawContext::InStroke(GeometryOf(Path), st, X, Y);
}

// ---- Scenes ----

void TQzCanvasDX::BeginScene(const TQzCanvasScene& AScene)
{
    // Stays false until a target is ready. An early return below therefore leaves InScene() false,
    // and the methods that test it do nothing.
    FInScene = false;
    if (!IsDirectXSupported())
        return;
    TQzCanvas::BeginScene(AScene);
    FBlurredArea = {};
    const int32_t W = Scene.ViewPort.Width(), H = Scene.ViewPort.Height();
    // A fresh back buffer holds nothing worth moving. Without update rectangles no clip is set,
    // without scroll offsets nothing is shifted, and the flag makes EndScene present the whole
    // frame.
    auto fullRepaint = [this] {
        FSwapChainRecreated = true;
        Scene.UpdateRects.clear();
        Scene.ScrollX = Scene.ScrollY = 0;
    };

    IQzDXWindowSurface* surface = nullptr;
    if (Scene.Window != 0 && SurfaceLookup())
        surface = SurfaceLookup()(Scene.Window);
    // Same window and same surface: the context, pens and blur cache live on, and only a change of
    // size calls for a new buffer and context.
    if (surface && Scene.Window == FWindowDC && FContext && FSurface == surface) {
        if (W != FLastClipRect.Width() || H != FLastClipRect.Height()) {
            FBuffer = plat::TBitmap32();
            FTarget = &surface->BackBuffer(W, H);
            FContext = std::make_unique<plat::TDrawContext>(*FTarget);
            ++FContextVersion;
            fullRepaint();
        }
    } else if (surface) {
        FWindowDC = Scene.Window;
        FSurface = surface;
        FTarget = &surface->BackBuffer(W, H);
        FContext = std::make_unique<plat::TDrawContext>(*FTarget);
        ++FContextVersion;
        FBuffer = plat::TBitmap32();
        fullRepaint();
        FBlurCache.reset();
        FPen.reset();
        FSolidBrush.reset();
    } else if (dynamic_cast<plat::TPdfDocument*>(Scene.Canvas) || dynamic_cast<plat::TDrawRecording*>(Scene.Canvas)) {
        auto* pdf = dynamic_cast<plat::TPdfDocument*>(Scene.Canvas);
        auto* rec = dynamic_cast<plat::TDrawRecording*>(Scene.Canvas);
        // The current page of a PDF document, or a recording: a context of
        // its own per scene, as every scene is another page; no pixels to
        // keep.
        FWindowDC = 0;
        FSurface = nullptr;
        FTarget = nullptr;
        FContext = pdf ? std::make_unique<plat::TDrawContext>(*pdf) : std::make_unique<plat::TDrawContext>(*rec);
        ++FContextVersion;
        FBlurCache.reset();
        FPen.reset();
        FSolidBrush.reset();
        FLastClipRect = Scene.ViewPort;
    } else {
        // A bitmap target: the scene's bitmap, else its canvas.
        auto* bitmap = dynamic_cast<TQzBitmapGP*>(Scene.Bitmap);
        if (!bitmap)
            bitmap = dynamic_cast<TQzBitmapGP*>(Scene.Canvas);
        FWindowDC = 0;
        FSurface = nullptr;
        plat::TBitmap32* target = bitmap ? &bitmap->Pixels() : nullptr;
        // Nothing to draw on. The old context goes too, so that nothing can reach an earlier
        // target.
        if (!target) {
            FContext.reset();
            FTarget = nullptr;
            return;
        }
        if (target != FTarget || !FContext || target->Data() != FTargetData
            || target->Width() != FLastClipRect.Width() || target->Height() != FLastClipRect.Height()) {
            FTarget = target;
            FTargetData = target->Data();
            FContext = std::make_unique<plat::TDrawContext>(*FTarget);
            ++FContextVersion;
            FBlurCache.reset();
            FPen.reset();
            FSolidBrush.reset();
        }
        // For bitmaps this is the bitmap's size, not the viewport's, because the reuse test above
        // compares against it in the next scene.
        FLastClipRect = plat::TRect(0, 0, FTarget->Width(), FTarget->Height());
    }

    // Scrolling: what the target keeps moves, the uncovered strips repaint.
    const int32_t dx = -int32_t(std::lrint(Scene.ScrollX)), dy = -int32_t(std::lrint(Scene.ScrollY));
    // Offsets are whole pixels and opposite in sign to the scroll position: ScrollX = 30 gives dx
    // = -30, content moving left.
    if (dx != 0 || dy != 0) {
        if (HasRetainedBuffer() && FSurface) {
            Scene.AddScrollUpdateRects(dx, dy, W, H, FTarget->Stride(), nullptr, nullptr);
        } else
            Scene.UpdateRects.clear();
    }
    // Set only now, since the size comparison above needs the previous scene's viewport.
    if (FSurface)
        FLastClipRect = Scene.ViewPort;
    FDXStack.clear();
    // The device matrix starts from the identity.
    FContext->SetMatrix({});
    // A surface that loses its frame gets the last one back from FBuffer, shifted. This must come
    // before the update clip, which would cut the copy down to the uncovered strips. Whole-pixel
    // offsets let the nearest filter copy pixel for pixel.
    if ((dx != 0 || dy != 0) && FSurface && !FBuffer.Empty() && !FSurface->KeepsFrame()) {
        FContext->Save();
        FContext->SetCopyMode(true);
        FContext->DrawBitmap(FBuffer, { 0, 0, double(FBuffer.Width()), double(FBuffer.Height()) },
            { double(Scene.ViewPort.Left + dx), double(Scene.ViewPort.Top + dy),
                double(Scene.ViewPort.Left + dx + FBuffer.Width()), double(Scene.ViewPort.Top + dy + FBuffer.Height()) },
            1, plat::TFilter::Nearest);
        FContext->Restore();
    }
    // Must be set before SaveState, which saves the context only inside a scene; otherwise the
    // matching RestoreState would pop a context state that was never pushed.
    FInScene = true;
    SaveState();
    if (!Scene.UpdateRects.empty()) {
        // The union of the update rectangles: a path that starts with a
        // rectangle fills by the non-zero rule.
        TQzPathDX clip(true);
        for (const plat::TRect& r : Scene.UpdateRects)
            clip.AddRectangle(float(r.Left), float(r.Top), float(r.Width()), float(r.Height()));
        // Applied before the viewport translation below, as the update rectangles are already in
        // target coordinates.
        IntersectClip(&clip);
    }
    // Marks the state saved above as still open, so that exactly one of BeforeEndScene and
    // EndScene pops it.
    FNeedRestoreState = true;
    // The offset is in unscaled units, so it is multiplied here, ahead of the scaling: Left 10,
    // OffsetX 20 and Scale 1.5 move by 10 + 30 = 40.
    TranslateTransform(float(Scene.ViewPort.Left) + Scene.OffsetX * Scene.Scale,
        float(Scene.ViewPort.Top) + Scene.OffsetY * Scene.Scale);
    if (Scene.Scale != 1)
        ScaleTransform(Scene.Scale, Scene.Scale);
    FSmoothing = true;
    FContext->SetAntialias(true);
}

void TQzCanvasDX::BeforeEndScene()
{
    TQzCanvas::BeforeEndScene();
    if (FNeedRestoreState && InScene()) {
        // A copy, because RestoreState replaces FCurrentMatrix. Popping the state drops the update
        // clip; the matrix is then put back, so later drawing keeps its coordinates but is no
        // longer limited to the update rectangles.
        const TQzMatrixData m = FCurrentMatrix;
        RestoreState();
        FNeedRestoreState = false;
        MatrixTransform(m, false);
    }
}

void TQzCanvasDX::EndScene()
{
    TQzCanvas::EndScene();
    if (!InScene())
        return;
    if (FNeedRestoreState) {
        RestoreState();
        FNeedRestoreState = false;
    }
    // Pops saves the caller left open, since the context may be reused by the next scene and has
    // to start at depth zero.
    while (FContext->SaveDepth() > 0)
        FContext->Restore();
    FContext->Flush();
    if (FSurface) {
        const int32_t W = Scene.ViewPort.Width(), H = Scene.ViewPort.Height();
        if (!FSurface->KeepsFrame()) {
            // The copy of the frame that the next scroll moves.
            FBuffer.SetSize(W, H);
            FBuffer.CopyRect(*FTarget, Scene.ViewPort.Left, Scene.ViewPort.Top, Scene.ViewPort.Right,
                Scene.ViewPort.Bottom, 0, 0);
        }
        int32_t dx = -int32_t(std::lrint(Scene.ScrollX)), dy = -int32_t(std::lrint(Scene.ScrollY));
        // A shift as large as the view leaves no old content to reuse. With zero offsets the dirty
        // list stays empty, which tells the surface that everything changed.
        if (std::abs(dx) >= W || std::abs(dy) >= H || FSwapChainRecreated)
            dx = dy = 0;
        plat::TRect scroll;
        std::vector<plat::TRect> dirty;
        if (dx != 0 || dy != 0) {
            scroll = Scene.ViewPort;
            // The scroll rectangle is where moved content ends up: with a view from 0 to 600 and
            // dy = -40, Bottom becomes 560 and the last 40 rows are newly drawn.
            if (dy < 0)
                scroll.Bottom = Scene.ViewPort.Bottom + dy;
            if (dy > 0)
                scroll.Top = dy;
            if (dx < 0)
                scroll.Right = Scene.ViewPort.Right + dx;
            if (dx > 0)
                scroll.Left = dx;
            scroll.Top = std::max(scroll.Top, 0);
            scroll.Bottom = std::max(scroll.Bottom, scroll.Top);
            dirty = Scene.UpdateRects;
        }
        FSurface->Present(dirty, scroll, dx, dy);
    }
    FDXStack.clear();
    // Cleared only after Present; from the next scene on, HasRetainedBuffer may allow reuse of
    // this frame.
    FSwapChainRecreated = false;
    FInScene = false;
}

void TQzCanvasDX::Clear(uint32_t AColor)
{
    if (!InScene())
        return;
    // A colour without an alpha byte is meant opaque.
    const uint32_t c = AColor > 0xFFFFFFu ? AColor : AColor | 0xFF000000u;
    FContext->Clear(c);
}

bool TQzCanvasDX::Print(plat::TObject*, const plat::String&)
{
    throw plat::Exception(u"Use QzDefaultCanvasClass.PrintCanvasClass for creating print documents");
}

// ---- State ----

void TQzCanvasDX::ApplyDeviceMatrix()
{
    if (!FContext)
        return;
    const TQzMatrixData& m = FCurrentMatrix;
    // The context holds its own matrix, so this has to follow each change of FCurrentMatrix made
    // during a scene.
    FContext->SetMatrix({ m.m11, m.m12, m.m21, m.m22, m.dx, m.dy });
}

void TQzCanvasDX::SaveState()
{
    TQzCanvas::SaveState();
    // Pushed outside a scene as well, to match the base class's stack; the context is saved only
    // when there is a scene to draw.
    FDXStack.push_back({});
    if (InScene())
        FContext->Save();
}

void TQzCanvasDX::RestoreState()
{
    // The base class goes first, so that FCurrentMatrix is already the earlier matrix when
    // ApplyDeviceMatrix hands it to the context below.
    TQzCanvas::RestoreState();
    if (FDXStack.empty())
        return;
    // The context's Restore pops the clips and layers of this state at
    // once, in the order they were pushed.
    if (InScene())
        FContext->Restore();
    const TQzDXState top = FDXStack.back();
    FDXStack.pop_back();
    if (InScene()) {
        // Smoothing is taken from FSmoothing, not from the restored context state, so the mode
        // last set through SetSmoothingMode outlives a RestoreState.
        FContext->SetAntialias(FSmoothing);
        ApplyDeviceMatrix();
    }
    (void)top;
}

void TQzCanvasDX::IntersectClip(const plat::TRectF& R)
{
    if (!InScene())
        return;
    plat::TDrawRect r { R.Left, R.Top, R.Right, R.Bottom };
    // An inverted rectangle, such as Left 10 with Right 5, counts as empty too and becomes all
    // zeros rather than being passed on with a negative width.
    if (R.Width() <= 0 || R.Height() <= 0)
        r = {};
    const bool aa = FContext->Antialias();
    // Antialiasing is off only while the clip is set, giving it hard pixel edges; the drawing mode
    // is put back right after.
    FContext->SetAntialias(false);
    FContext->ClipRect(r);
    FContext->SetAntialias(aa);
    if (!FDXStack.empty())
        ++FDXStack.back().ClipCount;
}

void TQzCanvasDX::SetClip(const plat::TRectF& R)
{
    if (!InScene())
        return;
    const bool aa = FContext->Antialias();
    FContext->SetAntialias(true);
    FContext->ClipRect({ R.Left, R.Top, R.Right, R.Bottom });
    FContext->SetAntialias(aa);
    if (!FDXStack.empty())
        ++FDXStack.back().ClipCount;
}

void TQzCanvasDX::IntersectClip(TQzPath* ClipPath)
{
    if (!ClipPath || !InScene())
        return;
    ClipPath->EndPath();
    plat::TRectF bounds;
    ClipPath->GetBounds(bounds, nullptr);
    TQzCustomPath* points = ClipPath->CustomPath();
    if (points && points->IsRect() && !points->HasCurves()) {
        IntersectClip(bounds);
        return;
    }
    const plat::TRectF mapped = FCurrentMatrix.TransformRect(bounds);
    const plat::TRect device(int32_t(std::lrint(mapped.Left)), int32_t(std::lrint(mapped.Top)),
        int32_t(std::lrint(mapped.Right)), int32_t(std::lrint(mapped.Bottom)));
    const plat::TRect& clip = Scene.ClipRect;
    // Edges that merely touch do not meet: a shape starting at 100 is outside a clip ending at
    // 100.
    const bool meets = device.Left < clip.Right && clip.Left < device.Right && device.Top < clip.Bottom
        && clip.Top < device.Bottom;
    // Nothing of such a path can show, so its bounds clip just as well and spare the cost of a
    // layer.
    if (!meets) {
        IntersectClip(bounds);
        return;
    }
    // A layer with the path as its antialiased mask: the clip of cairo.
    const bool aa = FContext->Antialias();
    FContext->SetAntialias(true);
    FContext->ClipPath(
        GeometryOf(ClipPath), RuleOf(ClipPath));
    FContext->SetAntialias(aa);
    if (!FDXStack.empty())
        ++FDXStack.back().PushedLayerCount;
}

void TQzCanvasDX::MatrixTransform(const TQzMatrixData& M, bool Add)
{
    TQzCanvas::MatrixTransform(M, Add);
    if (!FDXStack.empty())
        ++FDXStack.back().TransformCount;
    if (InScene())
        ApplyDeviceMatrix();
}

float TQzCanvasDX::CurrentScale()
{
    // Only the horizontal factor: a quarter turn gives about 0, whatever the size of the drawing.
    return FCurrentMatrix.m11;
}

void TQzCanvasDX::SetSmoothingMode(bool Smooth)
{
    if (Smooth == FSmoothing)
        return;
    // Outside a scene only the field changes, and BeginScene switches smoothing on again, so a
    // mode has to be set within the scene it is meant for.
    FSmoothing = Smooth;
    if (InScene())
        FContext->SetAntialias(Smooth);
}

// ---- Snapping ----

float TQzCanvasDX::SnapToPixel(float X) const
{
    const TQzMatrixData& m = FCurrentMatrix;
    if (m.Flags == TQzMatrixFlag::mfIdentity || m.Flags == TQzMatrixFlag::mfTranslation)
        return RoundAway(X);
    if (IsScale(m) && m.m11 != 0)
        return RoundAway(double(X) * m.m11) / m.m11;
    return X;
}

float TQzCanvasDX::SnapCoordinate(float X, float Width) const
{
    const TQzMatrixData& m = FCurrentMatrix;
    if (!IsScale(m) || m.m11 == 0 || m.m11 >= 9)
        return X;
    // With m11 = 1.5, Width = 1 and X = 10: 9.5 x 1.5 = 14.25 rounds to 14, and 14 / 1.5 + 0.5 /
    // 1.5 = 9.667, which is device 14.5, the middle of a pixel. A line one pixel wide then fills
    // that pixel instead of spreading over two.
    if (std::fmod(std::fabs(double(std::lrint(Width))), 2.0) == 1.0)
        return RoundAway((double(X) - 0.5) * m.m11) / m.m11 + 0.5f / m.m11;
    return RoundAway(double(X) * m.m11) / m.m11;
}

float TQzCanvasDX::SnapWidth(float W) const
{
    if (W == 0)
        return 0;
    const TQzMatrixData& m = FCurrentMatrix;
    if (m.m11 <= 0 || m.m12 != 0)
        return W;
    // At least one device pixel, so thin lines do not vanish: with m11 = 1.5, W = 0.4 gives 0.6,
    // rounds to 1 and returns 0.667.
    return std::max(1.0f, RoundAway(double(W) * m.m11)) / m.m11;
}

bool TQzCanvasDX::HasRetainedBuffer() const
{
    // False for bitmap, PDF and recording targets, which have no surface, and for a buffer made in
    // this scene until EndScene has shown it.
    return FSurface && (FSurface->KeepsFrame() || !FBuffer.Empty()) && !FSwapChainRecreated;
}

} // namespace qz
