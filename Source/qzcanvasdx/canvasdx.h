#pragma once
// The default canvas: the abstract canvas drawn through the platform's
// drawing layer (cairo) into 32-bit bitmaps. A scene targets either a
// bitmap of the back end (TQzBitmapDX, or any TQzBitmapGP, given as the
// scene's Canvas or Bitmap) or a window surface that the window host hands
// out for the scene's Window (IQzDXWindowSurface).
//
// What this canvas adds to the drawing layer are its own rules: pixel
// snapping under scales, the state stack that pops exactly the clips,
// layers and transforms pushed since the matching SaveState, aliased
// rectangles and images, gradient directions by angle, box shadows from a
// cached corner tile, and text measured and drawn with the same shaped
// glyphs.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/graphics/bitmap32.h"
#include "platform/graphics/drawing.h"
#include "qzcanvas/canvas/canvas.h"
#include "qzcanvas/paint/shadow.h"

namespace qz {

class TQzFontDX;
class TQzImageDX;
class TQzPathDX;

// What a window gives a scene to draw into. The host keeps the last frame
// in the back buffer when KeepsFrame says so; the canvas then scrolls it and
// repaints only the uncovered strips.
class IQzDXWindowSurface {
public:
    virtual ~IQzDXWindowSurface() = default;
    // The back buffer at the given size (made or resized as needed).
    virtual plat::TBitmap32& BackBuffer(int32_t Width, int32_t Height) = 0;
    // Whether the back buffer still holds the previous frame.
    virtual bool KeepsFrame() const = 0;
    // Shows the frame: DirtyRects changed (all of it when empty), and the
    // content moved by (dx, dy) within ScrollRect.
    virtual void Present(
        const std::vector<plat::TRect>& DirtyRects, const plat::TRect& ScrollRect, int32_t dx, int32_t dy)
        = 0;
};

// The host's lookup of a window's surface; null for an unknown window.
using TQzDXWindowSurfaceLookup = std::function<IQzDXWindowSurface*(uintptr_t Window)>;
void SetDXWindowSurfaceLookup(TQzDXWindowSurfaceLookup Lookup);

// One entry per SaveState: what was pushed since.
struct TQzDXState {
    int32_t ClipCount = 0;
    int32_t TransformCount = 0;
    int32_t PushedLayerCount = 0;
};

// The cached shadow of the last box shadow drawn.
class TDXBlurCache : public plat::TObject {
public:
    // Compares the key and, when it differs, stores the new one (and answers
    // false). Blur and size within 0.5; the size only for small shadows.
    bool Same(int32_t AMaxBorderRadius, float ARadius, uint32_t AColor, bool ASmall, float AW, float AH);

    plat::TBitmap32 BR; // the edge strip: one row of the tile
    plat::TBitmap32 BT; // the same pixels as one column
    plat::TBitmap32 BA; // the corner tile, or the whole small shadow
    int32_t MaxBorderRadius = 0;
    float Radius = 0;
    uint32_t Color = 0;
    bool Small = false;
    float W = 0, H = 0;
    int32_t Builds = 0; // how often the bitmaps were made

    // The whole shadow around boxes of one size, put together from the
    // tile: where the device matrix moves by whole pixels it is drawn in one
    // go instead of as eight stretched and mirrored pieces. A few sizes are
    // kept, the last used first.
    struct TRing {
        int32_t Build = 0, W = 0, H = 0, Pad = 0;
        plat::TBitmap32 Pixels;
    };
    // The ring of the current tile for the box size, made by Make (given the
    // empty bitmap) when it is not kept.
    const plat::TBitmap32& Ring(int32_t AW, int32_t AH, int32_t APad, const std::function<void(plat::TBitmap32&)>& Make);
    int32_t RingBuilds = 0;

private:
    std::vector<TRing> FRings;
};

class TQzCanvasDX : public TQzCanvas {
public:
    // plat::ENotSupportedException "DirectX canvas is not supported on this
    // OS" when the probe found no working drawing layer.
    TQzCanvasDX();
    ~TQzCanvasDX() override;

    // ---- Class operations ----
    static TQzStringList& InstalledFonts(TQzCanvasClass Self);
    static TQzFontClass FontClass(TQzCanvasClass Self);
    static TQzImageClass ImageClass(TQzCanvasClass Self);
    static TQzPathClass PathClass(TQzCanvasClass Self);
    static TQzCanvasClass PrintCanvasClass(TQzCanvasClass Self);
    static TQzBitmapClass BitmapClass(TQzCanvasClass Self);
    static TQzFontCollection* SharedFontCollection(TQzCanvasClass Self);
    static std::unique_ptr<TQzFontCollection> CreateFontCollection(TQzCanvasClass Self);
    static TQzCanvasFlags GetFlags(TQzCanvasClass Self);
    static void GetFonts(TQzCanvasClass Self, plat::TStringList& List);
    // The shaped width (with the font's typography) of the characters, CR
    // measured as a space and, in an italic Times font, U+0022 as U+201C,
    // trailing blanks counted, plus LetterSpacing for each character. 0
    // when the back end is not supported.
    static float MeasureString(TQzCanvasClass Self, plat::StringView s, TQzFont* Font, const TQzTextStyle& TextStyle,
        float Scale, int32_t AFirstChar, int32_t ALength);
    static bool PointInPath(TQzCanvasClass Self, float X, float Y, TQzPath* Path);
    static bool PointOnPath(TQzCanvasClass Self, float X, float Y, TQzPath* Path, float w);

    // The start-up probe's result, probing once per process when the probe
    // has not run.
    static bool IsDirectXSupported();

    // ---- Scenes ----
    void BeginScene(const TQzCanvasScene& AScene) override;
    void BeforeEndScene() override;
    void EndScene() override;
    void Clear(uint32_t AColor) override;
    // Raises "Use QzDefaultCanvasClass.PrintCanvasClass for creating print
    // documents".
    bool Print(plat::TObject* PrintDialog, const plat::String& Title) override;

    // ---- State ----
    void SaveState() override;
    void RestoreState() override;
    // Aliased; an empty rectangle clips everything away.
    void IntersectClip(const plat::TRectF& R) override;
    // A plain rectangle (or one outside the scene's clip) by its bounds, any
    // other path as an antialiased layer.
    void IntersectClip(TQzPath* ClipPath) override;
    // Antialiased; narrows the clip like IntersectClip.
    void SetClip(const plat::TRectF& R) override;
    void SetSmoothingMode(bool Smooth) override;
    void MatrixTransform(const TQzMatrixData& M, bool Add) override;
    float CurrentScale() override;

    // ---- Drawing ----
    void DrawPath(TQzPen* Pen, TQzPath* Path) override;
    void FillPath(TQzBrush* Brush, TQzPath* Path) override;
    void DrawLine(TQzPen* Pen, float x1, float y1, float x2, float y2) override;
    void DrawArc(TQzPen* Pen, float X, float Y, float w, float h, float StartAngle, float SweepAngle) override;
    void FillEllipse(TQzBrush* Brush, float X, float Y, float w, float h) override;
    void DrawEllipse(TQzPen* Pen, float X, float Y, float w, float h) override;
    void FillRectangle(TQzBrush* Brush, float X, float Y, float w, float h) override;
    void DrawRectangle(TQzPen* Pen, float X, float Y, float w, float h) override;
    void RoundRect(TQzPen* Pen, const plat::TRectF& R, float RadiusX, float RadiusY) override;
    void FillRoundRect(TQzBrush* Brush, const plat::TRectF& R, float RadiusX, float RadiusY) override;
    void DrawCheck(const plat::TRectF& R, int32_t DPI, bool Checked, bool Active, bool HOver, bool Disabled) override;
    void DrawRadio(const plat::TRectF& R, int32_t DPI, bool Checked, bool Active, bool HOver, bool Disabled) override;

    void DrawString(plat::StringView s, const plat::TRectF& R, TQzFont* Font, const TQzTextStyle& TextStyle,
        int32_t AFirstChar, int32_t ALength) override;
    void DrawStringEx(plat::StringView s, const plat::TRectF& R, TQzFont* Font, const TQzTextStyle& TextStyle,
        const TSingleArray& ASpacing, TQzBrush* AFill, TQzPen* AStroke, int32_t AFirstChar, int32_t ALength) override;
    std::unique_ptr<TQzTextObject> CreateTextObject(plat::StringView s, TQzFont* Font, const TQzTextStyle& TextStyle,
        const plat::TRectF& R, int32_t AFirstChar, int32_t ALength) override;
    void DrawTextObject(TQzTextObject* TextObject, const plat::TRectF& R, TQzFont* Font) override;

    void DrawShadow(TQzPath* Path, const TQzShadowProps& Props) override;
    // Links and their destinations, kept where the target keeps them (PDF).
    void DrawLink(const plat::TRectF& R, const plat::String& Href, bool IsAnchor) override;
    void BlurRect(const plat::TRectF& R, TQzPath* BorderPath, float BlurRadius) override;
    void DrawImage(TQzImage* Image, const plat::TRectF& R, float Opacity) override;
    // DrawImage's first steps: a vector image is drawn at once; the raster
    // image to draw, its frame composed, or nullptr when there is nothing
    // more to do.
    TQzImageDX* ImageToDraw(TQzImage* Image, const plat::TRectF& R, float Opacity);
    void DrawTiledImage(TQzImage* Image, float TileW, float TileH, const plat::TRectF& R, const plat::TPointF& Offset,
        bool RepeatX, bool RepeatY, float Opacity, float Radius) override;
    void DrawBitmap(TQzBitmap* B, const plat::TRectF& DestR, const plat::TRect& SrcR, float Opacity) override;

    // ---- Pixel snapping (device space of the current matrix) ----
    // Identity or translation: round(X); a scale with m11 != 0: round(X·m11)
    // / m11; otherwise X. Halves round away from zero.
    float SnapToPixel(float X) const;
    // Under a scale below 9: an odd Width puts X on a pixel centre, an even
    // one on a pixel edge; other matrices leave X.
    float SnapCoordinate(float X, float Width) const;
    // max(1, round(W·m11)) / m11 when m11 > 0 and m12 = 0; 0 stays 0.
    float SnapWidth(float W) const;
    // The target keeps the previous frame (scrolling reuses it).
    bool HasRetainedBuffer() const;

    // ---- What tests and the text code look at ----
    const std::vector<TQzDXState>& StateStack() const { return FDXStack; }
    plat::TDrawContext* Context() const { return FContext.get(); }
    plat::TBitmap32* TargetBitmap() const { return FTarget; }
    TDXBlurCache* BlurCache() const { return FBlurCache.get(); }
    // Counts the targets made: image bitmaps made for another one are not
    // reused.
    int64_t ContextVersion() const { return FContextVersion; }
    bool InScene() const { return FContext != nullptr && FInScene; }
    // The device rectangle, not cut to the target, of the blurs since the
    // scene began that touched the target; empty when none did. A blur
    // works on what its rectangle holds of the target, so a picture drawn
    // in parts is exact only where each part held its blurs whole.
    const plat::TRect& BlurredArea() const { return FBlurredArea; }

    // The solid paint of a colour (the one solid brush of the target).
    plat::TDrawPaint SolidPaint(uint32_t Color) const { return plat::TDrawPaint::Solid(Color); }
    // The paint of a brush (gradients by their angle rule).
    plat::TDrawPaint PaintOf(TQzBrush* Brush);
    plat::TStrokeStyle StrokeOf(TQzPen* Pen, float Width) const;
    // The geometry of any path of any back end.
    static plat::TDrawPath GeometryOf(TQzPath* Path);
    // The rule a path fills by: a path of this back end whose first figure
    // is a rectangle fills by winding.
    static plat::TFillRule RuleOf(TQzPath* Path);

private:
    void ApplyDeviceMatrix();
    void DrawBoxShadow(const plat::TRectF& S, TQzPath* Path, const TQzShadowProps& Props);
    void DrawSmallShadow(TQzPath* Path, const TQzShadowProps& Props);
    // A shadow of any shape: under per-corner rounded corners, and inset
    // ones, drawn from a picture of the shape blurred for each call.
    void DrawShapedShadow(TQzPath* Path, const TQzShadowProps& Props);
    // Shaped: Text already has the characters ShapedText gives (a text
    // object's text), and is not copied to be shaped again.
    void DrawGlyphRun(plat::StringView Text, TQzFontDX* Font, const TQzTextStyle& TextStyle, float X, float Baseline,
        const TSingleArray* Spacing, uint32_t Color, bool Shaped = false);
    void DrawDecorationLine(float x1, float y, float x2, const TQzTextStyle& TextStyle, TQzFontDX* Font);
    // A horizontal line of Thickness centred on y from x1 to x2, filled as
    // the device pixels it covers; false (nothing drawn) when the device
    // matrix turns or skews.
    bool FillDeviceLine(double x1, double x2, double y, double Thickness, uint32_t Color);
    // A strikethrough of Width from X at the face's strikeout position over
    // the baseline.
    void DrawStrikeLine(float X, float Width, float Baseline, TQzFontDX* Font, uint32_t Color);

    std::unique_ptr<plat::TDrawContext> FContext;
    plat::TBitmap32* FTarget = nullptr;
    // The target's pixels the context was made on: a bitmap may get new
    // pixels (or a new bitmap the old one's address) between scenes.
    const uint8_t* FTargetData = nullptr;
    IQzDXWindowSurface* FSurface = nullptr;
    uintptr_t FWindowDC = 0;
    plat::TRect FLastClipRect;
    plat::TRect FBlurredArea;
    std::vector<TQzDXState> FDXStack;
    int64_t FContextVersion = 0;
    std::unique_ptr<TDXBlurCache> FBlurCache;
    bool FSmoothing = true;
    bool FNeedRestoreState = false;
    bool FSwapChainRecreated = false;
    bool FInScene = false;
    plat::TBitmap32 FBuffer; // the last frame, for scrolling a surface that does not keep it
};

// A check box or radio button of our own look, drawn over the bitmap's
// whole area: what the canvases draw where a platform would draw its
// themed control.
void PaintControlGlyph(plat::TBitmap32& B, bool Radio, bool Checked, bool Active, bool HOver, bool Disabled);

// ---- Start-up ----

// The probe of the start-up, once per process: makes the helper and the
// default typography; on success the back end is supported and, unless
// AsLibrary, QzDefaultCanvasClass becomes this canvas.
void InitDirectXCanvas(bool AsLibrary = false);
// Whether the probe ran, and its result.
bool DirectXChecked();
bool DirectXSupported();
// Forgets the probe (tests).
void ResetDirectXProbe();

} // namespace qz
