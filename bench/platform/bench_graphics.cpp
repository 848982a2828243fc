// Text measuring runs for every word that layout places; decoding for every
// image a document shows.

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

BENCHMARK_MAIN();
