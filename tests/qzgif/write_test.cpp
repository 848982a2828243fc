// Writing GIF files: block layout, colour tables, sub-blocks and the LZW
// encoder read back by the decoder.

#include <gtest/gtest.h>

#include <random>

#include "gifbytes.h"

using namespace qz;
using namespace qzgiftest;

namespace {

// A frame of the size with a local table of the colours.
TQzGIFFrame* AddFrame(TQzGifImage& image, int w, int h, const std::vector<int32_t>& colors)
{
    // The frame is tied to the image passed in and shows up in image.Frames(), so callers neither
    // add nor delete it.
    auto* f = new TQzGIFFrame(&image);
    for (int32_t c : colors)
        f->ColorTable()->Add(c);
    f->SetBounds(0, 0, w, h);
    return f;
}

// What the encoder writes for the pixels: code size, sub-blocks, terminator.
std::string Compressed(const std::vector<uint8_t>& pixels, int bits, int maxColor)
{
    plat::TMemoryStream st;
    TLZWEncoder encoder;
    encoder.Compress(st, bits, int(pixels.size()), 1, pixels.data(), maxColor);
    return st.DataString();
}

} // namespace

TEST(GifWrite, LZWDataOf255BytesIsOneSubBlockAndTheTerminator)
{
    // The seed is fixed and the engine's sequence is set by the standard, so the same pixels come
    // up on each run and platform.
    std::mt19937 random(7);
    std::vector<uint8_t> noise(4000);
    for (uint8_t& p : noise)
        p = uint8_t(random() % 4);
    // The output grows with the pixel count: the fewest pixels that fill
    // 255 bytes of codes.
    auto size = [&](size_t n) {
        return Compressed(std::vector<uint8_t>(noise.begin(), noise.begin() + ptrdiff_t(n)), 2, 4).size();
    };
    size_t lo = 1, hi = noise.size();
    // Halving keeps lo at or below the smallest count whose output reaches 258 bytes, and hi at or
    // above it. 258 is the code size byte, one length byte, 255 bytes of codes and the terminator.
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (size(mid) < 258)
            lo = mid + 1;
        else
            hi = mid;
    }
    const std::string out = Compressed(std::vector<uint8_t>(noise.begin(), noise.begin() + ptrdiff_t(lo)), 2, 4);
    // The search stops at the first size of 258 or more, so a jump past 258 fails here, before
    // out[257] is read.
    ASSERT_EQ(out.size(), 258u) << "no pixel count gives 255 bytes of codes";
    EXPECT_EQ(uint8_t(out[0]), 2);
    EXPECT_EQ(uint8_t(out[1]), 255);
    EXPECT_EQ(out[257], '\0');
}

TEST(GifWrite, ColourTablesAreWrittenToAPowerOfTwoWithBlackEntries)
{
    struct Case {
        std::vector<int32_t> colors;
        int entries;
        int codeSize;
    };
    // One colour still takes 2 entries, and its code size is 2 because GIF allows no smaller one.
    // Three colours pad to 4 and five to 8, which needs 3 bits.
    for (const Case& c : { Case { { 0x0000FF }, 2, 2 }, Case { { 0x0000FF, 0x00FF00, 0xFF0000 }, 4, 2 },
             Case { std::vector<int32_t>(5, 0x123456), 8, 3 } }) {
        TQzGifImage image;
        AddFrame(image, 1, 1, c.colors);
        const std::string out = Save(image);
        // Header and screen without a global table, then the descriptor.
        ASSERT_EQ(uint8_t(out[10]) & 0x80, 0);
        // 6 bytes of signature and version plus 7 of screen descriptor; with no global table the
        // frame's descriptor follows at once.
        const size_t desc = 13;
        ASSERT_EQ(out[desc], ',');
        const uint8_t packed = uint8_t(out[desc + 9]);
        EXPECT_EQ(packed & 0x80, 0x80);
        // The low three bits hold n for a table of 2^(n+1) entries: 8 entries are stored as 2, and
        // 2 << 2 is 8.
        EXPECT_EQ(2 << (packed & 7), c.entries);
        std::string table;
        // Red is the lowest byte of a colour, so 0x0000FF goes out as FF 00 00.
        for (int32_t color : c.colors)
            table += { char(color), char(color >> 8), char(color >> 16) };
        table.resize(size_t(c.entries) * 3, '\0');
        EXPECT_EQ(out.substr(desc + 10, table.size()), table);
        EXPECT_EQ(uint8_t(out[desc + 10 + size_t(c.entries) * 3]), c.codeSize);
    }
}

TEST(GifWrite, TheVersionFollowsWhatTheFramesNeed)
{
    TQzGifImage image;
    AddFrame(image, 1, 1, { 0, 0xFFFFFF });
    EXPECT_EQ(Save(image).substr(0, 6), "GIF87a");
    // A delay is held in a graphic control extension, which only GIF89a has.
    image.Frames()[0]->SetDelay(20);
    EXPECT_EQ(Save(image).substr(0, 6), "GIF89a");
    EXPECT_FALSE(image.Modified);
}

TEST(GifWrite, SavingRaisesForNoFramesAndPixelsOutsideTheTable)
{
    TQzGifImage empty;
    EXPECT_EQ(GIFErrorOf([&] { Save(empty); }), "Cannot save empty GIF");
    TQzGifImage image;
    // Three colours make 3 the first bad index, although the written table is padded to 4 entries
    // and would have room for it.
    TQzGIFFrame* f = AddFrame(image, 2, 1, { 0, 0xFFFFFF, 0xFF });
    EXPECT_EQ(GIFErrorOf([&] { f->SetPixel(1, 0, 3); }), "Color not in color table");
    // Writing through Data() bypasses the check in SetPixel, so Save has to find the bad index
    // itself.
    f->Data()[1] = 3;
    EXPECT_EQ(GIFErrorOf([&] { Save(image); }), "Color not in color table");
}

TEST(GifWrite, WhatIsWrittenReadsBackTheSame)
{
    // Noise in 256 colours fills the code table several times over; the
    // interlaced frame goes out in pass order.
    std::mt19937 random(3);
    TQzGifImage image;
    std::vector<int32_t> colors;
    for (int i = 0; i < 256; ++i)
        colors.push_back(int32_t(random() & 0xFFFFFF));
    TQzGIFFrame* noise = AddFrame(image, 120, 90, colors);
    for (int64_t i = 0; i < noise->DataSize(); ++i)
        noise->Data()[i] = uint8_t(i % 7 == 0 ? random() : i % 3);
    TQzGIFFrame* rows = AddFrame(image, 7, 11, { 0, 0xFF, 0xFF00, 0xFF0000 });
    rows->SetInterlaced(true);
    rows->SetLeft(5);
    // i / 7 is the row, so neighbouring rows differ in colour and rows left in pass order would
    // show: row 8, colour 0, would land on row 1, colour 1.
    for (int64_t i = 0; i < rows->DataSize(); ++i)
        rows->Data()[i] = uint8_t(i / 7 % 4);
    rows->MakeTransparent(2);
    rows->SetDelay(33);
    rows->GraphicControlExtension()->SetDisposal(TFrameDisposalMethod::fdmPreviousFrame);
    auto* loop = new TGIFAppExtNSLoop(image.Frames()[0]);
    loop->SetLoops(4);
    auto* text = new TGIFTextExtension(rows);
    text->Text().SetText(u"two\r\nlines");
    text->SetGridWidth(40);

    TQzGifImage back;
    Load(back, Save(image));
    ASSERT_EQ(back.Frames().Count(), 2);
    EXPECT_EQ(FramePixels(*back.Frames()[0]), FramePixels(*noise));
    TQzGIFFrame& r = *back.Frames()[1];
    EXPECT_EQ(FramePixels(r), FramePixels(*rows));
    EXPECT_TRUE(r.Interlaced());
    EXPECT_EQ(r.Left(), 5);
    EXPECT_TRUE(r.Transparent());
    EXPECT_EQ(r.GraphicControlExtension()->TransparentColorIndex(), 2);
    EXPECT_EQ(r.Delay(), 33);
    EXPECT_EQ(r.GraphicControlExtension()->Disposal(), TFrameDisposalMethod::fdmPreviousFrame);
    // LoopCount gives one more than the number set in the extension, 4 here.
    EXPECT_EQ(back.LoopCount(), 5);
    auto* t = dynamic_cast<TGIFTextExtension*>(r.Extensions()[1]);
    ASSERT_NE(t, nullptr);
    // The text comes back as lines that each end in a break, so the last one gains a \r\n it was
    // not given.
    EXPECT_EQ(t->Text().Text(), u"two\r\nlines\r\n");
    EXPECT_EQ(t->GridWidth(), 40);
    EXPECT_EQ(back.Width(), 120);
}
