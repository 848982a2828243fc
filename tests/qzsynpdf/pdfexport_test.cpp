// Documents saved as PDF, read back by poppler's tools (pdfinfo, pdftotext,
// pdffonts, pdftoppm): the page count and sizes, the words in order, the
// fonts embedded as subsets, and the pages drawn by poppler against our own
// bitmap of the same pages.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include "htmldraw/htmldraw.h"
#include "imagetest.h"
#include "oracle/pixeldiff.h"
#include "platform/core/exceptions.h"
#include "programs.h"
#include "qzcanvas/record/metacanvas.h"
#include "qzcanvas/record/metalist.h"
#include "qzcanvas/record/metapage.h"
#include "qzsynpdf/qzsynpdf.h"
#include "qzutils/base64.h"

namespace qz::test {
namespace {

// The standard output of a shell command; empty when it failed.
std::string Output(const std::string& Command)
{
    std::string out;
    if (std::FILE* p = popen(Command.c_str(), "r")) {
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;)
            out.append(buf, n);
        if (pclose(p) != 0)
            out.clear();
    }
    return out;
}

bool HavePoppler()
{
    for (const char* tool : { "pdfinfo", "pdftotext", "pdffonts", "pdftoppm" })
        if (qztest::FindProgram(tool).empty())
            return false;
    return true;
}

// The words of a text, white space of any kind between them.
std::vector<std::string> Words(const std::string& Text)
{
    std::istringstream in(Text);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

// Pages of 400 x 300 CSS pixels: 300 x 225 points.
const char16_t* const kSmallPages = u"@page { size: 400px 300px; margin: 20px } body { font: 16px 'DejaVu Sans' }";

std::unique_ptr<TQzDocument> Printed(const plat::String& Html, const plat::String& Css = kSmallPages)
{
    QzSynPdfEnsureStarted();
    auto doc = std::make_unique<TQzDocument>(TQzCanvasClassType::Of<TQzCanvasDX>()->PrintCanvasClass());
    doc->ParseStyles(Css);
    doc->Parse(Html);
    doc->GeneratePagesForPrint(0, 0, false);
    return doc;
}

TQzMetaCanvas& Pages(TQzDocument& Doc)
{
    auto* pages = dynamic_cast<TQzMetaCanvas*>(Doc.Surface.get());
    if (!pages)
        throw plat::Exception(u"no recording canvas");
    return *pages;
}

// "<p>w0 w1 …</p>" of Count words, one per line at the small pages' width.
plat::String Numbered(int Count)
{
    plat::String html;
    for (int i = 0; i < Count; ++i)
        html += u"<p style='margin:0'>word" + plat::IntToStr(i) + u"</p>";
    return html;
}

std::string Save(TQzMetaCanvas& Pages, const TTempFolder& T, const std::string& Name)
{
    const std::string file = (T.Path / Name).string();
    Pages.SavetoPDF(plat::UTF8ToString(file));
    return file;
}

TEST(PDFExport, PagesSizesWordsAndFonts)
{
    if (!HavePoppler())
        GTEST_SKIP() << "poppler-utils is not installed";
    TTempFolder t;
    auto doc = Printed(Numbered(40));
    TQzMetaCanvas& pages = Pages(*doc);
    ASSERT_GT(pages.PageCount(), 2);
    const std::string file = Save(pages, t, "words.pdf");

    const std::string info = Output("pdfinfo '" + file + "'");
    EXPECT_NE(info.find("Pages:           " + std::to_string(pages.PageCount()) + "\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Page size:       300 x 225 pts"), std::string::npos) << info;

    // Text stays text: every word once, in the document's order, each page
    // holding its own.
    const std::vector<std::string> words = Words(Output("pdftotext '" + file + "' -"));
    ASSERT_EQ(words.size(), 40u);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(words[size_t(i)], "word" + std::to_string(i));
    const std::vector<std::string> last
        = Words(Output("pdftotext -f " + std::to_string(pages.PageCount()) + " '" + file + "' -"));
    ASSERT_FALSE(last.empty());
    EXPECT_EQ(last.back(), "word39");
    EXPECT_NE(last.front(), "word0");

    // The font is embedded, as a subset.
    const std::string fonts = Output("pdffonts '" + file + "'");
    EXPECT_NE(fonts.find("DejaVuSans"), std::string::npos) << fonts;
    EXPECT_NE(fonts.find("yes yes yes"), std::string::npos) << fonts;
}

// The rest of a box begun on an earlier page starts at the page's top:
// a negative top margin kept on every page lifted the first lines of each
// later page above it, where they were lost or cut in half.
TEST(PDFExport, ABoxGoingOnFromAnEarlierPageKeepsNoTopMargin)
{
    if (!HavePoppler())
        GTEST_SKIP() << "poppler-utils is not installed";
    for (const char16_t* margin : { u"-50px", u"50px" }) {
        TTempFolder t;
        auto doc = Printed(u"<div style='margin-top:" + plat::String(margin) + u"'><div style='height:50px'></div>"
            + Numbered(40) + u"</div>");
        TQzMetaCanvas& pages = Pages(*doc);
        ASSERT_GT(pages.PageCount(), 2);
        const std::string file = Save(pages, t, "margin.pdf");
        const std::vector<std::string> words = Words(Output("pdftotext '" + file + "' -"));
        ASSERT_EQ(words.size(), 40u) << plat::StringToUTF8(margin) << Output("pdftotext '" + file + "' -");
        for (int i = 0; i < 40; ++i)
            EXPECT_EQ(words[size_t(i)], "word" + std::to_string(i));
        // Every later page starts with its first line whole at its top
        // margin (20 px: 15 pt), not cut by the page's edge.
        for (int p = 2; p <= pages.PageCount(); ++p) {
            const std::string box = Output("pdftotext -bbox -f " + std::to_string(p) + " -l " + std::to_string(p)
                + " '" + file + "' -");
            const size_t at = box.find("yMin=\"");
            ASSERT_NE(at, std::string::npos) << "page " << p;
            const double top = std::stod(box.substr(at + 6));
            EXPECT_GE(top, 14.0) << plat::StringToUTF8(margin) << " page " << p;
            EXPECT_LT(top, 30.0) << plat::StringToUTF8(margin) << " page " << p;
        }
    }
}

// A damaged image prints as its broken-image box with its alt text; the
// rest of the page prints as ever.
TEST(PDFExport, ADamagedImagePrintsItsAltText)
{
    if (!HavePoppler())
        GTEST_SKIP() << "poppler-utils is not installed";
    // A GIF cut inside its colour table.
    std::string gif = "GIF89a";
    gif += std::string { 20, 0, 20, 0, char(0xF7), 0, 0 };
    gif += std::string(100, '\x10');
    TTempFolder t;
    auto doc = Printed(u"<p>before <img src='data:image/gif;base64,"
        + FastBase64Encode(TQzBytes(gif.begin(), gif.end())) + u"' alt='no picture'> after</p>");
    EXPECT_EQ(Words(Output("pdftotext '" + Save(Pages(*doc), t, "broken.pdf") + "' -")),
        (std::vector<std::string> { "before", "no", "picture", "after" }));
}

// The print order chooses and orders the pages; disabled pages are left out.
TEST(PDFExport, PrintOrderAndDisabledPages)
{
    if (!HavePoppler())
        GTEST_SKIP() << "poppler-utils is not installed";
    TTempFolder t;
    auto doc = Printed(u"<p>one</p><p style='page-break-before:always'>two</p>"
                       u"<p style='page-break-before:always'>three</p>");
    TQzMetaCanvas& pages = Pages(*doc);
    ASSERT_EQ(pages.PageCount(), 3);
    pages.PrintOrder = { 2, 0 };
    std::string file = Save(pages, t, "order.pdf");
    EXPECT_EQ(Words(Output("pdftotext '" + file + "' -")), (std::vector<std::string> { "three", "one" }));

    pages.PrintOrder.clear();
    pages.GetPage(1)->Disabled = true;
    file = Save(pages, t, "disabled.pdf");
    EXPECT_EQ(Words(Output("pdftotext '" + file + "' -")), (std::vector<std::string> { "one", "three" }));
}

// Every glyph carries the characters it was shaped from: ligatures copy and
// search as their letters (not as U+FB01 and friends), and right-to-left
// runs come back in reading order.
TEST(PDFExport, GlyphsKeepTheirText)
{
    if (!HavePoppler())
        GTEST_SKIP() << "poppler-utils is not installed";
    TTempFolder t;
    auto doc = Printed(u"<p style='font-family:\"DejaVu Serif\"'>first file different official fluffy waffles</p>"
                       u"<p>\u05E9\u05DC\u05D5\u05DD</p>",
        u"@page { size: 800px 300px; margin: 20px } body { font: 16px 'DejaVu Sans' }");
    const std::string file = Save(Pages(*doc), t, "ligatures.pdf");
    std::string text = Output("pdftotext '" + file + "' -");
    // pdftotext marks a right-to-left run with an embedding and a pop.
    for (const char* mark : { "\u202B", "\u202C" })
        for (size_t at; (at = text.find(mark)) != std::string::npos;)
            text.erase(at, std::strlen(mark));
    EXPECT_EQ(Words(text), (std::vector<std::string> { "first", "file", "different", "official", "fluffy", "waffles",
                         "\u05E9\u05DC\u05D5\u05DD" }));

    // A right-to-left run of characters of different lengths in UTF-8 (a
    // letter of two bytes, a semicolon of one) is text like any other:
    // what follows it on the page is printed too.
    for (const char16_t* html : { u"<p>\u0627;<br>after</p>", u"<pre>x(\"\u0627\u0644\");\nafter</pre>" }) {
        auto mixed = Printed(html);
        const std::vector<std::string> words = Words(Output("pdftotext '" + Save(Pages(*mixed), t, "rtl.pdf") + "' -"));
        ASSERT_FALSE(words.empty()) << plat::StringToUTF8(html);
        EXPECT_EQ(words.back(), "after") << plat::StringToUTF8(html);
    }
}

// Characters the font lacks are drawn from a font that has them, and stay
// text: ▸ and ▾ (not in Liberation Sans) come from DejaVu Sans, embedded
// beside it, and pdftotext reads them back in their place.
TEST(PDFExport, FallbackGlyphsKeepTheirTextAndFont)
{
    if (!HavePoppler())
        GTEST_SKIP() << "poppler-utils is not installed";
    TTempFolder t;
    auto doc = Printed(u"<p style='font-family:\"Liberation Sans\"'>\u25B8 Modules \u25BEmore a\u25B8b</p>");
    const std::string file = Save(Pages(*doc), t, "fallback.pdf");
    EXPECT_EQ(Words(Output("pdftotext '" + file + "' -")),
        (std::vector<std::string> { "\u25B8", "Modules", "\u25BEmore", "a\u25B8b" }));
    const std::string fonts = Output("pdffonts '" + file + "'");
    EXPECT_NE(fonts.find("LiberationSans"), std::string::npos) << fonts;
    EXPECT_NE(fonts.find("DejaVuSans"), std::string::npos) << fonts;
}

// Links become link annotations: web and mail addresses as URIs (a script
// address is dropped), "#id" as a named destination on the page that holds
// the element, read back by poppler.
TEST(PDFExport, LinksAndDestinations)
{
    if (!HavePoppler())
        GTEST_SKIP() << "poppler-utils is not installed";
    TTempFolder t;
    auto doc = Printed(u"<p><a href=\"https://example.com/a?b=1&amp;c='q'\">web</a> <a href='#far'>inside</a> "
                       u"<a href='javascript:alert(1)'>script</a> <a href='mailto:x@example.com'>mail</a></p>"
                       u"<p style='page-break-before:always'>two</p>"
                       u"<h2 id='far' style='page-break-before:always'>three</h2>");
    TQzMetaCanvas& pages = Pages(*doc);
    ASSERT_EQ(pages.PageCount(), 3);
    const std::string file = Save(pages, t, "links.pdf");
    const std::string urls = Output("pdfinfo -url '" + file + "'");
    EXPECT_NE(urls.find("   1  Annotation    https://example.com/a?b=1&c='q'\n"), std::string::npos) << urls;
    EXPECT_NE(urls.find("   1  Annotation    mailto:x@example.com\n"), std::string::npos) << urls;
    EXPECT_EQ(urls.find("javascript"), std::string::npos) << urls;
    const std::string dests = Output("pdfinfo -dests '" + file + "'");
    EXPECT_NE(dests.find("\"far\""), std::string::npos) << dests;
    EXPECT_EQ(dests.substr(dests.find('\n') + 1, 4), "   3") << dests;
    // The inside link is an annotation that names it.
    const std::string bytes = Output("cat '" + file + "'");
    EXPECT_NE(bytes.find("/Dest (far)"), std::string::npos);
}

// Each page keeps its own size: a landscape page between portrait ones.
TEST(PDFExport, PagesOfDifferentSizes)
{
    if (!HavePoppler())
        GTEST_SKIP() << "poppler-utils is not installed";
    TTempFolder t;
    TQzPDFExporter exporter;
    TQzMetaList empty(false);
    exporter.BeginDocument();
    for (const auto& [w, h] : { std::pair { 400, 300 }, { 600, 200 }, { 400, 300 } })
        EXPECT_TRUE(exporter.RenderPage(empty, float(w), float(h)));
    EXPECT_EQ(exporter.Page(), 2);
    exporter.EndDocument();
    const std::string file = (t.Path / "sizes.pdf").string();
    exporter.SavetoFile(plat::UTF8ToString(file));
    const std::string info = Output("pdfinfo -f 1 -l 3 '" + file + "'");
    EXPECT_NE(info.find("Page    1 size:  300 x 225 pts"), std::string::npos) << info;
    EXPECT_NE(info.find("Page    2 size:  450 x 150 pts"), std::string::npos) << info;
    EXPECT_NE(info.find("Pages:           3\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Page    3 size:  300 x 225 pts"), std::string::npos) << info;
}

// Two routes to the same page: poppler drawing our PDF, and our own bitmap
// of the printed page.
TEST(PDFExport, PopplerDrawsWhatWePaint)
{
    if (!HavePoppler())
        GTEST_SKIP() << "poppler-utils is not installed";
    RegisterBoxFont();
    TTempFolder t;
    const plat::String html = u"<html><head><style>@page { size: 300px 200px; margin: 10px }"
                              u"body { font: 20px QzBox; margin: 0 }</style></head><body>"
                              u"<div style='height:150px'>one</div>"
                              u"<div style='width:120px;height:40px;background:#3366cc;border:4px solid #cc0000'></div>"
                              u"<p style='color:#228822;margin:10px 0'>Ab &amp; c</p>"
                              u"<div style='margin-left:150px;width:60px;height:30px;"
                              u"background:linear-gradient(to right, #ff0000, #0000ff)'></div></body></html>";
    TQzRenderRequest r;
    r.HTML = html;
    r.Page = 2;
    const plat::TBitmap32 ours = RenderHTMLToBitmap(r);

    auto doc = LoadPrintedHTML(r);
    TQzMetaCanvas& pages = Pages(*doc);
    ASSERT_GE(pages.PageCount(), 2);
    QzSynPdfEnsureStarted();
    const std::string file = Save(pages, t, "page.pdf");
    const std::string png = (t.Path / "poppler").string();
    ASSERT_EQ(std::system(("pdftoppm -r 96 -f 2 -l 2 -singlefile -png '" + file + "' '" + png + "'").c_str()), 0);
    const plat::TBitmap32 theirs = qztest::LoadPNGFile(png + ".png");
    const qztest::TPixelDiff d = qztest::ComparePixels(ours, theirs, 40);
    ASSERT_TRUE(d.SameSize) << theirs.Width() << " x " << theirs.Height();
    EXPECT_LT(d.Fraction(), 0.01) << d.Differing << " pixels differ";
}

// Printed straight to PDF, each page is written once the next one starts:
// the file holds the range's pages in order, and a page that shows the page
// count, known only when paging ends, still shows it.
TEST(PDFExport, PrintedToPDFAsPagingGoes)
{
    if (!HavePoppler())
        GTEST_SKIP() << "poppler-utils is not installed";
    QzSynPdfEnsureStarted();
    TTempFolder t;
    const plat::String html = plat::String(u"<style>") + kSmallPages
        + u" .n::before { content: 'of ' counter(pagecount) }</style><p>one</p>"
          u"<p style='page-break-before:always'>two <span class=n></span></p>"
          u"<p style='page-break-before:always'>three</p>";
    const auto print = [&](int32_t First, int32_t Last) {
        TQzRenderRequest r;
        r.HTML = html;
        return PrintHTMLToPDF(std::move(r), First, Last);
    };
    const struct {
        int32_t First, Last;
        std::vector<std::string> Words;
    } cases[] = {
        { 1, 0, { "one", "two", "of", "3", "three" } },
        { 2, 3, { "two", "of", "3", "three" } },
        { 1, 1, { "one" } },
        { 3, 3, { "three" } },
    };
    for (const auto& c : cases) {
        const std::string file = (t.Path / ("range" + std::to_string(&c - cases) + ".pdf")).string();
        std::ofstream(file, std::ios::binary) << print(c.First, c.Last);
        EXPECT_EQ(Words(Output("pdftotext '" + file + "' -")), c.Words) << c.First << "-" << c.Last;
    }
    try {
        print(2, 4);
        ADD_FAILURE() << "page 4 of 3 printed";
    } catch (const plat::Exception& e) {
        EXPECT_EQ(e.Message(), u"Page 4 is out of range: the document has 3 pages");
    }
}

TEST(PDFExport, SavingNeedsAFinishedDocument)
{
    TQzPDFExporter exporter;
    plat::TMemoryStream out;
    EXPECT_THROW(exporter.SavetoStream(out), plat::Exception);
    // A document without pages is still a PDF.
    exporter.BeginDocument();
    exporter.EndDocument();
    exporter.SavetoStream(out);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.Memory()), 5), "%PDF-");
}

} // namespace
} // namespace qz::test
