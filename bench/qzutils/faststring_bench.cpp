// Appending to the block-chain builder against appending to std::u16string;
// both take the whole text out at the end.

#include <benchmark/benchmark.h>

#include <charconv>
#include <malloc.h>
#include <string>

#include "qzutils/faststring.h"

namespace {

// Every builder below gets this same constructor argument, so the builder benchmarks differ only
// in what they append.
constexpr int kDelta = 65535;
// One round of the five pieces is 18 + 19 + 6 + 2 + 4 = 49 characters, so 1,000 appends make 9,800
// characters and 100,000 make 980,000. Both string benchmarks pick a piece with i % 5, which must
// change along with the number of pieces here.
const char16_t* const kPieces[] = { u"<div class=\"item\">", u"Text of a paragraph", u"</div>", u"\r\n", u"<br>" };

// ASCII digits into the string without a temporary string.
void Widen(std::u16string& s, const char* b, const char* e)
{
    // The end pointer bounds the loop because to_chars writes no terminating null. The plain cast
    // is right only for ASCII, which digits, minus sign and decimal point are.
    for (; b < e; ++b)
        s.push_back(char16_t(*b));
}

void BM_FastString_Strings(benchmark::State& state)
{
    const int n = int(state.range(0));
    for (auto _ : state) {
        // The builder is made anew in each iteration, so its construction and release are timed
        // together with the appends, as they are for the std::u16string below.
        qz::TFastString b(kDelta);
        for (int i = 0; i < n; ++i)
            b.Add(kPieces[i % 5]);
        // Joining the blocks into one string belongs to the measured work: without it the builder
        // would be compared before its text is usable.
        benchmark::DoNotOptimize(b.AsString());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_U16String_Strings(benchmark::State& state)
{
    const int n = int(state.range(0));
    for (auto _ : state) {
        std::u16string s;
        for (int i = 0; i < n; ++i)
            s += kPieces[i % 5];
        // The string is already contiguous here, so there is no counterpart to the builder's
        // AsString step.
        benchmark::DoNotOptimize(s);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_FastString_Chars(benchmark::State& state)
{
    const int n = int(state.range(0));
    for (auto _ : state) {
        qz::TFastString b(kDelta);
        // The mask cycles through the 16 letters a to p: i = 15 gives p and i = 16 gives a again.
        for (int i = 0; i < n; ++i)
            b.AddChar(char16_t(u'a' + (i & 15)));
        benchmark::DoNotOptimize(b.AsString());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_U16String_Chars(benchmark::State& state)
{
    const int n = int(state.range(0));
    for (auto _ : state) {
        std::u16string s;
        for (int i = 0; i < n; ++i)
            s.push_back(char16_t(u'a' + (i & 15)));
        benchmark::DoNotOptimize(s);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_FastString_Ints(benchmark::State& state)
{
    const int n = int(state.range(0));
    for (auto _ : state) {
        qz::TFastString b(kDelta);
        // Values run from -500000 through 6816 at i = 64 up to 791,392,081 at i = 99,999, so signs
        // and lengths vary. Beyond i = 271,181 the product would overflow int.
        for (int i = 0; i < n; ++i)
            b.Add(int32_t(i * 7919 - 500000)).AddChar(u' ');
        benchmark::DoNotOptimize(b.AsString());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_U16String_Ints(benchmark::State& state)
{
    const int n = int(state.range(0));
    // The longest 32-bit value, -2147483648, takes 11 characters, so to_chars has room and its
    // error code is not looked at.
    char buf[16];
    for (auto _ : state) {
        std::u16string s;
        for (int i = 0; i < n; ++i) {
            auto r = std::to_chars(buf, buf + sizeof buf, i * 7919 - 500000);
            Widen(s, buf, r.ptr);
            s.push_back(u' ');
        }
        benchmark::DoNotOptimize(s);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_FastString_Doubles(benchmark::State& state)
{
    const int n = int(state.range(0));
    for (auto _ : state) {
        qz::TFastString b(kDelta);
        for (int i = 0; i < n; ++i)
            b.Add(i * 0.37 - 1000.0, 2).AddChar(u' ');
        benchmark::DoNotOptimize(b.AsString());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// The nearest standard form: fixed text with two decimals (trailing zeros
// kept), widened into the string.
void BM_U16String_Doubles(benchmark::State& state)
{
    const int n = int(state.range(0));
    char buf[64];
    for (auto _ : state) {
        std::u16string s;
        for (int i = 0; i < n; ++i) {
            // i = 50 gives 18.5 - 1000, written as -981.50.
            auto r = std::to_chars(buf, buf + sizeof buf, i * 0.37 - 1000.0, std::chars_format::fixed, 2);
            Widen(s, buf, r.ptr);
            s.push_back(u' ');
        }
        benchmark::DoNotOptimize(s);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

} // namespace

BENCHMARK(BM_FastString_Strings)->Arg(1000)->Arg(100000);
BENCHMARK(BM_U16String_Strings)->Arg(1000)->Arg(100000);
BENCHMARK(BM_FastString_Chars)->Arg(100000);
BENCHMARK(BM_U16String_Chars)->Arg(100000);
BENCHMARK(BM_FastString_Ints)->Arg(100000);
BENCHMARK(BM_U16String_Ints)->Arg(100000);
BENCHMARK(BM_FastString_Doubles)->Arg(100000);
BENCHMARK(BM_U16String_Doubles)->Arg(100000);

// Freed memory stays with the process, so that every iteration measures the
// appends rather than the kernel handing out fresh pages.
int main(int argc, char** argv)
{
    // BENCHMARK_MAIN would leave no place for these calls, which have to come before the first
    // benchmark allocates.
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
