/*
 * Renders drawing calls as SVG markup, one svg element per scene. BeginScene starts a new writer,
 * the drawing methods append elements through W(), and EndScene closes the open groups and stores
 * the result in the last page. Transforms and clips become nested groups: OpenGroup queues the
 * opening tag and counts it at the current save level, W() writes the queue ahead of the next
 * markup, and RestoreState closes what its level opened. Gradients, clips and shadows draw their
 * ids from the counter FIds. Text styles gather in FIndexer, which is kept from scene to scene and
 * read through Style().
 */
#include "qzcanvas/svg/svgcanvas.h"

#include <algorithm>
#include <cmath>

#include "htmlpars/text/colors.h"
#include "htmlpars/text/escaping.h"
#include "qzcanvas/paint/brush.h"
#include "qzcanvas/canvas/canvas_p.h"
#include "qzcanvas/paint/font.h"
#include "qzcanvas/paint/image.h"
#include "qzcanvas/path/path.h"
#include "qzcanvas/paint/pen.h"
#include "qzcanvas/paint/shadow.h"
#include "qzutils/base64.h"
#include "qzutils/numutils.h"

namespace qz {

namespace {

// A scene's markup grows in blocks of this many characters.
constexpr int kSceneBlock = 1048576;

// The media type of embedded source bytes, so that renderers which go by
// the declared type (and not by the bytes) decode them.
const char16_t* MediaType(const TQzBytes& Bytes)
{
    if (TQzImage::IsPNG(Bytes))
        return u"image/png";
    if (TQzImage::IsJPEG(Bytes))
        return u"image/jpeg";
    if (TQzImage::IsGIF(Bytes))
        return u"image/gif";
    if (TQzImage::IsBMP(Bytes))
        return u"image/bmp";
    if (TQzImage::IsSVG(Bytes))
        return u"image/svg+xml";
    return u"image/bitmap";
}

const char16_t* WritingModeName(TCSSWritingMode Mode)
{
    // A mode without a name here gives null, and DrawString then writes no writing-mode.
    switch (Mode) {
    case wmVerticalRL: return u"vertical-rl";
    case wmVerticalLR: return u"vertical-lr";
    case wmSidewaysRL: return u"sideways-rl";
    case wmSidewaysLR: return u"sideways-lr";
    default: return nullptr;
    }
}

// The markup is XML: attribute values take the XML form of escaping, which
// writes no HTML entity names that an SVG reader would not know.
plat::String Attribute(const plat::String& Value)
{
    return EscapeXMLAttributeValue(Value);
}

// Text content: non-breaking spaces become plain blanks, and characters are
// written as themselves, never as HTML entity names.
plat::String TextContent(plat::StringView Text)
{
    plat::String s(Text);
    std::replace(s.begin(), s.end(), char16_t(0xA0), u' ');
    return EscapeXMLAttributeValue(std::move(s));
}

// A stop of a gradient: its offset, its colour opaque and its alpha apart.
void WriteStops(TQzSVGWriter& W, const TQzBrush& B)
{
    // Arrays of unequal length are cut to the shorter one, so no stop lacks a position or a
    // colour.
    const size_t n = std::min(B.GradientPositions.size(), B.GradientColors.size());
    for (size_t i = 0; i < n; ++i) {
        const uint32_t c = B.GradientColors[i];
        W.s(u"<stop offset=\"").F(std::clamp(double(B.GradientPositions[i]), 0.0, 1.0)).s(u"\" stop-color=\"");
        // For 0x80FF0000 the stop is written as solid red with a stop-opacity of 128 / 255, about
        // 0.5. An opaque colour needs no opacity attribute.
        W.Color(c | 0xFF000000u).s(u"\"");
        if ((c >> 24) != 0xFF)
            W.s(u" stop-opacity=\"").F(double(c >> 24) / 255.0).s(u"\"");
        W.s(u"/>");
    }
}

} // namespace

// Returns the fill attribute for an element still to be written. For a gradient it also writes the
// definition to the scene at once, so it must be called before the caller starts its own tag; the
// definition would otherwise land in the middle of that tag.
plat::String TQzSVGCanvas::FillAttribute(TQzBrush* Brush)
{
    if (!Brush)
        return u"fill=\"none\"";
    if (Brush->Kind != TQzBrushKind::qbGradient && Brush->Kind != TQzBrushKind::qbRadial) {
        TQzSVGWriter c(32);
        c.s(u"fill=\"").Color(Brush->Color()).s(u"\"");
        return c.AsString();
    }
    plat::String id = u"g";
    // The counter is not reset between scenes, so ids stay distinct across the pages of one
    // canvas.
    id += plat::IntToStr(FIds++);
    TQzSVGWriter& w = W();
    const char16_t* spread = Brush->Spread == TQzGradientSpread::gsReflect ? u" spreadMethod=\"reflect\""
        : Brush->Spread == TQzGradientSpread::gsRepeat                     ? u" spreadMethod=\"repeat\""
                                                                           : u"";
    // Here GradientRect is not an area but a line: Left and Top are its start, Right and Bottom
    // its end.
    if (Brush->Kind == TQzBrushKind::qbGradient && Brush->GradientLine) {
        const plat::TRectF& g = Brush->GradientRect;
        w.s(u"<defs><linearGradient id=\"").s(id).s(u"\" gradientUnits=\"userSpaceOnUse\" x1=\"");
        w.F(g.Left).s(u"\" y1=\"").F(g.Top).s(u"\" x2=\"").F(g.Right).s(u"\" y2=\"").F(g.Bottom).s(u"\"");
        w.s(spread).s(u">");
        WriteStops(w, *Brush);
        w.s(u"</linearGradient></defs>");
    } else if (Brush->Kind == TQzBrushKind::qbGradient) {
        // Every canvas reads a linear gradient as a line through the centre
        // of FillRect at Angle, as long as FillRect's extent that way.
        const plat::TRectF& r = Brush->FillRect;
        const double a = double(Brush->Angle) * 3.14159265358979323846 / 180.0;
        const double sn = std::sin(a), cs = std::cos(a);
        // Angle 0 points up and 90 to the right. For a FillRect of 200 by 100 at the origin and 90
        // degrees, half is (200 + 0) / 2 = 100 and the line runs from (0, 50) to (200, 50). At 0
        // degrees half is 50 and it runs from (100, 100) up to (100, 0).
        const double half = (std::abs(r.Width() * sn) + std::abs(r.Height() * cs)) / 2;
        const double cx = (double(r.Left) + r.Right) / 2, cy = (double(r.Top) + r.Bottom) / 2;
        w.s(u"<defs><linearGradient id=\"").s(id).s(u"\" gradientUnits=\"userSpaceOnUse\" x1=\"");
        w.F(cx - sn * half).s(u"\" y1=\"").F(cy + cs * half).s(u"\" x2=\"").F(cx + sn * half);
        w.s(u"\" y2=\"").F(cy - cs * half).s(u"\"").s(spread).s(u">");
        WriteStops(w, *Brush);
        w.s(u"</linearGradient></defs>");
    } else {
        w.s(u"<defs><radialGradient id=\"").s(id).s(u"\" gradientUnits=\"userSpaceOnUse\" cx=\"");
        w.F(Brush->CX).s(u"\" cy=\"").F(Brush->CY).s(u"\" r=\"").F(Brush->Radius).s(u"\" fx=\"").F(Brush->FX);
        w.s(u"\" fy=\"").F(Brush->FY).s(u"\"");
        const plat::String m = Brush->Matrix.AsString(false);
        if (!m.empty())
            w.s(u" gradientTransform=\"").s(m).s(u"\"");
        w.s(spread).s(u">");
        WriteStops(w, *Brush);
        w.s(u"</radialGradient></defs>");
    }
    return u"fill=\"url(#" + id + u")\"";
}

// FGCounts starts with one level, the scene's own, so that groups opened before any SaveState have
// a place to be counted. The small writer serves until BeginScene replaces it.
TQzSVGCanvas::TQzSVGCanvas()
    : FWriter(std::make_unique<TQzSVGWriter>(1024))
    , FGCounts(1, 0)
    , FIndexer(std::make_unique<TStyleIndexer>())
    , FCustomAttributes(std::make_unique<plat::TStringList>())
{
}

TQzSVGCanvas::~TQzSVGCanvas() = default;

TQzPageClass TQzSVGCanvas::PageClass(TQzCanvasClass)
{
    return TQzPageClassType::Of<TQzPageSVG>();
}

TQzCanvasFlags TQzSVGCanvas::GetFlags(TQzCanvasClass Self)
{
    // Starts from the measuring class's flags. Image references are switched on because DrawImage
    // can write an image's Url in place of its bytes.
    TQzCanvasFlags flags = Ref(Self)->GetFlags();
    flags.Exclude(TQzCanvasFlag::qcfSupportsTextLayouts);
    flags.Include(TQzCanvasFlag::qcfSupportsImageRef);
    return flags;
}

// ---- Scene and state ----

void TQzSVGCanvas::OpenGroup(plat::StringView Attributes, plat::StringView Before)
{
    // Written with the first drawing inside it: a group nothing is drawn
    // into leaves no markup.
    FPendingGroups.push_back(plat::String(Before) + u"<g " + plat::String(Attributes) + u">");
    if (FGCounts.empty()) // drawing outside a scene
        FGCounts.push_back(0);
    // Counted although nothing is written yet, since the level that opened a group must undo it in
    // either state, queued or written.
    ++FGCounts.back();
}

void TQzSVGCanvas::CloseGroups(int32_t Count)
{
    // The innermost groups are the ones still unwritten.
    for (; Count > 0 && !FPendingGroups.empty(); --Count)
        FPendingGroups.pop_back();
    // Only tags that reached the markup need closing. With 3 groups to close and 1 still queued,
    // the queued one is dropped and two closing tags are written.
    for (int32_t i = 0; i < Count; ++i)
        FWriter->s(u"</g>");
}

TQzSVGWriter& TQzSVGCanvas::W()
{
    // The oldest group goes first, which keeps the nesting. Markup for a drawing has to pass
    // through here: written straight to FWriter it would fall outside the transforms and clips
    // still queued.
    for (const plat::String& open : FPendingGroups)
        FWriter->s(open);
    FPendingGroups.clear();
    return *FWriter;
}

void TQzSVGCanvas::BeginScene(const TQzCanvasScene& AScene)
{
    TQzCanvas::BeginScene(AScene);
    FWriter = std::make_unique<TQzSVGWriter>(kSceneBlock);
    FGCounts.assign(1, 0);
    FPendingGroups.clear();
    // Each leaves out an identity.
    ScaleTransform(Scene.Scale, Scene.Scale);
    // Follows the scaling, so the offset is in unscaled units: at scale 2 an offset of 10 moves
    // the drawing by 20.
    TranslateTransform(float(Scene.ViewPort.Left), float(Scene.ViewPort.Top));
}

void TQzSVGCanvas::EndScene()
{
    // Groups of states saved and never restored are closed too, so that the
    // element stays well-formed.
    for (int32_t count : FGCounts)
        CloseGroups(count);
    // The order in which the levels were closed does not matter, as closing tags are all alike and
    // only their total counts. The empty list marks the time outside a scene, which OpenGroup and
    // RestoreState allow for.
    FGCounts.clear();
    TQzCanvas::EndScene();
    if (PageCount() == 0)
        return;
    auto* page = dynamic_cast<TQzPageSVG*>(GetPage(PageCount() - 1));
    if (!page)
        return;
    // The queue is empty by now, so W() adds nothing here. The capacity is the content's length
    // plus room for the outer element.
    TFastString svg(W().TotalLength() + 256);
    svg.Add(u"<svg version=\"1.0\" xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
            u"width=\"")
        .Add(page->WidthPx)
        .Add(u"\" height=\"")
        .Add(page->HeightPx)
        .Add(u"\">")
        .Add(W().AsString())
        .Add(u"</svg>");
    page->SVG = svg.AsString();
}

void TQzSVGCanvas::SaveState()
{
    TQzCanvas::SaveState();
    // A new level without groups; the matching RestoreState closes just those opened since.
    FGCounts.push_back(0);
}

void TQzSVGCanvas::RestoreState()
{
    TQzCanvas::RestoreState();
    // The scene's own level closes at EndScene; a restore without a save
    // changes nothing, as in the base.
    if (FGCounts.size() < 2)
        return;
    CloseGroups(FGCounts.back());
    FGCounts.pop_back();
}

void TQzSVGCanvas::MatrixTransform(const TQzMatrixData& M, bool Add)
{
    // The groups open compose to the current matrix, so a replacing matrix
    // is written relative to it: M followed by the inverse of the current
    // one.
    TQzMatrixData written = M;
    // Worked out before the base call receives the new matrix. If the current matrix scales by 2
    // and M by 3, the group is written with 1.5, and the nested groups together give 3.
    if (!Add) {
        written = FCurrentMatrix;
        written.Inverse();
        written.Multiply(M);
    }
    TQzCanvas::MatrixTransform(M, Add);
    const plat::String transform = written.AsString(false);
    // An empty text means an identity, which needs no group.
    if (!transform.empty())
        OpenGroup(u"transform=\"" + transform + u"\"");
}

void TQzSVGCanvas::IntersectClip(const plat::TRectF& R)
{
    const plat::String id = plat::IntToStr(FIds++);
    TQzSVGWriter def(256);
    def.s(u"<defs><clipPath id=\"").s(id).s(u"\"><rect x=\"");
    def.Add(R.Left, 2).Add(u"\" y=\"").Add(R.Top, 2).Add(u"\" width=\"").Add(R.Width(), 2);
    def.Add(u"\" height=\"").Add(R.Height(), 2);
    def.s(u"\"/></clipPath></defs>");
    // The definition travels with the queued group, so it appears just ahead of it and is dropped
    // with it when nothing is drawn. Nesting does the intersecting: a group's clip applies within
    // those of the groups around it.
    OpenGroup(u"clip-path=\"url(#" + id + u")\"", def.AsString());
}

void TQzSVGCanvas::IntersectClip(TQzPath* ClipPath)
{
    if (!ClipPath)
        return;
    const plat::String id = plat::IntToStr(FIds++);
    TQzSVGWriter def(256);
    def.s(u"<defs><clipPath id=\"").s(id).s(u"\"><path");
    // SVG clips by the nonzero rule unless told otherwise, so only an even-odd path needs the
    // attribute.
    if (!ClipPath->FillModeWinding())
        def.s(u" clip-rule=\"evenodd\"");
    def.s(u" d=\"").s(EscapeAttributeValue(ClipPath->AsString())).s(u"\"/></clipPath></defs>");
    OpenGroup(u"clip-path=\"url(#" + id + u")\"", def.AsString());
}

void TQzSVGCanvas::DrawShadow(TQzPath* Path, const TQzShadowProps& Props)
{
    const plat::TRectF& R = Props.R;
    if (R.Width() <= 0 || R.Height() <= 0 || Props.Opacity == 0)
        return;
    // The box's outline as path data: its own path (corners of their own),
    // else the box with its one radius.
    plat::String box;
    if (Path)
        box = Path->AsString();
    else {
        TQzSVGWriter d(256);
        // Held to half the shorter side, as larger corners would overlap: a radius of 30 on a box
        // of 100 by 20 becomes 10. Below half a unit the corners are drawn square.
        const double r = std::min<double>({ Props.MaxBorderRadius, R.Width() / 2, R.Height() / 2 });
        if (r < 0.5)
            d.Move(R.Left, R.Top).h(R.Right).V(R.Bottom).h(R.Left).Z();
        else {
            d.Move(R.Left + r, R.Top).h(R.Right - r).Arc(r, r, 0, false, true, R.Right, R.Top + r);
            d.V(R.Bottom - r).Arc(r, r, 0, false, true, R.Right - r, R.Bottom);
            d.h(R.Left + r).Arc(r, r, 0, false, true, R.Left, R.Bottom - r);
            d.V(R.Top + r).Arc(r, r, 0, false, true, R.Left + r, R.Top).Z();
        }
        box = d.AsString();
    }
    const plat::String id = plat::IntToStr(FIds++);
    // CSS's blur radius is twice the deviation of the Gaussian; the filter
    // region holds three deviations beyond the box and its offsets.
    const double reach = 1.5 * Props.Blur + std::fabs(Props.HOffset) + std::fabs(Props.VOffset) + 1;
    const double x0 = R.Left - reach, y0 = R.Top - reach, w0 = R.Width() + 2 * reach, h0 = R.Height() + 2 * reach;
    TQzSVGWriter& w = W();
    w.s(u"<defs><filter id=\"s").s(id).s(u"\" filterUnits=\"userSpaceOnUse\" x=\"").F(x0 - reach).s(u"\" y=\"");
    w.F(y0 - reach).s(u"\" width=\"").F(w0 + 2 * reach).s(u"\" height=\"").F(h0 + 2 * reach).s(u"\">");
    w.s(u"<feGaussianBlur stdDeviation=\"").F(Props.Blur / 2).s(u"\"/></filter>");
    // Inset: drawn inside the box alone; outer without a background of the
    // box's own: drawn around it alone.
    const bool clipped = Props.Inset || !Props.HasBackground;
    if (clipped) {
        w.s(u"<clipPath id=\"c").s(id).s(u"\"><path");
        if (!Props.Inset)
            w.s(u" clip-rule=\"evenodd\"");
        // For an outer shadow the surrounding rectangle and the box share one path, and the
        // even-odd rule leaves the area between them, which keeps the shadow out of the box. An
        // inset shadow is clipped by the box alone.
        w.s(u" d=\"");
        if (!Props.Inset)
            w.Move(x0, y0).h(x0 + w0).V(y0 + h0).h(x0).Z();
        w.s(EscapeAttributeValue(box)).s(u"\"/></clipPath>");
    }
    w.s(u"</defs>");
    if (clipped)
        w.s(u"<g clip-path=\"url(#c").s(id).s(u")\">");
    // Opacity and the colour's alpha each run from 0 to 255 and multiply: 128 with an alpha of 128
    // gives about 0.25.
    w.s(u"<path fill=\"").Color(Props.Color | 0xFF000000u).s(u"\" fill-opacity=\"");
    w.F(double(Props.Opacity) / 255 * double(Props.Color >> 24) / 255).s(u"\"");
    if (Props.Inset)
        w.s(u" fill-rule=\"evenodd\"");
    w.s(u" transform=\"translate(").F(Props.HOffset).s(u" ").F(Props.VOffset).s(u")\"");
    if (Props.Blur >= 0.1f)
        w.s(u" filter=\"url(#s").s(id).s(u")\"");
    // The inset frame's outer edge is blurred as well, but it lies two reaches from the box before
    // the offset, too far away for that fading to show inside.
    w.s(u" d=\"");
    // Inset: everything but the moved box casts the shadow.
    if (Props.Inset)
        w.Move(x0 - reach, y0 - reach).h(x0 + w0 + reach).V(y0 + h0 + reach).h(x0 - reach).Z();
    w.s(EscapeAttributeValue(box)).s(u"\"/>");
    if (clipped)
        w.s(u"</g>");
}

// ---- Drawing ----

void TQzSVGCanvas::DrawLine(TQzPen* Pen, float x1, float y1, float x2, float y2)
{
    W().s(u"<line x1=\"").F(x1).s(u"\" y1=\"").F(y1).s(u"\" x2=\"").F(x2).s(u"\" y2=\"").F(y2).s(u"\"");
    W().Stroke(*Pen).s(u"/>");
}

void TQzSVGCanvas::DrawRectangle(TQzPen* Pen, float X, float Y, float w, float h)
{
    // SVG fills shapes with black by default, so an outline has to say that it has no fill.
    W().s(u"<rect fill=\"none\" x=\"").F(X).s(u"\" y=\"").F(Y).s(u"\" width=\"").F(w).s(u"\" height=\"").F(h);
    W().s(u"\"").Stroke(*Pen).s(u"/>");
}

void TQzSVGCanvas::FillRectangle(TQzBrush* Brush, float X, float Y, float w, float h)
{
    // A gradient's definition must stand ahead of the element, so FillAttribute runs before the
    // rectangle's tag is begun. The other filling methods keep the same order.
    if (IsGradient(Brush)) {
        const plat::String fill = FillAttribute(Brush);
        W().s(u"<rect x=\"").F(X).s(u"\" y=\"").F(Y).s(u"\" width=\"").F(w).s(u"\" height=\"").F(h);
        W().s(u"\" ").s(fill).s(u"/>");
        return;
    }
    W().s(u"<rect x=\"").F(X).s(u"\" y=\"").F(Y).s(u"\" width=\"").F(w).s(u"\" height=\"").F(h);
    W().s(u"\" fill=\"").Color(Brush->Color()).s(u"\"/>");
}

void TQzSVGCanvas::RoundRect(TQzPen* Pen, const plat::TRectF& R, float RadiusX, float RadiusY)
{
    W().s(u"<rect fill=\"none\" x=\"").F(R.Left).s(u"\" y=\"").F(R.Top).s(u"\" width=\"").F(R.Width());
    W().s(u"\" height=\"").F(R.Height()).s(u"\" rx=\"").F(RadiusX).s(u"\" ry=\"").F(RadiusY).s(u"\"");
    W().Stroke(*Pen).s(u"/>");
}

void TQzSVGCanvas::FillRoundRect(TQzBrush* Brush, const plat::TRectF& R, float RadiusX, float RadiusY)
{
    if (IsGradient(Brush)) {
        const plat::String fill = FillAttribute(Brush);
        W().s(u"<rect ").s(fill).s(u" stroke=\"none\" x=\"").F(R.Left).s(u"\" y=\"").F(R.Top);
        W().s(u"\" width=\"").F(R.Width()).s(u"\" height=\"").F(R.Height());
        W().s(u"\" rx=\"").F(RadiusX).s(u"\" ry=\"").F(RadiusY).s(u"\"/>");
        return;
    }
    W().s(u"<rect fill=\"").Color(Brush->Color()).s(u"\" stroke=\"none\" x=\"").F(R.Left).s(u"\" y=\"").F(R.Top);
    W().s(u"\" width=\"").F(R.Width()).s(u"\" height=\"").F(R.Height());
    W().s(u"\" rx=\"").F(RadiusX).s(u"\" ry=\"").F(RadiusY).s(u"\"/>");
}

void TQzSVGCanvas::DrawEllipse(TQzPen* Pen, float X, float Y, float w, float h)
{
    // SVG wants the centre and the radii while the caller gives the bounding box: X 10 with w 40
    // becomes cx 30 and rx 20.
    W().s(u"<ellipse cx=\"").F(X + w / 2.0).s(u"\" cy=\"").F(Y + h / 2.0).s(u"\" rx=\"").F(w / 2.0);
    W().s(u"\" ry=\"").F(h / 2.0).s(u"\" fill=\"none\"").Stroke(*Pen).s(u"/>");
}

void TQzSVGCanvas::FillEllipse(TQzBrush* Brush, float X, float Y, float w, float h)
{
    if (IsGradient(Brush)) {
        const plat::String fill = FillAttribute(Brush);
        W().s(u"<ellipse cx=\"").F(X + w / 2.0).s(u"\" cy=\"").F(Y + h / 2.0).s(u"\" rx=\"").F(w / 2.0);
        W().s(u"\" ry=\"").F(h / 2.0).s(u"\" ").s(fill).s(u"/>");
        return;
    }
    W().s(u"<ellipse cx=\"").F(X + w / 2.0).s(u"\" cy=\"").F(Y + h / 2.0).s(u"\" rx=\"").F(w / 2.0);
    W().s(u"\" ry=\"").F(h / 2.0).s(u"\" fill=\"").Color(Brush->Color()).s(u"\"/>");
}

void TQzSVGCanvas::DrawPath(TQzPen* Pen, TQzPath* Path)
{
    W().StrokePath(*Path, *Pen);
}

void TQzSVGCanvas::FillPath(TQzBrush* Brush, TQzPath* Path)
{
    if (IsGradient(Brush)) {
        const plat::String fill = FillAttribute(Brush);
        W().BeginPath(0, 0, 0, {}, false, fill).s(EscapeAttributeValue(Path->AsString())).EndPath();
        return;
    }
    W().Path(*Path, Brush->Color(), 0, 0);
}

void TQzSVGCanvas::DrawImage(TQzImage* Image, const plat::TRectF& R, float)
{
    if (!Image)
        return;
    plat::String href;
    // An image with a Url is referenced and its bytes are not embedded. Otherwise its source goes
    // in as a base64 data URI, and an image that has neither, or whose bytes are empty, leaves no
    // markup.
    if (!Image->Url.empty())
        href = Attribute(Image->Url);
    else if (Image->GetStream()) {
        const TQzBytes bytes = Image->AsBytes();
        if (bytes.empty())
            return;
        href = plat::String(u"data:") + MediaType(bytes) + u";base64," + FastBase64Encode(bytes);
    } else
        return;
    W().s(u"<image x=\"").F(R.Left).s(u"\" y=\"").F(R.Top).s(u"\"");
    // A zero side is left out rather than written, since SVG does not render an image whose width
    // or height is 0.
    if (R.Width() != 0)
        W().s(u" width=\"").F(R.Width()).s(u"\"");
    if (R.Height() != 0)
        W().s(u" height=\"").F(R.Height()).s(u"\"");
    W().s(u" xlink:href=\"").s(href).s(u"\"/>");
}

void TQzSVGCanvas::DrawString(plat::StringView s, const plat::TRectF& R, TQzFont* Font, const TQzTextStyle& TextStyle,
    int32_t AFirstChar, int32_t ALength)
{
    const TQzFontStyles style = Font->Style();
    TCSSStyleSet css;
    css.SetValue(u"font-family", Font->RealName);
    css.SetValue(u"font-size", FloatToStrDigits(Font->Height(), 2) + u"px");
    css.SetValue(u"fill", ARGBToHTMLColor(TextStyle.Color));
    if (style.Contains(TQzFontStyle::qfsBold))
        css.SetValue(u"font-weight", u"bold");
    if (style.Contains(TQzFontStyle::qfsItalic))
        css.SetValue(u"font-style", u"italic");

    // SVG places text by its baseline, so the ascent is added to the top: 100 with an ascent of 12
    // gives 112.
    W().s(u"<text x=\"").F(R.Left).s(u"\" y=\"").F(double(R.Top) + Font->Ascent).s(u"\"");
    for (int i = 0; i < FCustomAttributes->Count(); ++i)
        W().s(u" ")
            .s(FCustomAttributes->Names(i))
            .s(u"=\"")
            .s(Attribute(FCustomAttributes->ValueFromIndex(i)))
            .s(u"\"");
    // These attributes are meant for one text; left in place, an id would be repeated on the next.
    FCustomAttributes->Clear();

    plat::String className;
    // The order matters: font and fill are in css by now and take part in the class, while
    // decoration and writing mode are set afterwards and reach the element through its style
    // attribute.
    FIndexer->IndexStyle(css, className);
    if (!className.empty())
        W().s(u" class=\"").s(className).s(u"\"");

    const bool underline = style.Contains(TQzFontStyle::qfsUnderline);
    const bool strikeOut = style.Contains(TQzFontStyle::qfsStrikeOut);
    if (underline || strikeOut)
        css.SetValue(u"text-decoration",
            underline && strikeOut ? u"underline line-through"
                : underline        ? u"underline"
                                   : u"line-through");
    if (const char16_t* mode = WritingModeName(TextStyle.WritingMode))
        css.SetValue(u"writing-mode", mode);
    const plat::String cssText = css.AsString();
    if (!cssText.empty())
        W().s(u" style=\"").s(Attribute(cssText)).s(u"\"");

    // The range is cut out before escaping, because escaping changes the number of characters.
    W().s(u">").s(TextContent(canvasdetail::Chars(s, AFirstChar, ALength))).s(u"</text>\r\n");
}

void TQzSVGCanvas::BeginLink(const plat::String& Href, const plat::String& Title)
{
    // The tag stays open until EndLink, and what is drawn in between becomes the link's content,
    // so the two calls must come in pairs.
    W().s(u"<a href=\"").s(Attribute(Href)).s(u"\" title=\"").s(Attribute(Title)).s(u"\">");
}

void TQzSVGCanvas::EndLink()
{
    W().s(u"</a>");
}

void TQzSVGCanvas::DrawLink(const plat::TRectF&, const plat::String& Href, bool IsAnchor)
{
    // Only anchors are handled here: the name waits in FCustomAttributes until the next DrawString
    // writes it on its text as an id.
    if (!IsAnchor)
        return;
    // A name that no text has taken yet keeps its place as an empty element.
    const plat::String pending = FCustomAttributes->Values(u"id");
    if (!pending.empty())
        W().s(u"<a id=\"").s(Attribute(pending)).s(u"\"></a>");
    FCustomAttributes->SetValue(u"id", Href);
}

plat::String TQzSVGCanvas::Style() const
{
    // Pages name these styles by class only and EndScene does not add them, so this text has to
    // accompany the pages. It covers the scenes drawn so far, not just the last.
    return FIndexer->AsString();
}

} // namespace qz
