// The GIF codec against giflib on the same frames, in megabytes of pixel
// indices per second (bytes): decoding the same file, and encoding the same
// frames; and colour reduction of a 1920 x 1080 picture in pixels per second
// (items).

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "platform/core/streams.h"
#include "qzgif/qzgif.h"

#ifdef QZ_HAVE_GIFLIB
#include "../../tests/qzgif/giflibcodec.h"
#endif

namespace {

// A photo-like picture: smooth gradients with a little noise, $RRGGBB.
uint32_t PictureAt(int x, int y, int w, int h, std::mt19937& random)
{
    // Takes one number from `random` a pixel, so the picture depends on the order of the calls as
    // well as on the seed. The same noise, -4 to 4, goes to all three channels: a value of 0.5
    // gives 127 and ends between 123 and 131. The clamp keeps a channel within its byte, as an
    // overflow would spill into its neighbour when the three are shifted together.
    const double fx = double(x) / w, fy = double(y) / h;
    const int noise = int(random() % 9) - 4;
    auto channel = [&](double v) { return uint32_t(std::clamp(int(v * 255) + noise, 0, 255)); };
    return channel(0.5 + 0.5 * std::sin(fx * 6.0 + fy * 2.0)) << 16 | channel(fy) << 8
        | channel(0.5 + 0.5 * std::cos(fx * 3.0 - fy * 5.0));
}

#ifdef QZ_HAVE_GIFLIB

// An animation of `frames` frames of `w` x `h` indices into 256 colours:
// banded gradients that drift from frame to frame.
qzgiftest::TGifDesc Animation(int w, int h, int frames)
{
    qzgiftest::TGifDesc desc;
    desc.Width = w;
    desc.Height = h;
    // The mask keeps the product to 24 bits: entry 1 is 0x010203, while entry 255 multiplies out
    // to 0x010100FD and is stored as 0x0100FD.
    for (int i = 0; i < 256; ++i)
        desc.Global.push_back(uint32_t(i) * 0x010203u & 0xFFFFFF);
    std::mt19937 random(1);
    for (int f = 0; f < frames; ++f) {
        qzgiftest::TGifFrameDesc frame;
        frame.Width = w;
        frame.Height = h;
        frame.Delay = 4;
        frame.HasControl = true;
        // One byte a pixel, rows packed without padding, so pixel (x, y) is at y * w + x.
        frame.Pixels.resize(size_t(w) * size_t(h));
        // Bands are three pixels wide and five rows high and move on by 7 indices a frame; about
        // one pixel in 16 gets up to 31 added. Without that noise, x = 30, y = 10 in frame 2 gives
        // 10 + 2 + 14 = 26. The & 255 wraps larger sums back into the palette.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                frame.Pixels[size_t(y) * size_t(w) + size_t(x)]
                    = uint8_t((x / 3 + y / 5 + f * 7 + (random() % 16 == 0 ? random() % 32 : 0)) & 255);
        desc.Frames.push_back(std::move(frame));
    }
    return desc;
}

const qzgiftest::TGifDesc& Frames()
{
    // Built at the first call and shared by the benchmarks here: 640 x 480 x 10 = 3,072,000
    // indices.
    static const qzgiftest::TGifDesc desc = Animation(640, 480, 10);
    return desc;
}

int64_t PixelBytes(const qzgiftest::TGifDesc& desc)
{
    // Rates count unpacked indices rather than file bytes, so two codecs stay comparable even when
    // their files differ in size.
    int64_t n = 0;
    for (const auto& f : desc.Frames)
        n += int64_t(f.Pixels.size());
    return n;
}

const std::string& FileOfFrames()
{
    // giflib writes the file once, and both decoders then read the same bytes.
    static const std::string bytes = qzgiftest::EncodeWithGiflib(Frames());
    return bytes;
}

void BM_DecodeQz(benchmark::State& state)
{
    // Fetched ahead of the loop, so that making the frames and the file isn't timed.
    const std::string& bytes = FileOfFrames();
    for (auto _ : state) {
        // A new stream and a new image in each pass, so decoding starts from the first byte with
        // nothing left from the pass before.
        plat::TMemoryStream st(bytes);
        qz::TQzGifImage image;
        image.LoadFromStream(st);
        benchmark::DoNotOptimize(image.Frames()[0]->Data());
    }
    state.SetBytesProcessed(state.iterations() * PixelBytes(Frames()));
}
BENCHMARK(BM_DecodeQz)->Unit(benchmark::kMillisecond);

void BM_DecodeGiflib(benchmark::State& state)
{
    const std::string& bytes = FileOfFrames();
    for (auto _ : state) {
        qzgiftest::TGifDesc desc;
        benchmark::DoNotOptimize(qzgiftest::DecodeWithGiflib(bytes, desc));
    }
    state.SetBytesProcessed(state.iterations() * PixelBytes(Frames()));
}
BENCHMARK(BM_DecodeGiflib)->Unit(benchmark::kMillisecond);

void BM_EncodeQz(benchmark::State& state)
{
    // The image to encode comes from decoding giflib's file, once and untimed; the loop times
    // saving alone.
    plat::TMemoryStream st(FileOfFrames());
    qz::TQzGifImage image;
    image.LoadFromStream(st);
    size_t size = 0;
    for (auto _ : state) {
        plat::TMemoryStream out;
        image.SaveToStream(out);
        size = out.Bytes().size();
    }
    state.SetBytesProcessed(state.iterations() * PixelBytes(Frames()));
    // Size of the last file written, to set beside giflib's: a faster encoder may simply compress
    // less.
    state.counters["file_bytes"] = double(size);
}
BENCHMARK(BM_EncodeQz)->Unit(benchmark::kMillisecond);

void BM_EncodeGiflib(benchmark::State& state)
{
    size_t size = 0;
    for (auto _ : state)
        size = qzgiftest::EncodeWithGiflib(Frames()).size();
    state.SetBytesProcessed(state.iterations() * PixelBytes(Frames()));
    state.counters["file_bytes"] = double(size);
}
BENCHMARK(BM_EncodeGiflib)->Unit(benchmark::kMillisecond);

#endif

constexpr int kWidth = 1920, kHeight = 1080;

const qz::TGifBitmap& Picture()
{
    static const qz::TGifBitmap picture = [] {
        qz::TGifBitmap b;
        b.SetWidth(kWidth);
        b.SetHeight(kHeight);
        std::mt19937 random(2);
        for (int y = 0; y < kHeight; ++y) {
            uint8_t* p = b.GetScanLine(y);
            for (int x = 0; x < kWidth; ++x, p += 3) {
                const uint32_t c = PictureAt(x, y, kWidth, kHeight, random);
                // The value is $RRGGBB and the lowest byte goes first, so the bitmap holds blue,
                // green, red: 0x112233 is stored as 33 22 11.
                p[0] = uint8_t(c);
                p[1] = uint8_t(c >> 8);
                p[2] = uint8_t(c >> 16);
            }
        }
        return b;
    }();
    return picture;
}

// Quantizing (octree, 256 colours) and mapping with the dither mode.
void Reduce(benchmark::State& state, qz::TDitherMode mode)
{
    for (auto _ : state) {
        state.PauseTiming();
        // Reduction writes the chosen colours back: each run gets a fresh copy.
        qz::TGifBitmap copy;
        copy.SetWidth(kWidth);
        copy.SetHeight(kHeight);
        // Copies all rows in one go, which needs row 0 to be the start of the copy's buffer and
        // both bitmaps to have the same size. The first call of Picture() also draws the picture
        // here, while the clock is stopped.
        std::copy_n(Picture().Data().Data(), Picture().Data().Length(), copy.GetScanLine(0));
        state.ResumeTiming();
        // The result and the copy are destroyed at the end of the pass with the clock running, so
        // freeing them counts too.
        auto result = qz::ReduceColors(copy, qz::TColorReduction::rmQuantize, mode, 8, {});
        benchmark::DoNotOptimize(result->GetScanLine(0));
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
void BM_QuantizeFloydSteinberg1080p(benchmark::State& state)
{
    Reduce(state, qz::TDitherMode::dmFloydSteinberg);
}
void BM_QuantizeNearest1080p(benchmark::State& state)
{
    Reduce(state, qz::TDitherMode::dmNearest);
}
BENCHMARK(BM_QuantizeFloydSteinberg1080p)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuantizeNearest1080p)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
