// The gallery: small documents (tests/data/oracle/gallery) laid out,
// painted through the SVG canvas, checked by an XML validator (xmllint),
// drawn by an independent renderer (rsvg-convert) and compared with the
// screenshots Chromium recorded of the same cases in the box font.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "../common/programs.h"
#include "docs.h"
#include "oracle/pixeldiff.h"
#include "platform/graphics/imagecodecs.h"
#include "qzcanvas/svg/svgcanvas.h"
#include "qz_test_data.h"

namespace qz::test {
namespace {

// The fraction of pixels that may differ (after a channel tolerance of
// 24): anti-aliased edges of shapes and rounding of their positions to
// pixels differ between any two rasterisers.
constexpr double kEdges = 0.02;
// Cases with curves or diagonals have more edge pixels.
const std::map<std::string, double> kThresholds = {
    { "rounded", 0.03 },
    { "transforms", 0.03 },
};

// Where our painting deliberately differs from Chromium's: the case must
// stay unlike the screenshot, so that the list is mended when painting
// changes.
const std::map<std::string, std::string> kDeliberate = {
    { "rounded", "the inset pen of a uniform rounded border is stroked centred on the border box" },
    // The outline's pen lies inside the border box, over the border.
    { "outlines", "the outline is painted inset on the border box, not outside it" },
    { "spacing-letters", "the SVG canvas writes no letter spacing: the words stand where they should, unspaced" },
    // Chromium's marker is "8. " with its space before the content.
    { "list-numbers", "a text marker ends half a font height before the content" },
};

class Gallery : public testing::TestWithParam<std::string> {
protected:
    void SetUp() override
    {
        FXmllint = qztest::FindProgram("xmllint");
        FRsvg = qztest::FindProgram("rsvg-convert");
        if (FXmllint.empty() || FRsvg.empty())
            GTEST_SKIP() << "xmllint or rsvg-convert is not installed";
        std::string tmpl = (std::filesystem::temp_directory_path() / "qz-gallery-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        FDir = tmpl;
        // rsvg-convert finds fonts through fontconfig: the box font's folder
        // is added to the system's configuration for its run only.
        std::ofstream(FDir + "/fonts.conf") << "<?xml version=\"1.0\"?>\n<fontconfig>"
                                               "<include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>"
                                               "<dir>" QZ_TEST_DATA "/fonts</dir>"
                                               "<cachedir>"
                                            << FDir << "/cache</cachedir></fontconfig>\n";
    }
    void TearDown() override
    {
        if (!FDir.empty())
            std::filesystem::remove_all(FDir);
    }

    // The document painted as one SVG page of the viewport's size.
    std::string PaintedSVG(TQzDocument& Doc, int W, int H)
    {
        Doc.CalcSize(W, H);
        std::unique_ptr<TQzCanvas> owned = TQzRefCanvasClassType::Of<TQzSVGCanvas>()->Create();
        auto* svg = static_cast<TQzSVGCanvas*>(owned.get());
        svg->BeginPaging(float(W) * 25.4f / 96, float(H) * 25.4f / 96, 96);
        TQzCanvasScene scene;
        scene.Init({ 0, 0, W, H }, nullptr);
        scene.ClipRect = scene.ViewPort;
        svg->BeginScene(scene);
        Doc.RawPaint(svg, scene);
        svg->EndScene();
        std::string page = U8(static_cast<TQzPageSVG*>(svg->GetPage(svg->PageCount() - 1))->SVG);
        // The text classes go into the page, as a caller saving it puts them.
        const std::string style = U8(svg->Style());
        if (!style.empty())
            page.insert(page.find('>') + 1, "<style>" + style + "</style>");
        return page;
    }

    bool WellFormed(const std::string& File)
    {
        return std::system(("'" + FXmllint + "' --noout '" + File + "'").c_str()) == 0;
    }
    // The page drawn by rsvg-convert; empty when it failed.
    plat::TBitmap32 Rasterised(const std::string& File)
    {
        const std::string png = File + ".png";
        const std::string cmd
            = "FONTCONFIG_FILE='" + FDir + "/fonts.conf' '" + FRsvg + "' -o '" + png + "' '" + File + "'";
        if (std::system(cmd.c_str()) != 0)
            return {};
        return qztest::LoadPNGFile(png);
    }

    std::string FXmllint, FRsvg, FDir;
};

// A "<g ...>" start tag followed at once by its end tag.
bool HasEmptyGroup(const std::string& svg)
{
    for (size_t at = svg.find("<g "); at != std::string::npos; at = svg.find("<g ", at + 1)) {
        const size_t close = svg.find('>', at);
        if (close != std::string::npos && svg.compare(close + 1, 4, "</g>") == 0)
            return true;
    }
    return false;
}

TEST_P(Gallery, LooksLikeChromium)
{
    const auto fixture = qztest::TGeometryFixture::LoadCase("gallery", GetParam());
    ASSERT_FALSE(fixture.ScreenshotFile().empty()) << "the case records no screenshot";
    auto doc = ParsedCase(fixture);
    const std::string file = FDir + "/" + GetParam() + ".svg";
    const std::string svg = PaintedSVG(*doc, fixture.ViewportWidth(), fixture.ViewportHeight());
    std::ofstream(file, std::ios::binary) << svg;
    ASSERT_TRUE(WellFormed(file));
    // The passes a box does not paint in leave no groups behind.
    EXPECT_FALSE(HasEmptyGroup(svg)) << "an empty group in " << file;
    const plat::TBitmap32 ours = Rasterised(file);
    ASSERT_FALSE(ours.Empty()) << "rsvg-convert could not draw " << file;
    qztest::ExpectGalleryCase(ours, GetParam(), fixture.ScreenshotFile(), kEdges, kThresholds, kDeliberate);
}

INSTANTIATE_TEST_SUITE_P(Cases, Gallery, testing::ValuesIn(qztest::GeometryCases("gallery")),
    qztest::CaseTestName);

} // namespace
} // namespace qz::test
