// The gallery painted through the fallback canvas into its buffer and
// compared with the screenshots Chromium recorded of the same cases in the
// box font (tests/data/oracle/gallery); the cases painted otherwise on
// purpose are listed and must keep differing.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "docs.h"
#include "gptest.h"
#include "oracle/oraclefixture.h"
#include "oracle/pixeldiff.h"

namespace qz::test {
namespace {

// Anti-aliased edges and rounding of positions to pixels differ between any
// two rasterisers.
constexpr double kEdges = 0.02;
const std::map<std::string, double> kThresholds = {
    { "rounded", 0.03 },
    { "transforms", 0.03 },
};

// The painter's choices the other canvases show too, and this canvas's own.
const std::map<std::string, std::string> kDeliberate = {
    { "list-numbers", "a text marker ends half a font height before the content" },
    { "outlines", "the outline is painted inset on the border box, not outside it" },
};

class GPGallery : public testing::TestWithParam<std::string> { };

TEST_P(GPGallery, LooksLikeChromium)
{
    GPBoxFont();
    const auto fixture = qztest::TGeometryFixture::LoadCase("gallery", GetParam());
    ASSERT_FALSE(fixture.ScreenshotFile().empty()) << "the case records no screenshot";
    auto doc = ParsedCaseFile(fixture.CaseFile(), GPClass());
    const int w = fixture.ViewportWidth(), h = fixture.ViewportHeight();
    doc->CalcSize(w, h);
    TGPScene s(w, h);
    TQzCanvasScene scene;
    scene.Init({ 0, 0, w, h }, &s.Bitmap);
    scene.Bitmap = &s.Bitmap;
    // The document paints in the scene the canvas is in.
    s.Begin(scene);
    doc->RawPaint(s.Canvas.get(), scene);
    const plat::TBitmap32& ours = s.End();
    qztest::ExpectGalleryCase(ours, GetParam(), fixture.ScreenshotFile(), kEdges, kThresholds, kDeliberate);
}

INSTANTIATE_TEST_SUITE_P(Cases, GPGallery, testing::ValuesIn(qztest::GeometryCases("gallery")),
    qztest::CaseTestName);

} // namespace
} // namespace qz::test
