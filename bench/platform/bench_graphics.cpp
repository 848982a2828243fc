// Text measuring runs for every word that layout places; decoding for every
// image a document shows; encoding for every picture a page is rendered to,
// whole or handed over a few rows at a time.

#include <benchmark/benchmark.h>

#include "platform/platform.h"

using namespace plat;

static void BM_MeasureWord(benchmark::State& state)
{
    TFontHandle f = TFontService::Default().Resolve(u"DejaVu Sans");
    for (auto _ : state)
        benchmark::DoNotOptimize(f->MeasureText(u"measuring", 16));
}
BENCHMARK(BM_MeasureWord);

static void BM_ShapeSentence(benchmark::State& state)
{
    TFontHandle f = TFontService::Default().Resolve(u"DejaVu Sans");
    String text = u"The quick brown fox jumps over the lazy dog, fifty-five times.";
    for (auto _ : state)
        benchmark::DoNotOptimize(f->ShapeText(text, 16));
}
BENCHMARK(BM_ShapeSentence);

static void BM_ResolveCached(benchmark::State& state)
{
    TFontService::Default().Resolve(u"DejaVu Sans", FontWeightBold);
    for (auto _ : state)
        benchmark::DoNotOptimize(TFontService::Default().Resolve(u"DejaVu Sans", FontWeightBold));
}
BENCHMARK(BM_ResolveCached);

static TBitmap32 Picture(int w, int h)
{
    TBitmap32 b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.SetPixel(x, y,
                TBitmap32::Premultiply(uint32_t(0xC0000000u | (x & 255) << 16 | (y & 255) << 8 | ((x ^ y) & 255))));
    return b;
}

// The checksum every PNG row is summed with, a megabyte being the rows of
// one band of a 1000 x 1400 view.
static void BM_Adler32(benchmark::State& state)
{
    std::string bytes(size_t(state.range(0)) << 10, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 2654435761u >> 24);
    for (auto _ : state)
        benchmark::DoNotOptimize(Adler32(1, bytes.data(), bytes.size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_Adler32)->Arg(1024)->Arg(2048)->Arg(4096)->Unit(benchmark::kMicrosecond);

static void BM_DecodePNG(benchmark::State& state)
{
    std::string png = EncodePNG(Picture(512, 512));
    for (auto _ : state)
        benchmark::DoNotOptimize(DecodePNG(png));
}
BENCHMARK(BM_DecodePNG);

static void BM_DecodeJPEG(benchmark::State& state)
{
    std::string jpeg = EncodeJPEG(Picture(512, 512), 90);
    for (auto _ : state)
        benchmark::DoNotOptimize(DecodeJPEG(jpeg));
}
BENCHMARK(BM_DecodeJPEG);

// A rendered page: white with lines of dark marks.
static TBitmap32 Page(int w, int h)
{
    TBitmap32 b(w, h, 0xFFFFFFFFu);
    for (int y = 0; y < h; ++y)
        if (y % 19 < 12)
            for (int x = 40; x < w - 40; ++x)
                if ((x * 7 + y * 3) % 11 < 4)
                    b.SetPixel(x, y, 0xFF202020u);
    return b;
}

// 1000 px wide, rows as given.
static void BM_EncodePNGWhole(benchmark::State& state)
{
    const TBitmap32 page = Page(1000, int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(EncodePNG(page));
}
BENCHMARK(BM_EncodePNGWhole)->Arg(700)->Arg(1400)->Arg(2800)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same picture in parts of 131 rows (the command-line renderer's at
// this width), each copied out of the page as a renderer would draw it.
static void BM_EncodePNGInParts(benchmark::State& state)
{
    const TBitmap32 page = Page(1000, int(state.range(0)));
    for (auto _ : state) {
        TPNGWriter writer(page.Width(), page.Height());
        int top = 0, count = 0;
        while (writer.NextRows(131, top, count)) {
            TBitmap32 part(page.Width(), count);
            part.CopyRect(page, 0, top, page.Width(), top + count, 0, 0);
            writer.Put(std::move(part), 0);
        }
        benchmark::DoNotOptimize(writer.Finish());
    }
}
BENCHMARK(BM_EncodePNGInParts)->Arg(700)->Arg(1400)->Arg(2800)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
