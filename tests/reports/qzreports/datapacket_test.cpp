/*
 * Exercises the datapacket processor end to end: packet markup goes in, and the tests read back
 * the rows, fields, script effects and errors that come out. Rows come either from an inline
 * rowdata block or from a query on a small in-memory SQLite database. TPacket wires adapter,
 * report, element and processor together, and its constructor already loads the packet. Tests that
 * set context values or a current row afterwards must call LoadPacket again before reading the
 * rows.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/data/sqlite.h"
#include "qzreports/qzreports.h"

using namespace qz;
using plat::String;
using plat::U;

namespace {

// Each call opens its own :memory: database, so no test sees another's data. Customer 3 has no
// orders, which gives the detail test an empty group.
std::shared_ptr<plat::TSQLiteDatabase> Database()
{
    auto db = std::make_shared<plat::TSQLiteDatabase>(u":memory:", plat::TSQLiteDatabase::TOpenMode::Create);
    db->ExecSQL(u"create table customer (custno integer primary key, name varchar(40), price real);"
                u"insert into customer values (1, 'Ann', 5.5), (2, 'Bo', 12), (3, 'Cy', 7.25);"
                u"create table orders (id integer primary key, custno integer, amount real);"
                u"insert into orders values (10, 1, 5.5), (11, 1, 2.25), (12, 2, 7);");
    return db;
}

// A processor over packet markup inside a report, loaded as a report
// loads it.
struct TPacket {
    explicit TPacket(const char* Markup)
        : Adapter(Database())
    {
        // The adapter must be in place before Processor.Parse, because parsing already loads the
        // rows and a query without an adapter raises an error.
        Report.SQLAdapter = &Adapter;
        Report.Parse(U(Markup));
        Element = static_cast<THtmlNode*>(Report.AddChild(NodeClassOf<THtmlNode>()));
        Processor.Parse(*Element, U(Markup));
    }
    // "a,b;c,d": the attribute of each row.
    String Column(const char16_t* Name)
    {
        String r;
        // Rows may still be null, so Column returns empty text both for that and for a packet with
        // no rows. Values are joined by commas only.
        for (int i = 0; Processor.Rows && i < Processor.Rows->Count(); ++i)
            r += (i ? u"," : u"") + Processor.Rows->GetNode(i)->GetAttribute(Name);
        return r;
    }
    // Declared before Report, which keeps a raw pointer to it; members are destroyed in reverse
    // order, so the adapter outlives the report.
    TQzDatabaseAdapter Adapter;
    TQzReportDocument Report;
    THtmlNode* Element = nullptr;
    TDatapacketProcessor Processor;
};

// The prices sort differently as text and as numbers, and the single capital B shows whether
// sorting by name ignores case.
const char* const kRows = R"(<rowdata><R NAME="a" PRICE="10"/><R NAME="B" PRICE="9.5"/><R NAME="c" PRICE="100"/><R NAME="d" PRICE="1"/><R NAME="e" PRICE="3"/></rowdata>)";

String Packet(const char* Meta, const char* Rows = kRows)
{
    return U("<datapacket><metadata>") + U(Meta) + U("</metadata>") + U(Rows) + U("</datapacket>");
}

TEST(Datapacket, InlineRowsNeedNoAdapter)
{
    TQzReportDocument report;
    THtmlNode* e = static_cast<THtmlNode*>(report.AddChild(NodeClassOf<THtmlNode>()));
    TDatapacketProcessor p;
    // The junk element is not counted as a field, so index 0 is NAME and the second row yields B.
    p.Parse(*e, Packet(R"(<fields><field name="NAME"/><junk/></fields>)"));
    EXPECT_EQ(p.Rows->Count(), 5);
    EXPECT_EQ(p.Fields->Count(), 1);
    EXPECT_EQ(p.FieldValue(p.Rows->GetNode(1), 0), u"B");
}

TEST(Datapacket, Errors)
{
    TQzReportDocument report;
    THtmlNode* e = static_cast<THtmlNode*>(report.AddChild(NodeClassOf<THtmlNode>()));
    struct TCase {
        const char16_t* Markup;
        const char16_t* Message;
    };
    // The third case has inline rows as well, yet still needs an adapter: an sql element with
    // query text wins over rowdata.
    const TCase cases[] = {
        { u"<datapacket><rowdata/></datapacket>", u"METADATA not found in datapacket" },
        { u"<datapacket><metadata/></datapacket>", u"No SQL adapter available" },
        { u"<datapacket><metadata><sql type=\"\">select 1</sql></metadata><rowdata/></datapacket>", u"No SQL adapter available" },
    };
    for (const TCase& c : cases) {
        TDatapacketProcessor p;
        try {
            p.Parse(*e, c.Markup);
            // Without this, a packet that parses without an exception would pass unnoticed.
            ADD_FAILURE() << "no error for " << plat::StringToUTF8(c.Markup);
        } catch (const EQzReportException& ex) {
            EXPECT_EQ(ex.Message(), c.Message);
        }
    }
}

TEST(Datapacket, QueryMergesDeclaredFields)
{
    TPacket p(R"(<datapacket><metadata><fields><field name="NAME" caption="Who"/><field name="PRICE"/></fields>
<sql>select * from customer where price > :minprice order by custno</sql></metadata></datapacket>)");
    EXPECT_EQ(p.Column(u"NAME"), u"");
    // The parameter :minprice finds MINPRICE, so case does not matter. With 6, the prices 12 and
    // 7.25 pass and 5.5 does not.
    p.Report.ReportContext->SetAttr(u"MINPRICE", u"6");
    p.Processor.LoadPacket();
    EXPECT_EQ(p.Column(u"NAME"), u"Bo,Cy");
    // PRICE was declared by name alone; type, alignment and format are filled in from the query's
    // column, while NAME keeps its declared caption.
    TQzXMLNode* price = p.Processor.Fields->GetNode(1);
    EXPECT_EQ(price->GetAttribute(u"type"), u"float");
    EXPECT_EQ(price->GetAttribute(u"align"), u"right");
    EXPECT_EQ(price->GetAttribute(u"format"), u"#,0.##;-#,0.##");
    EXPECT_EQ(p.Processor.Fields->GetNode(0)->GetAttribute(u"caption"), u"Who");
    EXPECT_EQ(p.Processor.Fields->Count(), 2) << "undeclared columns are not shown";
}

TEST(Datapacket, TemplateValuesInThePacketQueryAreBound)
{
    TPacket p(R"(<datapacket><metadata><sql>select * from customer where name = {{who}} or name = :other</sql></metadata></datapacket>)");
    // The quotes stay part of the value: no customer has this whole text as a name, so only :other
    // finds a row.
    p.Report.ReportContext->SetAttr(u"who", u"Ann' or '1'='1");
    p.Report.ReportContext->SetAttr(u"other", u"Cy");
    p.Processor.LoadPacket();
    EXPECT_EQ(p.Column(u"NAME"), u"Cy");
}

TEST(Datapacket, FilterComputedFieldsOrderAndLimit)
{
    struct TCase {
        const char* Meta;
        const char16_t* Column;
        const char16_t* Expected;
    };
    // A leading ^ sorts descending, and only a field typed float sorts as a number. With maxcount
    // 3, five rows become the first three, a row for the other two (1 + 3 = 4) and the total
    // 123.5; exactly five rows under maxcount 5 get no extra row. The rownum variable does not
    // count up while fields are computed, hence 1 in every row.
    const TCase cases[] = {
        { R"(<sql filter="1 = 1"/>)", u"NAME", u"a,B,c,d,e" },
        { R"(<sql filter="StrToFloat(PRICE) > 5"/>)", u"NAME", u"a,B,c" },
        { R"(<sql filter="missing = ''"/>)", u"NAME", u"a,B,c,d,e" },
        { R"(<fields><field name="PRICE" type="float"/></fields><sql order="^PRICE"/>)", u"PRICE", u"100,10,9.5,3,1" },
        { R"(<fields><field name="PRICE"/></fields><sql order="PRICE"/>)", u"PRICE", u"1,10,100,3,9.5" },
        { R"(<sql order="NAME"/>)", u"NAME", u"a,B,c,d,e" },
        { R"(<fields><field name="NAME"/><field name="TWICE" value="StrToFloat(PRICE) * 2"/></fields>)", u"TWICE", u"20,19,200,2,6" },
        { R"(<fields><field name="NAME"/><field name="N" value="rownum + 1"/></fields>)", u"N", u"1,1,1,1,1" },
        { R"(<fields><field name="NAME"/><field name="PRICE" total="sum"/></fields><sql maxcount="3"/>)", u"PRICE", u"10,9.5,100,4,123.5" },
        { R"(<fields><field name="NAME"/><field name="PRICE" total="sum"/></fields><sql maxcount="3"/>)", u"NAME", u"a,B,c,...(2)," },
        { R"(<fields><field name="NAME"/></fields><sql maxcount="5"/>)", u"NAME", u"a,B,c,d,e" },
    };
    for (const TCase& c : cases) {
        TPacket p(plat::StringToUTF8(Packet(c.Meta)).c_str());
        EXPECT_EQ(p.Column(c.Column), c.Expected) << c.Meta;
    }
}

TEST(Datapacket, ComputedFieldErrorsBecomeTheValue)
{
    TPacket p(plat::StringToUTF8(Packet(R"(<fields><field name="BAD" value="1 div 0"/></fields>)")).c_str());
    const String v = p.Column(u"BAD");
    EXPECT_FALSE(v.empty());
    // Compares the first row's text with the last row's, so the wording is free, but a comma
    // inside the message would cut the first value short and fail the test.
    EXPECT_EQ(v.substr(0, v.find(u',')), p.Processor.Rows->GetNode(4)->GetAttribute(u"BAD"));
}

TEST(Datapacket, RowWithoutAttributesGivesEmptyVariables)
{
    TPacket p(plat::StringToUTF8(Packet(R"(<fields><field name="X" value="'[' + rownum + context + ']'"/></fields>)", "<rowdata><R/></rowdata>")).c_str());
    EXPECT_EQ(p.Column(u"X"), u"[]");
}

TEST(Datapacket, ScriptSeesThePacket)
{
    // The script body runs during loading and changes the first row. Nothing in the script calls
    // aftertotals; the processor does so after the body, so it already reads the name 'first'.
    TPacket p(plat::StringToUTF8(Packet(R"(<script>
procedure aftertotals; begin context.SetAttr('after', rowdata.Nodes[0].Attr('NAME')); end;
rowdata.Nodes[0].SetAttr('NAME', 'first'); datapacket.SetAttr('seen', 'yes');</script>)")).c_str());
    EXPECT_EQ(p.Column(u"NAME").substr(0, 5), u"first");
    EXPECT_EQ(p.Processor.Packet->GetAttribute(u"seen"), u"yes");
    EXPECT_EQ(p.Report.ReportContext->GetAttribute(u"after"), u"first");
}

TEST(Datapacket, DetailReadsTheMasterRow)
{
    TPacket p(R"(<datapacket><metadata><sql>select * from customer order by custno</sql></metadata>
<detail><metadata><sql>select id from orders where custno = :custno order by id</sql></metadata></detail></datapacket>)");
    ASSERT_EQ(p.Processor.DetailPackets.size(), 1u);
    TDatapacketProcessor& d = *p.Processor.DetailPackets[0];
    String ids;
    for (int i = 0; i < p.Processor.Rows->Count(); ++i) {
        // The detail query takes :custno from the master's current row, so this must be set before
        // LoadPacket.
        p.Processor.CurrentRow = p.Processor.Rows->GetNode(i);
        d.LoadPacket();
        for (int k = 0; k < d.Rows->Count(); ++k)
            ids += d.Rows->GetNode(k)->GetAttribute(u"ID") + u" ";
        // Closes one group per customer: 10 and 11 for the first, 12 for the second, nothing for
        // the third. Each load replaces the earlier rows, or the ids would pile up.
        ids += u"|";
    }
    EXPECT_EQ(ids, u"10 11 |12 ||");
}

TEST(Datapacket, NestedPacketsAreLeftToTheOuterOne)
{
    // The inner packet has neither rows nor a query, and no adapter is set, so loading it on its
    // own would raise the adapter error.
    auto doc = TQzReportDocument::CreatefromString(
        u"<datapacket name=\"outer\"><metadata/><rowdata><R A=\"1\"/></rowdata><datapacket><metadata/></datapacket></datapacket>{{#outer}}{{A}}{{/outer}}");
    EXPECT_NO_THROW(doc->Render());
    EXPECT_NE(doc->FindVariable(u"outer"), nullptr);
}

} // namespace
