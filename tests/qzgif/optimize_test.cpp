// Optimisation: sorting tables by use, merging repeated pixels, cropping,
// cleaning up and joining all tables into one.

#include <gtest/gtest.h>

#include "gifbytes.h"

using namespace qz;
using namespace qzgiftest;

namespace {

// Tests of the passes that make a GIF smaller, run on frames of at most 20 pixels so that the
// expected indices, bounds and counts can be worked out by hand. The first test builds its frames
// directly; the others load file bytes, run a pass or two and look at what is left. Sorting and
// joining tables renumber the pixels, so those tests compare the colours from before and after,
// looked up through whichever table is active.
const std::vector<uint32_t> kFour = { 0x000000, 0xFF0000, 0x00FF00, 0x0000FF };

// The colours of a frame's pixels ($00BBGGRR) through its active table.
std::vector<int32_t> Colours(TQzGIFFrame& f)
{
    std::vector<int32_t> v;
    for (int64_t i = 0; i < f.DataSize(); ++i)
        v.push_back(f.ActiveColorTable()->GetColor(f.Data()[i]));
    return v;
}

} // namespace

TEST(GifOptimize, SortingATableByUse)
{
    struct Case {
        const char* name;
        std::vector<uint32_t> table;
        std::vector<uint8_t> pixels;
        int count;
        std::vector<uint8_t> sorted;
    };
    // Colours are ranked by the number of pixels that use them. In the last case 1 and 3 are used
    // three times each, and the order expected puts the old 3 at place 0 and the old 1 at place 1.
    // Unused colours stay when the order does not change: the first two cases keep counts of 4 and
    // 3.
    const Case cases[] = {
        { "already in order", kFour, { 0, 0, 0, 1, 1, 2 }, 4, { 0, 0, 0, 1, 1, 2 } },
        { "in order with an unused colour", { 1, 2, 3 }, { 0, 0, 1, 0, 0, 1 }, 3, { 0, 0, 1, 0, 0, 1 } },
        // The sort moves the two unused colours past each other: they go.
        { "unused colours moved", kFour, { 0, 0, 1, 0, 0, 1 }, 2, { 0, 0, 1, 0, 0, 1 } },
        { "out of order", kFour, { 3, 1, 1, 1, 3, 3 }, 2, { 0, 1, 1, 1, 0, 0 } },
    };
    for (const Case& c : cases) {
        TQzGifImage image;
        TQzGIFFrame& f = *new TQzGIFFrame(&image);
        for (uint32_t color : c.table)
            f.ColorTable()->Add(int32_t(color));
        // The bounds come first: they give the frame the six pixels that the copy then fills.
        f.SetBounds(0, 0, 6, 1);
        std::copy(c.pixels.begin(), c.pixels.end(), f.Data());
        const std::vector<int32_t> before = Colours(f);
        EXPECT_TRUE(f.ColorTable()->Optimize()) << c.name;
        EXPECT_TRUE(f.ColorTable()->Optimized());
        EXPECT_EQ(f.ColorTable()->Count(), c.count) << c.name;
        EXPECT_EQ(FramePixels(f), c.sorted) << c.name;
        EXPECT_EQ(Colours(f), before) << c.name;
    }
    TQzGifImage none;
    EXPECT_FALSE(none.GlobalColorTable()->Optimize());
}

TEST(GifOptimize, IdenticalFramesMergeToTransparentAndAreCropped)
{
    // The second frame repeats the first. Without a delay it adds nothing and is dropped; with a
    // delay of 50 it has to stay to hold its time, as a single transparent pixel.
    for (int delay : { 0, 50 }) {
        TGifBytes b;
        b.Header(3, 2, kFour).Image(0, 0, 3, 2, { 1, 2, 3, 3, 2, 1 }, 2);
        if (delay)
            b.GCE(0, false, 0, delay);
        b.Image(0, 0, 3, 2, { 1, 2, 3, 3, 2, 1 }, 2).Trailer();
        TQzGifImage image;
        Load(image, b.s);
        image.Optimize({ TGIFOptimizeOption::ooMerge, TGIFOptimizeOption::ooCrop });
        if (delay == 0) {
            EXPECT_EQ(image.Frames().Count(), 1);
            continue;
        }
        ASSERT_EQ(image.Frames().Count(), 2);
        TQzGIFFrame& second = *image.Frames()[1];
        // One colour was added for transparency, and the frame keeps its time.
        EXPECT_EQ(image.GlobalColorTable()->Count(), 5);
        EXPECT_TRUE(second.Transparent());
        EXPECT_EQ(second.BoundsRect(), plat::TRect(0, 0, 1, 1));
        EXPECT_EQ(FramePixels(second), std::vector<uint8_t>({ uint8_t(second.GraphicControlExtension()->TransparentColorIndex()) }));
        EXPECT_EQ(second.Delay(), 50);
    }
}

TEST(GifOptimize, CroppingKeepsTheVisiblePixelsAndPassesOnTheDelayOfDroppedFrames)
{
    // Index 0 is transparent. The other pixels lie at (2, 1) and (1, 2), so the box around them
    // runs from 1 to 2 both ways, and the rectangle's right and bottom edges lie one past that, at
    // 3. The second frame is wholly transparent and goes.
    TQzGifImage image;
    Load(image,
        TGifBytes()
            .Header(5, 4, kFour)
            .GCE(0, true, 0, 20)
            .Image(0, 0, 5, 4, { 0, 0, 0, 0, 0, /**/ 0, 0, 2, 0, 0, /**/ 0, 3, 0, 0, 0, /**/ 0, 0, 0, 0, 0 }, 2)
            .GCE(0, true, 0, 0)
            .Image(0, 0, 5, 4, std::vector<uint8_t>(20, 0), 2)
            .Trailer()
            .s);
    image.Optimize({ TGIFOptimizeOption::ooCrop });
    ASSERT_EQ(image.Frames().Count(), 1);
    TQzGIFFrame& f = *image.Frames()[0];
    EXPECT_EQ(f.BoundsRect(), plat::TRect(1, 1, 3, 3));
    EXPECT_EQ(FramePixels(f), std::vector<uint8_t>({ 0, 2, 3, 0 }));
    // The dropped frame has a delay of 0, yet the frame before it goes from 20 to 30: a delay of 0
    // is passed on as 10.
    EXPECT_EQ(f.Delay(), 30);
}

TEST(GifOptimize, CleanupDropsWhatAStillImageDoesNotNeed)
{
    // A single frame needs no delay, disposal, loop, comment or application data. Its graphic
    // control extension survives only when it carries a transparent index, here 3.
    for (bool transparent : { false, true }) {
        TQzGifImage image;
        Load(image,
            TGifBytes()
                .Header(2, 1, kFour)
                .Loop(0)
                .Comment("note")
                .App("XYZAPP01abc", "data")
                .GCE(1, transparent, 3, 10)
                .Image(0, 0, 2, 1, { 1, 3 }, 2)
                .Trailer()
                .s);
        image.Optimize({ TGIFOptimizeOption::ooCleanup });
        ASSERT_EQ(image.Frames().Count(), 1);
        TQzGIFFrame& f = *image.Frames()[0];
        EXPECT_EQ(f.Extensions().Count(), transparent ? 1 : 0);
        EXPECT_EQ(f.Transparent(), transparent);
        EXPECT_EQ(image.LoopCount(), 1);
    }
}

TEST(GifOptimize, TheDisposalOfAFrameCoveredByTheNextIsDropped)
{
    // The first frame asks for its area to be restored to the background (disposal 2), but the
    // opaque 2 x 2 frame after it paints over that one pixel anyway, so the request has no visible
    // effect.
    TQzGifImage image;
    Load(image,
        TGifBytes()
            .Header(2, 2, kFour)
            .GCE(2, false, 0, 10)
            .Image(0, 0, 1, 1, { 1 }, 2)
            .Image(0, 0, 2, 2, { 1, 2, 2, 1 }, 2)
            .Trailer()
            .s);
    image.Optimize({ TGIFOptimizeOption::ooCleanup });
    EXPECT_EQ(image.Frames()[0]->GraphicControlExtension()->Disposal(), TFrameDisposalMethod::fdmUnspecified);
}

TEST(GifOptimize, ColourTablesMergeIntoOneGlobalTableByUse)
{
    // Green is used 3 + 2 = 5 times, blue and red once each, so green takes place 0 and blue, from
    // the earlier frame, comes before red. No pixel uses 0x123456, which drops out.
    TQzGifImage image;
    Load(image,
        TGifBytes()
            .Header(4, 1, {})
            .Image(0, 0, 4, 1, { 0, 1, 1, 1 }, 2, { 0x0000FF, 0x00FF00 }) // blue, green x 3
            .GCE(0, true, 3, 0)
            .Image(0, 0, 4, 1, { 0, 0, 1, 3 }, 2, { 0x00FF00, 0xFF0000, 0x123456, 0x000000 }) // green x 2, red
            .Trailer()
            .s);
    std::vector<std::vector<int32_t>> before;
    for (int i = 0; i < 2; ++i) {
        before.push_back(Colours(*image.Frames()[i]));
        if (i == 1)
            before.back().pop_back(); // the transparent pixel
    }
    image.OptimizeColorTable();
    TGIFGlobalColorTable* global = image.GlobalColorTable();
    ASSERT_EQ(global->Count(), 256);
    EXPECT_TRUE(global->Optimized());
    // GetColor gives $00BBGGRR while the tables above are written as RRGGBB, so blue, 0x0000FF
    // there, reads back as 0xFF0000.
    EXPECT_EQ(global->GetColor(0), 0x00FF00);
    EXPECT_EQ(global->GetColor(1), 0xFF0000); // blue
    EXPECT_EQ(global->GetColor(2), 0x0000FF); // red
    EXPECT_EQ(global->GetColor(3), 0);
    for (int i = 0; i < 2; ++i) {
        TQzGIFFrame& f = *image.Frames()[i];
        EXPECT_EQ(f.ColorTable()->Count(), 0);
        std::vector<int32_t> after = Colours(f);
        if (i == 1)
            after.pop_back();
        EXPECT_EQ(after, before[size_t(i)]) << i;
    }
    // The transparent pixels take the place after the colours kept.
    EXPECT_EQ(image.Frames()[1]->GraphicControlExtension()->TransparentColorIndex(), 3);
    EXPECT_EQ(image.Frames()[1]->Data()[3], 3);
}

TEST(GifOptimize, MergeDoesNotShareATransparentIndexTheFrameShows)
{
    TQzGifImage image;
    Load(image,
        TGifBytes()
            .Header(2, 1, kFour)
            .GCE(0, true, 3, 0)
            .Image(0, 0, 2, 1, { 3, 3 }, 2)
            .Image(0, 0, 2, 1, { 1, 2 }, 2)
            .Image(0, 0, 2, 1, { 1, 3 }, 2)
            .Trailer()
            .s);
    // Index 3 is transparent in the first frame but a visible colour in the last. The last frame's
    // first pixel equals the one before it and turns transparent; if it took index 3, the second
    // pixel would vanish with it. It gets 4 instead, one past the four colours.
    TQzGIFFrame& last = *image.Frames()[2];
    last.Merge(image.Frames()[1]);
    ASSERT_TRUE(last.Transparent());
    const int t = last.GraphicControlExtension()->TransparentColorIndex();
    EXPECT_EQ(t, 4);
    EXPECT_EQ(FramePixels(last), std::vector<uint8_t>({ 4, 3 }));

    // A frame that does not show that colour shares the index.
    TQzGifImage shared;
    Load(shared,
        TGifBytes()
            .Header(2, 1, kFour)
            .GCE(0, true, 3, 0)
            .Image(0, 0, 2, 1, { 3, 3 }, 2)
            .Image(0, 0, 2, 1, { 1, 2 }, 2)
            .Image(0, 0, 2, 1, { 1, 2 }, 2)
            .Trailer()
            .s);
    shared.Frames()[2]->Merge(shared.Frames()[1]);
    EXPECT_EQ(FramePixels(*shared.Frames()[2]), std::vector<uint8_t>({ 3, 3 }));
    EXPECT_EQ(shared.GlobalColorTable()->Count(), 4);
}
