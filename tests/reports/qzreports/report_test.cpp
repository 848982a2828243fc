/*
 * Renders small templates through the report document and compares the exact text that comes out.
 * Most cases that need SQL build a TReport, which ties a document to a fresh in-memory sales
 * database; the others use a bare document and its context. Values set on ReportContext before
 * Render feed both the template marks and the named query parameters. The later tests go on to the
 * adapters, the conversion of report tags, barcodes and the report functions that scripts can
 * call.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/data/sqlite.h"
#include "qzreports/qzreports.h"
#include "qzscriptparse/parser.h"
#include "qzutils/textfiles.h"

using namespace qz;
using plat::String;
using plat::U;

namespace {

// Each call makes a new database, so no test sees another's changes. Customer 3 has no orders,
// which gives an empty result to test with, and the ampersand in "Bo & Co" shows whether output is
// escaped.
std::shared_ptr<plat::TSQLiteDatabase> SalesDatabase()
{
    auto db = std::make_shared<plat::TSQLiteDatabase>(u":memory:", plat::TSQLiteDatabase::TOpenMode::Create);
    db->ExecSQL(u"create table customer (id integer primary key, name varchar(40), city varchar(40));"
                u"insert into customer values (1, 'Ann', 'Oslo'), (2, 'Bo & Co', 'Bergen'), (3, 'Cy', 'Oslo');"
                u"create table orders (id integer primary key, custno integer, amount real, note text);"
                u"insert into orders values (10, 1, 5.5, 'a'), (11, 1, 2.25, 'b'), (12, 2, 7, 'c');");
    return db;
}

// The document keeps the address of Adapter, so Adapter is declared first: members are destroyed
// in reverse order and the document goes before it. For the same reason a TReport must stay where
// it was built.
struct TReport {
    explicit TReport(const char* Text)
        : Adapter(SalesDatabase())
        , Doc(TQzReportDocument::CreatefromString(U(Text)))
    {
        Doc->SQLAdapter = &Adapter;
    }
    TQzDatabaseAdapter Adapter;
    std::unique_ptr<TQzReportDocument> Doc;
};

// Gives the text of a plat::Exception; other exception types pass through and fail the test. When
// nothing is thrown, the fixed text makes the comparison fail readably.
String Message(const std::function<void()>& F)
{
    try {
        F();
    } catch (const plat::Exception& e) {
        return e.Message();
    }
    return u"(no error)";
}

TEST(ReportDocument, DefaultStyle)
{
    const String& s = DefaultReportStyle();
    // Length, line count and opening pin the style text, so an edit to the style has to update
    // these numbers too.
    EXPECT_EQ(s.size(), 1817u);
    EXPECT_EQ(std::count(s.begin(), s.end(), u'\n'), 16);
    EXPECT_EQ(s.substr(0, 20), u" body {background: w");
    TQzReportDocument doc;
    EXPECT_EQ(doc.ReportContext->GetAttribute(u"defaultstyle"), s);
}

TEST(ReportDocument, PlainTemplateKeepsItsLeadingItems)
{
    // The comment ahead of the doctype disappears, while the doctype stays and its line break is
    // written as CR LF.
    auto doc = TQzReportDocument::CreatefromString(u"<!-- dropped --><!DOCTYPE html>\n<p title=\"{{who}}\">{{who}}</p>");
    doc->ReportContext->SetAttr(u"who", u"<Ann & \"Bo\">");
    // The expanded text is parsed and written again: in text the quotation
    // marks need no reference.
    EXPECT_EQ(doc->Render(), u"<!DOCTYPE html>\r\n<p title=\"&lt;Ann &amp; &quot;Bo&quot;&gt;\">&lt;Ann &amp; \"Bo\"&gt;</p>");
}

// A passed value is stored unchanged under name_value, and the name itself gets the param's
// expanded template: 12 gives weight_value "12" and weight "12 kg". Names match in any case, a
// param without a template stays empty, and elements other than param are ignored.
TEST(ReportDocument, Parameters)
{
    auto doc = TQzReportDocument::CreatefromString(
        u"<report-params><param name=\"weight\" template=\"{{value}} kg\"/><param name=\"plain\"/>"
        u"<param name=\"missing\" template=\"x\"/><other name=\"skip\"/></report-params>{{weight}}|{{plain}}");
    // No value is passed for this param, so what the context already held has to survive.
    doc->ReportContext->SetAttr(u"missing_value", u"kept");
    doc->ApplyParameters({ { u"WEIGHT", u"12" }, { u"plain", u"p<" }, { u"skip", u"1" } });
    const TQzXMLNode& c = *doc->ReportContext;
    EXPECT_EQ(c.GetAttribute(u"weight"), u"12 kg");
    EXPECT_EQ(c.GetAttribute(u"weight_value"), u"12");
    EXPECT_EQ(c.GetAttribute(u"plain"), u"");
    EXPECT_EQ(c.GetAttribute(u"plain_value"), u"p<");
    EXPECT_TRUE(c.HasAttribute(u"missing"));
    EXPECT_EQ(c.GetAttribute(u"missing_value"), u"kept");
    EXPECT_FALSE(c.HasAttribute(u"skip"));
}

TEST(ReportDocument, ObjectsQueriesValuesAndScripts)
{
    // Order matters here: greeting and the script read cust, so it comes first. In greeting the
    // mark is filled in before the text is evaluated as an expression, hence the inner quotes.
    TReport r(R"(<report-objects>
  <object name="cust" sql="select * from customer where id = :id"/>
  <object name="total" value="2 * 21"/>
  <object name="greeting" value="'Hi {{cust.NAME}}'"/>
  <object name="sums"><script>sums.SetAttr('n', IntToStr(3 + 4)); context.SetAttr('seen', cust.Attr('CITY'));</script></object>
</report-objects><p>{{cust.NAME}}/{{total}}/{{greeting}}/{{sums.n}}/{{seen}}</p>{{#cust}}[{{ID}}]{{/cust}})");
    // Set in capitals while the query says :id, so parameter names are found regardless of case.
    r.Doc->ReportContext->SetAttr(u"ID", u"2");
    EXPECT_EQ(r.Doc->Render(), u"<p>Bo &amp; Co/42/Hi Bo &amp; Co/7/Bergen</p>[2]");
}

TEST(ReportDocument, TemplateValuesInQueriesAreBoundParameters)
{
    TReport r(R"(<report-objects><object name="c" sql="select count(*) as n from customer where name = {{who}} or city = :city"/></report-objects>{{c.N}})");
    r.Doc->ReportContext->SetAttr(u"who", u"x' or '1'='1");
    r.Doc->ReportContext->SetAttr(u"city", u"Oslo");
    // The name matches nobody, which leaves the two customers in Oslo, Ann and Cy.
    EXPECT_EQ(r.Doc->Render(), u"2");
}

TEST(ReportDocument, SingleXMLValueBecomesItsTree)
{
    // A result of one row and one column holding XML is replaced by the parsed tree, so the
    // section loops over the i elements. The doubled quotes are SQL's way to write a quote inside
    // a literal.
    TReport r(R"(<report-objects><object name="tree" sql="select '<T><i v=''1''/><i v=''2''/></T>' as xml"/></report-objects>{{#tree}}{{v}};{{/tree}})");
    EXPECT_EQ(r.Doc->Render(), u"1;2;");
}

TEST(ReportDocument, ObjectFailures)
{
    struct TCase {
        const char* Template;
        const char16_t* Message;
    };
    // The first two cases have nothing to fill their marks. Requires counts as unmet even with a
    // trailing space, and without a message of its own the error quotes the attribute unexpanded.
    // A null Message stands for a text that is only searched for.
    const TCase cases[] = {
        { R"(<report-objects><object name="a" requires="{{id}} " requires-message="Give an id"/></report-objects>)", u"Give an id" },
        { R"(<report-objects><object name="a" requires="{{id}}{{day}}"/></report-objects>)", u"Report requires {{id}}{{day}} parameters" },
        { R"(<report-objects><object name="a" sql="x" type="nope"/></report-objects>)", u"No SQL adapter found for type nope" },
        { R"(<report-objects><object name="a"><script>DirectoryExists('/')</script></object></report-objects>)", nullptr },
    };
    for (const TCase& c : cases) {
        TReport r(c.Template);
        const String m = Message([&] { r.Doc->Render(); });
        if (c.Message)
            EXPECT_EQ(m, c.Message) << c.Template;
        else
            EXPECT_NE(m.find(u"Function DirectoryExists is not allowed for this script"), String::npos)
                << plat::StringToUTF8(m);
    }
    // Silent on the block lets the objects after the failing one load: v gives 2 and bad prints as
    // empty. Below, silent sits on the one object instead.
    TReport silent(R"(<report-objects silent="true"><object name="bad" sql="select nothing from nowhere"/><object name="v" value="1+1"/></report-objects>{{v}}[{{bad}}])");
    EXPECT_EQ(silent.Doc->Render(), u"2[]");
    TReport one(R"(<report-objects><object name="bad" silent="true" sql="select nothing from nowhere"/></report-objects>ok)");
    EXPECT_EQ(one.Doc->Render(), u"ok");
}

TEST(ReportDocument, SectionsLoadObjectsOnDemand)
{
    TReport r(R"(<report-objects><object name="x" value="1"/></report-objects>
<report-objects><object name="orders" sql="select id, amount from orders where custno = :custno order by id"/></report-objects>)");
    r.Doc->Render();
    TQzXMLNode rows(u"<L><R CUSTNO=\"1\"/><R CUSTNO=\"2\"/><R CUSTNO=\"3\"/></L>");
    r.Doc->RegisterVariable(u"customers", &rows, false);
    // The call form runs the query again for each customer, with :custno taken from that row.
    // Customer 1 yields 10 and 11, customer 2 yields 12 and customer 3 nothing, so only its bar is
    // printed.
    EXPECT_EQ(r.Doc->ProcessTemplate(u"{{#customers}}{{#orders()}}{{ID}} {{/orders()}}|{{/customers}}"), u"10 11 |12 ||");
}

TEST(ReportDocument, Adapters)
{
    TReport r("");
    EXPECT_EQ(r.Doc->GetAdapter(u""), &r.Adapter);
    TQzReportDocument plain;
    EXPECT_EQ(plain.GetAdapter(u""), nullptr);
    for (const char16_t* name : { u"XML", u"json", u"Directory" })
        EXPECT_NE(plain.GetAdapter(name), nullptr) << plat::StringToUTF8(name);
    EXPECT_EQ(plain.GetAdapter(u"oracle"), nullptr);
}

TEST(XMLAdapter, Sources)
{
    TQzReportDocument doc;
    doc.ReportContext->Add(u"item")->SetAttr(u"n", u"1");
    doc.ReportContext->Add(u"item")->SetAttr(u"n", u"2");
    TQzXMLNode current(u"<current who=\"var\"/>");
    doc.RegisterVariable(u"current", &current, false);
    // The cast is unchecked and relies on the name "xml" giving this class.
    auto* a = static_cast<TQzXMLAdapter*>(doc.GetAdapter(u"xml"));
    // The word context stands for ReportContext; both item children come back as rows of a data
    // packet.
    auto items = a->GetXML(u"context/item", {});
    EXPECT_EQ(items->Code(), u"<DATAPACKET><METADATA/><ROWDATA><item n=\"1\"/><item n=\"2\"/></ROWDATA></DATAPACKET>");
    EXPECT_EQ(a->GetXML(u"current", {})->NodebyName(u"ROWDATA")->GetNode(0)->GetAttribute(u"who"), u"var");
    TQzXMLNode row(u"<R a=\"x\"/>");
    // An object passed as a parameter takes the place of the registered variable of that name.
    EXPECT_EQ(a->GetXML(u"current", { ObjectToVariant(&row) })->NodebyName(u"ROWDATA")->GetNode(0)->GetAttribute(u"a"), u"x");
    // An unknown source gives null, not an empty packet.
    EXPECT_EQ(a->GetXML(u"nothing", {}), nullptr);
}

TEST(ReportDocument, ReportTagsAreReportClassesOnly)
{
    auto doc = TQzReportDocument::CreatefromString(u"<div><datapacket id=\"p\"><metadata/><rowdata/></datapacket><chart/></div>");
    doc->Render();
    // The packet element was converted in place (its tag is now the
    // generated container's); the chart stays a plain node.
    EXPECT_NE(dynamic_cast<TDatapacketElement*>(doc->FindNode(u"container")), nullptr);
    EXPECT_EQ(dynamic_cast<TDatapacketElement*>(doc->FindNode(u"chart")), nullptr);
    THtmlNode html;
    html.Parse(u"<datapacket></datapacket>");
    EXPECT_EQ(dynamic_cast<TDatapacketElement*>(html.FindNode(u"datapacket")), nullptr);
}

TEST(ReportDocument, BarcodesAndQRCodesBecomeSymbols)
{
    auto doc = TQzReportDocument::CreatefromString(
        u"<p><barcode code=\"{{sku}}\" type=\"CodeEAN13\"></barcode><qrcode code=\"{{url}}\" width=\"80\"></qrcode></p>");
    doc->ReportContext->SetAttr(u"sku", u"400638133393");
    // The bare ampersand in the address checks that the value survives being placed in an
    // attribute. The sku above has 12 digits, without the check digit; a complete EAN-13 symbol is
    // 95 modules wide, the width expected below.
    doc->ReportContext->SetAttr(u"url", u"https://example.org/?a=1&b=2");
    const String html = doc->Render();
    EXPECT_NE(html.find(u"<p><svg width=\"95\" height=\"20\" shape-rendering=\"crispEdges\"><path"), String::npos) << plat::StringToUTF8(html);
    EXPECT_NE(html.find(u"<svg stroke=\"none\" shape-rendering=\"crispEdges\" viewBox=\"0 0 31 31\" width=\"80\""),
        String::npos);
    EXPECT_EQ(html.find(u"barcode"), String::npos);
}

TEST(Scripts, RunQzReport)
{
    TQzScriptParser p(u"x := runqzreport('<p>{{a}}</p>', '<C a=\"1\"/>'); y := runqzreport('[{{defaultstyle}}]', '<C/>');"
                      u"z := HSBtoRGBColor(120, 100, 100);");
    // Start-up registers the script functions, so it has to come before the script is parsed and
    // run.
    QzReportsEnsureStarted();
    p.Parse();
    p.Run();
    EXPECT_EQ(p.GetVar(u"x").AsString(), u"<p>1</p>");
    // Unlike a document made directly, a report run this way has no default style in its context.
    EXPECT_EQ(p.GetVar(u"y").AsString(), u"[]");
    // Hue 120 at full saturation and brightness is pure green.
    EXPECT_EQ(p.GetVar(u"z").AsInt64(), 0x00FF00);
    EXPECT_EQ(RunQzReport(u"{{#defaultstyle}}{{/defaultstyle}}x", u""), u"x");
}

} // namespace
