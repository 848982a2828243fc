// Layer: htmlgraph (pixel operations on 32-bit bitmaps; the three bitmap
// layers are described in bitmappixels.h).

#include "htmlgraph/bitmapblur.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/core/exceptions.h"
#include "qzutils/rectutils.h"

namespace qz {

// Convolves pixels in a row pass and a column pass, and assembles box shadows from a few convolved
// pieces. DrawShadowBitmap chooses the route: a small box is blurred whole through BlurBitmapRect,
// while a larger one gets its corners blurred or copied, then its edges laid down from a
// one-dimensional profile by the copy helpers. All of this works in place on one bitmap, so the
// corners must be finished before they are mirrored and before the right edge takes its row from
// the top-right one. The copy helpers clip for themselves, which lets DrawShadowBitmap pass
// coordinates beyond the bitmap.
void BlurBitmapRect(
    const TBitmapPixels& bitmap, const TGaussKernel& kernel, const plat::TRect& r, const plat::TRect& skip)
{
    const int left = std::max(r.Left, 0), top = std::max(r.Top, 0);
    const int right = std::min(r.Right, bitmap.Width - 1), bottom = std::min(r.Bottom, bitmap.Height - 1);
    // Bounds are inclusive, so a difference of 0 is one pixel. Leaving here also covers a
    // rectangle that clipping emptied.
    if (right - left < 1 || bottom - top < 1)
        return;
    const int w = bitmap.Width, h = bitmap.Height;
    std::vector<uint32_t> scratch(size_t(std::max(w, h)));

    for (int y = top; y <= bottom; ++y) {
        uint32_t* row = bitmap.ScanLine(y);
        if (IntsDifferFrom(row, row[0], w))
            BlurPixelRow(row, w - 1, kernel, scratch.data(), left, right, skip.Left, skip.Right);
    }

    // Columns are gathered a block at a time (one cache line of each row),
    // each at its own row indexes so the skip rows apply unchanged.
    constexpr int kBlock = 16;
    // Column i of the block occupies entries i * h to i * h + h - 1, so row y of it is at i * h +
    // y and BlurPixelRow can treat it like a bitmap row h pixels long.
    std::vector<uint32_t> columns(size_t(kBlock) * size_t(h));
    for (int x0 = left; x0 <= right; x0 += kBlock) {
        const int n = std::min(kBlock, right - x0 + 1);
        for (int y = top; y <= bottom; ++y) {
            const uint32_t* row = bitmap.ScanLine(y) + x0;
            for (int i = 0; i < n; ++i)
                columns[size_t(i) * h + y] = row[i];
        }
        // Only blurred columns are written back; the others already hold their final pixels in the
        // bitmap.
        bool changed[kBlock] = {};
        for (int i = 0; i < n; ++i) {
            const int x = x0 + i;
            uint32_t* column = columns.data() + size_t(i) * h;
            if ((x >= skip.Left && x <= skip.Right) || !IntsDifferFrom(column + top, column[top], bottom - top + 1))
                continue;
            BlurPixelRow(column, h - 1, kernel, scratch.data(), top, bottom, skip.Top, skip.Bottom);
            changed[i] = true;
        }
        for (int y = top; y <= bottom; ++y) {
            uint32_t* row = bitmap.ScanLine(y) + x0;
            for (int i = 0; i < n; ++i)
                if (changed[i])
                    row[i] = columns[size_t(i) * h + y];
        }
    }
}

void CopyPixelRowToRows(const TBitmapPixels& bitmap, int firstRow, int lastRow, std::span<const uint32_t> source,
    int firstCol, int lastCol, int sourceIndex)
{
    // 64-bit values keep the shifts below from overflowing. With firstCol -15 and sourceIndex 0,
    // the copy starts at column 0 with source pixel 15.
    int64_t col = firstCol, index = sourceIndex;
    if (col < 0) {
        index -= col;
        col = 0;
    }
    // The opposite case: a start before the source moves the destination right, leaving the
    // skipped columns untouched.
    if (index < 0) {
        col -= index;
        index = 0;
    }
    const int64_t n
        = std::min<int64_t>(std::min<int64_t>(lastCol, bitmap.Width - 1) - col + 1, int64_t(source.size()) - index);
    if (n <= 0)
        return;
    for (int y = std::max(firstRow, 0); y <= std::min(lastRow, bitmap.Height - 1); ++y)
        std::memcpy(bitmap.ScanLine(y) + col, source.data() + index, size_t(n) * 4);
}

void FillRowsWithProfile(const TBitmapPixels& bitmap, int firstCol, int lastCol, int firstRow, int lastRow,
    int sourceIndex, std::span<const uint32_t> source)
{
    const int c0 = std::max(firstCol, 0), c1 = std::min(lastCol, bitmap.Width - 1);
    if (c0 > c1)
        return;
    // Row and source index advance together, so a row clipped at the top still uses up its source
    // pixel and the rest of the profile keeps its place.
    for (int64_t k = 0; k <= int64_t(lastRow) - firstRow; ++k) {
        const int64_t y = firstRow + k, i = sourceIndex + k;
        if (y < 0 || y >= bitmap.Height || i < 0 || i >= int64_t(source.size()))
            continue;
        std::fill(bitmap.ScanLine(int(y)) + c0, bitmap.ScanLine(int(y)) + c1 + 1, source[size_t(i)]);
    }
}

void CopyRowsFlipped(const TBitmapPixels& bitmap, const plat::TRect& area, int destRow)
{
    const int c0 = std::max(area.Left, 0), c1 = std::min(area.Right, bitmap.Width);
    if (c0 >= c1 || area.Bottom < area.Top)
        return;
    const size_t n = size_t(c1 - c0);
    // Taken aside first, so an area that overlaps its destination is copied
    // as it was.
    std::vector<uint32_t> rows;
    // Entry i names the row that receives the i-th run of n pixels in rows; skipped pairs add to
    // neither vector, which keeps the two in step.
    std::vector<int> dest;
    for (int k = 0; k <= area.Bottom - area.Top; ++k) {
        const int src = area.Bottom - k, dst = destRow + k;
        if (src < 0 || src >= bitmap.Height || dst < 0 || dst >= bitmap.Height)
            continue;
        rows.insert(rows.end(), bitmap.ScanLine(src) + c0, bitmap.ScanLine(src) + c1);
        dest.push_back(dst);
    }
    for (size_t i = 0; i < dest.size(); ++i)
        std::memcpy(bitmap.ScanLine(dest[i]) + c0, rows.data() + i * n, n * 4);
}

void CopyColumnsMirrored(const TBitmapPixels& bitmap, const plat::TRect& area, int destCol)
{
    const int width = area.Right - area.Left + 1;
    if (width <= 0)
        return;
    std::vector<uint32_t> row(size_t(bitmap.Width));
    for (int y = std::max(area.Top, 0); y <= std::min(area.Bottom, bitmap.Height - 1); ++y) {
        uint32_t* line = bitmap.ScanLine(y);
        std::copy(line, line + bitmap.Width, row.begin());
        for (int k = 0; k < width; ++k) {
            // For area columns 2..4 and destCol 10, width is 3 and columns 2, 3, 4 go to 12, 11,
            // 10. Reading from the saved row keeps this right when both ranges overlap.
            const int src = area.Left + k, dst = destCol + width - 1 - k;
            if (src >= 0 && src < bitmap.Width && dst >= 0 && dst < bitmap.Width)
                line[dst] = row[size_t(src)];
        }
    }
}

void DrawShadowBitmap(const TBitmapPixels& bitmap, const plat::TRect& r, float blur, uint32_t color, int borderRadius,
    bool oneBorderRadius)
{
    if (blur < 0.1f)
        return;
    if (bitmap.PixelBits != 32)
        throw plat::Exception(u"Blur only works for 32-bit bitmaps");
    const uint32_t c = plat::TBitmap32::Premultiply(color);
    TGaussKernel kernel;
    MakeGaussKernel(kernel, blur, 255, 1);

    // A radius beyond any bitmap's size would only overflow the arithmetic.
    borderRadius = std::clamp(borderRadius, 0, 1 << 20);
    // m is half the side of a corner square and wide enough for the rounding and the blur's reach.
    // Blur 5 with radius 4 gives max(8, 10) = 10.
    const int m = std::max(2 * borderRadius, int(std::ceil(2 * double(blur))));
    const plat::TRect inner(r.Left + m, r.Top + m, r.Right - m, r.Bottom - m);
    const plat::TRect noSkip(-1, -1, -1, -1);
    // With m = 10, a box up to 21 wide or high leaves no straight stretch between its corners, so
    // the whole shape and its margin are blurred at once.
    if (inner.Right - inner.Left <= 1 || inner.Bottom - inner.Top <= 1) {
        BlurBitmapRect(bitmap, kernel, plat::TRect(r.Left - m, r.Top - m, r.Right + m, r.Bottom + m), noSkip);
        return;
    }

    // The profile across one straight edge: index 2g lies on the edge,
    // 0..4g-1 rise from transparent to the colour, 4g on fall again.
    const int g = std::max(2 * borderRadius, int(std::ceil(double(blur))));
    // For g = 8 the profile has 65 pixels, with 16..47 coloured. One blur of it yields both a
    // rising and a falling edge.
    std::vector<uint32_t> profile(size_t(8 * g + 1), 0), scratch(profile.size());
    std::fill(profile.begin() + 2 * g, profile.begin() + 6 * g, c);
    BlurPixelRow(profile.data(), 8 * g, kernel, scratch.data(), 0, 8 * g, -1, -1);

    auto square = [m](int x, int y) { return plat::TRect(x - m, y - m, x + m, y + m); };
    const plat::TRect topLeft = square(r.Left, r.Top), topRight = square(r.Right, r.Top);
    BlurBitmapRect(bitmap, kernel, topLeft, inner);
    // Mirroring needs every pixel of the source square. If the bitmap cuts it off, each corner is
    // blurred from its own pixels instead.
    const bool inside
        = topLeft.Left >= 0 && topLeft.Top >= 0 && topLeft.Right < bitmap.Width && topLeft.Bottom < bitmap.Height;
    if (oneBorderRadius && inside) {
        // The order matters: the top-right corner must be mirrored from the top-left one before it
        // is flipped downwards. The flip leaves out the column topLeft.Right, which the bottom
        // edge fill below starts with.
        CopyRowsFlipped(bitmap, topLeft, r.Bottom - m - 1);
        CopyColumnsMirrored(bitmap, topLeft, r.Right - m - 1);
        CopyRowsFlipped(bitmap, topRight, r.Bottom - m - 1);
    } else {
        BlurBitmapRect(bitmap, kernel, square(r.Left, r.Bottom), inner);
        BlurBitmapRect(bitmap, kernel, topRight, inner);
        BlurBitmapRect(bitmap, kernel, square(r.Right, r.Bottom), inner);
    }

    // Left edge.
    CopyPixelRowToRows(bitmap, r.Top + m + 1, r.Bottom - m - 1, profile, r.Left - 2 * g, r.Left + 2 * g - 1, 0);
    // Right edge, continuing the blurred top-right corner exactly. It takes
    // the corner's row into a copy of the profile: the top and bottom edges
    // keep the pure profile, else their innermost rows would repeat
    // unblurred pixels of that row.
    const int cornerRow = r.Top + m - 1, rightStart = r.Right - 2 * g - 1;
    // Index 4g - 1 belongs to column rightStart, which puts the last coloured index, 6g - 1, on
    // column r.Right - 1. At most 4g pixels are replaced, ending at index 8g - 2, inside the
    // profile.
    std::vector<uint32_t> rightProfile = profile;
    if (cornerRow >= 0 && cornerRow < bitmap.Height && rightStart > 0) {
        const int n = std::min(4 * g, bitmap.Width - rightStart);
        if (n > 0)
            std::copy_n(bitmap.ScanLine(cornerRow) + rightStart, n, rightProfile.begin() + 4 * g - 1);
    }
    CopyPixelRowToRows(bitmap, r.Top + m, r.Bottom - m - 1, rightProfile, rightStart, r.Right + 2 * g - 1, 4 * g - 1);
    // Top and bottom edges.
    FillRowsWithProfile(bitmap, r.Left + m, r.Right - m, r.Top - 2 * g, r.Top + 2 * g, 0, profile);
    // Index 4g - 1 lands on row r.Bottom - 2g - 1, so the falling half of the profile crosses the
    // bottom edge as it does the right one.
    FillRowsWithProfile(
        bitmap, r.Left + m, r.Right - m, r.Bottom - 2 * g - 1, r.Bottom + 2 * g - 1, 4 * g - 1, profile);
}

} // namespace qz
