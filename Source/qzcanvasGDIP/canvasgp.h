#pragma once
// The fallback canvas: the default canvas's scenes and drawing layer with
// the rules of its own back end. A scene draws into a TQzBitmapGP (the
// scene's Canvas, or a window's surface, or a PDF page); a scene with a
// buffer bitmap scrolls the buffer's rows in place and repaints only the
// strips they uncover, and its update rectangles become the clip that
// Clear fills. Line widths snap to whole device pixels a quarter pixel
// late, dashed frames wider or higher than 1000 units are drawn solid,
// bitmaps are blended straight onto the target past every clip, and text
// is placed at 1000 pixels to the em (kerning and ligatures, right-to-left
// runs reordered) and drawn at the positions that placement gave.

#include <cstdint>
#include <vector>

#include "platform/core/enumset.h"
#include "qzcanvasGDIP/bitmapgp.h"
#include "qzcanvasdx/canvasdx.h"

namespace qz {

class TQzFontGP;
class TQzPageGP;

// The placement of a run on the 1000-pixel measuring font: the glyphs in
// visual order, their whole-pixel advances, and for each character of the
// run the glyph it starts (Order). The buffers only grow.
struct TQzCharPlacement {
    std::vector<int32_t> CharWidths;
    std::vector<int32_t> GlyphIndices; // the order: character -> glyph
    std::vector<uint16_t> Glyphs;
    uint32_t GlyphCount = 0;
};

// Places Count characters of Text on the font's measuring face (kerning
// and ligatures; right-to-left text reordered by the bidirectional
// algorithm); the run's width in measuring pixels, 0 when nothing could be
// placed.
// The text with every no-break space a space, as it is measured.
plat::String WithoutNoBreakSpaces(plat::StringView s);

uint32_t GetCharPlacement(const TQzFontGP& Font, const char16_t* Text, int32_t Count, TQzCharPlacement& Placement,
    bool RTL);

// The state a themed control is drawn in: disabled before pressed (active)
// before hot (hovered).
enum class TGPThemeState : uint8_t { Normal, Hot, Pressed, Disabled };
TGPThemeState GPThemeState(bool Active, bool HOver, bool Disabled);
// The flags of a classic control: checked (and hot), pushed when active,
// hot when hovered, inactive when disabled.
enum class TGPFrameFlag : uint8_t { Checked, Hot, Pushed, Inactive };
using TGPFrameFlags = plat::TEnumSet<TGPFrameFlag>;
TGPFrameFlags GPFrameFlags(bool Checked, bool Active, bool HOver, bool Disabled);

class TQzCanvasGP : public TQzCanvasDX {
public:
    TQzCanvasGP();

    // ---- Class operations ----
    static TQzStringList& InstalledFonts(TQzCanvasClass Self);
    static TQzBrushClass BrushClass(TQzCanvasClass Self);
    static TQzPenClass PenClass(TQzCanvasClass Self);
    static TQzFontClass FontClass(TQzCanvasClass Self);
    static TQzImageClass ImageClass(TQzCanvasClass Self);
    static TQzPathClass PathClass(TQzCanvasClass Self);
    static TQzBitmapClass BitmapClass(TQzCanvasClass Self);
    // TQzPageGP: the canvas's own pages record what it draws on them.
    static TQzPageClass PageClass(TQzCanvasClass Self);
    // TQzMetaCanvasGP.
    static TQzCanvasClass PrintCanvasClass(TQzCanvasClass Self);
    static TQzFontCollection* SharedFontCollection(TQzCanvasClass Self);
    static std::unique_ptr<TQzFontCollection> CreateFontCollection(TQzCanvasClass Self);
    // {qcfNeedBuffer, qcfCacheTextWidth, qcfScaleCanvasDrawing,
    // qcfSupportsSimpleLayouts, qcfFullRepaint}.
    static TQzCanvasFlags GetFlags(TQzCanvasClass Self);
    // The entry of a plat::TImageList as an icon file (QzImageListItemToIcon).
    static TQzBytes ImageListItemtoBytes(TQzCanvasClass Self, plat::TObject* ImageList, int32_t Index);
    // The sum of the placement's advances times the font's height / 1000; a
    // no-break space measures as a space; Scale and the spacings are not
    // applied.
    static float MeasureString(TQzCanvasClass Self, plat::StringView s, TQzFont* Font, const TQzTextStyle& TextStyle,
        float Scale, int32_t AFirstChar, int32_t ALength);
    // The fill of a path of this back end, by its own rule.
    static bool PointInPath(TQzCanvasClass Self, float X, float Y, TQzPath* Path);

    // ---- Scenes ----
    // plat::Exception "No canvas handle provided" when the scene names
    // neither a bitmap, a window surface, a PDF page nor a recording to draw
    // on. While the canvas pages itself, a scene without a target draws on
    // the last page; a run of text on it that holds the page-count
    // placeholder is kept as the page's text record until EndPaging.
    void BeginScene(const TQzCanvasScene& AScene) override;
    void EndScene() override;
    // With a buffer bitmap: its update rectangles (or the scene's clip
    // rectangle) filled with the colour, unblended, whatever the matrix and
    // clip; otherwise the clip.
    void Clear(uint32_t AColor) override;
    // False without a buffer bitmap. Otherwise the buffer takes the view's
    // size, its content is scaled into NewRect, and when NewRect is wider
    // than the view the buffer is copied to the scene's target.
    bool FastScale(const TQzCanvasScene& AScene, const plat::TRectF& NewRect) override;

    // ---- Pages ----
    // Every page closed: the page count, padded to five characters,
    // written over the first placeholder of each of its text records.
    void EndPaging() override;
    // The pages' recordings onto the printer's pages, scaled from CSS
    // pixels to the printer's dots by the printable share of the sheet.
    // The dialog (a plat::TPrintDialog, else EInvalidCast) gives the range
    // and the copies; each copy, and each change of orientation, is a job
    // of its own, titled "Unnamed" without a title. True after at least one
    // whole copy; a failure while a page is drawn drops the job and passes
    // on. Without pages (an empty range) nothing is printed: false.
    bool Print(plat::TObject* PrintDialog, const plat::String& Title) override;

    // ---- State ----
    void SaveState() override;
    // plat::Exception "Restore from empty GDI+ state stack" without a
    // matching SaveState.
    void RestoreState() override;
    void SetCompositingMode(bool ModeOver) override;
    // The clip becomes R under the current matrix (aliased), in place of
    // every clip set since the scene began; the scene's update rectangles
    // still bound it, and the state level's restore brings the old clip
    // back.
    void SetClip(const plat::TRectF& R) override;

    // ---- Drawing ----
    // The pen keeps the snapped width and a flat line cap; a horizontal or
    // vertical line is drawn without anti-aliasing.
    void DrawLine(TQzPen* Pen, float x1, float y1, float x2, float y2) override;
    // Inset in the box. A dashed pen on a frame wider or higher than 1000
    // is drawn solid at snapped coordinates.
    void DrawRectangle(TQzPen* Pen, float X, float Y, float w, float h) override;
    void DrawArc(TQzPen* Pen, float X, float Y, float w, float h, float StartAngle, float SweepAngle) override;
    void DrawEllipse(TQzPen* Pen, float X, float Y, float w, float h) override;
    void DrawPath(TQzPen* Pen, TQzPath* Path) override;
    // A radial brush first paints the rectangle in its last colour, then
    // its gradient inside the gradient's circle; nothing without colours.
    void FillRectangle(TQzBrush* Brush, float X, float Y, float w, float h) override;
    // A radial brush paints the path in its first colour under the gradient.
    void FillPath(TQzBrush* Brush, TQzPath* Path) override;
    void FillEllipse(TQzBrush* Brush, float X, float Y, float w, float h) override;

    // Through the image colour matrix (or the identity) with its alpha
    // scale set to Opacity, unless the opacity is 1 and no matrix is set.
    void DrawImage(TQzImage* Image, const plat::TRectF& R, float Opacity) override;
    void SetImageColorMatrix(const TQzColorMatrix& CM) override;
    // The image at its own pixel size repeated from R's corner less Offset;
    // along an axis that does not repeat, the fill stops one pixel short of
    // the image's size. TileW and TileH are not used.
    void DrawTiledImage(TQzImage* Image, float TileW, float TileH, const plat::TRectF& R, const plat::TPointF& Offset,
        bool RepeatX, bool RepeatY, float Opacity, float Radius) override;
    // Nothing for an empty SrcR. Under a negative scale or a rotation drawn
    // through the matrix and the clip; otherwise blended straight onto the
    // target at DestR's rounded device box, past every clip.
    void DrawBitmap(TQzBitmap* B, const plat::TRectF& DestR, const plat::TRect& SrcR, float Opacity) override;
    // R's device pixels blurred: in the buffer itself when there is one and
    // no BorderPath; otherwise through a copy, which BorderPath cuts to its
    // shape (the caller's path is left as it was).
    void BlurRect(const plat::TRectF& R, TQzPath* BorderPath, float BlurRadius) override;

    // ---- Form controls ----
    // Each drawn into a transparent bitmap a pixel larger than R on every
    // side, the control a pixel inside it: themed, or classic while the
    // canvas pages (paper gets no theme); the check box's bitmap a pixel
    // above R's corner, the radio button's at it, at the bitmap's size.
    void DrawCheck(const plat::TRectF& R, int32_t DPI, bool Checked, bool Active, bool HOver, bool Disabled) override;
    void DrawRadio(const plat::TRectF& R, int32_t DPI, bool Checked, bool Active, bool HOver, bool Disabled) override;
    // Themed, also on pages, into a bitmap of R's rounded size, the button
    // a pixel short of its right and bottom edges; at R's corner.
    void DrawButton(const plat::TRectF& R, int32_t DPI, bool Checked, bool Active, bool HOver, bool Disabled) override;
    // What the last control drew: themed or classic, and where its bitmap
    // went (drawing coordinates).
    bool LastControlThemed = false;
    plat::TRectF LastControlRect;

    void DrawString(plat::StringView s, const plat::TRectF& R, TQzFont* Font, const TQzTextStyle& TextStyle,
        int32_t AFirstChar, int32_t ALength) override;
    // ASpacing[AFirstChar + k - 1] is added before the glyph that character
    // k starts. A stroke of another colour than the fill draws outlines
    // only.
    void DrawStringEx(plat::StringView s, const plat::TRectF& R, TQzFont* Font, const TQzTextStyle& TextStyle,
        const TSingleArray& ASpacing, TQzBrush* AFill, TQzPen* AStroke, int32_t AFirstChar, int32_t ALength) override;

    // ---- Pixel snapping (device space; halves away from zero) ----
    // round(X·m11) / m11 when m11 > 0 and m12 = 0, else X.
    float SnapToPixel(float X) const;
    // 0 stays 0; max(1, round(W·m11 - 0.25)) / m11 when m11 > 0 and
    // m12 = 0; else W.
    float SnapWidth(float W) const;

    // ---- What the tests look at ----
    int32_t StateDepth() const { return int32_t(FStates.size()); }
    // The colour matrix the last image was drawn through (null: none).
    const TQzColorMatrix* LastImageMatrix() const { return FHasLastMatrix ? &FLastImageMatrix : nullptr; }
    // The rectangle the last tiled image filled.
    plat::TRectF LastTileFill;
    // The glyph positions of the last string drawn.
    const std::vector<plat::TPointF>& GlyphPositions() const { return FGPos; }
    // Whether the last string was drawn as outlines.
    bool LastTextOutlined = false;

private:
    // The buffer bitmap of the scene: its Bitmap when that is a TQzBitmapGP.
    TQzBitmapGP* Buffer() const;
    void StrokeGP(TQzPen* Pen, const plat::TDrawPath& Path, float Width);
    plat::TDrawPaint PaintGP(TQzBrush* Brush);
    // Fills Path with a radial brush: Under in the given colour, the
    // gradient inside its circle over it. False without colours.
    bool FillRadial(TQzBrush* Brush, const plat::TDrawPath& Path, plat::TFillRule Rule, uint32_t Under, bool AtOffset);
    // DrawStringEx; without Spacing DrawString, with the style's letter
    // spacing after each glyph.
    void DrawRun(plat::StringView s, const plat::TRectF& R, TQzFont* Font, const TQzTextStyle& TextStyle,
        const TSingleArray* Spacing, TQzBrush* Fill, TQzPen* Stroke, int32_t AFirstChar, int32_t ALength);
    void DrawGlyphs(TQzFontGP* Font, plat::StringView Text, uint32_t Count, TQzBrush* Fill, uint32_t Color);
    void DrawControl(const plat::TRectF& R, bool Radio, bool Checked, bool Active, bool HOver, bool Disabled);
    // The placed run as a text record of the page drawn on.
    void KeepPageText(plat::StringView Text, TQzFontGP* Font, uint32_t Count, TQzBrush* Fill, uint32_t Color);
    void DrawTextPath(plat::StringView s, const plat::TRectF& R, TQzFontGP* Font, TQzPen* Stroke);
    void DrawTextDecoration(const plat::TRectF& R, TQzFontGP* Font, const TQzTextStyle& TextStyle);

    // The page the scene draws on, while the canvas pages itself.
    TQzPageGP* FPageTarget = nullptr;
    std::vector<uint32_t> FStates;
    TQzColorMatrix FImageMatrix;
    TQzColorMatrix FLastImageMatrix;
    bool FHasLastMatrix = false;
    std::vector<plat::TPointF> FGPos;
    TQzCharPlacement FCharPlacement;
};

} // namespace qz
