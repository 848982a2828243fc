// The shapes, outlines, form controls and text shadows the base canvas
// builds from paths and strings.

#include <algorithm>

#include "qzcanvas/canvas/canvas.h"

namespace qz {

// Like the other simple shapes here, this builds a path of the back end's class and leaves the
// painting to DrawPath or FillPath, so a back end that implements those two gets the shapes as
// well.
void TQzCanvas::DrawLine(TQzPen* Pen, float x1, float y1, float x2, float y2)
{
    std::unique_ptr<TQzPath> path = NewPath();
    path->AddLine(x1, y1, x2, y2);
    DrawPath(Pen, path.get());
}

void TQzCanvas::DrawArc(TQzPen* Pen, float X, float Y, float w, float h, float StartAngle, float SweepAngle)
{
    std::unique_ptr<TQzPath> path = NewPath();
    path->AddArc(X, Y, w, h, StartAngle, SweepAngle, 1.0f);
    DrawPath(Pen, path.get());
}

void TQzCanvas::FillEllipse(TQzBrush* Brush, float X, float Y, float w, float h)
{
    std::unique_ptr<TQzPath> path = NewPath();
    // The arc stops 0.1 degree short of a full turn, and CloseFigure joins the gap with a straight
    // edge.
    path->AddArc(X, Y, w, h, 0, 359.9f, 1.0f);
    path->CloseFigure();
    FillPath(Brush, path.get());
}

void TQzCanvas::DrawEllipse(TQzPen* Pen, float X, float Y, float w, float h)
{
    std::unique_ptr<TQzPath> path = NewPath();
    path->AddArc(X, Y, w, h, 0, 360, 1.0f);
    path->CloseFigure();
    DrawPath(Pen, path.get());
}

void TQzCanvas::FillRectangle(TQzBrush* Brush, float X, float Y, float w, float h)
{
    std::unique_ptr<TQzPath> path = NewPath();
    path->AddRectangle(X, Y, w, h);
    FillPath(Brush, path.get());
}

void TQzCanvas::DrawRectangle(TQzPen* Pen, float X, float Y, float w, float h)
{
    std::unique_ptr<TQzPath> path = NewPath();
    path->AddRectangle(X, Y, w, h);
    DrawPath(Pen, path.get());
}

void TQzCanvas::FillRectangle(TQzBrush* Brush, const plat::TRectF& R)
{
    FillRectangle(Brush, R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top);
}

void TQzCanvas::DrawRectangle(TQzPen* Pen, const plat::TRectF& R)
{
    DrawRectangle(Pen, R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top);
}

void TQzCanvas::FillRoundRect(TQzBrush* Brush, const plat::TRectF& R, float RadiusX, float RadiusY)
{
    // Both radii must be zero within SameSingle's tolerance; if just one is, the rounded path is
    // still built.
    if (SameSingle(RadiusX, 0) && SameSingle(RadiusY, 0)) {
        FillRectangle(Brush, R);
        return;
    }
    std::unique_ptr<TQzPath> path = NewPath();
    path->AddRoundRect(R, RadiusX, RadiusY);
    FillPath(Brush, path.get());
}

// Strokes the outline as four arcs and four lines, clockwise from the top left corner, each a
// separate drawing call. Pen must not be null, as its width is read first.
void TQzCanvas::RoundRect(TQzPen* Pen, const plat::TRectF& R, float RadiusX, float RadiusY)
{
    const float w = Pen->Width(), h = w / 2;
    const float W = R.Right - R.Left, H = R.Bottom - R.Top;
    const float rx = RadiusX, ry = RadiusY;
    const float cw = std::min(2 * rx, W), ch = std::min(2 * ry, H);
    // The box of the stroke's centre line.
    const float L = R.Left + h, T = R.Top + h, Rt = R.Right - h, B = R.Bottom - h;
    // When the corner arcs would meet across the width, an ellipse replaces the eight pieces. With
    // R 20 wide and a pen of 2, the centre line spans 1..19, so a radius of 9 is enough: 18 >= 18.
    if (2 * rx >= Rt - L && ry >= 0) {
        DrawEllipse(Pen, R.Left, R.Top, W, H);
        return;
    }
    // The arcs overlap the straight pieces by the pen width in degrees.
    const float sweep = 90 + 2 * w;
    const float m = (L + Rt) / 2;
    // With a pen of 1 this arc runs from 179 through 92 degrees to 271, one degree past the
    // quarter turn at both ends, which hides gaps at the joins with the lines.
    DrawArc(Pen, L - h, T - h, cw, ch, 180 - w, sweep);
    DrawLine(Pen, std::min(L + rx, m), T, std::max(m, Rt - rx), T);
    DrawArc(Pen, Rt - cw - h, T - h, cw, ch, 270 - w, sweep);
    DrawLine(Pen, Rt, T + ry, Rt, B - ry);
    DrawArc(Pen, Rt - cw - h, B - ch - h, cw, ch, 360 - w, sweep);
    DrawLine(Pen, Rt - rx, B, L + rx, B);
    DrawArc(Pen, L - h, B - ch - h, cw, ch, 90 - w, sweep);
    DrawLine(Pen, L, T + ry, L, B - ry);
}

namespace {

// Disabled takes precedence over HOver, and black remains when neither is set. The pen comes from
// the canvas class's own pen class, so it suits the back end that will draw with it.
std::unique_ptr<TQzPen> ControlPen(TQzCanvasClass cls, bool HOver, bool Disabled)
{
    std::unique_ptr<TQzPen> pen = cls->PenClass()->Create(0xFF000000, 1.0f);
    if (Disabled)
        pen->SetColor(0xFFAAAAAA);
    else if (HOver)
        pen->SetColor(0xFF000050);
    return pen;
}

} // namespace

void TQzCanvas::DrawCheck(const plat::TRectF& R, int32_t, bool Checked, bool, bool HOver, bool Disabled)
{
    std::unique_ptr<TQzPen> pen = ControlPen(ClassType(), HOver, Disabled);
    const float W = R.Right - R.Left, H = R.Bottom - R.Top;
    DrawRectangle(pen.get(), R.Left + 1, R.Top + 1, W - 2, H - 2);
    if (Checked) {
        // Widened after the box is drawn, so the frame keeps its one pixel line and the tick alone
        // is thicker.
        pen->SetWidth(2.0f);
        // The tick uses fixed pixel distances instead of scaling with R. In a 13 x 13 box at the
        // origin it runs (4, 5), (6, 8), (11, 3).
        DrawLine(pen.get(), R.Left + 4, R.Bottom - 8, R.Left + 6, R.Bottom - 5);
        DrawLine(pen.get(), R.Left + 6, R.Bottom - 5, R.Left + 11, R.Top + 3);
    }
}

void TQzCanvas::DrawRadio(const plat::TRectF& R, int32_t, bool Checked, bool, bool HOver, bool Disabled)
{
    std::unique_ptr<TQzPen> pen = ControlPen(ClassType(), HOver, Disabled);
    std::unique_ptr<TQzBrush> brush = ClassType()->BrushClass()->Create(0xFF000000);
    const float W = R.Right - R.Left, H = R.Bottom - R.Top;
    // The ring and the dot share a centre: for a width of 13 the ring spans 0..10 and the dot
    // 3..7, both around 5. The dot needs a box larger than 9 in each direction to have any size.
    DrawEllipse(pen.get(), R.Left, R.Top, W - 3, H - 3);
    if (Checked)
        FillEllipse(brush.get(), R.Left + 3, R.Top + 3, W - 9, H - 9);
}

void TQzCanvas::DrawButton(const plat::TRectF& R, int32_t, bool, bool Active, bool HOver, bool)
{
    std::unique_ptr<TQzPen> pen = ClassType()->PenClass()->Create(Active ? 0xFF505090 : 0xFF909090, 1.0f);
    std::unique_ptr<TQzBrush> brush = ClassType()->BrushClass()->CreateGradient(R, 0, 0, 1.0f, R);
    // Active and HOver share the lighter top colour; for the bottom colour Active is tested first
    // and wins when both are set.
    const uint32_t top = Active || HOver ? 0xFFE3F9FF : 0xFFEEEEEE;
    const uint32_t bottom = Active ? 0xFFA5D0E5 : HOver ? 0xFFBADFF0 : 0xFFDDDDDD;
    // Two stops at 0.5 make a hard step in the middle, so the button shows two flat halves instead
    // of a smooth blend.
    brush->SetGradientColors({ 0, 0.5f, 0.5f, 1.0f }, { top, top, bottom, bottom });
    // The fill goes first so that it does not cover the inner part of the outline.
    FillRoundRect(brush.get(), R, 5, 5);
    RoundRect(pen.get(), R, 5, 5);
}

void TQzCanvas::DrawWavyLine(float x1, float y1, float x2, float, TQzPen* Pen)
{
    std::unique_ptr<TQzPath> path = NewPath();
    path->MoveTo(x1, y1 + 1);
    // Each pass draws one wave 6 wide, up for 3 and down for 3. From 0 to 10 the points lie at 0,
    // 3, 6 and 9; the next start, 12, is past the end and stops the loop. The min keeps a peak
    // from passing x2: with an end of 8 the last point is at 8.
    while (x2 > x1) {
        path->LineTo(std::min(x1 + 3, x2), y1 - 1);
        x1 += 6;
        if (x2 > x1)
            path->LineTo(x1, y1 + 1);
    }
    DrawPath(Pen, path.get());
}

void TQzCanvas::DrawTextShadow(plat::StringView s, const plat::TRectF& R, const TQzTextStyle& TextStyle, TQzFont* Font,
    float HOffset, float VOffset, float, uint32_t ShadowColor)
{
    // A copy is recoloured, so the caller's style still holds the real colour for the second pass.
    TQzTextStyle shadow = TextStyle;
    shadow.Color = ShadowColor;
    const int32_t length = int32_t(s.size());
    const plat::TRectF shifted(R.Left + HOffset, R.Top + VOffset, R.Right + HOffset, R.Bottom + VOffset);
    // The shadow is drawn before the text so that the text lies on top where they overlap. The box
    // moves without changing size, so both passes have the same room for layout. Characters count
    // from 1, so 1 and length cover the whole string.
    DrawString(s, shifted, Font, shadow, 1, length);
    DrawString(s, R, Font, TextStyle, 1, length);
}

} // namespace qz
