// Node trees as documents make them: building, walking, searching, taking the
// text of and freeing wide and deep trees, and sorting node lists.

#include <benchmark/benchmark.h>

#include <memory>

#include "htmlpars/htmlpars.h"

namespace {

using qz::THtmlNode;
using qz::TQzNode;

// `count` elements, each holding a text node: nested (deep) or side by side
// in groups of 16 under sections (wide).
std::unique_ptr<THtmlNode> MakeTree(int count, bool deep)
{
    auto root = std::make_unique<THtmlNode>(u"body");
    TQzNode* parent = root.get();
    // In the wide form a new section opens at i = 0, 16, 32 and so on, so parent is a section
    // before the first div is added. 100,000 elements make 6,250 sections.
    for (int i = 0; i < count; ++i) {
        if (!deep && i % 16 == 0) {
            parent = root->AddChild(qz::NodeClassOf<THtmlNode>());
            parent->SetTag(u"section");
        }
        TQzNode* e = parent->AddChild(qz::NodeClassOf<THtmlNode>());
        e->SetTag(u"div");
        e->CreateChild(qz::NodeClassOf<THtmlNode>())->SetContent(u"text");
        // The next div goes inside this one, after its text node, so the depth grows by one with
        // each element.
        if (deep)
            parent = e;
    }
    // BM_FindLast searches for this id on a div, so the name and value here must match its
    // arguments.
    root->Last()->Parent()->SetAttr(u"id", u"last");
    return root;
}

void BM_BuildAndFree(benchmark::State& state)
{
    // The returned tree is a temporary that dies at the end of the statement, which puts its
    // freeing inside the timed loop.
    for (auto _ : state)
        benchmark::DoNotOptimize(MakeTree(int(state.range(0)), state.range(1) != 0));
    // Each element counts as two nodes, the div and its text: 200,000 for an argument of 100,000.
    // The root and the sections are left out.
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0) * 2);
}
BENCHMARK(BM_BuildAndFree)->Args({ 100000, 0 })->Args({ 100000, 1 })->Unit(benchmark::kMillisecond);

void BM_FindLast(benchmark::State& state)
{
    auto root = MakeTree(int(state.range(0)), state.range(1) != 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(root->FindNodebyAttr(u"div", u"id", u"last"));
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0) * 2);
}
BENCHMARK(BM_FindLast)->Args({ 100000, 0 })->Args({ 100000, 1 })->Unit(benchmark::kMillisecond);

void BM_TextContent(benchmark::State& state)
{
    auto root = MakeTree(int(state.range(0)), state.range(1) != 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(root->TextContent());
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0) * 2);
}
BENCHMARK(BM_TextContent)->Args({ 100000, 0 })->Args({ 100000, 1 })->Unit(benchmark::kMillisecond);

void BM_WalkDocumentOrder(benchmark::State& state)
{
    auto root = MakeTree(int(state.range(0)), false);
    for (auto _ : state) {
        int n = 0;
        // The walk counts the root too and ends when NextNode gives null.
        for (const TQzNode* p = root.get(); p; p = p->NextNode())
            ++n;
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0) * 2);
}
BENCHMARK(BM_WalkDocumentOrder)->Arg(100000)->Unit(benchmark::kMillisecond);

// Sorting a child list by a numeric and a date attribute.
void BM_SortbyAttr(benchmark::State& state)
{
    const bool dates = state.range(1) != 0;
    const int count = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh list for each iteration, since sorting the same one again would start from
        // sorted input.
        THtmlNode ul(u"ul");
        for (int i = 0; i < count; ++i) {
            TQzNode* li = ul.AddChild(qz::NodeClassOf<THtmlNode>());
            // Scatters the keys without repeats as long as count is not a multiple of the prime
            // 7919. With 10,000 rows, i = 1 gives 7919 and i = 2 gives 5838. The product overflows
            // an int above about 271,000 rows.
            const int k = (i * 7919) % count;
            if (dates)
                li->SetDate(u"k", 40000 + k);
            else
                li->SetAttrI(u"k", k);
        }
        state.ResumeTiming();
        // The compare type has to follow the setter used above: scDate for SetDate, scFloat for
        // SetAttrI.
        ul.Nodes().SortbyAttr(u"k", dates ? qz::TQzSortCompareType::scDate : qz::TQzSortCompareType::scFloat, true);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
}
BENCHMARK(BM_SortbyAttr)->Args({ 10000, 0 })->Args({ 10000, 1 })->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
