#pragma once
// The abstract canvas every renderer draws on. It keeps the state (current
// matrix, state stack, scene, paging, the shared pen and brush, the shadow
// cache), makes paint objects through its class's factories and builds many
// operations from a few: shapes from paths, form controls, wavy lines,
// rounded outlines, tiled and positioned background images, text shadows,
// vector images, box shadows. What touches pixels (stroking and filling
// paths, drawing strings) belongs to the back ends.
//
// Canvases are made through their class handle
// (TQzCanvasClassType::Of<T>()->Create(), or a class kept by a document), so
// that they answer their own class's operations. The canvas operations the
// base builds others from are virtual: a back end that overrides DrawArc, say,
// also changes RoundRect.

#include <cstdint>
#include <memory>
#include <vector>

#include "htmlcss/value/background.h"
#include "platform/graphics/geometry.h"
#include "platform/core/lists.h"
#include "platform/core/streams.h"
#include "qzcanvas/canvas/canvasclass.h"
#include "qzcanvas/paint/fontcollection.h"
#include "qzcanvas/text/textruns.h"
#include "qzcanvas/canvas/canvasscene.h"
#include "qzcanvas/canvas/canvasservices.h"
#include "qzcanvas/canvas/canvastypes.h"
#include "qzcanvas/path/matrix.h"
#include "qzcanvas/canvas/styletypes.h"
#include "qzcanvas/text/textstyle.h"
#include "qzdictionary/stringlist.h"

namespace qz {

class TQzShadowCache;
struct TQzShadowProps;

// The class used where a document is made without one; set once by the back
// end that comes up at start-up, null until then.
extern TQzCanvasClass QzDefaultCanvasClass;
// The class of the simple controls' documents (labels, list boxes, check
// boxes); the plain canvas's unit sets it at start-up; null until then,
// when the controls fall back to the default class.
extern TQzCanvasClass QzControlCanvasClass;

class TQzCanvas : public plat::TObject, public IQzPathCanvas {
public:
    TQzCanvas();
    ~TQzCanvas() override;
    TQzCanvas(const TQzCanvas&) = delete;
    TQzCanvas& operator=(const TQzCanvas&) = delete;

    // The class handle the canvas was made through.
    TQzCanvasClass ClassType() const { return FClassType; }

    // ---- Class operations (called on a class handle, see canvasclass.h) ----

    // Abstract: the back ends keep the set.
    static TQzStringList& InstalledFonts(TQzCanvasClass Self);
    static TQzBrushClass BrushClass(TQzCanvasClass Self);
    static TQzPenClass PenClass(TQzCanvasClass Self);
    static TQzFontClass FontClass(TQzCanvasClass Self);
    static TQzImageClass ImageClass(TQzCanvasClass Self);
    // TQzCustomPath.
    static TQzPathClass PathClass(TQzCanvasClass Self);
    static TQzPageClass PageClass(TQzCanvasClass Self);
    // The class itself.
    static TQzCanvasClass PrintCanvasClass(TQzCanvasClass Self);
    static TQzBitmapClass BitmapClass(TQzCanvasClass Self);
    // Null: back ends return their process-wide collection.
    static TQzFontCollection* SharedFontCollection(TQzCanvasClass Self);
    // A new collection bound to Self.
    static std::unique_ptr<TQzFontCollection> CreateFontCollection(TQzCanvasClass Self);
    // {qcfNeedBuffer, qcfCacheTextWidth, qcfScaleCanvasDrawing}.
    static TQzCanvasFlags GetFlags(TQzCanvasClass Self);
    // Nothing: back ends add the installed family names.
    static void GetFonts(TQzCanvasClass Self, plat::TStringList& List);
    // Whether the family is installed, also when its name ends with a style
    // word (" bold", " light" ...) that the installed name lacks. Fills
    // Self's InstalledFonts from GetFonts on first use, inside the drawing
    // unit's lock.
    static bool HasFont(TQzCanvasClass Self, plat::StringView FontName);
    static TQzBytes ImageListItemtoBytes(TQzCanvasClass Self, plat::TObject* ImageList, int32_t Index);
    // Abstract.
    static float MeasureString(TQzCanvasClass Self, plat::StringView s, TQzFont* Font, const TQzTextStyle& TextStyle,
        float Scale, int32_t AFirstChar, int32_t ALength);
    // Words, numbers, blanks, breaks and punctuation groups with their break
    // marks and direction classes (textruns.h).
    static void SplitString(TQzCanvasClass Self, plat::StringView s, TQzTextRuns& Runs, TQzTextRunClass RunClass);
    // "monospace" to "Courier New", "serif" and "times" to "Times New Roman",
    // "sans-serif" to "Arial", "system-ui" to "Segoe UI", "cursive" to
    // "Lucida Calligraphy", "fantasy" to "Harrington" (any ASCII case);
    // other names stay.
    static void DecodeFontFamily(TQzCanvasClass Self, plat::String& Family);
    // False.
    static bool PointInPath(TQzCanvasClass Self, float X, float Y, TQzPath* Path);
    static bool PointOnPath(TQzCanvasClass Self, float X, float Y, TQzPath* Path, float w);

    // The registered font service (none unless an application registers one).
    static void RegisterFontService(IQzFontServicePtr AFontService);
    static IQzFontServicePtr FontService();

    // ---- Pages ----

    // EListError outside 0 .. PageCount - 1.
    virtual TQzPage* GetPage(int32_t Index);
    int32_t PageCount() const { return int32_t(fPages.size()); }

    // ---- Scenes ----

    // Copies the scene, empties the state stack, resets the matrices (the
    // root matrix to the view origin plus offset, then the zoom) and widens
    // the update rectangles towards the side uncovered by scrolling. Every
    // concrete canvas calls it from its own BeginScene.
    virtual void BeginScene(const TQzCanvasScene& AScene);
    virtual void BeforeEndScene() { }
    virtual void EndScene() { }
    virtual void CachedDraw(plat::TObject* Canvas, const plat::TRectF& R, float DocOffsetX, float DocOffsetY,
        uint32_t BackgroundColor, float ADocScale);
    // Fills exactly the dirty device area whatever the current transform.
    virtual void Clear(uint32_t AColor);
    virtual bool FastScale(const TQzCanvasScene& AScene, const plat::TRectF& NewRect);

    // ---- State, clipping, matrices ----

    // The base saves only the matrix; restoring with nothing saved changes
    // nothing.
    virtual void SaveState();
    virtual void RestoreState();
    virtual void IntersectClip(const plat::TRectF& R);
    virtual void IntersectClip(TQzPath* ClipPath);
    virtual void SetClip(const plat::TRectF& R);
    virtual void SetSmoothingMode(bool Smooth);
    virtual void SetCompositingMode(bool ModeOver);
    // Each goes through MatrixTransform with Add = true (M applied first);
    // an identity scale or translation is left out.
    virtual void ScaleTransform(float XScale, float YScale);
    virtual void TranslateTransform(float XOffset, float YOffset);
    virtual void RotateTransform(float Angle);
    virtual void MatrixTransform(const TQzMatrixData& M, bool Add);
    // |m11| + |m12| of the current matrix.
    virtual float CurrentScale();
    virtual TQzMatrixData* CurrentMatrix();

    // ---- Drawing ----

    // Abstract.
    virtual void DrawPath(TQzPen* Pen, TQzPath* Path);
    virtual void FillPath(TQzBrush* Brush, TQzPath* Path);
    // Shapes made of a temporary path of PathClass.
    void DrawLine(TQzPen* Pen, float x1, float y1, float x2, float y2) override;
    void DrawArc(TQzPen* Pen, float X, float Y, float w, float h, float StartAngle, float SweepAngle) override;
    virtual void FillEllipse(TQzBrush* Brush, float X, float Y, float w, float h);
    void DrawEllipse(TQzPen* Pen, float X, float Y, float w, float h) override;
    virtual void FillRectangle(TQzBrush* Brush, float X, float Y, float w, float h);
    virtual void DrawRectangle(TQzPen* Pen, float X, float Y, float w, float h);
    void FillRectangle(TQzBrush* Brush, const plat::TRectF& R);
    void DrawRectangle(TQzPen* Pen, const plat::TRectF& R);
    // Four arcs and four lines that overlap them, or an ellipse when the
    // horizontal radius reaches across the box.
    virtual void RoundRect(TQzPen* Pen, const plat::TRectF& R, float RadiusX, float RadiusY);
    virtual void FillRoundRect(TQzBrush* Brush, const plat::TRectF& R, float RadiusX, float RadiusY);
    virtual void DrawCheck(const plat::TRectF& R, int32_t DPI, bool Checked, bool Active, bool HOver, bool Disabled);
    virtual void DrawRadio(const plat::TRectF& R, int32_t DPI, bool Checked, bool Active, bool HOver, bool Disabled);
    virtual void DrawButton(const plat::TRectF& R, int32_t DPI, bool Checked, bool Active, bool HOver, bool Disabled);
    // A zigzag of period 6 and amplitude 1 around y1 (y2 is not used).
    virtual void DrawWavyLine(float x1, float y1, float x2, float y2, TQzPen* Pen);

    // Abstract: the ALength characters of s from the 1-based AFirstChar.
    virtual void DrawString(plat::StringView s, const plat::TRectF& R, TQzFont* Font, const TQzTextStyle& TextStyle,
        int32_t AFirstChar, int32_t ALength);
    // DrawString; spacing, fill and stroke are ignored by the base.
    virtual void DrawStringEx(plat::StringView s, const plat::TRectF& R, TQzFont* Font, const TQzTextStyle& TextStyle,
        const TSingleArray& ASpacing, TQzBrush* AFill, TQzPen* AStroke, int32_t AFirstChar, int32_t ALength);
    // Null in the base.
    virtual std::unique_ptr<TQzTextObject> CreateTextObject(plat::StringView s, TQzFont* Font,
        const TQzTextStyle& TextStyle, const plat::TRectF& R, int32_t AFirstChar, int32_t ALength);
    virtual void DrawTextObject(TQzTextObject* TextObject, const plat::TRectF& R, TQzFont* Font);
    virtual void DrawLink(const plat::TRectF& R, const plat::String& Href, bool IsAnchor);
    virtual void BeginLink(const plat::String& Href, const plat::String& Title);
    virtual void EndLink();

    // A box shadow through an off-screen bitmap of this class, or through
    // the shadow cache for large boxes (shadow.h).
    virtual void DrawShadow(TQzPath* Path, const TQzShadowProps& Props);
    // The string in ShadowColor shifted by the offsets, then in its own
    // colour; the base does not blur.
    virtual void DrawTextShadow(plat::StringView s, const plat::TRectF& R, const TQzTextStyle& TextStyle, TQzFont* Font,
        float HOffset, float VOffset, float Blur, uint32_t ShadowColor);
    // Nothing in the base: a canvas without it draws unblurred shadows.
    virtual void BlurRect(const plat::TRectF& R, TQzPath* BorderPath, float BlurRadius);

    // Vector images only: the display list replayed into R.
    virtual void DrawImage(TQzImage* Image, const plat::TRectF& R, float Opacity);
    // One CSS background image layer: background-size, -position and -repeat.
    virtual void FillImage(const plat::TRectF& R, TQzImage* Image, float OriginDeltaX, float OriginDeltaY,
        TElementBackground* Background, float Opacity, float Radius);
    // Tiles of TileW x TileH over R starting at Offset; Radius is not used
    // by the base.
    virtual void DrawTiledImage(TQzImage* Image, float TileW, float TileH, const plat::TRectF& R,
        const plat::TPointF& Offset, bool RepeatX, bool RepeatY, float Opacity, float Radius);
    virtual void DrawBitmap(TQzBitmap* B, const plat::TRectF& DestR, const plat::TRect& SrcR, float Opacity);

    // The shared pen and solid brush: the next call changes them; callers
    // never keep or free them. GetPen resets colour, width, join, cap, style
    // and dashes; dash offset and draw mode stay.
    virtual TQzPen* GetPen(uint32_t AColor, float AWidth);
    virtual TQzBrush* GetBrush(uint32_t AColor);
    virtual void SetImageColorMatrix(const TQzColorMatrix& CM);
    bool HasImageColorMatrix() const { return FImageColorMatrix != nullptr; }
    const TQzColorMatrix* ImageColorMatrix() const { return FImageColorMatrix.get(); }

    // ---- Paging and output ----

    // Page size in mm and DPI; forgets the pages and starts the first one.
    virtual void BeginPaging(float APageWidthMM, float APageHeightMM, int32_t ADPI);
    virtual void EndPaging() { }
    // Appends a page of PageClass, numbered from 1. A portrait request on a
    // landscape size (or the other way round) turns the page and the
    // canvas's page size with it.
    virtual void NewPage(TCSSOrientation Orientation);
    // False: printing goes through PrintCanvasClass.
    virtual bool Print(plat::TObject* PrintDialog, const plat::String& Title);
    // Creates the file and calls SavetoPDFStream on it.
    virtual void SavetoPDF(const plat::String& FileName);
    virtual void SavetoPDFStream(plat::TStream& Stream);

    // ---- Non-virtual helpers ----

    // X times ScaleFactor, rounded (halves to even).
    int32_t Scale(float X) const;
    // R overlaps ClipRect and, when there are update rectangles, one of them.
    bool CanvasRectInView(const plat::TRect& R) const;
    // The same for R in drawing coordinates, through the current matrix.
    bool DocumentRectInView(const plat::TRectF& R) const;
    TQzCanvas& G() { return *this; }

    // ---- Properties ----

    TCSSOrientation MultipageOrientation() const { return FMultipageOrientation; }
    void SetMultipageOrientation(TCSSOrientation v) { FMultipageOrientation = v; }
    int32_t VPages() const { return FVPages; }
    void SetVPages(int32_t v) { FVPages = v; }
    int32_t HPages() const { return FHPages; }
    void SetHPages(int32_t v) { FHPages = v; }
    TQzFontCollection* FontCollection() const { return FFontCollection; }
    void SetFontCollection(TQzFontCollection* v) { FFontCollection = v; }
    float ScreenScale() const { return FScreenScale; }
    void SetScreenScale(float v) { FScreenScale = v; }
    int32_t PageWidthPixels() const { return FPageWidthPixels; }
    int32_t PageHeightPixels() const { return FPageHeightPixels; }
    void SetPageHeightPixels(int32_t v) { FPageHeightPixels = v; }
    float PageWidthMM() const { return FPageWidthMM; }
    // Each also sets the pixel size: mm x DPI / 25.4 rounded.
    void SetPageWidthMM(float v);
    float PageHeightMM() const { return FPageHeightMM; }
    void SetPageHeightMM(float v);
    int32_t DPI() const { return FDPI; }
    void SetDPI(int32_t v) { FDPI = v; }
    bool Paged() const { return FPaged; }
    bool Cached() const { return FCached; }
    bool NeedCacheUpdate() const { return FNeedCacheUpdate; }
    void SetNeedCacheUpdate(bool v) { FNeedCacheUpdate = v; }
    float ScaleFactor() const { return Scene.Scale; }
    void SetScaleFactor(float v) { Scene.Scale = v; }
    const plat::TRect& ClipRect() const { return Scene.ClipRect; }
    void SetClipRect(const plat::TRect& v) { Scene.ClipRect = v; }
    // Owned by the canvas; the base does not use it.
    TQzStringList& FontDictionary() { return *FFontDictionary; }
    // Made on first use.
    TQzShadowCache& ShadowCache();

    TRenderPDFPageEvent OnRenderPDFPage;
    TQzMatrixData InitialMatrix;
    TQzMatrixData RootMatrix;
    // The scene given to the last BeginScene.
    TQzCanvasScene Scene;

protected:
    TCSSOrientation FMultipageOrientation = coDefault;
    int32_t FVPages = 1;
    int32_t FHPages = 1;
    TQzFontCollection* FFontCollection = nullptr; // not owned
    float FScreenScale = 1;
    int32_t FPageHeightPixels = 0;
    int32_t FPageWidthPixels = 0;
    float FPageWidthMM = 0;
    float FPageHeightMM = 0;
    int32_t FDPI = 96;
    bool FPaged = false;
    std::vector<std::unique_ptr<TQzPage>> fPages;
    bool FCached = false;
    bool FNeedCacheUpdate = false;
    std::unique_ptr<TQzColorMatrix> FImageColorMatrix;
    TQzMatrixData FCurrentMatrix;
    std::vector<TQzCanvasState> FStateStack;
    int32_t FStateStackIndex = -1;
    std::unique_ptr<TQzPen> FPen;
    std::unique_ptr<TQzBrush> FSolidBrush;
    std::unique_ptr<TQzStringList> FFontDictionary;
    std::unique_ptr<TQzShadowCache> FShadowCache;

    // A new path of this canvas's class, not for clipping.
    std::unique_ptr<TQzPath> NewPath() const;

private:
    friend class TQzClassHandle<TQzCanvasClassType, TQzCanvas>;
    TQzCanvasClass FClassType;
};

} // namespace qz
