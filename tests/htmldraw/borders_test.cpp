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
        { u"border:2px dotted #f00", "Rect 0,0,104,54 FFFF0000 2 dot" },
        { u"border:2px dashed #f00", "Rect 0,0,104,54 FFFF0000 2 dash" },
        // The styles without a pen of their own are solid lines.
        { u"border:2px double #f00", "Rect 0,0,104,54 FFFF0000 2 solid" },
        { u"border:2px groove #f00", "Rect 0,0,104,54 FFFF0000 2 solid" },
        { u"border:2px ridge #f00", "Rect 0,0,104,54 FFFF0000 2 solid" },
        { u"border:2px inset #f00", "Rect 0,0,104,54 FFFF0000 2 solid" },
        { u"border:2px outset #f00", "Rect 0,0,104,54 FFFF0000 2 solid" },
        { u"border:1px solid #f00; border-radius:6px", "RoundRect 0,0,102,52 6,6 FFFF0000 1 solid" },
        { u"border:1px solid #f00; width:50px; border-radius:50%", "Ellipse 0,0,52,52 FFFF0000 1 solid" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(U8(c.Style));
        EXPECT_EQ(BoxCalls(c.Style), std::vector<std::string> { c.Call });
    }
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
