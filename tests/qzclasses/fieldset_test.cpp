// Fieldsets: the gap the border leaves behind the legend (placed from the
// left, from the right, right to left), the border of a fieldset without a
// legend, the legend painted once and before the other content, and a
// legend that leaves the fieldset.

#include <cstdlib>

#include "classdocs.h"

namespace qz::test {
namespace {

using Log = TPaintLogCanvas;

class FieldSet : public ::testing::Test {
protected:
    TClassesStarted Started;
};

// The vertices of a logged path ("M-60 -60h120 v122 ... z"), absolute.
std::vector<plat::TPointF> Vertices(const std::string& Path)
{
    std::vector<plat::TPointF> out;
    float x = 0, y = 0;
    const char* p = Path.c_str();
    while (*p) {
        const char c = *p++;
        char* end = nullptr;
        if (c == 'M' || c == 'L') {
            x = std::strtof(p, &end);
            y = std::strtof(end, &end);
        } else if (c == 'h')
            x += std::strtof(p, &end);
        else if (c == 'v')
            y += std::strtof(p, &end);
        else
            continue;
        p = end;
        out.push_back({ x, y });
    }
    return out;
}

// The one clip path painted (its vertices), with the fieldset's border
// box in document coordinates.
struct TGap {
    float X1 = 0, X2 = 0, Bottom = 0;
};

TGap GapOf(TQzDocument& Doc, const std::string& FieldSetId)
{
    Paint(Doc);
    const std::vector<std::string> clips = Log::With("ClipPath");
    EXPECT_EQ(clips.size(), 1u) << ::testing::PrintToString(Log::Log);
    if (clips.empty())
        return {};
    const std::vector<plat::TPointF> v = Vertices(clips[0].substr(9));
    EXPECT_EQ(v.size(), 8u) << clips[0];
    if (v.size() < 8)
        return {};
    const plat::TRectF b = DocRect(ById(Doc, FieldSetId));
    // The figure around the box: 100 pixels out on every side.
    EXPECT_EQ(v[0].X, b.Left - 100);
    EXPECT_EQ(v[0].Y, b.Top - 100);
    EXPECT_EQ(v[5].X, b.Right + 100);
    EXPECT_EQ(v[6].Y, b.Bottom + 100);
    EXPECT_EQ(v[1].X, v[2].X);
    EXPECT_EQ(v[3].X, v[4].X);
    return { v[1].X - b.Left, v[3].X - b.Left, v[2].Y - b.Top };
}

TEST_F(FieldSet, TheBorderLeavesAGapBehindTheLegend)
{
    // The fieldset's inner width 300, left padding 10, right padding 30.
    const plat::String box = u"<fieldset id=f style='width:300px; padding:0 30px 0 10px'";
    struct Case {
        const char* Name;
        plat::String Html;
        // The gap's ends from the legend's width w.
        float X1Base, X2Base;
        float WidthFactor1, WidthFactor2;
    } cases[] = {
        // Built-in sheet: left 20px; the gap from 20 to 20 + w.
        { "left", box + u"><legend id=l>Name</legend>x</fieldset>", 20, 20, 0, 1 },
        // A percentage of the legend's container (the fieldset): 10% of 300.
        { "percent", box + u"><legend id=l style='left:10%'>Name</legend>x</fieldset>", 30, 30, 0, 1 },
        // Placed from the right: 300 + 1 + 10 - 20 + 3, 6 pixels wider than
        // the legend.
        { "right", box + u"><legend id=l align=right>Name</legend>x</fieldset>", 294 - 6, 294, -1, 0 },
        // Right to left: the right padding stands in for the left one.
        { "rtl", box + u" dir=rtl><legend id=l align=right>Name</legend>x</fieldset>", 314 - 6, 314, -1, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto doc = PaintDoc(c.Html);
        TElement& l = ById(*doc, "l");
        const float w = l.CalcWidth();
        ASSERT_GT(w, 0);
        const TGap gap = GapOf(*doc, "f");
        EXPECT_EQ(gap.X1, c.X1Base + c.WidthFactor1 * w);
        EXPECT_EQ(gap.X2, c.X2Base + c.WidthFactor2 * w);
        // Down to the legend's height below the border box's top.
        EXPECT_EQ(gap.Bottom, l.CalcHeight());
        // The border is stroked once, inside the clip.
        const size_t clip = Log::IndexOf("ClipPath"), rect = Log::IndexOf("Rect ");
        ASSERT_NE(rect, std::string::npos);
        EXPECT_LT(clip, rect);
        EXPECT_EQ(Log::With("Rect").size(), 1u);
        EXPECT_EQ(Log::Depth, 0);
    }
}

TEST_F(FieldSet, OnlyTheFirstLegendCountsAndNoneLeavesTheBorderWhole)
{
    auto none = PaintDoc(u"<fieldset id=f>text</fieldset>");
    Paint(*none);
    EXPECT_TRUE(Log::With("ClipPath").empty());
    EXPECT_EQ(Log::With("Rect").size(), 1u);
    EXPECT_EQ(Log::Depth, 0);

    auto two = PaintDoc(u"<fieldset id=f><legend id=a>A</legend><legend id=b style='left:200px'>Second legend</legend>"
                        u"</fieldset>");
    const TGap gap = GapOf(*two, "f");
    EXPECT_EQ(gap.X1, 20);
    EXPECT_EQ(gap.X2, 20 + ById(*two, "a").CalcWidth());
}

TEST_F(FieldSet, ABorderThatRaisesLeavesTheClipTakenBack)
{
    auto doc = PaintDoc(u"<fieldset><legend>Name</legend>text</fieldset>");
    Log::Reset();
    Log::FailOn = "Rect";
    EXPECT_THROW(doc->Draw(&DestSurface(), { 0, 0, 800, 600 }), plat::Exception);
    EXPECT_EQ(Log::Depth, 0);
    EXPECT_EQ(Log::With("ClipPath").size(), 1u);
}

TEST_F(FieldSet, TheLegendIsPaintedOnceBeforeTheOtherContent)
{
    // A positioned box before the legend paints in the legend's pass.
    auto doc = PaintDoc(u"<fieldset><b style='position:relative'>first</b><legend>Name</legend>text</fieldset>");
    Paint(*doc);
    const std::vector<std::string> strings = Log::With("DrawString");
    EXPECT_EQ(strings, (std::vector<std::string> { "DrawString text", "DrawString Name", "DrawString first" }));

    // A fieldset that is a stacking context paints its passes in one go;
    // the legend keeps its place in its pass, painted once all the same.
    doc = PaintDoc(u"<fieldset style='opacity:0.5'><b style='position:relative'>first</b><legend>Name</legend>text"
                   u"</fieldset>");
    Paint(*doc);
    std::vector<std::string> painted = Log::With("DrawString");
    std::sort(painted.begin(), painted.end());
    EXPECT_EQ(painted, (std::vector<std::string> { "DrawString Name", "DrawString first", "DrawString text" }));
}

TEST_F(FieldSet, ALegendThatLeavesIsNeverReachedAgain)
{
    auto doc = PaintDoc(u"<fieldset id=f><legend id=l>Name</legend>text</fieldset>");
    auto& f = dynamic_cast<TFieldSetElement&>(ById(*doc, "f"));
    TElement* old = &ById(*doc, "l");
    EXPECT_EQ(f.Legend(), old);

    // A legend put before it later does not take over while it stays.
    f.InsertHTML(u"<legend style='left:50px'>Other</legend>");
    TElement* other = f.Elements().GetElement(0);
    doc->CalcSize(800, 600);
    EXPECT_EQ(f.Legend(), old);
    EXPECT_EQ(GapOf(*doc, "f").X1, 20);

    // Freed straight from the child list: the next layout finds the legend
    // that is left, and nothing reaches the one freed.
    f.Nodes().Delete(f.Nodes().IndexOf(old));
    EXPECT_EQ(f.Legend(), nullptr);
    EXPECT_EQ(GapOf(*doc, "f").X1, 50);
    EXPECT_EQ(f.Legend(), other);
    EXPECT_FALSE(Log::Has("DrawString Name"));
    EXPECT_TRUE(Log::Has("DrawString Other"));
}

} // namespace
} // namespace qz::test
