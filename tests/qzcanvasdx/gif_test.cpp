// Animated GIFs through the default canvas's image: frame delays, loops,
// NextFrame, and each composed frame against gifsicle's unoptimised frames.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "dxtest.h"
#include "gifbytes.h"
#include "programs.h"
#include "qzcanvasdx/imagedx.h"

namespace qz::test {
namespace {

// Four frames over a red screen: a green pixel beside a transparent one
// (kept), a blue square (restored to the background), two green pixels.
std::string Animation(bool loop)
{
    qzgiftest::TGifBytes g;
    g.Header(4, 3, { 0x000000, 0xFF0000, 0x00FF00, 0x0000FF });
    if (loop)
        g.Loop(0);
    g.GCE(1, false, 0, 10).Image(0, 0, 4, 3, std::vector<uint8_t>(12, 1), 2);
    g.GCE(1, true, 0, 20).Image(1, 1, 2, 1, { 2, 0 }, 2);
    g.GCE(2, false, 0, 0).Image(0, 0, 2, 2, { 3, 3, 3, 3 }, 2);
    // A transparent index in the last frame lets gifsicle write the disposed
    // square as transparent, as it is shown, not in the background colour.
    g.GCE(1, true, 0, 10).Image(2, 0, 2, 1, { 2, 2 }, 2);
    g.Trailer();
    return g.s;
}

std::unique_ptr<TQzImageDX> Load(const std::string& bytes)
{
    std::unique_ptr<TQzImage> i = DXClass()->ImageClass()->CreateFromBytes(TQzBytes(bytes.begin(), bytes.end()));
    return std::unique_ptr<TQzImageDX>(static_cast<TQzImageDX*>(i.release()));
}

TEST(DXGif, DelaysLoopsAndNextFrame)
{
    auto once = Load(Animation(false));
    ASSERT_TRUE(once->Loaded());
    EXPECT_TRUE(once->Animated);
    EXPECT_EQ(once->FrameCount, 4);
    EXPECT_EQ(once->FrameDelays, (std::vector<int32_t> { 100, 200, 0, 100 }));
    EXPECT_EQ(once->FirstFrameDelay, 100);
    EXPECT_EQ(once->LoopsLeft, 1); // no looping extension: one play
    EXPECT_FALSE(once->NextFrame(60));
    EXPECT_TRUE(once->NextFrame(40)); // 100 ms: frame 1, its clock from 0
    EXPECT_FALSE(once->NextFrame(150));
    EXPECT_TRUE(once->NextFrame(50));
    EXPECT_TRUE(once->NextFrame(0)); // no delay
    EXPECT_FALSE(once->NextFrame(99));
    EXPECT_FALSE(once->NextFrame(1)); // the end of the only play
    EXPECT_FALSE(once->NextFrame(1000));
    once->ComposeFrame();
    EXPECT_EQ(once->CurrentFrame, 3); // stopped on the last frame

    auto forever = Load(Animation(true));
    EXPECT_EQ(forever->LoopsLeft, 0);
    for (int i = 0; i < 3; ++i)
        forever->NextFrame(1000);
    EXPECT_TRUE(forever->NextFrame(1000));
    EXPECT_EQ(forever->CurrentFrame, 0); // round again
}

TEST(DXGif, ComposedFramesMatchGifsicle)
{
    const std::string gifsicle = qztest::FindProgram("gifsicle");
    if (gifsicle.empty())
        GTEST_SKIP() << "gifsicle is not installed";
    std::string dir = (std::filesystem::temp_directory_path() / "qz-dxgif-XXXXXX").string();
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    const std::string bytes = Animation(true);
    std::ofstream(dir + "/in.gif", std::ios::binary) << bytes;
    // Unoptimised, each exploded frame is the whole picture as shown.
    ASSERT_EQ(std::system(("cd '" + dir + "' && '" + gifsicle + "' -U --explode in.gif -o frame").c_str()), 0);
    auto image = Load(bytes);
    for (int i = 0; i < image->FrameCount; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame.%03d", i);
        std::ifstream f(dir + name, std::ios::binary);
        ASSERT_TRUE(f) << name;
        const std::string one((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        auto theirs = Load(one);
        ASSERT_TRUE(theirs->Loaded()) << name;
        image->CurrentFrame = i;
        image->ComposeFrame();
        const plat::TBitmap32& a = image->Frame();
        const plat::TBitmap32& b = theirs->Frame();
        ASSERT_EQ(a.Width(), b.Width());
        ASSERT_EQ(a.Height(), b.Height());
        for (int y = 0; y < a.Height(); ++y)
            for (int x = 0; x < a.Width(); ++x) {
                // Deliberate: the square that frame 2 restores to the
                // background shows transparent, as browsers show it, where
                // gifsicle writes the background colour.
                if (i == 3 && x < 2 && y < 2) {
                    EXPECT_EQ(a.Pixel(x, y), 0u);
                    EXPECT_EQ(b.Pixel(x, y), 0xFF000000u) << "gifsicle now restores to transparent";
                    continue;
                }
                EXPECT_EQ(a.Pixel(x, y), b.Pixel(x, y)) << "frame " << i << " at " << x << "," << y;
            }
    }
    std::filesystem::remove_all(dir);
}

TEST(DXGif, AnAnimationPaintsItsCurrentFrame)
{
    auto image = Load(Animation(true));
    TBitmapScene s(8, 6);
    s.Canvas->DrawImage(image.get(), plat::TRectF(0, 0, 4, 3), 1);
    image->NextFrame(100);
    s.Canvas->DrawImage(image.get(), plat::TRectF(4, 3, 8, 6), 1);
    const plat::TBitmap32& b = s.End();
    EXPECT_EQ(b.Pixel(1, 1), 0xFFFF0000u);
    EXPECT_EQ(b.Pixel(5, 4), 0xFF00FF00u);
}

// A GIF that cannot be shown (damaged, or a frame of a few bytes claiming
// 65535 x 65535 pixels) is an image that failed to load, not an error.
TEST(DXGif, AGifThatCannotBeShownIsNotLoaded)
{
    using qzgiftest::TGifBytes;
    const std::string pixels = "\x02" + qzgiftest::SubBlocks(qzgiftest::LiteralLZW({ 1 }, 2));
    const std::string huge = TGifBytes().Header(1, 1, {}).Descriptor(0, 0, 65535, 65535).s + pixels;
    const std::string damaged = TGifBytes().Header(2, 2, { 0, 0xFFFFFF }).s + "\x21\x77\x01x\x00";
    for (const std::string& bytes : { huge, damaged }) {
        std::unique_ptr<TQzImageDX> image;
        ASSERT_NO_THROW(image = Load(bytes)) << bytes.size();
        EXPECT_FALSE(image->Loaded());
        EXPECT_EQ(image->Width, 0);
    }
}

} // namespace
} // namespace qz::test
