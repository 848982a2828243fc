// The tree view with HTML cells on the headless host, at N, 2N and 4N nodes
// (N = 10,000; a hundred children under each root, two of three columns
// HTML): one wheel frame (the scroll and the paint of the uncovered strip,
// p50 and p95 over the run; must not grow with the tree), a full repaint,
// expanding the whole tree, and the memory a node costs.

#include <benchmark/benchmark.h>
#include "platform/core/sanitizers.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "htmlvtree/htmlvtree.h"
#include "platform/host/headless.h"
#if defined(PLAT_ASAN)
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

using namespace qz;

namespace {

// A tree view on the headless host with its columns.
struct TTreeOnHost {
    plat::THeadlessHost Host;
    std::unique_ptr<plat::IHostWindow> Form = Host.CreateWindow(nullptr, 1000, 800);
    TQzVirtualTree Tree { &Host };
    TTreeOnHost(int Columns, int Width)
    {
        QzHtmlPanelEnsureStarted();
        Tree.SetBounds(0, 0, 900, 700);
        for (int i = 0; i < Columns; ++i) {
            plat::TVirtualTreeColumn c;
            c.Text = u"Column " + plat::IntToStr(i);
            c.Width = Width;
            Tree.Columns.push_back(c);
        }
    }
};

struct TBenchTree : TTreeOnHost {
    explicit TBenchTree(int Nodes)
        : TTreeOnHost(3, 250)
    {
        Tree.MiscOptions.Include(plat::toVariableNodeHeight);
        Tree.OnInitNode = [](plat::TVirtualStringTree* T, plat::PVirtualNode, plat::PVirtualNode N,
                              plat::TVirtualNodeInitStates& S) {
            if (T->GetNodeLevel(N) == 0)
                S.Include(plat::ivsHasChildren);
        };
        Tree.OnInitChildren = [](plat::TVirtualStringTree*, plat::PVirtualNode, uint32_t& Count) { Count = 99; };
        Tree.OnGetText = [](plat::TVirtualStringTree*, plat::PVirtualNode N, plat::TColumnIndex C, plat::TVSTTextType,
                             plat::String& S) {
            const plat::String i = plat::IntToStr(int(N->Index));
            S = C == 0 ? u"<b>Node</b> " + i : C == 1 ? u"<i>size</i> <span style='color:#800'>" + i + u" kB</span>"
                                                      : u"plain note " + i;
        };
        Tree.Loaded();
        Tree.SetParent(Form.get());
        Tree.SetRootNodeCount(uint32_t(Nodes / 100));
    }
    TBenchTree() : TBenchTree(0) { }
};

// A flat list of N rows (a file list), its HTML column in a shuffled order.
struct TFlatTree : TTreeOnHost {
    explicit TFlatTree(int Rows)
        : TTreeOnHost(2, 400)
    {
        Tree.OnGetText = [Rows](plat::TVirtualStringTree*, plat::PVirtualNode N, plat::TColumnIndex C,
                             plat::TVSTTextType, plat::String& S) {
            // The row's own number (the index moves as rows are sorted).
            const int row = int(reinterpret_cast<uintptr_t>(N->Data) % uint32_t(Rows));
            const plat::String k = plat::IntToStr(int64_t(row) * 7919 % Rows);
            S = C == 0 ? u"<b>File</b> <span style='color:#800'>" + k + u"</span>.txt" : u"plain " + k;
        };
        Tree.OnInitNode = [](plat::TVirtualStringTree*, plat::PVirtualNode, plat::PVirtualNode N,
                              plat::TVirtualNodeInitStates&) { N->Data = reinterpret_cast<void*>(uintptr_t(N->Index)); };
        Tree.Loaded();
        Tree.SetParent(Form.get());
        Tree.SetRootNodeCount(uint32_t(Rows));
    }
};

void Report(benchmark::State& State, std::vector<double>& Ms)
{
    std::sort(Ms.begin(), Ms.end());
    if (Ms.empty())
        return;
    State.counters["p50_ms"] = Ms[Ms.size() / 2];
    State.counters["p95_ms"] = Ms[std::min(Ms.size() - 1, Ms.size() * 95 / 100)];
}

// Bytes the heap holds now (exact, unlike the resident size).
double HeapBytes()
{
#if defined(PLAT_ASAN)
    return double(__sanitizer_get_current_allocated_bytes());
#else
    return double(mallinfo2().uordblks);
#endif
}

double Since(std::chrono::steady_clock::time_point T)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - T).count();
}

void WheelFrame(benchmark::State& State)
{
    TBenchTree b(int(State.range(0)));
    b.Tree.FullExpand();
    b.Tree.Repaint();
    auto& win = static_cast<plat::THeadlessWindow&>(*b.Tree.Window());
    // The process's first frames fill font and style caches: the figures
    // are for the steady state.
    for (int i = 0; i < 30; ++i) {
        win.Wheel({}, -120, 10, 100);
        b.Host.ProcessMessages();
    }
    b.Tree.SetOffsetY(0);
    b.Host.ProcessMessages();
    std::vector<double> ms;
    int dir = -120;
    for (auto _ : State) {
        if (b.Tree.OffsetY() + 2000 >= b.Tree.TotalHeight())
            dir = 120;
        else if (b.Tree.OffsetY() == 0)
            dir = -120;
        const auto t = std::chrono::steady_clock::now();
        win.Wheel({}, dir, 10, 100);
        b.Host.ProcessMessages();
        ms.push_back(Since(t));
    }
    Report(State, ms);
    State.SetLabel(std::to_string(State.range(0)) + " nodes");
}
BENCHMARK(WheelFrame)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);

void FullRepaint(benchmark::State& State)
{
    TBenchTree b(int(State.range(0)));
    b.Tree.FullExpand();
    b.Tree.SetOffsetY(int(b.Tree.TotalHeight() / 2));
    b.Tree.Repaint();
    std::vector<double> ms;
    for (auto _ : State) {
        const auto t = std::chrono::steady_clock::now();
        b.Tree.Repaint();
        ms.push_back(Since(t));
    }
    Report(State, ms);
    State.SetLabel(std::to_string(State.range(0)) + " nodes");
}
BENCHMARK(FullRepaint)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);

void ExpandAll(benchmark::State& State)
{
    for (auto _ : State) {
        State.PauseTiming();
        auto b = std::make_unique<TBenchTree>(int(State.range(0)));
        State.ResumeTiming();
        b->Tree.FullExpand();
        benchmark::DoNotOptimize(b->Tree.TotalHeight());
        State.PauseTiming();
        b.reset();
        State.ResumeTiming();
    }
    State.SetLabel(std::to_string(State.range(0)) + " nodes");
}
BENCHMARK(ExpandAll)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(5);

// Nodes added one at a time inside an update bracket (how an application
// fills a tree from its data).
void AddNodes(benchmark::State& State)
{
    for (auto _ : State) {
        State.PauseTiming();
        auto b = std::make_unique<TBenchTree>();
        State.ResumeTiming();
        b->Tree.BeginUpdate();
        for (int i = 0; i < State.range(0); ++i)
            b->Tree.AddChild(nullptr);
        b->Tree.EndUpdate();
        State.PauseTiming();
        b.reset();
        State.ResumeTiming();
    }
    State.SetLabel(std::to_string(State.range(0)) + " nodes");
}
BENCHMARK(AddNodes)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(5);

void MemoryPerNode(benchmark::State& State)
{
    const int n = int(State.range(0));
    for (auto _ : State) {
        // The window, its buffers and the back ends are there before.
        TBenchTree b;
        b.Tree.Repaint();
        const double before = HeapBytes();
        b.Tree.SetRootNodeCount(uint32_t(n / 100));
        b.Tree.FullExpand();
        b.Tree.Repaint();
        const double after = HeapBytes();
        State.counters["bytes_per_node"] = (after - before) / n;
    }
    State.counters["node_struct_bytes"] = double(sizeof(plat::TVirtualNode));
}
BENCHMARK(MemoryPerNode)->Arg(10000)->Arg(20000)->Arg(40000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

// Sorting a list by its HTML column, as a header click does: every cell's
// shown text is its key (N = 2,500 rows; must grow as N log N). The first
// sort of a new list reads each cell's text once; a sort again (the other
// direction) finds the keys known.
void FirstSortHTMLColumn(benchmark::State& State)
{
    for (auto _ : State) {
        State.PauseTiming();
        auto b = std::make_unique<TFlatTree>(int(State.range(0)));
        State.ResumeTiming();
        b->Tree.SortTree(0, plat::sdAscending);
        State.PauseTiming();
        b.reset();
        State.ResumeTiming();
    }
    State.SetLabel(std::to_string(State.range(0)) + " rows");
}
BENCHMARK(FirstSortHTMLColumn)->Arg(2500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

void SortHTMLColumnAgain(benchmark::State& State)
{
    TFlatTree b(int(State.range(0)));
    b.Tree.SortTree(0, plat::sdAscending);
    plat::TSortDirection dir = plat::sdDescending;
    for (auto _ : State) {
        b.Tree.SortTree(0, dir);
        dir = dir == plat::sdAscending ? plat::sdDescending : plat::sdAscending;
    }
    State.SetLabel(std::to_string(State.range(0)) + " rows");
}
BENCHMARK(SortHTMLColumnAgain)->Arg(2500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
