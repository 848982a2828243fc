// The box effects every painter shares: the two rounded-rectangle paths
// (the outer edge of borders and shadows, the inner edge of clips and
// backgrounds), the box shadow and the filter blur.

#include <algorithm>
#include <cmath>

#include "htmlcss/parse/csstoken.h"
#include "htmldraw/document/document.h"
#include "htmldraw/element/element.h"
#include "htmldraw/layout/layoutkinds.h"
#include "htmldraw/paint/corners_p.h"
#include "qzcanvas/canvas/canvas.h"
#include "qzcanvas/paint/shadow.h"
#include "qzutils/colorutils.h"

namespace qz {

namespace {

using layout::Moved;

// Builds the rounded outlines of a box and hands them to the canvas for its blur and shadow. Both
// path builders read the style's four corner radii and take the simplest shape that fits: a plain
// rectangle, one rounded rectangle, or else lines and arcs walked clockwise from the top left. The
// blur uses the padding path; the shadow uses the outer path, and only where one radius does not
// describe the box. The shadow also reads CalculatedOpacity, which TElement::Draw sets before the
// box is painted.
struct TCornerRadii {
    float X[4] = {}, Y[4] = {}; // top-left, top-right, bottom-right, bottom-left
};

TCornerRadii CornerRadii(TBaseElementStyle& S)
{
    TCornerRadii c;
    for (int i = 0; i < 4; ++i)
        paint::CornerRadiusPx(S, i, c.X[i], c.Y[i]);
    return c;
}

} // namespace

// An empty or inverted R gets the path back with no figure added.
std::unique_ptr<TQzPath> TElement::CreateRadiusPath(const plat::TRectF& R, bool AForClip)
{
    std::unique_ptr<TQzPath> P = Document->CanvasClass()->PathClass()->Create(AForClip);
    P->SetFillModeWinding(true);
    const float W = R.Right - R.Left, H = R.Bottom - R.Top;
    if (W <= 0 || H <= 0)
        return P;
    // No radius may pass half the shorter side, so neighbouring arcs cannot overlap: a 100 by 40
    // box with radii of 30 has M = 20, and each corner takes 20.
    const float M = std::min(W, H) / 2;
    TBaseElementStyle& s = *Style();
    if (s.BorderOneRadius(0, 0, M)) {
        P->AddRectangle(R);
        return P;
    }
    float RX = 0, RY = 0;
    s.MaxBorderRadiusXY(RX, RY);
    RX = std::min(RX, M);
    RY = std::min(RY, M);
    if (s.BorderOneRadius(RX, RY, M)) {
        P->AddRoundRect(R.Left, R.Top, W, H, RX, RY);
        return P;
    }
    const TCornerRadii c = CornerRadii(s);
    // Once the corners differ, only the X radii count, so each arc is a quarter circle.
    const float a = std::min(c.X[0], M), b = std::min(c.X[1], M), cr = std::min(c.X[2], M),
                d = std::min(c.X[3], M);
    P->StartFigure();
    // Each line stops where the next arc starts. AddArc takes the box of the whole ellipse, a
    // start angle and a sweep, with 0 at the right and 90 at the bottom. A zero radius skips its
    // arc, and the two lines meet in a sharp corner.
    P->AddLine(R.Left + a, R.Top, R.Right - b, R.Top);
    if (b > 0)
        P->AddArc(R.Right - 2 * b, R.Top, 2 * b, 2 * b, 270, 90, 1);
    P->LineTo(R.Right, R.Bottom - cr);
    if (cr > 0)
        P->AddArc(R.Right - 2 * cr, R.Bottom - 2 * cr, 2 * cr, 2 * cr, 0, 90, 1);
    P->LineTo(R.Left + d, R.Bottom);
    if (d > 0)
        P->AddArc(R.Left, R.Bottom - 2 * d, 2 * d, 2 * d, 90, 90, 1);
    P->LineTo(R.Left, R.Top + a);
    if (a > 0)
        P->AddArc(R.Left, R.Top, 2 * a, 2 * a, 180, 90, 1);
    P->CloseFigure();
    return P;
}

std::unique_ptr<TQzPath> TElement::CreatePaddingRadiusPath(const plat::TRectF& R)
{
    std::unique_ptr<TQzPath> P = Document->CanvasClass()->PathClass()->Create(false);
    P->SetFillModeWinding(true);
    const float W = R.Right - R.Left, H = R.Bottom - R.Top;
    const float M = std::min(W, H) / 2;
    TBaseElementStyle& s = *Style();
    if (s.BorderOneRadius(0, 0, M)) {
        P->AddRectangle(R);
        return P;
    }
    TCornerRadii c = CornerRadii(s);
    // X and Y radii stay apart here, so corners may be elliptical: X is capped by the width, Y by
    // the height.
    for (int i = 0; i < 4; ++i) {
        c.X[i] = std::min(c.X[i], W);
        c.Y[i] = std::min(c.Y[i], H);
    }
    if (s.BorderOneRadius(c.X[0], c.Y[0], M)) {
        // A rounded rectangle takes at most half of each side: radii of 60 in a 100 by 40 box
        // leave the loop as 60 and 40 and are drawn as 50 and 20.
        P->AddRoundRect(R, std::min(W / 2, c.X[0]), std::min(H / 2, c.Y[0]));
        return P;
    }
    const float Rt = R.Right - 1, B = R.Bottom - 1;
    const float ax = c.X[0], ay = c.Y[0], bx = c.X[1], by = c.Y[1], cx = c.X[2], cy = c.Y[2], dx = c.X[3],
                dy = c.Y[3];
    P->AddLine(R.Left + ax, R.Top, Rt - bx, R.Top);
    if (bx > 0)
        P->AddArc(Rt - 2 * bx, R.Top, 2 * bx, 2 * by, 270, 90, 1);
    P->LineTo(Rt, B - cy);
    if (cx > 0)
        P->AddArc(Rt - 2 * cx, B - 2 * cy, 2 * cx, 2 * cy, 360, 90, 1);
    P->LineTo(R.Left + dx, B);
    if (dx > 0)
        P->AddArc(R.Left, B - 2 * dy, 2 * dx, 2 * dy, 90, 90, 1);
    P->LineTo(R.Left, R.Top + ay);
    if (ax > 0)
        P->AddArc(R.Left, R.Top, 2 * ax, 2 * ay, 180, 90, 1);
    return P;
}

void TElement::DrawFilterBlur(const TQzDrawInfo& DI)
{
    // Only a filter that starts with the blur function is drawn; the size test keeps Tokens[2],
    // the radius, in range.
    const PCSSValue E = Style()->Filter();
    if (!E || E->Tokens.size() < 3 || !E->Tokens[0].IsFunction(u"blur"))
        return;
    // The unit is not applied: a blur of 4px has the radius 4.
    const float radius = E->Tokens[2].AsFloat();
    const plat::TRectF R = Moved(BorderRect(), DI.CX, DI.CY);
    std::unique_ptr<TQzPath> P = CreatePaddingRadiusPath(R);
    Document->Surface->BlurRect(R, P.get(), radius);
}

void TElement::DrawBoxShadow(const TQzDrawInfo& DI, TElementShadow& Shadow)
{
    TElementStyle& s = *Style();
    if (s.NoShadow())
        return;
    TQzDocument& doc = *Document;
    plat::TRectF R = Moved(BorderRect(), DI.CX, DI.CY);
    if (Tag() == u"body")
        R = Moved(doc.BorderRect(), DI.CX, DI.CY);
    // Without double buffering, an element that is its own container takes the whole view from
    // 0,0, and the offset added above no longer counts.
    if (!doc.DoubleBuffered && Container() == this)
        R = { 0, 0, float(std::lround(doc.ViewRect.Right - doc.ViewRect.Left)),
            float(std::lround(doc.ViewRect.Bottom - doc.ViewRect.Top)) };
    if (R.Right - R.Left < 2 || R.Bottom - R.Top < 2)
        return;
    // On paged output a box in the flow starts no higher than the document's TopDelta; floats and
    // out-of-flow boxes keep their top.
    if (doc.Paged && !layout::OutOfFlowPosition(s.Position()) && s.Float() == fNone)
        R.Top = std::max(R.Top, float(std::lround(doc.TopDelta())));

    const int maxRadius = s.MaxBorderRadius();
    const float limited = std::min({ float(maxRadius), (R.Bottom - R.Top) / 2, (R.Right - R.Left) / 2 });
    TQzShadowProps props;
    // The shadow's opacity and the element's multiply into one alpha byte: 0.5 and 0.5 give 63.75,
    // rounded to 64. The clamp keeps larger products from wrapping in the cast.
    props.Init(R, limited, s.BorderOneRadius(float(maxRadius), float(maxRadius), 1000), Shadow.X.AsPixels(),
        Shadow.Y.AsPixels(), Shadow.Blur.AsPixels(), Shadow.Color,
        uint8_t(std::clamp(std::lround(Shadow.Opacity * s.CalculatedOpacity * 255), 0L, 255L)), Shadow.Inset);
    const uint32_t background = s.BackgroundColor();
    props.BackgroundColor = ScaleAlpha(background, s.CalculatedOpacity);
    // The background counts only if it covers fully: an alpha byte of 0xFF and an opacity of
    // exactly 1.
    props.HasBackground = s.BackgroundPresent() && (background >> 24) == 0xFF && s.CalculatedOpacity == 1;
    if (props.OneBorderRadius) {
        doc.Surface->DrawShadow(nullptr, props);
        return;
    }
    std::unique_ptr<TQzPath> P = CreateRadiusPath(R, false);
    doc.Surface->DrawShadow(P.get(), props);
}

} // namespace qz
