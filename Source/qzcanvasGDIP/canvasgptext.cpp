// Text of the fallback canvas: runs placed on the 1000-pixel measuring
// face, widths scaled to the font's height, glyphs drawn at the positions
// that placement gave; decorations drawn by the canvas; outlines from the
// face's glyph contours.

#include <algorithm>
#include <cmath>

#include <unicode/ubidi.h>

#include <freetype/ftoutln.h>

#include "platform/graphics/ftface.h"
#include "qzcanvas/canvas/canvas_p.h"
#include "qzcanvasGDIP/canvasgp.h"
#include "qzcanvasGDIP/fontgp.h"
#include "qzcanvasGDIP/pagegp.h"
#include "qzcanvas/record/metacanvas.h"
#include "qzutils/colorutils.h"

namespace qz {

namespace {

// Lays out, measures and draws single runs of text. DrawString and DrawStringEx both lead to
// DrawRun, which either strokes the glyph contours through DrawTextPath or calls GetCharPlacement,
// turns the widths into pixel positions and hands the run to DrawGlyphs or KeepPageText, then adds
// the decoration. FCharPlacement and FGPos carry the layout between these steps, so both must hold
// the same text before DrawGlyphs or KeepPageText runs. MeasureString uses the same placement with
// a local buffer and leaves those members alone. Widths are in thousandths of the font height: 550
// units at height 20 are 11 pixels.
constexpr double kUnits = 1000;

// Placed glyphs and stroked outlines are shaped with this same list, so kerning and ligatures
// agree between the two. The list is built on the first call and lives on, which makes the
// returned reference safe to keep.
const std::vector<plat::TFontFeature>& KerningAndLigatures()
{
    static const std::vector<plat::TFontFeature> f
        = { { plat::MakeFontTag("kern"), 1 }, { plat::MakeFontTag("liga"), 1 } };
    return f;
}

// One run of the text in visual order, with the direction it reads in.
struct TVisualRun {
    // Both count UTF-16 units from the start of the text given to VisualRuns.
    int32_t Start = 0, Length = 0;
};

// The runs of a right-to-left paragraph in the order they are shown.
std::vector<TVisualRun> VisualRuns(const char16_t* Text, int32_t Count)
{
    std::vector<TVisualRun> runs;
    UErrorCode status = U_ZERO_ERROR;
    // The paragraph level is forced to right-to-left, so the first run returned is the leftmost on
    // screen, not the first in reading order. ICU keeps a pointer to the text instead of copying
    // it, so Text has to stay alive until the close below.
    UBiDi* bidi = ubidi_openSized(Count, 0, &status);
    if (U_SUCCESS(status))
        ubidi_setPara(bidi, reinterpret_cast<const UChar*>(Text), Count, UBIDI_RTL, nullptr, &status);
    const int32_t n = U_SUCCESS(status) ? ubidi_countRuns(bidi, &status) : 0;
    for (int32_t i = 0; U_SUCCESS(status) && i < n; ++i) {
        TVisualRun r;
        ubidi_getVisualRun(bidi, i, &r.Start, &r.Length);
        runs.push_back(r);
    }
    if (bidi)
        ubidi_close(bidi);
    // If ICU fails or finds no runs, the whole text becomes one run, so the caller has something
    // to shape.
    if (runs.empty())
        runs.push_back({ 0, Count });
    return runs;
}

// The contours of a glyph, scaled from font units to Scale and placed at
// (X, Y) on the baseline, y downwards.
void AppendGlyphOutline(plat::TDrawPath& Path, FT_Face Face, uint32_t Glyph, double X, double Y, double Scale)
{
    // Unscaled loading yields coordinates in font units, which is why Scale must be the pixel
    // height divided by the units per em. A glyph that fails to load or has no outline format adds
    // nothing to the path.
    if (FT_Load_Glyph(Face, Glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) != 0
        || Face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return;
    // FreeType passes its callbacks only a raw pointer, so the path, the transform and the current
    // point travel in this struct. LastX and LastY hold the end of the previous segment, already
    // in target coordinates; y is subtracted because font units grow upwards.
    struct TSink {
        plat::TDrawPath* P;
        double X, Y, S;
        double LastX = 0, LastY = 0;
        bool Open = false;
        double Px(const FT_Vector* v) const { return X + double(v->x) * S; }
        double Py(const FT_Vector* v) const { return Y - double(v->y) * S; }
    } sink { &Path, X, Y, Scale };
    FT_Outline_Funcs funcs {};
    // FreeType reports no end of a contour, so each new one closes the one before it, and the last
    // is closed after the decomposition. Returning 0 tells FreeType to go on; another value would
    // stop it.
    funcs.move_to = [](const FT_Vector* to, void* u) {
        auto* s = static_cast<TSink*>(u);
        if (s->Open)
            s->P->Close();
        s->P->MoveTo(s->Px(to), s->Py(to));
        s->LastX = s->Px(to);
        s->LastY = s->Py(to);
        s->Open = true;
        return 0;
    };
    funcs.line_to = [](const FT_Vector* to, void* u) {
        auto* s = static_cast<TSink*>(u);
        s->P->LineTo(s->Px(to), s->Py(to));
        s->LastX = s->Px(to);
        s->LastY = s->Py(to);
        return 0;
    };
    // The path takes cubic curves only from here, so the quadratic one is raised: each cubic
    // control point lies two thirds of the way from an end point to the quadratic control point.
    // With x going from 0 to 60 and the control at 30, the new controls are at 20 and 40.
    funcs.conic_to = [](const FT_Vector* c, const FT_Vector* to, void* u) {
        auto* s = static_cast<TSink*>(u);
        const double cx = s->Px(c), cy = s->Py(c), x = s->Px(to), y = s->Py(to);
        s->P->CurveTo(s->LastX + 2.0 / 3 * (cx - s->LastX), s->LastY + 2.0 / 3 * (cy - s->LastY),
            x + 2.0 / 3 * (cx - x), y + 2.0 / 3 * (cy - y), x, y);
        s->LastX = x;
        s->LastY = y;
        return 0;
    };
    funcs.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* u) {
        auto* s = static_cast<TSink*>(u);
        s->P->CurveTo(s->Px(c1), s->Py(c1), s->Px(c2), s->Py(c2), s->Px(to), s->Py(to));
        s->LastX = s->Px(to);
        s->LastY = s->Py(to);
        return 0;
    };
    FT_Outline_Decompose(&Face->glyph->outline, &funcs, &sink);
    if (sink.Open)
        Path.Close();
}

} // namespace

// The replacement is one unit for one, so length and character indices stay the same.
plat::String WithoutNoBreakSpaces(plat::StringView s)
{
    plat::String t(s);
    for (char16_t& c : t)
        if (c == 0x00A0)
            c = u' ';
    return t;
}

// Fills Placement with glyphs in visual order and, for each character, the index of its glyph. The
// result is the total width in thousandths of the em, or 0 when nothing was placed. The arrays
// only grow, so entries past GlyphCount, or past Count in GlyphIndices, may be left from an
// earlier call.
uint32_t GetCharPlacement(const TQzFontGP& Font, const char16_t* Text, int32_t Count, TQzCharPlacement& Placement,
    bool RTL)
{
    Placement.GlyphCount = 0;
    if (!Font.Face() || Count <= 0)
        return 0;
    if (Placement.GlyphIndices.size() < size_t(Count))
        Placement.GlyphIndices.resize(size_t(Count));
    // -1 marks characters that no glyph names; the last loop fills them from their left neighbour
    // in the text.
    std::fill_n(Placement.GlyphIndices.begin(), Count, -1);
    const std::vector<TVisualRun> runs = RTL ? VisualRuns(Text, Count) : std::vector<TVisualRun> { { 0, Count } };
    uint32_t n = 0;
    int64_t width = 0;
    for (const TVisualRun& r : runs) {
        const plat::TGlyphRun run
            = Font.Face()->ShapeText(plat::StringView(Text + r.Start, size_t(r.Length)), kUnits, KerningAndLigatures());
        // Shaping can yield more glyphs than characters, so the room is checked for each run and
        // not fixed at Count.
        if (Placement.Glyphs.size() < n + run.Glyphs.size()) {
            Placement.Glyphs.resize(std::max<size_t>(size_t(Count), n + run.Glyphs.size()));
            Placement.CharWidths.resize(Placement.Glyphs.size());
        }
        for (const plat::TShapedGlyph& g : run.Glyphs) {
            Placement.Glyphs[n] = uint16_t(g.GlyphId);
            // Each advance is rounded on its own, and both measuring and drawing read these
            // rounded values, so their widths agree.
            const int32_t w = int32_t(std::lround(g.Advance));
            Placement.CharWidths[n] = w;
            width += w;
            // Every character of the glyph's cluster starts at this glyph;
            // the characters of a cluster come before the next cluster's.
            const int32_t c = r.Start + int32_t(g.Cluster);
            // Clusters count from the start of the run, hence the added r.Start. If several glyphs
            // share a cluster, the one placed last is kept.
            if (c < Count)
                Placement.GlyphIndices[size_t(c)] = int32_t(n);
            ++n;
        }
    }
    // Characters inside a cluster (a ligature's second letter) share the
    // glyph of the cluster's first character.
    for (int32_t c = 0; c < Count; ++c)
        if (Placement.GlyphIndices[size_t(c)] < 0)
            Placement.GlyphIndices[size_t(c)] = c > 0 ? Placement.GlyphIndices[size_t(c - 1)] : 0;
    Placement.GlyphCount = n;
    if (n == 0)
        return 0;
    // At least 1, so that text made only of zero-width glyphs is not taken for a failure, which
    // callers detect by 0.
    return uint32_t(std::max<int64_t>(width, 1));
}

float TQzCanvasGP::MeasureString(TQzCanvasClass Self, plat::StringView s, TQzFont* Font,
    const TQzTextStyle& TextStyle, float Scale, int32_t AFirstChar, int32_t ALength)
{
    auto* font = dynamic_cast<TQzFontGP*>(Font);
    if (!font)
        return TQzCanvasDX::MeasureString(Self, s, Font, TextStyle, Scale, AFirstChar, ALength);
    // AFirstChar counts from 1: with 10 characters and a start at 3, the length becomes 8.
    if (ALength == -1)
        ALength = int32_t(s.size()) - AFirstChar + 1;
    if (s.empty() || ALength <= 0)
        return 0;
    const plat::String text = WithoutNoBreakSpaces(canvasdetail::Chars(s, AFirstChar, ALength));
    if (text.empty())
        return 0;
    TQzCharPlacement p;
    if (GetCharPlacement(*font, text.data(), int32_t(text.size()), p, TextStyle.RTL) == 0)
        return 0;
    int64_t sum = 0;
    for (uint32_t i = 0; i < p.GlyphCount; ++i)
        sum += p.CharWidths[i];
    return float(double(sum) * font->Height() / kUnits);
}

void TQzCanvasGP::DrawGlyphs(TQzFontGP* Font, plat::StringView Text, uint32_t Count, TQzBrush* Fill, uint32_t Color)
{
    if (Count == 0)
        return;
    std::vector<plat::TGlyphPlacement> glyphs(Count);
    for (uint32_t i = 0; i < Count; ++i)
        glyphs[i] = { FCharPlacement.Glyphs[i], FGPos[i].X, FGPos[i].Y, 0 };
    // Each glyph knows the first character it stands for, so that surfaces
    // that keep text (a PDF, a metafile) get the characters, not only the
    // shapes; a glyph no character names shares the one before it.
    std::vector<bool> named(Count, false);
    // Running backwards lets the lowest character index win when several share a glyph: for a
    // ligature of characters 0, 1 and 2 the cluster ends as 0.
    for (size_t c = Text.size(); c-- > 0;) {
        const int32_t g = c < FCharPlacement.GlyphIndices.size() ? FCharPlacement.GlyphIndices[c] : -1;
        if (g >= 0 && uint32_t(g) < Count) {
            glyphs[size_t(g)].Cluster = uint32_t(c);
            named[size_t(g)] = true;
        }
    }
    for (uint32_t i = 1; i < Count; ++i)
        if (!named[i])
            glyphs[i].Cluster = glyphs[i - 1].Cluster;
    Context()->DrawGlyphs(Font->Face(), Font->Height(), glyphs, Fill ? PaintGP(Fill) : SolidPaint(Color), Text);
}

// Stores the run instead of drawing it. Text, positions, paint, matrix and clip are taken now,
// since the context may have changed by the time the record is used.
void TQzCanvasGP::KeepPageText(plat::StringView Text, TQzFontGP* Font, uint32_t Count, TQzBrush* Fill, uint32_t Color)
{
    TQzPageTextRecord r;
    r.Text = plat::String(Text);
    r.CharGlyph.resize(Text.size());
    for (size_t c = 0; c < Text.size(); ++c) {
        const int32_t g = FCharPlacement.GlyphIndices[c];
        // Only the first character of a group sharing a glyph keeps the index: 0, 0, 1 becomes 0,
        // -1, 1.
        r.CharGlyph[c] = c == 0 || g != FCharPlacement.GlyphIndices[c - 1] ? g : -1;
    }
    r.Glyphs.resize(Count);
    for (uint32_t i = 0; i < Count; ++i)
        r.Glyphs[i] = { FCharPlacement.Glyphs[i], FGPos[i].X, FGPos[i].Y };
    r.Face = Font->Face();
    r.EmPixels = Font->Height();
    r.Paint = Fill ? PaintGP(Fill) : SolidPaint(Color);
    r.Matrix = Context()->Matrix();
    r.Clip = Context()->ClipExtents();
    FPageTarget->Texts.push_back(std::move(r));
}

void TQzCanvasGP::DrawString(plat::StringView s, const plat::TRectF& R, TQzFont* Font, const TQzTextStyle& TextStyle,
    int32_t AFirstChar, int32_t ALength)
{
    DrawRun(s, R, Font, TextStyle, nullptr, nullptr, nullptr, AFirstChar, ALength);
}

void TQzCanvasGP::DrawStringEx(plat::StringView s, const plat::TRectF& R, TQzFont* Font,
    const TQzTextStyle& TextStyle, const TSingleArray& ASpacing, TQzBrush* AFill, TQzPen* AStroke, int32_t AFirstChar,
    int32_t ALength)
{
    DrawRun(s, R, Font, TextStyle, &ASpacing, AFill, AStroke, AFirstChar, ALength);
}

void TQzCanvasGP::DrawRun(plat::StringView s, const plat::TRectF& R, TQzFont* Font, const TQzTextStyle& TextStyle,
    const TSingleArray* Spacing, TQzBrush* Fill, TQzPen* Stroke, int32_t AFirstChar, int32_t ALength)
{
    TQzFontGP* font = dynamic_cast<TQzFontGP*>(Font);
    if (!InScene() || !font)
        return;
    if (ALength < 0)
        ALength = int32_t(s.size()) - AFirstChar + 1;
    if (ALength < 1 || font->Height() == 0 || AFirstChar < 1 || size_t(AFirstChar - 1) >= s.size())
        return;
    // Opacity is folded into the colour here; this value paints the glyphs when no fill brush is
    // given.
    font->BrushColor = ScaleAlpha(TextStyle.Color, TextStyle.Opacity);
    const plat::StringView text = canvasdetail::Chars(s, AFirstChar, ALength);
    // A stroke counts only if there is no fill or its colour differs from the fill's. The run is
    // then outlined alone, without fill, spacing or decoration.
    LastTextOutlined = Stroke && (!Fill || Stroke->Color() != Fill->Color());
    if (LastTextOutlined) {
        DrawTextPath(text, R, font, GetPen(ScaleAlpha(Stroke->Color(), TextStyle.Opacity), Stroke->Width()));
        return;
    }
    if (GetCharPlacement(*font, text.data(), int32_t(text.size()), FCharPlacement, TextStyle.RTL) == 0)
        return;
    // One position per glyph drawn (a character may stand for several).
    const uint32_t n = FCharPlacement.GlyphCount;
    if (FGPos.size() < n)
        FGPos.resize(n);
    // y is the baseline, one for the whole run; k turns placement units into pixels.
    const double k = font->Height() / kUnits, y = R.Top + font->Ascent;
    double x = R.Left;
    for (uint32_t i = 0; i < n; ++i) {
        if (i > 0) {
            x += FCharPlacement.CharWidths[i - 1] * k;
            if (!Spacing)
                x += TextStyle.LetterSpacing;
            else if (i < text.size()) {
                // The spacing of the character the order puts here.
                const int32_t c = FCharPlacement.GlyphIndices[i];
                // Index into the spacing of the whole string, counted from 0: with AFirstChar 3,
                // the second character of the run (c = 1) reads entry 3. The space goes in front
                // of its character, so the first one gets none.
                const int32_t at = AFirstChar + c - 1;
                if (c >= 1 && at >= 0 && size_t(at) < Spacing->size())
                    x += (*Spacing)[size_t(at)];
            }
        }
        FGPos[i] = { float(x), float(y) };
    }
    // Text holding the page count placeholder is kept back while a page is being recorded; its
    // decoration is still drawn at once.
    if (FPageTarget && text.find(QzPageCountPlaceholder) != plat::StringView::npos)
        KeepPageText(text, font, n, Fill, font->BrushColor);
    else
        DrawGlyphs(font, text, n, Fill, font->BrushColor);
    DrawTextDecoration(R, font, TextStyle);
}

void TQzCanvasGP::DrawTextPath(plat::StringView s, const plat::TRectF& R, TQzFontGP* Font, TQzPen* Stroke)
{
    // The string laid out as the platform lays out a path's string: shaped
    // at the em size from the cell's top.
    const plat::TGlyphRun run = Font->Face()->ShapeText(s, Font->Height(), KerningAndLigatures());
    plat::TDrawPath path;
    {
        // Loading a glyph overwrites the face's single glyph slot, so the lock is held until every
        // outline is copied into the path. Stroking needs only the path and happens after the
        // release.
        const auto lock = plat::FreeTypeLock(*Font->Face());
        FT_Face ft = plat::FreeTypeFace(*Font->Face());
        if (!ft || ft->units_per_EM == 0)
            return;
        const double scale = double(Font->Height()) / ft->units_per_EM;
        for (const plat::TShapedGlyph& g : run.Glyphs)
            AppendGlyphOutline(path, ft, g.GlyphId, R.Left + g.X, R.Top + Font->Ascent + g.Y, scale);
    }
    if (Stroke)
        StrokeGP(Stroke, path, Stroke->Width());
}

void TQzCanvasGP::DrawTextDecoration(const plat::TRectF& R, TQzFontGP* Font, const TQzTextStyle& TextStyle)
{
    const bool under = Font->Style().Contains(TQzFontStyle::qfsUnderline);
    const bool strike = Font->Style().Contains(TQzFontStyle::qfsStrikeOut);
    if (!under && !strike)
        return;
    std::vector<float> ys;
    if (under)
        ys.push_back(R.Top + Font->Ascent + Font->UnderlinePosition);
    if (strike)
        ys.push_back(R.Top + Font->Ascent + Font->StrikeoutPosition);
    // One pixel of thickness per started 18 pixels of height: 18 gives 1, 20 gives 2, 40 gives 3.
    const float t = std::ceil(std::fabs(Font->Height()) / 18);
    const uint32_t color = ScaleAlpha(TextStyle.DecorationColor, TextStyle.Opacity);
    if (TextStyle.DecorationStyle == tsSolid) {
        const bool aa = Context()->Antialias();
        // Without antialiasing the snapped rectangle fills whole pixel rows and keeps crisp edges.
        Context()->SetAntialias(false);
        for (float y : ys) {
            plat::TDrawPath p;
            p.Rectangle(R.Left, SnapToPixel(y), R.Right - R.Left, t);
            Context()->Fill(p, SolidPaint(color));
        }
        Context()->SetAntialias(aa);
        SetSmoothingMode(true);
        return;
    }
    TQzPen* pen = GetPen(color, t);
    if (TextStyle.DecorationStyle == tsWavy) {
        for (float y : ys)
            DrawWavyLine(R.Left, y, R.Right, y, pen);
        return;
    }
    if (TextStyle.DecorationStyle == tsDotted)
        pen->SetStyle(TQzPenStyle::qpsDot);
    else if (TextStyle.DecorationStyle == tsDashed)
        pen->SetStyle(TQzPenStyle::qpsDash);
    // A double decoration is one line here.
    for (float y : ys) {
        plat::TDrawPath p;
        p.MoveTo(R.Left, SnapToPixel(y));
        p.LineTo(R.Right, SnapToPixel(y));
        StrokeGP(pen, p, t);
    }
    // The pen comes from GetPen and is not owned here, so the dots or dashes are taken off again;
    // a later user of the same pen would otherwise inherit them.
    pen->SetStyle(TQzPenStyle::qpsSolid);
}

} // namespace qz
