#pragma once
// The drawing layer every canvas of the back ends paints through: paths,
// paints (solid colours, linear and radial gradients, bitmaps), strokes,
// clips, layers, bitmaps and glyph runs of font service faces, drawn with
// cairo into a TBitmap32 (whose memory is cairo's ARGB32) or onto the pages
// of a PDF document.
//
// Nothing here names cairo: the back ends see only these classes, so what
// makes them differ stays their own rules (snapping, buffering, text
// measuring), not their rasteriser.
//
// Coordinates are user space: the context's matrix maps them to device
// pixels, (0, 0) the top-left corner of the target, y downwards. Colours are
// straight (not premultiplied) 0xAARRGGBB values.
//
// Glyphs are drawn unhinted, at exactly the positions given, so that text
// drawn at the advances TFontFace measured covers the measured box.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/graphics/bitmap32.h"
#include "platform/graphics/fonts.h"

namespace plat {

// x' = XX·x + XY·y + X0, y' = YX·x + YY·y + Y0.
struct TDrawMatrix {
    double XX = 1, YX = 0, XY = 0, YY = 1, X0 = 0, Y0 = 0;

    static TDrawMatrix Translation(double dx, double dy) { return { 1, 0, 0, 1, dx, dy }; }
    static TDrawMatrix Scaling(double sx, double sy) { return { sx, 0, 0, sy, 0, 0 }; }
    // Clockwise on screen for a positive angle (y runs downwards).
    static TDrawMatrix Rotation(double radians);

    // This transform first, then M.
    TDrawMatrix Then(const TDrawMatrix& M) const;
    // False (and the identity) when the matrix cannot be inverted.
    bool Invert(TDrawMatrix& Inverse) const;
    void Apply(double& x, double& y) const;
    bool IsIdentity() const { return XX == 1 && YX == 0 && XY == 0 && YY == 1 && X0 == 0 && Y0 == 0; }
    friend bool operator==(const TDrawMatrix&, const TDrawMatrix&) = default;
};

// A rectangle of doubles: Left <= x < Right, Top <= y < Bottom.
struct TDrawRect {
    double Left = 0, Top = 0, Right = 0, Bottom = 0;
    double Width() const { return Right - Left; }
    double Height() const { return Bottom - Top; }
    bool IsEmpty() const { return !(Left < Right && Top < Bottom); }
    friend bool operator==(const TDrawRect&, const TDrawRect&) = default;
};

enum class TFillRule : uint8_t { Winding, EvenOdd };
enum class TLineCap : uint8_t { Butt, Square, Round };
enum class TLineJoin : uint8_t { Miter, Bevel, Round };

struct TStrokeStyle {
    double Width = 1;
    TLineCap Cap = TLineCap::Butt;
    TLineJoin Join = TLineJoin::Miter;
    double MiterLimit = 10;
    // Lengths of dashes and gaps in user units; empty for a solid line.
    std::vector<double> Dashes;
    double DashOffset = 0;
};

// A path of figures made of lines and cubic Bézier segments; arcs, ellipses
// and rounded rectangles are turned into Béziers as they are added.
class TDrawPath {
public:
    enum class TOp : uint8_t { Move, Line, Curve, Close };
    struct TSegment {
        TOp Op;
        // Move and Line use the first point; Curve all three (control 1,
        // control 2, end).
        double X[3];
        double Y[3];
    };

    void MoveTo(double x, double y);
    // Starts a figure at (x, y) when none is open.
    void LineTo(double x, double y);
    void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3);
    void Close();
    // A closed figure clockwise from (x, y).
    void Rectangle(double x, double y, double w, double h);
    // The arc of the ellipse centred at (cx, cy) from the parametric angle
    // `start` to `end` (radians, clockwise on screen when end > start); a
    // line joins it to the open figure, or a figure starts at its start.
    void Arc(double cx, double cy, double rx, double ry, double start, double end);
    void Ellipse(double cx, double cy, double rx, double ry);
    // Radii are limited to half the box.
    void RoundedRectangle(double x, double y, double w, double h, double rx, double ry);
    void Append(const TDrawPath& Other);
    void Transform(const TDrawMatrix& M);
    void Clear() { FSegments.clear(); FOpen = false; }

    bool Empty() const { return FSegments.empty(); }
    bool HasCurrentPoint() const { return !FSegments.empty(); }
    // The end of the last segment (the figure's start after Close).
    void CurrentPoint(double& x, double& y) const;
    // The box around every point, control points included; all zero when
    // the path is empty.
    TDrawRect Bounds() const;
    // One figure of four axis-aligned edges; R receives it.
    bool IsAxisRectangle(TDrawRect& R) const;
    const std::vector<TSegment>& Segments() const { return FSegments; }

private:
    std::vector<TSegment> FSegments;
    double FStartX = 0, FStartY = 0; // of the open figure
    bool FOpen = false;
};

enum class TExtend : uint8_t { None, Repeat, Reflect, Pad };
enum class TFilter : uint8_t { Nearest, Bilinear, Good };

struct TGradientStop {
    double Offset = 0; // 0 .. 1
    uint32_t Color = 0;
};

// What a fill or stroke paints with. Gradient and bitmap coordinates are
// paint space, which Matrix maps to user space.
class TDrawPaint {
public:
    enum class TKind : uint8_t { Solid, Linear, Radial, Bitmap };

    static TDrawPaint Solid(uint32_t Color);
    // From (x0, y0) to (x1, y1).
    static TDrawPaint Linear(
        double x0, double y0, double x1, double y1, std::vector<TGradientStop> Stops, TExtend Extend = TExtend::Pad);
    // From the focal point (fx, fy) to the circle of radius r around (cx, cy).
    static TDrawPaint Radial(double fx, double fy, double cx, double cy, double r, std::vector<TGradientStop> Stops,
        TExtend Extend = TExtend::Pad);
    // The bitmap's pixels, (0, 0) at paint space's origin. The bitmap must
    // outlive the drawing calls made with the paint.
    static TDrawPaint Bitmap(
        const TBitmap32& Source, TExtend Extend = TExtend::None, TFilter Filter = TFilter::Bilinear);

    TKind Kind() const { return FKind; }
    uint32_t Color() const { return FColor; }
    const std::vector<TGradientStop>& Stops() const { return FStops; }

    TDrawMatrix Matrix; // paint space to user space
    double Opacity = 1;

    struct TData {
        double A[6] = {};
    };
    const TData& Geometry() const { return FGeometry; }
    TExtend Extend() const { return FExtend; }
    TFilter Filter() const { return FFilter; }
    const TBitmap32* Source() const { return FSource; }

private:
    TKind FKind = TKind::Solid;
    uint32_t FColor = 0;
    std::vector<TGradientStop> FStops;
    TData FGeometry;
    TExtend FExtend = TExtend::Pad;
    TFilter FFilter = TFilter::Bilinear;
    const TBitmap32* FSource = nullptr;
};

// A glyph of a face at its origin on the baseline, in user space.
struct TGlyphPlacement {
    uint32_t GlyphId = 0;
    double X = 0;
    double Y = 0;
    // The index of the first UTF-16 unit of the glyph's cluster in the text
    // the run was shaped from (see DrawGlyphs).
    uint32_t Cluster = 0;
};

// A multi-page PDF document written to a byte string; each page is drawn
// through a TDrawContext made on the document. It is an object so that a
// canvas scene can name it as its drawing surface.
class TPdfDocument : public TObject {
public:
    // Page size in points (1/72 inch).
    TPdfDocument(double WidthPt, double HeightPt);
    ~TPdfDocument() override;
    TPdfDocument(const TPdfDocument&) = delete;
    TPdfDocument& operator=(const TPdfDocument&) = delete;

    // The size of the pages that follow.
    void SetPageSize(double WidthPt, double HeightPt);
    // Ends the page drawn so far and starts another one.
    void NextPage();
    // Ends the document; its bytes. Drawing afterwards is an error.
    std::string Finish();

    struct TImpl;
    TImpl& Impl() { return *FImpl; }

private:
    std::unique_ptr<TImpl> FImpl;
};

// Drawing handed call by call to a writer of another vector format (a
// metafile), each shape with the matrix in force when it was drawn.
// Save and Restore pair as the context's do (a group counts as a save: a
// sink cannot composite layers, it draws their contents in place).
class TDrawSink {
public:
    virtual ~TDrawSink() = default;
    virtual void Save() = 0;
    virtual void Restore() = 0;
    // The clip narrowed by the path (user space of M).
    virtual void ClipPath(const TDrawPath& Path, TFillRule Rule, const TDrawMatrix& M) = 0;
    virtual void ResetClip() = 0;
    virtual void Fill(const TDrawPath& Path, const TDrawPaint& Paint, TFillRule Rule, const TDrawMatrix& M) = 0;
    virtual void Stroke(const TDrawPath& Path, const TDrawPaint& Paint, const TStrokeStyle& Style, const TDrawMatrix& M)
        = 0;
    // The paint over the whole clip; a Clear comes as its colour's solid
    // paint under the identity.
    virtual void PaintAll(const TDrawPaint& Paint, const TDrawMatrix& M) = 0;
    virtual void DrawBitmap(
        const TBitmap32& Source, const TDrawRect& Src, const TDrawRect& Dest, double Opacity, const TDrawMatrix& M)
        = 0;
    virtual void DrawGlyphs(const TFontHandle& Face, double EmPixels, std::span<const TGlyphPlacement> Glyphs,
        const TDrawPaint& Paint, StringView Text, const TDrawMatrix& M)
        = 0;
};

// A recording of drawing operations over a W x H area, kept as vectors,
// glyphs and bitmaps and played back later onto any context: the
// platform's metafile. What is drawn outside the area is dropped.
class TDrawRecording : public TObject {
public:
    TDrawRecording(double Width, double Height);
    // A recording that keeps nothing: contexts made on it pass what they
    // draw to the sink, which must outlive them. Played back, it is empty.
    TDrawRecording(double Width, double Height, TDrawSink& Sink);
    ~TDrawRecording() override;
    TDrawRecording(const TDrawRecording&) = delete;
    TDrawRecording& operator=(const TDrawRecording&) = delete;

    double Width() const { return FWidth; }
    double Height() const { return FHeight; }

    struct TImpl;
    TImpl& Impl() const { return *FImpl; }

private:
    double FWidth, FHeight;
    std::unique_ptr<TImpl> FImpl;
};

// Drawing state and operations on one target. Not thread-safe: one context
// per thread; several contexts may draw into different bitmaps at once.
class TDrawContext {
public:
    // Draws into the bitmap's memory; the bitmap must outlive the context
    // and keep its size.
    explicit TDrawContext(TBitmap32& Target);
    // Draws on the current page of the document (units are points).
    explicit TDrawContext(TPdfDocument& Document);
    // Adds to the recording.
    explicit TDrawContext(TDrawRecording& Recording);
    ~TDrawContext();
    TDrawContext(const TDrawContext&) = delete;
    TDrawContext& operator=(const TDrawContext&) = delete;

    // The bitmap target; null for a PDF page.
    TBitmap32* Target() const { return FTarget; }

    // Saves matrix, clip, antialiasing and compositing; Restore brings back
    // the last saved state (nothing when none is saved).
    void Save();
    void Restore();
    int SaveDepth() const { return FDepth; }

    void SetMatrix(const TDrawMatrix& M);
    TDrawMatrix Matrix() const;
    // Shapes, clips and glyphs antialiased (default) or aliased.
    void SetAntialias(bool On);
    bool Antialias() const;
    // Source-over (default) or copy: copy replaces the pixels under the shape.
    void SetCopyMode(bool Copy);

    // Narrow the clip by a rectangle or a path given in user space.
    void ClipRect(const TDrawRect& R);
    void ClipPath(const TDrawPath& Path, TFillRule Rule);
    // No clip at all: the whole target again.
    void ResetClip();
    // The clip's extents in device pixels.
    TDrawRect ClipExtents() const;

    void Fill(const TDrawPath& Path, const TDrawPaint& Paint, TFillRule Rule = TFillRule::Winding);
    void Stroke(const TDrawPath& Path, const TDrawPaint& Paint, const TStrokeStyle& Style);
    // Fill of the rectangle (user space), without making a path of it.
    void FillRect(const TDrawRect& R, const TDrawPaint& Paint);
    // The paint over the whole clip.
    void PaintAll(const TDrawPaint& Paint);
    // Replaces every pixel inside the clip with the colour, whatever the
    // matrix (device space), unblended.
    void Clear(uint32_t Color);
    // The rectangle Src of the bitmap drawn into Dest (both user space for
    // Dest, pixels for Src) at the opacity.
    void DrawBitmap(const TBitmap32& Source, const TDrawRect& Src, const TDrawRect& Dest, double Opacity = 1,
        TFilter Filter = TFilter::Bilinear);
    // Glyphs of the face at an em size of EmPixels user units. With the
    // text they were shaped from (each placement's Cluster indexing it), a
    // surface that keeps text (PDF) maps every glyph back to its characters,
    // so that a ligature or a cluster copies and searches as its letters.
    void DrawGlyphs(const TFontHandle& Face, double EmPixels, std::span<const TGlyphPlacement> Glyphs,
        const TDrawPaint& Paint, StringView Text = {});
    // The placements of a run Face shaped with TFontFace::ShapeTextWithFallback
    // (one for each of Run's glyphs, clusters indexing Text), each piece in
    // the face the run names for it. The placements' clusters are changed.
    void DrawGlyphs(const TFontHandle& Face, double EmPixels, const TGlyphRun& Run,
        std::span<TGlyphPlacement> Glyphs, const TDrawPaint& Paint, StringView Text = {});

    // A link over R (user space) on surfaces that keep links (PDF, and
    // recordings played onto one): "#name" goes to the destination of that
    // name, an http(s), mailto or ftp address opens it; any other address
    // is left out (a script or a local file is never started from a PDF).
    void Link(const TDrawRect& R, StringView Href);
    // The destination Name at (X, Y) user space, for links of "#Name".
    void Destination(StringView Name, double X, double Y);

    // What the recording holds, played under the matrix and the clip.
    void DrawRecording(const TDrawRecording& Recording, double Opacity = 1);

    // Drawing after PushGroup goes into a transparent layer of the target's
    // size, which PopGroup composites onto what was below at the opacity.
    // They pair like Save and Restore and restore the state saved with them.
    void PushGroup();
    void PopGroup(double Opacity = 1);

    // Makes the drawing done so far visible in Target()'s memory (before
    // reading pixels), and tells the layer that the memory was written to
    // directly (after writing pixels).
    void Flush();
    void MarkDirty();

    // Hit tests of a path in its own coordinates.
    static bool InFill(const TDrawPath& Path, TFillRule Rule, double x, double y);
    static bool InStroke(const TDrawPath& Path, const TStrokeStyle& Style, double x, double y);
    // The exact extents of the path's outline (curves without their control
    // points); all zero for an empty path.
    static TDrawRect FillExtents(const TDrawPath& Path);

    struct TImpl;

private:
    TBitmap32* FTarget = nullptr;
    int FDepth = 0;
    std::unique_ptr<TImpl> FImpl;
};

// Loads the project's font aliases (the families documents name, such as
// Segoe UI, Tahoma, Helvetica or Cambria Math, mapped to installed free
// fonts) into fontconfig's configuration once per process; true when they
// are in place.
bool LoadFontAliases();

// Begins the font set-up a first text needs (fontconfig reading the
// system's configuration and font caches, the aliases above, the default
// family) on a thread of its own, so that a program can read its input
// meanwhile: on a short run the set-up is a good part of the whole. Nothing
// is answered from it: the set-up holds the process-wide service's lock, so
// whatever asks the service meanwhile waits for it, the drawing back end
// waits for it before it checks the fonts, and a set-up that failed is
// tried again (and fails the same way) where it is next asked for. Calls
// after the first do nothing; without a thread to be had nothing is begun.
// AlsoResolve: families (at normal weight, upright) the program will ask
// for first, resolved by the set-up too, which ends well before the program
// needs them.
void StartFontSetUpAhead(std::vector<String> AlsoResolve = {});
// Waits for the set-up StartFontSetUpAhead began; at once when none is
// running. A program's end waits for it too.
void JoinFontSetUpAhead();
// Whether a set-up was begun and not yet waited for (it may have ended).
bool FontSetUpAheadPending();

} // namespace plat
