// Tables: the column measuring and width distribution of a 2,000 x 10
// table in auto layout against fixed layout (rows per second, and how many
// cells each measured), the whole layout of a table of collapsed borders
// with cells spanning rows at N, 2N and 4N rows, sorting and grouping a
// body of 10,000 rows, and growing a table of 3 columns to N, 2N and 4N
// rows through SetRowCount (the time per row must not grow with N), and
// shrinking a table of N, 2N and 4N rows with spans crossing the rows that
// go, to one row by SetRowCount and by half its rows by deleting the last
// row again and again.

#include <benchmark/benchmark.h>

#include <memory>

#include "htmldraw/htmldraw.h"
#include "qzcanvas/canvas/measurecanvas.h"
#include "qztables/qztables.h"

using namespace qz;

namespace {

// Content widths from the length of the cell's text, read the way a
// measure of the content would walk it; counts the cells measured.
class TTextWidths final : public ITableCellMeasure {
public:
    mutable int64_t Cells = 0;
    float MinContentWidth(TTableCell& Cell) const override
    {
        ++Cells;
        return float(Cell.InnerText().size()) * 4;
    }
    float MaxContentWidth(TTableCell& Cell) const override { return float(Cell.InnerText().size()) * 8; }
};

std::unique_ptr<TQzDocument> Document(const plat::String& Html)
{
    QzTablesEnsureStarted();
    auto doc = std::make_unique<TQzDocument>(TQzCanvasClassType::Of<TQzMeasureCanvas>());
    doc->Parse(Html);
    return doc;
}

TTableElement& TableOf(TQzDocument& Doc)
{
    return dynamic_cast<TTableElement&>(*Doc.FindNode(u"table"));
}

// Rows x 10 cells; the first row gives every column its width.
plat::String Grid(int Rows, const plat::String& TableStyle)
{
    plat::String html = u"<table style='" + TableStyle + u"'>";
    for (int r = 0; r < Rows; ++r) {
        html += u"<tr>";
        for (int c = 0; c < 10; ++c) {
            html += r == 0 ? u"<td width=" + plat::IntToStr(40 + c) + u">" : plat::String(u"<td>");
            html += u"cell " + plat::IntToStr(r * 10 + c) + u" text</td>";
        }
        html += u"</tr>";
    }
    return html + u"</table>";
}

void Layout(benchmark::State& State, const plat::String& TableStyle)
{
    auto doc = Document(Grid(2000, TableStyle));
    TTableElement& t = TableOf(*doc);
    doc->Body()->InnerWidth = 1200;
    doc->Body()->FSizeFlags = sfWidthFixed | sfWidthKnown;
    t.CalcSizeFlags(true);
    TTextWidths widths;
    for (auto _ : State) {
        t.CalcCellSpacing();
        t.MeasureColumns(&widths);
        t.CalcTableColumns();
        benchmark::DoNotOptimize(t.InnerWidth);
    }
    State.SetItemsProcessed(State.iterations() * 2000);
    State.counters["cells_measured"] = double(widths.Cells) / double(State.iterations());
    State.counters["table_width"] = t.InnerWidth;
}

void BM_ColumnsAutoLayout(benchmark::State& State)
{
    Layout(State, u"");
}

void BM_ColumnsFixedLayout(benchmark::State& State)
{
    Layout(State, u"table-layout:fixed");
}

// The whole layout of the document (box pass with the cells' own
// measures, then the layout pass that lays out and stacks the rows).
void WholeLayout(benchmark::State& State, const plat::String& Html, int Rows)
{
    auto doc = Document(Html);
    doc->FOuterRect = { 0, 0, 1200, 600 };
    doc->ViewRect = doc->FOuterRect;
    doc->CalcRects();
    doc->RootFlow = std::make_unique<TFlow>(doc.get());
    for (auto _ : State) {
        doc->RootFlow->Reset();
        doc->CalcBoxes(doc->RootFlow.get());
        doc->BeforeCalcLayout();
        if (TQzLineBlock* b = doc->FirstRun()) {
            b->Left = 0;
            b->Top = 0;
        }
        doc->CalcLayout();
        benchmark::DoNotOptimize(TableOf(*doc).InnerHeight);
    }
    State.SetItemsProcessed(State.iterations() * Rows);
    State.counters["table_height"] = TableOf(*doc).InnerHeight;
}

void BM_WholeAutoLayout(benchmark::State& State)
{
    WholeLayout(State, Grid(2000, u""), 2000);
}

void BM_WholeFixedLayout(benchmark::State& State)
{
    WholeLayout(State, Grid(2000, u"table-layout:fixed"), 2000);
}

// Rows x 10 cells under collapsed borders of unequal widths; every fourth
// row's first cell spans two rows, so that the seams are looked up beside
// and under cells spanning down.
plat::String CollapsedGrid(int Rows)
{
    plat::String html = u"<style>td { border: 1px solid } td.w { border-width: 3px 2px }</style>"
                        u"<table style='border-collapse:collapse; border: 2px solid'>";
    for (int r = 0; r < Rows; ++r) {
        html += u"<tr>";
        const bool spans = r % 4 == 0 && r + 1 < Rows;
        for (int c = r % 4 == 1 ? 1 : 0; c < 10; ++c) {
            html += spans && c == 0 ? plat::String(u"<td rowspan=2>")
                                    : (c + r) % 3 == 0 ? plat::String(u"<td class=w>") : plat::String(u"<td>");
            html += u"cell " + plat::IntToStr(r * 10 + c) + u"</td>";
        }
        html += u"</tr>";
    }
    return html + u"</table>";
}

void BM_WholeCollapsedLayout(benchmark::State& State)
{
    const int rows = int(State.range(0));
    WholeLayout(State, CollapsedGrid(rows), rows);
}

// 10,000 rows: a key with 50 distinct values, a number and a text.
plat::String Body(int Rows)
{
    plat::String html = u"<table><thead><tr><th><a>k</a></th><th><a>n</a></th><th>t</th></tr></thead><tbody>";
    for (int r = 0; r < Rows; ++r) {
        const int k = (r * 7919) % 50;
        html += u"<tr><td>key " + plat::IntToStr(k) + u"</td><td class=float>" + plat::IntToStr((r * 104729) % 100000)
            + u"</td><td>row " + plat::IntToStr(r) + u"</td></tr>";
    }
    return html + u"</tbody></table>";
}

void BM_Sort(benchmark::State& State)
{
    auto doc = Document(Body(10000));
    TTableElement& t = TableOf(*doc);
    int col = 0;
    for (auto _ : State) {
        t.Sort(col, true);
        col = (col + 1) % 3;
    }
    State.SetItemsProcessed(State.iterations() * 10000);
}

void BM_Group(benchmark::State& State)
{
    const plat::String html = Body(10000);
    for (auto _ : State) {
        State.PauseTiming();
        auto doc = Document(html);
        TTableElement& t = TableOf(*doc);
        State.ResumeTiming();
        t.Group(0);
        benchmark::DoNotOptimize(t.RowCount());
        State.PauseTiming();
        doc.reset();
        State.ResumeTiming();
    }
    State.SetItemsProcessed(State.iterations() * 10000);
}

// A one-row table in a page grown to Rows rows.
void BM_SetRowCount(benchmark::State& State)
{
    const int rows = int(State.range(0));
    for (auto _ : State) {
        State.PauseTiming();
        auto doc = Document(u"<p>before</p><table><tr><td>a</td><td>b</td><td>c</td></tr></table><p>after</p>");
        TTableElement& table = TableOf(*doc);
        State.ResumeTiming();
        table.SetRowCount(rows);
        if (table.RowCount() != rows)
            State.SkipWithError("the table did not grow");
    }
    State.SetItemsProcessed(State.iterations() * State.range(0));
}

// Rows x 3, a first cell spanning the whole table and every fourth row
// starting a span of three rows.
plat::String SpannedRows(int Rows)
{
    plat::String html = u"<p>before</p><table>";
    for (int r = 0; r < Rows; ++r) {
        html += u"<tr>";
        if (r == 0)
            html += u"<td rowspan=" + plat::IntToStr(Rows) + u">all</td>";
        html += r % 4 == 0 ? u"<td rowspan=3>s</td>" : r % 4 == 3 ? u"<td>t</td>" : u"";
        html += u"<td>c</td></tr>";
    }
    return html + u"</table><p>after</p>";
}

void BM_ShrinkByRowCount(benchmark::State& State)
{
    const plat::String html = SpannedRows(int(State.range(0)));
    for (auto _ : State) {
        State.PauseTiming();
        auto doc = Document(html);
        TTableElement& table = TableOf(*doc);
        State.ResumeTiming();
        table.SetRowCount(1);
        if (table.RowCount() != 1)
            State.SkipWithError("the table did not shrink");
        State.PauseTiming();
        doc.reset();
        State.ResumeTiming();
    }
    State.SetItemsProcessed(State.iterations() * State.range(0));
}

void BM_DeleteLastRows(benchmark::State& State)
{
    const int rows = int(State.range(0));
    const plat::String html = SpannedRows(rows);
    for (auto _ : State) {
        State.PauseTiming();
        auto doc = Document(html);
        TTableElement& table = TableOf(*doc);
        State.ResumeTiming();
        while (table.RowCount() > rows / 2)
            table.DeleteRow(table.RowCount() - 1);
        State.PauseTiming();
        doc.reset();
        State.ResumeTiming();
    }
    State.SetItemsProcessed(State.iterations() * (rows - rows / 2));
}

} // namespace

BENCHMARK(BM_ColumnsAutoLayout)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColumnsFixedLayout)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeAutoLayout)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeFixedLayout)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeCollapsedLayout)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sort)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Group)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SetRowCount)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShrinkByRowCount)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteLastRows)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
