// BM_Totals/N: group totals (sum, average, maximum, distinct count, a time
// sum) over N rows in 50 groups, and the final totals, inserted as total
// rows; the cost must grow with N and no faster.

#include <benchmark/benchmark.h>

#include "qzreports/qzreports.h"

using namespace qz;
using plat::String;

namespace {

// Times one full pass of TTotalList over synthetic rows and reports the cost per size, so a run
// shows whether the time still follows the row count.
void BM_Totals(benchmark::State& State)
{
    const int n = int(State.range(0));
    TQzXMLNode meta(u"<metadata group=\"G\"><fields><field name=\"G\" total=\"Total\"/>"
                    u"<field name=\"AMOUNT\" total=\"sum\" total2=\"avg\"/><field name=\"QTY\" total=\"max\" "
                    u"total2=\"count(distinct)\"/><field name=\"TOOK\" total=\"sum\"/></fields></metadata>");
    // The processor keeps plain pointers into meta, so meta is declared before it and outlives it.
    TQzXMLNode* fields = meta.NodebyName(u"fields");
    TDatapacketProcessor p;
    p.Fields = fields;
    p.Meta = &meta;
    for (int i = 0; i < fields->Count(); ++i)
        p.FieldDesc.push_back({ fields->GetNode(i)->GetAttribute(u"name"), String(), false, 0 });
    TQzXMLNode rows(u"<ROWDATA/>");
    for (int i = 0; i < n; ++i) {
        TQzXMLNode* r = rows.Add(u"R");
        // Gives 50 unbroken runs of equal keys: with n = 25000, rows 0 to 499 are "Group 0" and
        // row 500 starts "Group 1".
        r->SetAttr(u"G", u"Group " + plat::IntToStr(i * 50 / n));
        r->SetAttr(u"AMOUNT", plat::FloatToStr((i % 1000) * 1.25 + 0.5));
        r->SetAttr(u"QTY", plat::IntToStr(i % 97));
        plat::String took = u"0";
        // Builds a time text digit by digit: i = 7 gives "07:37:00".
        took += plat::IntToStr(i % 10) + u":3" + plat::IntToStr(i % 10) + u":00";
        r->SetAttr(u"TOOK", took);
    }
    const std::vector<String> groups { u"G" };
    for (auto _ : State) {
        State.PauseTiming();
        // Calculate inserts total rows into the tree it gets, so each iteration works on a fresh
        // clone, made while the clock is stopped.
        auto copy = rows.Clone();
        State.ResumeTiming();
        TTotalList t(&p);
        t.Calculate(fields, copy.get(), &meta, nullptr, &groups, false);
        benchmark::DoNotOptimize(copy->Count());
    }
    State.SetItemsProcessed(int64_t(State.iterations()) * n);
}

} // namespace

// The sizes double, so a linear cost doubles from one line of the report to the next.
BENCHMARK(BM_Totals)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
