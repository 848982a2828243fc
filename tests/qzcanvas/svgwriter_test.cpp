/*
 * The tests let TQzSVGWriter build text and compare the whole result with an exact string, so a
 * changed space, digit or attribute order fails them. The first two run tables of lambdas, with a
 * new writer for every row, because a writer keeps appending to its text and remembers the last
 * path letter. The third prints a parsed path and then checks the static stroke helpers, which
 * return their text without a writer.
 */
#include <functional>
#include <gtest/gtest.h>

#include "qzcanvas/path/custompath.h"
#include "qzcanvas/svg/svgwriter.h"

using namespace qz;

// A letter is left out when it repeats the last one, and a line after a move needs none because
// SVG reads further pairs after M as lines. LineRel turns into h or v when one delta is 0: (3, 0)
// gives h3 and (0, -2) gives v-2. A second Z adds nothing.
TEST(SVGWriter, PathCommandsLeaveOutRepeatedLetters)
{
    struct Case {
        // std::function gives lambdas of different types one common type, so they can share an
        // array.
        std::function<void(TQzSVGWriter&)> write;
        const char16_t* text;
    } cases[] = {
        { [](TQzSVGWriter& w) { w.Move(10, 20).LineTo(30, 40).LineTo(50, 60); }, u"M10 20 30 40 50 60" },
        { [](TQzSVGWriter& w) { w.HRel(5).HRel(7); }, u"h5 7 " },
        { [](TQzSVGWriter& w) { w.LineRel(3, 0).LineRel(0, -2).LineRel(1.23456, 2); }, u"h3 v-2 l1.2346 2 " },
        { [](TQzSVGWriter& w) { w.MoveRel(1, 2).MoveRel(3, 4); }, u"m1 2 m3 4 " }, // a second move keeps its letter
        { [](TQzSVGWriter& w) { w.Move(0, 0).Move(1.005, 2); }, u"M0 0M1 2" },
        { [](TQzSVGWriter& w) { w.Arc(10, 5, 0, false, true, 20, 0).Arc(10, 5, 0, true, false, 0, 0); },
            u"A10 5 0 0 1 20 0 10 5 0 1 0 0 0 " },
        // Literal text in between makes the next command write its letter.
        { [](TQzSVGWriter& w) { w.HRel(1).s(u"|").HRel(2); }, u"h1 |h2 " },
        { [](TQzSVGWriter& w) { w.h(1).V(2).VRel(3).Z().Z(); }, u"H1 V2 v3 z" },
        { [](TQzSVGWriter& w) { w.F(1.23456).s(u" ").F(2).s(u" ").F(-0.5).s(u" ").FS(0.00004); }, u"1.235 2 -.5 0 " },
    };
    for (const Case& c : cases) {
        TQzSVGWriter w(16);
        EXPECT_TRUE(w.Empty());
        c.write(w);
        EXPECT_EQ(w.AsString(), c.text);
    }
}

// A colour of 0 drops its attribute, and so does a zero width or radius: the rectangle with radii
// 0 and 4 gets only ry. Colours come in with alpha first and go out with it last, or without it
// when it is full: 0x80000000 becomes #00000080, 0xFFFF0000 becomes #ff0000.
TEST(SVGWriter, Elements)
{
    struct Case {
        std::function<void(TQzSVGWriter&)> write;
        const char16_t* text;
    } cases[] = {
        { [](TQzSVGWriter& w) { w.Rect(1, 2, 3, 4, 0xFFFF0000, 0, 0, {}, 3, 4); },
            u"<rect x=\"1\" y=\"2\" width=\"3\" height=\"4\" rx=\"3\" ry=\"4\" fill=\"#ff0000\"/>" },
        { [](TQzSVGWriter& w) { w.Rect(0, 0, 10, 10, 0, 0x80000000, 1.256, u"opacity:.5", 0, 4); },
            u"<rect x=\"0\" y=\"0\" width=\"10\" height=\"10\" ry=\"4\" stroke=\"#00000080\" stroke-width=\"1.26\" "
            u"style=\"opacity:.5\"/>" },
        { [](TQzSVGWriter& w) { w.Line(0, 1.23456, 2, 3, 0xFF0000FF, 2); },
            u"<line x1=\"0\" y1=\"1.235\" x2=\"2\" y2=\"3\" stroke=\"#0000ff\" stroke-width=\"2\"/>" },
        { [](TQzSVGWriter& w) { w.Circle(5, 6, 7, 0xFF00FF00, 0, 0); },
            u"<circle r=\"7\" cx=\"5\" cy=\"6\" fill=\"#00ff00\"/>" },
        { [](TQzSVGWriter& w) { w.Ellipse(5, 6, 7, 8, 0, 0xFF000000, 0); },
            u"<ellipse rx=\"7\" ry=\"8\" cx=\"5\" cy=\"6\" stroke=\"#000000\"/>" },
        { [](TQzSVGWriter& w) { w.Text(10, 20.5, u"middle", u"a<b", u"font-size:12px", u"", u"class=\"t\""); },
            u"<text x=\"10 \" y=\"20.5 \" text-anchor=\"middle\" style=\"font-size:12px\" class=\"t\">a&lt;b</text>" },
        // Without a fill the path is unfilled, unless the extra attributes fill it.
        { [](TQzSVGWriter& w) { w.BeginPath(0, 0xFF112233, 1.5).Move(0, 0).LineTo(1, 1).EndPath(); },
            u"<path  fill=\"none\" stroke=\"#112233\" stroke-width=\"1.5\"  d=\"M0 0 1 1\"/>" },
        { [](TQzSVGWriter& w) { w.BeginPath(0, 0, 0, u"", true, u"fill=\"url(#g)\"").EndPath(); },
            u"<path  shape-rendering=\"crispEdges\" fill=\"url(#g)\" d=\"\"/>" },
        { [](TQzSVGWriter& w) {
             // The dash-dot style gives the list 8,1,1,1. The colour overload called after it
             // appends a second set of attributes and does not replace the first.
             TQzPen pen(0xFF000000, 1.5);
             pen.SetStyle(TQzPenStyle::qpsDashDot);
             w.Stroke(pen).Stroke(0xFFFFFFFF, 0.12345);
         },
            u" stroke=\"#000000\" stroke-width=\"1.5\" stroke-dasharray=\"8,1,1,1\" stroke=\"#ffffff\" "
            u"stroke-width=\".123\"" },
    };
    for (const Case& c : cases) {
        TQzSVGWriter w(16);
        c.write(w);
        EXPECT_EQ(w.AsString(), c.text);
    }
}

TEST(SVGWriter, PathsAndStrokeStyles)
{
    TQzCustomPath p(false);
    // The absolute lines come out relative: from 0,0 to 10,0 is h10, then on to 10,10 is v10.
    p.Parse(u"M0 0 L10 0 L10 10 Z");
    TQzSVGWriter w(64);
    w.Path(p, 0xFF000000, 0, 0);
    EXPECT_EQ(w.AsString(), u"<path  fill=\"#000000\"  d=\"M0 0h10 v10 z\"/>");
    TQzPen pen(0xFFFF0000, 2);
    pen.SetStyle(TQzPenStyle::qpsDot);
    TQzSVGWriter s(64);
    s.StrokePath(p, pen);
    EXPECT_EQ(s.AsString(),
        u"<path fill=\"none\" stroke=\"#ff0000\" stroke-width=\"2\" stroke-dasharray=\"1\" d=\"M0 0h10 v10 z\"/>");

    EXPECT_EQ(TQzSVGWriter::StrokeStyle(0xFF000000, 1.005, TQzPenStyle::qpsDashDotDot, {}),
        u"stroke=\"#000000\" stroke-width=\"1\" stroke-dasharray=\"8,1,1,1,1,1\"");
    // Given dashes replace the style's, rounded halves to even.
    EXPECT_EQ(TQzSVGWriter::StrokeStyle(0xFF000000, 2, TQzPenStyle::qpsDash, { 2.5f, 3.5f, 1.2f }),
        u"stroke=\"#000000\" stroke-width=\"2\" stroke-dasharray=\"2,4,1\"");
    // The CSS form ends each property with a semicolon and moves the alpha to the end in the same
    // way.
    EXPECT_EQ(TQzSVGWriter::StrokeStyleCSS(0x80FF0000, 0.5, TQzPenStyle::qpsDash, {}),
        u"stroke:#ff000080; stroke-width:.5; stroke-dasharray:8;");
    // Given dashes apply even to a solid style.
    EXPECT_EQ(TQzSVGWriter::StrokeStyleCSS(0xFF000000, 1, TQzPenStyle::qpsSolid, { 4, 2 }),
        u"stroke:#000000; stroke-width:1; stroke-dasharray:4,2;");
    EXPECT_EQ(
        TQzSVGWriter::StrokeStyleCSS(0xFF000000, 1, TQzPenStyle::qpsClear, {}), u"stroke:#000000; stroke-width:1;");
}
