// Real documentation pages (files of Debian's rust-doc and nodejs-doc) laid
// out as a program that renders pages does it, beside Chromium's boxes of
// the same files (tests/data/realpages, recorded by
// scripts/oracle/record_real_pages.py), every font forced to the box font
// in both engines so that what differs is layout, not text metrics.

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "htmldraw/htmldraw.h"
#include "qzcanvas/canvas/measurecanvas.h"
#include "qzcanvas/canvas/refcanvas.h"
#include "qzcanvas/paint/fontcollection.h"
#include "qzlibrary/qzlibrary.h"
#include "qzutils/textfiles.h"
#include "qz_test_data.h"

namespace qz::test {
namespace {

struct TBoxRecord {
    int Index = 0;
    std::string Tag;
    std::string Display;
    double X = 0, Y = 0, Width = 0, Height = 0;
};

struct TRealPage {
    std::string File;
    int ViewportWidth = 0, ViewportHeight = 0;
    std::vector<TBoxRecord> Boxes;
};

std::string ReadAll(const std::string& Path)
{
    std::ifstream in(Path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TRealPage LoadFixture(const std::string& Name)
{
    const std::string text = ReadAll(QZ_TEST_DATA "/realpages/" + Name + ".json");
    rapidjson::Document d;
    d.Parse(text.c_str(), text.size());
    if (d.HasParseError() || !d.IsObject())
        throw std::runtime_error("fixture " + Name + " is no JSON object");
    TRealPage page;
    page.File = std::string("/usr/share/doc/") + d["page"].GetString();
    page.ViewportWidth = d["viewport"]["width"].GetInt();
    page.ViewportHeight = d["viewport"]["height"].GetInt();
    for (const auto& e : d["elements"].GetArray())
        page.Boxes.push_back({ e["index"].GetInt(), e["tag"].GetString(), e["display"].GetString(),
            e["x"].GetDouble(), e["y"].GetDouble(), e["width"].GetDouble(), e["height"].GetDouble() });
    return page;
}

TQzCanvasClass MeasureClass()
{
    return TQzCanvasClassType::Of<TQzMeasureCanvas>();
}

// The page parsed from its own file, with the box font sheet as the host's
// style text, and laid out at the viewport's size.
std::unique_ptr<TQzDocument> LaidOutPage(const TRealPage& Page)
{
    static const bool registered = [] {
        MeasureClass()->SharedFontCollection()->AddFontFile(u"QzBox", plat::U(QZ_TEST_DATA "/fonts/QzBox.ttf"));
        return true;
    }();
    (void)registered;
    // The pages' SVG figures are rendered by private documents on the
    // recording canvas, which measures with the program's measuring class.
    QzMeasureCanvasClass = MeasureClass();
    auto doc = std::make_unique<TQzDocument>(MeasureClass());
    doc->SetCurrentFile(plat::UTF8ToString(Page.File));
    // As the tools that show web pages read them: under a browser's
    // default sheet.
    doc->ParseDefaultStyles(BrowserDefaultStyleSheet());
    doc->ParseStyles(plat::UTF8ToString(ReadAll(QZ_TEST_DATA "/realpages/boxfont.css")));
    doc->Parse(plat::UTF8ToString(ReadAll(Page.File)));
    // Laid out by the driver, as a program does it: the media queries
    // follow the width the page is laid out at.
    doc->CalcSize(Page.ViewportWidth, Page.ViewportHeight);
    return doc;
}

// Our elements in document order, the root first, as Chromium counts them.
std::vector<TElement*> ElementsInOrder(TQzDocument& Doc)
{
    std::vector<TElement*> all { &Doc };
    WalkBelow(&Doc, [&](TQzNode* n) {
        if (auto* e = dynamic_cast<TElement*>(n); e && !e->IsText() && !e->Tag().empty())
            all.push_back(e);
        return TQzWalkStep::Descend;
    });
    return all;
}

// False when the element or one above it is not displayed.
bool Displayed(TElement& E)
{
    for (TQzNode* n = &E; n; n = n->Parent())
        if (auto* e = dynamic_cast<TElement*>(n); e && e->Style() && e->Style()->Display() == dsNone)
            return false;
    return true;
}

// The share of Chromium's boxes that ours match within a pixel on each of
// x, y, width and height. Records are paired with our elements by document
// order, the pairing moved along where our tree has an element more or
// less (the same tag within a few places).
double MatchingShare(const TRealPage& Page, TQzDocument& Doc, std::string& Worst)
{
    const std::vector<TElement*> ours = ElementsInOrder(Doc);
    int offset = 0, compared = 0, within = 0;
    double worst = 0;
    for (const TBoxRecord& r : Page.Boxes) {
        const plat::String tag = plat::UTF8ToString(r.Tag);
        TElement* e = nullptr;
        for (int d = 0; d <= 8 && !e; ++d)
            for (const int k : { offset + d, offset - d }) {
                const int i = r.Index + k;
                if (i >= 0 && i < int(ours.size()) && plat::SameTextASCII(ours[size_t(i)]->Tag(), tag)) {
                    e = ours[size_t(i)];
                    offset = k;
                    break;
                }
            }
        ++compared;
        if (!e)
            continue;
        // Neither engine gives the element a box: Chromium's record of one
        // under "display: none" or in a closed details is nothing at the
        // origin; ours is not displayed or is empty.
        const plat::TRectF b = e->BorderRect();
        if (r.X == 0 && r.Y == 0 && r.Width == 0 && r.Height == 0
            && (!Displayed(*e) || (b.Right - b.Left == 0 && b.Bottom - b.Top == 0))) {
            ++within;
            continue;
        }
        const double x = b.Left + e->RealLeft(), y = b.Top + e->RealTop();
        const double diff = std::max({ std::abs(x - r.X), std::abs(y - r.Y), std::abs(b.Right - b.Left - r.Width),
            std::abs(b.Bottom - b.Top - r.Height) });
        // QZ_REALPAGES_DETAIL=1 lists the boxes that differ, =all every box.
        const char* detail = std::getenv("QZ_REALPAGES_DETAIL");
        if (diff <= 1)
            ++within;
        if ((diff > 1 && detail) || (detail && std::string(detail) == "all"))
            std::cout << "  " << r.Tag << " #" << r.Index << " ours " << x << "," << y << " " << (b.Right - b.Left)
                      << "x" << (b.Bottom - b.Top) << " chromium " << r.X << "," << r.Y << " " << r.Width << "x"
                      << r.Height << "\n";
        else if (diff > 1 && diff > worst && r.Tag != "html" && r.Tag != "body") {
            worst = diff;
            Worst = r.Tag + " (element " + std::to_string(r.Index) + "): ours " + std::to_string(int(x)) + ","
                + std::to_string(int(y)) + " " + std::to_string(int(b.Right - b.Left)) + "x"
                + std::to_string(int(b.Bottom - b.Top)) + ", Chromium's " + std::to_string(int(r.X)) + ","
                + std::to_string(int(r.Y)) + " " + std::to_string(int(r.Width)) + "x" + std::to_string(int(r.Height));
        }
    }
    return compared ? double(within) / compared : 0;
}

class RealPages : public testing::TestWithParam<std::pair<const char*, double>> {
protected:
    static void SetUpTestSuite() { QzLibraryStartup(); }
    static void TearDownTestSuite() { QzLibraryShutdown(); }
};

// The goal is 95 % of the boxes within a pixel; each page keeps at least
// the share it has reached, so that a change that loses ground shows.
TEST_P(RealPages, BoxesAsChromiumLaysThemOut)
{
    const TRealPage page = LoadFixture(GetParam().first);
    if (!std::filesystem::exists(page.File))
        GTEST_SKIP() << page.File << " is not installed";
    auto doc = LaidOutPage(page);
    std::string worst;
    const double share = MatchingShare(page, *doc, worst);
    std::cout << GetParam().first << ": " << int(std::lround(share * 1000)) / 10.0 << " % of "
              << page.Boxes.size() << " boxes within 1 px; furthest off: " << worst << "\n";
    EXPECT_GE(share, GetParam().second) << worst;
}

INSTANTIATE_TEST_SUITE_P(Pages, RealPages,
    // Reached so far, under the browser's default sheet: 97.2 % and 99 %.
    // What stays different on the Rust book are the icon lines of its
    // chapter links (a unitless line height under 1.2 is raised to 1.2
    // inside them), the sticky menu bar and the body, which browsers do not
    // make a context of its own for its overflow. On the Node.js page
    // collapsed table cells hold their whole border.
    testing::Values(std::make_pair("rust-book-ownership", 0.971), std::make_pair("nodejs-fs", 0.989)),
    [](const auto& Info) {
        std::string name = Info.param.first;
        std::erase(name, '-');
        return name;
    });

} // namespace
} // namespace qz::test
