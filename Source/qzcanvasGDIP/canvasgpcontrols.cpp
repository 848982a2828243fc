// Form controls of the fallback canvas: each is drawn into a transparent
// bitmap of its own, in the look of the platform's theme or of its classic
// controls, and the bitmap is drawn through the matrix. Our own drawing
// stands in for the platform's visual styles, which are always on.

#include <cmath>

#include "qzcanvasGDIP/canvasgp.h"

namespace qz {

namespace {

int32_t RoundEven(double x)
{
    return int32_t(std::nearbyint(x));
}

// A classic, sunken check box or radio button over the bitmap's area: a
// white face (grey while pushed) inside a two-pixel edge, dark above and
// to the left, light below and to the right; the mark black, grey when
// inactive.
void PaintClassicGlyph(plat::TBitmap32& B, bool Radio, TGPFrameFlags Flags)
{
    const bool pushed = Flags.Contains(TGPFrameFlag::Pushed), inactive = Flags.Contains(TGPFrameFlag::Inactive);
    const double w = B.Width(), h = B.Height(), s = std::min(w, h), x = (w - s) / 2, y = (h - s) / 2;
    plat::TDrawContext dc(B);
    dc.SetAntialias(Radio);
    const auto shape = [&](double inset) {
        plat::TDrawPath p;
        if (Radio)
            p.Ellipse(w / 2, h / 2, s / 2 - inset, s / 2 - inset);
        else
            p.Rectangle(x + inset, y + inset, s - 2 * inset, s - 2 * inset);
        return p;
    };
    const auto edge = [&](double inset, uint32_t topLeft, uint32_t bottomRight) {
        // The upper-left half in one colour, the lower-right in the other.
        dc.Save();
        plat::TDrawPath half;
        half.MoveTo(0, 0);
        half.LineTo(w, 0);
        half.LineTo(0, h);
        half.Close();
        dc.Fill(shape(inset), plat::TDrawPaint::Solid(bottomRight));
        dc.ClipPath(half, plat::TFillRule::Winding);
        dc.Fill(shape(inset), plat::TDrawPaint::Solid(topLeft));
        dc.Restore();
    };
    edge(0, 0xFF808080u, 0xFFFFFFFFu);
    edge(1, 0xFF404040u, 0xFFD4D0C8u);
    dc.Fill(shape(2), plat::TDrawPaint::Solid(pushed || inactive ? 0xFFD4D0C8u : 0xFFFFFFFFu));
    if (!Flags.Contains(TGPFrameFlag::Checked))
        return;
    const uint32_t mark = inactive ? 0xFF808080u : 0xFF000000u;
    if (Radio) {
        plat::TDrawPath dot;
        dot.Ellipse(w / 2, h / 2, s / 6, s / 6);
        dc.Fill(dot, plat::TDrawPaint::Solid(mark));
        return;
    }
    plat::TDrawPath tick;
    tick.MoveTo(x + s * 0.25, y + s * 0.45);
    tick.LineTo(x + s * 0.42, y + s * 0.62);
    tick.LineTo(x + s * 0.75, y + s * 0.29);
    plat::TStrokeStyle st;
    st.Width = std::max(2.0, s / 6);
    dc.Stroke(tick, plat::TDrawPaint::Solid(mark), st);
}

// A themed push button over the bitmap's area: a rounded face in the
// state's colours.
void PaintButtonGlyph(plat::TBitmap32& B, TGPThemeState State)
{
    struct TLook {
        uint32_t Top, Bottom, Frame;
    };
    static constexpr TLook looks[] = {
        { 0xFFEEEEEEu, 0xFFDDDDDDu, 0xFF909090u }, // normal
        { 0xFFE3F9FFu, 0xFFBADFF0u, 0xFF3C7FB1u }, // hot
        { 0xFFE3F9FFu, 0xFFA5D0E5u, 0xFF505090u }, // pressed
        { 0xFFF4F4F4u, 0xFFF4F4F4u, 0xFFADB2B5u }, // disabled
    };
    const TLook& look = looks[size_t(State)];
    const double w = B.Width(), h = B.Height();
    plat::TDrawContext dc(B);
    plat::TDrawPath face;
    face.RoundedRectangle(0.5, 0.5, w - 1, h - 1, 3, 3);
    dc.Fill(face, plat::TDrawPaint::Linear(0, 0, 0, h, { { 0, look.Top }, { 0.5, look.Top }, { 0.5, look.Bottom },
                                                              { 1, look.Bottom } }));
    plat::TStrokeStyle st;
    st.Width = 1;
    dc.Stroke(face, plat::TDrawPaint::Solid(look.Frame), st);
}

// The glyph of Glyph's size painted into B at (1, 1) or (0, 0).
void Place(plat::TBitmap32& B, const plat::TBitmap32& Glyph, int32_t At)
{
    B.CopyRect(Glyph, 0, 0, Glyph.Width(), Glyph.Height(), At, At);
}

} // namespace

TGPThemeState GPThemeState(bool Active, bool HOver, bool Disabled)
{
    return Disabled ? TGPThemeState::Disabled
        : Active    ? TGPThemeState::Pressed
        : HOver     ? TGPThemeState::Hot
                    : TGPThemeState::Normal;
}

TGPFrameFlags GPFrameFlags(bool Checked, bool Active, bool HOver, bool Disabled)
{
    TGPFrameFlags f;
    if (Checked)
        f.Include(TGPFrameFlag::Checked).Include(TGPFrameFlag::Hot);
    if (Active)
        f.Include(TGPFrameFlag::Pushed);
    if (HOver)
        f.Include(TGPFrameFlag::Hot);
    if (Disabled)
        f.Include(TGPFrameFlag::Inactive);
    return f;
}

void TQzCanvasGP::DrawControl(const plat::TRectF& R, bool Radio, bool Checked, bool Active, bool HOver, bool Disabled)
{
    if (!InScene())
        return;
    const plat::TRect ir(RoundEven(R.Left - 1), RoundEven(R.Top - 1), RoundEven(R.Right + 1), RoundEven(R.Bottom + 1));
    if (ir.Width() <= 2 || ir.Height() <= 2)
        return;
    plat::TBitmap32 b(ir.Width(), ir.Height());
    b.Fill(0);
    plat::TBitmap32 glyph(ir.Width() - 2, ir.Height() - 2);
    glyph.Fill(0);
    // The theme is not drawn on pages: paper gets the classic controls.
    LastControlThemed = !FPaged;
    if (LastControlThemed) {
        const TGPThemeState state = GPThemeState(Active, HOver, Disabled);
        PaintControlGlyph(glyph, Radio, Checked, state == TGPThemeState::Pressed, state == TGPThemeState::Hot,
            state == TGPThemeState::Disabled);
    }
    else
        PaintClassicGlyph(glyph, Radio, GPFrameFlags(Checked, Active, HOver, Disabled));
    Place(b, glyph, 1);
    // A check box a pixel up, at the bitmap's size; a radio button at the
    // rectangle's corner.
    const double x = R.Left, y = Radio ? R.Top : R.Top - 1;
    LastControlRect = plat::TRectF(float(x), float(y), float(x + b.Width()), float(y + b.Height()));
    Context()->DrawBitmap(b, { 0, 0, double(b.Width()), double(b.Height()) },
        { x, y, x + b.Width(), y + b.Height() }, 1, plat::TFilter::Bilinear);
}

void TQzCanvasGP::DrawCheck(const plat::TRectF& R, int32_t, bool Checked, bool Active, bool HOver, bool Disabled)
{
    DrawControl(R, false, Checked, Active, HOver, Disabled);
}

void TQzCanvasGP::DrawRadio(const plat::TRectF& R, int32_t, bool Checked, bool Active, bool HOver, bool Disabled)
{
    DrawControl(R, true, Checked, Active, HOver, Disabled);
}

void TQzCanvasGP::DrawButton(const plat::TRectF& R, int32_t, bool, bool Active, bool HOver, bool Disabled)
{
    if (!InScene())
        return;
    const plat::TRect ir(RoundEven(R.Left), RoundEven(R.Top), RoundEven(R.Right), RoundEven(R.Bottom));
    if (ir.Width() <= 1 || ir.Height() <= 1)
        return;
    plat::TBitmap32 b(ir.Width(), ir.Height());
    b.Fill(0);
    plat::TBitmap32 glyph(ir.Width() - 1, ir.Height() - 1);
    glyph.Fill(0);
    // Themed on pages too.
    PaintButtonGlyph(glyph, GPThemeState(Active, HOver, Disabled));
    LastControlThemed = true;
    Place(b, glyph, 0);
    LastControlRect = plat::TRectF(R.Left, R.Top, R.Left + float(b.Width()), R.Top + float(b.Height()));
    Context()->DrawBitmap(b, { 0, 0, double(b.Width()), double(b.Height()) },
        { R.Left, R.Top, double(R.Left) + b.Width(), double(R.Top) + b.Height() }, 1, plat::TFilter::Bilinear);
}

} // namespace qz
