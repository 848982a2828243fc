// Report charts: the markup and the rows it reads, scales, axes and legend
// layout, the colour tables and row limits, and the SVG of each chart type
// checked by its structure (bars per row and series, pie angles, points in
// the plot area, stacks adding up, map shapes copied without script).

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "charttest.h"
#include "qzcanvas/svg/svgwriter.h"
#include "qzutils/colorutils.h"

using namespace qz;
using namespace qz::charttest;
using plat::String;

namespace {

// Attrs and Series go into the markup as they are, so callers write the quotes and escapes
// themselves. The data stands before the series element.
String Chart(const String& Attrs, const String& Data, const String& Series)
{
    return u"<chart " + Attrs + u">" + Data + u"<series>" + Series + u"</series></chart>";
}

// The usual data of the tests below: three categories with the values 3, 5 and 2, read through
// x="name" and y="v".
const String kThree = Rows({ { u"a", 3 }, { u"b", 5 }, { u"c", 2 } });

// --- scales ------------------------------------------------------------------------------

TEST(ChartScale, NiceStepsAndLimits)
{
    // The expected limits are multiples of the step that enclose the data: -3 to 47 with a step of
    // 8 runs from -8, the next multiple below, to 48, the next one above.
    struct TCase {
        double Min, Max;
        float Bottom, Top, Step;
    } cases[] = {
        { 0, 100, 0, 100, 20 },
        { -3, 47, -8, 48, 8 },
        { 5, 5, 5, 6, 0.2f }, // equal values: the maximum becomes 6
        { -100, -20, -100, -20, 10 }, // a negative range
        { 0, 1e9, 0, 1e9, 2e8 }, // huge
        { 0, 3e-4, 0, 3e-4f, 5e-5f }, // tiny
        { 42, 42, 42, 43, 0.2f }, // a single value
    };
    for (const TCase& c : cases) {
        TQzChartProcessor p;
        p.miny = c.Min;
        p.maxy = c.Max;
        float top, bottom, step;
        // The results come back through the arguments in the order top, bottom, step, which
        // differs from the order of the table's columns.
        p.GetYScale(top, bottom, step);
        // The tolerance is a thousandth of the step, because the steps reach from 5e-5 to 2e8 and
        // no fixed tolerance would suit both ends.
        const float tol = std::fabs(c.Step) * 1e-3f;
        EXPECT_NEAR(step, c.Step, tol) << c.Min << ".." << c.Max;
        EXPECT_NEAR(bottom, c.Bottom, tol) << c.Min << ".." << c.Max;
        EXPECT_NEAR(top, c.Top, tol) << c.Min << ".." << c.Max;
    }
}

TEST(ChartAxes, LogarithmicGridAndCategoryLines)
{
    // 0 .. 1000 on a logarithmic axis with step 200: five steps of 0.6 decades.
    auto r = RunChart(Chart(u"width=\"500\" height=\"400\"",
        Rows({ { u"a", 0 }, { u"b", 10 }, { u"c", 100 }, { u"d", 1000 } }),
        u"<s type=\"line\" x=\"name\" y=\"v\" y-log=\"true\" legend=\"false\"/>"));
    // The labels are collected from the text elements inside the group with the id "ymarks", in
    // document order, so the lowest mark comes first.
    std::vector<String> marks;
    for (TQzNode* g : Select(*r->Doc, [](TQzNode& n) { return n.GetAttribute(u"id") == u"ymarks"; }))
        for (TQzNode* t : ByTag(*g, u"text"))
            marks.push_back(static_cast<TQzXMLNode*>(t)->Value());
    // 1000 is three decades above 1, and five steps make 0.6 decades each: 10^0.6 = 3.98, 10^1.2 =
    // 15.85, and so on up to 1,000. The axis starts at 1 although the data holds a 0, which has no
    // logarithm.
    EXPECT_EQ(marks, (std::vector<String> { u"1", u"3.98", u"15.85", u"63.1", u"251.19", u"1,000" }));
    // Four categories: five category lines.
    const auto xlines = ByClass(*r->Doc, u"xlines");
    ASSERT_EQ(xlines.size(), 1u);
    const String& d = xlines[0]->GetAttribute(u"d");
    // All category lines share one path, and each begins with its own M, so counting that letter
    // counts the lines. Four categories need a line at both ends and three between them.
    EXPECT_EQ(std::count(d.begin(), d.end(), u'M'), 5);
}

TEST(ChartLegend, LayoutTable)
{
    const String bottom = u"<chart><legend position=\"bottom\"/></chart>";
    const String left = u"<chart><legend position=\"Left\"/></chart>";
    const String none = u"<chart><legend position=\"none\"/></chart>";
    // R is the rectangle the legend gets and SR what is left for the plot. A null Markup stands
    // for a chart without a legend element. At the bottom, 600 / 120 gives 5 columns, so 7 items
    // take 2 lines of 20 pixels; the plot loses those 40 pixels and 10 more. At the right, the
    // plot loses exactly the item width: 600 - 120 = 480.
    struct TCase {
        const String* Markup;
        TCSSDirection Dir;
        int Count, ItemWidth;
        TLegendPosition Position;
        int Cols, Lines;
        plat::TRectF R, SR;
    } cases[] = {
        // 7 items under a 600-pixel plot: 5 columns, 2 lines, centred.
        { &bottom, cdLTR, 7, 120, lpBottom, 5, 2, { 0, 350, 600, 390 }, { 0, 0, 600, 350 } },
        // The default place is the right.
        { nullptr, cdLTR, 3, 120, lpRight, 1, 3, { 475, 10, 595, 70 }, { 0, 0, 480, 400 } },
        // "left" on a right-to-left chart is drawn at the right.
        { &left, cdRTL, 2, 100, lpRight, 1, 2, { 495, 10, 595, 50 }, { 0, 0, 500, 400 } },
        { &none, cdLTR, 2, 100, lpNone, 1, 2, { 0, 0, 0, 0 }, { 0, 0, 600, 400 } },
    };
    for (const TCase& c : cases) {
        TQzXMLNode chart(c.Markup ? *c.Markup : String(u"<chart/>"));
        TQzChartLegend l;
        // Set afresh for every case, because CalcLegendRect takes the plot area by reference and
        // cuts the legend's share off it.
        plat::TRectF sr { 0, 0, 600, 400 };
        l.CalcLegendRect(&chart, sr, c.Count, c.ItemWidth, 20, c.Dir);
        EXPECT_EQ(l.Position, c.Position) << c.Count;
        EXPECT_EQ(l.Cols, c.Cols) << c.Count;
        EXPECT_EQ(l.Lines, c.Lines) << c.Count;
        EXPECT_EQ(l.R.Left, c.R.Left) << c.Count;
        EXPECT_EQ(l.R.Top, c.R.Top) << c.Count;
        EXPECT_EQ(l.R.Right, c.R.Right) << c.Count;
        EXPECT_EQ(l.R.Bottom, c.R.Bottom) << c.Count;
        EXPECT_EQ(sr.Right, c.SR.Right) << c.Count;
        EXPECT_EQ(sr.Bottom, c.SR.Bottom) << c.Count;
    }
}

TEST(ChartAxes, CategoryLabelsTurnWhenTheyDoNotFit)
{
    // The widest label measures 70. With 40 between categories the labels stand upright, with 60
    // they slant, and with 80 they fit and stay level. A null Turn means that no rotation may
    // appear at all.
    const struct {
        float Step;
        const char16_t* Turn;
    } cases[] = { { 40, u"rotate(-90" }, { 60, u"rotate(-45" }, { 80, nullptr } };
    for (const auto& c : cases) {
        TQzChartProcessor p;
        p.XLabelMaxWidth = 70;
        p.AxesRect = { 0, 0, 400, 300 };
        TQzSVGWriter w(256);
        p.XLabel(w, true, 0, c.Step, 1, 0, 10, 1, u"label", u"");
        const String t = w.AsString();
        if (c.Turn)
            EXPECT_NE(t.find(c.Turn), String::npos) << c.Step;
        else
            EXPECT_EQ(t.find(u"rotate"), String::npos) << c.Step;
    }
}

// --- the markup and its rows ----------------------------------------------------------

TEST(ChartData, TotalRowsAreDroppedAndFormatsDefault)
{
    // The empty valueformat must fall back to the default format, which groups thousands and keeps
    // the decimals: 1234.5 is shown as 1,234.5.
    auto r = RunChart(Chart(u"width=\"400\" height=\"300\" valueformat=\"\"",
        u"<rowdata><row name=\"a\" v=\"1234.5\"/><row class=\"total\" name=\"t\" v=\"9\"/>"
        u"<row class=\"subtotal\" name=\"s\" v=\"2\"/><row class=\"totals x\" name=\"u\" v=\"9\"/></rowdata>",
        u"<s type=\"vbar\" x=\"name\" y=\"v\" legend=\"false\"/>"));
    const auto bars = ByClass(*r->Doc, u"bar-face");
    // A row is dropped when its class begins with "total", so "totals x" goes too, while
    // "subtotal" only contains the word.
    ASSERT_EQ(bars.size(), 2u); // "total…" rows gone, "subtotal" stays
    // The title is an attribute of the group around the bar, hence the step up to the parent.
    EXPECT_EQ(bars[0]->Parent()->GetAttribute(u"title"), u"1,234.5");
    EXPECT_EQ(bars[1]->Parent()->GetAttribute(u"title"), u"2");
}

// An adapter standing for a dataset: its packets carry upper-case names.
class TFakeAdapter : public TQzSQLAdapter {
public:
    // Answers every query with the same three rows, whatever the SQL says, and hands the new
    // document over to the caller.
    std::unique_ptr<TQzXMLNode> GetXML(const String& SQL, const std::vector<plat::Variant>&) override
    {
        LastSQL = SQL;
        return std::make_unique<TQzXMLNode>(
            u"<DATAPACKET><ROWDATA><ROW NAME=\"x\" QTY=\"2\" PRICE=\"1.5\"/><ROW NAME=\"y\" QTY=\"4\" PRICE=\"2\"/>"
            u"<ROW NAME=\"z\" QTY=\"1\" PRICE=\"7\"/></ROWDATA></DATAPACKET>");
    }
    // Returns no dataset, so the rows of these tests can come only from GetXML.
    plat::TDataSet* CreateDataset(const String&, const std::vector<plat::Variant>&, plat::TDataSet*) override { return nullptr; }
    void DestroyDataset(plat::TDataSet*) override { }
    String LastSQL;
};

// Collects the title of each g element in the rendered text, in document order. It searches the
// string because Render returns text and not a node tree.
std::vector<String> Titles(const String& ReportHtml)
{
    std::vector<String> r;
    for (size_t at = 0; (at = ReportHtml.find(u"<g ", at)) != String::npos; ++at) {
        const size_t t = ReportHtml.find(u"title=\"", at);
        const size_t end = ReportHtml.find(u'>', at);
        // A title counts only when it stands before the end of this g tag; otherwise it belongs to
        // a later element. Groups without one are passed over.
        if (t != String::npos && t < end)
            r.push_back(ReportHtml.substr(t + 7, ReportHtml.find(u'"', t + 7) - t - 7));
    }
    return r;
}

TEST(ChartData, FieldsOfAdapterRowsExpressionsAndFilters)
{
    StartUnits();
    // Want lists the bar titles in row order. The expression gives 2 * 1.5 = 3, 4 * 2 = 8 and 1 *
    // 7 = 7. The filter qty > 1 loses only the row with quantity 1, while the filter "5" yields a
    // number and not False and so keeps all three.
    struct TCase {
        const char16_t* Sql;
        const char16_t* Series;
        std::vector<String> Want;
    } cases[] = {
        // Adapter rows: the field names are upper-cased.
        { u"<sql>select</sql>", u"<s type=\"vbar\" x=\"name\" y=\"qty\"/>", { u"2", u"4", u"1" } },
        // An expression over two fields, each found upper-case first.
        { u"<sql>select</sql>", u"<s type=\"vbar\" x=\"name\" y=\"=qty*price\"/>", { u"3", u"8", u"7" } },
        // The filter keeps rows it does not find False; a number keeps one.
        { u"<sql filter=\"qty &gt; 1\">select</sql>", u"<s type=\"vbar\" x=\"name\" y=\"qty\"/>", { u"2", u"4" } },
        { u"<sql filter=\"5\">select</sql>", u"<s type=\"vbar\" x=\"name\" y=\"qty\"/>", { u"2", u"4", u"1" } },
    };
    for (const TCase& c : cases) {
        // Declared before the document, and so destroyed after it: the document holds only a plain
        // pointer to the adapter.
        TFakeAdapter adapter;
        auto doc = TQzReportDocument::CreatefromString(u"<html><body><chart width=\"400\" height=\"300\">" + String(c.Sql)
            + u"<series>" + c.Series + u"</series></chart></body></html>");
        doc->SQLAdapter = &adapter;
        EXPECT_EQ(Titles(doc->Render()), c.Want) << plat::StringToUTF8(c.Series);
    }
}

// A chart that needs a query but has no adapter must let the exception out of Render, not come out
// empty.
TEST(ChartData, QueryChartWithoutAdapterFails)
{
    StartUnits();
    auto doc = TQzReportDocument::CreatefromString(
        u"<html><body><chart width=\"400\" height=\"300\"><sql type=\"nosuch\">q</sql><series><s type=\"vbar\"/></series>"
        u"</chart></body></html>");
    // FAIL leaves the test function without throwing, so the handler below sees only what Render
    // throws.
    try {
        doc->Render();
        FAIL() << "no error";
    } catch (const plat::Exception& e) {
        EXPECT_EQ(e.Message(), u"No SQL adapter available");
    }
}

TEST(ChartData, StackFilterIgnoresLetterCase)
{
    // Three series, the second filtered out: the third takes the second
    // colour, while its legend item keeps the third.
    auto r = RunChart(Chart(u"width=\"400\" height=\"300\" stackfilter=\"ONE~#~three\"", kThree,
        u"<s type=\"vbar\" name=\"one\" x=\"name\" y=\"v\"/><s type=\"vbar\" name=\"Two\" x=\"name\" y=\"v\"/>"
        u"<s type=\"vbar\" name=\"Three\" x=\"name\" y=\"v\"/>"));
    // Three rows for each of the two remaining series make six bars, drawn series by series, so
    // index 3 is the first bar of "Three". The filter spells the names in other letter case and
    // separates them with ~#~.
    const auto bars = ByClass(*r->Doc, u"bar-face");
    ASSERT_EQ(bars.size(), 6u);
    EXPECT_EQ(bars[3]->GetAttribute(u"stroke"), ARGBToHTMLColor(r->P.SeriesColor(1)));
    const auto items = ByClass(*r->Doc, u"chart-legend-item");
    // The legend still lists all three series, the filtered one included.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(ByTag(*items[2], u"circle")[0]->GetAttribute(u"fill"), ARGBToHTMLColor(r->P.SeriesColor(2)));
}

TEST(ChartData, MaxCountMergesTheLargestRows)
{
    String rows = u"<rowdata>";
    // The rows are written from 10 down to 1, so a result that starts with r1 shows that they were
    // put in ascending order first and not just cut after the third.
    for (int i = 10; i >= 1; --i)
        rows += u"<row name=\"r" + plat::IntToStr(i) + u"\" v=\"" + plat::IntToStr(i) + u"\"/>";
    rows += u"</rowdata>";
    auto r = RunChart(Chart(u"width=\"400\" height=\"300\"", rows,
        u"<s type=\"vbar\" x=\"name\" y=\"v\" maxcount=\"3\" legend=\"false\"/>"));
    // Three rows are kept and the rest become one more. Its name carries the number of merged
    // rows, 10 - 3 = 7, and its value is their sum, 49.
    ASSERT_EQ(r->P.RowCount(), 4);
    EXPECT_EQ(r->P.RowText(0, u"name"), u"r1");
    EXPECT_EQ(r->P.RowText(2, u"name"), u"r3");
    EXPECT_EQ(r->P.RowText(3, u"name"), u"...(7)");
    EXPECT_EQ(r->P.RowValue(3, u"v"), 4 + 5 + 6 + 7 + 8 + 9 + 10);
}

TEST(ChartData, AutoWidthAndHeight)
{
    String rows = u"<rowdata>";
    for (int i = 0; i < 12; ++i)
        rows += u"<row name=\"r" + plat::IntToStr(i) + u"\" v=\"1\"/>";
    rows += u"</rowdata>";
    auto r = RunChart(Chart(u"width=\"auto\" chartwidth=\"10\" height=\"auto\" stepwidth=\"25\"", rows,
        u"<s type=\"vbar\" name=\"a\" x=\"name\" y=\"v\"/><s type=\"vbar\" name=\"b\" x=\"name\" y=\"v\"/>"));
    // 12 rows times 2 series times a step of 25 make 600, which prevails over the much smaller
    // chartwidth of 10. With an automatic height the view box becomes square, while the attribute
    // itself stays "auto".
    EXPECT_EQ(r->P.Width, 600);
    EXPECT_EQ(r->Doc->GetAttribute(u"width"), u"600");
    EXPECT_EQ(r->Doc->GetAttribute(u"height"), u"auto");
    EXPECT_EQ(r->Doc->GetAttribute(u"viewBox"), u"0 0 600 600");
}

TEST(ChartColors, HueWalkWrapsWithMoreSaturation)
{
    auto r = RunChart(Chart(u"width=\"400\" height=\"300\"", kThree, u"<s type=\"vbar\" x=\"name\" y=\"v\"/>"));
    // Each colour turns the hue on by 30 degrees. The tolerance of 1.5 is there because a hue read
    // back from 8-bit channels is not exact.
    r->P.BuildPalette(30);
    const THSV first = RGBToHSV(r->P.ccolors[0]);
    EXPECT_NEAR(RGBToHSV(r->P.ccolors[1]).H, 30, 1.5);
    EXPECT_NEAR(RGBToHSV(r->P.ccolors[11]).H, 330, 1.5);
    // Index 13 would be at 13 * 30 = 390 degrees, past the full circle. The expected hue is 80 and
    // not 30, so the second round does not repeat the hues of the first, and it is also 15 more
    // saturated.
    const THSV wrapped = RGBToHSV(r->P.ccolors[13]);
    EXPECT_NEAR(wrapped.H, 80, 1.5);
    EXPECT_NEAR(wrapped.S, first.S + 15, 1.5);
    // The table has 50 entries however many colours are used, and its last one is 0, not a colour
    // of the walk.
    EXPECT_EQ(r->P.ccolors.size(), 50u);
    EXPECT_EQ(r->P.ccolors.back(), 0u);
    // Given colours come first; the next ones are them turned by the step.
    auto g = RunChart(Chart(u"width=\"400\" height=\"300\"",
        kThree + u"<colors><c>#ff0000</c><c>#00ff00</c><c>#0000ff</c></colors>", u"<s type=\"vbar\" x=\"name\" y=\"v\"/>"));
    g->P.BuildPalette(30);
    EXPECT_EQ(g->P.ccolors[1], 0xFF00FF00u);
    // With three given colours, index 3 is the first of them, red at hue 0, turned once by 30
    // degrees, and index 6 is the same red turned twice.
    EXPECT_NEAR(RGBToHSV(g->P.ccolors[3]).H, 30, 1.5);
    EXPECT_NEAR(RGBToHSV(g->P.ccolors[6]).H, 60, 1.5);
}

TEST(ChartTypes, RegistryNamesAndTitles)
{
    StartUnits();
    // Registers the bar factory under the pie's name, in mixed case and without a title. The name
    // is stored in lower case, GetChartType then finds only that spelling, and the empty title is
    // replaced by the stored name.
    TQzChartType::RegisterChartType(u"Pie", &ChartTypeFactory<TQzChartTypeBar>, u"");
    EXPECT_NE(ChartTypes()->Find(u"pie"), nullptr);
    EXPECT_EQ(ChartTypes()->GetChartType(u"Pie"), nullptr);
    EXPECT_EQ(ChartTypes()->Find(u"pie")->Title, u"pie");
    EXPECT_EQ(ChartTypes()->GetChartType(u"pie"), &ChartTypeFactory<TQzChartTypeBar>);
    // Registering again overwrites the entry and restores the real pie. The registry is shared by
    // the whole process, so without this call later pie tests would draw bars.
    RegisterChartTypes();
    EXPECT_EQ(ChartTypes()->GetChartType(u"pie"), &ChartTypeFactory<TQzChartTypePie>);
    EXPECT_EQ(ChartTypes()->Find(u"pie")->Title, u"Pie");
    // A series whose type is not registered is counted but not drawn.
    auto r = RunChart(Chart(u"width=\"400\" height=\"300\"", kThree,
        u"<s type=\"Bar\" name=\"a\" x=\"name\" y=\"v\"/><s type=\"bar\" name=\"b\" x=\"name\" y=\"v\"/>"));
    // Only the spelling "bar" is a registered type, so the series called a is counted and the
    // three bars all come from b.
    EXPECT_EQ(r->P.SeriesCount, 2);
    EXPECT_EQ(ByClass(*r->Doc, u"bar-face").size(), 3u);
}

TEST(ChartTypes, StacksIgnoreLetterCaseAndStarReadsEveryField)
{
    auto r = RunChart(Chart(u"width=\"400\" height=\"300\"",
        u"<rowdata><row x=\"a\" k=\"beta\" v=\"1\"/><row x=\"a\" k=\"Alpha\" v=\"2\"/><row x=\"b\" k=\"BETA\" v=\"3\"/></rowdata>",
        u"<s type=\"vbar\" x=\"x\" y=\"v\" stack=\"k\"/>"));
    // "beta" and "BETA" fall into one stack under the spelling met first, and the names are sorted
    // without regard to case, which puts Alpha ahead although its row comes second.
    EXPECT_EQ(r->P.StackList.Items, (std::vector<String> { u"Alpha", u"beta" }));
    auto star = RunChart(Chart(u"width=\"400\" height=\"300\"",
        u"<rowdata><row x=\"a\" p=\"1\" q=\"2\"/><row x=\"b\" p=\"3\" q=\"4\"/></rowdata>",
        u"<s type=\"vbar\" x=\"x\" y=\"q\" stack=\"*\"/><s type=\"vbar\" x=\"x\" y=\"p\" stack=\"*\"/>"));
    // With stack="*" each series is stacked under the name of its own y field, in the order of the
    // series and not of the alphabet: q before p. Two series over two rows make four bars.
    EXPECT_EQ(star->P.StackList.Items, (std::vector<String> { u"q", u"p" }));
    EXPECT_EQ(ByClass(*star->Doc, u"bar-face").size(), 4u);
}

// --- bars and columns ------------------------------------------------------------------

TEST(BarChart, OneBarPerRowAndSeries)
{
    // Runs both bar types with one to three series over the same three rows, so the expected
    // counts are 3, 6 and 9.
    for (const char16_t* type : { u"bar", u"vbar" })
        for (int series = 1; series <= 3; ++series) {
            String s;
            for (int i = 0; i < series; ++i)
                s += u"<s type=\"" + String(type) + u"\" name=\"s" + plat::IntToStr(i) + u"\" x=\"name\" y=\"v\"/>";
            auto r = RunChart(Chart(u"width=\"500\" height=\"400\"", kThree, s));
            EXPECT_EQ(ByClass(*r->Doc, u"bar-face").size(), size_t(3 * series)) << plat::StringToUTF8(type) << series;
            // The default depth draws the 3-D end and side of every bar.
            EXPECT_EQ(ByClass(*r->Doc, u"bar-side").size(), size_t(3 * series));
        }
}

TEST(BarChart, GradientsNegativeValuesAndFlatBars)
{
    // The colors2 element supplies the second colours that turn each bar into a gradient, and
    // percent3d="0" takes the depth away.
    auto r = RunChart(Chart(u"width=\"400\" height=\"300\"",
        Rows({ { u"a", 4 }, { u"b", -2 } }) + u"<colors2 start=\"#2050a0\"/>",
        u"<s type=\"vbar\" x=\"name\" y=\"v\" marks=\"true\" percent3d=\"0\"/>"));
    // One gradient per bar in one definitions block after the bars; none
    // of the 3-D faces.
    EXPECT_EQ(ByTag(*r->Doc, u"defs").size(), 1u);
    const auto gradients = ByTag(*r->Doc, u"linearGradient");
    ASSERT_EQ(gradients.size(), 2u);
    EXPECT_TRUE(ByClass(*r->Doc, u"bar-side").empty());
    // The negative column's stops are swapped.
    EXPECT_EQ(gradients[0]->GetNode(0)->GetAttribute(u"stop-color"), ARGBToHTMLColor(r->P.SeriesColor(0)));
    // A single series is coloured by row, so the second bar uses index 1. For a negative value the
    // second colour comes first.
    EXPECT_EQ(gradients[1]->GetNode(0)->GetAttribute(u"stop-color"), ARGBToHTMLColor(r->P.SeriesColor2(1)));
    EXPECT_EQ(gradients[1]->GetNode(1)->GetAttribute(u"stop-color"), ARGBToHTMLColor(r->P.SeriesColor(1)));
    // It hangs down from the zero line with its label 13 pixels below.
    const auto bars = ByClass(*r->Doc, u"bar-face");
    // A bar's path begins with M x y v, so index 1 is the y it starts from and index 2 its height,
    // negative because y grows downwards in SVG. Both columns are drawn upwards from their lower
    // edge, which is why the negative one's label is measured from down[1].
    const std::vector<double> up = PathNumbers(bars[0]->GetAttribute(u"d")), down = PathNumbers(bars[1]->GetAttribute(u"d"));
    EXPECT_LT(up[2], 0); // v upwards
    EXPECT_LT(down[2], 0);
    EXPECT_GT(down[1], up[1] + up[2]); // starts below the positive bar's top
    const auto marks = ByClass(*r->Doc, u"valuemark");
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_NEAR(std::stod(plat::StringToUTF8(marks[1]->GetAttribute(u"y"))), down[1] + 13, 0.01);
    // Equal colours write no definitions.
    auto plain = RunChart(Chart(u"width=\"400\" height=\"300\"", kThree, u"<s type=\"vbar\" x=\"name\" y=\"v\"/>"));
    EXPECT_TRUE(ByTag(*plain->Doc, u"defs").empty());
}

TEST(BarChart, StackedColumnsAddUp)
{
    // Two categories, three stack values each; positive segments stack up
    // from the zero line, the negative one hangs below.
    auto r = RunChart(Chart(u"width=\"500\" height=\"400\"",
        u"<rowdata><row x=\"a\" k=\"p\" v=\"3\"/><row x=\"a\" k=\"q\" v=\"5\"/><row x=\"a\" k=\"r\" v=\"-2\"/>"
        u"<row x=\"b\" k=\"p\" v=\"1\"/><row x=\"b\" k=\"q\" v=\"2\"/><row x=\"b\" k=\"r\" v=\"4\"/></rowdata>",
        u"<s type=\"vbar\" x=\"x\" y=\"v\" stack=\"k\" marks=\"true\" percent3d=\"0\"/>"));
    const auto bars = ByClass(*r->Doc, u"bar-face");
    ASSERT_EQ(bars.size(), 6u);
    float top, bottom, step;
    r->P.GetYScale(top, bottom, step);
    // Pixels per unit of value, taken from the same scale and plot area that the chart was drawn
    // with.
    const double yscale = (r->P.AxesRect.Bottom - r->P.AxesRect.Top) / (top - bottom);
    // The positive values of each category: 3 + 5 = 8 for a, where the -2 is left out, and 1 + 2 +
    // 4 = 7 for b.
    const double sums[2] = { 8, 7 };
    for (int c = 0; c < 2; ++c) {
        double up = 0;
        for (int k = 0; k < 3; ++k) {
            // The bars come category by category with three stack values each, so category c
            // starts at index c * 3.
            const std::vector<double> n = PathNumbers(bars[size_t(c * 3 + k)]->GetAttribute(u"d"));
            // The segment left out is the -2 of the first category. Its path runs upwards like the
            // others, so the sign of the height cannot tell it apart.
            if (n[2] < 0 && !(c == 0 && k == 2))
                up += -n[2];
        }
        // The tolerance of 3 pixels allows one for each of the three segments.
        EXPECT_NEAR(up, sums[c] * yscale, 3) << c;
    }
    // The positive total labelled above, the negative total below.
    const auto marks = ByClass(*r->Doc, u"valuemark");
    std::vector<String> texts;
    for (TQzNode* m : marks)
        texts.push_back(static_cast<TQzXMLNode*>(m)->Value());
    // The labels show one total per category and sign, not the single values. The second category
    // has nothing negative, hence three labels and not four.
    EXPECT_EQ(texts, (std::vector<String> { u"8", u"-2", u"7" }));
}

TEST(BarChart, BoxPlotsCoverTheirRange)
{
    auto r = RunChart(Chart(u"width=\"500\" height=\"400\"",
        u"<rowdata><row x=\"a\" a=\"2\" b=\"4\" c=\"6\" lo=\"-1\" hi=\"9\"/><row x=\"b\" a=\"3\" b=\"5\" c=\"7\" lo=\"1\" hi=\"12\"/></rowdata>",
        u"<s type=\"vbar\" x=\"x\" y=\"b\" boxplot=\"true\" q1=\"a\" q2=\"b\" q3=\"c\" qmin=\"lo\" qmax=\"hi\"/>"));
    // The y field is only the median, so the scale has to be widened by the qmin and qmax fields
    // to reach from -1 to 12.
    EXPECT_LE(r->P.miny, -1);
    EXPECT_GE(r->P.maxy, 12);
    const auto rects = ByTag(*r->Doc, u"rect");
    // One box per row. The group around it also holds three paths, of which the last is the median
    // line.
    ASSERT_EQ(rects.size(), 2u);
    // The median is one pixel shorter than the box.
    const double bw = std::stod(plat::StringToUTF8(rects[0]->GetAttribute(u"width")));
    const auto paths = ByTag(*rects[0]->Parent(), u"path");
    ASSERT_EQ(paths.size(), 3u);
    EXPECT_NEAR(PathNumbers(paths[2]->GetAttribute(u"d"))[2], bw - 1, 0.01);
}

TEST(BarChart, RightToLeftBarsGrowLeftwards)
{
    auto r = RunChart(Chart(u"width=\"500\" height=\"400\" direction=\"rtl\"", kThree,
        u"<s type=\"bar\" x=\"name\" y=\"v\" percent3d=\"0\" legend=\"false\"/>"));
    // Here the path begins with M x y h: index 0 is the base of the bar, which must lie on the
    // right edge of the plot, and index 2 its length, negative when it runs to the left.
    for (TQzNode* b : ByClass(*r->Doc, u"bar-face")) {
        const std::vector<double> n = PathNumbers(b->GetAttribute(u"d"));
        EXPECT_LT(n[2], 0) << plat::StringToUTF8(b->GetAttribute(u"d")); // h to the left
        EXPECT_NEAR(n[0], r->P.AxesRect.Right, 1);
    }
}

// --- pies ----------------------------------------------------------------------------------

double SliceSweep(const std::vector<double>& n, double cx, double cy)
{
    // "M I1 L P1 A rx ry 0 large sweep P2 L I2": P1 at 2, the radii at 4, P2 at 9.
    const double rx = n[4], ry = n[5];
    // Dividing by the radii turns the ellipse back into a circle. Without that the angles of a
    // flattened pie would not match the shares of the values.
    const double a1 = std::atan2((n[3] - cy) / ry, (n[2] - cx) / rx), a2 = std::atan2((n[10] - cy) / ry, (n[9] - cx) / rx);
    double d = (a2 - a1) * 180 / M_PI;
    // The difference of the two angles can be negative where a slice crosses the half-turn at
    // which atan2 jumps; -90 becomes 270. Equal start and end count as a full turn, not as
    // nothing.
    while (d <= 0)
        d += 360;
    return d;
}

TEST(PieChart, AnglesAddUpTo360)
{
    const std::vector<std::vector<std::pair<const char16_t*, double>>> sets = {
        { { u"a", 1 }, { u"b", 1 } },
        { { u"a", 3 }, { u"b", 5 }, { u"c", 2 }, { u"d", 7 } },
        { { u"a", 10 }, { u"b", 20 }, { u"c", 30 }, { u"d", 25 }, { u"e", 15 } },
    };
    // Each set must give one sector per row. The first set makes two halves of exactly 180
    // degrees, the borderline for the arc's large flag.
    for (const auto& set : sets) {
        auto r = RunChart(Chart(u"width=\"600\" height=\"400\"", Rows(set), u"<s type=\"pie\" x=\"name\" y=\"v\"/>"));
        const auto tops = ByClass(*r->Doc, u"sector-top");
        ASSERT_EQ(tops.size(), set.size());
        double sum = 0;
        for (TQzNode* t : tops) {
            // These pies have no hole, so the inner point that starts the path is the centre
            // itself and can be passed as such.
            const std::vector<double> n = PathNumbers(ByTag(*t, u"path")[0]->GetAttribute(u"d"));
            sum += SliceSweep(n, n[0], n[1]);
        }
        EXPECT_NEAR(sum, 360, 1.5) << set.size();
    }
}

TEST(PieChart, SizesOfADonut)
{
    // donut 30, depth 30, on (0, 0, 400, 300): ry 56, rx 73, depth 11,
    // inner 29 x 22, centre (200, 139).
    StartUnits();
    // Runs a whole chart only to get a prepared processor with its series and rows. The pie is
    // then drawn again into a fixed rectangle, so that the sizes do not depend on the chart's own
    // layout.
    auto r = RunChart(Chart(u"width=\"400\" height=\"300\"", Rows({ { u"", 5 } }),
        u"<s type=\"pie\" x=\"name\" y=\"v\" donut=\"30\" percent3d=\"30\" legend=\"false\"/>"));
    TQzChartTypePie pie;
    TQzSVGWriter w(1024);
    r->P.BuildPalette(10);
    pie.Process(r->P, r->P.Series->GetNode(0), r->P.Rows, u"name", u"v", u"", w, { 0, 0, 400, 300 });
    // The writer returns several elements side by side, and the group gives them the single root
    // that a document needs.
    TQzXMLNode out(u"<g>" + w.AsString() + u"</g>");
    const auto top = ByTag(*ByClass(out, u"sector-top")[0], u"path");
    // The outer arc starts at 200 + 73 = 273 and ends one pixel higher, because an SVG arc whose
    // ends coincide draws nothing. The inner one starts one pixel higher at 200 + 29 = 229 and
    // runs the other way round, which closes the ring.
    EXPECT_EQ(top[0]->GetAttribute(u"d"), u"M273 139A73 56 0 1 1 273 138 M229 138A29 22 0 1 0 229 139 z");
    // One row: no side walls, the label centred above and reading 100%.
    EXPECT_EQ(ByClass(out, u"sector-side")[0]->GetNode(0)->GetAttribute(u"d"), u"");
    const auto label = ByTag(*ByClass(out, u"sector-top")[0], u"text");
    ASSERT_EQ(label.size(), 1u);
    EXPECT_EQ(label[0]->GetAttribute(u"text-anchor"), u"middle");
    EXPECT_EQ(static_cast<TQzXMLNode*>(label[0])->Value(), u"100%");
}

TEST(PieChart, TinySlicesAndZeroTotals)
{
    // A slice of 0.4 % draws nothing but keeps its angle.
    auto r = RunChart(Chart(u"width=\"600\" height=\"400\"", Rows({ { u"a", 996 }, { u"b", 4 }, { u"c", 1000 } }),
        u"<s type=\"pie\" x=\"name\" y=\"v\"/>"));
    // The values add up to 2000, so the 4 is a share of 0.2 % and gets no sector; the other two
    // are drawn.
    EXPECT_EQ(ByClass(*r->Doc, u"sector-top").size(), 2u);
    // With a total of 0 there are no shares to compute, and the chart must come out without
    // sectors and without a legend.
    auto zero = RunChart(Chart(u"width=\"600\" height=\"400\"", Rows({ { u"a", 0 }, { u"b", 0 } }),
        u"<s type=\"pie\" x=\"name\" y=\"v\"/>"));
    EXPECT_TRUE(ByClass(*zero->Doc, u"sector-top").empty());
    EXPECT_TRUE(ByClass(*zero->Doc, u"chart-legend").empty());
}

// --- lines, areas, points ---------------------------------------------------------------

TEST(LineChart, PointsLieInThePlotArea)
{
    // The x values are unevenly spaced and y goes below zero, so both the numeric x axis and the
    // zero line inside the plot are exercised.
    const String rows = u"<rowdata><row x=\"1\" y=\"3\" z=\"4\"/><row x=\"4\" y=\"-2\" z=\"9\"/><row x=\"9\" y=\"7\" z=\"1\"/>"
                        u"<row x=\"12\" y=\"0\" z=\"16\"/></rowdata>";
    // Every type runs with x as categories and as numbers, since the two place the points
    // differently.
    for (const char16_t* type : { u"scatter", u"linescatter", u"bubble" })
        for (const char16_t* xtype : { u"", u"x-type=\"number\"" }) {
            auto r = RunChart(Chart(u"width=\"600\" height=\"400\"", rows,
                u"<s type=\"" + String(type) + u"\" x=\"x\" y=\"y\" z=\"z\" " + xtype + u" legend=\"false\"/>"));
            const auto circles = ByTag(*r->Doc, u"circle");
            ASSERT_EQ(circles.size(), 4u) << plat::StringToUTF8(type);
            const plat::TRectF a = r->P.AxesRect;
            for (TQzNode* c : circles) {
                const double x = std::stod(plat::StringToUTF8(c->GetAttribute(u"cx")));
                const double y = std::stod(plat::StringToUTF8(c->GetAttribute(u"cy")));
                EXPECT_GE(x, a.Left) << plat::StringToUTF8(type);
                EXPECT_LE(x, a.Right) << plat::StringToUTF8(type);
                EXPECT_GE(y, a.Top) << plat::StringToUTF8(type);
                // One pixel of slack is allowed at the lower edge only.
                EXPECT_LE(y, a.Bottom + 1) << plat::StringToUTF8(type);
            }
        }
}

TEST(LineChart, PathsOfLinesAndAreas)
{
    auto line = RunChart(Chart(u"width=\"600\" height=\"400\"", Rows({ { u"a", 2 }, { u"b", 2 } }),
        u"<s type=\"line\" x=\"name\" y=\"v\" legend=\"false\"/>"));
    // The series line is told apart from the other paths by having a stroke but no class, and by
    // not using the colour #e0e0ea.
    const auto paths = Select(*line->Doc, [](TQzNode& n) { return n.Tag() == u"path" && !n.HasAttribute(u"class") && n.HasAttribute(u"stroke") && n.GetAttribute(u"stroke") != u"#e0e0ea"; });
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0]->GetAttribute(u"d")[0], u'M');
    // An area closes down to the base line and back to its start there.
    auto area = RunChart(Chart(u"width=\"600\" height=\"400\"", Rows({ { u"a", 2 }, { u"b", 5 }, { u"c", 3 } }),
        u"<s type=\"area\" x=\"name\" y=\"v\" legend=\"false\"/>"));
    const auto filled = Select(*area->Doc, [](TQzNode& n) { return n.HasAttribute(u"fill-opacity"); });
    ASSERT_EQ(filled.size(), 1u);
    const std::vector<double> n = PathNumbers(filled[0]->GetAttribute(u"d"));
    // Three points and the two ends on the base line are five pairs, so ten numbers at least.
    ASSERT_GE(n.size(), 10u);
    EXPECT_EQ(n[1], n[n.size() - 1]); // start and end on the base level
    // The second point lies straight above the first, so the left side of the area is vertical.
    EXPECT_EQ(n[0], n[2]);
    // Bubbles: the largest has radius 30; flat bubbles are plain circles.
    auto bubbles = RunChart(Chart(u"width=\"600\" height=\"400\"",
        u"<rowdata><row x=\"a\" y=\"1\" z=\"4\"/><row x=\"b\" y=\"2\" z=\"16\"/></rowdata>",
        u"<s type=\"bubble\" x=\"x\" y=\"y\" z=\"z\" percent3d=\"0\" legend=\"false\"/>"));
    const auto circles = ByTag(*bubbles->Doc, u"circle");
    ASSERT_EQ(circles.size(), 2u);
    // The radius follows the square root of z, so the area of a bubble shows its value: sqrt(4 /
    // 16) * 30 = 15.
    EXPECT_EQ(circles[0]->GetAttribute(u"r"), u"15");
    EXPECT_EQ(circles[1]->GetAttribute(u"r"), u"30");
    EXPECT_TRUE(ByTag(*bubbles->Doc, u"radialGradient").empty());
}

// --- maps ------------------------------------------------------------------------------------

TEST(MapChart, ColoursRegionsAndCopiesNoScript)
{
    // Script is put in by several ways: event attributes in lower and upper case, a script
    // element, HTML in a foreignObject and a javascript link. The links and groups also hold real
    // shapes, so the copy has to descend into them.
    const String map = u"<map><path id=\"no\" code=\"NO\" d=\"M0 0h10v10z\" onclick=\"evil()\" ONMOUSEOVER=\"x()\"/>"
                       u"<g><path id=\"se\" code=\"SE\" d=\"M20 0h10v10z\"/><script>evil()</script>"
                       u"<foreignObject><div>html</div></foreignObject>"
                       u"<a href=\"javascript:evil()\"><path id=\"dk\" code=\"DK\" d=\"M40 0h10v10z\"/></a></g></map>";
    auto r = RunChart(Chart(u"width=\"600\" height=\"400\"",
        u"<rowdata><row code=\"NO\" v=\"55\" h=\" (55)\"/><row code=\"SE\" v=\"100\"/><row code=\"DK\" v=\"0\"/></rowdata>",
        u"<s type=\"map\" x=\"code\" y=\"v\" hint=\"h\">" + map + u"</s>"));
    EXPECT_TRUE(ByTag(*r->Doc, u"script").empty());
    EXPECT_TRUE(ByTag(*r->Doc, u"foreignObject").empty());
    // Searches the whole output, not only the map, for attributes beginning with "on" in any
    // letter case and for javascript links. A node may have no attribute list at all, hence the
    // null test in the loop.
    EXPECT_TRUE(Select(*r->Doc, [](TQzNode& n) {
        for (int i = 0; n.Attributes() && i < n.Attributes()->Count(); ++i)
            if (plat::LowerCaseASCII(n.Attributes()->GetName(i)).rfind(u"on", 0) == 0)
                return true;
        return plat::LowerCaseASCII(n.GetAttribute(u"href")).find(u"javascript") != String::npos;
    }).empty());
    // 0..100 in steps of 20: 55 takes colour 2.
    const auto style = ByTag(*r->Doc, u"style");
    ASSERT_EQ(style.size(), 1u);
    const String rules = static_cast<TQzXMLNode*>(style[0])->Value();
    // A region is coloured through a style rule for its id, not its code. 55 / 20 = 2.75 is cut
    // down to colour 2, and the maximum, 100 / 20, takes colour 5.
    EXPECT_NE(rules.find(u"#no {fill: #" + ColorToHex6(r->P.SeriesColor(2)) + u"}"), String::npos) << plat::StringToUTF8(rules);
    EXPECT_NE(rules.find(u"#se {fill: #" + ColorToHex6(r->P.SeriesColor(5)) + u"}"), String::npos);
    // The hint text becomes the region's title unchanged, with its leading space.
    EXPECT_EQ(Select(*r->Doc, [](TQzNode& n) { return n.GetAttribute(u"id") == u"no"; })[0]->GetAttribute(u"title"), u" (55)");
    // Ten legend texts from 0 - 10 to 90 - 100.
    const auto items = ByClass(*r->Doc, u"chart-legend-item");
    // The legend is divided more finely than the value scale: ten ranges of 10 against steps of
    // 20.
    ASSERT_EQ(items.size(), 10u);
    EXPECT_EQ(items[0]->GetAttribute(u"value"), u"0 - 10");
    EXPECT_EQ(items[9]->GetAttribute(u"value"), u"90 - 100");
}

} // namespace
