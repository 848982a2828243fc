// The back end's image frame timing, and the off-screen bitmap's resizing,
// device path and scaling of its content.

#include <gtest/gtest.h>

#include "gifbytes.h"
#include "gptest.h"

namespace qz::test {
namespace {

std::unique_ptr<TQzImageGP> LoadGif(const std::vector<int>& Delays)
{
    qzgiftest::TGifBytes g;
    g.Header(2, 2, { 0x000000, 0xFF0000 });
    g.Loop(0);
    for (int d : Delays)
        g.GCE(1, false, 0, d).Image(0, 0, 2, 2, std::vector<uint8_t>(4, 1), 2);
    g.Trailer();
    std::unique_ptr<TQzImage> i = GPClass()->ImageClass()->CreateFromBytes(TQzBytes(g.s.begin(), g.s.end()));
    return std::unique_ptr<TQzImageGP>(static_cast<TQzImageGP*>(i.release()));
}

TEST(ImageGP, FrameDelays)
{
    struct {
        std::vector<int> Given;
        std::vector<int32_t> Want; // hundredths
        int32_t TotalMs;
    } cases[] = {
        { { 0, 10, 0, 20 }, { 25, 10, 25, 20 }, 800 }, // 0 is 100 div the count
        { { 0, 0, 0 }, { 33, 33, 33 }, 990 },
        { { 5, 7 }, { 5, 7 }, 120 },
    };
    for (const auto& c : cases) {
        auto image = LoadGif(c.Given);
        ASSERT_TRUE(image->Animated);
        EXPECT_EQ(image->Delays, c.Want);
        EXPECT_EQ(image->TotalDuration, c.TotalMs);
    }
    // A frame of 10 hundredths: 60 ms is not enough, 40 more is; the next
    // frame's clock starts at 0; after the last comes the first.
    auto image = LoadGif({ 10, 20 });
    EXPECT_FALSE(image->NextFrame(60));
    EXPECT_TRUE(image->NextFrame(40));
    EXPECT_EQ(image->CurrentFrame, 1);
    EXPECT_FALSE(image->NextFrame(199));
    EXPECT_TRUE(image->NextFrame(1));
    EXPECT_EQ(image->CurrentFrame, 0);
}

// A W x H bitmap whose pixel (x, y) is y * 16 + x, opaque.
void Number(TQzBitmapGP& B)
{
    for (int y = 0; y < B.Height(); ++y)
        for (int x = 0; x < B.Width(); ++x)
            B.Pixels().ScanLine(y)[x] = 0xFF000000u | uint32_t(y * 16 + x);
}

TEST(BitmapGP, SetSizeKeepsPixelsByTheRule)
{
    struct {
        const char* Name;
        int Inverted, W, H;
        int FromY; // the new row 0 is the old row FromY (-1: none kept)
    } cases[] = {
        { "same size", 1, 4, 4, 0 },
        { "shorter, upright", 1, 4, 2, 0 },
        { "shorter, inverted", -1, 4, 2, 2 }, // the bottom rows stay
        { "taller, inverted", -1, 4, 6, 0 },
        { "narrower", 1, 2, 4, 0 },
        { "no area", 1, 0, 5, -1 },
    };
    for (const auto& c : cases) {
        TQzBitmapGP b(4, 4, true);
        b.VerticalInverted = c.Inverted;
        Number(b);
        const uint32_t* before = b.Pixels().Data() ? b.Pixels().ScanLine(0) : nullptr;
        b.SetSize(c.W, c.H);
        if (c.FromY < 0) {
            EXPECT_TRUE(b.Pixels().Empty()) << c.Name;
            continue;
        }
        if (c.W == 4 && c.H == 4) {
            EXPECT_EQ(b.Pixels().ScanLine(0), before) << c.Name; // untouched
        }
        EXPECT_EQ(b.Width(), c.W) << c.Name;
        EXPECT_EQ(b.Height(), c.H) << c.Name;
        for (int y = 0; y < std::min(c.H, 4 - c.FromY); ++y)
            for (int x = 0; x < std::min(c.W, 4); ++x)
                EXPECT_EQ(b.Pixels().Pixel(x, y), 0xFF000000u | uint32_t((y + c.FromY) * 16 + x)) << c.Name;
    }
}

TEST(BitmapGP, DevicePathKeepsMovesAndLines)
{
    TQzCustomPath path(true);
    path.MoveTo(1.4f, 2.6f);
    path.LineTo(10.5f, 2.6f);
    path.AddBeziers({ { 12, 5 }, { 14, 7 }, { 16, 9 } });
    path.LineTo(3, 8.2f);
    TQzBitmapGP b(20, 20, true);
    b.ApplyClipPath(path);
    using TOp = plat::TDrawPath::TOp;
    struct {
        TOp Op;
        double X, Y;
    } want[] = { { TOp::Move, 1, 3 }, { TOp::Line, 10, 3 }, { TOp::Line, 3, 8 } };
    const auto& segs = b.DevicePath().Segments();
    ASSERT_EQ(segs.size(), std::size(want));
    for (size_t i = 0; i < segs.size(); ++i) {
        EXPECT_EQ(segs[i].Op, want[i].Op) << i;
        EXPECT_EQ(segs[i].X[0], want[i].X) << i;
        EXPECT_EQ(segs[i].Y[0], want[i].Y) << i;
    }
}

TEST(BitmapGP, ScaleContentIntoTheDestination)
{
    // Left half red, right half blue; the whole picture scaled into Dest,
    // clipped to the bitmap, the rest left as it was.
    const uint32_t R = 0xFFFF0000u, B = 0xFF0000FFu;
    struct {
        plat::TRectF Dest;
        uint32_t Want[4]; // row 1, columns 0 to 3
    } cases[] = {
        { { 0, 0, 8, 8 }, { R, R, R, R } }, // the red half now fills the bitmap
        { { -4, 0, 4, 4 }, { B, B, B, B } },
        { { 2, 0, 4, 4 }, { R, R, R, B } },
        { { 0, 0, 4, 4 }, { R, R, B, B } },
    };
    for (const auto& c : cases) {
        TQzBitmapGP b(4, 4, true);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                b.Pixels().SetPixel(x, y, x < 2 ? R : B);
        b.ScaleContent({ 0, 0, 4, 4 }, c.Dest);
        // Scaled smoothly: a pixel by the colour that outweighs the other.
        for (int x = 0; x < 4; ++x) {
            const uint32_t p = b.Pixels().Pixel(x, 1);
            EXPECT_EQ((p >> 16 & 0xFF) > (p & 0xFF) ? R : B, c.Want[x]) << c.Dest.Left << " " << c.Dest.Right << " x " << x;
        }
    }
}

} // namespace
} // namespace qz::test
