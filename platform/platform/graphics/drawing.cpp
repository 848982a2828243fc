/*
 * Draws paths, bitmaps and glyph runs through cairo onto a bitmap, a PDF or a recording, and sets
 * up font substitutes in fontconfig. Paths collect segments and paints describe colours; the
 * context turns them into cairo calls through AddPath and MakePattern. If a recording carries a
 * sink, shapes go to the sink together with the current matrix, while cairo keeps tracking matrix
 * and clip. Saves and groups share one stack that has to stay level with cairo's. The font set-up
 * runs once and can be started early on its own thread, which must be joined.
 */
#include "platform/graphics/drawing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <system_error>
#include <thread>

#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include "platform/core/exceptions.h"
#include "platform/graphics/cairoface.h"
#include "platform/graphics/fontaliases.h"

namespace plat {

// ---- Matrices ----

TDrawMatrix TDrawMatrix::Rotation(double radians)
{
    const double c = std::cos(radians), s = std::sin(radians);
    // The values run XX, YX, XY, YY, X0, Y0, column by column. A quarter turn takes (1, 0) to (0,
    // 1), which is clockwise where y grows downwards.
    return { c, s, -s, c, 0, 0 };
}

// The result applies this matrix first and M second. Scaling by 2 and then moving by 10 gives XX =
// 2 and X0 = 10; the other way round X0 would be 20.
TDrawMatrix TDrawMatrix::Then(const TDrawMatrix& M) const
{
    TDrawMatrix r;
    r.XX = M.XX * XX + M.XY * YX;
    r.YX = M.YX * XX + M.YY * YX;
    r.XY = M.XX * XY + M.XY * YY;
    r.YY = M.YX * XY + M.YY * YY;
    r.X0 = M.XX * X0 + M.XY * Y0 + M.X0;
    r.Y0 = M.YX * X0 + M.YY * Y0 + M.Y0;
    return r;
}

bool TDrawMatrix::Invert(TDrawMatrix& Inverse) const
{
    const double det = XX * YY - XY * YX;
    // A zero or non-finite determinant has no usable inverse. The output is then reset to its
    // default value, so the caller has to look at the result before relying on it.
    if (det == 0 || !std::isfinite(det)) {
        Inverse = {};
        return false;
    }
    // Inverse has to be another object than this one, because the later terms still read the
    // original fields. For a scale of 2 with a move of 10, det is 4, XX becomes 0.5 and X0 becomes
    // -20 / 4 = -5, so 20 goes back to 5.
    Inverse.XX = YY / det;
    Inverse.YX = -YX / det;
    Inverse.XY = -XY / det;
    Inverse.YY = XX / det;
    Inverse.X0 = (XY * Y0 - YY * X0) / det;
    Inverse.Y0 = (YX * X0 - XX * Y0) / det;
    return true;
}

void TDrawMatrix::Apply(double& x, double& y) const
{
    // Held in a temporary because the line for y still needs the old x.
    const double nx = XX * x + XY * y + X0;
    y = YX * x + YY * y + Y0;
    x = nx;
}

// ---- Paths ----

void TDrawPath::MoveTo(double x, double y)
{
    // Every segment has room for three points; Move, Line and Close use only the first, and
    // readers pick the points by Op.
    FSegments.push_back({ TOp::Move, { x, 0, 0 }, { y, 0, 0 } });
    // The start is remembered for Close, which stores it in its own segment. That is how
    // CurrentPoint finds the right place after a figure has been closed.
    FStartX = x;
    FStartY = y;
    FOpen = true;
}

void TDrawPath::LineTo(double x, double y)
{
    // Without an open figure the line becomes a move to its own end point. After Close, too, the
    // next LineTo begins at its argument and not at the closed figure's start.
    if (!FOpen) {
        MoveTo(x, y);
        return;
    }
    FSegments.push_back({ TOp::Line, { x, 0, 0 }, { y, 0, 0 } });
}

void TDrawPath::CurveTo(double x1, double y1, double x2, double y2, double x3, double y3)
{
    // A curve without an open figure starts at its first control point, so it always has a current
    // point to leave from.
    if (!FOpen)
        MoveTo(x1, y1);
    FSegments.push_back({ TOp::Curve, { x1, x2, x3 }, { y1, y2, y3 } });
}

void TDrawPath::Close()
{
    // Closing twice, or closing an empty path, adds nothing.
    if (!FOpen)
        return;
    FSegments.push_back({ TOp::Close, { FStartX, 0, 0 }, { FStartY, 0, 0 } });
    FOpen = false;
}

void TDrawPath::Rectangle(double x, double y, double w, double h)
{
    MoveTo(x, y);
    LineTo(x + w, y);
    LineTo(x + w, y + h);
    LineTo(x, y + h);
    Close();
}

// Appends an elliptical arc as cubic curves, with angles in radians. A sweep below zero runs the
// other way, since step and k then turn negative together.
void TDrawPath::Arc(double cx, double cy, double rx, double ry, double start, double end)
{
    const double sweep = end - start;
    const double sx = cx + rx * std::cos(start), sy = cy + ry * std::sin(start);
    // An open figure is joined to the arc's start by a straight line; RoundedRectangle gets its
    // connected outline this way.
    if (FOpen)
        LineTo(sx, sy);
    else
        MoveTo(sx, sy);
    if (sweep == 0 || !std::isfinite(sweep))
        return;
    // Pieces of at most a quarter turn keep the cubic within 0.03 % of the
    // ellipse.
    const int n = std::max(1, int(std::ceil(std::fabs(sweep) / (M_PI / 2) - 1e-9)));
    const double step = sweep / n;
    // The control points' distance along the tangent, in radii. For a quarter turn it is 4/3 *
    // tan(22.5 degrees), about 0.5523.
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    double a = start;
    for (int i = 0; i < n; ++i) {
        const double b = a + step;
        const double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
        CurveTo(cx + rx * (ca - k * sa), cy + ry * (sa + k * ca), cx + rx * (cb + k * sb), cy + ry * (sb - k * cb),
            cx + rx * cb, cy + ry * sb);
        a = b;
    }
}

void TDrawPath::Ellipse(double cx, double cy, double rx, double ry)
{
    if (FOpen)
        FOpen = false; // the ellipse is a figure of its own
    MoveTo(cx + rx, cy);
    FOpen = true;
    // The quarter-turn factor that Arc would compute, about 0.5523. The four curves begin at the
    // right-hand point and go towards larger y first.
    const double k = 4.0 / 3.0 * (std::sqrt(2.0) - 1);
    CurveTo(cx + rx, cy + ry * k, cx + rx * k, cy + ry, cx, cy + ry);
    CurveTo(cx - rx * k, cy + ry, cx - rx, cy + ry * k, cx - rx, cy);
    CurveTo(cx - rx, cy - ry * k, cx - rx * k, cy - ry, cx, cy - ry);
    CurveTo(cx + rx * k, cy - ry, cx + rx, cy - ry * k, cx + rx, cy);
    Close();
}

void TDrawPath::RoundedRectangle(double x, double y, double w, double h, double rx, double ry)
{
    // Radii are cut to half the side so that opposite corners can't overlap: with a width of 10
    // and rx = 8, rx becomes 5 and the top edge has no length left.
    rx = std::min(std::fabs(rx), std::fabs(w) / 2);
    ry = std::min(std::fabs(ry), std::fabs(h) / 2);
    if (rx <= 0 || ry <= 0) {
        Rectangle(x, y, w, h);
        return;
    }
    FOpen = false;
    MoveTo(x + rx, y);
    LineTo(x + w - rx, y);
    Arc(x + w - rx, y + ry, rx, ry, -M_PI / 2, 0);
    LineTo(x + w, y + h - ry);
    Arc(x + w - rx, y + h - ry, rx, ry, 0, M_PI / 2);
    LineTo(x + rx, y + h);
    Arc(x + rx, y + h - ry, rx, ry, M_PI / 2, M_PI);
    LineTo(x, y + ry);
    Arc(x + rx, y + ry, rx, ry, M_PI, 3 * M_PI / 2);
    Close();
}

// The segments are copied and the figure's state is taken from Other, so that a following LineTo
// or Close continues Other's last figure. An empty Other changes nothing, not even whether a
// figure is open.
void TDrawPath::Append(const TDrawPath& Other)
{
    FSegments.insert(FSegments.end(), Other.FSegments.begin(), Other.FSegments.end());
    if (!Other.FSegments.empty()) {
        FOpen = Other.FOpen;
        FStartX = Other.FStartX;
        FStartY = Other.FStartY;
    }
}

void TDrawPath::Transform(const TDrawMatrix& M)
{
    // All three points are mapped, including the ones an operation doesn't use; those then hold
    // meaningless values, which no reader may take for coordinates.
    for (TSegment& s : FSegments)
        for (int i = 0; i < 3; ++i)
            M.Apply(s.X[i], s.Y[i]);
    // The remembered start has to move as well, or a later Close would record the place from
    // before the transform.
    M.Apply(FStartX, FStartY);
}

void TDrawPath::CurrentPoint(double& x, double& y) const
{
    // An empty path reports the origin.
    x = y = 0;
    if (FSegments.empty())
        return;
    const TSegment& s = FSegments.back();
    // A curve ends at its third point; the other operations keep their point in the first slot.
    const int i = s.Op == TOp::Curve ? 2 : 0;
    x = s.X[i];
    y = s.Y[i];
}

// The box encloses the control points of curves too, so it may be larger than the curve itself.
TDrawRect TDrawPath::Bounds() const
{
    if (FSegments.empty())
        return {};
    TDrawRect r { HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL };
    for (const TSegment& s : FSegments) {
        const int n = s.Op == TOp::Curve ? 3 : 1;
        for (int i = 0; i < n; ++i) {
            r.Left = std::min(r.Left, s.X[i]);
            r.Top = std::min(r.Top, s.Y[i]);
            r.Right = std::max(r.Right, s.X[i]);
            r.Bottom = std::max(r.Bottom, s.Y[i]);
        }
    }
    return r;
}

// Accepts four points with an implied last edge, or five whose last repeats the first, with or
// without Close. Coordinates are compared exactly, so a rectangle turned and turned back may fail
// through rounding.
bool TDrawPath::IsAxisRectangle(TDrawRect& R) const
{
    size_t n = FSegments.size();
    if (n > 0 && FSegments[n - 1].Op == TOp::Close)
        --n;
    if ((n != 4 && n != 5) || FSegments[0].Op != TOp::Move)
        return false;
    for (size_t i = 1; i < n; ++i) {
        const TSegment& s = FSegments[i];
        const TSegment& p = FSegments[i - 1];
        // Each edge must keep x or y unchanged from the point before.
        if (s.Op != TOp::Line || (s.X[0] != p.X[0] && s.Y[0] != p.Y[0]))
            return false;
    }
    if (n == 5 && (FSegments[4].X[0] != FSegments[0].X[0] || FSegments[4].Y[0] != FSegments[0].Y[0]))
        return false;
    // The closing edge back to the start is axis-aligned as well.
    const TSegment& last = FSegments[3];
    if (last.X[0] != FSegments[0].X[0] && last.Y[0] != FSegments[0].Y[0])
        return false;
    // R is written only after the shape tests, but also when a zero width or height then makes the
    // result false.
    R = Bounds();
    return R.Width() > 0 && R.Height() > 0;
}

// ---- Paints ----

TDrawPaint TDrawPaint::Solid(uint32_t Color)
{
    TDrawPaint p;
    p.FKind = TKind::Solid;
    p.FColor = Color;
    return p;
}

TDrawPaint TDrawPaint::Linear(
    double x0, double y0, double x1, double y1, std::vector<TGradientStop> Stops, TExtend Extend)
{
    TDrawPaint p;
    p.FKind = TKind::Linear;
    // The first four numbers are the start and end of the gradient line, the order in which
    // MakePattern reads them.
    p.FGeometry = { { x0, y0, x1, y1, 0, 0 } };
    p.FStops = std::move(Stops);
    p.FExtend = Extend;
    return p;
}

TDrawPaint TDrawPaint::Radial(
    double fx, double fy, double cx, double cy, double r, std::vector<TGradientStop> Stops, TExtend Extend)
{
    TDrawPaint p;
    p.FKind = TKind::Radial;
    // The focus comes first, then the circle's centre and radius; MakePattern gives the focus a
    // radius of 0.
    p.FGeometry = { { fx, fy, cx, cy, r, 0 } };
    p.FStops = std::move(Stops);
    p.FExtend = Extend;
    return p;
}

TDrawPaint TDrawPaint::Bitmap(const TBitmap32& Source, TExtend Extend, TFilter Filter)
{
    TDrawPaint p;
    p.FKind = TKind::Bitmap;
    // Only the address is kept, so the bitmap has to outlive the paint and each drawing made with
    // it.
    p.FSource = &Source;
    p.FExtend = Extend;
    p.FFilter = Filter;
    return p;
}

namespace {

double Channel(uint32_t c, int shift)
{
    // The shift picks the channel of a 0xAARRGGBB colour: 24 alpha, 16 red, 8 green, 0 blue. A
    // byte of 128 becomes about 0.502.
    return double((c >> shift) & 0xFF) / 255.0;
}

cairo_extend_t CairoExtend(TExtend e)
{
    switch (e) {
    case TExtend::None:
        return CAIRO_EXTEND_NONE;
    case TExtend::Repeat:
        return CAIRO_EXTEND_REPEAT;
    case TExtend::Reflect:
        return CAIRO_EXTEND_REFLECT;
    case TExtend::Pad:
        break;
    }
    return CAIRO_EXTEND_PAD;
}

cairo_filter_t CairoFilter(TFilter f)
{
    switch (f) {
    case TFilter::Nearest:
        return CAIRO_FILTER_NEAREST;
    case TFilter::Bilinear:
        return CAIRO_FILTER_BILINEAR;
    case TFilter::Good:
        break;
    }
    return CAIRO_FILTER_GOOD;
}

cairo_matrix_t CairoMatrix(const TDrawMatrix& m)
{
    cairo_matrix_t c;
    cairo_matrix_init(&c, m.XX, m.YX, m.XY, m.YY, m.X0, m.Y0);
    return c;
}

// A surface over a bitmap's memory, which cairo only reads.
cairo_surface_t* SourceSurface(const TBitmap32& b)
{
    // An empty bitmap has no memory to wrap, so it gets a surface of its own with no pixels. In
    // the other case the surface borrows the bitmap's memory and must not be used after that
    // memory is gone or moved.
    if (b.Empty())
        return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 0, 0);
    return cairo_image_surface_create_for_data(
        const_cast<uint8_t*>(b.Data()), CAIRO_FORMAT_ARGB32, b.Width(), b.Height(), b.Stride());
}

// The cairo pattern of a paint, with Opacity folded into its colours (a
// bitmap's opacity is the caller's: it paints through a mask).
cairo_pattern_t* MakePattern(const TDrawPaint& p, double opacity)
{
    // The caller owns the returned pattern and has to destroy it.
    cairo_pattern_t* pat = nullptr;
    switch (p.Kind()) {
    case TDrawPaint::TKind::Solid: {
        const uint32_t c = p.Color();
        // A solid colour is the same everywhere, so it leaves here without extend mode or matrix.
        // Alpha 128 at opacity 0.5 comes to about 0.251.
        return cairo_pattern_create_rgba(Channel(c, 16), Channel(c, 8), Channel(c, 0), Channel(c, 24) * opacity);
    }
    case TDrawPaint::TKind::Linear: {
        const auto& g = p.Geometry().A;
        pat = cairo_pattern_create_linear(g[0], g[1], g[2], g[3]);
        break;
    }
    case TDrawPaint::TKind::Radial: {
        const auto& g = p.Geometry().A;
        pat = cairo_pattern_create_radial(g[0], g[1], 0, g[2], g[3], g[4]);
        break;
    }
    case TDrawPaint::TKind::Bitmap: {
        cairo_surface_t* s = SourceSurface(*p.Source());
        pat = cairo_pattern_create_for_surface(s);
        // This gives up only the local reference; the pattern holds its own and keeps the surface
        // alive.
        cairo_surface_destroy(s);
        cairo_pattern_set_filter(pat, CairoFilter(p.Filter()));
        break;
    }
    }
    for (const TGradientStop& s : p.Stops())
        cairo_pattern_add_color_stop_rgba(pat, std::clamp(s.Offset, 0.0, 1.0), Channel(s.Color, 16),
            Channel(s.Color, 8), Channel(s.Color, 0), Channel(s.Color, 24) * opacity);
    cairo_pattern_set_extend(pat, CairoExtend(p.Extend()));
    TDrawMatrix inverse;
    // Cairo's pattern matrix leads from user space to the pattern, the paint's matrix the other
    // way, hence the inverse. If there is none, the pattern keeps cairo's identity matrix.
    if (p.Matrix.Invert(inverse)) {
        const cairo_matrix_t m = CairoMatrix(inverse);
        cairo_pattern_set_matrix(pat, &m);
    }
    return pat;
}

void AddPath(cairo_t* cr, const TDrawPath& path)
{
    // Drops whatever path the context still had. Cairo transforms points as they are added, so the
    // matrix must be in place before this call.
    cairo_new_path(cr);
    for (const TDrawPath::TSegment& s : path.Segments())
        switch (s.Op) {
        case TDrawPath::TOp::Move:
            cairo_move_to(cr, s.X[0], s.Y[0]);
            break;
        case TDrawPath::TOp::Line:
            cairo_line_to(cr, s.X[0], s.Y[0]);
            break;
        case TDrawPath::TOp::Curve:
            cairo_curve_to(cr, s.X[0], s.Y[0], s.X[1], s.Y[1], s.X[2], s.Y[2]);
            break;
        case TDrawPath::TOp::Close:
            // Needs no coordinates, as cairo remembers the start of the sub-path itself.
            cairo_close_path(cr);
            break;
        }
}

void SetStroke(cairo_t* cr, const TStrokeStyle& st)
{
    cairo_set_line_width(cr, st.Width);
    cairo_set_line_cap(cr,
        st.Cap == TLineCap::Round        ? CAIRO_LINE_CAP_ROUND
            : st.Cap == TLineCap::Square ? CAIRO_LINE_CAP_SQUARE
                                         : CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr,
        st.Join == TLineJoin::Round       ? CAIRO_LINE_JOIN_ROUND
            : st.Join == TLineJoin::Bevel ? CAIRO_LINE_JOIN_BEVEL
                                          : CAIRO_LINE_JOIN_MITER);
    // Limits below 1 are raised to 1, the value at which hardly any corner keeps its mitre.
    cairo_set_miter_limit(cr, std::max(1.0, st.MiterLimit));
    // A pattern of zero total length would stop cairo: it is drawn solid.
    double total = 0;
    for (double d : st.Dashes)
        total += std::max(0.0, d);
    // Negative lengths count as 0, because cairo answers one with an error that stays on the
    // context. Dashes of { -3, 0 } therefore total 0 and draw a solid line, while { 4, -1 } is
    // passed on as { 4, 0 }.
    if (st.Dashes.empty() || total <= 0)
        cairo_set_dash(cr, nullptr, 0, 0);
    else {
        std::vector<double> dashes;
        dashes.reserve(st.Dashes.size());
        for (double d : st.Dashes)
            dashes.push_back(std::max(0.0, d));
        cairo_set_dash(cr, dashes.data(), int(dashes.size()), st.DashOffset);
    }
}

void CheckStatus(cairo_status_t status)
{
    // Cairo doesn't throw: a failed object keeps its error and ignores later calls, so failures
    // have to be asked for.
    if (status != CAIRO_STATUS_SUCCESS)
        throw EInvalidOperation(Format(u"Drawing failed: %s", { UTF8ToString(cairo_status_to_string(status)) }));
}

// A context for the hit tests and extents, one per thread.
cairo_t* ScratchContext()
{
    struct TScratch {
        // One pixel is enough, as cairo's hit tests look neither at the surface's size nor at its
        // clip.
        cairo_surface_t* S = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
        cairo_t* Cr = cairo_create(S);
        ~TScratch()
        {
            cairo_destroy(Cr);
            cairo_surface_destroy(S);
        }
    };
    // The context outlives the call and keeps its fill rule and stroke settings, so each user sets
    // those it depends on. Its matrix is left alone, which means paths are tested in their own
    // coordinates.
    thread_local TScratch scratch;
    cairo_new_path(scratch.Cr);
    return scratch.Cr;
}

cairo_status_t AppendToString(void* closure, const unsigned char* data, unsigned int length)
{
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

} // namespace

// ---- PDF documents ----

struct TPdfDocument::TImpl {
    // Cairo holds this string's address as its stream target. The string sits in the
    // heap-allocated implementation, so the address stays the same until the document ends.
    std::string Bytes;
    cairo_surface_t* Surface = nullptr;
    bool Finished = false;
};

TPdfDocument::TPdfDocument(double WidthPt, double HeightPt)
    : FImpl(std::make_unique<TImpl>())
{
    FImpl->Surface = cairo_pdf_surface_create_for_stream(AppendToString, &FImpl->Bytes, WidthPt, HeightPt);
    CheckStatus(cairo_surface_status(FImpl->Surface));
}

TPdfDocument::~TPdfDocument()
{
    // Runs before the implementation is released. If the surface was not finished yet, dropping
    // the last reference writes the rest of the PDF, and the string must still exist for that.
    cairo_surface_destroy(FImpl->Surface);
}

void TPdfDocument::SetPageSize(double WidthPt, double HeightPt)
{
    // Applies to the current page and those after it, so it has to be called before anything is
    // drawn on the page.
    cairo_pdf_surface_set_size(FImpl->Surface, WidthPt, HeightPt);
}

void TPdfDocument::NextPage()
{
    // Ends the current page; what is drawn from here on goes to the next one.
    cairo_surface_show_page(FImpl->Surface);
}

std::string TPdfDocument::Finish()
{
    // The bytes are complete only once the surface is finished, which also ends drawing on it.
    // Further calls return the same bytes again.
    if (!FImpl->Finished) {
        cairo_surface_finish(FImpl->Surface);
        FImpl->Finished = true;
    }
    return FImpl->Bytes;
}

// ---- Recordings ----

struct TDrawRecording::TImpl {
    cairo_surface_t* Surface = nullptr;
    TDrawSink* Sink = nullptr;
};

TDrawRecording::TDrawRecording(double Width, double Height)
    : FWidth(std::max(0.0, Width))
    , FHeight(std::max(0.0, Height))
    , FImpl(std::make_unique<TImpl>())
{
    // Bounds what the recording keeps. Negative sizes were raised to 0 in the initialisers.
    const cairo_rectangle_t extents { 0, 0, FWidth, FHeight };
    FImpl->Surface = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents);
    CheckStatus(cairo_surface_status(FImpl->Surface));
}

TDrawRecording::TDrawRecording(double Width, double Height, TDrawSink& Sink)
    : TDrawRecording(Width, Height)
{
    // Not owned, so the sink has to outlive its use. A context copies this pointer when it is
    // made, which is why it is set here and not later.
    FImpl->Sink = &Sink;
}

TDrawRecording::~TDrawRecording()
{
    cairo_surface_destroy(FImpl->Surface);
}

// ---- Contexts ----

struct TDrawContext::TImpl {
    cairo_surface_t* Surface = nullptr;
    cairo_t* Cr = nullptr;
    cairo_font_options_t* Glyphs = nullptr;
    // Holds as many entries as FDepth counts. Each must match one cairo save or group, because an
    // unmatched restore or pop puts the context into a lasting error.
    std::vector<bool> GroupMarks; // per save level: true when PushGroup made it
    // Set: shapes go there and cairo keeps only the state (matrix, clip),
    // which the canvases still ask for.
    TDrawSink* Sink = nullptr;
};

namespace {

void InitContext(TDrawContext::TImpl& impl)
{
    // A new context takes its own reference to the surface, so the caller's reference is still to
    // be released separately.
    impl.Cr = cairo_create(impl.Surface);
    CheckStatus(cairo_status(impl.Cr));
    // Outlines unhinted and placed where they were measured; antialiased
    // in grey whatever the shapes' antialiasing.
    impl.Glyphs = cairo_font_options_create();
    cairo_font_options_set_hint_style(impl.Glyphs, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(impl.Glyphs, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(impl.Glyphs, CAIRO_ANTIALIAS_GRAY);
    cairo_set_font_options(impl.Cr, impl.Glyphs);
}

} // namespace

TDrawContext::TDrawContext(TBitmap32& Target)
    : FTarget(&Target)
    , FImpl(std::make_unique<TImpl>())
{
    // Cairo draws straight into the bitmap's memory, so the bitmap must live, and keep its size,
    // for as long as this context does.
    FImpl->Surface = Target.Empty() ? cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 0, 0)
                                    : cairo_image_surface_create_for_data(
                                          Target.Data(), CAIRO_FORMAT_ARGB32, Target.Width(), Target.Height(), Target.Stride());
    CheckStatus(cairo_surface_status(FImpl->Surface));
    InitContext(*FImpl);
}

TDrawContext::TDrawContext(TPdfDocument& Document)
    : FImpl(std::make_unique<TImpl>())
{
    // Shares the document's surface through a counted reference. The document itself should
    // outlive the context, since the PDF's bytes are written into it.
    FImpl->Surface = cairo_surface_reference(Document.Impl().Surface);
    InitContext(*FImpl);
}

TDrawContext::TDrawContext(TDrawRecording& Recording)
    : FImpl(std::make_unique<TImpl>())
{
    FImpl->Surface = cairo_surface_reference(Recording.Impl().Surface);
    FImpl->Sink = Recording.Impl().Sink;
    InitContext(*FImpl);
}

void TDrawContext::DrawRecording(const TDrawRecording& Recording, double Opacity)
{
    // A context with a sink passes on single shapes, so a finished recording is not drawn through
    // it.
    if (FImpl->Sink)
        return;
    cairo_t* cr = FImpl->Cr;
    cairo_save(cr);
    // The recording is placed at the origin of the current matrix. Clipping to its size before
    // painting keeps the paint within its area, and the restore takes clip and source away again.
    cairo_set_source_surface(cr, Recording.Impl().Surface, 0, 0);
    cairo_rectangle(cr, 0, 0, Recording.Width(), Recording.Height());
    cairo_clip(cr);
    cairo_paint_with_alpha(cr, std::clamp(Opacity, 0.0, 1.0));
    cairo_restore(cr);
}

TDrawContext::~TDrawContext()
{
    cairo_font_options_destroy(FImpl->Glyphs);
    // The context goes before the flush, so that everything it drew has reached the surface when
    // the bitmap's pixels are read afterwards.
    cairo_destroy(FImpl->Cr);
    cairo_surface_flush(FImpl->Surface);
    cairo_surface_destroy(FImpl->Surface);
}

void TDrawContext::Save()
{
    cairo_save(FImpl->Cr);
    // A plain save is marked false, a group true. Restore and PopGroup use the marks to undo each
    // level with the matching cairo call.
    FImpl->GroupMarks.push_back(false);
    ++FDepth;
    if (FImpl->Sink)
        FImpl->Sink->Save();
}

void TDrawContext::Restore()
{
    // Surplus calls are ignored, as cairo_restore without a save would disable the context.
    if (FDepth == 0)
        return;
    // A group left open inside the saved state is dropped with it.
    while (!FImpl->GroupMarks.empty() && FImpl->GroupMarks.back()) {
        // The group's content is popped and thrown away unpainted. After Save, PushGroup, Restore
        // the marks go from { false, true } to { false } here and become empty below.
        cairo_pattern_destroy(cairo_pop_group(FImpl->Cr));
        FImpl->GroupMarks.pop_back();
        --FDepth;
        if (FImpl->Sink)
            FImpl->Sink->Restore();
    }
    // Only groups were open, so there is no save left to restore.
    if (FDepth == 0)
        return;
    cairo_restore(FImpl->Cr);
    FImpl->GroupMarks.pop_back();
    --FDepth;
    if (FImpl->Sink)
        FImpl->Sink->Restore();
}

void TDrawContext::PushGroup()
{
    // Redirects drawing to a temporary surface and saves the state in the same call; no cairo_save
    // of our own is needed. The sink sees a group as an ordinary save.
    cairo_push_group(FImpl->Cr);
    FImpl->GroupMarks.push_back(true);
    ++FDepth;
    if (FImpl->Sink)
        FImpl->Sink->Save();
}

void TDrawContext::PopGroup(double Opacity)
{
    // Saves made after the group are closed with it.
    while (!FImpl->GroupMarks.empty() && !FImpl->GroupMarks.back()) {
        cairo_restore(FImpl->Cr);
        FImpl->GroupMarks.pop_back();
        --FDepth;
        if (FImpl->Sink)
            FImpl->Sink->Restore();
    }
    // With no group on the stack, the loop has closed each save and nothing is painted.
    if (FImpl->GroupMarks.empty())
        return;
    cairo_t* cr = FImpl->Cr;
    if (FImpl->Sink) {
        // With a sink the shapes went there and not into the group, so the pop serves only to
        // bring matrix and clip back.
        cairo_pattern_destroy(cairo_pop_group(cr));
        FImpl->GroupMarks.pop_back();
        --FDepth;
        FImpl->Sink->Restore();
        return;
    }
    // Also restores the state from the push, so the group is painted under the clip that was in
    // force then.
    cairo_pop_group_to_source(cr);
    FImpl->GroupMarks.pop_back();
    --FDepth;
    cairo_save(cr);
    // In copy mode the group's transparent parts would erase what lies beneath, so it is always
    // blended. The save around it brings the caller's operator back.
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_paint_with_alpha(cr, std::clamp(Opacity, 0.0, 1.0));
    cairo_restore(cr);
}

void TDrawContext::SetMatrix(const TDrawMatrix& M)
{
    const cairo_matrix_t m = CairoMatrix(M);
    // A singular matrix would put the context in an error state for good.
    if (M.XX * M.YY - M.XY * M.YX == 0) {
        cairo_matrix_t tiny;
        cairo_matrix_init(&tiny, 1e-9, 0, 0, 1e-9, M.X0, M.Y0);
        cairo_set_matrix(FImpl->Cr, &tiny);
        return;
    }
    cairo_set_matrix(FImpl->Cr, &m);
}

TDrawMatrix TDrawContext::Matrix() const
{
    cairo_matrix_t m;
    // Read back from cairo, so it follows Save and Restore without a copy of our own. The sink is
    // not told of matrix changes; it gets this value with each shape.
    cairo_get_matrix(FImpl->Cr, &m);
    return { m.xx, m.yx, m.xy, m.yy, m.x0, m.y0 };
}

void TDrawContext::SetAntialias(bool On)
{
    // Affects shapes only, since text has its own setting in the glyph options.
    cairo_set_antialias(FImpl->Cr, On ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
}

bool TDrawContext::Antialias() const
{
    return cairo_get_antialias(FImpl->Cr) != CAIRO_ANTIALIAS_NONE;
}

void TDrawContext::SetCopyMode(bool Copy)
{
    // Copying replaces the target's pixels, alpha included; otherwise the drawing is blended over
    // them. Cairo saves and restores the mode along with the rest of the state.
    cairo_set_operator(FImpl->Cr, Copy ? CAIRO_OPERATOR_SOURCE : CAIRO_OPERATOR_OVER);
}

void TDrawContext::ClipRect(const TDrawRect& R)
{
    cairo_t* cr = FImpl->Cr;
    cairo_new_path(cr);
    // An empty rectangle still has to clip everything away, so a path without area is used; the
    // sink gets an empty path to the same effect. The new clip is intersected with the one in
    // force.
    if (R.IsEmpty())
        cairo_rectangle(cr, 0, 0, 0, 0);
    else
        cairo_rectangle(cr, R.Left, R.Top, R.Width(), R.Height());
    cairo_clip(cr);
    if (FImpl->Sink) {
        TDrawPath p;
        if (!R.IsEmpty())
            p.Rectangle(R.Left, R.Top, R.Width(), R.Height());
        FImpl->Sink->ClipPath(p, TFillRule::Winding, Matrix());
    }
}

void TDrawContext::ClipPath(const TDrawPath& Path, TFillRule Rule)
{
    cairo_t* cr = FImpl->Cr;
    AddPath(cr, Path);
    // The fill rule stays set on the context, so whoever clips or fills a general path sets it
    // again first.
    cairo_set_fill_rule(cr, Rule == TFillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_clip(cr);
    // The sink is told in addition to cairo, not instead of it, because ClipExtents is answered
    // from cairo's clip.
    if (FImpl->Sink)
        FImpl->Sink->ClipPath(Path, Rule, Matrix());
}

void TDrawContext::ResetClip()
{
    cairo_reset_clip(FImpl->Cr);
    if (FImpl->Sink)
        FImpl->Sink->ResetClip();
}

TDrawRect TDrawContext::ClipExtents() const
{
    cairo_t* cr = FImpl->Cr;
    double x1, y1, x2, y2;
    cairo_save(cr);
    // With the identity matrix the extents come out in device coordinates; the restore puts the
    // caller's matrix back.
    cairo_identity_matrix(cr);
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    cairo_restore(cr);
    return { x1, y1, x2, y2 };
}

void TDrawContext::Fill(const TDrawPath& Path, const TDrawPaint& Paint, TFillRule Rule)
{
    if (Path.Empty())
        return;
    if (FImpl->Sink) {
        FImpl->Sink->Fill(Path, Paint, Rule, Matrix());
        return;
    }
    cairo_t* cr = FImpl->Cr;
    AddPath(cr, Path);
    cairo_set_fill_rule(cr, Rule == TFillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    // A bitmap pattern has no colours to fold the opacity into. The path becomes a clip instead,
    // and the bitmap is painted through it with alpha; the restore lifts that clip.
    if (Paint.Kind() == TDrawPaint::TKind::Bitmap && Paint.Opacity < 1) {
        cairo_save(cr);
        cairo_clip(cr);
        cairo_pattern_t* pat = MakePattern(Paint, 1);
        cairo_set_source(cr, pat);
        cairo_paint_with_alpha(cr, std::max(0.0, Paint.Opacity));
        cairo_pattern_destroy(pat);
        cairo_restore(cr);
        return;
    }
    cairo_pattern_t* pat = MakePattern(Paint, Paint.Opacity);
    cairo_set_source(cr, pat);
    cairo_fill(cr);
    // The context keeps its own reference to its source, so the local one can go at once.
    cairo_pattern_destroy(pat);
}

void TDrawContext::FillRect(const TDrawRect& R, const TDrawPaint& Paint)
{
    if (R.IsEmpty())
        return;
    // These two cases are already handled by Fill, so the rectangle goes there as a path. The
    // quicker way below serves opaque bitmaps, solid colours and gradients.
    if ((Paint.Kind() == TDrawPaint::TKind::Bitmap && Paint.Opacity < 1) || FImpl->Sink) {
        TDrawPath p;
        p.Rectangle(R.Left, R.Top, R.Width(), R.Height());
        Fill(p, Paint);
        return;
    }
    cairo_t* cr = FImpl->Cr;
    // Corner by corner, as a path's rectangle: cairo_rectangle's relative
    // sides can land an edge 1/256 px elsewhere.
    cairo_new_path(cr);
    cairo_move_to(cr, R.Left, R.Top);
    cairo_line_to(cr, R.Right, R.Top);
    cairo_line_to(cr, R.Right, R.Bottom);
    cairo_line_to(cr, R.Left, R.Bottom);
    cairo_close_path(cr);
    cairo_pattern_t* pat = MakePattern(Paint, Paint.Opacity);
    cairo_set_source(cr, pat);
    cairo_fill(cr);
    cairo_pattern_destroy(pat);
}

void TDrawContext::Stroke(const TDrawPath& Path, const TDrawPaint& Paint, const TStrokeStyle& Style)
{
    // Written as a negation so that a width that is not a number is turned away too.
    if (Path.Empty() || !(Style.Width > 0))
        return;
    if (FImpl->Sink) {
        FImpl->Sink->Stroke(Path, Paint, Style, Matrix());
        return;
    }
    cairo_t* cr = FImpl->Cr;
    // A stroke can't be made a clip as a filled path can. A translucent bitmap stroke is therefore
    // drawn opaque into a group, which is then painted with the opacity.
    const bool viaGroup = Paint.Kind() == TDrawPaint::TKind::Bitmap && Paint.Opacity < 1;
    if (viaGroup)
        cairo_push_group(cr);
    AddPath(cr, Path);
    SetStroke(cr, Style);
    // Inside the group the bitmap stays opaque; passing the opacity here and again at the pop
    // would count it twice for other paints.
    cairo_pattern_t* pat = MakePattern(Paint, viaGroup ? 1 : Paint.Opacity);
    cairo_set_source(cr, pat);
    cairo_stroke(cr);
    cairo_pattern_destroy(pat);
    if (viaGroup) {
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, std::max(0.0, Paint.Opacity));
    }
}

void TDrawContext::PaintAll(const TDrawPaint& Paint)
{
    if (FImpl->Sink) {
        FImpl->Sink->PaintAll(Paint, Matrix());
        return;
    }
    cairo_t* cr = FImpl->Cr;
    // The opacity is left out of the pattern because the paint below applies it, for bitmaps and
    // colours alike. The area covered is the current clip.
    cairo_pattern_t* pat = MakePattern(Paint, 1);
    cairo_set_source(cr, pat);
    cairo_paint_with_alpha(cr, std::clamp(Paint.Opacity, 0.0, 1.0));
    cairo_pattern_destroy(pat);
}

void TDrawContext::Clear(uint32_t Color)
{
    if (FImpl->Sink) {
        FImpl->Sink->PaintAll(TDrawPaint::Solid(Color), {});
        return;
    }
    cairo_t* cr = FImpl->Cr;
    cairo_save(cr);
    cairo_identity_matrix(cr);
    // Replaces the pixels instead of blending, so clearing with a transparent colour really
    // empties the area. The clip still limits it.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, Channel(Color, 16), Channel(Color, 8), Channel(Color, 0), Channel(Color, 24));
    cairo_paint(cr);
    cairo_restore(cr);
}

void TDrawContext::DrawBitmap(
    const TBitmap32& Source, const TDrawRect& Src, const TDrawRect& Dest, double Opacity, TFilter Filter)
{
    if (Source.Empty() || Src.IsEmpty() || Dest.IsEmpty() || !(Opacity > 0))
        return;
    // The source rectangle in whole pixels within the bitmap.
    const int l = std::clamp(int(std::floor(Src.Left)), 0, Source.Width());
    const int t = std::clamp(int(std::floor(Src.Top)), 0, Source.Height());
    const int r = std::clamp(int(std::ceil(Src.Right)), 0, Source.Width());
    const int b = std::clamp(int(std::ceil(Src.Bottom)), 0, Source.Height());
    if (r <= l || b <= t)
        return;
    if (FImpl->Sink) {
        // The sink gets the rectangle as it was asked for, not the rounded one.
        FImpl->Sink->DrawBitmap(Source, Src, Dest, std::min(1.0, Opacity), Matrix());
        return;
    }
    cairo_t* cr = FImpl->Cr;
    cairo_surface_t* whole = SourceSurface(Source);
    // A surface cut to the source rectangle keeps the filter from mixing in neighbouring pixels.
    // The full bitmap gets an extra reference instead, so that both cases end with the same
    // destroy.
    cairo_surface_t* part = (l == 0 && t == 0 && r == Source.Width() && b == Source.Height())
        ? cairo_surface_reference(whole)
        : cairo_surface_create_for_rectangle(whole, l, t, r - l, b - t);
    cairo_pattern_t* pat = cairo_pattern_create_for_surface(part);
    // Edges are the bitmap's own pixels, not faded into transparency.
    cairo_pattern_set_extend(pat, CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(pat, CairoFilter(Filter));
    cairo_matrix_t m;
    // Leads from the destination to the cut-out; cairo applies the last call first. With Src 1.5
    // to 11.5 and Dest 10 to 30, x = 10 becomes 0, then 0 * 0.5, then 0.5 in the cut-out, which is
    // 1.5 in the bitmap.
    cairo_matrix_init_translate(&m, Src.Left - l, Src.Top - t);
    cairo_matrix_scale(&m, Src.Width() / Dest.Width(), Src.Height() / Dest.Height());
    cairo_matrix_translate(&m, -Dest.Left, -Dest.Top);
    cairo_pattern_set_matrix(pat, &m);
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, Dest.Left, Dest.Top, Dest.Width(), Dest.Height());
    cairo_clip(cr);
    cairo_set_source(cr, pat);
    cairo_paint_with_alpha(cr, std::min(1.0, Opacity));
    cairo_restore(cr);
    cairo_pattern_destroy(pat);
    cairo_surface_destroy(part);
    cairo_surface_destroy(whole);
}

namespace {

// The UTF-8 text of a run and cairo's clusters over it: each a run of
// glyphs that share a cluster index and the characters from that index to
// the next cluster's. False when the clusters do not go one way through the
// text (cairo could not map them), or point outside it.
bool TextClusters(StringView Text, std::span<const TGlyphPlacement> Glyphs, std::string& Utf8,
    std::vector<cairo_text_cluster_t>& Clusters, bool& Backward)
{
    Clusters.clear();
    const size_t n = Glyphs.size();
    // The first and last glyph decide the direction, and the loop below refuses a run that doesn't
    // keep to it.
    Backward = n > 1 && Glyphs.front().Cluster > Glyphs.back().Cluster;
    // Cluster starts in text order, each with its glyph count.
    std::vector<std::pair<uint32_t, int>> starts;
    for (size_t k = 0; k < n; ++k) {
        // Right-to-left runs are walked from the end, so cluster indices rise in both cases.
        const TGlyphPlacement& g = Glyphs[Backward ? n - 1 - k : k];
        if (g.Cluster >= Text.size())
            return false;
        // Glyphs of one cluster are counted together. Clusters 0, 0, 2 over "abc" give the starts
        // (0, 2 glyphs) and (2, 1 glyph), so "ab" belongs to two glyphs and "c" to one.
        if (!starts.empty() && starts.back().first == g.Cluster)
            ++starts.back().second;
        else if (!starts.empty() && g.Cluster < starts.back().first)
            return false;
        else
            starts.push_back({ g.Cluster, 1 });
    }
    Utf8.clear();
    // Characters before the first cluster belong to it.
    starts.front().first = 0;
    for (size_t k = 0; k < starts.size(); ++k) {
        const uint32_t from = starts[k].first;
        // A cluster reaches to the next one's start, the last to the end of the text. Byte counts
        // therefore add up to the whole UTF-8 text and glyph counts to the whole run, as cairo
        // requires.
        const uint32_t to = k + 1 < starts.size() ? starts[k + 1].first : uint32_t(Text.size());
        const std::string part = StringToUTF8(Text.substr(from, to - from));
        Utf8 += part;
        Clusters.push_back({ int(part.size()), starts[k].second });
    }
    // Backward or not, cairo reads the clusters' bytes from the text's
    // start; backward only takes their glyphs from the array's end.
    // Reversed, a cluster's bytes would split a character, and the
    // surface's error would end all drawing on it.
    return true;
}

} // namespace

void TDrawContext::DrawGlyphs(const TFontHandle& Face, double EmPixels, std::span<const TGlyphPlacement> Glyphs,
    const TDrawPaint& Paint, StringView Text)
{
    // TextClusters relies on this test, as it needs at least one glyph.
    if (!Face || Glyphs.empty() || !(EmPixels > 0))
        return;
    if (FImpl->Sink) {
        FImpl->Sink->DrawGlyphs(Face, EmPixels, Glyphs, Paint, Text, Matrix());
        return;
    }
    cairo_t* cr = FImpl->Cr;
    cairo_set_font_face(cr, CairoFontFace(*Face));
    cairo_set_font_size(cr, EmPixels);
    // Set on each call so that text stays unhinted and grey.
    cairo_set_font_options(cr, FImpl->Glyphs);
    // Kept between calls: a paint draws hundreds of runs.
    thread_local std::vector<cairo_glyph_t> glyphs;
    glyphs.resize(Glyphs.size());
    for (size_t i = 0; i < Glyphs.size(); ++i)
        glyphs[i] = { Glyphs[i].GlyphId, Glyphs[i].X, Glyphs[i].Y };
    cairo_pattern_t* pat = MakePattern(Paint, Paint.Opacity);
    cairo_set_source(cr, pat);
    thread_local std::string utf8;
    thread_local std::vector<cairo_text_cluster_t> clusters;
    bool backward = false;
    // Surfaces that can store text, such as a PDF, get the characters with the glyphs, so the text
    // can be searched and copied. If the clusters can't be mapped, the same glyphs are drawn
    // without characters. Screen bitmaps skip the conversion, since the surface is asked first.
    if (!Text.empty() && cairo_surface_has_show_text_glyphs(cairo_get_target(cr))
        && TextClusters(Text, Glyphs, utf8, clusters, backward))
        cairo_show_text_glyphs(cr, utf8.data(), int(utf8.size()), glyphs.data(), int(glyphs.size()),
            clusters.data(), int(clusters.size()), backward ? CAIRO_TEXT_CLUSTER_FLAG_BACKWARD : cairo_text_cluster_flags_t(0));
    else
        cairo_show_glyphs(cr, glyphs.data(), int(glyphs.size()));
    cairo_pattern_destroy(pat);
}

void TDrawContext::DrawGlyphs(const TFontHandle& Face, double EmPixels, const TGlyphRun& Run,
    std::span<TGlyphPlacement> Glyphs, const TDrawPaint& Paint, StringView Text)
{
    // Without a split into faces, or if the placements don't match the run glyph for glyph, the
    // whole run is drawn with Face.
    if (Run.Faces.empty() || Glyphs.size() != Run.Glyphs.size()) {
        DrawGlyphs(Face, EmPixels, Glyphs, Paint, Text);
        return;
    }
    // Each piece with its own characters, so that a PDF keeps them as text.
    for (const TGlyphRunFace& piece : Run.Faces) {
        const std::span<TGlyphPlacement> part = Glyphs.subspan(piece.FirstGlyph, piece.GlyphCount);
        for (TGlyphPlacement& g : part)
            g.Cluster -= piece.TextStart;
        // The start is tested first because substr rejects one past the end; such a piece is drawn
        // without text.
        const StringView text = piece.TextStart < Text.size() ? Text.substr(piece.TextStart, piece.TextLength) : StringView();
        DrawGlyphs(piece.Face ? piece.Face : Face, EmPixels, part, Paint, text);
    }
}

namespace {

bool KeepsLinks(cairo_t* cr)
{
    const cairo_surface_type_t t = cairo_surface_get_type(cairo_get_target(cr));
    // Recordings count as well, since they can be replayed onto a PDF later.
    return t == CAIRO_SURFACE_TYPE_PDF || t == CAIRO_SURFACE_TYPE_RECORDING;
}

// A value inside a tag's attribute list: quoted, with its quotes and
// backslashes escaped so that no address can end the value early.
std::string TagValue(StringView Value)
{
    std::string out = "'";
    for (char c : StringToUTF8(Value)) {
        // The value it's is written as 'it\'s'.
        if (c == '\\' || c == '\'')
            out += '\\';
        out += c;
    }
    return out + "'";
}

bool HasLinkScheme(StringView Href)
{
    static constexpr std::u16string_view kSchemes[] = { u"http:", u"https:", u"mailto:", u"ftp:" };
    for (std::u16string_view scheme : kSchemes)
        if (Href.size() > scheme.size()
            && std::equal(scheme.begin(), scheme.end(), Href.begin(),
                [](char16_t a, char16_t b) { return a == (b >= u'A' && b <= u'Z' ? char16_t(b + 32) : b); }))
            return true;
    return false;
}

// Cairo takes tag rectangles and positions in device space.
std::string DeviceNumber(double v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", v);
    return buf;
}

} // namespace

void TDrawContext::Link(const TDrawRect& R, StringView Href)
{
    cairo_t* cr = FImpl->Cr;
    if (R.IsEmpty() || Href.empty() || !KeepsLinks(cr))
        return;
    std::string target;
    // "#top" becomes dest='top' and leads to the Destination of that name. A lone "#" and schemes
    // outside the list produce no link.
    if (Href[0] == u'#' && Href.size() > 1)
        target = "dest=" + TagValue(Href.substr(1));
    else if (HasLinkScheme(Href))
        target = "uri=" + TagValue(Href);
    else
        return;
    double xs[4] = { R.Left, R.Right, R.Right, R.Left }, ys[4] = { R.Top, R.Top, R.Bottom, R.Bottom };
    // All four corners are mapped because a rotation can make any of them the outermost; the link
    // covers the upright box around them.
    for (int k = 0; k < 4; ++k)
        cairo_user_to_device(cr, &xs[k], &ys[k]);
    const double l = *std::min_element(xs, xs + 4), r = *std::max_element(xs, xs + 4);
    const double t = *std::min_element(ys, ys + 4), b = *std::max_element(ys, ys + 4);
    const std::string attrs = "rect=[" + DeviceNumber(l) + " " + DeviceNumber(t) + " " + DeviceNumber(r - l) + " "
        + DeviceNumber(b - t) + "] " + target;
    // The tag is closed at once, as its area comes from rect and not from content. An
    // untransformed rectangle from (10, 20) to (110, 40) gives rect=[10.000 20.000 100.000
    // 20.000].
    cairo_tag_begin(cr, CAIRO_TAG_LINK, attrs.c_str());
    cairo_tag_end(cr, CAIRO_TAG_LINK);
}

void TDrawContext::Destination(StringView Name, double X, double Y)
{
    cairo_t* cr = FImpl->Cr;
    if (Name.empty() || !KeepsLinks(cr))
        return;
    cairo_user_to_device(cr, &X, &Y);
    // The name is quoted in the same way as in Link, so both sides spell it alike.
    const std::string attrs = "name=" + TagValue(Name) + " x=" + DeviceNumber(X) + " y=" + DeviceNumber(Y);
    cairo_tag_begin(cr, CAIRO_TAG_DEST, attrs.c_str());
    cairo_tag_end(cr, CAIRO_TAG_DEST);
}

void TDrawContext::Flush()
{
    // Needed before the bitmap's memory is read or written directly while the context is still in
    // use.
    cairo_surface_flush(FImpl->Surface);
}

void TDrawContext::MarkDirty()
{
    // The counterpart after pixels were changed directly; without it cairo may go on with what it
    // had remembered of them.
    cairo_surface_mark_dirty(FImpl->Surface);
}

bool TDrawContext::InFill(const TDrawPath& Path, TFillRule Rule, double x, double y)
{
    // Answered on the scratch context, so neither matrix nor clip of a drawing context has a say:
    // x and y are in the path's own coordinates.
    cairo_t* cr = ScratchContext();
    AddPath(cr, Path);
    cairo_set_fill_rule(cr, Rule == TFillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    return cairo_in_fill(cr, x, y);
}

bool TDrawContext::InStroke(const TDrawPath& Path, const TStrokeStyle& Style, double x, double y)
{
    cairo_t* cr = ScratchContext();
    AddPath(cr, Path);
    // The test takes in width, caps, joins and dashes, so a point in the gap of a dash is not a
    // hit.
    SetStroke(cr, Style);
    return cairo_in_stroke(cr, x, y);
}

TDrawRect TDrawContext::FillExtents(const TDrawPath& Path)
{
    if (Path.Empty())
        return {};
    cairo_t* cr = ScratchContext();
    AddPath(cr, Path);
    double x1, y1, x2, y2;
    // Measures the path alone, without stroke width or clip.
    cairo_path_extents(cr, &x1, &y1, &x2, &y2);
    return { x1, y1, x2, y2 };
}

// ---- Font aliases ----

namespace {

// Families that documents and the library's own defaults name, mapped to
// free fonts that are installed on Debian (fonts-liberation2, DejaVu). The
// metric-compatible Liberation fonts come first where they exist, so that
// text takes the width it was designed for.
struct TFontAlias {
    const char16_t* Family;
    // In order of preference. The list only refers to its elements, which last because the table
    // below is brace-initialised at namespace scope; an entry built elsewhere and copied would not
    // keep them.
    std::initializer_list<const char16_t*> Prefer;
};
// Read both for fontconfig's rules and by FontAliasFamilies, so one new line serves both. The
// names go into XML without escaping and must not contain characters such as & or <.
const TFontAlias kFontAliases[] = {
    { u"Arial", { u"Liberation Sans", u"DejaVu Sans" } },
    { u"Helvetica", { u"Liberation Sans", u"DejaVu Sans" } },
    { u"Segoe UI", { u"Liberation Sans", u"DejaVu Sans" } },
    { u"Tahoma", { u"DejaVu Sans", u"Liberation Sans" } },
    { u"Verdana", { u"DejaVu Sans", u"Liberation Sans" } },
    { u"Calibri", { u"Carlito", u"Liberation Sans", u"DejaVu Sans" } },
    { u"Times New Roman", { u"Liberation Serif", u"DejaVu Serif" } },
    { u"Times", { u"Liberation Serif", u"DejaVu Serif" } },
    { u"Courier New", { u"Liberation Mono", u"DejaVu Sans Mono" } },
    { u"Courier", { u"Liberation Mono", u"DejaVu Sans Mono" } },
    { u"Cambria Math", { u"DejaVu Serif", u"Liberation Serif" } },
    { u"Lucida Calligraphy", { u"DejaVu Serif" } },
    { u"Harrington", { u"DejaVu Serif" } },
};

std::string FontAliasesConfig()
{
    std::string xml = "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n<fontconfig>\n";
    for (const TFontAlias& a : kFontAliases) {
        // The binding makes a substitute count as strongly as the family it stands for, so that
        // weaker defaults don't get ahead of it.
        xml += "  <alias binding=\"same\"><family>" + StringToUTF8(a.Family) + "</family>\n    <prefer>";
        for (const char16_t* f : a.Prefer)
            xml += "<family>" + StringToUTF8(f) + "</family>";
        xml += "</prefer></alias>\n";
    }
    return xml + "</fontconfig>\n";
}

} // namespace

std::vector<String> FontAliasFamilies(StringView Family)
{
    for (const TFontAlias& a : kFontAliases)
        if (CompareText(a.Family, Family) == 0)
            return std::vector<String>(a.Prefer.begin(), a.Prefer.end());
    // A family without an entry gives an empty list.
    return {};
}

bool LoadFontAliases()
{
    static std::once_flag once;
    static bool loaded = false;
    // Threads that arrive meanwhile wait until the first has finished. The outcome is kept, so a
    // failed load is reported to later callers too and not tried again.
    std::call_once(once, [] {
        FcConfig* config = FcConfigGetCurrent();
        const std::string xml = FontAliasesConfig();
        loaded = config
            && FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(xml.c_str()), FcTrue);
    });
    return loaded;
}

namespace {

struct TFontSetUpAhead {
    std::mutex Lock;
    std::thread Thread;
    bool Begun = false;
    // A thread that is still joinable when destroyed would end the process, so it is waited for
    // here.
    ~TFontSetUpAhead() { Join(); }
    void Join()
    {
        // The lock is held during the wait, so code running on the thread must never take it, or
        // both would wait forever.
        std::lock_guard<std::mutex> g(Lock);
        if (Thread.joinable())
            Thread.join();
    }
};

TFontSetUpAhead& SetUpAhead()
{
    static TFontSetUpAhead ahead;
    return ahead;
}

} // namespace

void StartFontSetUpAhead(std::vector<String> AlsoResolve)
{
    // The service is made first, so that the holder below is made after it
    // and, at the process's end, joins the thread before the service is
    // gone.
    TFontService& service = TFontService::Default();
    TFontSetUpAhead& ahead = SetUpAhead();
    std::lock_guard<std::mutex> g(ahead.Lock);
    // Only the first call starts a thread, even after a join; families named in a later call are
    // not resolved ahead.
    if (ahead.Begun)
        return;
    ahead.Begun = true;
    try {
        // The families are moved into the thread's function, so nothing of the caller's is used
        // after the return; the service is used by reference.
        ahead.Thread = std::thread([&service, families = std::move(AlsoResolve)] {
            try {
                // Held for the whole set-up, so other threads that ask for the hold wait for the
                // finished result. The mutex is recursive, so the calls below may take it again.
                const std::unique_lock<std::recursive_mutex> hold = service.Hold();
                LoadFontAliases();
                service.Resolve(u"sans-serif");
                for (const String& family : families)
                    service.Resolve(family);
            } catch (...) {
                // Asked for again where it is needed, which reports it.
            }
        });
    } catch (const std::system_error&) {
        // The set-up is done where it is first needed, as without this.
    }
}

void JoinFontSetUpAhead()
{
    // Returns at once when no thread was started or it has been joined already.
    SetUpAhead().Join();
}

bool FontSetUpAheadPending()
{
    TFontSetUpAhead& ahead = SetUpAhead();
    std::lock_guard<std::mutex> g(ahead.Lock);
    // A thread that has finished its work still counts as pending until someone joins it.
    return ahead.Thread.joinable();
}

} // namespace plat
