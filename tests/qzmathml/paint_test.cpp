// What the engine draws, as recorded calls on a canvas that measures with
// the box font: glyphs at their boxes, bars, radicals, fences, accents and
// enclosures in the document colour, marks and placeholders in theirs.

#include <cmath>

#include "mathtestutil.h"

using namespace qz;
using namespace mathtest;

namespace {

// Tolerance for positions that come out of float sums; values that are snapped or whole are
// compared exactly.
constexpr float kEps = 1e-3f;
constexpr uint32_t kRed = 0xFFFF0000;

TEST(MathPaint, PaintCentresTheFormulaOnWholePixels)
{
    // One character of 26 plus a margin of 1 on each side gives the width 28.
    auto d = Laid(u"<math><mi>x</mi></math>"); // 28 x 26
    auto c = NewRecordingCanvas();
    d->Color = kRed;
    // The rectangle is 100 x 101, so the free space is 72 and 75. Half of it is 36 and 37.5, and
    // the odd height is there to force the rounding, to 38. The text then starts at 10 + 36 plus
    // the token's left margin of 1, which is 47.
    d->Paint(c.get(), plat::TRectF(10, 20, 110, 121));
    EXPECT_EQ(d->Canvas(), c.get());
    EXPECT_EQ(d->LeftOffset(), 10 + 36);
    EXPECT_EQ(d->TopOffset(), 20 + 38);
    ASSERT_EQ(c->Of("text").size(), 1u);
    const TCall t = c->Of("text")[0];
    EXPECT_EQ(t.Text, u"x");
    EXPECT_EQ(t.Color, kRed);
    EXPECT_NEAR(t.X1, 46 + 1, kEps);
    EXPECT_NEAR(t.Y1, 58, kEps);
    EXPECT_NEAR(t.X2 - t.X1, 28, kEps);

    // A rectangle smaller than the formula must not clamp the offsets at 0: (10 - 28) / 2 and (10
    // - 26) / 2 are both negative, so the formula stays centred and sticks out on all sides.
    d->Paint(c.get(), plat::TRectF(0, 0, 10, 10));
    EXPECT_LT(d->LeftOffset(), 0);
    EXPECT_LT(d->TopOffset(), 0);
}

TEST(MathPaint, AFractionBarLiesBetweenItsParts)
{
    struct Case {
        const char16_t* Attr;
        float Width;
    } cases[] = { { u"", 1 }, { u" linethickness='0'", 0 }, { u" linethickness='2px'", 2 } };
    for (const Case& k : cases) {
        auto d = Laid(std::u16string(u"<math><mfrac") + k.Attr + u"><mi>a</mi><mi>bc</mi></mfrac></math>");
        auto c = Painted(*d, kRed);
        const auto lines = c->Of("line");
        // The count is one even for thickness 0: the bar is still drawn, with a pen of width 0, so
        // a test for "no bar" has to look at the width and not at the number of lines.
        ASSERT_EQ(lines.size(), 1u) << Utf8(k.Attr);
        const TCall bar = lines[0];
        EXPECT_EQ(bar.Width, k.Width);
        EXPECT_EQ(bar.Color, kRed);
        EXPECT_FALSE(bar.Smooth);
        // The numerator is 26 high and the gap is a tenth of the font size, 2.6, which gives 28.6
        // before snapping. Across, the bar starts after the fraction's margin of 1 and is as wide
        // as the wider part, "bc": 2 * 26 plus margins of 1 and 1 is 54.
        EXPECT_EQ(bar.Y1, TMathElement::Snap(28.6f));
        EXPECT_EQ(bar.X1, 1);
        EXPECT_EQ(bar.X2, 1 + 54);
        const auto texts = c->Of("text");
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_LE(texts[0].Y2, bar.Y1);
        EXPECT_GE(texts[1].Y1, bar.Y1);
    }
    // A bevelled fraction sets its parts side by side with a slash between them. The slash begins
    // where the numerator's 28 units end, at the foot of a box one and a half font sizes high
    // (39), and rises to the top while moving half a font size, 13, to the right.
    auto b = Laid(u"<math><mfrac bevelled='true'><mi>a</mi><mi>b</mi></mfrac></math>");
    auto c = Painted(*b);
    ASSERT_EQ(c->Of("line").size(), 1u);
    const TCall slash = c->Of("line")[0];
    EXPECT_NEAR(slash.X1, 1 + 28, kEps);
    EXPECT_NEAR(slash.Y1, 26 + 13, kEps);
    EXPECT_NEAR(slash.X2, 1 + 28 + 13, kEps);
    EXPECT_NEAR(slash.Y2, 0, kEps);
}

TEST(MathPaint, TheRadicalCoversItsBase)
{
    auto d = Laid(u"<math><msqrt><mi>x</mi></msqrt></math>");
    auto c = Painted(*d);
    const auto paths = c->Of("path");
    ASSERT_EQ(paths.size(), 1u);
    const TCall r = paths[0];
    const TCall t = c->Of("text")[0];
    TMathElement* s = d->ChildAt(0);
    EXPECT_EQ(r.X1, 1); // the element's content edge
    EXPECT_NEAR(r.X2, 1 + s->InnerWidth, kEps);
    EXPECT_NEAR(r.Y1, 0.5f, kEps); // the bar along the top
    EXPECT_LE(r.Y1, t.Y1);
    EXPECT_LE(r.X1, t.X1);
    EXPECT_GE(r.X2, t.X1 + 26); // the glyph's right edge
}

TEST(MathPaint, EmptyRowsAreDottedBoxesOnlyWhileEditing)
{
    // A page shows an empty row (a part an edit emptied) as browsers do:
    // nothing; a "ph" stays a box there.
    const std::u16string xml = u"<math><mi>a</mi><mfrac><mrow/><mi>b</mi></mfrac><mrow/><ph/></math>";
    auto d = Laid(xml);
    auto c = Painted(*d, 0xFF102030);
    auto rects = c->Of("rect");
    // Only the "ph" is left on a page, in its fixed grey and not in the document colour. The two
    // texts are "a" and "b"; neither empty row nor placeholder adds one.
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].Color, 0xFF908080u);
    EXPECT_EQ(rects[0].Style, TQzPenStyle::qpsDot);
    EXPECT_EQ(c->Of("text").size(), 2u);
    // The equation editor shows each, whole, so that the caret has a place.
    d = Laid(xml, 26, true);
    c = Painted(*d, 0xFF102030);
    rects = c->Of("rect");
    // The calls come in document order: the numerator's row, the row after the fraction, then the
    // "ph". The rows take the document's red, green and blue with alpha AA in place of FF, so they
    // follow the colour passed to Painted, while the "ph" keeps its grey.
    ASSERT_EQ(rects.size(), 3u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(rects[i].Color, 0xAA102030u) << i;
        EXPECT_EQ(rects[i].Style, TQzPenStyle::qpsDot) << i;
        EXPECT_NEAR(rects[i].X2 - rects[i].X1, 26, kEps) << i;
    }
    EXPECT_EQ(rects[2].Color, 0xFF908080u);
}

TEST(MathPaint, TheFocusMarkGoesUnderTheFocusedElement)
{
    auto d = Laid(u"<math><mi>a</mi><msup><mi>x</mi><mi>n</mi></msup></math>");
    d->FocusedElement = d->ChildAt(1);
    auto c = Painted(*d);
    ASSERT_EQ(c->Of("fill").size(), 1u);
    // The order of the calls matters here, not just their number: a fill made after the base would
    // cover it. It starts at 28, the outer width of "a", so it takes in the msup's own margin.
    EXPECT_EQ(c->Calls[1].Kind, "fill"); // after "a", before the base
    EXPECT_EQ(c->Calls[1].Color, 0xFFEEEEFAu);
    EXPECT_NEAR(c->Calls[1].X1, 28, kEps);
    d->FocusedElement = nullptr;
    EXPECT_TRUE(Painted(*d)->Of("fill").empty());
}

TEST(MathPaint, OverAccentsAreDrawnAsLines)
{
    struct Case {
        const char16_t* Over;
        size_t Lines;
        bool Text;
    } cases[] = {
        { u"-", 1, false },
        { u" \u00AF ", 1, false },
        { u"\u033F", 2, false },
        { u"\u2190", 3, false },
        { u"\u2192", 3, false },
        { u"\u20D0", 2, false },
        { u"\u20D1", 2, false },
        { u"\u20E1", 6, false },
        { u"~", 0, true },
        { u"n", 0, true },
    };
    // A mark drawn as lines must not also appear as text, so one text, the base, remains. "~" and
    // "n" go the other way, with no line and two texts. The blanks around the macron show that the
    // mark is recognised without them.
    for (const Case& k : cases) {
        auto d = Laid(std::u16string(u"<math><mover><mi>ab</mi><mo>") + k.Over + u"</mo></mover></math>");
        auto c = Painted(*d);
        SCOPED_TRACE(Utf8(k.Over));
        EXPECT_EQ(c->Of("line").size(), k.Lines);
        EXPECT_EQ(c->Of("text").size(), k.Text ? 2u : 1u);
    }
    // The arrow's head is at its right end, its shaft across the element.
    auto d = Laid(u"<math><mover><mi>ab</mi><mo>\u2192</mo></mover></math>");
    // Of returns copies, so the calls outlive the canvas, which is gone at the end of this
    // statement.
    auto lines = Painted(*d)->Of("line");
    ASSERT_EQ(lines.size(), 3u);
    TMathElement* e = d->ChildAt(0);
    EXPECT_NEAR(lines[0].X2 - lines[0].X1, e->InnerWidth, kEps);
    // Both strokes of the head start at the right end of the shaft and run back to the left, the
    // first upwards and the second downwards, as y grows downwards.
    EXPECT_NEAR(lines[1].X1, lines[0].X2, kEps);
    EXPECT_LT(lines[1].X2, lines[1].X1);
    EXPECT_LT(lines[1].Y2, lines[1].Y1);
    EXPECT_GT(lines[2].Y2, lines[2].Y1);
    auto under = Laid(u"<math><munder><mi>ab</mi><mo>-</mo></munder></math>");
    auto ul = Painted(*under)->Of("line");
    ASSERT_EQ(ul.size(), 1u);
    // Below a base 26 high the line keeps a gap of a tenth of the font size, then is snapped.
    EXPECT_EQ(ul[0].Y1, TMathElement::Snap(26 + 2.6f));
}

TEST(MathPaint, BracesAreCurvesUnderATallBase)
{
    auto tall = Laid(u"<math><mover><mfrac><mi>a</mi><mi>b</mi></mfrac><mo>\u23DE</mo></mover></math>");
    auto paths = Painted(*tall)->Of("path");
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_FALSE(paths[0].PathData.empty());
    auto under = Laid(u"<math><munder><mi>abc</mi><mo>\u23DF</mo></munder></math>");
    auto c = Painted(*under);
    EXPECT_EQ(c->Of("path").size(), 1u);
    EXPECT_EQ(c->Of("text").size(), 1u); // the base alone
}

TEST(MathPaint, FencesAreGlyphsBesideOneLineAndCurvesBesideMore)
{
    auto one = Laid(u"<math><mfenced><mi>x</mi></mfenced></math>");
    auto c = Painted(*one);
    auto texts = c->Of("text");
    ASSERT_EQ(texts.size(), 3u);
    // The content is painted before its fences, so "x" is texts[0]. With no open or close
    // attribute the fences default to round brackets.
    EXPECT_EQ(texts[1].Text, u"(");
    EXPECT_EQ(texts[2].Text, u")");
    EXPECT_TRUE(c->Of("path").empty());

    struct Case {
        const char16_t* Open;
        const char16_t* Close;
        size_t Paths, Lines;
    } cases[] = {
        { u"(", u")", 2, 0 },
        { u"[", u"]", 2, 0 },
        { u"{", u"}", 2, 0 },
        { u"|", u"|", 0, 2 },
        { u"\u2016", u"\u2016", 0, 4 },
    };
    for (const Case& k : cases) {
        auto d = Laid(std::u16string(u"<math><mfenced open='") + k.Open + u"' close='" + k.Close
            + u"'><mfrac><mi>a</mi><mi>b</mi></mfrac></mfenced></math>");
        auto p = Painted(*d, kRed);
        SCOPED_TRACE(Utf8(k.Open));
        EXPECT_EQ(p->Of("path").size(), k.Paths);
        // Each fence of the "|" pair is one line and each of the double bar two, which gives 2 and
        // 4; the fraction's own bar adds one in every case. The two texts are "a" and "b", so no
        // fence may fall back to a glyph here.
        EXPECT_EQ(p->Of("line").size(), k.Lines + 1); // and the bar
        EXPECT_EQ(p->Of("text").size(), 2u);
        for (const TCall& path : p->Of("path")) {
            EXPECT_EQ(path.Color, kRed);
            // The fence reaches the content's height.
            EXPECT_NEAR(path.Y2 - path.Y1, d->ChildAt(0)->InnerHeight, 0.5f);
        }
    }
    auto angle = Laid(u"<math><mfenced open='\u27E8'><mfrac><mi>a</mi><mi>b</mi></mfrac></mfenced></math>");
    auto a = Painted(*angle);
    EXPECT_EQ(a->Of("text").size(), 2u);
    ASSERT_EQ(a->Of("path").size(), 2u);
    // The angle is a path too, but one whose AsString is empty, unlike the brace over a tall base.
    // No close attribute is given, so the second path is the default bracket.
    EXPECT_TRUE(a->Of("path")[0].PathData.empty());
}

TEST(MathPaint, EnclosuresDrawOneNotation)
{
    struct Case {
        const char16_t* Notation;
        const char* Kind;
        size_t Count;
    } cases[] = {
        { u"box", "rect", 1 },
        { u"roundedbox", "roundrect", 1 },
        { u"circle", "ellipse", 1 },
        { u"longdiv", "line", 1 },
        { u"actuarial", "line", 2 },
        { u"left", "line", 1 },
        { u"right", "line", 1 },
        { u"top", "line", 1 },
        { u"bottom", "line", 1 },
        { u"updiagonalstrike", "line", 1 },
        { u"downdiagonalstrike", "line", 1 },
        { u"verticalstrike", "line", 1 },
        { u"horizontalstrike", "line", 1 },
        { u"madruwb", "line", 2 },
        { u"phasorangle", "line", 2 },
        { u"box circle", "line", 0 },
        { u"unknown", "line", 0 },
    };
    for (const Case& k : cases) {
        auto d = Laid(std::u16string(u"<math><menclose notation='") + k.Notation + u"'><mi>x</mi></menclose></math>");
        auto c = Painted(*d);
        SCOPED_TRACE(Utf8(k.Notation));
        EXPECT_EQ(c->Of(k.Kind).size(), k.Count);
        // The one extra call is the text "x". Checking the total as well as the kind catches stray
        // drawing of another kind, and it gives the last two rows their meaning: "box circle" is
        // taken as one unknown name, not as two notations, and draws nothing but the content.
        EXPECT_EQ(c->Calls.size(), k.Count + 1);
    }
    auto box = Laid(u"<math><menclose notation='box'><mi>x</mi></menclose></math>");
    const TCall r = Painted(*box)->Of("rect")[0];
    // The frame lies one unit left of and above the origin, while its right and bottom edges fall
    // on the token's outer size, 28 x 26.
    EXPECT_NEAR(r.X1, -1, kEps);
    EXPECT_NEAR(r.Y1, -1, kEps);
    EXPECT_NEAR(r.X2, 28, kEps);
    EXPECT_NEAR(r.Y2, 26, kEps);
}

TEST(MathPaint, AnElementNeverMeasuredDrawsNothing)
{
    QzMathMLEnsureStarted();
    UseBoxFont();
    // Built directly, since Laid would call Calc. Paint must not measure on its own, and must pass
    // over elements that have no layout yet.
    TMathDocument d(u"<math><mfrac><mi>a</mi><mi>b</mi></mfrac><msqrt><mi>x</mi></msqrt></math>");
    auto c = NewRecordingCanvas();
    d.Paint(c.get(), plat::TRectF(0, 0, 100, 100));
    EXPECT_TRUE(c->Calls.empty());
}

} // namespace
