// What pictures of real pages showed wrong, each on a small page: text
// decorations, list markers of empty items, collapsed table borders and
// form fields rendered without a window host.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <utility>
#include <vector>

#include "imagetest.h"
#include "oracle/oraclefixture.h"
#include "oracle/pixeldiff.h"
#include "qzclasses/classesunit.h"
#include "qztables/tablesunit.h"
#include "htmldraw/document/browsersheet.h"
#include "platform/graphics/imagecodecs.h"

namespace qz::test {
namespace {

plat::TBitmap32 Render(const plat::String& Html, int32_t W, int32_t H)
{
    QzTablesEnsureStarted();
    QzClassesEnsureStarted();
    TQzRenderRequest r;
    r.HTML = Html;
    r.Width = W;
    r.Height = H;
    return RenderHTMLToBitmap(r);
}

bool Dark(uint32_t C)
{
    return (C & 0xFF) < 0x80 && ((C >> 8) & 0xFF) < 0x80 && ((C >> 16) & 0xFF) < 0x80;
}

int DarkInRow(const plat::TBitmap32& B, int Y, int X0, int X1)
{
    int n = 0;
    for (int x = X0; x < X1; ++x)
        n += Dark(OnWhite(B, x, Y));
    return n;
}

int DarkIn(const plat::TBitmap32& B, int X0, int Y0, int X1, int Y1)
{
    int n = 0;
    for (int y = Y0; y < Y1; ++y)
        n += DarkInRow(B, y, X0, X1);
    return n;
}

// An underline runs unbroken from the first letter to the last, across the
// spaces and across inline boxes of the same colour.
TEST(RealPages, UnderlineIsOneLineUnderTheRun)
{
    const char16_t* const bodies[] = {
        u"<u>ab cd ef gh</u>",
        u"<u>ab <span>cd</span> <b>ef</b> gh</u>",
        u"<span style=\"text-decoration:underline\">ab cd</span><span style=\"text-decoration:underline\"> ef "
        u"gh</span>",
    };
    for (const char16_t* body : bodies) {
        const plat::String html = u"<html><body style=\"margin:0;font:20px/30px 'DejaVu Sans';color:#000\"><div>"
            + plat::String(body) + u"</div></body></html>";
        const plat::TBitmap32 b = Render(html, 300, 30);
        // The text's extent, from the rows of the glyphs.
        int left = 300, right = -1;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 300; ++x)
                if (Dark(OnWhite(b, x, y))) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        ASSERT_GT(right, left) << plat::StringToUTF8(body);
        // The underline is the lowest row dark over most of the text.
        int line = -1;
        for (int y = 29; y >= 0 && line < 0; --y)
            if (DarkInRow(b, y, left, right + 1) > (right - left) / 2)
                line = y;
        ASSERT_GE(line, 0) << plat::StringToUTF8(body);
        EXPECT_EQ(DarkInRow(b, line, left + 1, right), right - left - 1) << plat::StringToUTF8(body);
    }
}

// An item with nothing in it still shows its marker, at the place an item
// with text shows it.
TEST(RealPages, EmptyListItemsGetTheirMarker)
{
    for (const char16_t* list : { u"ul", u"ol" }) {
        const plat::String l(list);
        const plat::String html = u"<html><body style=\"margin:0;font:20px/30px 'DejaVu Sans'\"><" + l
            + u" style=\"margin:0;padding-left:40px\"><li></li><li>x</li></" + l + u"></body></html>";
        const plat::TBitmap32 b = Render(html, 200, 60);
        EXPECT_GT(DarkIn(b, 0, 30, 40, 60), 0) << plat::StringToUTF8(l);
        EXPECT_GT(DarkIn(b, 0, 0, 40, 30), 0) << plat::StringToUTF8(l);
    }
}

// Collapsed borders are drawn once, where Chromium draws them: across a row
// and down a column of a table of translucent 1 px borders (laid twice they
// come out twice as dark, or two pixels wide) with one wider blue seam, the
// marked pixels of ours and of Chromium's screenshot agree in place and
// colour, the table's outer edges among them.
TEST(RealPages, CollapsedBordersAreDrawnOnce)
{
    const auto fixture = qztest::TGeometryFixture::LoadCase("paintfixes", "collapsed-seams");
    std::ifstream in(fixture.CaseFile(), std::ios::binary);
    const std::string html((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    RegisterBoxFont();
    QzTablesEnsureStarted();
    TQzRenderRequest r;
    r.HTML = plat::U(html);
    r.FileName = plat::U(fixture.CaseFile());
    r.Width = fixture.ViewportWidth();
    r.Height = fixture.ViewportHeight();
    const plat::TBitmap32 ours = RenderHTMLToBitmap(r);
    const plat::TBitmap32 chromium = qztest::LoadPNGFile(fixture.ScreenshotFile());
    const auto near = [](uint32_t A, uint32_t B) {
        for (int shift = 0; shift < 24; shift += 8)
            if (std::abs(int((A >> shift) & 0xFF) - int((B >> shift) & 0xFF)) > 8)
                return false;
        return true;
    };
    const auto marks = [](const plat::TBitmap32& B, bool Row, int At) {
        std::vector<std::pair<int, uint32_t>> m;
        for (int i = 0; i < (Row ? B.Width() : B.Height()); ++i)
            if (const uint32_t c = Row ? OnWhite(B, i, At) : OnWhite(B, At, i); c != 0xFFFFFFFFu)
                m.emplace_back(i, c);
        return m;
    };
    // Through the first row's middle, and down the first and second column.
    for (const auto& [row, at] : { std::pair { true, 30 }, std::pair { false, 30 }, std::pair { false, 70 } }) {
        const auto o = marks(ours, row, at), c = marks(chromium, row, at);
        ASSERT_EQ(o.size(), c.size()) << (row ? "row " : "column ") << at;
        for (size_t i = 0; i < o.size(); ++i) {
            EXPECT_EQ(o[i].first, c[i].first) << (row ? "row " : "column ") << at;
            EXPECT_TRUE(near(o[i].second, c[i].second))
                << std::hex << o[i].second << " against " << c[i].second << " at " << std::dec << o[i].first;
        }
    }
}

// A picture of a form has no window host: the fields show what they hold
// inside a frame, as on paper; the select its chosen item, one line high;
// the text area each of its lines.
TEST(RealPages, FormFieldsPaintTheirValuesWithoutAHost)
{
    struct {
        const char16_t* Field;
        const char* Name;
        int Lines;
    } cases[] = {
        { u"<input value=\"Hello\">", "input", 1 },
        { u"<select><option>A</option><option selected>Hello</option></select>", "select", 1 },
        { u"<textarea>Hello\nworld</textarea>", "textarea", 2 },
    };
    for (const auto& c : cases) {
        const plat::String html = u"<html><body style=\"margin:0;font:16px 'DejaVu Sans'\"><div>"
            + plat::String(c.Field) + u"</div><div style=\"height:10px;background:#0000ff\"></div></body></html>";
        const plat::TBitmap32 b = Render(html, 300, 200);
        int blueTop = -1;
        for (int y = 0; y < 200 && blueTop < 0; ++y)
            if (OnWhite(b, 250, y) == 0xFF0000FFu)
                blueTop = y;
        ASSERT_GT(blueTop, 10) << c.Name;
        // The frame: its left edge, at the field's margin, down the middle.
        int frame = -1;
        for (int x = 0; x < 6 && frame < 0; ++x)
            if (OnWhite(b, x, blueTop / 2) != 0xFFFFFFFFu)
                frame = x;
        EXPECT_GE(frame, 0) << c.Name;
        // The text lies inside the frame, in as many bands of rows as the
        // field has lines.
        int bands = 0;
        bool inBand = false;
        for (int y = 2; y < blueTop - 2; ++y) {
            const bool dark = DarkInRow(b, y, 2, 120) > 0;
            bands += dark && !inBand;
            inBand = dark;
        }
        EXPECT_EQ(bands, c.Lines) << c.Name;
        EXPECT_EQ(DarkInRow(b, 0, 0, 120), 0) << c.Name << ": the text runs over the frame";
        if (std::string(c.Name) != "textarea") {
            EXPECT_LT(blueTop, 30) << c.Name << ": one line high";
        }
    }
}

// Whole pages of Debian documentation packages as the tools show them
// (the browser's default sheet, 1000 x 1400), beside Chromium's
// screenshots of the same files (tests/data/realpages/<name>.png, recorded
// by scripts/oracle/record_page_pictures.py, with the page's scripts run
// as a browser runs them; ours runs none). The pictures side by side are
// left in the test's temporary folder.
struct TPicturePage {
    const char* Name;
    const char* File; // under /usr/share/doc
    double Reached; // the layout figure this page keeps at least
    // What stays different because Chromium runs the page's scripts.
    std::vector<std::pair<const char*, const char*>> Scripted;
};

// The goal is 0.9 for every page. The DocBook page has no DOCTYPE: quirks
// mode drops its first heading's default margin at the top of the body,
// and its term lines (code in a span, no text of the term itself) are as
// high as the code's font needs, without the paragraph's strut.
const TPicturePage kPicturePages[] = {
    { "python-textwrap", "python3-doc/html/library/textwrap.html", 0.90,
        { { "the version menu beside the logo", "switchers.js fills its empty placeholder" },
            { "the >>> button at the top right of each interactive example",
                "copybutton.js adds it, to hide the prompts and output" } } },
    { "sphinx-aiosmtpd", "python3-aiosmtpd/html/intro.html", 0.99,
        { { "the [-] box before the current page in the menu", "the theme's script adds the toggles" } } },
    { "gidocgen-secret-item", "libsecret-1/class.Item.html", 0.98,
        { { "the [-] buttons before each section heading", "main.js adds them to fold the sections" } } },
    { "docbook-xsltproc", "libxslt1-dev/html/xsltproc.html", 0.91, {} },
};

class PagePictures : public testing::TestWithParam<TPicturePage> {};

TEST_P(PagePictures, LookLikeChromiumsAtAGlance)
{
    const TPicturePage& page = GetParam();
    const std::string file = std::string("/usr/share/doc/") + page.File;
    if (!std::filesystem::exists(file))
        GTEST_SKIP() << file << " is not installed";
    QzTablesEnsureStarted();
    QzClassesEnsureStarted();
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TQzRenderRequest r;
    r.HTML = plat::UTF8ToString(bytes);
    r.FileName = plat::UTF8ToString(file);
    // The packages link their sheets from shared folders (a theme's
    // _static beside the page's folder, or Debian's shared copies).
    r.RootFolder = u"/usr/share";
    r.Width = 1000;
    r.Height = 1400;
    r.DefaultStyles = BrowserDefaultStyleSheet();
    const plat::TBitmap32 ours = RenderHTMLToBitmap(r);
    const plat::TBitmap32 chromium = qztest::LoadPNGFile(TestDataFolder() + "/realpages/" + page.Name + ".png");
    const double figure = qztest::LayoutFigure(ours, chromium);
    const std::string side = testing::TempDir() + page.Name + ".side.png";
    plat::WriteFileBytes(plat::U(side), plat::EncodePNG(qztest::SideBySide(ours, chromium)));
    std::cout << page.Name << ": layout figure " << figure << " (ours and Chromium's: " << side << ")\n";
    for (const auto& [what, why] : page.Scripted)
        std::cout << "  differs as Chromium runs the page's scripts: " << what << " (" << why << ")\n";
    EXPECT_GE(figure, page.Reached) << side;
}

INSTANTIATE_TEST_SUITE_P(Debian, PagePictures, testing::ValuesIn(kPicturePages), [](const auto& Info) {
    std::string name = Info.param.Name;
    std::erase(name, '-');
    return name;
});

// The figure itself: the same picture scores 1, the page moved down by
// 20 px a little less, a blank page against text nothing.
TEST(PagePictures, LayoutFigureFollowsTheInk)
{
    plat::TBitmap32 page(400, 600, 0xFFFFFFFF), moved(400, 600, 0xFFFFFFFF), blank(400, 600, 0xFFFFFFFF);
    for (int line = 0; line < 20; ++line) {
        const int width = 120 + (line * 97) % 260;
        page.FillRect(20, 30 + line * 28, 20 + width, 44 + line * 28, 0xFF000000);
        moved.FillRect(20, 50 + line * 28, 20 + width, 64 + line * 28, 0xFF000000);
    }
    EXPECT_DOUBLE_EQ(qztest::LayoutFigure(page, page), 1);
    const double shifted = qztest::LayoutFigure(page, moved);
    EXPECT_GT(shifted, 0.5);
    EXPECT_LT(shifted, 0.99);
    EXPECT_EQ(qztest::LayoutFigure(page, blank), 0);
    EXPECT_EQ(qztest::LayoutFigure(blank, blank), 1);
}

} // namespace
} // namespace qz::test
