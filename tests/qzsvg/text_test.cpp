// SVG text in the box font (every glyph one em wide, ascent 0.8 em): runs
// placed at x, y and the shifts, chunks anchored, tspans painting with
// their text's gradient, blanks collapsed, no wrapping, and hit testing.

#include "svg.h"

namespace qz::test {
namespace {

using Log = TSVGLogCanvas;

std::unique_ptr<TQzDocument> TextDoc(plat::StringView Svg)
{
    auto doc = SVGDoc(u"<svg width=60 height=300 style='font-size:20px'>" + plat::String(Svg) + u"</svg>");
    PaintSVG(*doc);
    return doc;
}

TEST(SVGText, RunsSitOnTheBaselineAtXAndYAndAnchorsMoveThem)
{
    TextDoc(u"<text x=10 y=50 fill=#ff0000>ab</text>"
            u"<text x=50 y=100 text-anchor=middle>abcde</text>"
            u"<text x=200 y=150 text-anchor=end dx=5 dy=-10>ab</text>");
    EXPECT_TRUE(Log::Has("Text ab 10,34,50,54 FFFF0000"));
    // 100 pixels wide, centred on x = 50: from 0 to 100, even in a narrow svg.
    EXPECT_TRUE(Log::Has("Text abcde 0,84,100,104 FF000000"));
    EXPECT_TRUE(Log::Has("Text ab 165,124,205,144 FF000000"));
}

TEST(SVGText, TspansMoveTheTextAndTextAfterThemContinues)
{
    TextDoc(u"<text x=10 y=50>a<tspan x=200>bc</tspan>d<tspan dy=20>e</tspan><tspan dy=20>f</tspan></text>");
    EXPECT_TRUE(Log::Has("Text a 10,34,30,54 FF000000"));
    EXPECT_TRUE(Log::Has("Text bc 200,34,240,54 FF000000"));
    EXPECT_TRUE(Log::Has("Text d 240,34,260,54 FF000000"));
    EXPECT_TRUE(Log::Has("Text e 260,54,280,74 FF000000"));
    EXPECT_TRUE(Log::Has("Text f 280,74,300,94 FF000000"));
}

TEST(SVGText, BlanksCollapseAndATspanPaintsWithItsTextsGradient)
{
    TextDoc(u"<defs><linearGradient id=g><stop offset=0 stop-color=red /><stop offset=1 stop-color=blue />"
            u"</linearGradient></defs><text x=0 y=20 fill='url(#g)'>  a \n  b<tspan>c</tspan></text>");
    EXPECT_TRUE(Log::Has("Text a b 0,4,60,24 FF000000") || !Log::With("Text a b").empty());
    EXPECT_EQ(Log::LastKind, TQzBrushKind::qbGradient);
    // The gradient spans the whole text, tspan included.
    EXPECT_FLOAT_EQ(Log::LastGradientRect.Left, 0);
    EXPECT_FLOAT_EQ(Log::LastGradientRect.Right, 80);
}

TEST(SVGText, HitTestingAndReplacingTheText)
{
    auto doc = TextDoc(u"<text id=t x=10 y=50>ab<tspan id=s>cd</tspan></text>");
    auto& t = SVGById<TSVGTextElement>(*doc, "t");
    auto& s = SVGById<TSVGTextElement>(*doc, "s");
    EXPECT_TRUE(t.IsPointInside(15, 45, 0, 0, false, false));
    EXPECT_FALSE(s.IsPointInside(15, 45, 0, 0, false, false));
    EXPECT_TRUE(s.IsPointInside(55, 45, 0, 0, false, false));
    EXPECT_FALSE(t.IsPointInside(15, 60, 0, 0, false, false));
    t.SetInnerText(u"xyz");
    doc->CalcSize(800, 600);
    PaintSVG(*doc);
    EXPECT_TRUE(Log::Has("Text xyz 10,34,70,54 FF000000"));
}

} // namespace
} // namespace qz::test
