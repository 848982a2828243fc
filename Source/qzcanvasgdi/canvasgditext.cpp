// Text of the plain canvas: runs placed at 1000 units in whole font units
// and scaled to the font's height, drawn at the advances the placement
// gave; measuring with kerning only; the underline drawn by the canvas.

#include <algorithm>
#include <cmath>
#include <limits>

#include "qzcanvas/canvas/canvas_p.h"
#include "qzcanvasGDIP/canvasgp.h"
#include "qzcanvasgdi/canvasgdi.h"
#include "qzcanvasgdi/fontgdi.h"

namespace qz {

namespace {

int32_t RoundEven(double X)
{
    return int32_t(std::nearbyint(X));
}

} // namespace

TGDITextFlags TQzCanvasGDI::TextFlags(const TQzTextStyle& TextStyle)
{
    TGDITextFlags f = { TGDITextFlag::SingleLine, TGDITextFlag::NoClip, TGDITextFlag::NoPrefix };
    if (TextStyle.RTL)
        f.Include(TGDITextFlag::RTLReading);
    if (TextStyle.Overflow == toEllipsis)
        f.Include(TGDITextFlag::EndEllipsis);
    return f;
}

float TQzCanvasGDI::MeasureString(TQzCanvasClass Self, plat::StringView s, TQzFont* Font,
    const TQzTextStyle& TextStyle, float Scale, int32_t AFirstChar, int32_t ALength)
{
    auto* font = dynamic_cast<TQzFontGDI*>(Font);
    if (!font || !font->Face())
        return TQzCanvasDX::MeasureString(Self, s, Font, TextStyle, Scale, AFirstChar, ALength);
    if (s.empty() || ALength == 0)
        return 0;
    const plat::StringView text = canvasdetail::Chars(s, AFirstChar, ALength);
    if (text.empty())
        return 0;
    const TGDIPlacement p = GDIPlacement(*font->Face(), text, false);
    // The placement reports the run's width in 16 bits: a run wider than
    // 65535 units wraps, as it does on the device.
    const uint32_t width = uint32_t(p.Width) & 0xFFFFu;
    return float(double(width) * font->Height() / 1000);
}

void TQzCanvasGDI::DecodeFontFamily(TQzCanvasClass Self, plat::String& Family)
{
    if (plat::SameText(Family, u"Font Awesome 5 Free")) {
        Family = u"Font Awesome 5 Free Solid";
        return;
    }
    TQzCanvasDX::DecodeFontFamily(Self, Family);
}

void TQzCanvasGDI::DrawString(plat::StringView s, const plat::TRectF& R, TQzFont* Font,
    const TQzTextStyle& TextStyle, int32_t AFirstChar, int32_t ALength)
{
    DrawText(s, R, Font, TextStyle, nullptr, AFirstChar, ALength);
}

void TQzCanvasGDI::DrawStringEx(plat::StringView s, const plat::TRectF& R, TQzFont* Font,
    const TQzTextStyle& TextStyle, const TSingleArray& ASpacing, TQzBrush*, TQzPen*, int32_t AFirstChar,
    int32_t ALength)
{
    DrawText(s, R, Font, TextStyle, &ASpacing, AFirstChar, ALength);
}

void TQzCanvasGDI::DrawText(plat::StringView s, const plat::TRectF& R, TQzFont* Font, const TQzTextStyle& TextStyle,
    const TSingleArray* Spacing, int32_t AFirstChar, int32_t ALength)
{
    auto* font = dynamic_cast<TQzFontGDI*>(Font);
    if (!InScene() || !font || !font->Face())
        return;
    if ((TextStyle.Color >> 24) == 0 || TextStyle.Opacity == 0)
        return;
    if (ALength == -1)
        ALength = int32_t(s.size()) - AFirstChar + 1;
    if (ALength <= 0 || AFirstChar < 1 || size_t(AFirstChar - 1) >= s.size())
        return;
    ALength = std::min<int32_t>(ALength, int32_t(s.size()) - (AFirstChar - 1));
    const int32_t left = RoundEven(R.Left), top = RoundEven(R.Top);
    const plat::String copy = WithoutNoBreakSpaces(s);
    const plat::StringView p = plat::StringView(copy).substr(size_t(AFirstChar - 1), size_t(ALength));
    // A device draws text in the text colour without alpha.
    const uint32_t color = TextStyle.Color | 0xFF000000u;
    const double s1000 = double(font->Height()) / 1000;
    const double baseline = top + font->CellAscent * s1000;

    TGDIPlacement placement = GDIPlacement(*font->Face(), p, true);
    double width = 0;
    LastTextFallback = false;
    for (int32_t w : placement.CharWidths)
        if (w == 0)
            LastTextFallback = true;
    if (!LastTextFallback) {
        const double k = font->Height() > 0.001f ? 1000.0 / font->Height() : 1;
        const size_t n = Spacing ? Spacing->size() : 0;
        std::vector<plat::TGlyphPlacement> glyphs;
        glyphs.reserve(placement.Glyphs.size());
        int64_t pen = 0;
        for (size_t i = 0; i < placement.Glyphs.size(); ++i) {
            glyphs.push_back({ placement.Glyphs[i], left + double(pen) * s1000,
                baseline + placement.OffsetsY[i] * s1000 });
            int32_t advance = placement.CharWidths[i];
            if (i + size_t(AFirstChar) < n)
                advance += RoundEven(double((*Spacing)[i + size_t(AFirstChar)]) * k);
            pen += advance;
        }
        Context()->DrawGlyphs(font->Face(), font->Height(), glyphs, SolidPaint(color));
        width = double(pen) * s1000;
    } else {
        // Without usable advances the text is laid out by the shaper as it
        // stands, without the spacing.
        const plat::TGlyphRun run = font->Face()->ShapeText(p, font->Height());
        std::vector<plat::TGlyphPlacement> glyphs;
        glyphs.reserve(run.Glyphs.size());
        for (const plat::TShapedGlyph& g : run.Glyphs)
            glyphs.push_back({ g.GlyphId, left + g.X, baseline + g.Y });
        Context()->DrawGlyphs(font->Face(), font->Height(), glyphs, SolidPaint(color));
        width = run.Width;
    }
    if (font->Style().Contains(TQzFontStyle::qfsUnderline))
        DrawUnderline(font, R, TextStyle.DecorationColor);
    // As a device strikes a font out: across the text's advance, at the
    // face's strike-out position, in the text colour.
    if (font->Style().Contains(TQzFontStyle::qfsStrikeOut) && width > 0) {
        const plat::TFontMetrics m = font->Face()->Metrics(font->Height());
        const int32_t thick = std::max<int32_t>(1, int32_t(std::lround(m.StrikeoutThickness)));
        const int32_t y = int32_t(std::lround(baseline - m.StrikeoutPosition - thick / 2.0));
        FillPixels(left, y, left + int32_t(std::lround(width)), y + thick, color);
    }
}

// One pixel high, one pixel above the bottom of the text cell, across the
// whole rectangle.
void TQzCanvasGDI::DrawUnderline(TQzFont* Font, const plat::TRectF& R, uint32_t Color)
{
    if ((Color >> 24) == 0)
        return;
    const int32_t y = RoundEven(R.Top + Font->Ascent + Font->Descent) - 1;
    FillPixels(RoundEven(R.Left), y, RoundEven(R.Right), y + 1, Color | 0xFF000000u);
}

} // namespace qz
