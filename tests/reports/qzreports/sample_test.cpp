// The sample invoice of samples/reports renders from its own SQL text.

#include <gtest/gtest.h>

#include "platform/data/sqlite.h"
#include "qzcanvasdx/dxunit.h"
#include "qz_test_data.h"
#include "qzreports/qzreports.h"
#include "qztemplates/fileroots.h"
#include "qzutils/textfiles.h"

using namespace qz;
using plat::String;
using plat::U;

namespace {

// Ends in a slash, so file names are appended as they are.
const char* const kSample = QZ_TEST_DATA "/../../samples/reports/invoice/";

// Every call builds the shop anew from its SQL script and throws it all away, so the tests can't
// affect each other. The report is declared after the adapter it points to and is therefore
// destroyed before it.
String RenderInvoice(const char16_t* Number)
{
    // Chart legends are measured with the default canvas.
    QzCanvasDXEnsureStarted();
    auto db = std::make_shared<plat::TSQLiteDatabase>(u":memory:", plat::TSQLiteDatabase::TOpenMode::Create);
    db->ExecSQL(plat::UTF8ToString(FileToRawString(U(kSample) + u"shop.sql")));
    TQzDatabaseAdapter adapter(db);
    auto report = TQzReportDocument::CreatefromFile(U(kSample) + u"invoice.html");
    report->SQLAdapter = &adapter;
    // Has to precede Render, since the template's queries and its check for a missing number read
    // the parameter.
    report->ApplyParameters({ { u"invoice", Number } });
    return report->Render();
}

TEST(SampleInvoice, Renders)
{
    const String html = RenderInvoice(u"1002");
    // The figures can be checked by hand: 139.50 is the total of both invoices less that of 1001
    // (465.50 - 326.00, see the next test), and 174.38 is 1.25 times it, 174.375, rounded to two
    // decimals.
    for (const char16_t* part : { u"<h1>Invoice 1002</h1>", u"M\u00fcller &lt;B\u00fcrobedarf&gt;", u"11 March 2024",
             u"Desk lamp \"Nordlys\"", u"<td class=\"num\">119.70</td>", u"<td class=\"num\">139.50</td>",
             u"<td class=\"num\">174.38</td>" })
        EXPECT_NE(html.find(part), String::npos) << plat::StringToUTF8(part);
    // The block that defines the queries must not reach the finished page.
    EXPECT_EQ(html.find(u"report-objects"), String::npos);
}

TEST(SampleInvoice, TotalsCrossTableAndSymbols)
{
    QzReportsEnsureStarted();
    const String html = RenderInvoice(u"1001");
    // The parts are compared as exact markup, attribute order included, so a change in how cells
    // are written shows up here as well as a wrong sum.
    for (const char16_t* part : {
             // The subtotal of invoice 1001 (39 pieces in 4 lines, 326.00)
             // and of both invoices (46 pieces in 6 lines, 465.50).
             u"<td class=\"integer\" field=\"QTY\">39</td><td class=\"integer\" field=\"LINES\">4</td>",
             u"<td align=\"right\" class=\"float\" field=\"AMOUNT\">326.00</td>",
             u"<td class=\"integer\" field=\"INVNO\">All invoices</td>",
             u"<td align=\"right\" class=\"float\" field=\"AMOUNT\">465.50</td>",
             u"<th colspan=\"2\" field=\"QTY\">Quantity</th>",
             // The cross table: paper in both invoices, 24 pieces.
             u"<th field=\"F0\">1001</th><th field=\"F1\">1002</th>",
             u"<td class=\"string\" field=\"CODE\">PAP-A4</td><td class=\"float\" field=\"F0\">20</td><td class=\"float\" field=\"F1\">4</td>"
             u"<td class=\"total float\" field=\"FTOTAL\">24</td>",
             u"<p class=\"codes\"><svg width=\"79\" height=\"36\" shape-rendering=\"crispEdges\">",
             u"viewBox=\"0 0 35 35\" width=\"96\"" })
        EXPECT_NE(html.find(part), String::npos) << plat::StringToUTF8(part);
}

// An empty number counts as none. FAIL is reached only if rendering succeeds, and an exception of
// another type isn't caught here, so it fails the test too.
TEST(SampleInvoice, NeedsAnInvoiceNumber)
{
    try {
        RenderInvoice(u"");
        FAIL();
    } catch (const EQzReportException& e) {
        EXPECT_EQ(e.Message(), u"Which invoice? Pass invoice=<number>.");
    }
}

} // namespace

TEST(SampleInvoice, BarAndPieCharts)
{
    QzReportsEnsureStarted();
    const String html = RenderInvoice(u"1001");
    // Moving on by one character after each hit keeps the search from finding the same place
    // again.
    const auto count = [&](plat::StringView Part) {
        size_t n = 0;
        for (size_t at = 0; (at = html.find(Part, at)) != String::npos; ++at)
            ++n;
        return n;
    };
    // One bar per line of invoice 1001 and one slice per product sold.
    EXPECT_EQ(count(u"<svg class=\"bar\""), 1u);
    EXPECT_EQ(count(u"<svg class=\"pie\""), 1u);
    EXPECT_EQ(count(u"class=\"bar-face\""), 4u);
    // The pie covers both invoices, not only 1001: their six lines name five products, since paper
    // appears in each.
    EXPECT_EQ(count(u"<g class=\"sector-top\">"), 5u);
    EXPECT_NE(html.find(u"title=\"178.00\""), String::npos);
}
