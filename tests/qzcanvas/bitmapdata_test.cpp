/*
 * Drives a bitmap held as one byte buffer whose rows are padded to whole multiples of 4 bytes, and
 * checks it byte by byte as well as by pixel. The stride rule comes first, since the later
 * expectations about buffer sizes and byte positions rest on it. Data then enters by pixel writes,
 * by clearing or as a raw block, and the operations that flip, crop, resize and combine are
 * compared with results worked out by hand. Bad arguments must raise assertion failures, and the
 * object has to keep its previous contents. Several operations handle certain depths and leave the
 * others alone, which is expected here too.
 */
#include <gtest/gtest.h>

#include <string>

#include "bitmap_helpers.h"
#include "qzcanvas/bitmap/bitmapdata.h"

using namespace qz;
using namespace qztest;

// The stride is in bytes: the bits of a row are rounded up to whole bytes, then to a multiple of
// 4. 33 pixels at 1 bit need 5 bytes and get 8; 5 pixels at 24 bits need 15 and get 16. A width of
// 0 gives 0.
TEST(BitmapData, StrideRule)
{
    struct Case {
        int width, bits, stride;
    } cases[] = {
        { 1, 1, 4 },
        { 10, 1, 4 },
        { 33, 1, 8 },
        { 7, 4, 4 },
        { 3, 24, 12 },
        { 5, 24, 16 },
        { 0, 8, 0 },
        { 9, 32, 36 },
        { 1, 48, 8 },
        { 3, 2, 4 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(TQzBitmapData::CalcStride(c.width, c.bits), c.stride) << c.width << " x " << c.bits;
}

TEST(BitmapData, BadStrideArgumentsAreAssertionFailures)
{
    // 48 bits is accepted in the table above, so 49 is the first depth past the upper end; 0 and
    // negative depths fall below the lower one.
    for (int bits : { 0, 49, -8 })
        ExpectAssertion([&] { TQzBitmapData::CalcStride(4, bits); });
    ExpectAssertion([] { TQzBitmapData::CalcStride(-1, 8); });
    // A row longer than a 32-bit length is refused instead of wrapping.
    ExpectAssertion([] { TQzBitmapData::CalcStride(0x7FFFFFFF, 32); });
    try {
        TQzBitmapData::CalcStride(1, 0);
        // Reached when no exception comes; FAIL also leaves the test function at once.
        FAIL();
    } catch (const plat::EAssertionFailed& e) {
        const std::string m = e.what(), prefix = "Assertion failure (Source\\qzcanvas, line ";
        EXPECT_EQ(m.substr(0, prefix.size()), prefix);
        // The number differs with the place of the assertion, so it just has to be positive.
        // std::stoi stops at the closing bracket and would itself throw if no digits followed the
        // prefix.
        EXPECT_GT(std::stoi(m.substr(prefix.size())), 0);
        EXPECT_EQ(m.back(), ')');
    }
}

TEST(BitmapData, CreateGivesZeroRowsAtTheStride)
{
    // 3 pixels of 3 bytes make 9, padded to 12; two such rows give the 24 bytes below.
    TQzBitmapData b(3, 2, 24);
    EXPECT_EQ(b.Stride(), 12);
    EXPECT_EQ(b.PixelBytes(), 3);
    ASSERT_EQ(b.Data().size(), 24u);
    for (uint8_t v : b.Data())
        EXPECT_EQ(v, 0);
    // A pixel smaller than a byte has no whole byte count, and 0 stands for that.
    EXPECT_EQ(TQzBitmapData(9, 1, 1).PixelBytes(), 0);
}

// Resizing changes the length of the buffer but does not lay the rows out again, so pixels don't
// keep their coordinates when the stride changes. The byte written as (1, 1) is 1 * 4 + 1 = 5; at
// stride 8 that offset lies in row 0, behind its last column.
TEST(BitmapData, WidthAndHeightResizeTheBufferWithoutMovingBytes)
{
    TQzBitmapData b(2, 2, 8); // stride 4
    b.SetPixel(1, 1, 0xAB); // byte 5
    b.SetWidth(5); // stride 8: 16 bytes, byte 5 stays where it was
    EXPECT_EQ(b.Stride(), 8);
    ASSERT_EQ(b.Data().size(), 16u);
    EXPECT_EQ(b.Data()[5], 0xAB);
    b.SetHeight(3);
    EXPECT_EQ(b.Data().size(), 24u);
    EXPECT_EQ(b.Height(), 3);
}

// The length of a source row is the byte count divided by the height, whatever the width says: 6
// bytes in 2 rows are rows of 3, 10 bytes are rows of 5. Each is then padded with zeros or cut to
// reach the stride.
TEST(BitmapData, SetDataLaysRowsOutAtTheStride)
{
    // Rows of 3 bytes (no padding) at 8 bits become rows of 4.
    TQzBitmapData b(0, 0, 8);
    b.SetData({ 1, 2, 3, 4, 5, 6 }, 3, 2, 8);
    EXPECT_EQ(b.Stride(), 4);
    EXPECT_EQ(b.Data(), (TQzBytes { 1, 2, 3, 0, 4, 5, 6, 0 }));

    // Longer rows are cut to the stride.
    b.SetData({ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 }, 2, 2, 8);
    EXPECT_EQ(b.Data(), (TQzBytes { 1, 2, 3, 4, 6, 7, 8, 9 }));

    // Rows of exactly the stride are taken over; surplus bytes are cut.
    TQzBytes rows { 1, 2, 3, 4, 5, 6, 7, 8, 9 };
    // Remembered before the move, because the same address afterwards proves that the buffer was
    // handed over and not copied.
    const uint8_t* p = rows.data();
    b.SetData(std::move(rows), 4, 2, 8);
    EXPECT_EQ(b.Data().data(), p);
    EXPECT_EQ(b.Data().size(), 8u);
    EXPECT_EQ(b.PixelBits(), 8);
    EXPECT_EQ(b.Width(), 4);
}

// The checks have to come before any member changes. Each call asks for a size or depth unlike the
// present one, so a member assigned too early would show in the comparisons at the end.
TEST(BitmapData, SetDataFailuresLeaveTheObjectAsItWas)
{
    TQzBitmapData b(2, 2, 32);
    b.SetPixel(1, 1, 0x12345678);
    ExpectAssertion([&] { b.SetData({}, 100, 100, 32); }); // no data
    ExpectAssertion([&] { b.SetData({ 1, 2 }, 1, 3, 8); }); // fewer bytes than rows
    ExpectAssertion([&] { b.SetData({ 1, 2, 3, 4 }, 1, 1, 0); }); // no depth
    ExpectAssertion([&] { b.SetData({ 1, 2, 3, 4 }, 1, 0, 8); }); // no rows
    EXPECT_EQ(b.Width(), 2);
    EXPECT_EQ(b.Height(), 2);
    EXPECT_EQ(b.Stride(), 8);
    EXPECT_EQ(b.GetPixel(1, 1), 0x12345678u);
}

TEST(BitmapData, PixelsAtEachDepth)
{
    TQzBitmapData b1(10, 2, 1);
    b1.SetPixel(9, 1, 1);
    EXPECT_EQ(b1.GetScanLine(1)[1], 0x40); // ninth pixel: second byte, second bit
    EXPECT_EQ(b1.GetPixel(9, 1), 1u);
    // Writing 0 must clear the bit that is already set, which merging the new value in with OR
    // would not do.
    b1.SetPixel(9, 1, 0);
    EXPECT_EQ(b1.GetScanLine(1)[1], 0);

    TQzBitmapData b24(2, 1, 24);
    // The top byte AA has no room at 24 bits and is dropped. Pixel 1 starts at byte 3.
    b24.SetPixel(1, 0, 0xAA112233);
    EXPECT_EQ(b24.GetScanLine(0)[3], 0x33); // blue first
    EXPECT_EQ(b24.GetPixel(1, 0), 0x112233u);

    TQzBitmapData b32(2, 1, 32);
    b32.SetPixel(0, 0, 0x80FF0000);
    EXPECT_EQ(b32.GetPixel(0, 0), 0x80FF0000u);

    TQzBitmapData b8(2, 1, 8);
    b8.SetPixel(0, 0, 0x1FF);
    EXPECT_EQ(b8.GetPixel(0, 0), 0xFFu);

    // One step outside each edge of the 2 x 1 bitmap: writes are ignored and reads give 0, with no
    // assertion.
    for (auto [x, y] : { std::pair { -1, 0 }, { 0, -1 }, { 2, 0 }, { 0, 1 } }) {
        b32.SetPixel(x, y, 1);
        EXPECT_EQ(b32.GetPixel(x, y), 0u);
    }
    EXPECT_EQ(b32.GetPixel(1, 0), 0u);

    // Depth 16 can be allocated, but pixel access does not cover it: the write changes nothing and
    // the read gives 0.
    TQzBitmapData b16(1, 1, 16);
    b16.SetPixel(0, 0, 0xFFFF);
    EXPECT_EQ(b16.GetPixel(0, 0), 0u);
    EXPECT_EQ(b16.Data()[0], 0);
}

TEST(BitmapData, ClearInvertAndSwap)
{
    TQzBitmapData b1(3, 1, 1);
    // At 1 bit the colour 5 counts as set. The whole buffer is filled, padding included, so all 4
    // bytes change for 3 pixels.
    b1.Clear(5);
    EXPECT_EQ(b1.Data(), (TQzBytes { 0xFF, 0xFF, 0xFF, 0xFF }));
    TQzBitmapData b8(3, 1, 8);
    // The low byte, 0x34, is what an 8-bit pixel takes.
    b8.Clear(0x1234);
    EXPECT_EQ(b8.Data(), (TQzBytes { 0x34, 0x34, 0x34, 0x34 }));
    TQzBitmapData b32(2, 2, 32);
    b32.Clear(0xFF00FF00);
    EXPECT_EQ(b32.GetPixel(1, 1), 0xFF00FF00u);
    TQzBitmapData b24(1, 1, 24);
    // Clear leaves 24-bit data as they are, so the zeros from construction remain.
    b24.Clear(0xFFFFFFFF);
    EXPECT_EQ(b24.GetPixel(0, 0), 0u);

    b8.InvertComponents(); // padding too
    EXPECT_EQ(b8.Data(), (TQzBytes { 0xCB, 0xCB, 0xCB, 0xCB }));

    TQzBitmapData bgr(2, 1, 24);
    // Two pixels take 6 bytes; 7 and 8 are padding and must not take part in the exchange.
    bgr.SetData({ 1, 2, 3, 4, 5, 6, 7, 8 }, 2, 1, 24);
    bgr.BGRtoRGB();
    EXPECT_EQ(bgr.Data(), (TQzBytes { 3, 2, 1, 6, 5, 4, 7, 8 }));
    // Red and blue are both 0 in this colour, so exchanging them keeps the value; green and alpha
    // must stay in place.
    b32.BGRtoRGB();
    EXPECT_EQ(b32.GetPixel(0, 0), 0xFF00FF00u);
}

TEST(BitmapData, FlipVerticalReversesRows)
{
    TQzBitmapData b(1, 3, 8);
    b.SetData({ 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0 }, 1, 3, 8);
    b.FlipVertical();
    EXPECT_EQ(b.GetPixel(0, 0), 3u);
    EXPECT_EQ(b.GetPixel(0, 2), 1u);
    // With no rows there is nothing to exchange, and the empty buffer has to be accepted.
    TQzBitmapData empty(4, 0, 8);
    empty.FlipVertical();
    EXPECT_TRUE(empty.Data().empty());
}

TEST(BitmapData, CropKeepsTheRectangle)
{
    TQzBitmapData b = Numbered(5, 4, 24);
    // Right and bottom are exclusive: columns 1 to 3 and rows 2 to 3 remain. The rows are packed
    // anew, 9 bytes padded to 12.
    b.Crop({ 1, 2, 4, 4 });
    EXPECT_EQ(b.Width(), 3);
    EXPECT_EQ(b.Height(), 2);
    EXPECT_EQ(b.Stride(), 12);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(b.GetPixel(x, y), NumberedValue(x + 1, y + 2, 24));

    // Below 8 bits the rectangle may start inside a byte.
    TQzBytes row { 0b10110011, 0b01000000, 0, 0 };
    TQzBitmapData b1(0, 0, 1);
    b1.SetData(row, 10, 1, 1);
    // Columns 3 to 9 hold 1, 0, 0, 1, 1, 0, 1. They shift to the front of the byte and a 0 fills
    // the last bit.
    b1.Crop({ 3, 0, 10, 1 });
    EXPECT_EQ(b1.GetScanLine(0)[0], 0b10011010);

    TQzBitmapData b4(0, 0, 4);
    b4.SetData({ 0x12, 0x34, 0, 0 }, 4, 1, 4);
    b4.Crop({ 1, 0, 4, 1 });
    EXPECT_EQ(b4.GetScanLine(0)[0], 0x23);
    EXPECT_EQ(b4.GetScanLine(0)[1], 0x40);

    TQzBitmapData small = Numbered(2, 2, 8);
    // A rectangle that reaches outside is refused, not clipped: right 3 exceeds the width 2.
    ExpectAssertion([&] { small.Crop({ 1, 0, 3, 1 }); });
    ExpectAssertion([&] { small.Crop({ -1, 0, 1, 1 }); });
    EXPECT_EQ(small.Width(), 2);
}

TEST(BitmapData, ResizeByNearestNeighbour)
{
    TQzBitmapData b8 = Numbered(4, 2, 8);
    b8.Resize(2, 4); // columns 0, 2; rows 0, 0, 1, 1
    EXPECT_EQ(b8.Stride(), 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(b8.GetPixel(x, y), NumberedValue(x * 2, y / 2, 8));

    // 32 bits round to the nearest pixel, halves to even: 5 -> 2 takes
    // column round(2.5) = 2, and row round(1 * 3 / 2) = 2 of 3.
    TQzBitmapData b32 = Numbered(5, 3, 32);
    b32.Resize(2, 2);
    EXPECT_EQ(b32.GetPixel(0, 0), NumberedValue(0, 0, 32));
    EXPECT_EQ(b32.GetPixel(1, 1), NumberedValue(2, 2, 32));
    // Rounding up to the width or height takes the last column or row.
    TQzBitmapData up = Numbered(1, 1, 32);
    // Column 2 maps to round(2 * 1 / 3) = 1, one past the single column 0, and has to be brought
    // back to it.
    up.Resize(3, 3);
    EXPECT_EQ(up.GetPixel(2, 2), NumberedValue(0, 0, 32));

    // 4 bits: high nibble first; the padding nibble stays 0.
    TQzBitmapData b4(0, 0, 4);
    b4.SetData({ 0x12, 0x34, 0, 0 }, 4, 1, 4);
    // Here the division truncates: columns 0, 1, 2 take 0, 4 / 3 = 1 and 8 / 3 = 2, hence the
    // nibbles 1, 2, 3.
    b4.Resize(3, 1);
    EXPECT_EQ(b4.GetScanLine(0)[0], 0x12);
    EXPECT_EQ(b4.GetScanLine(0)[1], 0x30);

    TQzBitmapData b1(0, 0, 1);
    b1.SetData({ 0b10100000, 0, 0, 0 }, 3, 1, 1);
    // Every source column is doubled: 1, 0, 1 becomes 1, 1, 0, 0, 1, 1, and both rows come from
    // row 0.
    b1.Resize(6, 2);
    EXPECT_EQ(b1.GetScanLine(1)[0], 0b11001100);

    TQzBitmapData b24 = Numbered(3, 3, 24);
    // 24-bit bitmaps are not resized; the call returns with the size unchanged.
    b24.Resize(1, 1);
    EXPECT_EQ(b24.Width(), 3);

    TQzBitmapData empty(0, 0, 8);
    // There is no source pixel to take, so the new 2 rows of 4 bytes stay zero.
    empty.Resize(2, 2);
    EXPECT_EQ(empty.Data(), TQzBytes(8, 0));
}

TEST(BitmapData, CombineAt24Bits)
{
    TQzBitmapData d(3, 2, 24);
    d.Clear(0);
    // The pixels are written one by one because Clear does not fill 24-bit data.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            d.SetPixel(x, y, 0x0F0F0F);
    TQzBitmapData s(2, 2, 24);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            s.SetPixel(x, y, 0x00FF00 + x);
    struct Case {
        TQzPixelOperation op;
        uint32_t result;
    } cases[] = {
        { TQzPixelOperation::poOr, 0x0FFF0F },
        { TQzPixelOperation::poAnd, 0x000F00 },
        { TQzPixelOperation::poXor, 0x0FF00F },
        { TQzPixelOperation::poNXor, 0xF00FF0 },
        { TQzPixelOperation::poCopy, 0x00FF00 },
    };
    for (const Case& c : cases) {
        // A fresh copy for each operation, so that results don't build up on one another.
        TQzBitmapData t = d;
        t.Combine(s, 2, 1, c.op); // only source (0, 0) lands, on (2, 1)
        EXPECT_EQ(t.GetPixel(2, 1), c.result) << int(c.op);
        EXPECT_EQ(t.GetPixel(1, 1), 0x0F0F0Fu);
        EXPECT_EQ(t.GetPixel(2, 0), 0x0F0F0Fu);
    }
    TQzBitmapData t = d;
    t.Combine(s, -1, 0, TQzPixelOperation::poCopy);
    EXPECT_EQ(t.GetPixel(0, 0), 0x00FF01u); // source column 1
    EXPECT_EQ(t.GetPixel(1, 0), 0x0F0F0Fu);
}

TEST(BitmapData, CombineAt1BitKeepsUncoveredBitsOfSharedBytes)
{
    // Destination 12 pixels, all set; source 4 pixels 0b0101.
    auto dest = [] {
        // 12 pixels lie in a 4-byte row, and all of its bits are 1 after Clear.
        TQzBitmapData d(12, 1, 1);
        d.Clear(1);
        return d;
    };
    TQzBitmapData s(0, 0, 1);
    s.SetData({ 0b01010000, 0, 0, 0 }, 4, 1, 1);

    // X = -2: source columns 2, 3 land on columns 0, 1.
    TQzBitmapData d = dest();
    d.Combine(s, -2, 0, TQzPixelOperation::poCopy);
    EXPECT_EQ(d.GetScanLine(0)[0], 0b01111111);
    d = dest();
    d.Combine(s, 6, 0, TQzPixelOperation::poAnd); // columns 6..9 across a byte edge
    EXPECT_EQ(d.GetScanLine(0)[0], 0b11111101);
    EXPECT_EQ(d.GetScanLine(0)[1], 0b01111111);
    d = dest();
    // With a destination of ones, NXor gives the source bits themselves, 0101; columns 4 to 7 lie
    // outside the source and stay set.
    d.Combine(s, 0, 0, TQzPixelOperation::poNXor);
    EXPECT_EQ(d.GetScanLine(0)[0], 0b01011111);
    d = dest();
    // Each of these places the source wholly outside: past the right edge, below the last row, and
    // with its end exactly at column 0.
    d.Combine(s, 12, 0, TQzPixelOperation::poCopy);
    d.Combine(s, 0, 1, TQzPixelOperation::poCopy);
    d.Combine(s, -4, 0, TQzPixelOperation::poCopy);
    EXPECT_EQ(d.Data(), dest().Data());

    TQzBitmapData other(4, 1, 8);
    ExpectAssertion([&] { d.Combine(other, 0, 0, TQzPixelOperation::poOr); });
    TQzBitmapData a8(2, 1, 8), b8(2, 1, 8);
    b8.Clear(7);
    a8.Combine(b8, 0, 0, TQzPixelOperation::poCopy); // only 1 and 24 bits combine
    EXPECT_EQ(a8.GetPixel(0, 0), 0u);
}
