// Borders and outlines: the uniform shapes, the separate sides (trapezoids
// and lines), painting widths, line styles, rounded sides, inline boxes
// over several lines, column rules and page-break marks.

#include "paintlog.h"

namespace qz::test {
namespace {

using Log = TPaintLogCanvas;

// The drawing calls of painting one 100 x 50 box at (0, 0) with Style.
std::vector<std::string> BoxCalls(plat::StringView Style)
{
    auto doc = PaintDoc(u"<div style='width:100px; height:50px; " + plat::String(Style) + u"'></div>");
    Paint(*doc);
    std::vector<std::string> out;
    for (const std::string& s : Log::Log)
        for (const char* w : { "Rect", "RoundRect", "Ellipse", "Line", "FillPath", "DrawPath", "ClipPath" })
            if (s.compare(0, std::strlen(w) + 1, std::string(w) + " ") == 0)
                out.push_back(s);
    return out;
}

TEST(Borders, AUniformBorderIsOneShape)
{
    struct Case {
        const char16_t* Style;
        std::string Call;
    } cases[] = {
        { u"border:1px solid #f00", "Rect 0,0,102,52 FFFF0000 1 solid" },
        // Rounded corners keep the pen's pattern on the one shape.
        { u"border:2px dashed #f00; border-radius:6px", "RoundRect 0,0,104,54 6,6 FFFF0000 2 dash" },
        { u"border:1px solid #f00; border-radius:6px", "RoundRect 0,0,102,52 6,6 FFFF0000 1 solid" },
        { u"border:1px solid #f00; width:50px; border-radius:50%", "Ellipse 0,0,52,52 FFFF0000 1 solid" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(U8(c.Style));
        EXPECT_EQ(BoxCalls(c.Style), std::vector<std::string> { c.Call });
    }
}

// The calls of a box's border that start with Kind.
std::vector<std::string> CallsOf(const std::vector<std::string>& Calls, const std::string& Kind)
{
    std::vector<std::string> out;
    for (const std::string& c : Calls)
        if (c.compare(0, Kind.size() + 1, Kind + " ") == 0)
            out.push_back(c);
    return out;
}

// Square borders of the patterned styles are painted side by side as
// browsers paint them: dashes and dots with a whole one at each end of a
// side, two rings for double, and darker and lighter bands for the three-
// dimensional styles (a 102 x 52 border box of 4 px sides here).
TEST(Borders, PatternedStylesAreDashesDotsRingsAndShades)
{
    auto calls = [](const char16_t* Style) {
        auto doc = PaintDoc(u"<div style='width:94px; height:44px; " + plat::String(Style) + u"'></div>");
        Paint(*doc);
        return std::vector<std::string>(Log::Log.begin(), Log::Log.end());
    };
    // Dashes of 8 with gaps near 4: 9 along the top, 5 down each side.
    std::vector<std::string> dashes = CallsOf(calls(u"border:4px dashed #f00"), "FillRect");
    ASSERT_EQ(dashes.size(), 2 * 9u + 2 * 5u);
    EXPECT_EQ(dashes.front(), "FillRect 0,0,8,4 FFFF0000");
    EXPECT_EQ(dashes[8], "FillRect 94,0,102,4 FFFF0000");
    // Wide dots are round: 13 along the top (gaps of 4.17), 7 down the sides.
    std::vector<std::string> dots = CallsOf(calls(u"border:4px dotted #00f"), "FillEllipse");
    ASSERT_EQ(dots.size(), 2 * 13u + 2 * 7u);
    EXPECT_EQ(dots.front(), "FillEllipse 0,0,4,4 FF0000FF");
    EXPECT_EQ(dots[12], "FillEllipse 98,0,102,4 FF0000FF");
    // Thin dots are square dashes of their width.
    EXPECT_EQ(CallsOf(calls(u"border:2px dotted #00f"), "FillRect").front(), "FillRect 0,0,2,2 FF0000FF");

    // Double: an outer and an inner ring, a trapezoid per side each.
    std::vector<std::string> rings = CallsOf(calls(u"border:6px double #f00"), "FillPath");
    EXPECT_EQ(rings.size(), 8u);
    // Inset: top and left darkened, bottom and right lightened, as Chromium
    // shades #4488cc; groove splits each side into both.
    const std::vector<std::string> inset = CallsOf(calls(u"border:4px inset #48c"), "FillPath");
    ASSERT_EQ(inset.size(), 4u);
    for (size_t k = 0; k < 4; ++k)
        EXPECT_NE(inset[k].find(k == 0 || k == 3 ? "FF285078" : "FF55AAFF"), std::string::npos) << inset[k];
    const std::vector<std::string> groove = CallsOf(calls(u"border:4px groove #48c"), "FillPath");
    ASSERT_EQ(groove.size(), 8u);
    EXPECT_NE(groove[0].find("FF285078"), std::string::npos) << groove[0];
    EXPECT_NE(groove[1].find("FF55AAFF"), std::string::npos) << groove[1];
    // A double border too thin for two lines is solid.
    EXPECT_EQ(CallsOf(calls(u"border:2px double #f00"), "FillPath").size(), 4u);
}

TEST(Borders, SeparateSidesMeetInMitresOrAreLines)
{
    // Four colours 4 pixels wide: four trapezoids.
    std::vector<std::string> calls = BoxCalls(u"border:4px solid; border-color:#f00 #0f0 #00f #ff0");
    ASSERT_EQ(calls.size(), 4u);
    for (const std::string& c : calls)
        EXPECT_EQ(c.compare(0, 8, "FillPath"), 0) << c;
    EXPECT_NE(calls[0].find("FFFF0000"), std::string::npos);
    // A thin side is a line even beside wide ones.
    calls = BoxCalls(u"border:4px solid #f00; border-top:1px solid #00f");
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0], "Line 2,0.5 106,0.5 FF0000FF 1 solid");
    // A transparent side is not painted, yet its width shapes its
    // neighbours' mitres.
    calls = BoxCalls(u"border:4px solid #f00; border-top-color:transparent");
    ASSERT_EQ(calls.size(), 3u);
    // The right side runs from its bottom mitre up to the top border.
    EXPECT_NE(calls[0].find("v-50"), std::string::npos) << calls[0];
}

TEST(Borders, WidthsArePaintedWholeButNeverVanish)
{
    // A lone side: a line through its painted middle, as wide as the whole
    // pixels the side takes (a browser's widths: cut down, at least one).
    struct Case {
        const char16_t* Width;
        std::string Line;
    } cases[] = {
        { u"0.3px", "Line 0,0.5 100,0.5 FFFF0000 1 solid" },
        { u"2.7px", "Line 0,1 100,1 FFFF0000 2 solid" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(U8(c.Width));
        EXPECT_EQ(BoxCalls(u"border-top:" + plat::String(c.Width) + u" solid #f00"), std::vector<std::string> { c.Line });
    }
}

TEST(Borders, RoundedSidesAreStrokedInsideTheirOwnRegion)
{
    auto doc = PaintDoc(u"<div style='width:100px; height:50px; border:3px solid; border-color:#f00 #0f0 #00f #ff0; "
                        u"border-radius:10px 0 0 0'></div>");
    Paint(*doc);
    // The top and left sides have one rounded corner each: open strokes
    // in clip regions of their own.
    EXPECT_EQ(Log::With("ClipPath").size(), 2u);
    EXPECT_EQ(Log::With("Save").size(), 2u);
    EXPECT_EQ(Log::Depth, 0);
    EXPECT_EQ(Log::With("DrawPath").size(), 2u);
    // The right and bottom ones have square corners: their trapezoids.
    EXPECT_EQ(Log::With("FillPath").size(), 2u);
}

TEST(Borders, AnInlineBoxOverThreeLinesHasItsEndSidesOnTheEndLinesOnly)
{
    auto doc = PaintDoc(u"<div style='width:70px'><span id=s style='border:1px solid #f00'>aa bb cc</span></div>");
    TElement& s = ById(*doc, "s");
    ASSERT_EQ(s.EndLine() - s.StartLine(), 2);
    Paint(*doc);
    const std::vector<std::string> lines = Log::With("Line");
    // Top and bottom on every line, the left side on the first line, the
    // right one on the last.
    ASSERT_EQ(lines.size(), 8u) << ::testing::PrintToString(lines);
    int verticals = 0;
    for (const std::string& l : lines) {
        const std::string from = l.substr(5, l.find(' ', 5) - 5), to = l.substr(l.find(' ', 5) + 1);
        if (from.substr(0, from.find(',')) == to.substr(0, to.find(',')))
            ++verticals;
    }
    EXPECT_EQ(verticals, 2);
    const plat::TRectF first = s.Rects(0), last = s.Rects(2);
    EXPECT_TRUE(Log::Has("Line " + Num(first.Left + 0.5) + "," + Num(first.Top + 0.5) + " " + Num(first.Left + 0.5)
        + "," + Num(first.Bottom - 0.5) + " FFFF0000 1 solid"))
        << ::testing::PrintToString(lines);
    EXPECT_TRUE(Log::Has("Line " + Num(last.Right - 0.5) + "," + Num(last.Top + 0.5) + " " + Num(last.Right - 0.5)
        + "," + Num(last.Bottom - 0.5) + " FFFF0000 1 solid"));
}

TEST(Borders, ColumnRulesFallInTheMiddleOfTheGaps)
{
    auto doc = PaintDoc(u"<div style='margin-left:7px; width:320px; height:40px; column-count:3; column-gap:10px; "
                        u"column-rule:1px solid #000'></div>");
    Paint(*doc);
    EXPECT_EQ(Log::With("Line"),
        (std::vector<std::string> { "Line 111.5,0 111.5,40 FF000000 1 solid", "Line 221.5,0 221.5,40 FF000000 1 solid" }));
}

TEST(Borders, OutlinesAndPageBreakMarks)
{
    EXPECT_EQ(BoxCalls(u"outline:1px dotted #f00; outline-offset:2px"),
        std::vector<std::string> { "Rect -2,-2,102,52 FFFF0000 1 dot" });
    EXPECT_EQ(BoxCalls(u"outline:2px solid #f00; border-radius:5px"),
        std::vector<std::string> { "RoundRect 0,0,100,50 5,5 FFFF0000 2 solid" });

    auto doc = PaintDoc(u"<div style='height:30px'></div><div style='height:30px; page-break-before:always'></div>");
    doc->ShowPageBreaks = true;
    Paint(*doc);
    EXPECT_EQ(Log::With("Line"), std::vector<std::string> { "Line 0.5,29 10000,29 FF909090 1 dash" });
}

} // namespace
} // namespace qz::test
