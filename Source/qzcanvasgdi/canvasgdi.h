#pragma once
// A canvas that draws on integer coordinates, as a device context does:
// lines and rectangles are snapped to whole pixels and drawn without
// anti-aliasing, so that what it draws itself is exact to the pixel;
// ellipses and curved paths are the calls it would borrow from the
// anti-aliasing layer (AllowGDIP), and without that they are drawn aliased
// too. Translucent rectangles and frames blend solid strips; a frame's
// corners, where two strips overlap, are blended twice.
//
// Text is placed at 1000 units to the em in whole font units and scaled to
// the font's height (see fontgdi.h); measuring uses kerning only.
//
// It draws through the same drawing layer as the default canvas and keeps
// that canvas's scenes (bitmaps, PDF pages).

#include <cstdint>
#include <functional>
#include <vector>

#include "qzcanvasdx/canvasdx.h"

namespace qz {

class TQzPathGDI;

// The flags a run is drawn with when its advances cannot be used.
enum class TGDITextFlag { SingleLine, NoClip, NoPrefix, RTLReading, EndEllipsis };
using TGDITextFlags = plat::TEnumSet<TGDITextFlag>;

class TQzCanvasGDI : public TQzCanvasDX {
public:
    TQzCanvasGDI();

    // {qcfNeedBuffer, qcfCacheTextWidth, qcfScaleCanvasDrawing,
    // qcfSupportsSimpleLayouts, qcfFullRepaint, qcfIntCoordinates}: 311.
    static TQzCanvasFlags GetFlags(TQzCanvasClass Self);
    // The entry of a plat::TImageList as an icon file (QzImageListItemToIcon).
    static TQzBytes ImageListItemtoBytes(TQzCanvasClass Self, plat::TObject* ImageList, int32_t Index);
    static TQzStringList& InstalledFonts(TQzCanvasClass Self);
    static TQzFontClass FontClass(TQzCanvasClass Self);
    static TQzFontCollection* SharedFontCollection(TQzCanvasClass Self);
    static std::unique_ptr<TQzFontCollection> CreateFontCollection(TQzCanvasClass Self);
    // The run's width with kerning only, from the 16-bit width of its
    // placement at 1000 units (so it wraps past 65535 units), scaled to the
    // font's height. Letter spacing and Scale are not used.
    static float MeasureString(TQzCanvasClass Self, plat::StringView s, TQzFont* Font, const TQzTextStyle& TextStyle,
        float Scale, int32_t AFirstChar, int32_t ALength);
    // "Font Awesome 5 Free" (any case) names its solid face; other families
    // as the default canvas decodes them.
    static void DecodeFontFamily(TQzCanvasClass Self, plat::String& Family);
    static TGDITextFlags TextFlags(const TQzTextStyle& TextStyle);
    static TQzPenClass PenClass(TQzCanvasClass Self);
    static TQzImageClass ImageClass(TQzCanvasClass Self);
    static TQzPathClass PathClass(TQzCanvasClass Self);
    // TQzMetaCanvasGDI.
    static TQzCanvasClass PrintCanvasClass(TQzCanvasClass Self);
    // A path of this canvas by the pixels of its recorded form.
    static bool PointInPath(TQzCanvasClass Self, float X, float Y, TQzPath* Path);
    // The width a pen draws with: 1 for the one-pixel pen, else its
    // rounded width (at least 1).
    static int32_t DeviceWidthOf(const TQzPen* Pen);

    // Whether ellipses, curved paths and translucent fills may be drawn
    // anti-aliased; printing switches it off.
    bool AllowGDIP = true;
    // The canvas draws on a printer.
    bool PrintMode = false;

    void BeginScene(const TQzCanvasScene& AScene) override;
    // False; printing goes through the recording canvas.
    bool Print(plat::TObject* PrintDialog, const plat::String& Title) override;

    void SaveState() override;
    // plat::Exception "Restore from empty GDI state stack" without a
    // matching SaveState.
    void RestoreState() override;
    void SetSmoothingMode(bool Smooth) override;

    void DrawLine(TQzPen* Pen, float x1, float y1, float x2, float y2) override;
    void DrawRectangle(TQzPen* Pen, float X, float Y, float w, float h) override;
    void FillRectangle(TQzBrush* Brush, float X, float Y, float w, float h) override;
    void DrawEllipse(TQzPen* Pen, float X, float Y, float w, float h) override;
    void FillEllipse(TQzBrush* Brush, float X, float Y, float w, float h) override;
    void DrawPath(TQzPen* Pen, TQzPath* Path) override;
    // A path of this canvas that is curved is drawn anti-aliased when the
    // canvas may borrow it and is not paging; otherwise its recorded form is
    // drawn, without anti-aliasing. Gradients fill one strip per pair of
    // neighbouring stops, vertical above 45 degrees.
    void FillPath(TQzBrush* Brush, TQzPath* Path) override;
    // Whole units; a path of this canvas by its recorded form, a
    // rectangle by the rectangle.
    void IntersectClip(const plat::TRectF& R) override;
    void IntersectClip(TQzPath* ClipPath) override;
    // The clip becomes R's rounded rectangle in device pixels, whatever the
    // matrix, the scene's update rectangles and the clips before it; the
    // state level's restore brings the old clip back.
    void SetClip(const plat::TRectF& R) override;
    void DrawArc(TQzPen* Pen, float X, float Y, float w, float h, float StartAngle, float SweepAngle) override;
    void RoundRect(TQzPen* Pen, const plat::TRectF& R, float RadiusX, float RadiusY) override;
    // An opaque image as wide as the rounded rectangle is copied pixel for
    // pixel; any other is stretched smoothly at round(Opacity · 255).
    void DrawImage(TQzImage* Image, const plat::TRectF& R, float Opacity) override;
    // The image's own pixels repeated over the rounded rectangle from the
    // device point of R's corner less Offset; TileW, TileH and Opacity are
    // not used.
    void DrawTiledImage(TQzImage* Image, float TileW, float TileH, const plat::TRectF& R, const plat::TPointF& Offset,
        bool RepeatX, bool RepeatY, float Opacity, float Radius) override;
    void DrawBitmap(TQzBitmap* B, const plat::TRectF& DestR, const plat::TRect& SrcR, float Opacity) override;

    // What the tests look at: the strips of the last gradient filled from
    // a recorded form, and the filter of the last image drawn.
    int32_t GradientStrips = 0;
    plat::TFilter LastImageFilter = plat::TFilter::Nearest;

    // Nothing for a transparent colour or Opacity 0; otherwise opaque in
    // the text colour, the cell's top at R's rounded top.
    void DrawString(plat::StringView s, const plat::TRectF& R, TQzFont* Font, const TQzTextStyle& TextStyle,
        int32_t AFirstChar, int32_t ALength) override;
    // ASpacing[k] (canvas units) is added after character k - 1 of s where
    // it exists; fill and stroke are the text colour.
    void DrawStringEx(plat::StringView s, const plat::TRectF& R, TQzFont* Font, const TQzTextStyle& TextStyle,
        const TSingleArray& ASpacing, TQzBrush* AFill, TQzPen* AStroke, int32_t AFirstChar, int32_t ALength) override;
    // Whether the last run drawn had a zero advance and was laid out
    // without the placement.
    bool LastTextFallback = false;

    // The whole pixel X falls on under the current matrix: with m11 > 0 and
    // m12 = 0, RoundAway(RoundAway((X - 0.5)·m11) / m11); else RoundAway(X).
    int32_t SnapToPixel(float X) const;
    // The same for the end of a line, which a device leaves out: half a
    // device pixel further.
    int32_t SnapToPixelEnd(float X) const;

    int32_t StateDepth() const { return int32_t(FStateStack.size()); }

protected:
    // Fills whole device pixels: (L, T) to (R, B) in canvas units.
    void FillPixels(int32_t L, int32_t T, int32_t R, int32_t B, uint32_t Color);

private:
    void DrawText(plat::StringView s, const plat::TRectF& R, TQzFont* Font, const TQzTextStyle& TextStyle,
        const TSingleArray* Spacing, int32_t AFirstChar, int32_t ALength);
    void DrawUnderline(TQzFont* Font, const plat::TRectF& R, uint32_t Color);
    void StrokePathGDI(TQzPen* Pen, TQzPathGDI* Path);
    void FillPathGDI(TQzBrush* Brush, TQzPathGDI* Path);
    void FillPathOpaque(TQzBrush* Brush, TQzPathGDI* Path);
    // Runs Draw with anti-aliasing as the smoothing mode says when the
    // borrowed calls are allowed, aliased otherwise.
    void Borrowed(const std::function<void()>& Draw);

    std::vector<int32_t> FStateStack;
    bool FSmoothingGDIP = true;
};

} // namespace qz
