// The report engine's loops over rows, each at N, 2N and 4N:
//
// BM_TemplateSection/N: a section over N packet rows (four values each)
// expanded by the template engine; BM_MustacheSection/N: Mustache.js on the
// same template and data, timed inside its own Node.js process after a
// warm-up (skipped without node or without the package:
// cd tests/data/templates/mustache && npm install).
// BM_QueryToPacket/N: an N-row SQLite query converted to a data packet.
// BM_GroupedReport/N: a report over N sales rows grouped by region (the
// groups come from the query as one XML value), generated, then laid out
// and paged on A4; "pages_per_s" must stay flat as N grows.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "htmldraw/htmldraw.h"
#include "platform/data/sqlite.h"
#include "qzcanvas/canvas/measurecanvas.h"
#include "qzcanvas/record/metacanvas.h"
#include "qzreports/qzreports.h"
#include "qztables/qztables.h"

using namespace qz;
using plat::String;

namespace {

// The title comes from the variable named "." and the section from the one named "rows"; the names
// in the braces of the section match the attributes that Rows sets.
const char16_t* const kTemplate = u"<h1>{{title}}</h1><table>{{#rows}}<tr><td>{{ID}}</td><td>{{NAME}}</td><td>{{CITY}}</td>"
                                  u"<td>{{AMOUNT}}</td></tr>{{/rows}}</table>";

// Builds the packet in memory, with no database involved. Row 3, for example, has ID 3, NAME
// "Customer 3 & Co", CITY Bergen, as 3 % 3 is zero, and an AMOUNT of 3.75.
std::unique_ptr<TQzXMLNode> Rows(int N)
{
    auto packet = std::make_unique<TQzXMLNode>(u"<DATAPACKET><METADATA/><ROWDATA/></DATAPACKET>");
    TQzXMLNode* rows = packet->NodebyName(u"ROWDATA");
    for (int i = 0; i < N; ++i) {
        TQzXMLNode* r = rows->Add(u"R");
        r->SetAttr(u"ID", plat::IntToStr(i));
        // The ampersand has to be escaped in HTML, so every row gives the template engine escaping
        // work and not only copying.
        r->SetAttr(u"NAME", u"Customer " + plat::IntToStr(i) + u" & Co");
        r->SetAttr(u"CITY", i % 3 ? u"Oslo" : u"Bergen");
        r->SetAttr(u"AMOUNT", plat::FloatToStr(i * 1.25));
    }
    return packet;
}

void BM_TemplateSection(benchmark::State& State)
{
    const int n = int(State.range(0));
    auto packet = Rows(n);
    TQzXMLNode context(u"<C title=\"Sales\"/>");
    // The template is built outside the loop, so only Render is timed. It is given pointers to the
    // context and the packet; being declared after both, it is destroyed before them.
    TQzTemplate t(kTemplate);
    t.SetVariable(u".", &context);
    t.SetVariable(u"rows", packet.get());
    size_t chars = 0;
    for (auto _ : State) {
        const String out = t.Render();
        chars = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    State.counters["chars"] = double(chars);
    State.SetItemsProcessed(int64_t(State.iterations()) * n);
}

void BM_MustacheSection(benchmark::State& State)
{
    const std::string dir = QZ_MUSTACHE_DIR;
    // The shell's exit code tells whether node can be found, with its output thrown away. Checking
    // first turns a missing tool into a skipped benchmark with a clear message.
    if (std::system("command -v node > /dev/null 2>&1") != 0
        || !std::filesystem::exists(dir + "/node_modules/mustache")) {
        State.SkipWithError("node or the mustache package is missing");
        return;
    }
    const std::string cmd = "node " + std::string(QZ_BENCH_DIR) + "/mustache_peer.js " + dir + " "
        + std::to_string(State.range(0)) + " 5";
    for (auto _ : State) {
        // The peer has to print two numbers, its time in milliseconds and the length of its
        // output. Anything else ends the benchmark with an error, after pclose has collected the
        // child if it was started.
        FILE* p = popen(cmd.c_str(), "r");
        double ms = 0, chars = 0;
        if (!p || std::fscanf(p, "%lf %lf", &ms, &chars) != 2) {
            if (p)
                pclose(p);
            State.SkipWithError("the peer failed");
            return;
        }
        pclose(p);
        // The time is expected in seconds, so a printed 12.5 becomes 0.0125. This leaves out the
        // start of the Node.js process, and it counts only because the registration below asks for
        // UseManualTime.
        State.SetIterationTime(ms / 1000);
        State.counters["chars"] = chars;
    }
    State.SetItemsProcessed(int64_t(State.iterations()) * State.range(0));
}

// Each call makes a separate in-memory database that lives as long as its shared pointer. Row
// 1000, for example, falls on 2024-09-27 (270 days after the first), in Region 0, for "Customer 3
// & Sons", with an amount of 0.25.
std::shared_ptr<plat::TSQLiteDatabase> Sales(int N)
{
    auto db = std::make_shared<plat::TSQLiteDatabase>(u":memory:", plat::TSQLiteDatabase::TOpenMode::Create);
    db->ExecSQL(u"create table sales (id integer primary key, day date, region varchar(20), customer varchar(60), "
                u"amount numeric(10,2))");
    // The recursive query counts from 1 up to :count and feeds a single insert, so SQLite fills
    // the table in one transaction instead of one for each row.
    db->ExecSQL(u"with recursive n(i) as (select 1 union all select i + 1 from n where i < :count) "
                u"insert into sales select i, date('2024-01-01', '+' || (i % 365) || ' days'), "
                u"'Region ' || (i % 8), 'Customer ' || (i % 997) || ' & Sons', (i % 1000) * 1.5 + 0.25 from n",
        { { u"count", plat::Variant(N) } });
    return db;
}

void BM_QueryToPacket(benchmark::State& State)
{
    // Filling the database happens before the loop, so the timing covers running the query,
    // building the packet and releasing it.
    TQzDatabaseAdapter a(Sales(int(State.range(0))));
    for (auto _ : State) {
        auto packet = a.GetXML(u"select * from sales order by id", {});
        benchmark::DoNotOptimize(packet.get());
    }
    State.SetItemsProcessed(int64_t(State.iterations()) * State.range(0));
}

// The query returns one XML text: a G element for each region with its count and total, holding an
// R element for each sale. The SQL sits in an attribute, so its quotes are written as entities and
// &amp;amp; reaches SQLite as &amp;. Customer names contain an ampersand and must be escaped to
// keep that XML well formed; the ampersand is replaced first, or those of the later entities would
// be escaped again. The outer section prints the attributes of G, the inner one those of R.
const char16_t* const kGroupedReport = uR"rep(<html><head><style>{{{defaultstyle}}}
body {font-family: "DejaVu Sans", sans-serif; font-size: 9pt} td, th {padding: 1px 4px} .float {text-align: right}
@page {size: A4; margin: 15mm}</style></head><body>
<report-objects><object name="sales" sql="select '<S>' || group_concat(g, '') || '</S>' as xml from (
  select '<G REGION=&quot;' || region || '&quot; N=&quot;' || count(*) || '&quot; TOTAL=&quot;' || sum(amount) || '&quot;>' ||
  group_concat('<R ID=&quot;' || id || '&quot; DAY=&quot;' || day || '&quot; CUSTOMER=&quot;' ||
    replace(replace(replace(customer, '&amp;', '&amp;amp;'), '<', '&amp;lt;'), '&quot;', '&amp;quot;') ||
    '&quot; AMOUNT=&quot;' || amount || '&quot;/>', '') || '</G>' as g
  from (select * from sales order by region, day, id) group by region order by region)"/></report-objects>
<h1>Sales by region</h1>
{{#sales}}<h2>{{REGION}}: {{N}} orders</h2>
<table><tr><th>#</th><th>Day</th><th>Customer</th><th>Amount</th></tr>
{{#G}}<tr><td>{{-index}}</td><td>{{DAY(dd.mm.yyyy)}}</td><td>{{CUSTOMER}}</td><td class="float">{{AMOUNT(#,##0.00)}}</td></tr>
{{/G}}<tr><th colspan="3">Total {{REGION}}</th><th class="float">{{TOTAL(#,##0.00)}}</th></tr></table>
{{/sales}}</body></html>)rep";

void BM_GroupedReport(benchmark::State& State)
{
    QzTablesEnsureStarted();
    // This setting is global, so it is put back to null at the end and does not carry over into
    // other benchmarks.
    QzMeasureCanvasClass = TQzCanvasClassType::Of<TQzMeasureCanvas>();
    TQzDatabaseAdapter a(Sales(int(State.range(0))));
    double generate = 0, page = 0;
    int pages = 0;
    for (auto _ : State) {
        const auto t0 = std::chrono::steady_clock::now();
        auto report = TQzReportDocument::CreatefromString(kGroupedReport);
        // The adapter has to be in place before Render, which runs the report's query through it.
        // It is passed as a pointer to a local that outlives every report made in the loop.
        report->SQLAdapter = &a;
        const String html = report->Render();
        const auto t1 = std::chrono::steady_clock::now();
        // Parsing the generated HTML falls after t1, so it counts towards layout and paging, not
        // towards generating.
        TQzDocument doc(TQzMetaCanvas::Class(), true);
        doc.Parse(html);
        pages = 0;
        doc.BeginPaging(0, 0, false);
        // NextPage tells whether more pages follow, and the call that returns false has produced a
        // page too. Answers of true, true and false therefore give three pages.
        for (bool more = true; more; ++pages)
            more = doc.NextPage();
        doc.EndPaging();
        // The report and the document are destroyed after this point, which the benchmark's own
        // time includes but neither of the two sums does.
        const auto t2 = std::chrono::steady_clock::now();
        generate += std::chrono::duration<double>(t1 - t0).count();
        page += std::chrono::duration<double>(t2 - t1).count();
    }
    const double runs = double(State.iterations());
    State.counters["pages"] = pages;
    State.counters["generate_ms"] = generate / runs * 1000;
    State.counters["layout_page_ms"] = page / runs * 1000;
    // The page count is that of the last run, divided by the mean seconds per run: 50 pages with 4
    // seconds over two runs give 25 pages per second.
    State.counters["pages_per_s"] = pages / (page / runs);
    State.SetItemsProcessed(int64_t(State.iterations()) * State.range(0));
    QzMeasureCanvasClass = nullptr;
}

} // namespace

BENCHMARK(BM_TemplateSection)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);
// Without UseManualTime the reported time would be that of launching and waiting for the process,
// not the one the peer measured.
BENCHMARK(BM_MustacheSection)->Arg(25000)->Arg(50000)->Arg(100000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QueryToPacket)->Arg(2500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GroupedReport)->Arg(2500)->Arg(5000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
