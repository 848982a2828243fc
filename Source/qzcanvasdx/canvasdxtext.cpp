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
    double width;
    // Layout measures every word of a page through here: a word with
    // nothing to shape differently is measured where it lies, and the
    // usual font is looked at once, not once for each question.
    if (const auto* dx = dynamic_cast<const TQzFontDX*>(Font); dx && dx->Face()) {
        const bool timesItalic = dx->IsTimes && Font->Style().Contains(TQzFontStyle::qfsItalic);
        const bool asIs = std::none_of(text.begin(), text.end(),
            [&](char16_t c) { return c == u'\r' || c == u'\n' || (c == u'"' && timesItalic); });
        const TQzTypography& t = dx->Typography();
        const std::span<const plat::TFontFeature> features
            = &t == &DefaultTypography() ? std::span<const plat::TFontFeature> {} : t.Features();
        width = asIs ? dx->Face()->MeasureTextWithFallback(text, Font->Height(), features)
                     : dx->Face()->MeasureTextWithFallback(ShapedText(text, Font), Font->Height(), features);
    } else
        width = FaceOf(Font)->MeasureTextWithFallback(ShapedText(text, Font), Font->Height(), FeaturesOf(Font));
    return float(width + double(TextStyle.LetterSpacing) * double(text.size()));
}

// The glyphs of the text at (X, Baseline), each character's extra advance
// after it: the letter spacing, and Spacing[k + 1] after character k.
void TQzCanvasDX::DrawGlyphRun(plat::StringView Text, TQzFontDX* Font, const TQzTextStyle& TextStyle, float X,
    float Baseline, const TSingleArray* Spacing, uint32_t Color, bool Shaped)
{
    plat::String copy;
    if (!Shaped)
        copy = ShapedText(Text, Font);
    const plat::StringView shaped = Shaped ? Text : plat::StringView(copy);
    const plat::TFontHandle face = FaceOf(Font);
    const plat::TGlyphRun run = face->ShapeTextWithFallback(shaped, Font->Height(), FeaturesOf(Font));
    const size_t n = Spacing ? Spacing->size() : 0;
    const double letter = TextStyle.LetterSpacing;
    // Kept between runs: a paint draws hundreds, each would allocate it.
    thread_local std::vector<plat::TGlyphPlacement> glyphs;
    glyphs.clear();
    double extra = 0;
    for (size_t i = 0; i < run.Glyphs.size(); ++i) {
        const plat::TShapedGlyph& g = run.Glyphs[i];
        glyphs.push_back({ g.GlyphId, X + g.X + extra, Baseline + g.Y, g.Cluster });
        // Without spacing there is no extra advance to add up.
        if (letter == 0 && n < 2)
            continue;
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
    FContext->DrawGlyphs(face, Font->Height(), run, glyphs, SolidPaint(Color), shaped);
}

bool TQzCanvasDX::FillDeviceLine(double x1, double x2, double y, double Thickness, uint32_t Color)
{
    const plat::TDrawMatrix m = FContext->Matrix();
    if (m.YX != 0 || m.XY != 0 || m.XX == 0 || m.YY == 0)
        return false;
    // Ends and edges at half pixels (the pixel centres text is placed on)
    // go to the pixel edge before them.
    auto snap = [](double v) { return std::ceil(v - 0.5); };
    const double a = m.XX * x1 + m.X0, b = m.XX * x2 + m.X0;
    const double left = snap(std::min(a, b)), right = snap(std::max(a, b));
    const double h = std::max(1.0, std::round(std::fabs(m.YY) * Thickness));
    const double top = snap(m.YY * y + m.Y0 - h / 2);
    if (right <= left)
        return true;
    // Back to user space: the drawing layer's fixed-point device
    // coordinates land on the same whole pixels.
    const double ux1 = (left - m.X0) / m.XX, ux2 = (right - m.X0) / m.XX;
    const double uy1 = (top - m.Y0) / m.YY, uy2 = (top + h - m.Y0) / m.YY;
    FContext->FillRect({ std::min(ux1, ux2), std::min(uy1, uy2), std::max(ux1, ux2), std::max(uy1, uy2) },
        SolidPaint(Color));
    return true;
}

void TQzCanvasDX::DrawDecorationLine(float x1, float y, float x2, const TQzTextStyle& TextStyle, TQzFontDX* Font)
{
    const float thickness = float(Font ? Font->UnderlineHeight : 1);
    const uint32_t color = WithOpacity(TextStyle.DecorationColor, TextStyle.Opacity);
    if (TextStyle.DecorationStyle == tsWavy) {
        TQzPen* pen = GetPen(color, thickness);
        DrawWavyLine(x1, y, x2, y, pen);
        return;
    }
    // A solid line is the rectangle of device pixels it covers, crisp as
    // browsers draw it (and filled by the drawing layer's fast path for
    // rectangles instead of its general stroker).
    if (TextStyle.DecorationStyle == tsSolid || TextStyle.DecorationStyle == tsDouble)
        if (FillDeviceLine(x1, x2, y, thickness, color)) {
            if (TextStyle.DecorationStyle == tsDouble)
                FillDeviceLine(x1, x2, y + 2 * thickness, thickness, color);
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
    FContext->Stroke(p, SolidPaint(color), st);
    if (TextStyle.DecorationStyle == tsDouble) {
        plat::TDrawPath q;
        q.MoveTo(x1, y + 2 * thickness);
        q.LineTo(x2, y + 2 * thickness);
        FContext->Stroke(q, SolidPaint(color), st);
    }
}

void TQzCanvasDX::DrawStrikeLine(float X, float Width, float Baseline, TQzFontDX* Font, uint32_t Color)
{
    const float x = SnapToPixel(X), y = Baseline - Font->Strike;
    const float thickness = SnapWidth(std::max(1.0f, Font->UnderlineThikness));
    if (FillDeviceLine(x, x + Width, y, thickness, Color))
        return;
    plat::TDrawPath line;
    line.MoveTo(x, y);
    line.LineTo(x + Width, y);
    plat::TStrokeStyle st;
    st.Width = thickness;
    FContext->Stroke(line, SolidPaint(Color), st);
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
        if (font->Style().Contains(TQzFontStyle::qfsStrikeOut))
            DrawStrikeLine(x, MeasureString(nullptr, text, font, TextStyle, 1, 1, -1), b, font, color);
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

namespace {

// A piece of a text object drawn in one face and colour: characters From
// .. From + Count - 1 (counted from 1), from X to X + W.
struct TObjectPiece {
    int32_t From = 1, Count = 0;
    TQzFontDX* Face = nullptr;
    uint32_t Color = 0;
    float X = 0, W = 0;
};

} // namespace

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
    const float x = SnapCoordinate(R.Left, 1);
    const int32_t n = int32_t(object->Text.size());

    // Each character takes the colour, weight, slant and strikethrough of
    // the last range that covers it. The text is cut only where the colour
    // or the face changes: text in one face keeps its shaping (kerning,
    // ligatures) across the edges of ranges that change nothing else, and
    // a strikethrough alone does not cut it.
    const int32_t fontWeight = TQzTextObjectDX::RangeWeight(font->Style());
    const bool fontItalic = font->Style().Contains(TQzFontStyle::qfsItalic);
    const bool plain = object->Colors.empty()
        && std::all_of(object->Faces.begin(), object->Faces.end(), [&](const TQzTextObjectDX::TFaceRange& f) {
               return f.Weight == fontWeight && f.Italic == fontItalic && !f.StrikeOut;
           });
    std::vector<TObjectPiece> pieces;
    std::vector<char> struck;
    if (plain)
        pieces.push_back({ 1, n, font, style.Color, x, 0 });
    else {
        std::vector<uint32_t> colors(size_t(n), style.Color);
        std::vector<const TQzTextObjectDX::TFaceRange*> faces(size_t(n), nullptr);
        struck.assign(size_t(n), 0);
        auto span = [n](int32_t first, int32_t length) {
            return std::pair { std::clamp(first - 1, 0, n), std::clamp(first - 1 + std::max(0, length), 0, n) };
        };
        for (const TQzTextObjectDX::TColorRange& c : object->Colors) {
            const auto [from, to] = span(c.First, c.Length);
            std::fill(colors.begin() + from, colors.begin() + to, c.Color);
        }
        for (const TQzTextObjectDX::TFaceRange& f : object->Faces) {
            const auto [from, to] = span(f.First, f.Length);
            const bool own = f.Weight == fontWeight && f.Italic == fontItalic;
            std::fill(faces.begin() + from, faces.begin() + to, own ? nullptr : &f);
            std::fill(struck.begin() + from, struck.begin() + to, char(f.StrikeOut));
        }
        auto sameFace = [](const TQzTextObjectDX::TFaceRange* a, const TQzTextObjectDX::TFaceRange* b) {
            return a == b || (a && b && a->Weight == b->Weight && a->Italic == b->Italic);
        };
        for (int32_t i = 0; i < n; ++i) {
            if (i > 0 && colors[size_t(i)] == pieces.back().Color && sameFace(faces[size_t(i)], faces[size_t(i - 1)])) {
                ++pieces.back().Count;
                continue;
            }
            const TQzTextObjectDX::TFaceRange* f = faces[size_t(i)];
            pieces.push_back(
                { i + 1, 1, f ? RangeFont(*object, *font, f->Weight, f->Italic) : font, colors[size_t(i)], 0, 0 });
        }
        if (!std::any_of(struck.begin(), struck.end(), [](char c) { return c != 0; }))
            struck.clear();
    }
    auto pieceText = [&](const TObjectPiece& p) {
        return plat::StringView(object->Text).substr(size_t(p.From - 1), size_t(p.Count));
    };
    // Each piece placed where the pieces before it end.
    const bool measured = !struck.empty() || pieces.size() > 1
        || std::any_of(object->Underlines.begin(), object->Underlines.end(),
            [&](const TQzTextObjectDX::TUnderline& u) { return u.First != 1 || u.Length != object->TextLength; });
    float pen = x;
    for (TObjectPiece& p : pieces) {
        p.X = pen;
        if (measured)
            p.W = MeasureString(nullptr, pieceText(p), p.Face, style, 1, 1, -1);
        pen += p.W;
    }
    // Where character k (from 0) starts, in the face of its piece.
    auto offset = [&](int32_t k) {
        for (const TObjectPiece& p : pieces)
            if (k < p.From - 1 + p.Count)
                return k <= p.From - 1 ? p.X : p.X + MeasureString(nullptr, pieceText(p), p.Face, style, 1, 1, k - p.From + 1);
        return pen;
    };

    for (const TQzTextObjectDX::TUnderline& u : object->Underlines) {
        float ux, w;
        if (u.First == 1 && u.Length == object->TextLength) {
            ux = x;
            w = R.Width();
        } else {
            const int32_t from = std::clamp(u.First - 1, 0, n), to = std::clamp(u.First - 1 + u.Length, from, n);
            ux = R.Left + offset(from) - x;
            w = offset(to) - offset(from);
        }
        DrawDecorationLine(ux, SnapCoordinate(b + font->Underline + 0.5f, 1), ux + w, style, font);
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
        // The pieces and their strikethroughs moved by (dx, dy), in *Color,
        // or in each piece's own colour when Color is null.
        auto draw = [&](float dx, float dy, const uint32_t* Color) {
            for (const TObjectPiece& p : pieces) {
                const uint32_t c = WithOpacity(Color ? *Color : p.Color, style.Opacity);
                // The text was made for the object's font; a piece in another
                // face is made again for it (an italic Times range's quotes).
                DrawGlyphRun(pieceText(p), p.Face, style, p.X + dx, b + dy, nullptr, c, p.Face == font);
                if (struck.empty())
                    continue;
                for (int32_t k = p.From - 1, end = p.From - 1 + p.Count; k < end;) {
                    if (!struck[size_t(k)]) {
                        ++k;
                        continue;
                    }
                    int32_t e = k;
                    while (e < end && struck[size_t(e)])
                        ++e;
                    const float from = offset(k), to = offset(e);
                    DrawStrikeLine(from + dx, to - from, b + dy, p.Face, c);
                    k = e;
                }
            }
        };
        // The shadow is the text in the shadow's colour, ranges' colours
        // included: a coloured word does not cast a shadow of its colour.
        if (object->Shadow)
            draw(object->ShadowX, object->ShadowY, &object->ShadowColor);
        draw(0, 0, nullptr);
    }
    if (vertical)
        RestoreState();
}

} // namespace qz
