#pragma once
// Comparing a picture of ours (a bitmap painted by a back end, or an SVG
// page rasterised by rsvg-convert) with a screenshot that the geometry
// recorder took. Both are composited on white first, as a browser page
// shows on its white canvas, so a transparent pixel of ours matches a white
// one of Chromium's. Anti-aliased edges differ slightly between any two
// rasterisers: a channel tolerance absorbs that, and the fraction of pixels
// still differing is what a test bounds.

#include <cstdint>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "platform/graphics/bitmap32.h"

namespace qztest {

struct TPixelDiff {
    int Width = 0; // of the first picture
    int Height = 0;
    bool SameSize = false;
    int64_t Differing = 0; // pixels; of a different size: all of them
    int MaxChannelDelta = 0; // the largest difference of one channel
    // Differing pixels over all pixels; 1 when the sizes differ or the
    // pictures are empty.
    double Fraction() const;
};

// A pixel differs when one of its composited channels (red, green, blue)
// differs by more than ChannelTolerance (0..255).
TPixelDiff ComparePixels(const plat::TBitmap32& A, const plat::TBitmap32& B, int ChannelTolerance = 0);

// A picture of the differences: A faded, the differing pixels red.
plat::TBitmap32 DiffPicture(const plat::TBitmap32& A, const plat::TBitmap32& B, int ChannelTolerance = 0);

// The layout figure of two pictures of a page, a look at a glance: the ink
// (darkness over white) of each Cell x Cell square of the part both
// cover, correlated between them (Pearson). 1 for the same layout; a page
// moved down by 20 px scores about 0.9; unrelated pictures near 0. Two
// blank pictures score 1, a blank one against one with ink 0.
double LayoutFigure(const plat::TBitmap32& A, const plat::TBitmap32& B, int Cell = 50);

// A beside B on white, a grey bar between them.
plat::TBitmap32 SideBySide(const plat::TBitmap32& A, const plat::TBitmap32& B);

// Reads a PNG file; the codec's or the file's error passes on.
plat::TBitmap32 LoadPNGFile(const std::string& FileName);

// Ours against the recorded screenshot: passes when at most MaxFraction of
// the pixels differ. On failure it leaves "<name>.ours.png" and
// "<name>.diff.png" in the test's temporary folder and names them.
testing::AssertionResult LooksLike(
    const plat::TBitmap32& Ours, const std::string& ScreenshotFile, double MaxFraction, int ChannelTolerance = 24);

// A gallery case painted by us against its screenshot, at most the
// case's fraction in Thresholds (else Default) differing; a case listed in
// Deliberate must differ instead (the entry says how), so that the list is
// mended when painting changes.
void ExpectGalleryCase(const plat::TBitmap32& Ours, const std::string& Case, const std::string& Screenshot,
    double Default, const std::map<std::string, double>& Thresholds,
    const std::map<std::string, std::string>& Deliberate);

// A case's name as a test's name: dashes become underscores.
std::string CaseTestName(const testing::TestParamInfo<std::string>& Info);

} // namespace qztest
