// Box sizing: content-box widths and heights from the CSS sizes,
// box-sizing, limits, the containing block, floats beside the box, the
// content (shrink-to-fit) and intrinsic sizes; and Chromium's numbers for
// the standard cases (tests/data/oracle/boxsizing, recorded with the box
// font).

#include <fstream>
#include <map>
#include <sstream>

#include "docs.h"
#include "oracle/geometrycompare.h"
#include "oracle/oraclefixture.h"

namespace qz::test {
namespace {

// A box with a vertical scroll bar 17 pixels wide.
class TScrolledBox : public TElement {
public:
    TQzNodeClass ClassType() const override { return ElementClassOf<TScrolledBox>(); }
    int VScrollBarWidth() override { return 17; }
};

// The sizing half of the layout pass, parents before children: every box
// that is not inline is sized again now that the content's min/max widths
// are known (line breaking and positioning are not run).
void SizePass(TQzDocument& Doc)
{
    WalkBelow(&Doc, [](TQzNode* n) {
        auto* e = dynamic_cast<TElement*>(n);
        TBaseElementStyle* s = e && !e->IsText() ? e->BaseStyle() : nullptr;
        if (!s || s->Display() == dsNone)
            return TQzWalkStep::Skip;
        if (s->Display() != dsInline) {
            e->CalcSizeFlags(false);
            e->CalcInnerSize(e->InnerDeltaX() + e->OuterDeltaX(), e->InnerDeltaY() + e->OuterDeltaY(), e->MinWidth(),
                e->MaxWidth());
        }
        return TQzWalkStep::Descend;
    });
}

std::unique_ptr<TQzDocument> Sized(plat::StringView Html)
{
    RegisterElementClass(u"qzscrolled", ElementClassOf<TScrolledBox>());
    auto doc = LaidOut(Html);
    SizePass(*doc);
    return doc;
}

TEST(BoxSizing, WidthsOfTheContentBox)
{
    const struct {
        const char16_t* Html;
        float Inner, Outer; // the content box, the margin box
    } cases[] = {
        { u"<div id=e style='width:200px; padding:0 10px; box-sizing:border-box'>x</div>", 180, 200 },
        { u"<div id=e style='width:200px; padding:0 10px; margin:0 5px'>x</div>", 200, 230 },
        { u"<div style='width:500px'><div id=e style='margin:0 20px'>x</div></div>", 460, 500 },
        // Absolute in a container whose border box is 300: the container's
        // paddings are not subtracted.
        { u"<div style='position:relative; width:280px; padding:0 10px'>"
          u"<div id=e style='position:absolute; left:10px; right:10px'>x</div></div>",
            280, 280 },
        // A float takes min(max-content, available), at least its
        // min-content (120 and 220 here).
        { u"<div style='width:500px'><div id=e style='float:left'>abcdef wxyz</div></div>", 220, 220 },
        { u"<div style='width:150px'><div id=e style='float:left'>abcdef wxyz</div></div>", 150, 150 },
        { u"<div style='width:100px'><div id=e style='float:left'>abcdef wxyz</div></div>", 120, 120 },
        // A percentage of a container whose width depends on the content
        // is not known: the block fills the container.
        { u"<div style='float:left'><div id=e style='width:50%'>abcd</div></div>", 80, 80 },
        // A scroll bar takes its room from the set width.
        { u"<qzscrolled id=e style='display:block; width:300px'>x</qzscrolled>", 283, 300 },
        { u"<div id=e style='width:100px; min-width:150px'>x</div>", 150, 150 },
        { u"<div id=e style='max-width:300px'>x</div>", 300, 300 },
    };
    for (const auto& c : cases) {
        auto doc = Sized(c.Html);
        TElement& e = ById(*doc, "e");
        EXPECT_FLOAT_EQ(e.InnerWidth, c.Inner) << U8(c.Html);
        EXPECT_FLOAT_EQ(e.CalcWidth(), c.Outer) << U8(c.Html);
    }
}

TEST(BoxSizing, ABlockBesideAFloatStartingAFormattingContextIsNarrower)
{
    auto doc = Sized(u"<div id=c style='width:500px'><div id=fl style='float:left; width:100px'>f</div>"
                     u"<div id=bfc style='overflow:hidden'>x</div><div id=plain>y</div></div>");
    TElement& c = ById(*doc, "c");
    // Where line breaking would have placed the float.
    c.FloatMap().AddSide(0, 40, 100, 0, &ById(*doc, "fl"));
    for (const char* id : { "bfc", "plain" }) {
        TElement& e = ById(*doc, id);
        e.CalcInnerWidth(e.InnerDeltaX() + e.OuterDeltaX(), e.MinWidth(), e.MaxWidth());
    }
    EXPECT_FLOAT_EQ(ById(*doc, "bfc").InnerWidth, 400);
    EXPECT_FLOAT_EQ(ById(*doc, "plain").InnerWidth, 500); // its lines flow around the float
}

TEST(BoxSizing, Heights)
{
    const struct {
        const char16_t* Html;
        float Inner;
        bool Set;
    } cases[] = {
        { u"<div id=e style='height:100px; padding:10px'>x</div>", 100, true },
        { u"<div id=e style='height:100px; padding:10px; box-sizing:border-box'>x</div>", 80, true },
        { u"<div id=e style='height:50px; min-height:80px'>x</div>", 80, true },
        { u"<div style='height:200px'><div id=e style='height:50%'>x</div></div>", 100, true },
        // A percentage of a container of unknown height: the content's.
        { u"<div><div id=e style='height:50%'>x</div></div>", 37, false },
        { u"<div style='position:relative; height:200px; padding:10px'>"
          u"<div id=e style='position:absolute; top:10px; bottom:20px'>x</div></div>",
            190, true },
    };
    for (const auto& c : cases) {
        auto doc = Sized(c.Html);
        TElement& e = ById(*doc, "e");
        e.ContentHeight = 37; // what line layout would have found
        EXPECT_EQ(e.CalcInnerHeight(), c.Set) << U8(c.Html);
        EXPECT_FLOAT_EQ(e.InnerHeight, c.Inner) << U8(c.Html);
    }
    // The document keeps the height its driver gave it.
    auto doc = Sized(u"<p>x</p>");
    doc->InnerHeight = 333;
    EXPECT_TRUE(doc->CalcInnerHeight());
    EXPECT_EQ(doc->InnerHeight, 333);
}

TEST(BoxSizing, IntrinsicSizesKeepTheirRatio)
{
    const struct {
        const char16_t* Style;
        float Width, Height;
    } cases[] = {
        { u"", 400, 200 },
        { u"max-width:100px", 100, 50 },
        { u"width:200px", 200, 100 },
        { u"height:50px", 100, 50 },
        { u"width:100px; height:100px", 100, 100 },
        { u"max-height:20px", 40, 20 },
    };
    for (const auto& c : cases) {
        auto doc = Sized(u"<div><qzimg id=i style='display:block; " + plat::String(c.Style) + u"'></qzimg></div>");
        TElement& i = ById(*doc, "i");
        EXPECT_FLOAT_EQ(i.InnerWidth, c.Width) << U8(c.Style);
        EXPECT_FLOAT_EQ(i.InnerHeight, c.Height) << U8(c.Style);
        EXPECT_TRUE(i.FSizeFlags & sfWidthKnown);
    }
    // Inline, through the box pass of replaced elements (which the layout
    // pass does not size again).
    auto doc = Sized(u"<p id=p style='float:left'><qzimg id=i style='max-width:100px'></qzimg></p>");
    TElement& i = ById(*doc, "i");
    EXPECT_FLOAT_EQ(i.InnerWidth, 100);
    EXPECT_FLOAT_EQ(i.InnerHeight, 50); // the height follows the limited width
    EXPECT_FLOAT_EQ(i.FirstRun()->LogicalWidth, 100);
    EXPECT_FLOAT_EQ(ById(*doc, "p").MinContentWidth(), 100);
}

TEST(BoxSizing, MinAndMaxContentWidthsAreReachablePerElement)
{
    // What table columns ask of their cells' content.
    auto doc = Sized(u"<div id=a style='float:left'>abcdef wxyz</div>"
                     u"<div id=b style='float:left; width:300px'>ab</div>"
                     u"<span id=c style='display:inline-block; padding:0 10px'>ab cd</span>");
    EXPECT_FLOAT_EQ(ById(*doc, "a").MinContentWidth(), 120);
    EXPECT_FLOAT_EQ(ById(*doc, "a").MaxContentWidth(), 220);
    EXPECT_FLOAT_EQ(ById(*doc, "b").MinContentWidth(), 300);
    EXPECT_FLOAT_EQ(ById(*doc, "b").MaxContentWidth(), 300);
    // Of the content box: the paddings come on top.
    EXPECT_FLOAT_EQ(ById(*doc, "c").MinContentWidth(), 40);
    EXPECT_FLOAT_EQ(ById(*doc, "c").MaxContentWidth(), 100);
    EXPECT_FLOAT_EQ(ById(*doc, "c").InnerWidth, 100);
}

// ---------------------------------------------------------------------------
// Chromium

std::unique_ptr<TQzDocument> SizedCase(const qztest::TGeometryFixture& F)
{
    auto doc = CaseDocument(F.CaseFile(), float(F.ViewportWidth()));
    SizePass(*doc);
    return doc;
}

// The border-box height needs no line layout: a set height, a percentage
// of a known height, or an absolute box's top and bottom.
bool HeightWithoutLayout(TElement& E)
{
    TBaseElementStyle& s = *E.BaseStyle();
    TMeasure h = s.Height();
    if (s.Present(cspHeight) && !h.GetAuto())
        return h.FMUnit != muPercent || (E.FContainer->FSizeFlags & sfHeightKnown);
    const TElementPosition p = s.Position();
    return (p == epAbsolute || p == epFixed) && s.Present(cspTop) && s.Present(cspBottom);
}

// Where the box-sizing rules deliberately differ from CSS.
const std::map<std::string, std::string> kDeliberate = {
    { "absolute/lrpad", "left and right give the content width; the box's own paddings come on top" },
};

class BoxSizingOracle : public testing::TestWithParam<std::string> {
};

TEST_P(BoxSizingOracle, MatchesChromium)
{
    const auto fixture = qztest::TGeometryFixture::LoadCase("boxsizing", GetParam());
    auto doc = SizedCase(fixture);
    int compared = 0;
    for (const qztest::TElementRecord& r : fixture.Elements()) {
        if (r.Id.empty() || !r.HasBox())
            continue;
        const std::string id = U8(r.Id);
        TElement& e = ById(*doc, id);
        const plat::TRectF b = e.BorderRect();
        const auto deliberate = kDeliberate.find(GetParam() + "/" + id);
        if (deliberate != kDeliberate.end()) {
            EXPECT_GT(std::abs(b.Right - b.Left - r.Border.Width), qztest::OracleTolerance)
                << id << " was to differ: " << deliberate->second;
            continue;
        }
        EXPECT_NEAR(b.Right - b.Left, r.Border.Width, qztest::OracleTolerance) << id << " width";
        if (HeightWithoutLayout(e)) {
            EXPECT_NEAR(b.Bottom - b.Top, r.Border.Height, qztest::OracleTolerance) << id << " height";
        }
        ++compared;
    }
    EXPECT_GT(compared, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, BoxSizingOracle, testing::ValuesIn(qztest::GeometryCases("boxsizing")));

} // namespace
} // namespace qz::test
