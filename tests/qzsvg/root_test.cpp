// The svg root: its intrinsic size in the page, the view box mapped into the
// box by preserveAspectRatio (every alignment, meet and slice), the content
// transform it paints with and maps pointer positions back through, nested
// svg, text right inside svg, and the content statistics.

#include "svg.h"

namespace qz::test {
namespace {

std::string Size(TElement& E)
{
    return Num(E.InnerWidth) + "x" + Num(E.InnerHeight);
}

TEST(SVGRoot, IntrinsicSizes)
{
    struct TCase {
        const char16_t* Attrs;
        const char* Size;
    } cases[] = {
        { u"", "300x150" },
        { u"width=120", "120x150" },
        { u"viewBox='0 0 100 50' width=200", "200x100" },
        { u"viewBox='0 0 100 50' height=200", "400x200" },
        { u"viewBox='0 0 100 50' width=200 height=200", "200x200" },
        { u"viewBox='0 0 100 50'", "400x200" }, // the container's width, the view box's aspect
        { u"viewBox='0,0,1e2,5e1'", "400x200" },
        // An aspect of no size anyone can show stops where layout does.
        { u"viewBox='0 0 4.8e21 360' height=100", "16777216x100" },
        { u"viewBox='0 0 360 4.8e21' width=100", "100x16777216" },
        { u"viewBox='0 0 1e-30 1e30'", "400x16777216" },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(U8(c.Attrs));
        auto doc = SVGDoc(u"<div style='width:400px'><svg id=s " + plat::String(c.Attrs) + u"></svg></div>");
        EXPECT_EQ(Size(ById(*doc, "s")), c.Size);
    }
}

// A float measures the svg's percentage width as the natural 300 pixels,
// then the width is of the float's: at every layout, whatever width the
// one before left behind.
TEST(SVGRoot, PercentWidthInAFloatAtEveryLayout)
{
    auto doc = SVGDoc(u"<div id=f style='float:left'><svg id=s width=50%><rect width=10 height=10/></svg></div>");
    TElement& f = ById(*doc, "f");
    TElement& s = ById(*doc, "s");
    for (const int width : { 800, 200, 800, 250 }) {
        SCOPED_TRACE(width);
        doc->CalcSize(width, 600);
        const float room = std::min(300.0f, float(width));
        EXPECT_EQ(f.InnerWidth, room);
        EXPECT_EQ(Size(s), Num(room / 2) + "x150");
    }
}

// The user point (0, 0) and (100, 50) of a 100 x 50 view box drawn into a
// 200 x 200 box, for every preserveAspectRatio value.
TEST(SVGRoot, ViewBoxMatricesForEveryAlignment)
{
    struct TCase {
        const char16_t* Aspect;
        float Scale, DX, DY;
    } cases[] = {
        { u"xMinYMin meet", 2, 0, 0 },
        { u"xMidYMin meet", 2, 0, 0 },
        { u"xMaxYMin meet", 2, 0, 0 },
        { u"xMinYMid meet", 2, 0, 50 },
        { u"xMidYMid meet", 2, 0, 50 },
        { u"xMaxYMid meet", 2, 0, 50 },
        { u"xMinYMax meet", 2, 0, 100 },
        { u"xMidYMax meet", 2, 0, 100 },
        { u"xMaxYMax meet", 2, 0, 100 },
        { u"xMinYMin slice", 4, 0, 0 },
        { u"xMidYMin slice", 4, -100, 0 },
        { u"xMaxYMin slice", 4, -200, 0 },
        { u"xMinYMid slice", 4, 0, 0 },
        { u"xMidYMid slice", 4, -100, 0 },
        { u"xMaxYMid slice", 4, -200, 0 },
        { u"xMinYMax slice", 4, 0, 0 },
        { u"xMidYMax slice", 4, -100, 0 },
        { u"xMaxYMax slice", 4, -200, 0 },
        { u"", 2, 0, 50 },
        { u"slice", 4, -100, 0 },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(U8(c.Aspect));
        TSVGElement e;
        e.ParseAttribute(u"preserveaspectratio", c.Aspect);
        const TQzMatrixData m
            = ViewBoxMatrix({ 0, 0, 100, 50 }, 200, 200, e.PreserveAspect, e.AlignX, e.AlignY);
        const plat::TPointF a = m.TransformPoint(plat::TPointF { 0, 0 });
        const plat::TPointF b = m.TransformPoint(plat::TPointF { 100, 50 });
        EXPECT_FLOAT_EQ(a.X, c.DX);
        EXPECT_FLOAT_EQ(a.Y, c.DY);
        EXPECT_FLOAT_EQ(b.X - a.X, 100 * c.Scale);
        EXPECT_FLOAT_EQ(b.Y - a.Y, 50 * c.Scale);
    }
    TSVGElement none;
    none.ParseAttribute(u"preserveaspectratio", u"none");
    const TQzMatrixData m = ViewBoxMatrix({ 0, 0, 100, 50 }, 200, 200, none.PreserveAspect, none.AlignX, none.AlignY);
    const plat::TPointF b = m.TransformPoint(plat::TPointF { 100, 50 });
    EXPECT_FLOAT_EQ(b.X, 200);
    EXPECT_FLOAT_EQ(b.Y, 200);
}

TEST(SVGRoot, ContentPaintsThroughOneTransformAndPointsMapBack)
{
    auto doc = SVGDoc(u"<svg id=s viewBox='10 10 100 100' width=100 height=100 style='margin-left:30px'>"
                      u"<rect id=r x=10 y=10 width=10 height=10 fill=#123456 /></svg>");
    PaintSVG(*doc);
    // The user point (10, 10) paints at the box's corner.
    auto& svg = SVGById<TSVGElement>(*doc, "s");
    const plat::TPointF corner = svg.ContentMatrix.TransformPoint(plat::TPointF { 10, 10 });
    EXPECT_FLOAT_EQ(corner.X, 30);
    EXPECT_FLOAT_EQ(corner.Y, 0);
    EXPECT_TRUE(TSVGLogCanvas::Has("FillRect 10,10,20,20 FF123456"));
    plat::TPointF p = corner;
    svg.PointToLocal(p);
    EXPECT_FLOAT_EQ(p.X, 10);
    EXPECT_FLOAT_EQ(p.Y, 10);
    // Every save of the content is restored.
    EXPECT_EQ(TSVGLogCanvas::Depth, 0);
}

TEST(SVGRoot, NestedSvgTakesItsViewportInItsParentsUserSpace)
{
    auto doc = SVGDoc(u"<svg width=200 height=200><g><svg x=50 y=20 width=40 height=40 viewBox='0 0 10 10'>"
                      u"<rect width=10 height=10 fill=#00ff00 /></svg></g></svg>");
    PaintSVG(*doc);
    const auto fills = TSVGLogCanvas::With("FillRect");
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0], "FillRect 0,0,10,10 FF00FF00");
    // Translated to the viewport and scaled by 4 on the way.
    EXPECT_TRUE(TSVGLogCanvas::Has("Matrix 50,20"));
}

TEST(SVGRoot, TextRightInsideSvgIsNotKeptAndStatisticsCountTheShapes)
{
    auto doc = SVGDoc(u"<svg id=s>stray<rect/><path d='M0 0L10 0L10 10z'/><polygon points='0,0 5,5 0,5'/>"
                      u"<text>t</text></svg>");
    auto& svg = SVGById<TSVGElement>(*doc, "s");
    for (int i = 0; i < svg.Count(); ++i)
        EXPECT_FALSE(ElementCast(svg.GetNode(i)) && ElementCast(svg.GetNode(i))->IsText());
    TSVGStats st;
    svg.GetStats(st);
    EXPECT_EQ(st.Primitives, 4);
    EXPECT_EQ(st.Paths, 1);
    EXPECT_EQ(st.Polygons, 1);
    EXPECT_EQ(st.Texts, 1);
}

} // namespace
} // namespace qz::test

namespace qz::test {
namespace {

TEST(SVGRoot, SvgWrittenBackOutHasSVGsSpelling)
{
    auto doc = SVGDoc(u"<svg viewBox='0 0 10 10' preserveAspectRatio='none'><defs>"
                      u"<linearGradient id=g gradientTransform='rotate(45)' gradientUnits=userSpaceOnUse>"
                      u"<stop offset=0 /></linearGradient><clipPath id=c><rect width=1 height=1 /></clipPath>"
                      u"</defs></svg>");
    const std::string html = U8(doc->OuterHTML());
    for (const char* s : { "viewBox=", "preserveAspectRatio=", "<linearGradient", "gradientTransform=",
             "gradientUnits=", "<clipPath", "</linearGradient>" })
        EXPECT_NE(html.find(s), std::string::npos) << s << " in " << html;
    // Look-ups still ignore case.
    TElement& grad = ById(*doc, "g");
    EXPECT_EQ(U8(SVGAttr(grad, u"gradienttransform")), "rotate(45)");
}

} // namespace
} // namespace qz::test
