// A report value reaches a query only as a bound parameter, wherever the
// template puts it: in a report object, a data packet, a chart or an object
// loaded on demand, expanded with the whole template or not. Payloads run
// against a file copy of the sample shop; each must leave the result set
// and the database as they were.

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "platform/data/sqlite.h"
#include "qzcanvasdx/dxunit.h"
#include "qz_test_data.h"
#include "qzreports/qzreports.h"
#include "qzutils/textfiles.h"

using namespace qz;
using plat::String;
using plat::U;

namespace {

namespace fs = std::filesystem;

class ShopCopy : public ::testing::Test {
protected:
    void SetUp() override
    {
        QzCanvasDXEnsureStarted();
        QzReportsEnsureStarted();
        Dir = fs::temp_directory_path() / ("qz_inject_" + std::to_string(getpid()));
        fs::create_directories(Dir);
        File = plat::UTF8ToString((Dir / "shop.db").string());
        {
            plat::TSQLiteDatabase make(File, plat::TSQLiteDatabase::TOpenMode::Create);
            make.ExecSQL(plat::UTF8ToString(FileToRawString(U(QZ_TEST_DATA "/../../samples/reports/invoice/shop.sql"))));
        }
        DB = std::make_shared<plat::TSQLiteDatabase>(File);
    }
    void TearDown() override
    {
        DB.reset();
        fs::remove_all(Dir);
    }

    // Every table's rows and the schema, as one text.
    String Contents()
    {
        TQzDatabaseAdapter a(DB);
        String all;
        for (const char16_t* q : { u"select group_concat(sql, ';') from sqlite_master",
                 u"select group_concat(custno || name || street || city) from customer",
                 u"select group_concat(code || title || price) from product",
                 u"select group_concat(invno || custno || issued || due) from invoice",
                 u"select group_concat(invno || pos || code || qty) from line" })
            all += a.Select(q, {}) + u"\n";
        return all;
    }

    String Render(const char* Template, const String& Who, String* Later = nullptr)
    {
        TQzDatabaseAdapter adapter(DB);
        auto report = TQzReportDocument::CreatefromString(U(Template));
        report->SQLAdapter = &adapter;
        report->ReportContext->SetAttr(u"who", Who);
        report->ReportContext->SetAttr(u"invoice", Who);
        const String html = report->Render();
        if (Later)
            *Later = report->ProcessTemplate(u"{{#later()}}{{N}}{{/later()}}");
        return html;
    }

    fs::path Dir;
    String File;
    std::shared_ptr<plat::TSQLiteDatabase> DB;
};

// Each part of a report that runs a query, the value written bare, in
// quotes, raw ("{{{ }}}") and through a template function.
const char* const kEveryQuery = R"(<report-objects>
<object name="first" sql="select count(*) as n from customer where custno = {{who}}"/>
<object name="quoted" sql="select count(*) as n from customer where name = 'Fjord & Field {{who}}'"/>
</report-objects>
<p>first {{first.N}} quoted {{quoted.N}}</p>
<datapacket class="bare"><metadata><fields><field name="NAME"/></fields>
<sql>select name from customer where custno = {{who}} -- {{who}}
</sql></metadata></datapacket>
<datapacket class="quoted"><metadata><fields><field name="STREET"/></fields>
<sql>select street from customer where custno = '{{who}}' /* {{{who}}} */</sql></metadata></datapacket>
<datapacket class="function"><metadata><fields><field name="CITY"/></fields>
<sql>select city from customer where custno = {{#trim}} {{who}} {{/trim}}</sql></metadata></datapacket>
<chart width="300" height="120"><sql>select title, price from product where exists (select 1 from customer where custno = {{{who}}})</sql>
<series><s type="bar" name="P" x="title" y="price"/></series></chart>
<report-objects><object name="later" sql="select count(*) as n from customer where custno = {{who}}"/></report-objects>)";

TEST_F(ShopCopy, EveryQueryOfAReportBindsItsValues)
{
    const String before = Contents();
    String later;
    const String good = Render(kEveryQuery, u"1", &later);
    for (const char16_t* part : { u"first 1 quoted 0", u"Fjord &amp; Field Ltd", u"Strandgata 12", u"5013 Bergen" })
        EXPECT_NE(good.find(part), String::npos) << plat::StringToUTF8(part) << "\n" << plat::StringToUTF8(good);
    EXPECT_NE(good.find(u"class=\"bar-face\""), String::npos);
    EXPECT_EQ(later, u"1");
    // The string is bound whole, the value within it.
    EXPECT_NE(Render(kEveryQuery, u"Ltd").find(u"quoted 1"), String::npos);

    for (const char16_t* payload : { u"1 or 1=1", u"0 union select group_concat(sql) from sqlite_master",
             u"1; drop table customer", u"1' or '1'='1", u"1 -- ", u"1 /*", u"1\" or \"1\"=\"1", u"Ltd' or 'a'='a",
             u"1)) or ((1=1", u"\uE0001\uE001" }) {
        SCOPED_TRACE(plat::StringToUTF8(payload));
        const String html = Render(kEveryQuery, payload, &later);
        EXPECT_NE(html.find(u"first 0 quoted 0"), String::npos) << plat::StringToUTF8(html);
        for (const char16_t* leaked : { u"Fjord", u"M\u00fcller", u"Strandgata", u"Bergen", u"CREATE", u"bar-face" })
            EXPECT_EQ(html.find(leaked), String::npos) << plat::StringToUTF8(leaked);
        EXPECT_EQ(later, u"0");
        EXPECT_EQ(Contents(), before);
    }
}

TEST_F(ShopCopy, TheSampleInvoiceChartIsBound)
{
    // The invoice's own chart, alone: the invoice's other parts need a
    // real invoice number.
    const String text = FileToString(U(QZ_TEST_DATA "/../../samples/reports/invoice/invoice.html"));
    const size_t from = text.find(u"<chart width=\"640\" height=\"240\"");
    const size_t to = text.find(u"</chart>", from);
    ASSERT_NE(to, String::npos);
    const std::string chart = plat::StringToUTF8(text.substr(from, to + 8 - from));
    const auto bars = [&](const char16_t* Number) {
        const String html = Render(chart.c_str(), Number);
        size_t n = 0;
        for (size_t at = 0; (at = html.find(u"class=\"bar-face\"", at)) != String::npos; ++at)
            ++n;
        return n;
    };
    EXPECT_EQ(bars(u"1001"), 4u);
    EXPECT_EQ(bars(u"1002"), 2u);
    const String before = Contents();
    // Spliced, these would show the six lines of both invoices.
    EXPECT_EQ(bars(u"1001 or 1=1"), 0u);
    EXPECT_EQ(bars(u"0 union select title, 1 from product"), 0u);
    EXPECT_EQ(Contents(), before);
}

// A row template's values are data of the database itself: a chart in a
// row binds them as well (a customer named as a payload finds only itself).
TEST_F(ShopCopy, ChartsInPacketRowsBindTheRowValues)
{
    const char* const rows = R"(<datapacket><metadata><fields><field name="NAME"/></fields>
<sql>select name from customer order by custno</sql></metadata>
<template-row custom="true"><tr><td><chart width="200" height="100"><sql>select c.name, l.qty from line l join invoice i on i.invno = l.invno join customer c on c.custno = i.custno where c.name = {{NAME}}</sql>
<series><s type="bar" name="Q" x="name" y="qty"/></series></chart></td></tr></template-row></datapacket>)";
    const auto bars = [&] {
        const String html = Render(rows, u"");
        size_t n = 0;
        for (size_t at = 0; (at = html.find(u"class=\"bar-face\"", at)) != String::npos; ++at)
            ++n;
        return n;
    };
    EXPECT_EQ(bars(), 6u) << "four lines of the first customer, two of the second";
    plat::TSQLiteDatabase(File, plat::TSQLiteDatabase::TOpenMode::ReadWrite)
        .ExecSQL(u"update customer set name = ''''' or 1=1' where custno = 2");
    EXPECT_EQ(bars(), 6u) << "spliced, the second row's chart would show all six lines";
}

// A query's row filter is an expression: a value in it is a string of the
// expression, quoted by the template or not.
TEST_F(ShopCopy, RowFiltersTakeValuesAsStrings)
{
    const char* const filtered = R"x(<datapacket><metadata><fields><field name="NAME"/></fields>
<sql filter="(CITY = '{{who}}') or (NAME = {{who}}) (* {{who}} *)">select name, city from customer</sql></metadata></datapacket>)x";
    const String city = Render(filtered, u"5013 Bergen");
    EXPECT_NE(city.find(u"Fjord"), String::npos) << plat::StringToUTF8(city);
    EXPECT_EQ(city.find(u"M\u00fcller"), String::npos);
    EXPECT_NE(Render(filtered, u"M\u00fcller <B\u00fcrobedarf>").find(u"M\u00fcller"), String::npos);
    for (const char16_t* payload : { u"x' or 'a'='a", u"x'' or 1=1 or ''", u"1 or 1=1", u"x' or true or '" }) {
        const String html = Render(filtered, payload);
        EXPECT_EQ(html.find(u"Fjord"), String::npos) << plat::StringToUTF8(payload);
        EXPECT_EQ(html.find(u"M\u00fcller"), String::npos) << plat::StringToUTF8(payload);
    }
}

TEST_F(ShopCopy, AValueInAQuotedNameIsRefused)
{
    try {
        Render(R"(<datapacket><metadata><sql>select "{{who}}" from customer</sql></metadata></datapacket>)", u"name");
        FAIL();
    } catch (const EQzTemplate& e) {
        EXPECT_EQ(e.Message(), u"A template value cannot stand in a quoted name of a query");
    }
}

} // namespace
