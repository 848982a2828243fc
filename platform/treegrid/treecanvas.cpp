/*
 * Measures and draws text, fills rectangles and draws straight lines for the tree on a bitmap that
 * may be absent. A font size becomes pixels through Height times FontScale, and measuring and
 * drawing both work from that size, so a measured text matches what is painted. DrawText splits
 * its text with BreakLines, then either reports the size or shapes and places the lines one by
 * one. Without a target the measuring calls still work and the painting ones do nothing.
 */
#include <algorithm>
#include <cmath>

#include "platform/graphics/drawing.h"
#include "platform/graphics/fonts.h"
#include "qzcanvasdx/bitmapdx.h"
#include "treegrid/treegrid.h"

namespace plat {

// Swaps the outer colour bytes and sets full alpha: 0x332211 comes out as 0xFF112233.
uint32_t TreeColorToARGB(TColor C)
{
    const uint32_t bgr = ColorToRGB(C);
    return 0xFF000000u | ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
}

// Rounds to whole pixels: 9 points give 12, and a size of -15 gives 15.
int TTreeFont::Height() const
{
    // Points at 96 dpi; a negative size already is a pixel height.
    return Size < 0 ? -Size : int(std::lround(Size * 96.0 / 72.0));
}

namespace {

// Underline is no part of the face; DrawText draws it itself.
TFontHandle FaceOf(const TTreeFont& F)
{
    return TFontService::Default().Resolve(F.Name, F.Style.Contains(fsBold) ? FontWeightBold : FontWeightNormal,
        F.Style.Contains(fsItalic));
}

// Lines of S that fit Width (no limit when Width <= 0), broken at spaces;
// a word longer than the width stands alone.
std::vector<String> BreakLines(const TFontFace& Face, double Px, StringView S, int Width, bool WordBreak)
{
    std::vector<String> lines;
    size_t start = 0;
    // The test includes S.size(), so an empty string still gives one empty line, and a text ending
    // in a line break gets an empty last line.
    while (start <= S.size()) {
        size_t end = S.find_first_of(u"\r\n", start);
        if (end == StringView::npos)
            end = S.size();
        const StringView para = S.substr(start, end - start);
        if (!WordBreak || Width <= 0) {
            lines.emplace_back(para);
        } else {
            String line;
            size_t i = 0;
            while (i < para.size()) {
                size_t j = para.find(u' ', i);
                if (j == StringView::npos)
                    j = para.size();
                const String word(para.substr(i, j - i));
                const String tryLine = line.empty() ? word : line + u" " + word;
                // With a width of 50, where "aa bb" measures 40 and "aa bb cc" measures 60, "aa
                // bb" is stored and "cc" starts the next line.
                if (!line.empty() && Face.MeasureTextWithFallback(tryLine, Px) > Width) {
                    lines.push_back(line);
                    line = word;
                } else
                    line = tryLine;
                i = j + 1;
            }
            lines.push_back(line);
        }
        if (end >= S.size())
            break;
        start = end + ((S[end] == u'\r' && end + 1 < S.size() && S[end + 1] == u'\n') ? 2 : 1);
    }
    return lines;
}

} // namespace

void TTreeCanvas::FillRect(const TRect& R) { FillRect(R, TreeColorToARGB(BrushColor)); }

void TTreeCanvas::FillRect(const TRect& R, uint32_t ARGB)
{
    if (FTarget)
        FTarget->Pixels().FillRect(R.Left, R.Top, R.Right, R.Bottom, ARGB);
}

int TTreeCanvas::TextWidth(StringView S) const
{
    const TFontHandle face = FaceOf(Font);
    return int(std::ceil(face->MeasureTextWithFallback(S, Font.Height() * FontScale)));
}

int TTreeCanvas::TextHeight() const
{
    const TFontHandle face = FaceOf(Font);
    return int(std::ceil(face->Metrics(Font.Height() * FontScale).LineHeight));
}

int TTreeCanvas::DrawText(StringView S, TRect& R, TDrawTextFlags Flags)
{
    const TFontHandle face = FaceOf(Font);
    const double px = Font.Height() * FontScale;
    const TFontMetrics m = face->Metrics(px);
    const int lineH = int(std::ceil(m.LineHeight));
    const std::vector<String> lines
        = BreakLines(*face, px, S, R.Width(), Flags.Contains(dtWordBreak) && !Flags.Contains(dtSingleLine));
    const int height = lineH * int(lines.size());
    if (Flags.Contains(dtCalcRect)) {
        int w = 0;
        for (const String& l : lines)
            w = std::max(w, int(std::ceil(face->MeasureTextWithFallback(l, px))));
        // A given wrapping width is kept; otherwise the rectangle takes the width of its widest
        // line.
        if (!Flags.Contains(dtWordBreak) || R.Width() <= 0)
            R.Right = R.Left + w;
        R.Bottom = R.Top + height;
        return height;
    }
    if (!FTarget || R.Width() <= 0 || R.Height() <= 0)
        return height;
    TDrawContext ctx(FTarget->Pixels());
    ctx.ClipRect(TDrawRect { double(R.Left), double(R.Top), double(R.Right), double(R.Bottom) });
    const TDrawPaint paint = TDrawPaint::Solid(TreeColorToARGB(Font.Color));
    // y is a baseline, so the ascent is added to the top. With dtVCenter the whole block moves
    // down or, when it is taller than R, up past the clip edge.
    double y = R.Top + m.Ascent;
    if (Flags.Contains(dtVCenter))
        y += (R.Height() - height) / 2;
    for (const String& l : lines) {
        const TGlyphRun run = face->ShapeTextWithFallback(l, px);
        double x = R.Left;
        if (Flags.Contains(dtRight))
            x = R.Right - run.Width;
        else if (Flags.Contains(dtCenter))
            x = R.Left + (R.Width() - run.Width) / 2;
        std::vector<TGlyphPlacement> g;
        g.reserve(run.Glyphs.size());
        for (const TShapedGlyph& s : run.Glyphs)
            g.push_back(TGlyphPlacement { s.GlyphId, std::round(x) + s.X, std::round(y) + s.Y, s.Cluster });
        ctx.DrawGlyphs(face, px, run, g, paint);
        if (Font.Style.Contains(fsUnderline)) {
            TDrawPath p;
            p.Rectangle(std::round(x), std::round(y + m.UnderlinePosition), run.Width,
                std::max(1.0, std::round(m.UnderlineThickness)));
            ctx.Fill(p, paint);
        }
        y += lineH;
    }
    return height;
}

// Draws horizontal or vertical lines only: when Y1 and Y2 differ, the line runs along X1 and X2 is
// not read. Both end points are painted, hence the + 1: from 3 to 7 fills five pixels.
void TTreeCanvas::Line(int X1, int Y1, int X2, int Y2, uint32_t ARGB)
{
    if (!FTarget)
        return;
    TBitmap32& px = FTarget->Pixels();
    if (Y1 == Y2)
        px.FillRect(std::min(X1, X2), Y1, std::max(X1, X2) + 1, Y1 + 1, ARGB);
    else
        px.FillRect(X1, std::min(Y1, Y2), X1 + 1, std::max(Y1, Y2) + 1, ARGB);
}

} // namespace plat
