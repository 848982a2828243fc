// The style cascade on documents: what gets no style, renames, display
// fix-ups, z-index, change detection, shared own sheets, generated content
// and list markers.

#include <cstring>
#include <functional>

#include "docs.h"
#include "htmldraw/style/cascade_p.h"
#include "qzutils/strutils.h"

namespace qz::test {
namespace {

TEST(Cascade, ScriptStyleAndCommentsAreNotDisplayed)
{
    auto doc = MakeDoc(u"<head><style id=s>p{}</style><script id=j>x</script></head><body><!-- c --><p>a</p></body>",
        u"* { display: block }");
    for (const char* id : { "s", "j" })
        EXPECT_EQ(ById(*doc, id).Style()->Display(), dsNone) << id;
    TElement* comment = doc->Body()->Elements().GetElement(0);
    ASSERT_EQ(U8(comment->Tag()), "!");
    EXPECT_EQ(comment->Style()->Display(), dsNone);
}

TEST(Cascade, ASecondBodyIsStyledAsXBody)
{
    auto doc = MakeDoc(u"<body><div><body id=inner>x</body></div><svg><foreignobject><body id=fo>y</body>"
                       u"</foreignobject></svg></body>");
    EXPECT_EQ(U8(ById(*doc, "inner").Tag()), "xbody");
    EXPECT_EQ(U8(ById(*doc, "fo").Tag()), "body");
}

TEST(Cascade, DisplayFixUps)
{
    auto doc = MakeDoc(u"<div id=d><span id=fs style='float:left'>a</span>"
                       u"<div id=af style='position:absolute; display:flex'>b</div>"
                       u"<span id=fib style='float:right; display:inline-block'>c</span>"
                       u"<span id=rib style='position:running(head); display:inline-block'>d</span>"
                       u"<span id=rel style='position:relative'>e</span>"
                       u"<div id=flex style='display:flex'><span id=fi>f</span></div>"
                       u"<span id=cell style='display:table-cell'>g</span></div>");
    const struct {
        const char* Id;
        TDisplayStyle Display;
    } cases[] = {
        { "fs", dsBlock },
        { "af", dsFlex }, // a positioned flex container lays out its items still
        { "fib", dsBlock },
        { "rib", dsInlineBlock }, // a running inline-block stays
        { "rel", dsInline },
        { "fi", dsInlineBlock }, // inline inside a flex container
        { "cell", dsInlineBlock }, // table-cell on no table-cell class
    };
    for (const auto& c : cases)
        EXPECT_EQ(ById(*doc, c.Id).Style()->Display(), c.Display) << c.Id;
    EXPECT_TRUE(ById(*doc, "cell").Flags.Contains(efTableCell));
    // The float goes to the block formatting context around it.
    EXPECT_TRUE(doc->Body()->Flags.Contains(efHasFloatElements));
    EXPECT_TRUE(ById(*doc, "d").Flags.Contains(efHasOutOfFlowElements));
}

TEST(Cascade, ZIndexesAreCappedScaledAndSummed)
{
    auto doc = MakeDoc(u"<div id=ctx style='position:relative; z-index:2'>"
                       u"<div id=big style='position:absolute; z-index:500000000'>a</div>"
                       u"<div id=neg style='position:absolute; z-index:-500000000'>b</div>"
                       u"<div id=fl style='float:left'><span id=in style='position:relative'>c</span></div></div>");
    EXPECT_EQ(ById(*doc, "ctx").Style()->ZIndex, 6);
    EXPECT_EQ(ById(*doc, "big").Style()->ZIndex, 300000000);
    EXPECT_EQ(ById(*doc, "neg").Style()->ZIndex, -300000000);
    // A float without z-index gets 1; inside it (no stacking context) the
    // values add up.
    EXPECT_EQ(ById(*doc, "fl").Style()->ZIndex, 1);
    EXPECT_EQ(ById(*doc, "in").Style()->ZIndex, 2);
    const std::vector<int32_t> expected { -300000000, 0, 1, 2, 300000000 };
    EXPECT_EQ(ById(*doc, "ctx").ZIndexes(), expected);
    EXPECT_TRUE(ById(*doc, "ctx").Flags.Contains(efStackingContext));
    EXPECT_FALSE(ById(*doc, "fl").Flags.Contains(efStackingContext));
}

TEST(Cascade, ChangeDetectionAndTheDocumentFlags)
{
    auto doc = MakeDoc(u"<div id=d class=a>x</div><span id=s>no rule</span>",
        u".a { color: red } .b { color: blue } .c { width: 10px }");
    TElement& d = ById(*doc, "d");
    const auto flags = [&]() {
        return std::string(doc->NeedRecalc() ? "R" : "") + (doc->NeedRepaint ? "P" : "")
            + (doc->NeedFullRecalc ? "F" : "");
    };
    const auto clear = [&]() {
        doc->SetNeedRecalc(false);
        doc->NeedRepaint = false;
        doc->NeedFullRecalc = false;
    };
    clear();
    // Restyling unchanged declarations reports nothing, also for an element
    // that matches no rule at all.
    d.SetStyleCalculated(false);
    ById(*doc, "s").SetStyleCalculated(false);
    ASSERT_TRUE(ById(*doc, "s").Style()->PropertySet.Empty());
    EXPECT_FALSE(doc->CalcStyle(*doc->Styles));
    EXPECT_EQ(flags(), "");
    d.SetStyleClass(u"b");
    EXPECT_TRUE(doc->Changed());
    EXPECT_TRUE(doc->CalcStyle(*doc->Styles));
    EXPECT_FALSE(doc->Changed());
    EXPECT_EQ(flags(), "P");
    clear();
    d.SetStyleClass(u"c");
    EXPECT_TRUE(doc->CalcStyle(*doc->Styles));
    EXPECT_EQ(flags(), "RP");
    // In paged mode only display and visibility count.
    doc->Paged = true;
    clear();
    d.SetSelfStyle(u"visibility: hidden");
    doc->CalcStyle(*doc->Styles);
    EXPECT_EQ(flags(), "P");
    clear();
    d.SetSelfStyle(u"visibility: hidden; display: none");
    doc->CalcStyle(*doc->Styles);
    EXPECT_EQ(flags(), "RPF");
}

TEST(Cascade, EqualStyleTextsShareOneSheet)
{
    auto doc = MakeDoc(u"<p id=a style='color:red'>x</p><p id=b style='color:red'>y</p>"
                       u"<p id=c bgcolor=blue style='color:red'>z</p>");
    TElement& a = ById(*doc, "a");
    TElement& b = ById(*doc, "b");
    ASSERT_TRUE(a.SelfStyleSheet());
    EXPECT_EQ(a.SelfStyleSheet(), b.SelfStyleSheet());
    EXPECT_GE(a.SelfStyleSheet()->RefCounter.load(), 2);
    // Presentational attributes make a private sheet.
    EXPECT_NE(ById(*doc, "c").SelfStyleSheet(), a.SelfStyleSheet());
    // A new style attribute gives a new sheet, the other element keeps its.
    TCSSStyleSheet* shared = a.SelfStyleSheet();
    b.SetSelfStyle(u"color:green");
    doc->RecalcStyles();
    EXPECT_NE(b.SelfStyleSheet(), shared);
    EXPECT_EQ(a.SelfStyleSheet(), shared);
    EXPECT_EQ(a.Style()->TextColor(), 0xFFFF0000u);
    EXPECT_EQ(b.Style()->TextColor(), 0xFF008000u);
    // Without shared styles each element parses its own.
    TQzDocument own(MeasureClass());
    own.SetSharedStyles(false);
    own.Parse(u"<p id=a style='color:red'>x</p><p id=b style='color:red'>y</p>");
    EXPECT_NE(ById(own, "a").SelfStyleSheet(), ById(own, "b").SelfStyleSheet());
}

TEST(Cascade, EqualPresentationalAttributesShareOneSheet)
{
    const plat::String html = u"<table><tr><td id=a width=35>x</td><td id=b width=35>y</td>"
                              u"<td id=c width=35 style='color:red'>z</td><td id=d width=40>w</td></tr></table>";
    auto doc = MakeDoc(html);
    TElement& a = ById(*doc, "a");
    TElement& b = ById(*doc, "b");
    ASSERT_TRUE(a.SelfStyleSheet());
    EXPECT_EQ(a.SelfStyleSheet(), b.SelfStyleSheet());
    // Another style attribute or another value is another sheet.
    EXPECT_NE(ById(*doc, "c").SelfStyleSheet(), a.SelfStyleSheet());
    EXPECT_NE(ById(*doc, "d").SelfStyleSheet(), a.SelfStyleSheet());
    // The same cascade as with a sheet for every element.
    TQzDocument own(MeasureClass());
    own.SetSharedStyles(false);
    own.Parse(html);
    for (const char* id : { "a", "b", "c", "d" }) {
        SCOPED_TRACE(id);
        EXPECT_EQ(ById(*doc, id).Style()->Width().AsPixels(), ById(own, id).Style()->Width().AsPixels());
        EXPECT_EQ(ById(*doc, id).Style()->TextColor(), ById(own, id).Style()->TextColor());
    }
    EXPECT_EQ(a.Style()->Width().AsPixels(), 35);
    EXPECT_EQ(ById(*doc, "c").Style()->TextColor(), 0xFFFF0000u);
    // An edit of one element's declarations leaves the others' as they were.
    TCSSStyleSheet* shared = a.SelfStyleSheet();
    b.ClearCSS(u"width", false);
    doc->RecalcStyles();
    EXPECT_NE(b.SelfStyleSheet(), shared);
    EXPECT_EQ(a.SelfStyleSheet(), shared);
    EXPECT_EQ(a.Style()->Width().AsPixels(), 35);
    EXPECT_NE(b.Style()->Width().AsPixels(), 35);
}

TEST(Cascade, TheStyleAttributeBeatsPresentationalAttributes)
{
    auto doc = MakeDoc(u"<div id=d bgcolor=red style='background-color:blue'>x</div>"
                       u"<table id=t width=100 style='width:50px'><tr><td>y</td></tr></table>");
    EXPECT_EQ(ById(*doc, "d").Style()->BackgroundColor(), 0xFF0000FFu);
    EXPECT_EQ(ById(*doc, "t").Style()->Width().AsPixels(), 50);
}

TEST(Cascade, StructuralPseudoClassesFollowEdits)
{
    auto doc = MakeDoc(u"<div id=d><p id=a>x</p><p id=b>y</p></div>", u"p:first-child { color: red }");
    TElement& a = ById(*doc, "a");
    EXPECT_EQ(a.Style()->TextColor(), 0xFFFF0000u);
    TElement* n = doc->CreateElement(u"p");
    ById(*doc, "d").AppendChild(n);
    doc->RecalcStyles();
    EXPECT_EQ(n->Style()->TextColor(), 0xFFFF0000u);
    EXPECT_NE(a.Style()->TextColor(), 0xFFFF0000u);
}

namespace {

// The ids of the red elements under #d, in document order.
std::string RedIds(TElement& Root)
{
    std::string ids;
    TElement& d = ById(Root, "d");
    for (TQzNode* n = d.NextNode(); n && n->HasAsParent(&d); n = n->NextNode())
        if (TElement* e = ElementCast(n); e && !e->Id().empty() && e->Style()->TextColor() == 0xFFFF0000u)
            ids += (ids.empty() ? "" : " ") + U8(e->Id());
    return ids;
}

struct TRedCase {
    const char16_t* Selector;
    const char* Red;
};

// Each selector, alone in a sheet after "* { color: black }", makes red
// just the listed ids among the children of #d.
template <size_t N> void ExpectRedIds(const char16_t* Html, const TRedCase (&Cases)[N])
{
    for (const auto& c : Cases) {
        auto doc = MakeDoc(Html, u"* { color: black } " + plat::String(c.Selector) + u" { color: red }");
        EXPECT_EQ(RedIds(*doc), c.Red) << U8(c.Selector);
    }
}

} // namespace

// Every structural pseudo-class, counted among the element children only
// (the comment and the text do not count), from both ends; the answers
// are the ones Chromium gives for the same markup.
TEST(Cascade, StructuralPseudoClassesSelectByPlace)
{
    // a p 1, b i 2, c p 3 (f b, alone), g i 4, e p 5 (empty: a comment is no content).
    const char16_t* html = u"<div id=d><p id=a>x</p><!--c--><i id=b>y</i>text<p id=c><b id=f>z</b></p>"
                           u"<i id=g>w</i><p id=e><!--only a comment--></p></div>";
    const TRedCase cases[] = {
        { u":first-child", "a f" },
        { u":last-child", "f e" },
        { u":only-child", "f" },
        { u":nth-child(2)", "b" },
        { u":nth-child(odd)", "a c f e" },
        { u":nth-child(even)", "b g" },
        { u":nth-last-child(1)", "f e" },
        { u":nth-last-child(2)", "g" },
        { u":nth-last-child(odd)", "a c f e" },
        { u":nth-last-child(even)", "b g" },
        { u":nth-last-child(6)", "" },
        { u":first-of-type", "a b f" },
        { u":last-of-type", "f g e" },
        { u"p:last-of-type", "e" },
        { u"i:LAST-OF-TYPE", "g" },
        { u":only-of-type", "f" },
        { u":nth-of-type(2)", "c g" },
        { u":nth-last-of-type(1)", "f g e" },
        { u":nth-last-of-type(2)", "b c" },
        { u":nth-last-of-type(3)", "a" },
        { u":empty", "e" },
        { u":root", "" },
        // Both ends in one compound, with states and negations.
        { u":nth-child(1):nth-last-child(5)", "a" },
        { u":nth-child(3):nth-last-of-type(2)", "c" },
        { u":nth-of-type(1):nth-last-of-type(1)", "f" },
        // Two from one end, each with its own argument.
        { u":nth-child(3):nth-of-type(2)", "c" },
        { u":nth-child(odd):nth-of-type(2)", "c" },
        { u":nth-child(2):nth-of-type(odd)", "b" },
        { u":nth-last-child(2):nth-last-of-type(odd)", "g" },
        { u":nth-last-child(even):nth-last-of-type(2)", "b" },
        { u":nth-child(even):nth-last-child(2)", "g" },
        { u":last-of-type:first-child", "f" },
        { u"p:not(:last-of-type)", "a c" },
        { u"#d > *:not(:nth-last-child(odd))", "b g" },
        // Further left in a chain.
        { u":last-of-type + p", "e" },
        { u"i:last-of-type ~ *", "e" },
        { u":nth-last-of-type(2) > b", "f" },
        { u":last-of-type > b", "" },
    };
    ExpectRedIds(html, cases);
}

// A rightmost compound of negations alone names no tag, id, class or
// state to be filed under: it is one of the universal rules.
TEST(Cascade, NegationsAloneMatch)
{
    const char16_t* html = u"<div id=d><p id=a>x</p><i id=b>y</i><p id=c><b id=f>z</b></p></div>";
    const TRedCase cases[] = {
        { u"#d > :not(p)", "b" },
        { u"#d :not(p)", "b f" },
        { u"p > :not(i)", "f" },
        { u"#d > :not(p):not(i)", "" },
        { u":not(p):not(i)", "f" },
    };
    ExpectRedIds(html, cases);
}

// More lists than are kept counted at once, asked for in turns: each
// paragraph's section and the sections' parent.
TEST(Cascade, PlacesFromTheEndOfManyListsInTurn)
{
    plat::String html = u"<div id=d>";
    for (int s = 0; s < 12; ++s) {
        html += u"<section>";
        for (int p = 0; p < 3 + s % 4; ++p)
            html += u"<p id=p" + plat::IntToStr(s) + u"_" + plat::IntToStr(p) + u">x</p>";
        html += u"</section>";
    }
    html += u"</div>";
    auto doc = MakeDoc(html, u"* { color: black } section:nth-last-of-type(odd) > p:nth-last-child(2) { color: red }");
    // Sections 11, 9, ... 1 from the first are odd from the end; section s has 3 + s % 4 paragraphs.
    EXPECT_EQ(RedIds(*doc), "p1_2 p3_4 p5_2 p7_4 p9_2 p11_4");
}

// The places counted from the end follow inserts, removals, moves and tag
// changes of the children.
TEST(Cascade, PlacesFromTheEndFollowEdits)
{
    auto doc = MakeDoc(u"<div id=d><p id=a>x</p><p id=b>y</p></div>",
        u"* { color: black } p:last-of-type { color: red } :nth-last-child(3) { color: rgb(255, 0, 0) }");
    TElement& d = ById(*doc, "d");
    EXPECT_EQ(RedIds(*doc), "b");
    TElement* n = doc->CreateElement(u"p");
    n->SetAttribute(u"id", u"n");
    d.Add(n);
    doc->RecalcStyles();
    EXPECT_EQ(RedIds(*doc), "a n");
    // A sibling of another tag at the end: n stays the last p.
    TElement* i = doc->CreateElement(u"i");
    i->SetAttribute(u"id", u"i");
    d.Add(i);
    doc->RecalcStyles();
    EXPECT_EQ(RedIds(*doc), "b n");
    d.DeleteChild(n);
    doc->RecalcStyles();
    EXPECT_EQ(RedIds(*doc), "a b");
    // a moved to the end.
    d.Add(&ById(*doc, "a"));
    doc->RecalcStyles();
    EXPECT_EQ(RedIds(*doc), "b a");
    ById(*doc, "a").SetTag(u"i");
    doc->RecalcStyles();
    EXPECT_EQ(RedIds(*doc), "b");
}

TEST(GeneratedContent, PseudoElementsCountersAndMarkers)
{
    auto doc = MakeDoc(u"<p id=p title=T>x</p><p id=none>y</p>"
                       u"<div id=outer><div id=inner>z</div></div>"
                       u"<ol id=ol start=5><li>a</li><li>b</li><li id=third>c</li></ol>",
        u"#p::before { content: 'a' attr(title) 'b' } #none::before { content: none }"
        u"#outer { counter-reset: item 1 } #inner { counter-reset: item 3 }"
        u"#inner::after { content: counters(item, '.') } #outer::after { content: '<' counter(item) }"
        u"li::marker { content: counter(list-item, upper-roman) '. ' }");
    TElement* before = ById(*doc, "p").BeforeElement();
    ASSERT_TRUE(before);
    EXPECT_EQ(U8(before->Content()), "aTb");
    ASSERT_EQ(before->Count(), 1);
    EXPECT_EQ(U8(before->GetNode(0)->Content()), "aTb");
    EXPECT_EQ(before->Elements().GetElement(0)->BaseStyle(), before->BaseStyle());
    // content: none stops the element's processing for the pass.
    ASSERT_TRUE(ById(*doc, "none").BeforeElement());
    EXPECT_EQ(ById(*doc, "none").BeforeElement()->Count(), 0);
    EXPECT_EQ(U8(ById(*doc, "inner").AfterElement()->Content()), "1.3");
    EXPECT_EQ(U8(ById(*doc, "outer").AfterElement()->Content()), "<1");
    EXPECT_EQ(U8(ById(*doc, "third").Content()), "VII. ");
    // A rule that no longer matches frees the element.
    doc->Styles->Clear();
    doc->RecalcStyles();
    EXPECT_EQ(ById(*doc, "p").BeforeElement(), nullptr);
}

TEST(GeneratedContent, ContentTextsAtPaintTime)
{
    auto doc = MakeDoc(u"<div id=d title=T><p id=p>x</p></div>",
        u"#d { counter-reset: n 4 } #p::before { content: 'x' } #p { counter-reset: m 2 }");
    doc->Page = 2;
    TElement& p = ById(*doc, "p");
    TElement* before = p.BeforeElement();
    ASSERT_TRUE(before);
    const struct {
        const char16_t* Source;
        const char* Result;
    } cases[] = {
        { u"none", "none" },
        { u"attr(id)", "p" },
        { u"page counter(page) of counter(pagecount)", "page 3 of $$|$#" },
        { u"counter(n, lower-roman) left", "iv left" },
        { u"counter(m)", "2" },
        { u"counters(m, -)", "2-" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(U8(before->EvalContent(c.Source)), c.Result) << U8(c.Source);
}

// The ::after texts of a document's elements, in document order.
std::string AfterTexts(TQzDocument& Doc)
{
    std::string t;
    WalkBelow(&Doc, [&](TQzNode* n) {
        if (auto* e = dynamic_cast<TElement*>(n); e && e->AfterElement()) {
            // The text shown: outside a pass only the text child keeps it.
            const TElement* a = e->AfterElement();
            t += U8(e->GetAttribute(u"id")) + "=" + U8(a->Count() > 0 ? a->GetNode(0)->Content() : a->Content()) + " ";
        }
        return TQzWalkStep::Descend;
    });
    return t;
}

// Restyling one element (a class change, then the next style pass) counts
// its counters as a pass over the whole document does: resets and
// increments on the elements before it and around it are not applied twice,
// and a changed increment moves the counters shown after it.
TEST(GeneratedContent, ARestyledElementCountsAsAWholePassDoes)
{
    const struct {
        const char* Name;
        const char16_t* Html; // #x gets the class "on"
        const char16_t* Css;
    } cases[] = {
        { "children of the reset", u"<div id=d><p id=a>x</p><p id=x>x</p><p id=b>x</p></div>",
            u"#d { counter-reset: n } p { counter-increment: n } p::after { content: counter(n) }" },
        { "siblings of the reset",
            u"<h1 id=h>t</h1><h2 id=a>x</h2><h2 id=x>x</h2><h2 id=b>x</h2>",
            u"h1 { counter-reset: s 4 } h2 { counter-increment: s } h2::after { content: counter(s, lower-roman) }" },
        { "increments in earlier subtrees",
            u"<div id=d><section><p id=a>x</p></section><section><p id=x>x</p></section><p id=b>x</p></div>",
            u"#d { counter-reset: n } p { counter-increment: n } p::after { content: counter(n) }" },
        { "nested counters()",
            u"<ol id=o><li id=a>x<ol id=i><li id=c>y</li><li id=x>y</li></ol></li><li id=b>z</li></ol>",
            u"ol { counter-reset: k } li { counter-increment: k } li::after { content: counters(k, '.') }" },
        { "an increment added", u"<div id=d><p id=a>x</p><p id=x>x</p><p id=b>x</p><p id=c>x</p></div>",
            u"#d { counter-reset: n } .on { counter-increment: n } p::after { content: counter(n) }" },
        { "an increment added among siblings of the reset",
            u"<h1 id=h>t</h1><h2 id=a>x</h2><h2 id=x>x</h2><h2 id=b>x</h2><h2 id=c>x</h2>",
            u"h1 { counter-reset: s } .on, #a { counter-increment: s } h2::after { content: counter(s) }" },
        { "an increment added before later subtrees",
            u"<h1 id=h>t</h1><p id=x>x</p><div><p id=b>x</p></div><div><p id=c>x</p></div>",
            u"h1 { counter-reset: n } .on, div p { counter-increment: n } p::after { content: counter(n) }" },
        { "an increment taken away", u"<div id=d><p id=a>x</p><p id=x>x</p><p id=b>x</p></div>",
            u"#d { counter-reset: n } p { counter-increment: n } p.on { counter-increment: none } "
            u"p::after { content: counter(n) }" },
        { "a reset added", u"<div id=d><p id=a>x</p><p id=x>x</p><p id=b>x</p></div>",
            u"#d { counter-reset: n } p { counter-increment: n } .on { counter-reset: n 10 } "
            u"p::after { content: counter(n) }" },
    };
    for (const auto& c : cases) {
        auto doc = MakeDoc(c.Html, c.Css);
        // Rounds 2 and 3 restyle the element at once, outside a pass (as
        // a hover change does), before the next pass.
        for (int round = 0; round < 4; ++round) {
            TElement& x = ById(*doc, "x");
            x.SetStyleClass(round % 2 == 0 ? u"on" : u"");
            x.StyleChanged(true);
            if (round >= 2)
                x.RefreshStyle();
            doc->CalcStyle(*doc->Styles);
            plat::String fresh = c.Html;
            if (round % 2 == 0)
                fresh = FastStringReplace(fresh, u"id=x", u"id=x class=on");
            EXPECT_EQ(AfterTexts(*doc), AfterTexts(*MakeDoc(fresh, c.Css))) << c.Name << " round " << round;
        }
    }
}

// A tree edit, and the markup of the tree it leaves.
struct TTreeEditCase {
    const char* Name;
    const char16_t* Html;
    std::function<void(TQzDocument&)> Edit;
    const char16_t* Fresh;
};

// Each edited document shows the counters a fresh parse of its result shows.
template <size_t N>
void ExpectCountsAsFresh(const TTreeEditCase (&Cases)[N], const char16_t* Css)
{
    for (const TTreeEditCase& c : Cases) {
        auto doc = MakeDoc(c.Html, Css);
        c.Edit(*doc);
        EXPECT_TRUE(doc->Changed()) << c.Name;
        doc->CalcStyle(*doc->Styles);
        EXPECT_EQ(AfterTexts(*doc), AfterTexts(*MakeDoc(c.Fresh, Css))) << c.Name;
    }
}

// An element that leaves the tree or enters it (a removal, an innerHTML
// replacement, a move, an insertion) takes its counter steps, and those of
// its subtree and its ::before and ::after, from or to every counter shown
// after its place, as a document parsed with the tree as it is now counts.
TEST(GeneratedContent, AnElementLeavingOrEnteringTheTreeTakesItsCountersAlong)
{
    const char16_t* const css = u"h1 { counter-reset: s } h2, .m::before { counter-increment: s } "
                                u".m::before { content: '' } h2::after { content: counter(s) }";
    const auto drop = [](TQzDocument& D) { ById(D, "x").Parent()->DeleteChild(&ById(D, "x")); };
    const auto created = [](TQzDocument& D, const char16_t* Tag) {
        TElement* e = D.CreateElement(Tag);
        e->SetAttr(u"id", u"n");
        return e;
    };
    const TTreeEditCase cases[] = {
        { "an increment removed", u"<h1 id=h>t</h1><h2 id=a>x</h2><h2 id=x>x</h2><h2 id=b>x</h2><h2 id=c>x</h2>", drop,
            u"<h1 id=h>t</h1><h2 id=a>x</h2><h2 id=b>x</h2><h2 id=c>x</h2>" },
        { "increments inside a removed subtree",
            u"<h1 id=h>t</h1><h2 id=a>x</h2><div id=x><h2 id=y>x</h2><h2 id=z>x</h2></div><h2 id=b>x</h2>", drop,
            u"<h1 id=h>t</h1><h2 id=a>x</h2><h2 id=b>x</h2>" },
        { "a removed element's ::before increment",
            u"<h1 id=h>t</h1><h2 id=a>x</h2><span id=x class=m>m</span><h2 id=b>x</h2>", drop,
            u"<h1 id=h>t</h1><h2 id=a>x</h2><h2 id=b>x</h2>" },
        { "a reset removed",
            u"<h1 id=o>t</h1><h2 id=a>x</h2><h1 id=x>t</h1><h2 id=b>x</h2><h2 id=c>x</h2>", drop,
            u"<h1 id=o>t</h1><h2 id=a>x</h2><h2 id=b>x</h2><h2 id=c>x</h2>" },
        { "children with increments replaced through innerHTML",
            u"<h1 id=h>t</h1><div id=x><h2 id=p>x</h2><h2 id=q>x</h2></div><h2 id=b>x</h2>",
            [](TQzDocument& D) { ById(D, "x").SetInnerHTML(u"<p>plain</p>"); },
            u"<h1 id=h>t</h1><div id=x><p>plain</p></div><h2 id=b>x</h2>" },
        { "children with increments coming in through innerHTML",
            u"<h1 id=h>t</h1><div id=x><p>plain</p></div><h2 id=b>x</h2>",
            [](TQzDocument& D) { ById(D, "x").SetInnerHTML(u"<h2 id=p>x</h2><h2 id=q>x</h2>"); },
            u"<h1 id=h>t</h1><div id=x><h2 id=p>x</h2><h2 id=q>x</h2></div><h2 id=b>x</h2>" },
        { "an increment moved to the end",
            u"<h1 id=h>t</h1><h2 id=x>x</h2><h2 id=a>x</h2><p>e</p><h2 id=b>x</h2>",
            [](TQzDocument& D) { D.Body()->Add(&ById(D, "x")); },
            u"<h1 id=h>t</h1><h2 id=a>x</h2><p>e</p><h2 id=b>x</h2><h2 id=x>x</h2>" },
        { "a reset moved before its siblings",
            u"<h2 id=a>x</h2><h2 id=b>x</h2><h1 id=x>t</h1><h2 id=c>x</h2>",
            [](TQzDocument& D) { D.Body()->InsertBefore(&ById(D, "b"), &ById(D, "x")); },
            u"<h2 id=a>x</h2><h1 id=x>t</h1><h2 id=b>x</h2><h2 id=c>x</h2>" },
        { "an increment inserted",
            u"<h1 id=h>t</h1><h2 id=a>x</h2><h2 id=b>x</h2><h2 id=c>x</h2>",
            [&](TQzDocument& D) { D.Body()->InsertBefore(&ById(D, "b"), created(D, u"h2")); },
            u"<h1 id=h>t</h1><h2 id=a>x</h2><h2 id=n></h2><h2 id=b>x</h2><h2 id=c>x</h2>" },
        { "a reset inserted",
            u"<h1 id=h>t</h1><h2 id=a>x</h2><h2 id=b>x</h2><h2 id=c>x</h2>",
            [&](TQzDocument& D) { D.Body()->InsertAfter(&ById(D, "a"), created(D, u"h1")); },
            u"<h1 id=h>t</h1><h2 id=a>x</h2><h1 id=n></h1><h2 id=b>x</h2><h2 id=c>x</h2>" },
    };
    ExpectCountsAsFresh(cases, css);
}

// Children put in another order inside their parent (a swap, a move to
// another index, a sort of the child list) count their counters in the new
// order, as a document parsed in that order counts them; so do the
// siblings they pass, which never left their places. Children given to
// another parent as a group do too.
TEST(GeneratedContent, ChildrenReorderedInPlaceCountInTheirNewOrder)
{
    const char16_t* const css = u"ol, tbody { counter-reset: k } li, tr, .m::before { counter-increment: k } "
                                u".m::before { content: '' } li::after, td::after { content: counter(k) } "
                                u"h1 { counter-reset: k 10 }";
    const auto child = [](TQzDocument& D, const char* Id) -> TQzNode* { return &ById(D, Id); };
    const TTreeEditCase cases[] = {
        { "table rows sorted by an attribute",
            u"<table><tbody id=t><tr id=c data-k=3><td id=cc>c</td></tr><tr id=a data-k=1><td id=ac>a</td></tr>"
            u"<tr id=b data-k=2><td id=bc>b</td></tr></tbody></table>",
            [](TQzDocument& D) { ById(D, "t").Nodes().SortbyAttr(u"data-k", TQzSortCompareType::scFloat, true); },
            u"<table><tbody id=t><tr id=a data-k=1><td id=ac>a</td></tr><tr id=b data-k=2><td id=bc>b</td></tr>"
            u"<tr id=c data-k=3><td id=cc>c</td></tr></tbody></table>" },
        { "a table row moved to another row's index",
            u"<table><tbody id=t><tr id=a><td id=ac>a</td></tr><tr id=b><td id=bc>b</td></tr>"
            u"<tr id=c><td id=cc>c</td></tr></tbody></table>",
            [&](TQzDocument& D) { ById(D, "t").MoveNode(child(D, "c"), child(D, "a")); },
            u"<table><tbody id=t><tr id=c><td id=cc>c</td></tr><tr id=a><td id=ac>a</td></tr>"
            u"<tr id=b><td id=bc>b</td></tr></tbody></table>" },
        { "list items exchanged",
            u"<ol id=o><li id=a>a</li><li id=b>b</li><li id=c>c</li><li id=d>d</li></ol>",
            [&](TQzDocument& D) { ById(D, "o").Exchange(child(D, "a"), child(D, "c")); },
            u"<ol id=o><li id=c>c</li><li id=b>b</li><li id=a>a</li><li id=d>d</li></ol>" },
        // Only the item between them counts: the two ends step nothing.
        { "plain children exchanged around an item",
            u"<ol id=o><li id=a>a</li><p id=x>x</p><li id=b>b</li><p id=y>y</p><li id=c>c</li></ol>",
            [&](TQzDocument& D) { ById(D, "o").Exchange(child(D, "x"), child(D, "y")); },
            u"<ol id=o><li id=a>a</li><p id=y>y</p><li id=b>b</li><p id=x>x</p><li id=c>c</li></ol>" },
        { "a reset moved past its siblings",
            u"<ol id=o><h1 id=h>h</h1><li id=a>a</li><li id=b>b</li><li id=c>c</li></ol>",
            [](TQzDocument& D) { ById(D, "o").Nodes().Move(0, 2); },
            u"<ol id=o><li id=a>a</li><li id=b>b</li><h1 id=h>h</h1><li id=c>c</li></ol>" },
        { "a ::before increment moved forward",
            u"<ol id=o><li id=a>a</li><li id=b>b</li><span id=m class=m>m</span><li id=c>c</li></ol>",
            [&](TQzDocument& D) { ById(D, "o").MoveNode(child(D, "m"), child(D, "a")); },
            u"<ol id=o><span id=m class=m>m</span><li id=a>a</li><li id=b>b</li><li id=c>c</li></ol>" },
        { "items moved to another list",
            u"<ol id=o><li id=a>a</li><li id=b>b</li></ol><div id=f><li id=c>c</li><li id=d>d</li></div>"
            u"<ol id=p><li id=e>e</li></ol>",
            [&](TQzDocument& D) { ById(D, "f").MoveChildrento(child(D, "o"), 1); },
            u"<ol id=o><li id=a>a</li><li id=c>c</li><li id=d>d</li><li id=b>b</li></ol><div id=f></div>"
            u"<ol id=p><li id=e>e</li></ol>" },
    };
    ExpectCountsAsFresh(cases, css);
}

// A width that flips media queries restyles the subtrees their rules
// select, the rules that stop applying as well as those that start; a
// custom property set under a query still reaches every element.
TEST(Cascade, AWidthThatFlipsAMediaQueryRestylesWhatItsRulesSelect)
{
    plat::String html = u"<div id=w class=wide><p id=wp><span id=ws>y</span></p></div><p id=far>z</p>";
    for (int i = 0; i < 100; ++i)
        html += u"<div><p>x</p></div>";
    auto doc = MakeDoc(html,
        u"@media (min-width: 600px) { .wide { color: #ff0000 } #far { padding-left: 7px } } "
        u"@media (max-width: 599px) { #wp { color: #0000ff } } "
        u"@media (min-width: 1000px) { :root { --c: #00ff00 } } #far { color: var(--c, #000000) }");
    const struct {
        int Width;
        uint32_t Wide, Paragraph, Span, Far;
        float FarPadding;
    } steps[] = {
        { 800, 0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u, 0xFF000000u, 7 },
        { 400, 0xFF000000u, 0xFF0000FFu, 0xFF0000FFu, 0xFF000000u, 0 },
        { 1200, 0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u, 0xFF00FF00u, 7 },
        { 700, 0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u, 0xFF000000u, 7 },
    };
    for (const auto& s : steps) {
        const int64_t before = doc->StyledElementCount;
        doc->CalcSize(s.Width, 600);
        EXPECT_EQ(ById(*doc, "w").Style()->TextColor(), s.Wide) << s.Width;
        EXPECT_EQ(ById(*doc, "wp").Style()->TextColor(), s.Paragraph) << s.Width;
        EXPECT_EQ(ById(*doc, "ws").Style()->TextColor(), s.Span) << s.Width;
        EXPECT_EQ(ById(*doc, "far").Style()->TextColor(), s.Far) << s.Width;
        EXPECT_FLOAT_EQ(ById(*doc, "far").Style()->PaddingLeftPx(), s.FarPadding) << s.Width;
        // Only the custom property's query restyles the whole tree.
        if (s.Width == 800 || s.Width == 400) {
            EXPECT_LT(doc->StyledElementCount - before, 10) << s.Width;
        }
    }
}

// A flipped query restyles each element its rules select, whatever the
// rule's last compound names: a class anywhere in the element's list, a
// tag, an id, an attribute, or nothing at all.
TEST(Cascade, AFlippedQueryRestylesWhatEachKindOfSelectorSelects)
{
    const struct {
        const char16_t* Selector;
        const char16_t* Html;
    } cases[] = {
        { u".y", u"<p id=t class='x y'>a</p>" },
        { u".x.y", u"<p id=t class='y x'>a</p>" },
        { u"p", u"<div><p id=t>a</p></div>" },
        { u"div span", u"<div><span id=t style='display: block'>a</span></div>" },
        { u"#t", u"<p id=t>a</p>" },
        { u"p#t", u"<p id=t>a</p>" },
        { u"[data-k]", u"<p id=t data-k>a</p>" },
        { u"*", u"<p id=t>a</p>" },
        { u"p:first-child", u"<p id=t>a</p><p>b</p>" },
        // What a selector needs above the element: ids, classes, tags and
        // attributes over child and descendant combinators, the parent of
        // a sibling, an ancestor reached back after a deep subtree, and
        // names inside :not and :is, which the ancestors need not hold.
        { u"#o > p", u"<div id=o><p id=t>a</p></div>" },
        { u".a .b span", u"<div class='z a'><div class=b><i><span id=t style='display: block'>a</span></i></div></div>" },
        { u"div.k[data-k] > p", u"<div class=k data-k><p id=t>a</p></div>" },
        { u".a + div .c", u"<p class=a>x</p><div><p id=t class=c>a</p></div>" },
        { u".a > p", u"<div class=a><section><div><i>x</i></div></section><p id=t>a</p></div>" },
        { u".a p:not(.z)", u"<div class=a><p id=t>a</p></div>" },
        { u":is(.a, .b) p", u"<div class=b><p id=t>a</p></div>" },
        { u":not(.a) > p", u"<div class=b><p id=t>a</p></div>" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(U8(c.Selector));
        auto doc = MakeDoc(c.Html, u"@media (min-width: 600px) { " + plat::String(c.Selector) + u" { padding-left: 7px } }");
        for (const auto& [width, padding] : { std::pair { 800, 7.0f }, { 400, 0.0f }, { 900, 7.0f } }) {
            doc->CalcSize(width, 600);
            EXPECT_FLOAT_EQ(ById(*doc, "t").Style()->PaddingLeftPx(), padding) << width;
        }
    }
    // A pseudo-element's rule restyles its element, found through the
    // element's ancestors like any other.
    auto doc = MakeDoc(u"<div class=a><p id=t>a</p></div>", u"@media (min-width: 600px) { .a > p::before { content: 'x' } }");
    for (const auto& [width, has] : { std::pair { 800, true }, { 400, false }, { 900, true } }) {
        doc->CalcSize(width, 600);
        EXPECT_EQ(ById(*doc, "t").BeforeElement() != nullptr, has) << width;
    }
}

// A flipped query that changes only a box's own edges, sizes or
// background restyles that box alone (and what the query marks inside
// it); a change its descendants read (an inherited property) still
// restyles them, and the layout is a fresh document's.
TEST(Cascade, AMediaQueryChangingOnlyABoxLeavesItsDescendantsStyled)
{
    plat::String filler;
    for (int i = 0; i < 60; ++i)
        filler += u"<div><p>x</p></div>";
    const plat::String html
        = u"<div id=box><p id=inner>a</p>" + filler + u"</div><div id=colour><p id=tinted>c</p>" + filler + u"</div>";
    const plat::String rules = u"#box { padding-left: 9px; margin-top: 3px; background-color: #ffff00; width: 50% } "
                               u"#inner { padding-left: 4px } #colour { padding-left: 2px; color: #ff0000 }";
    const plat::String sheet = u"@media (min-width: 600px) { " + rules + u" }";
    auto doc = MakeDoc(html, sheet);
    const struct {
        int Width;
        float Box, Inner;
        uint32_t Tinted;
    } steps[] = {
        { 800, 9, 4, 0xFFFF0000u },
        { 400, 0, 0, 0xFF000000u },
        { 900, 9, 4, 0xFFFF0000u },
    };
    for (const auto& s : steps) {
        const int64_t before = doc->StyledElementCount;
        doc->CalcSize(s.Width, 600);
        EXPECT_FLOAT_EQ(ById(*doc, "box").Style()->PaddingLeftPx(), s.Box) << s.Width;
        EXPECT_FLOAT_EQ(ById(*doc, "inner").Style()->PaddingLeftPx(), s.Inner) << s.Width;
        EXPECT_EQ(ById(*doc, "tinted").Style()->TextColor(), s.Tinted) << s.Width;
        // The box and its marked child, and the coloured box's subtree.
        EXPECT_GT(doc->StyledElementCount - before, 60 * 2) << s.Width;
        EXPECT_LT(doc->StyledElementCount - before, 60 * 2 + 10) << s.Width;
        // The rules that apply at this width, with no query around them.
        auto fresh = MakeDoc(html, s.Box > 0 ? rules : plat::String());
        fresh->CalcSize(s.Width, 600);
        EXPECT_EQ(doc->DocumentHeight, fresh->DocumentHeight) << s.Width;
        EXPECT_FLOAT_EQ(ById(*doc, "tinted").FOuterRect.Left, ById(*fresh, "tinted").FOuterRect.Left) << s.Width;
        EXPECT_FLOAT_EQ(ById(*doc, "inner").FOuterRect.Right, ById(*fresh, "inner").FOuterRect.Right) << s.Width;
    }
}

} // namespace
} // namespace qz::test

namespace qz::test {
namespace {

TEST(Cascade, AClassChangeRestylesOnlyWhatItTouches)
{
    plat::String html;
    for (int i = 0; i < 50; ++i)
        html += u"<div id=e" + plat::IntToStr(i) + u"><p>x</p></div>";
    auto doc = MakeDoc(html, u".on { color: red }");
    ById(*doc, "e20").SetStyleClass(u"on");
    const int64_t before = doc->StyledElementCount;
    EXPECT_TRUE(doc->CalcStyle(*doc->Styles));
    // e20 with its p, and the next sibling (its selectors may depend on
    // e20) with its p.
    EXPECT_EQ(doc->StyledElementCount - before, 4);
    EXPECT_EQ(ById(*doc, "e20").Style()->TextColor(), 0xFFFF0000u);
}

TEST(Cascade, VerticalBoxesFollowTheWritingModeTheyInherit)
{
    // Declared, inherited over boxes that declare none, taken back by
    // "inherit" and by a horizontal box; then a class change on the
    // ancestor turns the whole subtree.
    auto doc = MakeDoc(u"<div id=v><p id=vp><span id=vs>x</span></p><p id=h><em id=he>y</em></p>"
                       u"<p id=i><em id=ie>z</em></p></div><div id=n><p id=np>w</p></div>"
                       u"<div id=w class=v><p id=wp>q</p></div>",
        u".v { writing-mode: vertical-rl } #h { writing-mode: horizontal-tb } #i { writing-mode: inherit }");
    ById(*doc, "v").SetStyleClass(u"v");
    doc->RecalcStyles();
    const auto vertical = [&](const char* Id) { return ById(*doc, Id).Flags.Contains(efVertical); };
    // The texts take their parent's mode.
    const auto textMode = [&](const char* Id) { return TextOf(*doc, Id).TextStyle.WritingMode; };
    for (const char* id : { "v", "vp", "vs", "i", "ie", "w", "wp" })
        EXPECT_TRUE(vertical(id)) << id;
    for (const char* id : { "h", "he", "n", "np" })
        EXPECT_FALSE(vertical(id)) << id;
    for (const char* id : { "vs", "ie", "wp" })
        EXPECT_EQ(textMode(id), wmVerticalRL) << id;
    for (const char* id : { "he", "np" })
        EXPECT_EQ(textMode(id), wmHorizontalTB) << id;
    ById(*doc, "v").SetStyleClass(u"");
    doc->RecalcStyles();
    for (const char* id : { "v", "vp", "vs", "i", "ie", "h", "he" })
        EXPECT_FALSE(vertical(id)) << id;
    for (const char* id : { "vs", "ie" })
        EXPECT_EQ(textMode(id), wmHorizontalTB) << id;
}

TEST(Cascade, RootMatchesTheRootElementAndRemCountsFromIt)
{
    auto doc = MakeDoc(u"<html><body><p id=p>x</p></body></html>",
        u"html { font-size: 62.5% } :root { padding-top: 3px; padding-left: 1rem } p { font-size: 1.6rem } "
        u":root p { padding-left: 2rem } body { font-size: 1.2rem }");
    EXPECT_FLOAT_EQ(doc->Style()->PaddingTopPx(), 3);
    EXPECT_FLOAT_EQ(doc->Style()->PaddingLeftPx(), 10);
    EXPECT_FLOAT_EQ(doc->Body()->Style()->PaddingTopPx(), 0);
    // The body's font size is bound to its parent, the root itself.
    EXPECT_FLOAT_EQ(doc->Body()->Style()->IntFontSize, 12);
    TElementStyle& p = *ById(*doc, "p").Style();
    EXPECT_FLOAT_EQ(p.IntFontSize, 16);
    EXPECT_FLOAT_EQ(p.PaddingLeftPx(), 20);
}

// The root a rem length counts from is kept between lengths: an element
// that becomes the nearest root element, and a move under another one, must
// show in the next length, without a restyle between.
TEST(Cascade, RemFollowsTheRootElementItIsUnder)
{
    auto doc = MakeDoc(u"<html><body><div id=d style='font-size: 20px'><p id=q>x</p></div>"
                       u"<div id=e style='font-size: 30px'></div></body></html>",
        u"html { font-size: 10px } p { padding-left: 2rem }");
    TElement& q = ById(*doc, "q");
    EXPECT_FLOAT_EQ(q.Style()->PaddingLeftPx(), 20);
    EXPECT_FLOAT_EQ(q.Style()->PaddingLeftPx(), 20);
    ById(*doc, "d").SetTag(u"html");
    EXPECT_FLOAT_EQ(q.Style()->PaddingLeftPx(), 40);
    ById(*doc, "e").SetTag(u"html");
    ById(*doc, "e").Add(&q);
    EXPECT_FLOAT_EQ(q.Style()->PaddingLeftPx(), 60);
    ById(*doc, "e").SetTag(u"div");
    EXPECT_FLOAT_EQ(q.Style()->PaddingLeftPx(), 20);
}

// Children with the same markup may take the rules an earlier sibling
// matched; every rule that reads a child's place, content or state must
// still answer for each child alone. Each child's declarations are
// compared with a match of that child by itself, and the red children
// with the ones the rules select.
TEST(Cascade, SiblingsTakeTheirMatchedRulesOnlyWhereTheirOwnMatchAgrees)
{
    const struct {
        const char* Name;
        const char16_t* Css;
        const char16_t* Html;
        // Per <p> of #d: r for red.
        const char* Red;
    } cases[] = {
        { "nth-child", u"p:nth-child(2) { color: red }", u"<p>x</p><p>x</p><p>x</p>", "-r-" },
        { "first-child", u"p:first-child { color: red }", u"<p>x</p><p>x</p><p>x</p>", "r--" },
        { "last-child of any", u"#d > *:last-child { color: red }", u"<p>x</p><p>x</p><p>x</p>", "--r" },
        { "empty", u"p:empty { color: red }", u"<p>x</p><p></p><p>x</p>", "-r-" },
        // A script is never matched: the children around it stay the last
        // two that were.
        { "adjacent", u"script + p { color: red }", u"<p>x</p><script></script><p>x</p><p>x</p>", "-r-" },
        { "general", u"script ~ p { color: red }", u"<p>x</p><script></script><p>x</p><p>x</p>", "-rr" },
        { "p + p", u"p + p { color: red }", u"<p>x</p><p>x</p><p>x</p>", "-rr" },
        { "not", u"p:not(:first-child) { color: red }", u"<p>x</p><p>x</p>", "-r" },
        { "has", u"p:has(b) { color: red }", u"<p>x</p><p><b>y</b></p>", "--" },
        { "attribute", u"p[title=b] { color: red }", u"<p title=a>x</p><p title=b>x</p><p title=b>x</p>", "-rr" },
        { "style attribute", u"", u"<p>x</p><p style='color: red'>x</p><p>x</p>", "-r-" },
        { "class", u".c { color: red }", u"<p>x</p><p class=c>x</p><p class=c>x</p><p>x</p>", "-rr-" },
        { "alike", u"p { color: red } #d p { margin: 1px }", u"<p>x</p><p>x</p><p>x</p>", "rrr" },
        // Children of other markups between: the rules are taken from the
        // last child of the same markup, a few siblings back.
        { "nth-child between others", u"p:nth-child(3) { color: red }",
            u"<p>x</p><pre>y</pre><p>x</p><pre>y</pre><p>x</p>", "-r-" },
        { "adjacent between others", u"pre + p { color: red }", u"<p>x</p><pre>y</pre><p>x</p><i>z</i><p>x</p>",
            "-r-" },
        { "nth-of-type between others", u"p:nth-of-type(2) { color: red }",
            u"<p>x</p><pre>y</pre><p>x</p><pre>y</pre><p>x</p><pre>y</pre>", "-r-" },
        { "last-of-type", u"p:last-of-type { color: red }", u"<p>x</p><p>x</p><p>x</p><pre>y</pre>", "--r" },
        { "nth-last-child", u"p:nth-last-child(2) { color: red }", u"<p>x</p><p>x</p><p>x</p>", "-r-" },
        { "nth-last-of-type", u"p:nth-last-of-type(3) { color: red }",
            u"<p>x</p><pre>y</pre><p>x</p><pre>y</pre><p>x</p><pre>y</pre>", "r--" },
    };
    for (const auto& c : cases) {
        auto doc = MakeDoc(u"<div id=d>" + plat::String(c.Html) + u"</div>", c.Css);
        TElement& d = ById(*doc, "d");
        std::vector<TElement*> ps;
        for (TQzNode* n = d.GetNode(0); n; n = n->NextSibling())
            if (TElement* e = ElementCast(n); e && !e->IsText() && e->Tag() == u"p")
                ps.push_back(e);
        ASSERT_EQ(ps.size(), std::strlen(c.Red)) << c.Name;
        std::string red;
        for (TElement* p : ps)
            red += p->Style()->TextColor() == 0xFFFF0000u ? 'r' : '-';
        EXPECT_EQ(red, c.Red) << c.Name;
        for (size_t i = 0; i < ps.size(); ++i) {
            const std::vector<PCSSValue> inPass = ps[i]->Style()->FProps;
            ps[i]->StyleChanged(false);
            ps[i]->CalcStyle(*doc->Styles);
            EXPECT_EQ(ps[i]->Style()->FProps, inPass) << c.Name << " p " << i;
        }
    }
    // Alike children share, children that differ do not.
    EXPECT_GE(MakeDoc(u"<div><p>x</p><p>x</p><p>x</p></div>")->SiblingMatchCount, 2);
    EXPECT_EQ(MakeDoc(u"<div><p class=a>x</p><p class=b>x</p><p title=t>x</p></div>")->SiblingMatchCount, 0);
    EXPECT_GE(MakeDoc(u"<div><p>x</p><pre>y</pre><p>x</p><pre>y</pre></div>")->SiblingMatchCount, 2);
}

// Children that took a sibling's matched rules may take what loading them
// gave that sibling too; what each child ends with must be what styling it
// alone gives, after the first pass and after a restyle of the parent.
// Loads that leave objects of the style's own (counters, transitions,
// background images) and lists with an own sheet are never copied.
TEST(Cascade, SiblingsTakeALoadedStyleOnlyWhereLoadingTheirOwnGivesTheSame)
{
    const struct {
        const char* Name;
        const char16_t* Css;
        const char16_t* Html;
        bool Copied;
        // The ::after contents of the <p>s of #d in a pass over them all
        // (an element styled alone counts no siblings).
        const char* After;
    } cases[] = {
        { "font and keywords",
            u"p { font-size: 1.5em; color: red; white-space: pre; font-weight: bold; font-style: italic; "
            u"text-decoration: underline; z-index: 3; position: relative; visibility: hidden; direction: rtl }",
            u"<p>x</p><p>x</p><p>x</p>", true, "" },
        { "custom properties", u"p { --c: #ff0000; color: var(--c); padding-left: var(--w, 3px) }",
            u"<p>x</p><p>x</p><p>x</p>", true, "" },
        { "inherited values", u"#d.on { color: blue; white-space: nowrap; font-size: 30px; --c: #00ff00 } "
            u"p { visibility: inherit; text-decoration: inherit; background-color: var(--c, red); font-size: 50% }",
            u"<p>x</p><p>x</p><p>x</p>", true, "" },
        { "display fixed up after the load", u"p { float: left; display: inline }", u"<p>x</p><p>x</p>", true, "" },
        { "other children between", u"p { font-size: 1.5em; color: red } pre { white-space: normal }",
            u"<p>x</p><pre>y</pre><p>x</p><pre>y</pre><p>x</p>", true, "" },
        { "style attributes", u"p { color: red }",
            u"<p style='font-size: 30px'>x</p><p style='font-size: 30px'>x</p><p>x</p>", false, "" },
        { "counters", u"#d { counter-reset: n } p { counter-increment: n } p::after { content: counter(n) }",
            u"<p>x</p><p>x</p><p>x</p>", false, "123" },
        { "transitions", u"p { transition: color 1s; color: red }", u"<p>x</p><p>x</p>", false, "" },
        { "background images", u"p { background-image: linear-gradient(red, blue) }", u"<p>x</p><p>x</p>", false,
            "" },
    };
    const auto facts = [](TElement& E) {
        TElementStyle& s = *E.Style();
        std::string f = std::to_string(s.IntFontSize) + " d" + std::to_string(int(s.Display())) + " p"
            + std::to_string(int(s.Position())) + " t" + std::to_string(s.TextStyle().Bits()) + " w"
            + std::to_string(int(s.WhiteSpace)) + " v" + std::to_string(int(s.Visibility)) + " z"
            + std::to_string(s.ZIndex) + " r" + std::to_string(int(s.CalculatedDirection)) + " c"
            + std::to_string(s.TextColor()) + " b" + std::to_string(s.BackgroundColor()) + " l"
            + std::to_string(s.PaddingLeftPx()) + " g" + std::to_string(s.GeneralProps.Bits()) + " x"
            + (s.Transitions ? "t" : "-") + (s.FBackground && !s.FBackground->Gradient.Stops.empty() ? "g" : "-");
        return f;
    };
    for (const auto& c : cases) {
        const int64_t loadsBefore = SiblingLoadCount();
        auto doc = MakeDoc(u"<div id=d>" + plat::String(c.Html) + u"</div>", c.Css);
        EXPECT_EQ(SiblingLoadCount() > loadsBefore, c.Copied) << c.Name;
        TElement& d = ById(*doc, "d");
        std::vector<TElement*> ps;
        for (TQzNode* n = d.GetNode(0); n; n = n->NextSibling())
            if (TElement* e = ElementCast(n); e && !e->IsText())
                ps.push_back(e);
        for (int pass = 0; pass < 2; ++pass) {
            std::string after;
            for (size_t i = 0; i < ps.size(); ++i) {
                const std::string inPass = facts(*ps[i]);
                const std::vector<PCSSValue> props = ps[i]->Style()->FProps;
                if (const TElement* a = ps[i]->AfterElement())
                    after += U8(a->Content());
                ps[i]->StyleChanged(false);
                ps[i]->CalcStyle(*doc->Styles);
                EXPECT_EQ(facts(*ps[i]), inPass) << c.Name << " pass " << pass << " p " << i;
                EXPECT_EQ(ps[i]->Style()->FProps, props) << c.Name << " pass " << pass << " p " << i;
            }
            EXPECT_EQ(after, c.After) << c.Name;
            // The parent changes what its children inherit; they are all
            // styled again in one pass.
            d.SetStyleClass(u"on");
            doc->RecalcStyles();
        }
    }
}

// The texts among an element's children are styled from that element's
// style, whatever the children between them declare, and as a text styled
// alone is; a restyle of the element reaches every one of them.
TEST(Cascade, TextsAmongAnElementsChildrenTakeItsStyleAsEachAloneWould)
{
    auto doc = MakeDoc(u"<p id=p>a<span>b</span>c<em>d</em>e<br>f</p>",
        u"#p { color: #ff0000; letter-spacing: 2px; word-spacing: 3px } #p.on { color: #00ff00; letter-spacing: 4px } "
        u"span { color: #0000ff; letter-spacing: 5px; direction: rtl; writing-mode: vertical-rl } em { float: left }");
    TElement& p = ById(*doc, "p");
    const auto looks = [](TTextElement& T) {
        const TQzTextStyle& s = T.TextStyle;
        return std::to_string(s.Color) + " " + std::to_string(s.LetterSpacing) + " " + std::to_string(s.WordSpacing)
            + " " + std::to_string(s.RTL) + " " + std::to_string(int(s.WritingMode)) + " "
            + std::to_string(s.DecorationColor);
    };
    for (const uint32_t color : { 0xFFFF0000u, 0xFF00FF00u }) {
        for (const int child : { 0, 2, 4, 6 }) {
            TTextElement& t = TextOf(*doc, "p", child);
            EXPECT_EQ(t.TextStyle.Color, color) << child;
            EXPECT_EQ(t.FContainer, &p) << child;
            const std::string inPass = looks(t);
            t.StyleChanged(false);
            t.CalcStyle(*doc->Styles);
            EXPECT_EQ(looks(t), inPass) << child;
        }
        p.SetStyleClass(u"on");
        doc->RecalcStyles();
    }
}

// Siblings that took a sibling's loaded style give their texts what that
// sibling's texts found: each text ends as it does styled alone, and the
// texts of a child of another style among them find their own.
TEST(Cascade, TextsUnderSiblingsThatTookALoadedStyleLookAsEachAloneWould)
{
    const int64_t loadsBefore = SiblingLoadCount();
    auto doc = MakeDoc(u"<div id=d><p>a<span>b</span>c</p><p>d</p><p>e<span>f</span></p></div>"
                       u"<div id=e><p>g</p><p>h</p></div>",
        u"#d { font-size: 20px; color: #00ff00 } p { letter-spacing: .1em; word-spacing: 3px; "
        u"text-decoration-color: #0000ff } span { color: #ff0000; letter-spacing: 5px } "
        u"#e { color: #123456; direction: rtl; font-size: 10px }");
    EXPECT_GT(SiblingLoadCount(), loadsBefore);
    const auto looks = [](TTextElement& T) {
        const TQzTextStyle& s = T.TextStyle;
        return std::to_string(s.Color) + " " + std::to_string(s.LetterSpacing) + " " + std::to_string(s.WordSpacing)
            + " " + std::to_string(s.RTL) + " " + std::to_string(int(s.WritingMode)) + " "
            + std::to_string(s.DecorationColor) + " " + std::to_string(int(s.Overflow));
    };
    // Per div: the colour and letter spacing of the paragraphs' own texts.
    const struct {
        const char* Id;
        uint32_t Color;
        float Spacing;
    } divs[] = { { "d", 0xFF00FF00u, 2 }, { "e", 0xFF123456u, 1 } };
    for (const auto& d : divs) {
        for (TQzNode* n = ById(*doc, d.Id).GetNode(0); n; n = n->NextSibling()) {
            TElement* p = ElementCast(n);
            if (!p || p->IsText())
                continue;
            for (TQzNode* c = p->GetNode(0); c; c = c->NextSibling()) {
                auto* inner = ElementCast(c);
                const bool span = inner && !inner->IsText();
                auto* t = dynamic_cast<TTextElement*>(span ? inner->GetNode(0) : c);
                ASSERT_TRUE(t) << d.Id;
                EXPECT_EQ(t->TextStyle.Color, span ? 0xFFFF0000u : d.Color) << d.Id << " " << U8(t->Content());
                EXPECT_FLOAT_EQ(t->TextStyle.LetterSpacing, span ? 5 : d.Spacing) << d.Id << " " << U8(t->Content());
                EXPECT_EQ(t->FContainer, p) << d.Id << " " << U8(t->Content());
                const std::string inPass = looks(*t);
                t->StyleChanged(false);
                t->CalcStyle(*doc->Styles);
                EXPECT_EQ(looks(*t), inPass) << d.Id << " " << U8(t->Content());
            }
        }
    }
}

// A child that took its rules from a sibling and then changes state or
// class is matched anew, and so is each sibling after it that had taken
// them: the others keep theirs.
TEST(Cascade, ARestyleOfASiblingThatSharedLeavesTheOthersAsTheyWere)
{
    auto doc = MakeDoc(u"<div id=d><p>x</p><p>x</p><p>x</p></div>"
                       u"<ul id=u><li>1</li><li>2</li><li>3</li><li>4</li></ul>",
        u"p:hover { color: red } li.on { color: blue }");
    const auto children = [&](const char* Id) {
        std::vector<TElement*> v;
        for (TQzNode* n = ById(*doc, Id).GetNode(0); n; n = n->NextSibling())
            if (TElement* e = ElementCast(n); e && !e->IsText())
                v.push_back(e);
        return v;
    };
    const auto colors = [&](const char* Id, uint32_t Color) {
        std::string s;
        for (TElement* e : children(Id))
            s += e->Style()->TextColor() == Color ? 'x' : '-';
        return s;
    };
    EXPECT_GE(doc->SiblingMatchCount, 4);
    TElement& b = *children("d")[1];
    b.MouseEnter(0, 0, {});
    doc->RecalcStyles();
    EXPECT_EQ(colors("d", 0xFFFF0000u), "-x-");
    b.MouseLeave(0, 0, {});
    doc->RecalcStyles();
    EXPECT_EQ(colors("d", 0xFFFF0000u), "---");

    children("u")[2]->SetStyleClass(u"on");
    EXPECT_TRUE(doc->CalcStyle(*doc->Styles));
    EXPECT_EQ(colors("u", 0xFF0000FFu), "--x-");
    doc->RecalcStyles();
    EXPECT_EQ(colors("u", 0xFF0000FFu), "--x-");
}

// A text's colour is found through the answers its parent's style keeps;
// it must stay what the walk up every style gives, and what a document
// parsed fresh in the restyled state gives, after an ancestor changes.
TEST(Cascade, ATextsColourIsTheWalksAfterEachRestyleOfAnAncestor)
{
    const struct {
        const char* Name;
        const char16_t* Css;
        // A transition's colour changes between the passes: those cases are
        // compared with the walk alone.
        bool Fresh;
    } cases[] = {
        { "declared far up", u"#o { color: #ff0000 } #o.on { color: #0000ff }", true },
        { "none at all", u"#o.on { color: #0000ff }", true },
        { "inherit between", u"#o { color: #ff0000 } #o.on { color: #00ff00 } #m { color: inherit }", true },
        { "initial and unset", u"#o { color: #ff0000 } #m { color: initial } #o.on #m { color: unset }", true },
        { "currentColor", u"#o { color: #ff0000 } #o.on { color: #00ff00 } #m { color: currentColor }", true },
        { "var()", u"#o { --c: #ff0000 } #o.on { --c: #00ff00 } #m { color: var(--c) }", true },
        { "set below, then dropped", u"#o { color: #ff0000 } #m { color: #00ff00 } #o.on #m { color: inherit }",
            true },
        { "transition on the way", u"#o { color: #ff0000; transition: color 1s } #o.on { color: #0000ff }", false },
        { "transition added to an ancestor",
            u"#o { color: #ff0000 } #o.on { color: #0000ff } #o.on #m { transition: color 1s }", false },
    };
    const char16_t* html = u"<div id=o%><div id=m><p><span id=t>x</span></p></div></div>";
    const auto markup = [&](bool On) {
        plat::String h(html);
        const size_t at = h.find(u'%');
        return h.substr(0, at) + (On ? u" class=on" : u"") + h.substr(at + 1);
    };
    const auto walk = [](TTextElement& T) {
        uint32_t c = 0;
        const TBaseElementStyle* s = T.Style();
        return s->GetColorProp(cspColor, c, true, true) ? c : 0u;
    };
    for (const auto& c : cases) {
        auto doc = MakeDoc(markup(false), c.Css);
        for (int round = 0; round < 4; ++round) {
            const bool on = round % 2 == 1;
            TTextElement& t = TextOf(*doc, "t");
            EXPECT_EQ(t.TextStyle.Color, walk(t)) << c.Name << " round " << round;
            EXPECT_EQ(t.Style()->TextColor(), walk(t)) << c.Name << " round " << round;
            if (c.Fresh) {
                auto fresh = MakeDoc(markup(on), c.Css);
                EXPECT_EQ(t.TextStyle.Color, TextOf(*fresh, "t").TextStyle.Color) << c.Name << " round " << round;
            }
            ById(*doc, "o").SetStyleClass(on ? u"" : u"on");
            doc->RecalcStyles();
        }
    }
}

// A text's line height is kept by its parent's style; after a restyle of
// an ancestor it is what a document parsed fresh in that state gives.
TEST(Cascade, ATextsLineHeightFollowsARestyleOfAnAncestor)
{
    const struct {
        const char* Name;
        const char16_t* Css;
    } cases[] = {
        { "number, then length on the block", u"p { line-height: 2 } #o.on p { line-height: 30px }" },
        { "set on an inline between", u"p { line-height: 25px } #o.on span { line-height: 40px }" },
        { "inherit on an inline", u"span { line-height: inherit } p { line-height: 1.5 } #o.on p { line-height: 3 }" },
        { "font shorthand", u"p { font: 20px/22px QzBox } #o.on p { font: 20px/2 QzBox }" },
        { "em under a changed font size", u"p { line-height: 1.5em } #o.on { font-size: 30px }" },
        { "dropped", u"p { line-height: 35px } #o.on p { line-height: normal }" },
    };
    const auto markup = [](bool On) {
        return plat::String(u"<div id=o") + (On ? u" class=on" : u"") + u"><p><span><b id=t>x</b></span></p></div>";
    };
    for (const auto& c : cases) {
        const plat::String css = BoxFontCss() + c.Css;
        auto doc = MakeDoc(markup(false), css);
        for (int round = 0; round < 4; ++round) {
            const bool on = round % 2 == 1;
            doc->CalcSize(800, 600);
            auto fresh = MakeDoc(markup(on), css);
            fresh->CalcSize(800, 600);
            EXPECT_FLOAT_EQ(TextOf(*doc, "t").LineHeight(), TextOf(*fresh, "t").LineHeight())
                << c.Name << " round " << round;
            EXPECT_EQ(doc->DocumentHeight, fresh->DocumentHeight) << c.Name << " round " << round;
            ById(*doc, "o").SetStyleClass(on ? u"" : u"on");
            doc->RecalcStyles();
        }
    }
}

} // namespace
} // namespace qz::test
