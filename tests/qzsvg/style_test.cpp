// SVG presentation properties: how each value reads into the style's typed
// fields, what children inherit, opacity limits, dash lists, currentColor,
// and presentation attributes losing to CSS.

#include "svg.h"

namespace qz::test {
namespace {

// Each test parses a small inline SVG page and compares the typed fields of one element's computed
// style with expected values. SVGDoc starts the SVG unit, applies the style sheets, parses the
// markup and lays it out, so the styles are ready when it returns. StyleOf then finds the element
// by id and hands back a reference to its style. That reference belongs to the document, which has
// to outlive it. The lookup casts by reference, so an id on an element of another type throws
// instead of returning null.
TSVGElementStyle& StyleOf(TQzDocument& Doc, std::string_view Id)
{
    return *SVGById<TSVGBaseElement>(Doc, Id).SVGStyle();
}

// Colours are 0xAARRGGBB. A Stroke of 0 means none was declared, which differs from ARGBNone, the
// result of an explicit none.
struct TPaintCase {
    const char16_t* Decl;
    uint32_t Fill;
    uint32_t Stroke;
};

TEST(SVGStyle, PaintValuesReadIntoTheColourFields)
{
    // The misspelt blak is an invalid value, so that declaration is ignored and the fill stays
    // black.
    const TPaintCase cases[] = {
        { u"fill:none", ARGBNone, 0 },
        { u"fill:#ff0000", 0xFFFF0000, 0 },
        { u"fill:rgb(0,0,255); stroke:red", 0xFF0000FF, 0xFFFF0000 },
        // The initial fill is black (the built-in sheet gives it to svg).
        { u"stroke:none", 0xFF000000, ARGBNone },
        { u"fill:blak", 0xFF000000, 0 },
        { u"fill:currentColor; color:#00ff00", ARGBCurrentColor, 0 },
    };
    for (const TPaintCase& c : cases) {
        SCOPED_TRACE(U8(c.Decl));
        // The declaration sits inside a single-quoted attribute, so a case must not contain a
        // single quote.
        auto doc = SVGDoc(u"<svg><rect id=r width=10 height=10 style='" + plat::String(c.Decl) + u"'/></svg>");
        TSVGElementStyle& s = StyleOf(*doc, "r");
        EXPECT_EQ(Hex(s.Fill), Hex(c.Fill));
        EXPECT_EQ(Hex(s.Stroke), Hex(c.Stroke));
    }
    auto doc = SVGDoc(u"<svg><rect id=r style='fill:currentColor; color:#00ff00'/></svg>");
    // The fill field holds only the currentColor marker; ResolvedColor turns it into the element's
    // own colour, here #00ff00 with full alpha.
    EXPECT_EQ(Hex(StyleOf(*doc, "r").ResolvedColor(ARGBCurrentColor)), "FF00FF00");
}

TEST(SVGStyle, OpacitiesDashesJoinsCapsAndKeywords)
{
    auto doc = SVGDoc(u"<svg><rect id=r style='fill-opacity:2.5; stroke-opacity:2.5; stroke-dasharray:5, 3 2;"
                      u" stroke-linejoin:round; stroke-linecap:square; shape-rendering:crispedges;"
                      u" text-anchor:end; fill-rule:evenodd; dominant-baseline:central'/>"
                      u"<rect id=c style='shape-rendering:crispEdges; stroke-dasharray:4'/></svg>");
    TSVGElementStyle& s = StyleOf(*doc, "r");
    // Only the fill opacity is capped at 1; the same 2.5 comes back unchanged for the stroke.
    EXPECT_FLOAT_EQ(s.FillOpacity(), 1);
    EXPECT_FLOAT_EQ(s.StrokeOpacity(), 2.5);
    // A list of odd length is repeated once, so dashes and gaps pair up: 5, 3, 2 becomes six
    // entries, and the single 4 below becomes 4, 4.
    EXPECT_EQ(s.StrokeDashArray, (std::vector<float> { 5, 3, 2, 5, 3, 2 }));
    EXPECT_EQ(s.StrokeLineJoin, TQzLineJoin::ljRound);
    EXPECT_EQ(s.StrokeLineCap, TQzLineCap::lcSquare);
    EXPECT_EQ(s.ShapeRendering, srDefault) << "keywords keep their case";
    EXPECT_EQ(s.TextAnchor, taEnd);
    EXPECT_EQ(s.FillRule, frEvenOdd);
    EXPECT_EQ(s.DominantBaseline, dbCentral);
    TSVGElementStyle& c = StyleOf(*doc, "c");
    EXPECT_EQ(c.ShapeRendering, srCrispEdges);
    EXPECT_EQ(c.StrokeDashArray, (std::vector<float> { 4, 4 }));
    EXPECT_FLOAT_EQ(c.FStrokeWidth, 0) << "no stroke-width: auto, 0 px";
}

TEST(SVGStyle, ChildrenInheritPaintAnchorAndDashesButNotStops)
{
    auto doc = SVGDoc(u"<svg><g id=g fill=red stroke=blue text-anchor=middle stroke-dasharray='2 1'"
                      u" stop-color=green fill-rule=evenodd>"
                      u"<rect id=r /><rect id=o fill=yellow /></g></svg>");
    TSVGElementStyle& r = StyleOf(*doc, "r");
    EXPECT_EQ(Hex(r.Fill), "FFFF0000");
    EXPECT_EQ(Hex(r.Stroke), "FF0000FF");
    EXPECT_EQ(r.TextAnchor, taMiddle);
    EXPECT_EQ(r.FillRule, frEvenOdd);
    // An even list is inherited as written, without doubling.
    EXPECT_EQ(r.StrokeDashArray, (std::vector<float> { 2, 1 }));
    // The group's green stop-color stays on the group, so the child's field is still 0.
    EXPECT_EQ(r.StopColor, 0u);
    EXPECT_EQ(Hex(StyleOf(*doc, "o").Fill), "FFFFFF00");
}

TEST(SVGStyle, AStartAnchorOverridesAnEndOneAbove)
{
    auto doc = SVGDoc(u"<svg><g text-anchor=end><text id=t style='text-anchor:start'>a</text>"
                      u"<text id=u>b</text></g></svg>");
    // An explicit start must be told apart from no anchor at all, or this text would take the
    // group's end as its sibling does.
    EXPECT_EQ(StyleOf(*doc, "t").TextAnchor, taStart);
    EXPECT_EQ(StyleOf(*doc, "u").TextAnchor, taEnd);
}

TEST(SVGStyle, PresentationAttributesLoseToRulesAndTheStyleAttribute)
{
    auto doc = SVGDoc(u"<svg><rect id=a class=b fill=red /><rect id=c fill=red style='fill:lime'/>"
                      u"<rect id=d fill=red /></svg>",
        u".b { fill: blue }");
    EXPECT_EQ(Hex(StyleOf(*doc, "a").Fill), "FF0000FF");
    EXPECT_EQ(Hex(StyleOf(*doc, "c").Fill), "FF00FF00");
    // With no competing rule or style, the attribute itself applies.
    EXPECT_EQ(Hex(StyleOf(*doc, "d").Fill), "FFFF0000");
}

TEST(SVGStyle, SvgContentIsNeverZoomedTwiceNorWrapped)
{
    auto doc = SVGDoc(u"<div style='zoom:2'><svg><text id=t>a b</text></svg></div>");
    TSVGElementStyle& s = StyleOf(*doc, "t");
    // The div's zoom of 2 must not show up again in the text's own style.
    EXPECT_FLOAT_EQ(s.Zoom, 1);
    EXPECT_EQ(s.WhiteSpace, wsNowrap);
}

TEST(SVGStyle, AUrlFillKeepsItsReferenceAndAFallbackColour)
{
    // The first rect gives reference and fallback in one declaration; the second takes its
    // reference from the attribute and its colour from the style.
    auto doc = SVGDoc(u"<svg><rect id=r style='fill:url(#g) red'/><rect id=s fill='url(#g)' style='fill:blue'/>"
                      u"</svg>");
    EXPECT_EQ(U8(StyleOf(*doc, "r").FillUrl), "#g");
    EXPECT_EQ(Hex(StyleOf(*doc, "r").Fill), "FFFF0000");
    // Later in the cascade a colour does not drop the reference.
    EXPECT_EQ(U8(StyleOf(*doc, "s").FillUrl), "#g");
}

} // namespace
} // namespace qz::test
