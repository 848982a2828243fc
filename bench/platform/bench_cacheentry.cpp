// What reading a cache entry through its handle costs against a bare
// address and against a weak pointer that must be locked: text runs read
// their font, and backgrounds their image, through one on every measure and
// paint. Each pass reads one field of every entry.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/core/cacheentry.h"
#include "platform/core/object.h"

namespace {

struct TEntry : plat::TObject, plat::TCacheEntry {
    float Width = 1;
};

std::vector<std::shared_ptr<TEntry>> Entries(int64_t N)
{
    std::vector<std::shared_ptr<TEntry>> entries;
    for (int64_t i = 0; i < N; ++i)
        entries.push_back(std::make_shared<TEntry>());
    return entries;
}

void BM_ReadEntryByAddress(benchmark::State& state)
{
    const auto entries = Entries(state.range(0));
    std::vector<TEntry*> refs;
    for (const auto& e : entries)
        refs.push_back(e.get());
    for (auto _ : state) {
        float sum = 0;
        for (TEntry* e : refs)
            sum += e->Width;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadEntryByAddress)->Arg(4096)->Arg(8192)->Arg(16384);

void BM_ReadEntryByHandle(benchmark::State& state)
{
    const auto entries = Entries(state.range(0));
    std::vector<plat::TEntryRef<TEntry>> refs;
    for (const auto& e : entries)
        refs.emplace_back(e.get());
    for (auto _ : state) {
        float sum = 0;
        for (const auto& r : refs)
            if (TEntry* e = r.Get())
                sum += e->Width;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadEntryByHandle)->Arg(4096)->Arg(8192)->Arg(16384);

void BM_ReadEntryByWeakPointer(benchmark::State& state)
{
    const auto entries = Entries(state.range(0));
    std::vector<std::weak_ptr<TEntry>> refs(entries.begin(), entries.end());
    for (auto _ : state) {
        float sum = 0;
        for (const auto& r : refs)
            if (std::shared_ptr<TEntry> e = r.lock())
                sum += e->Width;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadEntryByWeakPointer)->Arg(4096)->Arg(8192)->Arg(16384);

} // namespace

BENCHMARK_MAIN();
