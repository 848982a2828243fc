// Lookups in the library's dictionaries against std::unordered_map: integer
// ids and string keys, hits and misses, at a few table sizes.

#include <benchmark/benchmark.h>

#include <deque>
#include <random>
#include <unordered_map>
#include <vector>

#include "qzdictionary/qzdictionary.h"

namespace {

// The key lives inside the record: TRecDictionary is given &TRec::Name as a template argument, so
// Add() takes a record's address and no separate key.
struct TRec {
    plat::String Name;
    int Value = 0;
};

using TRecDictionary = qz::TQzTypedPointerDictionary<TRec, &TRec::Name>;

// Lookups in one pass of a timing loop; the item counts multiply by it, so results read as lookups
// per second.
constexpr int kProbes = 4096;

// `n` distinct ids for the table and `kProbes` probes: present ones for
// hits, absent ones for misses.
struct TIdSet {
    std::vector<int32_t> Stored, Probes;
    // The fixed seed gives the Qz and the std benchmark the same ids in the same order. Stored
    // must be filled first, as both kinds of probe depend on it, and hits need n above 0 because
    // the draw is taken modulo Stored.size().
    TIdSet(int n, bool hits)
    {
        std::mt19937 rng(42);
        std::unordered_map<int32_t, bool> seen;
        while (int(Stored.size()) < n) {
            const int32_t id = int32_t(rng());
            // emplace reports false for an id already drawn, so repeats are dropped and the loop
            // ends with exactly n distinct ids.
            if (seen.emplace(id, true).second)
                Stored.push_back(id);
        }
        while (int(Probes.size()) < kProbes) {
            if (hits)
                Probes.push_back(Stored[rng() % Stored.size()]);
            else {
                const int32_t id = int32_t(rng());
                // A draw that happens to be in the table would be a hit, so it is thrown away and
                // drawn again.
                if (!seen.count(id))
                    Probes.push_back(id);
            }
        }
    }
};

// Names shaped like markup and style names ("attr-123-x").
struct TNameSet {
    // A deque keeps its elements in place while push_back adds more; the benchmarks put the
    // addresses of these records in their tables.
    std::deque<TRec> Recs;
    std::vector<plat::String> Probes;
    TNameSet(int n, bool hits)
    {
        std::mt19937 rng(42);
        for (int i = 0; i < n; ++i)
            Recs.push_back(TRec { plat::U("attr-") + plat::IntToStr(i) + plat::U("-x"), i });
        for (int i = 0; i < kProbes; ++i) {
            const int k = int(rng() % unsigned(n));
            // A miss differs from a stored name in its last character alone: "attr-7-y" against
            // "attr-7-x". Length and prefix agree, so neither can tell the two apart early.
            Probes.push_back(hits ? Recs[k].Name : plat::U("attr-") + plat::IntToStr(k) + plat::U("-y"));
        }
    }
};

void IdQz(benchmark::State& state, bool hits)
{
    const TIdSet set(int(state.range(0)), hits);
    // The table is filled before the loop, so lookups alone are timed. The stored value is just
    // some pointer at hand and is not read back.
    qz::TQzIdPointerDictionary d(0);
    for (int32_t id : set.Stored)
        d.AddId(id, &d);
    int found = 0;
    for (auto _ : state) {
        for (int32_t id : set.Probes)
            found += d.FindId(id) >= 0;
        // Makes the count observable, so the compiler can't drop the lookups.
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kProbes);
}

void IdStd(benchmark::State& state, bool hits)
{
    const TIdSet set(int(state.range(0)), hits);
    std::unordered_map<int32_t, void*> m;
    for (int32_t id : set.Stored)
        m.emplace(id, &m);
    int found = 0;
    for (auto _ : state) {
        for (int32_t id : set.Probes)
            found += m.find(id) != m.end();
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kProbes);
}

void NameQz(benchmark::State& state, bool hits)
{
    TNameSet set(int(state.range(0)), hits);
    TRecDictionary d(0);
    for (TRec& r : set.Recs)
        d.Add(&r);
    int found = 0;
    for (auto _ : state) {
        for (const plat::String& key : set.Probes) {
            // Left unset, since the benchmark counts the returned flag and doesn't read the
            // record.
            TRec* r;
            found += d.TryGetValue(key, r);
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kProbes);
}

void NameStd(benchmark::State& state, bool hits)
{
    TNameSet set(int(state.range(0)), hits);
    std::unordered_map<plat::String, TRec*> m;
    for (TRec& r : set.Recs)
        m.emplace(r.Name, &r);
    int found = 0;
    for (auto _ : state) {
        for (const plat::String& key : set.Probes)
            found += m.find(key) != m.end();
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kProbes);
}

void Sizes(benchmark::internal::Benchmark* b)
{
    b->Arg(64)->Arg(4096)->Arg(262144);
}

} // namespace

BENCHMARK_CAPTURE(IdQz, hit, true)->Apply(Sizes);
BENCHMARK_CAPTURE(IdStd, hit, true)->Apply(Sizes);
BENCHMARK_CAPTURE(IdQz, miss, false)->Apply(Sizes);
BENCHMARK_CAPTURE(IdStd, miss, false)->Apply(Sizes);
BENCHMARK_CAPTURE(NameQz, hit, true)->Apply(Sizes);
BENCHMARK_CAPTURE(NameStd, hit, true)->Apply(Sizes);
BENCHMARK_CAPTURE(NameQz, miss, false)->Apply(Sizes);
BENCHMARK_CAPTURE(NameStd, miss, false)->Apply(Sizes);

BENCHMARK_MAIN();
