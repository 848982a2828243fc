// BMP files: the reader takes the rows where the file header puts them, in
// either row order; the writer's 24-bit files read back as they were.

#include <gtest/gtest.h>

#include "platform/core/exceptions.h"
#include "qzcanvas/bitmap/bmpfile.h"

using namespace qz;

namespace {

// 2 x 2 pixels, top row first: red, green / blue, white (0xAARRGGBB).
TQzBitmapData Sample()
{
    TQzBitmapData d(2, 2, 32);
    d.SetPixel(0, 0, 0xFFFF0000);
    d.SetPixel(1, 0, 0xFF00FF00);
    d.SetPixel(0, 1, 0xFF0000FF);
    d.SetPixel(1, 1, 0xFFFFFFFF);
    return d;
}

void Put32(TQzBytes& B, size_t At, uint32_t V)
{
    for (int i = 0; i < 4; ++i)
        B[At + size_t(i)] = uint8_t(V >> (8 * i));
}

uint32_t RGB(const TQzBitmapData& D, int X, int Y)
{
    return D.GetPixel(X, Y) & 0xFFFFFF;
}

TEST(BMPFile, WrittenAt24BitsAndReadBackInEveryRowLayout)
{
    const TQzBytes file = WriteBMP24(Sample());
    ASSERT_EQ(file.size(), 14u + 40u + 2u * 8u);
    EXPECT_EQ(file[28], 24);
    // As written (bottom-up); top-down (negative height, rows reversed);
    // and with a gap between the header and the rows that the file
    // header's offset skips.
    TQzBytes topDown = file;
    Put32(topDown, 22, uint32_t(-2));
    std::copy(file.begin() + 54, file.begin() + 62, topDown.begin() + 62);
    std::copy(file.begin() + 62, file.begin() + 70, topDown.begin() + 54);
    TQzBytes gap(file.begin(), file.begin() + 54);
    gap.insert(gap.end(), 12, 0xEE);
    gap.insert(gap.end(), file.begin() + 54, file.end());
    Put32(gap, 10, 54 + 12);
    for (const TQzBytes& f : { file, topDown, gap }) {
        const TQzBitmapData d = ReadBMPFile(f);
        ASSERT_EQ(d.Width(), 2);
        EXPECT_EQ(RGB(d, 0, 0), 0xFF0000u);
        EXPECT_EQ(RGB(d, 1, 0), 0x00FF00u);
        EXPECT_EQ(RGB(d, 0, 1), 0x0000FFu);
        EXPECT_EQ(RGB(d, 1, 1), 0xFFFFFFu);
    }
}

TEST(BMPFile, DataThatIsNoReadableBitmapIsRefused)
{
    const TQzBytes good = WriteBMP24(Sample());
    TQzBytes rle = good;
    Put32(rle, 30, 1); // run-length compressed
    TQzBytes cut(good.begin(), good.end() - 9);
    TQzBytes farRows = good;
    Put32(farRows, 10, uint32_t(good.size()));
    for (const TQzBytes& bad : { TQzBytes { 'B', 'M', 0, 0 }, TQzBytes(good.size(), 0), rle, cut, farRows })
        EXPECT_THROW(ReadBMPFile(bad), plat::EReadError);
}

} // namespace
