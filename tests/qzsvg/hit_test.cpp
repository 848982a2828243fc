// Hit testing of SVG content without a window: the shapes' point tests
// (paths through the measuring canvas's in-fill and in-stroke tests),
// strokes that count only when they have a width, the last painted child
// of a group hit first, and the pointer target of the document.

#include "svg.h"

namespace qz::test {
namespace {

template <class T> T& Shape(TQzDocument& Doc, std::string_view Id)
{
    return SVGById<T>(Doc, Id);
}

std::unique_ptr<TQzDocument> Drawn(plat::StringView Svg)
{
    auto doc = SVGDoc(u"<svg width=400 height=300>" + plat::String(Svg) + u"</svg>");
    PaintSVG(*doc);
    return doc;
}

TEST(SVGHit, CircleStrokeOnlyIsHitOnItsBand)
{
    auto doc = Drawn(u"<circle id=c cx=50 cy=50 r=10 stroke=red stroke-width=4 fill=none />");
    auto& c = Shape<TSVGCircleElement>(*doc, "c");
    EXPECT_FLOAT_EQ(c.FOuterRect.Left, 40);
    EXPECT_FLOAT_EQ(c.FOuterRect.Right, 60);
    EXPECT_FALSE(c.IsPointInside(50, 50, 0, 0, false, false));
    EXPECT_TRUE(c.IsPointInside(41, 50, 0, 0, false, false));
    EXPECT_FALSE(c.IsPointInside(37, 50, 0, 0, false, false));
}

TEST(SVGHit, PathsAnswerThroughFillAndStrokeTests)
{
    // A ring drawn as two figures: even-odd leaves the hole out.
    auto doc = Drawn(u"<path id=ring fill-rule=evenodd fill=red d='M0 0H100V100H0Z M25 25H75V75H25Z'/>"
                     u"<path id=nz fill=red d='M0 0H100V100H0Z M25 25H75V75H25Z' transform='translate(200,0)'/>"
                     u"<path id=open fill=none stroke=blue stroke-width=6 d='M0 150 L100 150'/>");
    auto& ring = Shape<TSVGPathElement>(*doc, "ring");
    EXPECT_TRUE(ring.IsPointInside(10, 10, 0, 0, false, false));
    EXPECT_FALSE(ring.IsPointInside(50, 50, 0, 0, false, false));
    auto& nz = Shape<TSVGPathElement>(*doc, "nz");
    EXPECT_TRUE(nz.IsPointInside(50, 50, 0, 0, false, false));
    auto& open = Shape<TSVGPathElement>(*doc, "open");
    EXPECT_TRUE(open.IsPointInside(50, 152, 0, 0, false, false));
    EXPECT_FALSE(open.IsPointInside(50, 155, 0, 0, false, false));
    // The answer for the same whole-pixel point comes from the cache.
    EXPECT_TRUE(open.IsPointInside(50.3f, 151.8f, 0, 0, false, false));
}

TEST(SVGHit, LinesRectsAndGroups)
{
    auto doc = Drawn(u"<line id=l x1=0 y1=0 x2=100 y2=0 stroke=black />"
                     u"<rect id=r x=10 y=10 width=20 height=20 stroke=black stroke-width=4 fill=none />"
                     u"<g id=g transform='translate(100,100)'><rect id=a width=10 height=10 fill=red />"
                     u"<rect id=b width=10 height=10 fill=blue /></g>");
    auto& l = Shape<TSVGLineElement>(*doc, "l");
    EXPECT_TRUE(l.IsPointInside(50, 1, 0, 0, false, false));
    EXPECT_FALSE(l.IsPointInside(50, 2, 0, 0, false, false));
    auto& r = Shape<TSVGRectElement>(*doc, "r");
    EXPECT_TRUE(r.IsPointInside(11, 20, 0, 0, false, false));
    EXPECT_FALSE(r.IsPointInside(20, 20, 0, 0, false, false));
    auto& g = Shape<TSVGGElement>(*doc, "g");
    EXPECT_TRUE(g.IsPointInside(5, 5, 0, 0, false, false));
    EXPECT_FALSE(g.IsPointInside(50, 50, 0, 0, false, false));
}

TEST(SVGHit, ThePointerFindsTheShapeUnderItThroughTheViewBox)
{
    auto doc = SVGDoc(u"<svg width=200 height=200 viewBox='0 0 100 100'>"
                      u"<rect id=a x=10 y=10 width=20 height=20 fill=red />"
                      u"<rect id=b x=20 y=20 width=20 height=20 fill=blue /></svg>");
    PaintSVG(*doc);
    const auto target = [&](int X, int Y) -> std::string {
        doc->OnMouseMove(X, Y, {});
        TElement* t = doc->Event ? doc->Event->Target : nullptr;
        return t ? U8(t->GetAttribute(u"id")) : "";
    };
    EXPECT_EQ(target(25, 25), "a");
    // The last painted is hit first where they overlap.
    EXPECT_EQ(target(50, 50), "b");
}

} // namespace
} // namespace qz::test
