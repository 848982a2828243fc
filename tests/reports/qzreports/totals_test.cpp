// Totals, cross tables and the packet's HTML.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "platform/data/sqlite.h"
#include "qz_test_data.h"
#include "qzreports/qzreports.h"
#include "qzutils/numutils.h"

using namespace qz;
using plat::String;
using plat::U;

namespace {

// Builds a new in-memory table on each call, so no test sees another's changes. The 60 rows come
// from their number i alone, which makes all figures repeatable: i = 5 gives region R1, amount
// 26.43 (185 / 7), qty 5 and took 05:35:05. Regions R0 to R3 get 15 rows each, and qty runs from 0
// to 8.
std::shared_ptr<plat::TSQLiteDatabase> Sales()
{
    auto db = std::make_shared<plat::TSQLiteDatabase>(u":memory:", plat::TSQLiteDatabase::TOpenMode::Create);
    db->ExecSQL(u"create table sales (id integer primary key, region text, amount real, qty integer, took text);"
                u"with recursive n(i) as (select 1 union all select i + 1 from n where i < 60) "
                u"insert into sales select i, 'R' || (i % 4), round((i * 37 % 1000) / 7.0, 2), i % 9, "
                u"printf('%02d:%02d:%02d', i % 24, i * 7 % 60, i * 13 % 60) from n;");
    return db;
}

// A packet inside a report, loaded and processed as a report does it.
struct TPacket {
    // The members are built in the order of their declaration: Adapter comes first and is
    // destroyed last, so the pointer kept in Report stays valid for the report's whole life. The
    // adapter has to be set before Processor.Parse, because a packet with an sql element fetches
    // its rows through the report.
    explicit TPacket(const String& Markup)
        : Adapter(Sales())
    {
        Report.SQLAdapter = &Adapter;
        Report.Parse(Markup);
        // The cast relies on AddChild creating a node of the class it is handed. The packet then
        // has an element inside the report to work from.
        Element = static_cast<THtmlNode*>(Report.AddChild(NodeClassOf<THtmlNode>()));
        // After this call Processor holds the finished Rows, Fields and Totals, and the tests read
        // them directly without producing any HTML.
        Processor.Parse(*Element, Markup);
    }
    TQzXMLNode* Row(int I) { return Processor.Rows->GetNode(I); }
    TQzDatabaseAdapter Adapter;
    TQzReportDocument Report;
    THtmlNode* Element = nullptr;
    TDatapacketProcessor Processor;
};

// Meta goes inside the metadata element, so it can add fields but cannot set attributes of
// metadata itself. Packets that need group, totaltypes or transform are written out in full
// instead.
String Inline(const char* Meta, const char* Rows)
{
    return U("<datapacket><metadata>") + U(Meta) + U("</metadata><rowdata>") + U(Rows) + U("</rowdata></datapacket>");
}

// Reads plain integers and not a clock time, so the hours may go past 23: "30:01:05" gives 108000
// + 60 + 5 = 108065. Parts that cannot be read stay 0, and an empty text gives 0.
double Seconds(const String& HMS)
{
    const std::string s = plat::StringToUTF8(HMS);
    int h = 0, m = 0, sec = 0;
    std::sscanf(s.c_str(), "%d:%d:%d", &h, &m, &sec);
    return h * 3600.0 + m * 60 + sec;
}

// Group totals and final totals against SQL over the same rows.
TEST(Totals, MatchSQLGroupBy)
{
    // AMOUNT and QTY ask for four figures, so each group ends in four total rows; TOOK asks for
    // three and leaves the fourth without a figure. The rows are sorted by region so that a region
    // forms one unbroken run, as grouping goes by neighbouring rows.
    TPacket p(uR"~(<datapacket><metadata group="REGION"><fields><field name="REGION" total="Total"/>
<field name="AMOUNT" total="sum" total2="avg" total3="max" total4="min"/>
<field name="QTY" total="count(*)" total2="count(distinct)" total3="sum" total4="avg"/>
<field name="TOOK" total="sum" total2="max" total3="min"/></fields>
<sql>select region, amount, qty, took from sales order by region, id</sql></metadata></datapacket>)~");
    TQzXMLNode* rows = p.Processor.Rows;
    ASSERT_TRUE(rows);
    // The expected figures come from the same database but are worked out by SQLite, independently
    // of the packet's own totals. Putting 1970-01-01 before a time makes strftime('%s') return its
    // seconds since midnight, which can be summed. The order by region keeps this result in step
    // with the groups in the packet.
    auto query = p.Adapter.Database().OpenQuery(
        u"select region, sum(amount), avg(amount), max(amount), min(amount), count(*), sum(qty), avg(qty), "
        u"sum(strftime('%s', '1970-01-01 ' || took)), max(took), min(took) from sales group by region order by region",
        {});
    plat::TDataSet& sql = *query;
    int checked = 0;
    for (int i = 0; i < rows->Count(); ++i) {
        TQzXMLNode* r = rows->GetNode(i);
        // Picks the first total row of a group. The rows after it have classes such as "total2"
        // and are reached from it by index, so they must not start a comparison of their own.
        if (r->GetAttribute(u"class") != u"total" || r->GetAttribute(u"type") != u"group_totals")
            continue;
        // Stops the test if the packet has more groups than the query, before fields are read past
        // the end of the result.
        ASSERT_FALSE(sql.Eof());
        // The total rows follow their group: total, total2, total3, total4.
        TQzXMLNode* r2 = rows->GetNode(i + 1);
        TQzXMLNode* r3 = rows->GetNode(i + 2);
        TQzXMLNode* r4 = rows->GetNode(i + 3);
        EXPECT_EQ(r->GetAttribute(u"REGION"), u"Total");
        // The packet holds its figures as text. The tolerance is half a unit of the fourth
        // decimal, so an average cut to four decimals still agrees with SQLite's full value.
        const auto near = [](const String& Ours, double SQL) { EXPECT_NEAR(FastStrToFloat(Ours), SQL, 0.00005); };
        near(r->GetAttribute(u"AMOUNT"), sql.Fields(1).AsFloat());
        near(r2->GetAttribute(u"AMOUNT"), sql.Fields(2).AsFloat());
        near(r3->GetAttribute(u"AMOUNT"), sql.Fields(3).AsFloat());
        near(r4->GetAttribute(u"AMOUNT"), sql.Fields(4).AsFloat());
        // QTY is compared for total, total3 and total4. Its total2, the distinct count, is not a
        // figure of the single group, so it has no column in the query and is checked after the
        // loop.
        near(r->GetAttribute(u"QTY"), sql.Fields(5).AsFloat());
        near(r3->GetAttribute(u"QTY"), sql.Fields(6).AsFloat());
        near(r4->GetAttribute(u"QTY"), sql.Fields(7).AsFloat());
        // Times total past 24 hours and keep their days.
        EXPECT_EQ(Seconds(r->GetAttribute(u"TOOK")), sql.Fields(8).AsFloat()) << plat::StringToUTF8(r->GetAttribute(u"TOOK"));
        // 86400 seconds are one day. The hours of R0 alone add up to 144, so a total that wrapped
        // at midnight would fail here.
        EXPECT_GT(Seconds(r->GetAttribute(u"TOOK")), 86400);
        // The largest and smallest times can be compared as text because printf padded the parts
        // to two digits, which makes text order and time order the same.
        EXPECT_EQ(r2->GetAttribute(u"TOOK"), sql.Fields(9).AsString());
        EXPECT_EQ(r3->GetAttribute(u"TOOK"), sql.Fields(10).AsString());
        sql.Next();
        ++checked;
    }
    // Without this count the test would pass even if no row had matched the filter and nothing had
    // been compared. Together with the Eof check it shows that the four regions pair up one to
    // one.
    EXPECT_EQ(checked, 4);
    EXPECT_TRUE(sql.Eof());
    // count(distinct) in a group covers the packet from its first row to
    // the end of that group: in the last group, all nine quantities.
    EXPECT_EQ(rows->GetNode(rows->Count() - 3)->GetAttribute(u"QTY"), u"9");
}

// Correction works on the rows and not on the total. The exact sum of 1.005 and 2.005 is 3.01, but
// rounded singly they make 1.01 + 2.01 = 3.02; with correctsum the second row becomes 2, so that
// 1.01 + 2.00 gives 3.01. In the case with "x" the total stays at the 2 counted before it, and the
// later 5 is not added.
TEST(Totals, PartCases)
{
    // Expected covers total rows as well as data rows. With Attrs "N,V" the text
    // "a|2;b|3.5;Total|5.5" stands for two data rows and the total row, each showing N and then V.
    struct {
        const char* Name;
        const char* Meta;
        const char* Rows;
        const char* Expected; // "attr=value" of the rows, rows separated by ";"
        const char* Attrs;    // the attributes shown
    } cases[] = {
        { "rounded rows add up to the exact sum rounded",
            R"(<fields><field name="V" precision="2" correctsum="1" total="sum"/></fields>)",
            R"(<R V="1.005"/><R V="2.005"/>)", "1.005;2;3.01", "V" },
        { "without correction the total is the sum of the rounded values",
            R"(<fields><field name="V" precision="2" total="sum"/></fields>)", R"(<R V="1.005"/><R V="2.005"/>)",
            "1.005;2.005;3.02", "V" },
        { "times total in hours", R"(<fields><field name="T" total="sum"/></fields>)",
            R"(<R T="01:30:00"/><R T="02:00:00"/>)", "01:30:00;02:00:00;03:30:00", "T" },
        { "a caption in the first cell, the sum in the other",
            R"(<fields><field name="N" total="Total"/><field name="V" total="sum"/></fields>)",
            R"(<R N="a" V="2"/><R N="b" V="3.5"/>)", "a|2;b|3.5;Total|5.5", "N,V" },
        { "a second total row", R"(<fields><field name="V" total="sum" total2="max"/></fields>)",
            R"(<R V="2"/><R V="7"/>)", "2;7;9;7", "V" },
        { "only rows of the total type count", R"(<metadata totaltypes="A"/>)", "", "", "" },
        { "values that are no numbers stop the group's figures",
            R"(<fields><field name="V" total="sum"/></fields>)", R"(<R V="2"/><R V="x"/><R V="5"/>)", "2;x;5;2", "V" },
        { "a text beginning with = gives 0", R"(<fields><field name="V" total="=x"/></fields>)", R"(<R V="2"/>)",
            "2;0", "V" },
    };
    for (const auto& c : cases) {
        // A case without attributes has nothing to show and is passed over. The totaltypes setting
        // belongs on the metadata element, which Inline writes itself, so it gets its own packet
        // after the loop.
        if (!*c.Attrs)
            continue;
        TPacket p(Inline(c.Meta, c.Rows));
        std::string got;
        for (int i = 0; i < p.Processor.Rows->Count(); ++i) {
            std::string row;
            for (const std::string& a : { std::string(c.Attrs) }) {
                size_t start = 0;
                for (;;) {
                    const size_t comma = a.find(',', start);
                    // For the last name comma is npos, and the huge length that results makes
                    // substr take the rest of the text. "N,V" gives "N" with start 0 and comma 1,
                    // then "V" with start 2.
                    const String v = p.Row(i)->GetAttribute(U(a.substr(start, comma - start)));
                    // start is 0 for the first name alone, so the bar appears between values and
                    // not before them.
                    row += (start ? "|" : "") + plat::StringToUTF8(v);
                    if (comma == std::string::npos)
                        break;
                    start = comma + 1;
                }
            }
            got += (i ? ";" : "") + row;
        }
        EXPECT_EQ(got, c.Expected) << c.Name;
    }
    // "totaltypes": only rows of that TYPE count, the totals still end the
    // packet; "avg" of a group without counted rows is 0.
    TPacket types(U(R"(<datapacket><metadata totaltypes="A" group="G"><fields><field name="G"/><field name="V" total="sum" total2="avg"/></fields></metadata>)"
                    R"(<rowdata><R G="1" TYPE="A" V="2"/><R G="1" TYPE="B" V="5"/><R G="2" TYPE="B" V="1"/></rowdata></datapacket>)"));
    TQzXMLNode* rows = types.Processor.Rows;
    // Rows 0 and 1 are group 1, rows 2 and 3 its totals, row 4 is group 2, and rows 5 and 6 its
    // totals. The B row with 5 is left out of both figures of group 1, so the average is 2 / 1 and
    // not 7 / 2.
    ASSERT_EQ(rows->Count(), 7);
    EXPECT_EQ(rows->GetNode(2)->GetAttribute(u"V"), u"2");
    EXPECT_EQ(rows->GetNode(3)->GetAttribute(u"V"), u"2");
    EXPECT_EQ(rows->GetNode(5)->GetAttribute(u"V"), u"0");
    EXPECT_EQ(rows->GetNode(6)->GetAttribute(u"V"), u"0");
    EXPECT_EQ(rows->GetNode(6)->GetAttribute(u"class"), u"total2");
    // Grand totals over every group.
    TPacket all(U(R"(<datapacket><metadata group="G" alltotals="true"><fields><field name="G"/><field name="V" total="sum"/></fields></metadata>)"
                  R"(<rowdata><R G="1" V="2"/><R G="2" V="5"/></rowdata></datapacket>)"));
    // The grand total comes after the last group's own total, which would be 5. Its class differs
    // from the "total" of a group, so the two can be told apart.
    TQzXMLNode* last = all.Row(all.Processor.Rows->Count() - 1);
    EXPECT_EQ(last->GetAttribute(u"class"), u"total_all");
    EXPECT_EQ(last->GetAttribute(u"V"), u"7");
    // The name is found without regard to case, "v" for field V. Once the packet is processed, the
    // object answers for all rows, 2 + 5, and not for the last group.
    EXPECT_EQ(all.Processor.Totals->Totals(u"v", u"sum"), 7);
}

TEST(CrossTables, ByValuesAndByRange)
{
    // Two years and four quarters: F0..F7, captioned year|quarter; a
    // missing combination leaves its cell empty and counts 0.
    TPacket v(U(R"(<datapacket><metadata transform="YEAR,QUARTER"><fields><field name="SHOP"/>)"
                R"(<field name="*" total="sum"/></fields></metadata><rowdata>)"
                R"(<R SHOP="A" YEAR="2024" QUARTER="Q1" VALUE="1"/><R SHOP="A" YEAR="2024" QUARTER="Q2" VALUE="2"/>)"
                R"(<R SHOP="A" YEAR="2025" QUARTER="Q4" VALUE="4"/><R SHOP="B" YEAR="2024" QUARTER="Q3" VALUE="8"/>)"
                R"(<R SHOP="B" YEAR="2025" QUARTER="Q1" VALUE="16"/></rowdata></datapacket>)"));
    // The columns are sorted by value and not by first appearance: Q4 occurs in the rows before
    // Q3, yet comes after it here. The column number is the year's index times four plus the
    // quarter's index, so 2025|Q4 is 1 * 4 + 3 = F7. 2024|Q4 gets its column although no row has
    // it.
    TQzXMLNode* fields = v.Processor.Fields;
    String captions;
    for (int i = 0; i < fields->Count(); ++i)
        captions += fields->GetNode(i)->GetAttribute(u"name") + u"=" + fields->GetNode(i)->GetAttribute(u"caption") + u";";
    EXPECT_EQ(captions, u"SHOP=;F0=2024|Q1;F1=2024|Q2;F2=2024|Q3;F3=2024|Q4;F4=2025|Q1;F5=2025|Q2;F6=2025|Q3;F7=2025|Q4;FTOTAL=;");
    // One row per shop.
    ASSERT_GE(v.Processor.Rows->Count(), 2);
    EXPECT_EQ(v.Row(0)->GetAttribute(u"F0"), u"1");
    EXPECT_EQ(v.Row(0)->GetAttribute(u"F2"), u"");
    EXPECT_EQ(v.Row(0)->GetAttribute(u"F7"), u"4");
    // Shop A has 1 + 2 + 4 = 7 across its columns, and shop B below has 8 + 16 = 24.
    EXPECT_EQ(v.Row(0)->GetAttribute(u"FTOTAL"), u"7");
    EXPECT_EQ(v.Row(1)->GetAttribute(u"FTOTAL"), u"24");

    TPacket r(U(R"(<datapacket><metadata transform="1-12"><fields><field name="ITEM"/><field name="*" total="sum"/></fields></metadata><rowdata>)"
                R"(<R ITEM="pen" FIELD="1" VALUE="3"/><R ITEM="pen" FIELD="12" VALUE="4"/><R ITEM="ink" FIELD="6" VALUE="5"/></rowdata></datapacket>)"));
    TQzXMLNode* rf = r.Processor.Fields;
    // In the range form the column takes its number from FIELD itself, so numbering begins at F1.
    // The form by values begins at F0.
    EXPECT_EQ(rf->Count(), 14); // ITEM, F1..F12, FTOTAL
    EXPECT_EQ(rf->GetNode(1)->GetAttribute(u"name"), u"F1");
    EXPECT_EQ(rf->GetNode(12)->GetAttribute(u"caption"), u"12");
    EXPECT_EQ(r.Row(0)->GetAttribute(u"F12"), u"4");
    EXPECT_EQ(r.Row(0)->GetAttribute(u"FTOTAL"), u"7");
    EXPECT_EQ(r.Row(1)->GetAttribute(u"F6"), u"5");
    // The bounds of a range have to be numbers. The conversion error is passed on and leaves the
    // TPacket constructor, so a mistyped transform is not taken for an empty table.
    EXPECT_THROW(TPacket(u"<datapacket><metadata transform=\"a-b\"><fields><field name=\"*\"/></fields></metadata>"
                         u"<rowdata><R/></rowdata></datapacket>"),
        plat::EConvertError);
}

// --- HTML --------------------------------------------------------------------------

String Render(const String& Template)
{
    // Called on each render, so a test also works when it is run alone or in another order.
    QzReportsEnsureStarted();
    auto doc = TQzReportDocument::CreatefromString(Template);
    TQzDatabaseAdapter adapter(Sales());
    // Has to be set before Render, which is when the packets run their queries. Templates with
    // inline rows go the same way and leave the database unused.
    doc->SQLAdapter = &adapter;
    return doc->Render();
}

// Reads in binary mode, so line ends count in the comparison. If the file cannot be opened the
// result is an empty string, and ExpectGolden then reports a difference for any output that is not
// empty.
std::string Golden(const std::string& Name)
{
    std::ifstream f(std::string(QZ_TEST_DATA) + "/reports/html/" + Name, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Writes the golden file when QZ_UPDATE_GOLDEN is set (then check it by
// eye), else compares with it.
void ExpectGolden(const std::string& Name, const String& Html)
{
    const std::string html = plat::StringToUTF8(Html);
    // The variable's presence counts and not its value; setting it to 0 also writes the files.
    if (std::getenv("QZ_UPDATE_GOLDEN")) {
        std::ofstream(std::string(QZ_TEST_DATA) + "/reports/html/" + Name, std::ios::binary) << html;
        // Nothing is compared after writing, so a run in this mode passes whatever the output was.
        return;
    }
    EXPECT_EQ(html, Golden(Name)) << Name;
}

// The limit of 8 leaves two orders in each region, for example 4 and 8 in R0, which keeps the
// golden file short enough to read. The less-than sign of the query is written as an entity
// because the SQL is part of the markup. The two captions beginning with "Order|" share an upper
// header cell.
TEST(PacketHTML, GroupedTableWithTotals)
{
    ExpectGolden("grouped.html", Render(uR"(<datapacket class="sales"><metadata group="REGION" alltotals="true">
<fields><field name="REGION" caption="Region" total="Total"/><field name="ID" caption="Order|No."/>
<field name="QTY" caption="Order|Qty" total="sum"/><field name="AMOUNT" caption="Amount" type="float" format="#,0.00" total="sum"/></fields>
<sql>select region, id, qty, amount from sales where id &lt;= 8 order by region, id</sql></metadata></datapacket>)"));
}

// Two years and two quarters make four columns under two header rows. 2025|Q2 has no row, so the
// golden file also covers a column without values.
TEST(PacketHTML, CrossTableWithSpanningHeaders)
{
    ExpectGolden("cross.html", Render(uR"(<datapacket><metadata transform="YEAR,QUARTER">
<fields><field name="SHOP" caption="Shop" total="Total"/><field name="*" total="sum" format="0.0"/></fields></metadata><rowdata>
<R SHOP="A" YEAR="2024" QUARTER="Q1" VALUE="1"/><R SHOP="A" YEAR="2024" QUARTER="Q2" VALUE="2"/>
<R SHOP="B" YEAR="2025" QUARTER="Q1" VALUE="16"/></rowdata></datapacket>)"));
}

TEST(PacketHTML, ValuesAreEscapedWhereTheyLand)
{
    // The entities in the template are undone when it is parsed, so field A really holds a script
    // tag at rendering time and has to be escaped again. B is put by its own template into an
    // attribute, and its value contains both kinds of quotes.
    const String html = Render(uR"(<datapacket><metadata><fields><field name="A"/><field name="B" template="&lt;a title='@B@'&gt;#&lt;/a&gt;"/>
<field name="C" caption="&lt;i&gt;C&lt;/i&gt;"/></fields></metadata><rowdata>
<R A="&lt;script&gt;alert(1)&lt;/script&gt;" B="x&quot;' onmouseover='y" C="1"/></rowdata></datapacket>)");
    EXPECT_EQ(html.find(u"<script>"), String::npos) << plat::StringToUTF8(html);
    // The value must still be shown as text. The check before this one would also pass if the
    // value had been dropped.
    EXPECT_NE(html.find(u"&lt;script&gt;alert(1)&lt;/script&gt;"), String::npos) << plat::StringToUTF8(html);
    // The value stays inside the attribute it was put in.
    EXPECT_EQ(html.find(u"onmouseover=\""), String::npos) << plat::StringToUTF8(html);
    // The attribute is written in double quotes, so the double quote in the value becomes an
    // entity, while the apostrophes can stay as they are.
    EXPECT_NE(html.find(u"title=\"x&quot;' onmouseover='y\""), String::npos) << plat::StringToUTF8(html);
}

// Worked values: 0.5 of a day under "mmm" is 720 minutes, and "hhh" keeps 25 hours instead of
// showing 1. rowspan="*" joins the two equal x cells and stops at y. fieldindex starts at 0, so
// the first caption is #1. A caption without a second level spans both header rows, as Total does.
TEST(PacketHTML, PartCases)
{
    // Contains is a literal piece of the output, so it also fixes the order of the attributes,
    // such as colspan before field and field before rowspan.
    struct {
        const char* Name;
        const char* Packet;
        const char* Contains;
    } cases[] = {
        { "a two-level header", R"(<metadata><fields><field name="A" caption="Year|Q1"/><field name="B" caption="Year|Q2"/><field name="T" caption="Total"/></fields></metadata><rowdata><R A="1"/></rowdata>)",
            R"(<tr><th colspan="2" field="A">Year</th><th field="T" rowspan="2">Total</th></tr>)" },
        { "the second header row", R"(<metadata><fields><field name="A" caption="Year|Q1"/><field name="B" caption="Year|Q2"/><field name="T" caption="Total"/></fields></metadata><rowdata><R A="1"/></rowdata>)",
            R"(<tr><th field="A">Q1</th><th field="B">Q2</th></tr>)" },
        { "captions by expression", R"~(<metadata><fields><field name="A" caption="='#' + IntToStr(fieldindex + 1)"/></fields></metadata><rowdata><R A="1"/></rowdata>)~",
            R"(<th field="A">#1</th>)" },
        { "merged cells", R"(<metadata><fields><field name="A" rowspan="*"/></fields></metadata><rowdata><R A="x"/><R A="x"/><R A="y"/></rowdata>)",
            R"(<td field="A" rowspan="2">x</td></tr>)" },
        { "an empty value shown", R"(<metadata><fields><field name="A" empty="-" format="0.00"/></fields></metadata><rowdata><R A="0"/></rowdata>)",
            R"(<td field="A">-</td>)" },
        { "minutes", R"(<metadata><fields><field name="A" format="mmm"/></fields></metadata><rowdata><R A="0.5"/></rowdata>)",
            R"(<td field="A">720</td>)" },
        { "hours past a day", R"(<metadata><fields><field name="A" format="hhh:nn:ss"/></fields></metadata><rowdata><R A="25:30:00"/></rowdata>)",
            R"(<td field="A">25:30:00</td>)" },
        { "a colour", R"(<metadata><fields><field name="A" class="c" background="#ff0000"/></fields></metadata><rowdata><R A="1"/></rowdata>)",
            R"(<td bgcolor="#ff0000" class="c" field="A">1</td>)" },
        { "no colour", R"(<metadata><fields><field name="A" background=""/></fields></metadata><rowdata><R A="1"/></rowdata>)",
            R"(<td field="A">1</td>)" },
        { "group headers", R"(<metadata group="G"><fields><field name="G"/><field name="A"/><field name="B"/></fields></metadata><rowdata><R G="g1" A="1"/><R G="g1" A="2"/></rowdata>)",
            R"(<tr class="group"><td>g1</td><td colspan="2">1</td></tr><tr a="1")" },
    };
    for (const auto& c : cases) {
        const String html = Render(u"<datapacket>" + U(c.Packet) + u"</datapacket>");
        EXPECT_NE(html.find(U(c.Contains)), String::npos) << c.Name << "\n" << plat::StringToUTF8(html);
    }
    // Nothing written, the name still registered.
    auto doc = TQzReportDocument::CreatefromString(
        u"<p><datapacket name=\"p\" visible=\"false\"><metadata/><rowdata><R A=\"1\"/></rowdata></datapacket></p>");
    // The paragraph around the packet remains, so hiding affects the packet's own output and
    // nothing next to it.
    EXPECT_EQ(doc->Render(), u"<p></p>");
    ASSERT_NE(doc->FindVariable(u"p"), nullptr);
    // With hideempty a packet without rows leaves no trace, not even an empty table or its header.
    EXPECT_EQ(Render(u"<datapacket hideempty=\"true\"><metadata/><rowdata/></datapacket>"), u"");
}

TEST(PacketHTML, ExpressionsAndScriptsReadTheTotalsByFunctionAndByObject)
{
    // The document is built here and not through Render, because ReportContext is read after
    // rendering. The rows are inline, so no adapter is needed.
    QzReportsEnsureStarted();
    auto doc = TQzReportDocument::CreatefromString(uR"~(<datapacket><metadata><fields>
        <field name="A" total="sum" class="='s' + FloatToStr(totals('A', 'sum'))"/>
        <field name="B" class="='m' + FloatToStr(totals.Totals('a', 'max')) + 'c' + FloatToStr(totals.Totals('A', 'count(*)'))"/>
        </fields><script>function aftertotals; begin report.ReportContext.SetAttr('seen', FloatToStr(totals.Totals('A', 'avg'))); end;</script>
        </metadata><rowdata><R A="2" B="x"/><R A="5" B="y"/></rowdata></datapacket>)~");
    const String html = doc->Render();
    // 2 + 5 = 7 comes from the function, and below it the maximum 5 and the count 2 come from the
    // object. A and a name the same field. Field B holds text and still can show figures of A.
    EXPECT_NE(html.find(u"class=\"s7\""), String::npos) << plat::StringToUTF8(html);
    EXPECT_NE(html.find(u"class=\"m5c2\""), String::npos) << plat::StringToUTF8(html);
    // The script's aftertotals ran once the figures were complete: (2 + 5) / 2 = 3.5.
    EXPECT_EQ(doc->ReportContext->GetAttribute(u"seen"), u"3.5");
}

// The :r in the detail query takes its value from field R of the master row, so the query runs
// again for R0, R1 and R2 and gives the ids 4 and 8, 1 and 5, 2 and 6.
TEST(PacketHTML, DetailPacketsUnderEachMasterRow)
{
    const String html = Render(uR"(<datapacket><metadata><fields><field name="R"/></fields></metadata>
<rowdata><R R="R0"/><R R="R1"/><R R="R2"/></rowdata>
<detail><metadata><fields><field name="ID"/></fields><sql>select id from sales where region = :r order by id limit 2</sql></metadata></detail></datapacket>)");
    // The angle brackets make a cell match as a whole, so 4 is not found inside a longer number.
    for (const char16_t* id : { u">4<", u">8<", u">1<", u">5<", u">2<", u">6<" })
        EXPECT_NE(html.find(id), String::npos) << plat::StringToUTF8(html);
    // The first detail id of R1 lies between R1 and R2, which shows that details follow their own
    // master row and are not gathered at the end.
    EXPECT_LT(html.find(u">R1<"), html.find(u">1<"));
    EXPECT_LT(html.find(u">1<"), html.find(u">R2<"));
}

} // namespace
