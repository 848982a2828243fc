// Interactive charts on a rendered page: the clicks call the script class
// TQzChartTransformer through the page's script engine, and each change
// equals a fresh render of the changed source. The source kept in the SVG
// cannot break out of its comment, and the calls in the SVG name only the
// transformer's operations with escaped arguments.

#include <gtest/gtest.h>

#include <functional>

#include "charttest.h"
#include "htmldraw/htmldraw.h"
#include "qzcanvas/canvas/measurecanvas.h"
#include "qzdefscriptadapter/qzdefscriptadapter.h"
#include "qzsvg/svgunit.h"

using namespace qz;
using namespace qz::charttest;
using plat::String;

namespace {

// The data is chosen to be awkward. One stack name has an apostrophe, an ampersand and quotes, and
// becomes an argument of a script call. The note in the last row holds a comment end, a script tag
// and a final dash, and has to be kept inside a comment. percent3d is 20 so that switching 3-D off
// and on has a value to restore.
const char16_t* const kChart
    = u"<chart width=\"500\" height=\"300\" active=\"true\"><rowdata>"
      u"<row m=\"jan\" s=\"North\" v=\"3\"/><row m=\"jan\" s=\"O'Neil &amp; &quot;Co&quot;\" v=\"5\"/>"
      u"<row m=\"feb\" s=\"North\" v=\"4\"/><row m=\"feb\" s=\"O'Neil &amp; &quot;Co&quot;\" v=\"1\"/>"
      u"<row m=\"mar\" s=\"North\" v=\"2\" note=\"a -- b --&gt; &lt;script&gt;x()&lt;/script&gt; -\"/></rowdata>"
      u"<series><s type=\"vbar\" name=\"sales\" x=\"m\" y=\"v\" stack=\"s\" percent3d=\"20\"/></series></chart>";

// Returns the page as text. Load reads that text into a second document, so the clicks act on a
// page that was written out and read back, not on the report that made it.
String RenderReport(const String& Chart)
{
    StartUnits();
    auto report = TQzReportDocument::CreatefromString(
        u"<html><body><script type=\"text/zeradidez\">begin end</script>" + Chart + u"</body></html>");
    return report->Render();
}

// "TQzChartTransformer.<operation>(this" [", '<text, '' for '>'"] ")".
bool IsTransformerCall(const String& V)
{
    const String prefix = u"TQzChartTransformer.";
    // rfind with position 0 can match at the start alone, so this tests for the prefix without
    // searching the rest of the text.
    if (V.rfind(prefix, 0) != 0)
        return false;
    size_t i = prefix.size();
    const size_t open = V.find(u'(', i);
    if (open == String::npos)
        return false;
    const String op = V.substr(i, open - i);
    bool known = false;
    // The name is compared as a whole, so "Toggle" or "ToggleMarksX" is refused. A new operation
    // of the transformer has to be added here before its calls are accepted.
    for (const char16_t* o : { u"SetType", u"SetLegendPos", u"ToggleMarks", u"Toggle3d", u"ToggleSidebySide",
             u"ToggleStack", u"ToggleLegend", u"Resize" })
        known = known || op == o;
    if (!known || V.compare(open, 5, u"(this") != 0)
        return false;
    i = open + 5;
    // The argument is optional. One space after the comma is allowed, since the page has both
    // SetType(this, 'donut') and ToggleLegend(this,'North').
    if (i < V.size() && V[i] == u',') {
        ++i;
        if (i < V.size() && V[i] == u' ')
            ++i;
        if (i >= V.size() || V[i] != u'\'')
            return false;
        // Two apostrophes in a row stand for one inside the text and are skipped as a pair; a
        // single one ends the text. In 'O''Neil' the scan passes the pair after O and stops at the
        // last apostrophe.
        for (++i; i < V.size(); ++i)
            if (V[i] == u'\'') {
                if (i + 1 < V.size() && V[i + 1] == u'\'')
                    ++i;
                else
                    break;
            }
        // The text ran to the end of the value without a closing apostrophe.
        if (i >= V.size())
            return false;
        ++i;
    }
    // The remainder must be exactly the closing parenthesis. A second argument, or a further
    // statement after the call, makes the result false.
    return V.substr(i) == u")";
}

// A test loads a page, clicks elements found by their onclick text, and reads the source back out
// of the svg to see what changed. The script adapter is started once for the whole suite, while
// each test has its own Doc.
class InteractiveChart : public ::testing::Test {
protected:
    static void SetUpTestSuite() { QzDefScriptAdapterStartup(); }
    static void TearDownTestSuite() { QzDefScriptAdapterShutdown(); }

    void Load(const String& Html)
    {
        StartUnits();
        // SVG content as an application shows it: its own element classes.
        QzSVGEnsureStarted();
        Doc = std::make_unique<TQzDocument>(TQzCanvasClassType::Of<TQzMeasureCanvas>());
        Doc->Parse(Html);
        Doc->CalcSize(800, 600);
    }
    // Gives the first match or null. The dynamic_cast in the filter drops nodes that are no
    // elements, which is what makes the static_cast below valid.
    TElement* Find(const std::function<bool(TElement&)>& Pred)
    {
        for (TQzNode* n : Select(*Doc, [&](TQzNode& x) {
                 auto* e = dynamic_cast<TElement*>(&x);
                 return e && Pred(*e);
             }))
            return static_cast<TElement*>(n);
        return nullptr;
    }
    // Part may be any piece of the call, and the first element containing it wins. It has to be
    // long enough to tell buttons apart, including the space after the comma where the call has
    // one.
    TElement* ByOnclick(plat::StringView Part)
    {
        return Find([&](TElement& e) { return e.GetAttribute(u"onclick").find(Part) != String::npos; });
    }
    // Look the element up again for each click, as the tests do, because a click can replace the
    // svg and the elements in it. If E is null, the assertion leaves this helper but not the test
    // that called it.
    void Click(TElement* E)
    {
        ASSERT_NE(E, nullptr);
        // The event object belongs to the document and is used again for the next click, so a
        // Stopped left by an earlier handler is cleared first.
        Doc->Event->Stopped = false;
        Doc->DoOnClick(E, plat::TShiftState { plat::ssLeft });
        // The events are dispatched before returning, so a test can read the changed source in its
        // next statement.
        Doc->DispatchElementEvents();
    }
    TElement* Svg()
    {
        return Find([](TElement& e) { return plat::CompareText(e.Tag(), u"svg") == 0; });
    }
    // Returns a new tree on each call, owned by the caller. In Source()->XPathValue(...) the tree
    // is gone at the end of the statement, so a node taken from it must not be kept.
    std::unique_ptr<TQzXMLNode> Source()
    {
        TQzNode* svg = nullptr;
        return TQzChartTransformer::FindChartSource(Svg(), svg);
    }
    // The svg as a fresh render of the current source, read into a page the
    // same way.
    void ExpectFreshRender(const char* Step)
    {
        const std::unique_ptr<TQzXMLNode> source = Source();
        ASSERT_NE(source, nullptr) << Step;
        TQzDocument fresh(TQzCanvasClassType::Of<TQzMeasureCanvas>());
        // The expected svg goes through the same parser and the same writer as the live one.
        // Differences that come from reading and writing HTML then cancel out, and what remains is
        // a difference in the drawing.
        fresh.Parse(u"<html><body>" + TQzChartTransformer::RenderSource(source->XML()) + u"</body></html>");
        TElement* want = nullptr;
        for (TQzNode* n : Select(fresh, [](TQzNode& x) { return plat::CompareText(x.Tag(), u"svg") == 0; }))
            if (!want)
                want = dynamic_cast<TElement*>(n);
        ASSERT_NE(want, nullptr);
        String got = Svg()->OuterHTML();
        String expected = want->OuterHTML();
        // The live svg carries the resize call the transformer adds.
        EXPECT_NE(got.find(u"onresize=\"TQzChartTransformer.Resize(this)\""), String::npos) << Step;
        EXPECT_EQ(got.find(u"<script"), String::npos) << Step;
        // The resize call is removed from both texts before they are compared. Its presence in the
        // live svg was checked above, so this cannot hide that it is missing.
        const auto strip = [](String s) {
            const String a = u" onresize=\"TQzChartTransformer.Resize(this)\"";
            if (const size_t at = s.find(a); at != String::npos)
                s.erase(at, a.size());
            return s;
        };
        EXPECT_EQ(plat::StringToUTF8(strip(got)), plat::StringToUTF8(strip(expected))) << Step;
    }

    std::unique_ptr<TQzDocument> Doc;
};

// The steps build on each other: each click starts from the source the previous one left, so
// changing their order changes what the later checks see.
TEST_F(InteractiveChart, ClicksRenderTheChangedSource)
{
    Load(RenderReport(kChart));
    ASSERT_NE(Svg(), nullptr);
    ASSERT_NE(Source(), nullptr);

    Click(ByOnclick(u"SetType(this, 'donut')"));
    EXPECT_EQ(Source()->XPathValue(u"series/s/@type"), u"donut");
    // The template has no donut attribute; SetType adds it with 30. Going on to pie has to take it
    // away again, or the pie would keep its hole.
    EXPECT_EQ(Source()->XPathValue(u"series/s/@donut"), u"30");
    ExpectFreshRender("donut");

    Click(ByOnclick(u"SetType(this, 'pie')"));
    EXPECT_EQ(Source()->XPathValue(u"series/s/@donut"), u"");
    Click(ByOnclick(u"SetType(this, 'vbar')"));
    ExpectFreshRender("vbar");

    // A legend item shows only its stack value; a second click shows all.
    Click(ByOnclick(u"ToggleLegend(this,'North')"));
    EXPECT_EQ(Source()->GetAttribute(u"stackfilter"), u"North");
    ExpectFreshRender("legend");
    // The item can still be found although the chart is filtered to it, so a filtered legend keeps
    // the means to undo the filter.
    Click(ByOnclick(u"ToggleLegend(this,'North')"));
    EXPECT_EQ(Source()->GetAttribute(u"stackfilter"), u"");

    // 3-D off keeps the depth, on again restores it.
    Click(ByOnclick(u"Toggle3d"));
    EXPECT_EQ(Source()->XPathValue(u"series/s/@percent3d"), u"0");
    // The depth is parked in xpercent3d while percent3d is 0. Without it the second click could
    // not know that the value had been 20.
    EXPECT_EQ(Source()->XPathValue(u"series/s/@xpercent3d"), u"20");
    Click(ByOnclick(u"Toggle3d"));
    EXPECT_EQ(Source()->XPathValue(u"series/s/@percent3d"), u"20");
    ExpectFreshRender("3d");

    Click(ByOnclick(u"ToggleSidebySide"));
    EXPECT_EQ(Source()->XPathValue(u"series/s/@sidebyside"), u"true");
    ExpectFreshRender("side by side");

    Click(ByOnclick(u"ToggleMarks"));
    EXPECT_EQ(Source()->XPathValue(u"series/s/@marks"), u"true");

    Click(ByOnclick(u"SetLegendPos(this, 'bottom')"));
    // The chart was given without a legend element, so this step also covers adding one to the
    // source.
    EXPECT_EQ(Source()->XPathValue(u"LEGEND/@position"), u"bottom");
    ExpectFreshRender("legend position");

    // Swapping stack and categories sorts the inline rows by the former
    // stack field.
    Click(ByOnclick(u"ToggleStack"));
    // Before the click x was m and stack was s; the two have changed places.
    EXPECT_EQ(Source()->XPathValue(u"series/s/@x"), u"s");
    EXPECT_EQ(Source()->XPathValue(u"series/s/@stack"), u"m");
    EXPECT_EQ(Source()->NodebyName(u"rowdata")->GetNode(0)->GetAttribute(u"s"), u"North") << plat::StringToUTF8(Source()->XML());
    ExpectFreshRender("stack");
}

TEST_F(InteractiveChart, SourceStaysInsideItsComment)
{
    const String html = RenderReport(kChart);
    // No "--" inside the kept source, and no script element made of a row.
    const size_t open = html.find(u"<!--"), close = html.find(u"-->", open + 4);
    // Both positions are checked before they are used, since npos in the arithmetic below would
    // wrap around.
    ASSERT_NE(open, String::npos);
    ASSERT_NE(close, String::npos);
    // The 4 is the length of the comment's opening. If the note were stored as it is, the search
    // would stop at the comment end inside it, and the dashes of "a -- b" would be found in this
    // part.
    EXPECT_EQ(html.substr(open + 4, close - open - 4).find(u"--"), String::npos);
    // The page's own script element has a type attribute, so the bare tag could come from the note
    // alone.
    EXPECT_EQ(html.find(u"<script>"), String::npos);
    Load(html);
    const std::unique_ptr<TQzXMLNode> source = Source();
    ASSERT_NE(source, nullptr);
    // Row 4 is the march row. Its note comes back character for character, final dash included.
    EXPECT_EQ(source->NodebyName(u"rowdata")->GetNode(4)->GetAttribute(u"note"), u"a -- b --> <script>x()</script> -");
    // The text already looks escaped. The ampersand has to be escaped too, or "&#45;" would come
    // back as a dash.
    EXPECT_EQ(TQzChartTransformer::UnescapeComment(TQzChartTransformer::EscapeComment(u"&#45;&amp;--->")), u"&#45;&amp;--->");
}

TEST_F(InteractiveChart, CallsNameOnlyTransformerOperations)
{
    const String html = RenderReport(kChart);
    Load(html);
    int calls = 0;
    // A node may have one of the two attributes without the other; the missing one reads as empty
    // and is skipped below.
    for (TQzNode* n : Select(*Doc, [](TQzNode& x) { return x.HasAttribute(u"onclick") || x.HasAttribute(u"onresize"); }))
        for (const char16_t* a : { u"onclick", u"onresize" }) {
            const String v = n->GetAttribute(a);
            if (v.empty())
                continue;
            ++calls;
            EXPECT_TRUE(IsTransformerCall(v)) << plat::StringToUTF8(v);
        }
    // Makes sure the loop had real calls to judge and did not pass for lack of any.
    EXPECT_GT(calls, 15);
    // The name with an apostrophe, an ampersand and quotes reaches the
    // script doubled in apostrophes.
    EXPECT_NE(ByOnclick(u"ToggleLegend(this,'O''Neil & \"Co\"')"), nullptr);
    Click(ByOnclick(u"ToggleLegend(this,'O''Neil"));
    // The doubling exists in the call alone. The filter gets the name with one apostrophe, as the
    // rows have it, so it can match them.
    EXPECT_EQ(Source()->GetAttribute(u"stackfilter"), u"O'Neil & \"Co\"");
}

TEST_F(InteractiveChart, ClicksOutsideChartsDoNothing)
{
    // The call is a valid one, but it sits on a div with no svg around it, so there is no chart
    // source to find.
    Load(u"<html><body><script type=\"text/zeradidez\">begin end</script>"
         u"<div id=\"x\" onclick=\"TQzChartTransformer.Toggle3d(this)\">x</div></body></html>");
    const String before = Doc->OuterHTML();
    Click(Find([](TElement& e) { return e.GetAttribute(u"id") == u"x"; }));
    // The whole page is compared, so a change anywhere in it would show.
    EXPECT_EQ(Doc->OuterHTML(), before);
}

} // namespace
