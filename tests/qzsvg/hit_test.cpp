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

// The fill colour of a shape, without its alpha.
uint32_t FillOf(TQzDocument& Doc, std::string_view Id)
{
    TSVGElementStyle* s = SVGById<TSVGBaseElement>(Doc, Id).SVGStyle();
    return s->ResolvedColor(s->Fill) & 0xFFFFFFu;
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

// A group of many shapes is searched through the index of its children's
// boxes: the pointer finds what testing every child, the last painted
// first, finds, over shapes of every kind, transformed ones, overlaps, a
// use (whose box is not known) and a shape painted after the index was
// made.
TEST(SVGHit, AGroupOfManyShapesFindsWhatTestingEveryChildFinds)
{
    plat::String shapes;
    for (int i = 0; i < 40; ++i) {
        const plat::String x = plat::IntToStr(i % 8 * 45), y = plat::IntToStr(i / 8 * 45);
        const plat::String id = u" id=s" + plat::IntToStr(i);
        switch (i % 5) {
        case 0: shapes += u"<rect" + id + u" x=" + x + u" y=" + y + u" width=50 height=30 fill=red />"; break;
        case 1: shapes += u"<circle" + id + u" cx=" + x + u" cy=" + y + u" r=20 fill=none stroke=blue stroke-width=6 />"; break;
        case 2: shapes += u"<path" + id + u" d='M" + x + u" " + y + u" l40 10 l-30 30z' fill=green />"; break;
        case 3: shapes += u"<line" + id + u" x1=" + x + u" y1=" + y + u" x2=300 y2=200 stroke=black stroke-width=3 />"; break;
        default:
            shapes += u"<rect" + id + u" width=20 height=20 fill=teal transform='translate(" + x + u"," + y
                + u") rotate(30)' />";
        }
    }
    auto doc = Drawn(u"<defs><rect id=tile width=15 height=15 fill=gold /></defs><g id=g>" + shapes
        + u"<use id=u href='#tile' xlink:href='#tile' x=150 y=150 /></g>");
    auto& g = Shape<TSVGGElement>(*doc, "g");
    std::vector<int> candidates;
    ASSERT_TRUE(g.HitCandidates(10, 10, candidates)) << "a group of many shapes keeps an index";
    int checked = 0, hits = 0;
    // Inside the svg's box: outside it nothing of the svg is hit.
    for (int y = 1; y < 260; y += 3)
        for (int x = 1; x < 380; x += 3) {
            TSVGBaseElement* expected = nullptr;
            for (int i = g.Count() - 1; i >= 0 && !expected; --i)
                if (auto* c = dynamic_cast<TSVGBaseElement*>(g.GetNode(i)); c && c->Flags.Contains(efDrawn)) {
                    const plat::TPointF p = c->ToOwnSpace(float(x), float(y));
                    if (c->IsPointInside(p.X, p.Y, 0, 0, false, false))
                        expected = c;
                }
            doc->OnMouseMove(x, y, {});
            TElement* t = doc->Event ? doc->Event->Target : nullptr;
            ASSERT_EQ(expected ? U8(expected->GetAttribute(u"id")) : "", expected && t ? U8(t->GetAttribute(u"id")) : "")
                << "at " << x << "," << y;
            hits += expected != nullptr;
            ++checked;
        }
    EXPECT_GT(hits, checked / 4);
}

// A hover change restyles only what a :hover rule can reach: moving on and
// off one shape of a large group does not restyle its hundreds of
// siblings, and a rule that reads :hover still takes effect.
TEST(SVGHit, HoverRestylesWhatHoverRulesReachOnly)
{
    plat::String shapes;
    for (int i = 0; i < 300; ++i)
        shapes += u"<rect x=" + plat::IntToStr(i % 20 * 10) + u" y=" + plat::IntToStr(i / 20 * 10)
            + u" width=8 height=8 fill=gray />";
    const plat::String page = u"<svg width=400 height=300><rect id=sea width=400 height=300 fill=blue />"
                              u"<g id=land>"
        + shapes + u"<rect id=last x=300 y=200 width=50 height=50 class=hot fill=gray /></g></svg>";
    auto doc = SVGDoc(page, u".hot:hover { fill: red }");
    PaintSVG(*doc);
    doc->OnMouseMove(390, 290, {});
    const int64_t before = doc->StyledElementCount;
    for (int i = 0; i < 10; ++i) {
        doc->OnMouseMove(3, 3, {});
        doc->OnMouseMove(390, 290, {});
    }
    EXPECT_LT(doc->StyledElementCount - before, 100) << "hovering restyled the whole group";
    doc->OnMouseMove(320, 220, {});
    ASSERT_EQ(doc->Event->Target, &ById(*doc, "last"));
    EXPECT_EQ(FillOf(*doc, "last"), 0xFF0000u);
    doc->OnMouseMove(390, 290, {});
    EXPECT_NE(FillOf(*doc, "last"), 0xFF0000u);

    // A rule reading :hover left of a combinator reaches the descendants.
    auto reach = SVGDoc(page, u"g:hover .hot { fill: red }");
    PaintSVG(*reach);
    reach->OnMouseMove(3, 3, {});
    EXPECT_EQ(FillOf(*reach, "last"), 0xFF0000u);
}

} // namespace
} // namespace qz::test
