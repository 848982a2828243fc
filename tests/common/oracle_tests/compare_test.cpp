// The comparison seams for the layout and painting tests, driven here by
// lookups that answer with the fixture's own numbers, changed where a test
// wants a difference.

#include <gtest/gtest.h>

#include <cmath>

#include "oracle/geometrycompare.h"
#include "oracle/pixeldiff.h"
#include "platform/graphics/imagecodecs.h"

using namespace qztest;

namespace {

// Failure messages are checked by substring, so a test pins only the part it names and the wording
// around it may change.
bool Contains(const testing::AssertionResult& r, const std::string& text)
{
    return std::string(r.message()).find(text) != std::string::npos;
}

// The lookup hands back the recorded boxes with one element moved along x, so the verdict depends
// on that single shift and the tolerance.
TEST(MatchesChromium, ComparesEveryBoxTheLookupGives)
{
    const TGeometryFixture f = TGeometryFixture::LoadCase("sample", "block-margins");
    const int centred = f.ById(u"centred").Index;
    // The inner lambda copies dx because shifted's parameter is gone by the time the lookup runs;
    // centred is held by reference and outlives every lookup here.
    auto shifted = [&](double dx) {
        return [&, dx](const TElementRecord& r) -> std::optional<TOracleBox> {
            TOracleBox b = r.Border;
            if (r.Index == centred)
                b.X += dx;
            return b;
        };
    };
    EXPECT_TRUE(MatchesChromium(f, shifted(0)));
    // Together with the next two checks this brackets the default tolerance: a shift of exactly
    // 0.5 px still passes, 0.6 px does not.
    EXPECT_TRUE(MatchesChromium(f, shifted(0.4)));
    EXPECT_TRUE(MatchesChromium(f, shifted(-0.5)));
    const testing::AssertionResult off = MatchesChromium(f, shifted(0.6));
    EXPECT_FALSE(off);
    EXPECT_TRUE(Contains(off, "1 of ")) << off.message();
    EXPECT_TRUE(Contains(off, "div#centred (element " + std::to_string(centred) + "): x 123 expected, 123.6 found"))
        << off.message();
    EXPECT_TRUE(MatchesChromium(f, shifted(0.6), 1.0)); // a looser tolerance
    // Every ordered comparison with NaN is false, so a bare "delta > tolerance" test would let it
    // through; a NaN coordinate has to count as a mismatch.
    EXPECT_FALSE(MatchesChromium(f, shifted(std::nan(""))));

    // Elements the lookup skips are not compared; skipping all is a fault.
    EXPECT_TRUE(MatchesChromium(f, [&](const TElementRecord& r) -> std::optional<TOracleBox> {
        if (r.Index == centred)
            return std::nullopt;
        return r.Border;
    }));
    const testing::AssertionResult none
        = MatchesChromium(f, [](const TElementRecord&) -> std::optional<TOracleBox> { return std::nullopt; });
    EXPECT_FALSE(none);
    EXPECT_TRUE(Contains(none, "nothing to compare")) << none.message();
}

TEST(TextMatchesChromium, ComparesLineFragments)
{
    const TGeometryFixture f = TGeometryFixture::LoadCase("sample", "floats");
    auto recorded = [](const TTextRecord& t) -> std::optional<std::vector<TOracleBox>> { return t.Fragments; };
    EXPECT_TRUE(TextMatchesChromium(f, recorded));

    // Dropping the last of the four recorded lines must be reported as a count mismatch, 4 against
    // 3.
    const testing::AssertionResult fewer = TextMatchesChromium(f, [](const TTextRecord& t) {
        std::vector<TOracleBox> lines = t.Fragments;
        lines.pop_back();
        return std::optional(lines);
    });
    EXPECT_FALSE(fewer);
    EXPECT_TRUE(Contains(fewer, "text 0 in p#text: 4 lines expected, 3 found")) << fewer.message();

    const testing::AssertionResult wider = TextMatchesChromium(f, [](const TTextRecord& t) {
        std::vector<TOracleBox> lines = t.Fragments;
        lines[1].Width += 20;
        return std::optional(lines);
    });
    EXPECT_FALSE(wider);
    EXPECT_TRUE(Contains(wider, "line 2: width 220 expected, 240 found")) << wider.message();
}

// ---- pictures

TEST(ComparePixels, CountsPixelsBeyondTheToleranceOnWhite)
{
    // Worked blend for the half-transparent rows: alpha 0x80 leaves 127/255 of the white, so black
    // becomes 0x7F. That equals 0xFF7F7F7F exactly, and lies 127 from opaque black, beyond the
    // tolerance of 100.
    struct Case {
        uint32_t A, B; // premultiplied
        int Tolerance;
        int64_t Differing;
    } cases[] = {
        { 0xFF102030, 0xFF102030, 0, 0 },
        { 0xFF102030, 0xFF1A2030, 9, 1 }, // red off by 10
        { 0xFF102030, 0xFF1A2030, 10, 0 },
        { 0x00000000, 0xFFFFFFFF, 0, 0 }, // transparent shows white
        { 0x80000000, 0xFF7F7F7F, 0, 0 }, // half-transparent black is grey on white
        { 0x80000000, 0xFF000000, 100, 1 },
    };
    // Only pixel (2, 1) of the twelve can differ, so the fraction is either 0 or 1/12.
    for (const Case& c : cases) {
        plat::TBitmap32 a(4, 3), b(4, 3);
        a.Fill(0xFFFFFFFF);
        b.Fill(0xFFFFFFFF);
        a.SetPixel(2, 1, c.A);
        b.SetPixel(2, 1, c.B);
        const TPixelDiff d = ComparePixels(a, b, c.Tolerance);
        EXPECT_TRUE(d.SameSize);
        EXPECT_EQ(d.Differing, c.Differing) << std::hex << c.A << " " << c.B;
        EXPECT_DOUBLE_EQ(d.Fraction(), c.Differing / 12.0);
    }
    // Both pictures have twelve pixels, so only a check of width and height, not of the pixel
    // count, can tell them apart.
    const TPixelDiff sized = ComparePixels(plat::TBitmap32(4, 3), plat::TBitmap32(3, 4));
    EXPECT_FALSE(sized.SameSize);
    EXPECT_EQ(sized.Fraction(), 1);
    EXPECT_EQ(ComparePixels(plat::TBitmap32(), plat::TBitmap32()).Fraction(), 1);
}

TEST(LooksLike, ComparesWithTheRecordedScreenshot)
{
    const TGeometryFixture f = TGeometryFixture::LoadCase("sample", "inline-block");
    const plat::TBitmap32 shot = LoadPNGFile(f.ScreenshotFile());
    ASSERT_EQ(shot.Width(), f.ViewportWidth());
    ASSERT_EQ(shot.Height(), f.ViewportHeight());
    EXPECT_TRUE(LooksLike(shot, f.ScreenshotFile(), 0));
    // The recorded text is black boxes on white: the first line's "ab"
    // starts at the body's content edge, 7 px down (the tall inline-block
    // sets the line's top).
    EXPECT_EQ(shot.Pixel(15, 25), 0xFF000000u);
    EXPECT_EQ(shot.Pixel(5, 5), 0xFFFFFFFFu);

    // A 10 x 10 square painted over: 100 pixels differ.
    plat::TBitmap32 ours = shot;
    // The right and bottom edges are exclusive: 200 to 210 by 100 to 110 is the 100 pixels that
    // the message below must report.
    ours.FillRect(200, 100, 210, 110, 0xFFFF0000);
    const double fraction = 100.0 / (shot.Width() * shot.Height());
    // The limit is inclusive: exactly the allowed fraction, 100 of the viewport's 240 x 140
    // pixels, still passes.
    EXPECT_TRUE(LooksLike(ours, f.ScreenshotFile(), fraction));
    const testing::AssertionResult r = LooksLike(ours, f.ScreenshotFile(), fraction / 2);
    EXPECT_FALSE(r);
    EXPECT_TRUE(Contains(r, "100 pixels")) << r.message();
    // The failing call just above wrote this file, so it can only be read after it. The square
    // must be red in it, while the text pixel, equal in both pictures, must not be.
    const plat::TBitmap32 diff = LoadPNGFile(testing::TempDir() + "inline-block.diff.png");
    EXPECT_EQ(diff.Pixel(205, 105), 0xFFFF0000u);
    EXPECT_NE(diff.Pixel(15, 25), 0xFFFF0000u);
    EXPECT_EQ(LoadPNGFile(testing::TempDir() + "inline-block.ours.png").Pixel(205, 105), 0xFFFF0000u);

    // Another size never looks alike; a missing screenshot raises.
    EXPECT_FALSE(LooksLike(plat::TBitmap32(10, 10, 0xFFFFFFFF), f.ScreenshotFile(), 1));
    // A limit of 1 allows every pixel to differ, so the exception can only come from reading the
    // file.
    EXPECT_THROW(LooksLike(shot, f.ScreenshotFile() + ".none", 1), plat::Exception);
}

} // namespace
