// Real documentation pages (Debian's rust-doc, nodejs-doc and python3-doc)
// printed to PDF on A4 the way qzrender prints them, read back by
// pdftotext: every line of running text WeasyPrint prints of the same page
// is in ours (tests/data/pagedtext, recorded by
// scripts/oracle/record_paged_text.py), every word lies inside its page,
// none cut by a page's edge, and a fixed box prints once.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>

#include "htmldraw/htmldraw.h"
#include "imagetest.h"
#include "programs.h"
#include "qzimage/qzimage.h"
#include "qz_test_data.h"
#include "qzcanvas/record/metacanvas.h"
#include "qzclasses/classesunit.h"
#include "qzmathml/mathunit.h"
#include "qzsvg/svgunit.h"
#include "qzsynpdf/qzsynpdf.h"
#include "qztables/tablesunit.h"

namespace qz::test {
namespace {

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

std::string ReadAll(const std::string& Path)
{
    std::ifstream in(Path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The text without its white space, list bullets and hyphens, which two
// engines break, mark and space differently.
std::string Letters(const std::string& Text)
{
    static const std::regex gaps("[ \t\r\n\f-]|\xE2\x80\xA2|\xE2\x97\xA6|\xE2\x80\x90|\xC2\xAD");
    return std::regex_replace(Text, gaps, "");
}

struct TPage {
    const char* Name;
    const char* Root;
    const char* File;
    // A word of a fixed box, which prints once, not over every page.
    const char* Once = nullptr;
};

TEST(PagedText, RealPagesLoseNoLineAtAPageBreak)
{
    if (qztest::FindProgram("pdftotext").empty())
        GTEST_SKIP() << "poppler-utils is not installed";
    // What qzrender starts: tables, form fields, SVG and MathML too.
    QzTablesEnsureStarted();
    QzClassesEnsureStarted();
    QzSVGEnsureStarted();
    QzMathMLEnsureStarted();
    QzImageEnsureStarted();
    QzSynPdfEnsureStarted();
    const TPage pages[] = {
        { "rust-book-ownership", "/usr/share/doc/rust-doc/html",
            "/usr/share/doc/rust-doc/html/book/ch04-01-what-is-ownership.html" },
        { "rust-book-references", "/usr/share/doc/rust-doc/html",
            "/usr/share/doc/rust-doc/html/book/ch04-02-references-and-borrowing.html" },
        { "nodejs-path", "/usr/share/doc/nodejs/api", "/usr/share/doc/nodejs/api/path.html" },
        // Its narrow-screen top bar (a search field and "Go") is fixed.
        { "python-textwrap", "/usr/share/doc/python3-doc/html", "/usr/share/doc/python3-doc/html/library/textwrap.html",
            "Go" },
    };
    int checked = 0;
    for (const TPage& p : pages) {
        const std::string html = ReadAll(p.File);
        if (html.empty())
            continue;
        ++checked;
        TQzRenderRequest request;
        request.HTML = plat::UTF8ToString(html);
        request.FileName = plat::UTF8ToString(p.File);
        request.RootFolder = plat::UTF8ToString(p.Root);
        const std::unique_ptr<TQzDocument> doc = LoadPrintedHTML(request);
        auto* recorded = dynamic_cast<TQzMetaCanvas*>(doc->Surface.get());
        ASSERT_NE(recorded, nullptr) << p.Name;
        TTempFolder t;
        const std::string file = (t.Path / "page.pdf").string();
        recorded->SavetoPDF(plat::UTF8ToString(file));

        const std::string ours = Letters(Output("pdftotext '" + file + "' -"));
        ASSERT_FALSE(ours.empty()) << p.Name;
        std::istringstream lines(ReadAll(std::string(QZ_TEST_DATA "/pagedtext/") + p.Name + ".txt"));
        int count = 0;
        for (std::string line; std::getline(lines, line);) {
            ++count;
            EXPECT_NE(ours.find(Letters(line)), std::string::npos) << p.Name << ": lost \"" << line << "\"";
        }
        EXPECT_GT(count, 50) << p.Name;

        // Every word within its page's height.
        const std::string boxes = Output("pdftotext -bbox '" + file + "' -");
        static const std::regex page("<page width=\"([0-9.]+)\" height=\"([0-9.]+)\">");
        static const std::regex word("yMin=\"(-?[0-9.]+)\" xMax=\"[-0-9.]+\" yMax=\"(-?[0-9.]+)\">([^<]*)<");
        double height = 0;
        int n = 0, once = 0;
        std::istringstream in(boxes);
        for (std::string row; std::getline(in, row);) {
            std::smatch m;
            if (std::regex_search(row, m, page))
                height = std::stod(m[2]);
            else if (std::regex_search(row, m, word)) {
                ++n;
                once += p.Once && m[3] == p.Once;
                EXPECT_GE(std::stod(m[1]), 0) << p.Name << ": \"" << m[3] << "\" is cut by its page's top";
                EXPECT_LE(std::stod(m[2]), height) << p.Name << ": \"" << m[3] << "\" is cut by its page's bottom";
            }
        }
        EXPECT_GT(n, 1000) << p.Name;
        if (p.Once) {
            EXPECT_EQ(once, 1) << p.Name << ": \"" << p.Once << "\"";
        }
    }
    if (checked == 0)
        GTEST_SKIP() << "rust-doc and nodejs-doc are not installed";
}

} // namespace
} // namespace qz::test
