/*
 * Compares rendered pictures with recorded screenshots, either pixel by pixel or by how dark
 * matching areas are. Pixels are first laid over white, so transparent and opaque pictures can be
 * compared. LooksLike loads the screenshot, takes the share of differing pixels from ComparePixels
 * and, on failure, leaves pictures in the temporary folder for a look. ExpectGalleryCase puts
 * per-case limits and expected differences on top of it.
 */
#include "oracle/pixeldiff.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/graphics/imagecodecs.h"
#include "platform/core/streams.h"

namespace qztest {

namespace {

// Red, green and blue of a premultiplied pixel over white.
std::array<int, 3> OnWhite(uint32_t p)
{
    // The colours are already multiplied by alpha, so white only adds 255 - a to each.
    // Half-transparent red 0x80800000 has a = 128 and gives 255, 127, 127. A channel larger than
    // its alpha would come out above 255.
    const int a = p >> 24;
    return { int((p >> 16) & 0xFF) + 255 - a, int((p >> 8) & 0xFF) + 255 - a, int(p & 0xFF) + 255 - a };
}

// The largest difference among the three channels, not their sum: 3, 10 and 4 give 10.
int ChannelDelta(uint32_t a, uint32_t b)
{
    const std::array<int, 3> x = OnWhite(a), y = OnWhite(b);
    int d = 0;
    for (int i = 0; i < 3; ++i)
        d = std::max(d, std::abs(x[i] - y[i]));
    return d;
}

bool SameSize(const plat::TBitmap32& A, const plat::TBitmap32& B)
{
    return A.Width() == B.Width() && A.Height() == B.Height();
}

} // namespace

double TPixelDiff::Fraction() const
{
    const int64_t total = int64_t(Width) * Height;
    // Different sizes or an empty picture count as wholly different, which also avoids dividing by
    // zero.
    if (!SameSize || total == 0)
        return 1;
    return double(Differing) / double(total);
}

TPixelDiff ComparePixels(const plat::TBitmap32& A, const plat::TBitmap32& B, int ChannelTolerance)
{
    TPixelDiff d;
    d.Width = A.Width();
    d.Height = A.Height();
    d.SameSize = SameSize(A, B);
    // Returns before the loop, which walks both pictures by A's size and would read outside a
    // smaller B.
    if (!d.SameSize) {
        d.Differing = int64_t(A.Width()) * A.Height();
        return d;
    }
    for (int y = 0; y < A.Height(); ++y) {
        const uint32_t* a = A.ScanLine(y);
        const uint32_t* b = B.ScanLine(y);
        for (int x = 0; x < A.Width(); ++x) {
            const int delta = ChannelDelta(a[x], b[x]);
            d.MaxChannelDelta = std::max(d.MaxChannelDelta, delta);
            // Adds 1 only when the difference is above the tolerance; one equal to it still counts
            // as the same.
            d.Differing += delta > ChannelTolerance;
        }
    }
    return d;
}

plat::TBitmap32 DiffPicture(const plat::TBitmap32& A, const plat::TBitmap32& B, int ChannelTolerance)
{
    plat::TBitmap32 out(A.Width(), A.Height(), 0xFFFFFFFF);
    for (int y = 0; y < A.Height(); ++y)
        for (int x = 0; x < A.Width(); ++x) {
            // Parts of A that B does not cover are painted red, and this test keeps B.Pixel from
            // being asked for them. The result has A's size, so what B has beyond that is not
            // shown.
            const bool inB = x < B.Width() && y < B.Height();
            if (!inB || ChannelDelta(A.Pixel(x, y), B.Pixel(x, y)) > ChannelTolerance) {
                out.SetPixel(x, y, 0xFFFF0000);
                continue;
            }
            // A quarter of the picture's darkness, so the red stands out.
            const std::array<int, 3> c = OnWhite(A.Pixel(x, y));
            // Maps black to 192 and leaves white at 255.
            auto fade = [](int v) { return uint32_t(255 - (255 - v) / 4); };
            out.SetPixel(x, y, 0xFF000000 | fade(c[0]) << 16 | fade(c[1]) << 8 | fade(c[2]));
        }
    return out;
}

plat::TBitmap32 LoadPNGFile(const std::string& FileName)
{
    return plat::DecodePNG(plat::ReadFileBytes(plat::U(FileName)));
}

// Correlates the darkness of square cells in the two pictures: 1 for the same distribution, around
// 0 for unrelated ones, below 0 for opposed ones. Only the common area counts, and only whole
// cells: at a width of 105 and a Cell of 10 the last 5 columns are ignored. Cell must not be 0,
// since it divides.
double LayoutFigure(const plat::TBitmap32& A, const plat::TBitmap32& B, int Cell)
{
    const int w = std::min(A.Width(), B.Width()), h = std::min(A.Height(), B.Height());
    const int columns = w / Cell, rows = h / Cell;
    if (columns <= 0 || rows <= 0)
        return 0;
    const auto ink = [&](const plat::TBitmap32& P, int CX, int CY) {
        double sum = 0;
        for (int y = CY * Cell; y < (CY + 1) * Cell; ++y) {
            const uint32_t* row = P.ScanLine(y);
            for (int x = CX * Cell; x < (CX + 1) * Cell; ++x) {
                const std::array<int, 3> c = OnWhite(row[x]);
                // The weights add up to 1, so a white pixel adds about 0 and a black one 255.
                sum += 255 - (0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2]);
            }
        }
        return sum;
    };
    std::vector<double> a, b;
    for (int cy = 0; cy < rows; ++cy)
        for (int cx = 0; cx < columns; ++cx) {
            a.push_back(ink(A, cx, cy));
            b.push_back(ink(B, cx, cy));
        }
    const double n = double(a.size());
    double ma = 0, mb = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        ma += a[i] / n;
        mb += b[i] / n;
    }
    double sab = 0, saa = 0, sbb = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        sab += (a[i] - ma) * (b[i] - mb);
        saa += (a[i] - ma) * (a[i] - ma);
        sbb += (b[i] - mb) * (b[i] - mb);
    }
    // A picture with equal ink in all cells has no spread, and the division below would be by
    // zero. Two such pictures score 1 if their means are equal, otherwise 0.
    if (saa == 0 || sbb == 0)
        return saa == sbb && ma == mb ? 1 : 0;
    // Dividing by both spreads cancels overall strength: cells that are all twice as dark still
    // give 1.
    return sab / std::sqrt(saa * sbb);
}

plat::TBitmap32 SideBySide(const plat::TBitmap32& A, const plat::TBitmap32& B)
{
    constexpr int gap = 8;
    // The lower picture leaves white beneath it, as the canvas takes the greater height.
    plat::TBitmap32 out(A.Width() + gap + B.Width(), std::max(A.Height(), B.Height()), 0xFFFFFFFF);
    out.FillRect(A.Width(), 0, A.Width() + gap, out.Height(), 0xFF808080);
    const auto put = [&](const plat::TBitmap32& P, int X0) {
        for (int y = 0; y < P.Height(); ++y) {
            const uint32_t* row = P.ScanLine(y);
            uint32_t* target = out.ScanLine(y) + X0;
            for (int x = 0; x < P.Width(); ++x) {
                const std::array<int, 3> c = OnWhite(row[x]);
                // Clamped because a channel above 255 would spill into the bits of the next one.
                target[x] = 0xFF000000u | uint32_t(std::min(c[0], 255)) << 16 | uint32_t(std::min(c[1], 255)) << 8
                    | uint32_t(std::min(c[2], 255));
            }
        }
    };
    put(A, 0);
    put(B, A.Width() + gap);
    return out;
}

testing::AssertionResult LooksLike(
    const plat::TBitmap32& Ours, const std::string& ScreenshotFile, double MaxFraction, int ChannelTolerance)
{
    const plat::TBitmap32 theirs = LoadPNGFile(ScreenshotFile);
    const TPixelDiff d = ComparePixels(Ours, theirs, ChannelTolerance);
    // The size is tested separately because mismatched sizes give a fraction of 1, which a
    // MaxFraction of 1 would let through.
    if (d.SameSize && d.Fraction() <= MaxFraction)
        return testing::AssertionSuccess();

    const std::string stem = testing::TempDir() + std::filesystem::path(ScreenshotFile).stem().string();
    // An empty picture is not written out, and the message below then names no files.
    if (!Ours.Empty()) {
        plat::WriteFileBytes(plat::U(stem + ".ours.png"), plat::EncodePNG(Ours));
        plat::WriteFileBytes(plat::U(stem + ".diff.png"), plat::EncodePNG(DiffPicture(Ours, theirs, ChannelTolerance)));
    }
    testing::AssertionResult r = testing::AssertionFailure();
    if (!d.SameSize)
        r << "size " << Ours.Width() << "x" << Ours.Height() << " against the screenshot's " << theirs.Width() << "x"
          << theirs.Height();
    else
        r << d.Differing << " pixels (" << d.Fraction() * 100 << "%) differ by more than " << ChannelTolerance
          << ", at most " << MaxFraction * 100 << "% may";
    r << " (" << ScreenshotFile << ")";
    if (!Ours.Empty())
        r << "; see " << stem << ".ours.png and .diff.png";
    return r;
}

void ExpectGalleryCase(const plat::TBitmap32& Ours, const std::string& Case, const std::string& Screenshot,
    double Default, const std::map<std::string, double>& Thresholds,
    const std::map<std::string, std::string>& Deliberate)
{
    const auto t = Thresholds.find(Case);
    const double fraction = t == Thresholds.end() ? Default : t->second;
    // A case listed here has to differ: once it matches within its limit the test fails, a sign
    // that its entry is out of date.
    if (const auto d = Deliberate.find(Case); d != Deliberate.end()) {
        EXPECT_FALSE(LooksLike(Ours, Screenshot, fraction)) << "was to differ: " << d->second;
        return;
    }
    EXPECT_TRUE(LooksLike(Ours, Screenshot, fraction));
}

std::string CaseTestName(const testing::TestParamInfo<std::string>& Info)
{
    std::string name = Info.param;
    // Test names may hold only letters, digits and underscores, so "two-columns" becomes
    // "two_columns". Names must also be unique, so a suite cannot hold both of those spellings.
    for (char& c : name)
        if (c == '-')
            c = '_';
    return name;
}

} // namespace qztest
