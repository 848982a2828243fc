// Text of the default canvas: measuring and drawing shaped glyph runs of
// the font service's faces, letter spacing, decorations, text objects and
// vertical writing.

#include <algorithm>
#include <cmath>

#include "qzcanvas/canvas/canvas_p.h"
#include "qzcanvasdx/canvasdx.h"
#include "qzcanvasdx/fontdx.h"
#include "qzcanvasdx/textobjectdx.h"

namespace qz {

namespace {

// The characters as they are shaped: CR as a space, and in an italic Times
// font U+0022 as U+201C. A lone LF (the line end of files written on
// Linux) reaches here as the same blank run a CR LF makes, and is a space
// too: shaped as itself it would be the font's missing-glyph box.
plat::String ShapedText(plat::StringView s, const TQzFont* Font)
{
    plat::String t(s);
    const auto* dx = dynamic_cast<const TQzFontDX*>(Font);
    const bool timesItalic = dx && dx->IsTimes && Font->Style().Contains(TQzFontStyle::qfsItalic);
    for (char16_t& c : t) {
        if (c == u'\r' || c == u'\n')
            c = u' ';
        else if (c == u'"' && timesItalic)
            c = 0x201C;
    }
    return t;
}

plat::TFontHandle FaceOf(TQzFont* Font)
{
    if (auto* dx = dynamic_cast<TQzFontDX*>(Font))
        return dx->Face();
    if (auto* m = dynamic_cast<TQzMeasureFont*>(Font))
        return m->Face();
    return plat::TFontService::Default().Resolve(Font->RealName, TQzFontDX::StyleWeight(Font->Style()),
        Font->Style().Contains(TQzFontStyle::qfsItalic));
}

// The default typography asks for what the shaper does anyway (kerning and
// the standard ligatures on, the figure styles off), so it is left to the
// shaper's defaults, which shape faster than the same list given.
std::span<const plat::TFontFeature> FeaturesOf(TQzFont* Font)
{
    auto* dx = dynamic_cast<TQzFontDX*>(Font);
    if (!dx)
        return {};
    const TQzTypography& t = dx->Typography();
    if (&t == &DefaultTypography())
        return {};
    return t.Features();
}

bool Blank(plat::StringView s)
{
    return std::all_of(s.begin(), s.end(), [](char16_t c) { return c < 0x21; });
}

// The object's font in another weight and slant, made once per object.
TQzFontDX* RangeFont(TQzTextObjectDX& Object, TQzFontDX& Font, int32_t Weight, bool Italic)
{
    TQzFontStyles style = Font.Style();
    for (TQzFontStyle s : { TQzFontStyle::qfsBold, TQzFontStyle::qfsLight, TQzFontStyle::qfsUltraLight,
             TQzFontStyle::qfsItalic })
        style.Exclude(s);
    if (Weight == 700)
        style.Include(TQzFontStyle::qfsBold);
    else if (Weight == 300)
        style.Include(TQzFontStyle::qfsLight);
    else if (Weight == 200)
        style.Include(TQzFontStyle::qfsUltraLight);
    if (Italic)
        style.Include(TQzFontStyle::qfsItalic);
    for (const std::unique_ptr<TQzFont>& f : Object.RangeFonts)
        if (f->Style() == style && f->Height() == Font.Height() && f->Family() == Font.Family()
            && f->FontFeatureSettings == Font.FontFeatureSettings)
            return static_cast<TQzFontDX*>(f.get());
    auto made = std::make_unique<TQzFontDX>(Font.Owner(), Font.Family(), Font.Height(), style);
    made->FontFeatureSettings = Font.FontFeatureSettings;
    Object.RangeFonts.push_back(std::move(made));
    return static_cast<TQzFontDX*>(Object.RangeFonts.back().get());
}

uint32_t WithOpacity(uint32_t c, float opacity)
{
    if (opacity >= 1)
        return c;
    const uint32_t a = uint32_t(std::lrint(double(c >> 24) * std::max(0.0f, opacity)));
    return (c & 0xFFFFFFu) | (a << 24);
}

} // namespace

float TQzCanvasDX::MeasureString(TQzCanvasClass, plat::StringView s, TQzFont* Font, const TQzTextStyle& TextStyle,
    float, int32_t AFirstChar, int32_t ALength)
{
    const plat::StringView text = canvasdetail::Chars(s, AFirstChar, ALength);
    if (!Font || text.empty() || !IsDirectXSupported())
        return 0;
    const plat::String shaped = ShapedText(text, Font);
    const double width = FaceOf(Font)->MeasureText(shaped, Font->Height(), FeaturesOf(Font));
    return float(width + double(TextStyle.LetterSpacing) * double(text.size()));
}

// The glyphs of the text at (X, Baseline), each character's extra advance
// after it: the letter spacing, and Spacing[k + 1] after character k.
void TQzCanvasDX::DrawGlyphRun(plat::StringView Text, TQzFontDX* Font, const TQzTextStyle& TextStyle, float X,
    float Baseline, const TSingleArray* Spacing, uint32_t Color)
{
    const plat::String shaped = ShapedText(Text, Font);
    const plat::TFontHandle face = FaceOf(Font);
    const plat::TGlyphRun run = face->ShapeText(shaped, Font->Height(), FeaturesOf(Font));
    const size_t n = Spacing ? Spacing->size() : 0;
    const double letter = TextStyle.LetterSpacing;
    std::vector<plat::TGlyphPlacement> glyphs;
    glyphs.reserve(run.Glyphs.size());
    double extra = 0;
    for (size_t i = 0; i < run.Glyphs.size(); ++i) {
        const plat::TShapedGlyph& g = run.Glyphs[i];
        glyphs.push_back({ g.GlyphId, X + g.X + extra, Baseline + g.Y });
        // The characters of this glyph's cluster end where the next
        // cluster starts.
        const uint32_t first = g.Cluster;
        uint32_t end = uint32_t(shaped.size());
        for (size_t k = i + 1; k < run.Glyphs.size(); ++k)
            if (run.Glyphs[k].Cluster != first) {
                end = std::max(first + 1, run.Glyphs[k].Cluster);
                break;
            }
        if (i + 1 < run.Glyphs.size() && run.Glyphs[i + 1].Cluster == first)
            continue; // the cluster's extra goes after its last glyph
        for (uint32_t c = first; c < end && c < shaped.size(); ++c) {
            if (c > 0 && shaped[c] >= 0xDC00 && shaped[c] <= 0xDFFF)
                continue;
            extra += letter;
            if (c + 1 < n)
                extra += (*Spacing)[c + 1];
        }
    }
    FContext->DrawGlyphs(face, Font->Height(), glyphs, SolidPaint(Color));
}

void TQzCanvasDX::DrawDecorationLine(float x1, float y, float x2, const TQzTextStyle& TextStyle, TQzFontDX* Font)
{
    const float thickness = float(Font ? Font->UnderlineHeight : 1);
    if (TextStyle.DecorationStyle == tsWavy) {
        TQzPen* pen = GetPen(WithOpacity(TextStyle.DecorationColor, TextStyle.Opacity), thickness);
        DrawWavyLine(x1, y, x2, y, pen);
        return;
    }
    plat::TStrokeStyle st;
    st.Width = thickness;
    st.MiterLimit = 1;
    if (TextStyle.DecorationStyle == tsDotted)
        st.Dashes = { thickness, thickness };
    else if (TextStyle.DecorationStyle == tsDashed)
        st.Dashes = { 3 * thickness, thickness };
    if (!st.Dashes.empty())
        st.DashOffset = 0.5;
    plat::TDrawPath p;
    p.MoveTo(x1, y);
    p.LineTo(x2, y);
    FContext->Stroke(p, SolidPaint(WithOpacity(TextStyle.DecorationColor, TextStyle.Opacity)), st);
    if (TextStyle.DecorationStyle == tsDouble) {
        plat::TDrawPath q;
        q.MoveTo(x1, y + 2 * thickness);
        q.LineTo(x2, y + 2 * thickness);
        FContext->Stroke(q, SolidPaint(WithOpacity(TextStyle.DecorationColor, TextStyle.Opacity)), st);
    }
}

void TQzCanvasDX::DrawString(plat::StringView s, const plat::TRectF& R, TQzFont* Font, const TQzTextStyle& TextStyle,
    int32_t AFirstChar, int32_t ALength)
{
    DrawStringEx(s, R, Font, TextStyle, {}, nullptr, nullptr, AFirstChar, ALength);
}

void TQzCanvasDX::DrawStringEx(plat::StringView s, const plat::TRectF& R, TQzFont* Font,
    const TQzTextStyle& TextStyle, const TSingleArray& ASpacing, TQzBrush*, TQzPen*, int32_t AFirstChar,
    int32_t ALength)
{
    auto* font = dynamic_cast<TQzFontDX*>(Font);
    if (!InScene() || !font)
        return;
    const plat::StringView text = canvasdetail::Chars(s, AFirstChar, ALength);
    if (text.empty() || TextStyle.Opacity == 0)
        return;
    const uint32_t color = WithOpacity(TextStyle.Color, TextStyle.Opacity);
    const float b = SnapCoordinate(R.Top + font->Ascent, 1);
    if (!Blank(text)) {
        const float x = SnapCoordinate(R.Left, 1);
        DrawGlyphRun(text, font, TextStyle, x, b, ASpacing.empty() ? nullptr : &ASpacing, color);
        if (font->Style().Contains(TQzFontStyle::qfsStrikeOut)) {
            const float w = MeasureString(nullptr, text, font, TextStyle, 1, 1, -1);
            plat::TDrawPath line;
            const float y = b - font->Strike;
            line.MoveTo(SnapToPixel(x), y);
            line.LineTo(SnapToPixel(x) + w, y);
            plat::TStrokeStyle st;
            st.Width = SnapWidth(std::max(1.0f, font->UnderlineThikness));
            FContext->Stroke(line, SolidPaint(color), st);
        }
    }
    if (font->Style().Contains(TQzFontStyle::qfsUnderline))
        DrawDecorationLine(R.Left, std::round(b + font->Underline) + 0.5f, R.Right, TextStyle, font);
}

// ---- Text objects ----

std::unique_ptr<TQzTextObject> TQzCanvasDX::CreateTextObject(plat::StringView s, TQzFont* Font,
    const TQzTextStyle& TextStyle, const plat::TRectF&, int32_t AFirstChar, int32_t ALength)
{
    auto object = std::make_unique<TQzTextObjectDX>();
    object->Owner = this;
    object->TextStyle = TextStyle;
    const plat::StringView text = canvasdetail::Chars(s, AFirstChar, ALength);
    if (!text.empty() && dynamic_cast<TQzFontDX*>(Font)) {
        object->Text = ShapedText(text, Font);
        object->HasLayout = true;
    }
    object->TextLength = int32_t(text.size());
    return object;
}

void TQzCanvasDX::DrawTextObject(TQzTextObject* TextObject, const plat::TRectF& R, TQzFont* Font)
{
    auto* object = dynamic_cast<TQzTextObjectDX*>(TextObject);
    auto* font = dynamic_cast<TQzFontDX*>(Font);
    if (!InScene() || !object || !font)
        return;
    const TQzTextStyle& style = object->TextStyle;
    if (style.Opacity <= 0)
        return;
    const float b = SnapToPixel(R.Top + font->Ascent);
    for (const TQzTextObjectDX::TUnderline& u : object->Underlines) {
        float x, w;
        if (u.First == 1 && u.Length == object->TextLength) {
            x = SnapCoordinate(R.Left, 1);
            w = R.Width();
        } else {
            x = R.Left + MeasureString(nullptr, object->Text, font, style, 1, 1, u.First - 1);
            w = MeasureString(nullptr, object->Text, font, style, 1, u.First, u.Length);
        }
        DrawDecorationLine(x, SnapCoordinate(b + font->Underline + 0.5f, 1), x + w, style, font);
    }
    const bool vertical = style.WritingMode != wmHorizontalTB;
    if (vertical) {
        SaveState();
        // A quarter turn about the box's top-left corner; the rotation is a
        // transform of the saved state, so RestoreState takes it back.
        TQzMatrixData rotation;
        if (style.WritingMode == wmSidewaysLR) {
            rotation.Init(0, -1, 1, 0, R.Left - R.Top, R.Top + R.Left);
            TQzMatrixData shift;
            shift.Init(1, 0, 0, 1, R.Left - R.Right, font->Height());
            rotation.Multiply(shift);
            MatrixTransform(rotation, true);
        } else {
            rotation.Init(0, 1, -1, 0, R.Left + R.Top, R.Top - R.Left);
            TQzMatrixData shift;
            shift.Init(1, 0, 0, 1, 0, -font->Height());
            rotation.Multiply(shift);
            MatrixTransform(rotation, true);
        }
    }
    if (object->HasLayout) {
        const float x = SnapCoordinate(R.Left, 1);
        if (object->Shadow)
            DrawGlyphRun(object->Text, font, style, x + object->ShadowX, b + object->ShadowY, nullptr,
                WithOpacity(object->ShadowColor, style.Opacity));
        // Only ranges in another face than the font's split the text: the
        // others keep its shaping (kerning, ligatures) across their edges.
        const int32_t fontWeight = TQzTextObjectDX::RangeWeight(font->Style());
        const bool fontItalic = font->Style().Contains(TQzFontStyle::qfsItalic);
        std::vector<const TQzTextObjectDX::TFaceRange*> faces;
        for (const TQzTextObjectDX::TFaceRange& f : object->Faces)
            if (f.Weight != fontWeight || f.Italic != fontItalic)
                faces.push_back(&f);
        if (object->Colors.empty() && faces.empty())
            DrawGlyphRun(object->Text, font, style, x, b, nullptr, WithOpacity(style.Color, style.Opacity));
        else {
            // The text cut where any range starts or ends; each piece in
            // the colour and face of the last range that covers it, placed
            // where the pieces before it end.
            const int32_t end = object->TextLength + 1;
            std::vector<int32_t> cuts { 1, end };
            auto cut = [&](int32_t first, int32_t length) {
                cuts.push_back(std::clamp(first, 1, end));
                cuts.push_back(std::clamp(first + length, 1, end));
            };
            for (const TQzTextObjectDX::TColorRange& c : object->Colors)
                cut(c.First, c.Length);
            for (const TQzTextObjectDX::TFaceRange* f : faces)
                cut(f->First, f->Length);
            std::sort(cuts.begin(), cuts.end());
            cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
            float pen = x;
            for (size_t i = 0; i + 1 < cuts.size(); ++i) {
                const int32_t from = cuts[i], count = cuts[i + 1] - cuts[i];
                uint32_t color = style.Color;
                for (const TQzTextObjectDX::TColorRange& c : object->Colors)
                    if (c.First <= from && from < c.First + c.Length)
                        color = c.Color;
                TQzFontDX* face = font;
                for (const TQzTextObjectDX::TFaceRange* f : faces)
                    if (f->First <= from && from < f->First + f->Length)
                        face = RangeFont(*object, *font, f->Weight, f->Italic);
                const plat::StringView piece = plat::StringView(object->Text).substr(size_t(from - 1), size_t(count));
                DrawGlyphRun(piece, face, style, pen, b, nullptr, WithOpacity(color, style.Opacity));
                pen += MeasureString(nullptr, piece, face, style, 1, 1, -1);
            }
        }
    }
    if (vertical)
        RestoreState();
}

} // namespace qz
