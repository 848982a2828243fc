// The W3C SVG 1.1 tests that librsvg ships with its reference pictures
// (tests/data/svg/w3c, copied by scripts/oracle/fetch_svg_reftests.py):
// each test inline in a page, parsed, styled, laid out and painted through
// the default canvas into a 480 x 360 bitmap, and compared with librsvg's
// picture. The references draw their text in librsvg's test font and ours
// in the system's sans-serif, so every comparison allows the pixels text
// covers; a test's own allowance is listed where it needs more. A test that
// differs because our SVG content deliberately does something else is
// listed with the reason and must keep differing; one that differs through
// a fault still to be mended is listed apart, with what is known of it.
//
// librsvg's crash fixtures (tests/data/svg/crash: documents that once
// crashed a renderer while loading or painting) and what our own fuzz target
// found (tests/data/svg/fuzz) go through the same steps and must end: no
// crash, no hang, no sanitizer report.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../qzcanvasdx/dxtest.h"
#include "htmldraw/htmldraw.h"
#include "oracle/pixeldiff.h"
#include "platform/graphics/fonts.h"
#include "qzcanvasdx/dxunit.h"
#include "qzsvg/qzsvg.h"
#include "svg.h"

namespace qz::test {
namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 480, kHeight = 360;

fs::path W3CFolder()
{
    return fs::path(TestDataFolder()) / "svg" / "w3c";
}

std::string ReadText(const fs::path& P)
{
    std::ifstream in(P, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The markup of an SVG file as the body of a page: the XML declaration and
// the document type go, as a page that embeds the drawing would not have
// them.
std::string AsPage(std::string Svg)
{
    for (const char* head : { "<?xml", "<!DOCTYPE" }) {
        const size_t at = Svg.find(head);
        if (at == std::string::npos)
            continue;
        size_t end = Svg.find('>', at);
        // A document type with an internal subset ends after its "]>".
        if (head[1] == '!' && Svg.find('[', at) < end)
            end = Svg.find("]>", at) + 1;
        if (end != std::string::npos)
            Svg.erase(at, end - at + 1);
    }
    return "<!DOCTYPE html><html><head><style>html, body { margin: 0; background: white }</style></head><body>" + Svg
        + "</body></html>";
}

// librsvg draws the suite's text in Roboto: the suite's own font family
// names that face here (Debian's fonts-roboto-unhinted, found through
// fontconfig), its bold and italic faces too. Without Roboto the text
// falls back to the system's sans-serif and differs more.
void UseRobotoForTheSuitesFont()
{
    static const bool done = [] {
        plat::TFontService& fonts = plat::TFontService::Default();
        for (const int weight : { plat::FontWeightNormal, 700 })
            for (const bool italic : { false, true }) {
                const plat::TFontHandle face = fonts.Resolve(u"Roboto", weight, italic);
                if (face && plat::SameTextASCII(face->FamilyName(), u"Roboto") && !face->FileName().empty())
                    fonts.AddFontFile(u"SVGFreeSansASCII", face->FileName(), face->FaceIndex());
            }
        return true;
    }();
    (void)done;
}

// The file's drawing painted at Width x Height through the default canvas;
// its relative addresses resolve beside File.
plat::TBitmap32 Rendered(const fs::path& File, int Width = kWidth, int Height = kHeight)
{
    QzSVGEnsureStarted();
    QzCanvasDXEnsureStarted();
    UseRobotoForTheSuitesFont();
    TQzDocument doc(DXClass());
    doc.SetCurrentFile(plat::UTF8ToString((File.parent_path() / (File.stem().string() + ".html")).string()));
    doc.Parse(plat::UTF8ToString(AsPage(ReadText(File))));
    doc.CalcSize(Width, Height);
    TBitmapScene s(Width, Height);
    s.Scene.ClipRect = s.Scene.ViewPort;
    doc.RawPaint(s.Canvas.get(), s.Scene);
    return s.End();
}

std::vector<std::string> Cases()
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(W3CFolder()))
        if (e.path().extension() == ".svg")
            names.push_back(e.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The share of pixels that may differ: what text covers in a typical test
// (the same font on both sides, placed and anti-aliased by two engines),
// with anti-aliased edges on top.
constexpr double kDefault = 0.03;

// Tests with more text, or edges that anti-aliasing moves more.
const std::map<std::string, double> kAllowance = {
    { "masking-path-08-b", 0.05 },
    { "painting-stroke-06-t", 0.05 },
    { "paths-data-20-f", 0.05 },
    { "pservers-grad-14-b", 0.05 },
    { "pservers-pattern-04-f", 0.05 },
    { "pservers-pattern-07-f", 0.05 },
    { "pservers-pattern-08-f", 0.05 },
    { "struct-group-03-t", 0.05 },
    { "struct-use-01-t", 0.05 },
};

// Where our painting deliberately differs from librsvg's picture, as our
// SVG content is specified; each must stay unlike it, so that the list is
// mended when painting changes.
const std::map<std::string, std::string> kDeliberate = {
    { "pservers-pattern-01-b", "a pattern paints only through an image inside it, never as a tile of shapes" },
    { "pservers-pattern-02-f", "a pattern paints only through an image inside it, never as a tile of shapes" },
    { "pservers-grad-03-b", "a pattern paints only through an image inside it, never as a tile of shapes" },
    { "pservers-grad-06-b", "a pattern paints only through an image inside it, never as a tile of shapes" },
    { "pservers-grad-07-b", "a stroke is a colour: a stroke naming a paint server paints nothing" },
    { "pservers-grad-11-b", "a stroke is a colour: a stroke naming a paint server paints nothing" },
    { "struct-cond-01-t", "switch and the conditional attributes are not read: every child paints" },
    { "struct-cond-03-t", "switch and the conditional attributes are not read: every child paints" },
    { "struct-use-04-b", "use refers only to elements of the same document, never into another file" },
    { "masking-path-02-b", "clipPathUnits is not read: clip paths are in user space" },
    { "masking-path-03-b", "an svg does not clip its content to its box" },
    { "text-align-02-b", "baseline-shift is not read" },
};

// Tests that differ through faults or missing features still to be mended,
// with what is known of each; a test that starts to match fails, so that it
// moves to the checked ones.
const std::map<std::string, std::string> kWaiting = {
    { "pservers-grad-08-b", "not traced yet (a gradient in a style sheet, an SVG font)" },
    { "pservers-grad-18-b", "not traced yet (stop-opacity)" },
    { "text-text-08-b", "not traced yet (outlined text, fill-opacity and stroke-opacity of text)" },
    { "text-text-10-t", "not traced yet (rotated text)" },
    { "text-align-03-b", "not traced yet (text-anchor with tspans)" },
    { "styling-css-03-b", "not traced yet (selectors of a style element)" },
    { "struct-use-09-b", "not traced yet (a symbol's own view box through use)" },
    { "struct-use-10-f", "not traced yet (style rules reaching what use paints)" },
    { "struct-symbol-01-b", "not traced yet (symbols and images through use)" },
    { "coords-viewattr-01-b", "not traced yet (nested svg elements' preserveAspectRatio)" },
    { "coords-viewattr-02-b", "not traced yet (images' preserveAspectRatio)" },
    { "coords-viewattr-03-b", "the default sheet gives every svg element a black fill, so a nested one does not take its group's" },
    { "coords-trans-08-t", "not traced yet (skews)" },
    { "masking-path-04-b", "not traced yet (an image clipped by a clip path)" },
};

class W3CReftest : public testing::TestWithParam<std::string> { };

TEST_P(W3CReftest, LooksLikeLibrsvgsPicture)
{
    const std::string name = GetParam();
    const plat::TBitmap32 ours = Rendered(W3CFolder() / (name + ".svg"));
    const std::string ref = (W3CFolder() / (name + "-ref.png")).string();
    const auto a = kAllowance.find(name);
    const double fraction = a == kAllowance.end() ? kDefault : a->second;
    {
        const qztest::TPixelDiff d = qztest::ComparePixels(ours, qztest::LoadPNGFile(ref), 24);
        RecordProperty("differing", std::to_string(d.Fraction()));
    }
    if (const auto d = kDeliberate.find(name); d != kDeliberate.end()) {
        EXPECT_FALSE(qztest::LooksLike(ours, ref, fraction)) << "was to differ: " << d->second;
        return;
    }
    if (const auto w = kWaiting.find(name); w != kWaiting.end()) {
        EXPECT_FALSE(qztest::LooksLike(ours, ref, fraction)) << "matches now (" << w->second
                                                              << "): take it off the waiting list";
        return;
    }
    EXPECT_TRUE(qztest::LooksLike(ours, ref, fraction));
}

INSTANTIATE_TEST_SUITE_P(Suite, W3CReftest, testing::ValuesIn(Cases()),
    CaseTestName);

std::vector<std::string> CrashCases()
{
    std::vector<std::string> names;
    for (const char* folder : { "crash", "render-crash", "../fuzz" })
        for (const auto& e : fs::directory_iterator(fs::path(TestDataFolder()) / "svg" / "crash" / folder))
            if (e.path().extension() == ".svg")
                names.push_back(std::string(folder) + "/" + e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class SVGCrashFixture : public testing::TestWithParam<std::string> { };

TEST_P(SVGCrashFixture, IsReadLaidOutPaintedAndHitTested)
{
    const fs::path file = fs::path(TestDataFolder()) / "svg" / "crash" / GetParam();
    QzSVGEnsureStarted();
    QzCanvasDXEnsureStarted();
    TQzDocument doc(DXClass());
    doc.SetCurrentFile(plat::UTF8ToString((file.parent_path() / "page.html").string()));
    doc.Parse(plat::UTF8ToString(AsPage(ReadText(file))));
    doc.CalcSize(200, 150);
    TBitmapScene s(200, 150);
    s.Scene.ClipRect = s.Scene.ViewPort;
    doc.RawPaint(s.Canvas.get(), s.Scene);
    s.End();
    for (int y = 5; y < 150; y += 30)
        for (int x = 5; x < 200; x += 40)
            doc.OnMouseMove(x, y, {});
    SUCCEED();
}

INSTANTIATE_TEST_SUITE_P(Librsvg, SVGCrashFixture, testing::ValuesIn(CrashCases()),
    [](const testing::TestParamInfo<std::string>& i) {
        std::string name;
        for (char c : i.param)
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

} // namespace
} // namespace qz::test
