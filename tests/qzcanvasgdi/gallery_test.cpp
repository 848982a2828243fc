// The gallery pages painted by the plain canvas look like Chromium's
// screenshots of them (tests/data/oracle/gallery), within the share of
// edge pixels a canvas without anti-aliasing may differ by; the cases it
// paints otherwise on purpose are listed and must keep differing.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "docs.h"
#include "gditest.h"
#include "oracle/oraclefixture.h"
#include "oracle/pixeldiff.h"
#include "qz_test_data.h"

namespace qz::test {
namespace {

constexpr double kEdges = 0.03;
const std::map<std::string, double> kThresholds = {};
// The painter's choices the default canvas shows too, and this canvas's own.
const std::map<std::string, std::string> kDeliberate = {
    { "list-numbers", "a text marker ends half a font height before the content" },
    { "outlines", "the outline is painted inset on the border box, not outside it" },
    { "spacing-letters", "this canvas neither measures nor draws letter spacing" },
};

void GDIBoxFont()
{
    static const bool registered = [] {
        GDIClass()->SharedFontCollection()->AddFontFile(
            u"QzBox", plat::UTF8ToString(QZ_TEST_DATA "/fonts/QzBox.ttf"));
        return true;
    }();
    (void)registered;
}

class GDIGallery : public testing::TestWithParam<std::string> { };

TEST_P(GDIGallery, LooksLikeChromium)
{
    GDIBoxFont();
    const auto fixture = qztest::TGeometryFixture::LoadCase("gallery", GetParam());
    ASSERT_FALSE(fixture.ScreenshotFile().empty()) << "the case records no screenshot";
    auto doc = ParsedCaseFile(fixture.CaseFile(), GDIClass());
    const int w = fixture.ViewportWidth(), h = fixture.ViewportHeight();
    doc->CalcSize(w, h);
    // The document paints in the scene the canvas is in.
    TGDIScene s(w, h);
    TQzCanvasScene scene;
    scene.Init({ 0, 0, w, h }, &s.Bitmap);
    scene.ClipRect = scene.ViewPort;
    doc->RawPaint(&s.Canvas, scene);
    const plat::TBitmap32& ours = s.End();
    qztest::ExpectGalleryCase(ours, GetParam(), fixture.ScreenshotFile(), kEdges, kThresholds, kDeliberate);
}

INSTANTIATE_TEST_SUITE_P(Cases, GDIGallery, testing::ValuesIn(qztest::GeometryCases("gallery")),
    qztest::CaseTestName);

} // namespace
} // namespace qz::test
