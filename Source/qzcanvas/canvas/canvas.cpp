/*
 * Holds what canvases share whatever they draw on: the scene, the matrix stack, the page list and
 * one reusable pen and brush. The class operations return class handles, and the instance methods
 * create pages, pens, brushes and paths through the handles of ClassType(), so a derived class can
 * substitute its own. BeginScene resets the matrices and the state stack before drawing; the
 * transforms, SaveState and RestoreState then work on FCurrentMatrix. Basic drawing and text
 * measuring end in AbstractError here, while optional operations do nothing or return an empty
 * result.
 */
#include "qzcanvas/canvas/canvas.h"

#include <algorithm>

#include "platform/core/exceptions.h"
#include "platform/text/format.h"
#include "qzcanvas/canvas/canvas_p.h"
#include "qzcanvas/path/custompath.h"
#include "qzcanvas/paint/fontcollection.h"
#include "qzcanvas/paint/shadow.h"
#include "qzcanvas/text/textruns.h"
#include "qzutils/rectutils.h"

namespace qz {

using canvasdetail::RoundEven;

TQzCanvasClass QzDefaultCanvasClass = nullptr;
TQzCanvasClass QzControlCanvasClass = nullptr;

TQzCanvas::TQzCanvas()
    : FFontDictionary(std::make_unique<TQzStringList>(16))
    , FClassType(TQzCanvasClassType::Of<TQzCanvas>())
{
}

TQzCanvas::~TQzCanvas() = default;

// ---- Class operations ----

TQzStringList& TQzCanvas::InstalledFonts(TQzCanvasClass)
{
    plat::AbstractError();
}

TQzBrushClass TQzCanvas::BrushClass(TQzCanvasClass)
{
    return TQzBrushClassType::Of<TQzBrush>();
}

TQzPenClass TQzCanvas::PenClass(TQzCanvasClass)
{
    return TQzPenClassType::Of<TQzPen>();
}

TQzFontClass TQzCanvas::FontClass(TQzCanvasClass)
{
    return TQzFontClassType::Of<TQzFont>();
}

TQzImageClass TQzCanvas::ImageClass(TQzCanvasClass)
{
    return TQzImageClassType::Of<TQzImage>();
}

TQzPathClass TQzCanvas::PathClass(TQzCanvasClass)
{
    return TQzPathClassType::Of<TQzCustomPath>();
}

TQzPageClass TQzCanvas::PageClass(TQzCanvasClass)
{
    return TQzPageClassType::Of<TQzPage>();
}

TQzCanvasClass TQzCanvas::PrintCanvasClass(TQzCanvasClass Self)
{
    // Printing uses the same canvas class unless a derived class answers otherwise.
    return Self;
}

TQzBitmapClass TQzCanvas::BitmapClass(TQzCanvasClass)
{
    return TQzBitmapClassType::Of<TQzBitmap>();
}

TQzFontCollection* TQzCanvas::SharedFontCollection(TQzCanvasClass)
{
    return nullptr;
}

std::unique_ptr<TQzFontCollection> TQzCanvas::CreateFontCollection(TQzCanvasClass Self)
{
    return std::make_unique<TQzFontCollection>(Self, false);
}

TQzCanvasFlags TQzCanvas::GetFlags(TQzCanvasClass)
{
    using enum TQzCanvasFlag;
    return { qcfNeedBuffer, qcfCacheTextWidth, qcfScaleCanvasDrawing };
}

void TQzCanvas::GetFonts(TQzCanvasClass, plat::TStringList&) { }

TQzBytes TQzCanvas::ImageListItemtoBytes(TQzCanvasClass, plat::TObject*, int32_t)
{
    return {};
}

float TQzCanvas::MeasureString(TQzCanvasClass, plat::StringView, TQzFont*, const TQzTextStyle&, float, int32_t, int32_t)
{
    plat::AbstractError();
}

void TQzCanvas::SplitString(TQzCanvasClass, plat::StringView s, TQzTextRuns& Runs, TQzTextRunClass RunClass)
{
    SplitTextRuns(s, Runs, RunClass);
}

bool TQzCanvas::PointInPath(TQzCanvasClass, float, float, TQzPath*)
{
    return false;
}

bool TQzCanvas::PointOnPath(TQzCanvasClass, float, float, TQzPath*, float)
{
    return false;
}

// ---- Pages ----

TQzPage* TQzCanvas::GetPage(int32_t Index)
{
    // The vector access below does no range check of its own, so a bad index has to stop here.
    if (Index < 0 || Index >= PageCount())
        throw plat::EListError(u"List index out of bounds (%d)", { Index });
    return fPages[size_t(Index)].get();
}

// The pixel size is worked out from FDPI at the time of the call, so FDPI must be set first. At 96
// DPI, 210 mm gives 210 * 96 / 25.4 = 793.7, stored as 794.
void TQzCanvas::SetPageWidthMM(float v)
{
    FPageWidthMM = v;
    FPageWidthPixels = RoundEven(double(v) * FDPI / 25.4);
}

void TQzCanvas::SetPageHeightMM(float v)
{
    FPageHeightMM = v;
    FPageHeightPixels = RoundEven(double(v) * FDPI / 25.4);
}

void TQzCanvas::BeginPaging(float APageWidthMM, float APageHeightMM, int32_t ADPI)
{
    // The resolution goes first because both size setters read it. The old pages are cleared
    // before NewPage, which numbers a page by the current count, so the first page is number 1.
    FDPI = ADPI;
    SetPageWidthMM(APageWidthMM);
    SetPageHeightMM(APageHeightMM);
    FPaged = true;
    fPages.clear();
    NewPage(coDefault);
}

void TQzCanvas::NewPage(TCSSOrientation Orientation)
{
    const int32_t number = PageCount() + 1;
    const float w = FPageWidthMM, h = FPageHeightMM;
    // Only an orientation that contradicts the current size swaps the sides; coDefault and square
    // pages keep them. The swap is stored in the canvas, so it carries over: after a coLandscape
    // page on 210 x 297, a coDefault page is 297 x 210 too.
    const bool turn = (Orientation == coPortrait && w > h) || (Orientation == coLandscape && w < h);
    // The page is made before the stored size changes, so an exception from Create leaves both the
    // size and the page list as they were.
    std::unique_ptr<TQzPage> page = ClassType()->PageClass()->Create(turn ? h : w, turn ? w : h, number, FDPI);
    if (turn) {
        SetPageWidthMM(h);
        SetPageHeightMM(w);
    }
    fPages.push_back(std::move(page));
}

bool TQzCanvas::Print(plat::TObject*, const plat::String&)
{
    return false;
}

void TQzCanvas::SavetoPDF(const plat::String& FileName)
{
    plat::TFileStream stream(FileName, plat::fmCreate);
    SavetoPDFStream(stream);
}

void TQzCanvas::SavetoPDFStream(plat::TStream&) { }

// ---- Scenes ----

void TQzCanvas::BeginScene(const TQzCanvasScene& AScene)
{
    Scene = AScene;
    // -1 means that no state is saved. The vector keeps its entries, which SaveState overwrites
    // later.
    FStateStackIndex = -1;
    FCurrentMatrix.Reset();
    InitialMatrix.Reset();
    RootMatrix.Reset();
    // Only RootMatrix receives the viewport origin, the offset and the scale; FCurrentMatrix stays
    // as reset until a caller applies a transform. The sums are made in double and narrowed once.
    RootMatrix.Translate(
        float(double(Scene.ViewPort.Left) + Scene.OffsetX), float(double(Scene.ViewPort.Top) + Scene.OffsetY));
    if (!SameSingle(Scene.Scale, 1))
        RootMatrix.Scale(Scene.Scale, Scene.Scale);
    // Scrolling by less than half a pixel rounds to 0 and leaves the update rectangles alone.
    const int32_t sx = -RoundEven(Scene.ScrollX), sy = -RoundEven(Scene.ScrollY);
    if (sx == 0 && sy == 0)
        return;
    const plat::TRect& vp = Scene.ViewPort;
    // Each rectangle is stretched, not moved, so that it covers both its old place and the
    // scrolled one. With ScrollX = 10, sx is -10 and a span of 50..80 becomes 40..80; with ScrollX
    // = -10 it becomes 50..90, cut at the viewport's right edge. This changes the canvas's own
    // copy of the scene.
    for (plat::TRect& r : Scene.UpdateRects) {
        if (sx > 0)
            r.Right = std::min(vp.Right, r.Right + sx);
        else
            r.Left = std::max(0, r.Left + sx);
        if (sy > 0)
            r.Bottom = std::min(vp.Bottom, r.Bottom + sy);
        else
            r.Top = std::max(0, r.Top + sy);
    }
}

void TQzCanvas::CachedDraw(plat::TObject*, const plat::TRectF&, float, float, uint32_t, float) { }

bool TQzCanvas::FastScale(const TQzCanvasScene&, const plat::TRectF&)
{
    return false;
}

void TQzCanvas::Clear(uint32_t AColor)
{
    // The rectangles to clear are in canvas coordinates while FillRectangle takes document ones,
    // so the inverse cancels the current matrix.
    TQzMatrixData inverse = FCurrentMatrix;
    inverse.Inverse();
    auto fill = [&](const plat::TRect& r) { FillRectangle(GetBrush(AColor), inverse.TransformRect(RectToRectF(r))); };
    // Without update rectangles the whole clip rectangle is cleared. Otherwise the loop walks a
    // copy of the list, so a change to the scene during a fill cannot disturb it.
    if (Scene.UpdateRects.empty())
        fill(Scene.ClipRect);
    else
        for (const plat::TRect& r : std::vector<plat::TRect>(Scene.UpdateRects))
            fill(r);
}

bool TQzCanvas::CanvasRectInView(const plat::TRect& R) const
{
    if (!RectsOverlap(R, Scene.ClipRect))
        return false;
    // An empty list means no restriction beyond the clip rectangle, not that nothing is visible.
    if (Scene.UpdateRects.empty())
        return true;
    return std::any_of(
        Scene.UpdateRects.begin(), Scene.UpdateRects.end(), [&](const plat::TRect& u) { return RectsOverlap(R, u); });
}

bool TQzCanvas::DocumentRectInView(const plat::TRectF& R) const
{
    const plat::TRectF t = FCurrentMatrix.TransformRect(R);
    // Half a pixel outward before rounding keeps the tested rectangle from being smaller than the
    // real one: a left edge of 10.7 becomes 10 and a right edge of 20.3 becomes 21. Partly covered
    // pixels thus count as in view.
    return CanvasRectInView(plat::TRect(RoundEven(double(t.Left) - 0.5), RoundEven(double(t.Top) - 0.5),
        RoundEven(double(t.Right) + 0.5), RoundEven(double(t.Bottom) + 0.5)));
}

int32_t TQzCanvas::Scale(float X) const
{
    return RoundEven(double(X) * ScaleFactor());
}

// ---- State, clipping, matrices ----

void TQzCanvas::SaveState()
{
    // The vector grows only when the index stands on its last entry; slots left by RestoreState
    // are reused. The cast comes before the subtraction so that an empty vector gives -1, which
    // matches the empty index.
    if (FStateStackIndex >= int32_t(FStateStack.size()) - 1)
        FStateStack.emplace_back();
    ++FStateStackIndex;
    FStateStack[size_t(FStateStackIndex)].M = FCurrentMatrix;
}

void TQzCanvas::RestoreState()
{
    // A restore without a matching save is ignored.
    if (FStateStackIndex < 0)
        return;
    FCurrentMatrix = FStateStack[size_t(FStateStackIndex)].M;
    --FStateStackIndex;
}

void TQzCanvas::IntersectClip(const plat::TRectF&) { }
void TQzCanvas::IntersectClip(TQzPath*) { }
void TQzCanvas::SetClip(const plat::TRectF&) { }
void TQzCanvas::SetSmoothingMode(bool) { }
void TQzCanvas::SetCompositingMode(bool) { }

void TQzCanvas::ScaleTransform(float XScale, float YScale)
{
    if (SameSingle(XScale, 1) && SameSingle(YScale, 1))
        return;
    TQzMatrixData m;
    // The arguments are the four matrix coefficients followed by the X and Y offsets.
    m.Init(XScale, 0, 0, YScale, 0, 0);
    MatrixTransform(m, true);
}

void TQzCanvas::TranslateTransform(float XOffset, float YOffset)
{
    if (SameSingle(XOffset, 0) && SameSingle(YOffset, 0))
        return;
    TQzMatrixData m;
    m.Init(1, 0, 0, 1, XOffset, YOffset);
    MatrixTransform(m, true);
}

void TQzCanvas::RotateTransform(float Angle)
{
    TQzMatrixData m;
    m.CreateRotation(Angle);
    MatrixTransform(m, true);
}

// Scaling, translation and rotation all change the matrix through here. BeginScene and
// RestoreState assign FCurrentMatrix directly, so a class that mirrors the matrix elsewhere has to
// follow those as well. With Add false the previous matrix is lost unless it was saved.
void TQzCanvas::MatrixTransform(const TQzMatrixData& M, bool Add)
{
    if (Add)
        FCurrentMatrix.Multiply(M);
    else
        FCurrentMatrix = M;
}

float TQzCanvas::CurrentScale()
{
    return FCurrentMatrix.XScale();
}

TQzMatrixData* TQzCanvas::CurrentMatrix()
{
    // Points at the live matrix: a write through it takes effect at once, without MatrixTransform
    // being called.
    return &FCurrentMatrix;
}

// ---- Paint objects ----

std::unique_ptr<TQzPath> TQzCanvas::NewPath() const
{
    return ClassType()->PathClass()->Create(false);
}

// One pen serves all calls and stays owned by the canvas, so a second call alters the pen the
// first one returned. A caller must finish with it, or set its style again, before asking for
// another.
TQzPen* TQzCanvas::GetPen(uint32_t AColor, float AWidth)
{
    if (!FPen) {
        FPen = ClassType()->PenClass()->Create(AColor, AWidth);
        return FPen.get();
    }
    FPen->SetColor(AColor);
    FPen->SetWidth(AWidth);
    // Joins, caps, style and dashes go back to plain values so that nothing set by the previous
    // user shows up in the next line.
    FPen->SetLineJoin(TQzLineJoin::ljMiter);
    FPen->SetLineCap(TQzLineCap::lcFlat);
    FPen->SetStyle(TQzPenStyle::qpsSolid);
    FPen->SetDashes({});
    return FPen.get();
}

// Like the pen, this brush is shared: the next call recolours it, and Clear uses it too.
TQzBrush* TQzCanvas::GetBrush(uint32_t AColor)
{
    if (!FSolidBrush)
        FSolidBrush = ClassType()->BrushClass()->Create(AColor);
    else
        FSolidBrush->SetColor(AColor);
    return FSolidBrush.get();
}

void TQzCanvas::SetImageColorMatrix(const TQzColorMatrix& CM)
{
    if (!FImageColorMatrix)
        FImageColorMatrix = std::make_unique<TQzColorMatrix>();
    *FImageColorMatrix = CM;
}

TQzShadowCache& TQzCanvas::ShadowCache()
{
    // Made on first request, so a canvas that draws no shadows carries no cache.
    if (!FShadowCache)
        FShadowCache = std::make_unique<TQzShadowCache>();
    return *FShadowCache;
}

// ---- Abstract drawing and the operations the base leaves empty ----

void TQzCanvas::DrawPath(TQzPen*, TQzPath*)
{
    plat::AbstractError();
}

void TQzCanvas::FillPath(TQzBrush*, TQzPath*)
{
    plat::AbstractError();
}

void TQzCanvas::DrawString(plat::StringView, const plat::TRectF&, TQzFont*, const TQzTextStyle&, int32_t, int32_t)
{
    plat::AbstractError();
}

void TQzCanvas::DrawStringEx(plat::StringView s, const plat::TRectF& R, TQzFont* Font, const TQzTextStyle& TextStyle,
    const TSingleArray&, TQzBrush*, TQzPen*, int32_t AFirstChar, int32_t ALength)
{
    // Plain fallback: the number array, the brush and the pen are dropped and only the font and
    // text style count.
    DrawString(s, R, Font, TextStyle, AFirstChar, ALength);
}

std::unique_ptr<TQzTextObject> TQzCanvas::CreateTextObject(
    plat::StringView, TQzFont*, const TQzTextStyle&, const plat::TRectF&, int32_t, int32_t)
{
    return nullptr;
}

void TQzCanvas::DrawTextObject(TQzTextObject*, const plat::TRectF&, TQzFont*) { }
void TQzCanvas::DrawLink(const plat::TRectF&, const plat::String&, bool) { }
void TQzCanvas::BeginLink(const plat::String&, const plat::String&) { }
void TQzCanvas::EndLink() { }
void TQzCanvas::BlurRect(const plat::TRectF&, TQzPath*, float) { }
void TQzCanvas::DrawBitmap(TQzBitmap*, const plat::TRectF&, const plat::TRect&, float) { }

} // namespace qz
