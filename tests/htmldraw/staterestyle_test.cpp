// A change of :hover or :active under the pointer restyles only what the
// page's rules can reach from the elements that changed: the styles it
// leaves are those a whole restyle gives.

#include "docs.h"

#include <sstream>

namespace qz::test {
namespace {

plat::TObject DestCanvas;

// Every element's states, display, mark of out-of-flow boxes below (what
// painting and layout walk down to), the z-indexes a stacking context
// paints (a pass each) and winning declarations (borrowed
// from the rules, so two passes that match alike give the same entries);
// the generated boxes are taken with their elements.
std::string Styles(TElement& Root)
{
    std::ostringstream out;
    const auto one = [&](TStyledHTMLNode* N, const char* Kind) {
        const TBaseElementStyle* s = N ? N->BaseStyle() : nullptr;
        if (!s)
            return;
        out << Kind << U8(N->Tag()) << '#' << U8(N->GetAttribute(u"id")) << " pc=" << s->CurrentPC
            << " display=" << int(s->Display()) << " visibility=" << int(s->Visibility)
            << " outofflow=" << N->Flags.Contains(efHasOutOfFlowElements);
        if (const TElement* e = dynamic_cast<const TElement*>(N))
            for (const int32_t z : e->ZIndexes())
                out << " z" << z;
        for (const PCSSValue v : s->FProps)
            out << ' ' << static_cast<const void*>(v);
        out << '\n';
    };
    WalkBelow(&Root, [&](TQzNode* N) {
        auto* e = dynamic_cast<TElement*>(N);
        if (!e || e->IsText())
            return TQzWalkStep::Skip;
        one(e, "");
        one(e->Before(), "  ::before of ");
        one(e->After(), "  ::after of ");
        return TQzWalkStep::Descend;
    });
    return out.str();
}

struct TStateCase {
    const char* Name;
    const char16_t* Html;
    const char16_t* Css;
};

const TStateCase kCases[] = {
    { "OnTheElement", u"<p id=a>a</p><p id=t>t</p><p id=c>c</p>",
        u"#t:hover { color: red } #t:active { background: blue; padding-left: 4px }" },
    { "OnAnAncestor", u"<div id=t><p id=a>a</p><section><p id=b>b</p></section></div><p id=c>c</p>",
        u"div:hover p { color: red } div:active p { padding-left: 6px } div:active > section { margin-left: 3px }" },
    { "ThroughAdjacent", u"<p id=t>t</p><p id=a>a</p><p id=b>b</p>",
        u"#t:hover + p { color: red } #t:active + p { padding-left: 6px }" },
    { "ThroughGeneralSibling", u"<p id=t>t</p><p id=a>a</p><p id=b>b<span id=s>s</span></p>",
        u"#t:hover ~ p { color: red } #t:active ~ p span { padding-left: 6px } #t:active ~ #b { margin-left: 2px }" },
    { "InBefore", u"<p id=t>t</p><p id=a>a</p>",
        u"#t::before { content: 'x' } #t:hover::before { color: red } #t:active::after { content: 'y' }" },
    { "NegatedOnAParent", u"<div id=t><p id=a>a</p></div><div><p id=b>b</p></div>",
        u"div:not(:active) p { color: green } body:active div { padding-left: 5px }" },
    // A fixed and a relative box beside the way: no rule reads :hover, or
    // one restyles the way up to the body, whose stacking context paints
    // them.
    { "BesideFixedAndRelativeBoxes",
        u"<div id=f style='position:fixed;top:0'>f</div><p><span style='position:relative'>r</span></p>"
        u"<div id=t>t</div>",
        u"" },
    { "ARuleOnTheWayBesideAFixedBox",
        u"<div id=f style='position:fixed;top:0;z-index:4'>f</div><div id=t>t</div>", u"div:hover { color: red }" },
    // The character map's markup: tooltips shown by :hover and :focus.
    { "TooltipCells",
        u"<table><tr><td><div id=t class='xhint--bottom' data-xhint='A'>A</div></td>"
        u"<td><div class='xhint--bottom' data-xhint='B'>B</div></td></tr></table>",
        u"td div:hover { color: white; background: blue }"
        u"[data-xhint] { position: relative; display: inline-block }"
        u"[data-xhint]:before, [data-xhint]:after { position: absolute; visibility: hidden; opacity: 0 }"
        u"[data-xhint]:hover:after, [data-xhint]:active:after { visibility: visible; opacity: 0.9 }"
        u"[data-xhint]:after { content: attr(data-xhint); top: 100% }"
        u".xhint--bottom:active:after { transform: translateY(8px) }" },
};

class StateRestyle : public ::testing::TestWithParam<TStateCase> {};

TEST_P(StateRestyle, MoveAndPressLeaveTheStylesOfAWholeRestyle)
{
    const TStateCase& c = GetParam();
    std::unique_ptr<TQzDocument> doc = MakeDoc(c.Html, BoxFontCss() + plat::String(c.Css));
    doc->CalcSize(800, 600);
    doc->Draw(&DestCanvas, { 0, 0, 800, 600 });
    const plat::TRectF r = DocRect(ById(*doc, "t"));
    const int x = int(r.Left) + 2, y = int((r.Top + r.Bottom) / 2);
    const plat::TShiftState left { plat::ssLeft };
    const auto check = [&](const char* Step) {
        const std::string targeted = Styles(*doc);
        doc->RecalcStyles();
        EXPECT_EQ(targeted, Styles(*doc)) << Step;
    };
    doc->OnMouseMove(x, y, {});
    check("move");
    doc->OnMouseDown(x, y, true, left);
    ASSERT_NE(doc->PressedElement, nullptr);
    check("press");
    doc->OnMouseDown(x, y, false, {});
    check("release");
    doc->OnMouseMove(790, 590, {});
    check("move away");
}

INSTANTIATE_TEST_SUITE_P(Pages, StateRestyle, ::testing::ValuesIn(kCases),
    [](const ::testing::TestParamInfo<TStateCase>& I) { return std::string(I.param.Name); });

// A move that makes or drops a generated box (a tooltip on :hover) lays
// the page out with its boxes then and there: the new box has its place
// before anything paints, and the paint that follows lays out nothing.
TEST(StateRestyle, AMoveThatMakesAGeneratedBoxLaysItOutAtOnce)
{
    std::unique_ptr<TQzDocument> doc = MakeDoc(u"<p><span id=t>tip here</span></p><p id=b>below</p>",
        BoxFontCss() + plat::String(u"#t { position: relative } #t:hover::after { content: 'shown'; position: absolute; "
                                    u"left: 0; top: 100%; padding: 4px }"));
    doc->CalcSize(800, 600);
    doc->Draw(&DestCanvas, { 0, 0, 800, 600 });
    TElement& t = ById(*doc, "t");
    const plat::TRectF r = DocRect(t);
    doc->OnMouseMove(int(r.Left) + 2, int((r.Top + r.Bottom) / 2), {});
    auto* tip = dynamic_cast<TElement*>(t.After());
    ASSERT_TRUE(tip);
    EXPECT_TRUE(doc->LayoutStands());
    const plat::TRectF b = tip->BorderRect();
    EXPECT_GE(tip->RealTop() + b.Top, r.Bottom - 1);
    EXPECT_GT(b.Height(), 8);
    const uint64_t layouts = doc->BoxLayouts;
    doc->Draw(&DestCanvas, { 0, 0, 800, 600 });
    EXPECT_EQ(doc->BoxLayouts, layouts);
    doc->OnMouseMove(790, 590, {});
    EXPECT_EQ(t.After(), nullptr);
    EXPECT_TRUE(doc->LayoutStands());
}

// The move and the press are what the character map's click costs: with no
// rule reaching past the cell, its siblings keep their styles.
TEST(StateRestyleReach, AMoveAndAPressInALargeTableRestyleTheWayUpAlone)
{
    plat::String cells;
    for (int i = 0; i < 300; ++i)
        cells += plat::String(i % 20 == 0 ? u"</tr><tr>" : u"") + u"<td><div data-h=x" + (i == 0 ? u" id=t" : u"")
            + u">x</div></td>";
    std::unique_ptr<TQzDocument> doc = MakeDoc(u"<table><tr>" + cells + u"</tr></table>",
        BoxFontCss() + u"div:active { color: red } div:hover { background: blue } [data-h]:after { content: attr(data-h) }");
    doc->CalcSize(800, 600);
    doc->Draw(&DestCanvas, { 0, 0, 800, 600 });
    const plat::TRectF r = DocRect(ById(*doc, "t"));
    const int x = int(r.Left) + 2, y = int((r.Top + r.Bottom) / 2);
    // The first move enters every element up the way, the document too.
    const int64_t atLoad = doc->StyledElementCount;
    doc->OnMouseMove(x, y, {});
    EXPECT_LT(doc->StyledElementCount - atLoad, 30);
    const int64_t before = doc->StyledElementCount;
    doc->OnMouseDown(x, y, true, { plat::ssLeft });
    ASSERT_NE(doc->PressedElement, nullptr) << r.Left << ' ' << r.Top << ' ' << r.Right << ' ' << r.Bottom;
    EXPECT_LT(doc->StyledElementCount - before, 30);
    // (The press may land on the generated text.)
    TElement* cell = doc->PressedElement;
    while (cell && cell->Tag() != u"div")
        cell = cell->Parent();
    ASSERT_NE(cell, nullptr);
    EXPECT_NE(cell->Style()->CurrentPC & (uint32_t(1) << pcActive), 0u);
    const std::string targeted = Styles(*doc);
    doc->RecalcStyles();
    EXPECT_EQ(targeted, Styles(*doc));
}

} // namespace
} // namespace qz::test
