// A gallery of every chart type: each SVG passes xmllint, is drawn through
// our own pipeline (the page renderer with the SVG inline) and by an
// independent renderer (rsvg-convert), and the two pictures agree within a
// tolerance. The SVG files, both pictures and their difference are left
// with an index page in "chart-gallery" under the test's working folder
// (or in the folder QZ_CHART_GALLERY names) for a person to look at.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "charttest.h"
#include "oracle/pixeldiff.h"
#include "platform/graphics/imagecodecs.h"
#include "programs.h"
#include "qzimage/docrender.h"
#include "qzsvg/svgunit.h"

using namespace qz;
using namespace qz::charttest;
using plat::String;

namespace {

namespace fs = std::filesystem;

// Each chart carries this same font and size, so both renderers are asked for the same text. The
// leading space matters, because the text is spliced into the chart tag straight after another
// attribute.
const char16_t* const kStyle = u" style=\"font-family: Liberation Sans; font-size: 13px\"";

// Two rows for each month, one for each region, so that cases with stack="r" have something to
// split. March North has w = -4, which takes the cases that plot w below zero.
String Sales()
{
    return u"<rowdata><row m=\"Jan\" r=\"North\" v=\"12\" w=\"7\" z=\"4\" e=\"2\"/><row m=\"Jan\" r=\"South\" v=\"8\" w=\"9\" z=\"9\" e=\"1\"/>"
           u"<row m=\"Feb\" r=\"North\" v=\"15\" w=\"5\" z=\"16\" e=\"3\"/><row m=\"Feb\" r=\"South\" v=\"6\" w=\"11\" z=\"1\" e=\"2\"/>"
           u"<row m=\"Mar\" r=\"North\" v=\"9\" w=\"-4\" z=\"25\" e=\"1\"/><row m=\"Mar\" r=\"South\" v=\"13\" w=\"8\" z=\"6\" e=\"2\"/></rowdata>";
}

// One row per category, for the types that draw a single value each. The values add up to 100 (42
// + 27 + 14 + 9 + 8), so a slice's value is also its percentage: Paper should fill 42% of the pie.
String Single()
{
    return u"<rowdata><row m=\"Paper\" v=\"42\"/><row m=\"Toner\" v=\"27\"/><row m=\"Pens\" v=\"14\"/>"
           u"<row m=\"Folders\" v=\"9\"/><row m=\"Desk lamps\" v=\"8\"/></rowdata>";
}

// Name is used both as the stem of the case's files and as the trace label, so it must be unique
// and fit for a file name and an HTML attribute.
struct TGalleryCase {
    const char* Name;
    String Markup;
};

std::vector<TGalleryCase> Cases()
{
    // Extra lands inside the opening chart tag and has to begin with a space; Data and Series
    // become its content.
    const auto chart = [](const String& Data, const String& Series, const String& Extra = String()) {
        return u"<chart width=\"560\" height=\"360\"" + String(kStyle) + Extra + u">" + Data + u"<series>" + Series
            + u"</series></chart>";
    };
    // Four closed shapes whose code attribute is what the rows' code is matched to. A, for
    // instance, starts at 60,60, goes 120 right, 90 down and 120 back, giving a rectangle that
    // ends at 180,150.
    const String map = u"<map><path id=\"r1\" code=\"A\" d=\"M60 60h120v90h-120z\"/><path id=\"r2\" code=\"B\" d=\"M190 60h90v140h-90z\"/>"
                       u"<path id=\"r3\" code=\"C\" d=\"M60 160h120l-30 80h-90z\"/><path id=\"r4\" code=\"D\" d=\"M190 210h90v60h-120z\"/></map>";
    return {
        { "bar", chart(Single(), u"<s type=\"bar\" x=\"m\" y=\"v\" marks=\"true\"/>") },
        { "vbar", chart(Sales(), u"<s type=\"vbar\" name=\"2023\" x=\"m\" y=\"v\"/><s type=\"vbar\" name=\"2024\" x=\"m\" y=\"w\"/>") },
        { "vbar-stacked", chart(Sales(), u"<s type=\"vbar\" x=\"m\" y=\"w\" stack=\"r\" marks=\"true\"/>") },
        { "bar-sidebyside", chart(Sales(), u"<s type=\"bar\" x=\"m\" y=\"v\" stack=\"r\" sidebyside=\"true\"/>") },
        { "vbar-errors", chart(Single(), u"<s type=\"vbar\" x=\"m\" y=\"v\" error=\"v\" percent3d=\"0\"/>") },
        { "boxplot",
            chart(u"<rowdata><row m=\"A\" a=\"3\" b=\"5\" c=\"8\" lo=\"1\" hi=\"11\"/><row m=\"B\" a=\"4\" b=\"6\" c=\"7\" lo=\"2\" hi=\"9\"/>"
                  u"<row m=\"C\" a=\"2\" b=\"4\" c=\"9\" lo=\"0\" hi=\"12\"/></rowdata>",
                u"<s type=\"vbar\" x=\"m\" y=\"b\" boxplot=\"true\" q1=\"a\" q2=\"b\" q3=\"c\" qmin=\"lo\" qmax=\"hi\"/>") },
        { "pie", chart(Single(), u"<s type=\"pie\" x=\"m\" y=\"v\"/>") },
        { "donut", chart(Single(), u"<s type=\"donut\" x=\"m\" y=\"v\" donut=\"40\" startangle=\"30\"/>") },
        { "line", chart(Sales(), u"<s type=\"line\" x=\"m\" y=\"v\" stack=\"r\"/>") },
        { "area", chart(Single(), u"<s type=\"area\" x=\"m\" y=\"v\" legend=\"false\"/>", u" gridcolor=\"#c0c0d0\"") },
        { "scatter", chart(Sales(), u"<s type=\"scatter\" x=\"v\" y=\"w\" x-type=\"number\" legend=\"false\"/>") },
        { "linescatter", chart(Single(), u"<s type=\"linescatter\" x=\"m\" y=\"v\" legend=\"false\"/>") },
        { "bubble", chart(Sales(), u"<s type=\"bubble\" x=\"v\" y=\"w\" z=\"z\" x-type=\"number\" legend=\"false\"/>") },
        { "map",
            chart(u"<rowdata><row code=\"A\" v=\"12\"/><row code=\"B\" v=\"55\"/><row code=\"C\" v=\"80\"/><row code=\"D\" v=\"31\"/></rowdata>",
                u"<s type=\"map\" x=\"code\" y=\"v\">" + map + u"</s>", u" minheight=\"360\"") },
    };
}

// An unset variable and an empty one both lead to the default folder. A folder left by an earlier
// run is reused, and its files are overwritten case by case.
fs::path GalleryFolder()
{
    const char* env = std::getenv("QZ_CHART_GALLERY");
    fs::path p = env && *env ? fs::path(env) : fs::current_path() / "chart-gallery";
    fs::create_directories(p);
    return p;
}

// Binary mode keeps PNG bytes and line ends exactly as given on every platform; an existing file
// is replaced.
void WriteFile(const fs::path& P, const std::string& Bytes)
{
    std::ofstream f(P, std::ios::binary);
    f << Bytes;
}

TEST(ChartGallery, EveryTypeAgreesWithAnIndependentRenderer)
{
    const std::string xmllint = qztest::FindProgram("xmllint"), rsvg = qztest::FindProgram("rsvg-convert");
    if (xmllint.empty() || rsvg.empty())
        GTEST_SKIP() << "xmllint or rsvg-convert is not installed";
    QzSVGEnsureStarted();
    const fs::path dir = GalleryFolder();
    std::string index = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Chart gallery</title>"
                        "<style>td{vertical-align:top;padding:4px}img{border:1px solid #ccc}</style></head><body>"
                        "<h1>Charts: ours, rsvg-convert, difference</h1><table>";
    for (const TGalleryCase& c : Cases()) {
        SCOPED_TRACE(c.Name);
        auto r = RunChart(c.Markup);
        // The declaration names UTF-8 because the chart's text is converted to just that before it
        // is written.
        const std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + plat::StringToUTF8(r->SVG) + "\n";
        const fs::path svgFile = dir / (std::string(c.Name) + ".svg");
        WriteFile(svgFile, svg);
        // Only an expectation, so a chart that xmllint rejects is still handed to the renderers.
        // The quotes keep a folder name with spaces in one argument.
        EXPECT_EQ(std::system(("'" + xmllint + "' --noout '" + svgFile.string() + "'").c_str()), 0);
        const fs::path theirsFile = dir / (std::string(c.Name) + ".rsvg.png");
        // This has to succeed, since the picture is loaded on the next line. The white background
        // is asked for because rsvg-convert otherwise leaves it transparent, which would not match
        // a page.
        ASSERT_EQ(std::system(("'" + rsvg + "' -b white -o '" + theirsFile.string() + "' '" + svgFile.string() + "'").c_str()), 0);
        const plat::TBitmap32 theirs = qztest::LoadPNGFile(theirsFile.string());
        TQzRenderRequest req;
        // Without margin:0 the body's default margin would shift the whole chart and make nearly
        // every edge differ.
        req.HTML = u"<html><body style=\"margin:0\">" + r->SVG + u"</body></html>";
        // Our page takes its size from the other picture, so the two can be compared pixel by
        // pixel without scaling.
        req.Width = theirs.Width();
        req.Height = theirs.Height();
        const plat::TBitmap32 ours = RenderHTMLToBitmap(req);
        const fs::path oursFile = dir / (std::string(c.Name) + ".ours.png");
        WriteFile(oursFile, plat::EncodePNG(ours));
        // Written before the checks below, so that a case that fails them still leaves its
        // pictures to look at. The 40 must stay the same as in ComparePixels, or the picture would
        // show something other than what is counted.
        WriteFile(dir / (std::string(c.Name) + ".diff.png"), plat::EncodePNG(qztest::DiffPicture(ours, theirs, 40)));
        const qztest::TPixelDiff d = qztest::ComparePixels(ours, theirs, 40);
        ASSERT_TRUE(d.SameSize) << ours.Width() << "x" << ours.Height() << " against " << theirs.Width() << "x"
                                << theirs.Height();
        // Not fatal, unlike the size check: a chart over the limit still gets its row in the
        // index, and the remaining types are still drawn.
        EXPECT_LT(d.Fraction(), 0.02) << d.Differing << " pixels differ";
        index += "<tr><td><b>" + std::string(c.Name) + "</b><br>" + std::to_string(d.Differing) + " pixels differ</td>"
            + "<td><img src=\"" + c.Name + ".ours.png\"></td><td><img src=\"" + c.Name + ".rsvg.png\"></td><td><img src=\""
            + c.Name + ".diff.png\"></td></tr>";
    }
    WriteFile(dir / "index.html", index + "</table></body></html>\n");
}

} // namespace
