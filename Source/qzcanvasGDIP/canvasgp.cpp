/*
 * Draws lines, fills, images and blurs for a scene through the base canvas's drawing context, with
 * pixel snapping and brush rules of its own. BeginScene settles the target (a page's recording
 * while paging, a scrolled buffer, or what the scene names) before the base opens the scene;
 * strokes and fills outside a scene do nothing. FCurrentMatrix and the context's matrix, clip and
 * antialiasing are shared by all the drawing, so a method that changes them for one step puts them
 * back. Clear, DrawBitmap and BlurRect can write the target's pixels directly: they flush the
 * context first and mark it dirty afterwards.
 */
#include "qzcanvasGDIP/canvasgp.h"

#include <algorithm>
#include <cmath>

#include "platform/core/exceptions.h"
#include "platform/print/printdialog.h"
#include "platform/print/printer.h"
#include "qzcanvas/bitmap/blurpixels.h"
#include "qzcanvas/bitmap/iconfile.h"
#include "qzcanvas/path/custompath.h"
#include "qzcanvas/record/metaprint.h"
#include "qzcanvasGDIP/fontgp.h"
#include "qzcanvasGDIP/imagegp.h"
#include "qzcanvasGDIP/metacanvasgp.h"
#include "qzcanvasGDIP/pagegp.h"
#include "qzcanvasGDIP/pathgp.h"
#include "qzcanvasGDIP/pengp.h"
#include "qzdictionary/stringlist.h"

namespace qz {

namespace {

// Halves away from zero.
double RoundAway(double x)
{
    return std::round(x);
}

int32_t RoundEven(double x)
{
    // Follows the current rounding mode, by default halves to even: 0.5 gives 0, 1.5 and 2.5 both
    // give 2. Device boxes use this one, snapping uses RoundAway.
    return int32_t(std::nearbyint(x));
}

plat::TRect RoundSides(const plat::TRectF& R)
{
    // Each side is rounded by itself, so boxes that share an edge still share it; the width can
    // differ from the rounded width: 0.6 to 2.4 becomes 1 to 2, one pixel wide, though 1.8 rounds
    // to 2.
    return { RoundEven(R.Left), RoundEven(R.Top), RoundEven(R.Right), RoundEven(R.Bottom) };
}

bool IsPlainOrTranslation(const TQzMatrixData& M)
{
    return M.Flags == TQzMatrixFlag::mfIdentity || M.Flags == TQzMatrixFlag::mfTranslation;
}

// The platform's pixel centres lie on whole device coordinates, the drawing
// layer's half a pixel further: strokes are moved by that half pixel, so
// that a one-pixel line on a whole coordinate covers one row of pixels.
plat::TDrawPath OnPixelCentres(plat::TDrawPath Path, const TQzMatrixData& M)
{
    plat::TDrawMatrix m { M.m11, M.m12, M.m21, M.m22, M.dx, M.dy }, inverse;
    // A matrix without an inverse (a scale of 0) has no way back from device space, so the path is
    // left where it is.
    if (!m.Invert(inverse))
        return Path;
    // The context applies M to the path later, so the device shift is wrapped between M and its
    // inverse to come out in drawing coordinates: at a scale of 2 a point moves by 0.25 here,
    // which is half a pixel on the device.
    plat::TDrawMatrix shift = m.Then(plat::TDrawMatrix::Translation(0.5, 0.5)).Then(inverse);
    Path.Transform(shift);
    return Path;
}

// The colour matrix applied to straight colours, the result premultiplied.
void ApplyColorMatrix(plat::TBitmap32& B, const TQzColorMatrix& CM)
{
    for (int32_t y = 0; y < B.Height(); ++y) {
        uint32_t* row = B.ScanLine(y);
        for (int32_t x = 0; x < B.Width(); ++x) {
            // The matrix works on colours that are not multiplied by alpha, so the multiplication
            // is undone here and done again with the new alpha below.
            const uint32_t s = plat::TBitmap32::Unpremultiply(row[x]);
            const float in[4] = { float((s >> 16) & 0xFF) / 255, float((s >> 8) & 0xFF) / 255, float(s & 0xFF) / 255,
                float(s >> 24) / 255 };
            uint32_t out = 0;
            const int shifts[4] = { 16, 8, 0, 24 };
            for (int c = 0; c < 4; ++c) {
                // The channels run red, green, blue, alpha as a row vector: row k of the matrix
                // says what input k gives to each output, and row 4 is a constant added to it.
                // With only M[3][3] lowered to 0.5, an alpha of 255 becomes 127.5 and is stored as
                // 128.
                float v = CM.M[4][c];
                for (int k = 0; k < 4; ++k)
                    v += in[k] * CM.M[k][c];
                // Clamped before the shift, because a value below 0 or above 255 would spill into
                // the neighbouring channels.
                const int32_t b = std::clamp(int32_t(std::lrint(v * 255)), 0, 255);
                out |= uint32_t(b) << shifts[c];
            }
            row[x] = plat::TBitmap32::Premultiply(out);
        }
    }
}

TQzColorMatrix Identity()
{
    TQzColorMatrix m;
    for (int i = 0; i < 5; ++i)
        m.M[i][i] = 1;
    return m;
}

} // namespace

TQzCanvasGP::TQzCanvasGP() = default;

// ---- Class operations ----

TQzStringList& TQzCanvasGP::InstalledFonts(TQzCanvasClass)
{
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid and all callers share the one list.
    static TQzStringList fonts(31);
    return fonts;
}

TQzBrushClass TQzCanvasGP::BrushClass(TQzCanvasClass)
{
    return TQzBrushClassType::Of<TQzBrushGP>();
}

TQzPenClass TQzCanvasGP::PenClass(TQzCanvasClass)
{
    return TQzPenClassType::Of<TQzPenGP>();
}

TQzFontClass TQzCanvasGP::FontClass(TQzCanvasClass)
{
    return TQzFontClassType::Of<TQzFontGP>();
}

TQzImageClass TQzCanvasGP::ImageClass(TQzCanvasClass)
{
    return TQzImageClassType::Of<TQzImageGP>();
}

TQzPathClass TQzCanvasGP::PathClass(TQzCanvasClass)
{
    return TQzPathClassType::Of<TQzPathGP>();
}

TQzBitmapClass TQzCanvasGP::BitmapClass(TQzCanvasClass)
{
    return TQzBitmapClassType::Of<TQzBitmapGP>();
}

TQzPageClass TQzCanvasGP::PageClass(TQzCanvasClass)
{
    return TQzPageClassType::Of<TQzPageGP>();
}

TQzCanvasClass TQzCanvasGP::PrintCanvasClass(TQzCanvasClass)
{
    return TQzRefCanvasClassType::Of<TQzMetaCanvasGP>();
}

TQzFontCollection* TQzCanvasGP::SharedFontCollection(TQzCanvasClass)
{
    // One collection for the whole program, which the caller does not own. It is tied to
    // TQzCanvasGP whatever class is passed, while CreateFontCollection passes its Self on and
    // hands a new collection over to the caller.
    static TQzGPFontCollection shared(TQzCanvasClassType::Of<TQzCanvasGP>(), true);
    return &shared;
}

std::unique_ptr<TQzFontCollection> TQzCanvasGP::CreateFontCollection(TQzCanvasClass Self)
{
    return std::make_unique<TQzGPFontCollection>(Self, false);
}

TQzBytes TQzCanvasGP::ImageListItemtoBytes(TQzCanvasClass, plat::TObject* ImageList, int32_t Index)
{
    return QzImageListItemToIcon(ImageList, Index);
}

TQzCanvasFlags TQzCanvasGP::GetFlags(TQzCanvasClass)
{
    return { TQzCanvasFlag::qcfNeedBuffer, TQzCanvasFlag::qcfCacheTextWidth, TQzCanvasFlag::qcfScaleCanvasDrawing,
        TQzCanvasFlag::qcfSupportsSimpleLayouts, TQzCanvasFlag::qcfFullRepaint };
}

bool TQzCanvasGP::PointInPath(TQzCanvasClass Self, float X, float Y, TQzPath* Path)
{
    if (auto* gp = dynamic_cast<TQzPathGP*>(Path))
        return gp->HitTest(X, Y);
    return TQzCanvasDX::PointInPath(Self, X, Y, Path);
}

// ---- Scenes ----

TQzBitmapGP* TQzCanvasGP::Buffer() const
{
    // Null when the scene has no bitmap or one of another kind; callers must test for it.
    return dynamic_cast<TQzBitmapGP*>(Scene.Bitmap);
}

void TQzCanvasGP::BeginScene(const TQzCanvasScene& AGivenScene)
{
    // States left unrestored by the previous scene are dropped, so the depth starts at 0 again.
    FStates.clear();
    FHasLastMatrix = false;
    FPageTarget = nullptr;
    TQzCanvasScene AScene = AGivenScene;
    // Has to come before the test for a drawable target: the page's recording becomes the scene's
    // Canvas here, and that is what lets a scene without a target pass.
    if (FPaged && !AScene.Canvas && !AScene.Bitmap && AScene.Window == 0 && PageCount() > 0)
        if (auto* page = dynamic_cast<TQzPageGP*>(fPages.back().get()); page && page->MetaCanvas()) {
            AScene.Canvas = page->MetaCanvas();
            FPageTarget = page;
        }
    const bool drawable = dynamic_cast<TQzBitmapGP*>(AScene.Canvas) || dynamic_cast<TQzBitmapGP*>(AScene.Bitmap)
        || dynamic_cast<plat::TPdfDocument*>(AScene.Canvas) || dynamic_cast<plat::TDrawRecording*>(AScene.Canvas)
        || AScene.Window != 0;
    if (!drawable)
        throw plat::Exception(u"No canvas handle provided");
    // A buffer scrolled since its last frame: its rows move in place and the
    // strips they uncover join the update rectangles.
    auto* buffer = dynamic_cast<TQzBitmapGP*>(AScene.Bitmap);
    const int32_t sx = RoundEven(AScene.ScrollX), sy = RoundEven(AScene.ScrollY);
    // A scroll that rounds to 0 both ways takes the plain branch below.
    if (buffer && (sx != 0 || sy != 0) && !buffer->Pixels().Empty()) {
        plat::TBitmap32& pixels = buffer->Pixels();
        // Source and target are the same bitmap, so this relies on CopyRect coping with
        // overlapping areas. With sy = 10 row 10 moves to row 0, and the last 10 rows are left to
        // be repainted.
        pixels.CopyRect(pixels, 0, 0, pixels.Width(), pixels.Height(), -sx, -sy);
        TQzCanvasScene scrolled = AScene;
        scrolled.AddScrollUpdateRects(-sx, -sy, pixels.Width(), pixels.Height(), pixels.Stride(), nullptr, nullptr);
        // The rows have been moved already, so the base gets the scene with no scroll left in it.
        scrolled.ScrollX = scrolled.ScrollY = 0;
        TQzCanvasDX::BeginScene(scrolled);
    } else
        TQzCanvasDX::BeginScene(AScene);
}

void TQzCanvasGP::EndScene()
{
    TQzCanvasDX::EndScene();
    FPageTarget = nullptr;
}

// ---- Pages ----

void TQzCanvasGP::EndPaging()
{
    TQzCanvasDX::EndPaging();
    // Runs after the base has ended the paging, as each page is closed with the total number of
    // pages, which is not known while pages are still being added.
    for (const std::unique_ptr<TQzPage>& p : fPages)
        if (auto* page = dynamic_cast<TQzPageGP*>(p.get()))
            page->Close(PageCount());
}

bool TQzCanvasGP::Print(plat::TObject* PrintDialog, const plat::String& Title)
{
    plat::TPrinter& printer = plat::Printer();
    return QzPrintPages(
        PageCount(), PageWidthPixels() > PageHeightPixels(), PrintDialog, Title,
        [this](int32_t I) -> TQzPage* { return dynamic_cast<TQzPageGP*>(GetPage(I)); },
        [&](TQzPage& Page) {
            // The cast relies on the page callback above, which hands out nothing but TQzPageGP
            // pages or null.
            auto& page = static_cast<TQzPageGP&>(Page);
            // The printable share of the sheet's width, as the printer's
            // world transform from page pixels to its dots.
            const double x = printer.HorzSizeMM() / (printer.PhysicalWidth() / printer.LogPixelsX() * 25.4);
            const double dpi = page.DPI > 0 ? page.DPI : 96;
            plat::TDrawContext dc(*printer.Canvas());
            // One share serves both axes, which keeps the proportions. On a sheet 4800 dots wide
            // at 600 dots to the inch (203.2 mm) with 193.04 mm printable, x is 0.95, so 96 page
            // pixels become 570 dots.
            dc.SetMatrix({ x * printer.LogPixelsX() / 96, 0, 0, x * printer.LogPixelsY() / 96,
                FCurrentMatrix.dx * dpi / 96, FCurrentMatrix.dy * dpi / 96 });
            dc.DrawRecording(page.Meta());
        });
}

void TQzCanvasGP::Clear(uint32_t AColor)
{
    TQzBitmapGP* buffer = Buffer();
    if (!InScene() || !buffer) {
        TQzCanvasDX::Clear(AColor);
        return;
    }
    // Drawing still waiting in the context would otherwise land on top of the cleared pixels.
    Context()->Flush();
    // Without update rectangles the clip rectangle is filled and the loop below has nothing to do;
    // with them the clip rectangle is not used.
    if (Scene.UpdateRects.empty())
        buffer->FillRect(Scene.ClipRect, AColor);
    for (const plat::TRect& r : Scene.UpdateRects)
        buffer->FillRect(r, AColor);
    Context()->MarkDirty();
}

bool TQzCanvasGP::FastScale(const TQzCanvasScene& AScene, const plat::TRectF& NewRect)
{
    auto* buffer = dynamic_cast<TQzBitmapGP*>(AScene.Bitmap);
    if (!buffer)
        return false;
    // SetSize keeps the old pixels that still fit, so the scaling below works on the picture as
    // cropped or extended to the view, not on the one before the resize.
    buffer->SetSize(AScene.ViewPort.Width(), AScene.ViewPort.Height());
    buffer->ScaleContent(plat::TRectF(0, 0, float(buffer->Width()), float(buffer->Height())), NewRect);
    if (NewRect.Width() > float(AScene.ViewPort.Width()) && AScene.Canvas != buffer)
        {
        const plat::TRect& v = AScene.ViewPort;
        // Without blending the pixels go over at their own size, so only the view's top-left
        // corner counts and the alpha of 255 is not used. The test above keeps the buffer from
        // being drawn onto itself.
        buffer->DrawOnCanvas(AScene.Canvas, plat::TRectF(float(v.Left), float(v.Top), float(v.Right), float(v.Bottom)), 255, false);
    }
    return true;
}

// ---- State ----

void TQzCanvasGP::SaveState()
{
    TQzCanvasDX::SaveState();
    // The value pushed is the new depth: 1, 2, 3 and so on.
    FStates.push_back(uint32_t(FStates.size()) + 1);
}

void TQzCanvasGP::RestoreState()
{
    // Tested before the base is called, so an unmatched restore throws without changing any state.
    if (FStates.empty())
        throw plat::Exception(u"Restore from empty GDI+ state stack");
    FStates.pop_back();
    TQzCanvasDX::RestoreState();
}

void TQzCanvasGP::SetClip(const plat::TRectF& R)
{
    if (!InScene())
        return;
    // Matrix and antialiasing are kept so that both can be put back; the clip is set with
    // antialiasing off, which gives it hard pixel edges.
    const plat::TDrawMatrix m = Context()->Matrix();
    const bool aa = Context()->Antialias();
    Context()->ResetClip();
    Context()->SetAntialias(false);
    if (!Scene.UpdateRects.empty()) {
        // The target's own clip, below the clips of the drawing.
        Context()->SetMatrix({});
        plat::TDrawPath region;
        for (const plat::TRect& r : Scene.UpdateRects)
            region.Rectangle(r.Left, r.Top, r.Width(), r.Height());
        // Winding, so that update rectangles that overlap form one area; with the even-odd rule
        // the overlap would be a hole.
        Context()->ClipPath(region, plat::TFillRule::Winding);
        Context()->SetMatrix(m);
    }
    const plat::TDrawRect r { R.Left, R.Top, R.Right, R.Bottom };
    Context()->ClipRect(r.IsEmpty() ? plat::TDrawRect {} : r);
    Context()->SetAntialias(aa);
}

void TQzCanvasGP::SetCompositingMode(bool ModeOver)
{
    if (InScene())
        Context()->SetCopyMode(!ModeOver);
}

// ---- Snapping ----

float TQzCanvasGP::SnapToPixel(float X) const
{
    const TQzMatrixData& m = FCurrentMatrix;
    // At m11 = 1.5 an X of 1.3 lies at 1.95 on the device, snaps to 2 and comes back as 1.333. The
    // translation is left out, and DrawRectangle and FillRectangle pass vertical values through
    // the same horizontal scale.
    if (m.m11 > 0 && m.m12 == 0)
        return float(RoundAway(double(X) * m.m11) / m.m11);
    return X;
}

float TQzCanvasGP::SnapWidth(float W) const
{
    if (W == 0)
        return 0;
    const TQzMatrixData& m = FCurrentMatrix;
    if (m.m11 <= 0 || m.m12 != 0)
        return W;
    // At a scale of 1 a width of 1.7 gives 1 (1.45 rounded) and 1.75 gives 2 (1.5 rounded); 0.1 is
    // raised to 1, so a thin line never vanishes.
    return float(std::max(1.0, RoundAway(double(W) * m.m11 - 0.25)) / m.m11);
}

// ---- Lines and outlines ----

void TQzCanvasGP::StrokeGP(TQzPen* Pen, const plat::TDrawPath& Path, float Width)
{
    plat::TStrokeStyle st;
    if (auto* gp = dynamic_cast<TQzPenGP*>(Pen)) {
        // The pen's own stroke style is taken over, but the width comes from the caller.
        st = gp->Stroke();
        st.Width = Width;
    } else
        st = StrokeOf(Pen, Width);
    Context()->Stroke(OnPixelCentres(Path, FCurrentMatrix), SolidPaint(Pen->Color()), st);
}

void TQzCanvasGP::DrawLine(TQzPen* Pen, float x1, float y1, float x2, float y2)
{
    if (!InScene() || !Pen)
        return;
    Pen->SetLineCap(TQzLineCap::lcFlat);
    // Judged on the coordinates as given, before the matrix. Without antialiasing such a line
    // fills whole pixels instead of spreading faintly over two rows.
    const bool straight = x1 == x2 || y1 == y2;
    const bool smooth = Context()->Antialias();
    if (straight)
        Context()->SetAntialias(false);
    // Snapping again under the same matrix changes nothing: at a scale of 1 a width of 2 gives
    // 1.75, which rounds back to 2.
    Pen->SetWidth(SnapWidth(Pen->Width()));
    if (auto* gp = dynamic_cast<TQzPenGP*>(Pen))
        gp->Pen.StartCap = TGPLineCap::Square;
    plat::TDrawPath p;
    p.MoveTo(x1, y1);
    p.LineTo(x2, y2);
    StrokeGP(Pen, p, Pen->Width());
    if (straight)
        Context()->SetAntialias(smooth);
}

void TQzCanvasGP::DrawRectangle(TQzPen* Pen, float x, float y, float w, float h)
{
    if (!InScene() || !Pen)
        return;
    Pen->SetAlignInset(true);
    // An inset outline lies inside the box: its middle runs half a width in.
    const auto frame = [&](float X, float Y, float W, float H, float Width) {
        plat::TDrawPath p;
        // With X = 10, W = 20 and a width of 2 the path runs from 11 to 29, so the stroke covers
        // 10 to 12 and 28 to 30, exactly to the box's edges. That is why this path does not go
        // through StrokeGP and its half-pixel shift. A box narrower than the pen collapses to a
        // size of 0 instead of turning inside out.
        p.Rectangle(X + Width / 2, Y + Width / 2, std::max(0.0f, W - Width), std::max(0.0f, H - Width));
        plat::TStrokeStyle st;
        if (auto* gp = dynamic_cast<TQzPenGP*>(Pen))
            st = gp->Stroke();
        else
            st = StrokeOf(Pen, Width);
        st.Width = Width;
        Context()->Stroke(p, SolidPaint(Pen->Color()), st);
    };
    // A side of exactly 1000 is still dashed. In this branch the box is snapped and the width is
    // not; in the ordinary one below it is the other way round.
    if ((w > 1000 || h > 1000) && Pen->Style() != TQzPenStyle::qpsSolid) {
        // Long dashed frames are drawn solid.
        const TQzPenStyle style = Pen->Style();
        Pen->SetStyle(TQzPenStyle::qpsSolid);
        frame(SnapToPixel(x), SnapToPixel(y), SnapToPixel(w), SnapToPixel(h), Pen->Width());
        // The pen belongs to the caller, so its dash style is put back.
        Pen->SetStyle(style);
        return;
    }
    auto* gp = dynamic_cast<TQzPenGP*>(Pen);
    if (gp)
        gp->Pen.StartCap = TGPLineCap::SquareAnchor;
    const float width = Pen->Width();
    frame(x, y, w, h, SnapWidth(width));
    if (gp)
        gp->Pen.StartCap = TGPLineCap::Flat;
    SetSmoothingMode(true);
    Pen->SetWidth(width);
    Pen->SetAlignInset(false);
}

void TQzCanvasGP::DrawArc(TQzPen* Pen, float X, float Y, float w, float h, float StartAngle, float SweepAngle)
{
    if (!InScene() || !Pen)
        return;
    const float half = Pen->Width() / 2;
    TQzPathGP arc(false);
    // The arc's box is moved by half the pen: with a width of 4 and X = 10 it starts at 12.
    arc.AddArc(X + half, Y + half, w, h, StartAngle, SweepAngle, Pen->Width());
    StrokeGP(Pen, arc.Geometry(), Pen->Width());
}

void TQzCanvasGP::DrawEllipse(TQzPen* Pen, float X, float Y, float w, float h)
{
    if (!InScene() || !Pen)
        return;
    plat::TDrawPath p;
    // Unlike a rectangle's, this outline is not inset: its middle runs along the box, so half the
    // pen's width lies outside.
    p.Ellipse(X + w / 2, Y + h / 2, w / 2, h / 2);
    StrokeGP(Pen, p, Pen->Width());
}

void TQzCanvasGP::DrawPath(TQzPen* Pen, TQzPath* Path)
{
    if (!InScene() || !Pen || !Path)
        return;
    // The geometry is used here and not the point list that FillPath takes: its rectangles lie
    // half a pixel up and left, which the shift in StrokeGP makes up for.
    if (auto* gp = dynamic_cast<TQzPathGP*>(Path))
        StrokeGP(Pen, gp->Geometry(), Pen->Width());
    else
        StrokeGP(Pen, GeometryOf(Path), Pen->Width());
}

// ---- Fills ----

plat::TDrawPaint TQzCanvasGP::PaintGP(TQzBrush* Brush)
{
    // Radial and image brushes are left to the base's paint even when the brush is of this back
    // end; the other kinds bring their own.
    if (auto* gp = dynamic_cast<TQzBrushGP*>(Brush); gp && Brush->Kind != TQzBrushKind::qbRadial
        && Brush->Kind != TQzBrushKind::qbImage)
        return gp->Paint();
    return PaintOf(Brush);
}

bool TQzCanvasGP::FillRadial(
    TQzBrush* Brush, const plat::TDrawPath& Path, plat::TFillRule Rule, uint32_t Under, bool AtOffset)
{
    if (Brush->GradientColors.empty())
        return false;
    // Painted over the whole path first, since the gradient drawn afterwards covers no more than
    // its ellipse.
    Context()->Fill(Path, SolidPaint(Under), Rule);
    // The gradient is a brush over its ellipse alone: nothing outside it.
    plat::TDrawPath ellipse;
    const double ox = AtOffset ? Brush->OffsetX : 0, oy = AtOffset ? Brush->OffsetY : 0;
    ellipse.Ellipse(ox + Brush->CX, oy + Brush->CY, Brush->Radius, Brush->Radius);
    if (Brush->Matrix.Flags != TQzMatrixFlag::mfIdentity) {
        const TQzMatrixData& m = Brush->Matrix;
        ellipse.Transform({ m.m11, m.m12, m.m21, m.m22, m.dx, m.dy });
    }
    plat::TDrawPaint paint = PaintOf(Brush);
    // The ellipse was built at the offset above, so the colours have to move along with it.
    if (AtOffset)
        paint.Matrix = paint.Matrix.Then(plat::TDrawMatrix::Translation(ox, oy));
    // The clip keeps an ellipse larger than the path from spilling out of it, and the saved state
    // takes that clip away again afterwards.
    Context()->Save();
    Context()->ClipPath(Path, Rule);
    Context()->Fill(ellipse, paint);
    Context()->Restore();
    return true;
}

void TQzCanvasGP::FillRectangle(TQzBrush* Brush, float X, float Y, float w, float h)
{
    if (!InScene() || !Brush || w <= 0 || h <= 0)
        return;
    plat::TDrawPath p;
    if (Brush->Kind == TQzBrushKind::qbRadial) {
        p.Rectangle(X, Y, w, h);
        // back() must not be called on an empty list; the 0 passed instead is never painted, as
        // FillRadial returns first when there are no colours.
        FillRadial(Brush, p, plat::TFillRule::Winding, Brush->GradientColors.empty() ? 0 : Brush->GradientColors.back(),
            true);
        return;
    }
    // The corner is snapped and the size is not: at a scale of 1, X = 0.4 with w = 10 fills 0 to
    // 10.
    p.Rectangle(SnapToPixel(X), SnapToPixel(Y), w, h);
    Context()->Fill(p, PaintGP(Brush));
}

void TQzCanvasGP::FillPath(TQzBrush* Brush, TQzPath* Path)
{
    if (!InScene() || !Brush || !Path)
        return;
    // The point list: the geometry's rectangles lie half a pixel up and left
    // so that the platform's pixel centres fill them exactly, which is what
    // the list's own rectangle fills here.
    auto* gp = dynamic_cast<TQzPathGP*>(Path);
    const plat::TDrawPath g = GeometryOf(Path);
    const plat::TFillRule rule = gp ? gp->Rule() : RuleOf(Path);
    if (Brush->Kind == TQzBrushKind::qbRadial) {
        if (!Brush->GradientColors.empty())
            FillRadial(Brush, g, rule, Brush->GradientColors.front(), false);
        return;
    }
    Context()->Fill(g, PaintGP(Brush), rule);
}

void TQzCanvasGP::FillEllipse(TQzBrush* Brush, float X, float Y, float w, float h)
{
    if (!InScene() || !Brush)
        return;
    if (Brush->Kind == TQzBrushKind::qbRadial) {
        // Turned into a path so that FillPath's rule for radial brushes holds here too: the first
        // colour underneath and no brush offset.
        TQzPathGP path(false);
        path.MoveTo(X, Y);
        path.AddArc(X, Y, w, h, 0, 360, 1);
        path.CloseFigure();
        FillPath(Brush, &path);
        return;
    }
    plat::TDrawPath p;
    p.Ellipse(X + w / 2, Y + h / 2, w / 2, h / 2);
    Context()->Fill(p, PaintGP(Brush));
}

// ---- Images ----

void TQzCanvasGP::SetImageColorMatrix(const TQzColorMatrix& CM)
{
    TQzCanvasDX::SetImageColorMatrix(CM);
    // Kept here as well as in the base, because DrawImage changes a copy of it for each image.
    FImageMatrix = CM;
}

void TQzCanvasGP::DrawImage(TQzImage* Image, const plat::TRectF& R, float Opacity)
{
    TQzImageDX* image = ImageToDraw(Image, R, Opacity);
    if (!image)
        return;
    const plat::TBitmap32& frame = image->Frame();
    if (frame.Empty())
        return;
    // Nearest keeps the pixels as they are when nothing is scaled. A frame 100 wide drawn 100.4
    // wide still counts as unscaled; at 100.5 the bilinear filter takes over.
    const plat::TFilter filter
        = IsPlainOrTranslation(FCurrentMatrix) && std::fabs(R.Width() - float(frame.Width())) < 0.5f
            && std::fabs(R.Height() - float(frame.Height())) < 0.5f
        ? plat::TFilter::Nearest
        : plat::TFilter::Bilinear;
    const plat::TDrawRect src { 0, 0, double(frame.Width()), double(frame.Height()) };
    const plat::TDrawRect dest { R.Left, R.Top, R.Right, R.Bottom };
    if (Opacity == 1 && !HasImageColorMatrix()) {
        FHasLastMatrix = false;
        Context()->DrawBitmap(frame, src, dest, 1, filter);
        return;
    }
    // Through the colour matrix with its alpha scale set to the opacity.
    FLastImageMatrix = HasImageColorMatrix() ? FImageMatrix : Identity();
    // Replaces the matrix's own alpha scale and does not multiply it: a matrix with 0.5 there,
    // drawn at an opacity of 1, ends with 1.
    FLastImageMatrix.M[3][3] = Opacity;
    FHasLastMatrix = true;
    // The frame stays with the image for later drawing, so the colours are changed in a copy.
    plat::TBitmap32 copy = frame;
    ApplyColorMatrix(copy, FLastImageMatrix);
    Context()->DrawBitmap(copy, src, dest, 1, filter);
}

void TQzCanvasGP::DrawTiledImage(TQzImage* Image, float TileW, float TileH, const plat::TRectF& R,
    const plat::TPointF& Offset, bool RepeatX, bool RepeatY, float Opacity, float Radius)
{
    if (!Image || !Image->Loaded())
        return;
    if (Image->IsVector) {
        TQzCanvasDX::DrawTiledImage(Image, TileW, TileH, R, Offset, RepeatX, RepeatY, Opacity, Radius);
        return;
    }
    auto* image = dynamic_cast<TQzImageDX*>(Image);
    if (!InScene() || !image || image->Frame().Empty())
        return;
    const plat::TBitmap32& frame = image->Frame();
    plat::TDrawPaint p = plat::TDrawPaint::Bitmap(frame, plat::TExtend::Repeat, plat::TFilter::Nearest);
    // Puts a tile's corner at R's corner less the offset: R.Left = 50 and Offset.X = 10 start a
    // tile at 40, and the first 10 columns of it fall outside the fill.
    p.Matrix = plat::TDrawMatrix::Translation(R.Left - Offset.X, R.Top - Offset.Y);
    p.Opacity = Opacity;
    // Along an axis that does not repeat the fill ends a pixel short of the
    // image, as the platform's texture brush did.
    plat::TRectF fill = R;
    if (!RepeatY)
        fill.Bottom = std::min(fill.Bottom, fill.Top + float(frame.Height() - 1));
    if (!RepeatX)
        fill.Right = std::min(fill.Right, fill.Left + float(frame.Width() - 1));
    // Recorded before the test for an empty fill, so it can be empty itself: an image one pixel
    // high that does not repeat downwards gives a height of 0 and draws nothing.
    LastTileFill = fill;
    if (fill.Width() <= 0 || fill.Height() <= 0)
        return;
    plat::TDrawPath path;
    path.Rectangle(fill.Left, fill.Top, fill.Width(), fill.Height());
    Context()->Fill(path, p);
}

void TQzCanvasGP::DrawBitmap(TQzBitmap* B, const plat::TRectF& DestR, const plat::TRect& SrcR, float Opacity)
{
    auto* bitmap = dynamic_cast<TQzBitmapGP*>(B);
    if (!InScene() || !bitmap || SrcR.Left >= SrcR.Right || SrcR.Top >= SrcR.Bottom)
        return;
    const plat::TDrawRect src { double(SrcR.Left), double(SrcR.Top), double(SrcR.Right), double(SrcR.Bottom) };
    const TQzMatrixData& m = FCurrentMatrix;
    // Under a negative scale or a rotation the target is not an upright box that l, t, w and h
    // could describe, and without a target bitmap there are no pixels to write to directly.
    if (m.Flags == TQzMatrixFlag::mfNegativeScale || m.Flags == TQzMatrixFlag::mfRotation || !TargetBitmap()) {
        Context()->DrawBitmap(bitmap->Pixels(), src, { DestR.Left, DestR.Top, DestR.Right, DestR.Bottom }, Opacity,
            plat::TFilter::Bilinear);
        return;
    }
    // Straight onto the target's pixels, past every clip.
    const plat::TRectF d = m.TransformRect(DestR);
    const int32_t l = RoundEven(d.Left), t = RoundEven(d.Top), w = RoundEven(d.Width()), h = RoundEven(d.Height());
    // What was drawn earlier must reach the pixels first, or it would appear on top of this
    // bitmap.
    Context()->Flush();
    {
        plat::TDrawContext direct(*TargetBitmap());
        // The opacity is rounded to a whole step of 255: 0.5 gives 127.5, which becomes 128 / 255.
        direct.DrawBitmap(bitmap->Pixels(), src, { double(l), double(t), double(l + w), double(t + h) },
            RoundEven(Opacity * 255) / 255.0, plat::TFilter::Bilinear);
        direct.Flush();
    }
    Context()->MarkDirty();
}

void TQzCanvasGP::BlurRect(const plat::TRectF& R, TQzPath* BorderPath, float BlurRadius)
{
    if (!InScene() || !TargetBitmap())
        return;
    plat::TBitmap32& target = *TargetBitmap();
    const plat::TRect ir = RoundSides(FCurrentMatrix.TransformRect(R));
    const int32_t radius = RoundEven(BlurRadius);
    if (ir.Width() <= 0 || ir.Height() <= 0)
        return;
    Context()->Flush();
    if (Buffer() && &Buffer()->Pixels() == &target && !BorderPath) {
        // BlurPixels gets the raw rows, so the box is cut to the bitmap first: -5 to 20 becomes 0
        // to 20.
        const plat::TRect in(std::max(ir.Left, 0), std::max(ir.Top, 0), std::min(ir.Right, target.Width()),
            std::min(ir.Bottom, target.Height()));
        if (in.Width() > 0 && in.Height() > 0)
            BlurPixels(target.ScanLine(0), target.Width(), target.Height(), target.Stride(), in, radius);
        Context()->MarkDirty();
        return;
    }
    // A copy of the pixels under IR, blurred whole; the border shape cuts
    // it (the caller's path stays as it was).
    plat::TBitmap32 copy(ir.Width(), ir.Height());
    copy.CopyRect(target, ir.Left, ir.Top, ir.Right, ir.Bottom, 0, 0);
    BlurPixels(copy.ScanLine(0), copy.Width(), copy.Height(), copy.Stride(), { 0, 0, copy.Width(), copy.Height() },
        radius);
    if (BorderPath) {
        std::unique_ptr<TQzPath> cut = BorderPath->Clone();
        cut->SetFillModeWinding(false);
        // Under the even-odd rule the added rectangle turns the shape inside out: a point in the
        // box but outside the border is enclosed once and filled, one inside the border is
        // enclosed twice and left alone.
        cut->AddRectangle(float(ir.Left), float(ir.Top), float(ir.Width()), float(ir.Height()));
        plat::TDrawContext dc(copy);
        // Moves the target's pixel (ir.Left, ir.Top) to the copy's (0, 0). The current matrix is
        // not applied, so the border path is read in the target's own pixels.
        dc.SetMatrix(plat::TDrawMatrix::Translation(-ir.Left, -ir.Top));
        // A transparent colour blended over the copy would change nothing; copy mode stores it,
        // which erases the blur outside the border.
        dc.SetCopyMode(true);
        auto* gp = dynamic_cast<TQzPathGP*>(cut.get());
        dc.Fill(gp ? gp->Geometry() : GeometryOf(cut.get()), plat::TDrawPaint::Solid(0x00FFFFFFu),
            plat::TFillRule::EvenOdd);
        dc.Flush();
    }
    {
        plat::TDrawContext direct(target);
        // Blended back at the same size, so the erased pixels leave the target as it was.
        direct.DrawBitmap(copy, { 0, 0, double(copy.Width()), double(copy.Height()) },
            { double(ir.Left), double(ir.Top), double(ir.Right), double(ir.Bottom) }, 1, plat::TFilter::Nearest);
        direct.Flush();
    }
    Context()->MarkDirty();
}

} // namespace qz
