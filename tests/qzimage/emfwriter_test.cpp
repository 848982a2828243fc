// SVG written as an enhanced metafile of vectors. The metafile is read
// back by libemf2svg (the converter's own EMF to SVG path, which nobody
// here wrote), and the picture rsvg-convert draws from that must look like
// rsvg-convert's drawing of the source. The record stream keeps its own
// rules (sizes, counts, 16- and 32-bit forms) whatever the coordinates.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "../common/oracle/pixeldiff.h"
#include "../common/programs.h"
#include "imagetest.h"
#include "platform/graphics/imagecodecs.h"
#include "qzimage/emfwriter.h"
#include "qzimage/metafiles.h"
#include "qzutils/base64.h"

namespace qz::test {
namespace {

struct TRec {
    uint32_t Type;
    std::string Body; // after type and size
};

uint32_t U32(const std::string& S, size_t At)
{
    uint32_t v = 0;
    std::memcpy(&v, S.data() + At, 4);
    return v;
}

// The records, after checking what every reader relies on: each size a
// whole number of words within the data, the header's byte and record
// counts true, the end-of-file record last.
testing::AssertionResult Walk(const TQzBytes& Data, std::vector<TRec>& Out)
{
    const std::string s(Data.begin(), Data.end());
    Out.clear();
    size_t at = 0;
    while (at + 8 <= s.size()) {
        const uint32_t type = U32(s, at), size = U32(s, at + 4);
        if (size < 8 || size % 4 || at + size > s.size())
            return testing::AssertionFailure()
                << "record " << Out.size() << " of type " << type << " has size " << size;
        Out.push_back({ type, s.substr(at + 8, size - 8) });
        at += size;
    }
    if (at != s.size() || Out.empty() || Out[0].Type != 1 || Out.back().Type != 14)
        return testing::AssertionFailure() << "no header, no end or bytes left over";
    if (U32(s, 40) != 0x464D4520u || U32(s, 48) != s.size() || U32(s, 52) != Out.size())
        return testing::AssertionFailure() << "header counts " << U32(s, 48) << " bytes, " << U32(s, 52) << " records";
    return testing::AssertionSuccess();
}

size_t CountOf(const std::vector<TRec>& Recs, uint32_t Type)
{
    size_t n = 0;
    for (const TRec& r : Recs)
        n += r.Type == Type;
    return n;
}

std::string Svg(const std::string& Body)
{
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"100\">" + Body + "</svg>";
}

plat::TBitmap32 Render(const std::string& SVG, int W, int H)
{
    const std::string rsvg = qztest::FindProgram("rsvg-convert");
    TTempFolder t;
    const std::string in = t.Write("picture.svg", SVG), out = (t.Path / "picture.png").string();
    const std::string cmd = "'" + rsvg + "' -b white -w " + std::to_string(W) + " -h " + std::to_string(H) + " -o '"
        + out + "' '" + in + "' 2>/dev/null";
    if (std::system(cmd.c_str()) != 0)
        return {};
    return qztest::LoadPNGFile(out);
}

// Left half red, right half blue, 8 x 8.
std::string HalvesPNG()
{
    plat::TBitmap32 b(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            b.SetPixel(x, y, x < 4 ? 0xFFD02020u : 0xFF2060D0u);
    const std::string png = plat::EncodePNG(b);
    return Base64EncodeRaw(png);
}

TEST(SVGtoEMF, PicturesReadBackLikeTheirSource)
{
    if (qztest::FindProgram("rsvg-convert").empty())
        GTEST_SKIP() << "rsvg-convert is not installed";
    struct TCase {
        const char* What;
        std::string Source;
        // What the metafile can hold of it, when that is less than the
        // source; empty: the source itself.
        std::string Expected;
        double MaxFraction;
    };
    const TCase cases[] = {
        { "fills and curves",
            Svg("<rect x=\"10\" y=\"10\" width=\"70\" height=\"50\" fill=\"#d02020\"/>"
                "<circle cx=\"130\" cy=\"50\" r=\"35\" fill=\"#2060d0\"/>"
                "<path d=\"M10 90 C 40 60, 70 100, 100 80 L 100 95 Z\" fill=\"#20a040\"/>"),
            "", 0.02 },
        { "strokes with caps, joins and dashes",
            Svg("<polyline points=\"15,80 50,20 85,80\" fill=\"none\" stroke=\"#20a040\" stroke-width=\"10\" "
                "stroke-linecap=\"round\" stroke-linejoin=\"round\"/>"
                "<polyline points=\"110,80 140,20 170,80\" fill=\"none\" stroke=\"#804000\" stroke-width=\"8\" "
                "stroke-linejoin=\"bevel\"/>"
                "<path d=\"M10 92 C 60 80, 140 100, 190 92\" fill=\"none\" stroke=\"#2060d0\" stroke-width=\"3\"/>"),
            // The canvas strokes on pixel centres, half a pixel off the
            // source's edges on either side of a thick line.
            "", 0.05 },
        { "nested transforms",
            Svg("<g transform=\"translate(100 50) rotate(30)\"><g transform=\"scale(1.5 0.8)\">"
                "<rect x=\"-30\" y=\"-20\" width=\"60\" height=\"40\" fill=\"#804000\"/></g></g>"
                "<circle transform=\"matrix(2 0 0.5 1 10 10)\" cx=\"10\" cy=\"20\" r=\"8\" fill=\"#d02020\"/>"),
            "", 0.02 },
        // libemf2svg clips lines and curves but no filled paths: the clip is
        // shown on strokes (filled paths carry it too, see below).
        { "clip paths",
            Svg("<defs><clipPath id=\"c\"><circle cx=\"100\" cy=\"50\" r=\"40\"/></clipPath></defs>"
                "<polyline points=\"0,20 200,30 0,80 200,70\" fill=\"none\" stroke=\"#2060d0\" stroke-width=\"12\" "
                "clip-path=\"url(#c)\"/>"),
            "", 0.03 },
        { "translucency over white",
            Svg("<rect x=\"20\" y=\"20\" width=\"160\" height=\"60\" fill=\"#2060d0\" fill-opacity=\"0.5\"/>"), "",
            0.01 },
        // A gradient becomes the mean of its stops.
        { "gradient as its mean colour",
            Svg("<defs><linearGradient id=\"g\"><stop offset=\"0\" stop-color=\"#ff0000\"/>"
                "<stop offset=\"1\" stop-color=\"#0000ff\"/></linearGradient></defs>"
                "<rect x=\"20\" y=\"20\" width=\"160\" height=\"60\" fill=\"url(#g)\"/>"),
            Svg("<rect x=\"20\" y=\"20\" width=\"160\" height=\"60\" fill=\"#800080\"/>"), 0.01 },
        { "image",
            Svg("<image x=\"60\" y=\"10\" width=\"80\" height=\"80\" preserveAspectRatio=\"none\" "
                "href=\"data:image/png;base64,"
                + HalvesPNG() + "\"/>"),
            "", 0.04 },
    };
    TQzImageConverter conv;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        int32_t w = 200, h = 100;
        const TQzBytes emf = conv.SVGtoEMF(nullptr, plat::U(c.Source), w, h);
        std::vector<TRec> recs;
        ASSERT_TRUE(Walk(emf, recs));
        // Vectors, not a picture of them.
        EXPECT_GT(CountOf(recs, 59), 0u) << "paths";
        const plat::String back = conv.EMFtoSVG(nullptr, emf, 200, 100, u"", false);
        const plat::TBitmap32 ours = Render(plat::StringToUTF8(back), 200, 100);
        const plat::TBitmap32 want = Render(c.Expected.empty() ? c.Source : c.Expected, 200, 100);
        ASSERT_FALSE(ours.Empty());
        ASSERT_FALSE(want.Empty());
        const qztest::TPixelDiff d = qztest::ComparePixels(ours, want, 48);
        EXPECT_LE(d.Fraction(), c.MaxFraction) << plat::StringToUTF8(back).substr(0, 2000);
    }
}

TEST(SVGtoEMF, TextIsWrittenAsCharacters)
{
    TQzImageConverter conv;
    int32_t w = 300, h = 0;
    const TQzBytes emf = conv.SVGtoEMF(nullptr,
        plat::U(Svg("<text x=\"10\" y=\"50\" font-family=\"DejaVu Sans\" font-size=\"24\" fill=\"#000080\">"
                    "Hello EMF</text>")),
        w, h);
    EXPECT_GT(h, 0);
    std::vector<TRec> recs;
    ASSERT_TRUE(Walk(emf, recs));
    bool found = false;
    for (const TRec& r : recs)
        if (r.Type == 84) {
            const uint32_t n = U32(r.Body, 36), off = U32(r.Body, 40);
            std::u16string text(n, u' ');
            std::memcpy(text.data(), r.Body.data() + off - 8, n * 2);
            if (text != u"Hello EMF")
                continue;
            found = true;
            // Each character's advance as the canvas placed it: DejaVu Sans
            // gives these letters 0.25 to 0.9 em.
            const uint32_t dx = U32(r.Body, 64);
            for (uint32_t k = 0; k < n; ++k) {
                const double px = int32_t(U32(r.Body, dx - 8 + 4 * k)) / 16.0;
                EXPECT_GT(px, 24 * 0.25) << k;
                EXPECT_LT(px, 24 * 0.9) << k;
            }
        }
    EXPECT_TRUE(found);
    EXPECT_EQ(conv.EMFtoSVG(nullptr, emf, 0, 0, u"", true), u"Hello EMF");
    const std::string back = plat::StringToUTF8(conv.EMFtoSVG(nullptr, emf, 0, 0, u"", false));
    EXPECT_NE(back.find("DejaVu Sans"), std::string::npos) << back;
}

// What libemf2svg does not draw (user dash styles, clips and fill rules
// of filled paths) is still in the records for players that do.
TEST(SVGtoEMF, DashesClipsAndFillRulesAreWritten)
{
    TQzImageConverter conv;
    int32_t w = 200, h = 100;
    const TQzBytes emf = conv.SVGtoEMF(nullptr,
        plat::U(Svg("<defs><clipPath id=\"c\"><rect x=\"50\" y=\"0\" width=\"100\" height=\"100\"/></clipPath></defs>"
                    "<rect width=\"200\" height=\"60\" fill=\"#2060d0\" clip-path=\"url(#c)\"/>"
                    "<line x1=\"10\" y1=\"80\" x2=\"190\" y2=\"80\" stroke=\"#d02020\" stroke-width=\"4\" "
                    "stroke-dasharray=\"12 6\"/>"
                    "<path d=\"M50 5 L79 90 L5 37 L95 37 L21 90 Z\" fill=\"#20a040\" fill-rule=\"evenodd\"/>")),
        w, h);
    std::vector<TRec> recs;
    ASSERT_TRUE(Walk(emf, recs));
    bool dashed = false;
    size_t clipAt = 0, fillAt = 0;
    uint32_t mode = 0;
    std::vector<uint32_t> fillModes; // of each filled path
    for (size_t i = 0; i < recs.size(); ++i) {
        const TRec& r = recs[i];
        if (r.Type == 19)
            mode = U32(r.Body, 0);
        if (r.Type == 62)
            fillModes.push_back(mode);
        if (r.Type == 95 && (U32(r.Body, 20) & 0xF) == 7) {
            // User style entries, sixteenths of a pixel.
            ASSERT_EQ(U32(r.Body, 40), 2u);
            dashed = U32(r.Body, 44) == 12 * 16 && U32(r.Body, 48) == 6 * 16;
        }
        if (r.Type == 67 && U32(r.Body, 0) == 1)
            clipAt = i;
        if (r.Type == 62 && clipAt > 0 && fillAt == 0)
            fillAt = i;
    }
    EXPECT_TRUE(dashed);
    ASSERT_GT(clipAt, 0u);
    EXPECT_GT(fillAt, clipAt) << "the blue fill under the clip";
    // The page's white (non-zero), the blue bar (non-zero), the star
    // (alternate).
    EXPECT_EQ(fillModes, (std::vector<uint32_t> { 2, 2, 1 }));
    const std::string back = plat::StringToUTF8(conv.EMFtoSVG(nullptr, emf, 0, 0, u"", false));
    EXPECT_NE(back.find("<clipPath"), std::string::npos);
}

TEST(SVGtoEMF, FrameAndSizes)
{
    TQzImageConverter conv;
    int32_t w = 200, h = 0;
    const TQzBytes emf = conv.SVGtoEMF(nullptr,
        u"<html><body style=\"margin:0\"><div style=\"height:120px;background:#00f\"></div></body></html>", w, h);
    EXPECT_EQ(h, 120);
    std::vector<TRec> recs;
    ASSERT_TRUE(Walk(emf, recs));
    const std::string& head = recs[0].Body;
    // Bounds in pixels, the frame in hundredths of a millimetre at 96 DPI.
    EXPECT_EQ(U32(head, 8), 200u);
    EXPECT_EQ(U32(head, 12), 120u);
    EXPECT_EQ(U32(head, 24), 5292u);
    EXPECT_EQ(U32(head, 28), 3175u);
    const std::string svg = plat::StringToUTF8(conv.EMFtoSVG(nullptr, emf, 0, 0, u"", false));
    EXPECT_NE(svg.find("viewBox=\"0 0 200"), std::string::npos) << svg.substr(0, 300);

    w = 0;
    h = 50;
    EXPECT_TRUE(conv.SVGtoEMF(nullptr, u"<p>x</p>", w, h).empty());
}

TEST(SVGtoEMF, HostileCoordinatesKeepTheStreamWhole)
{
    const char* bodies[] = {
        "<rect x=\"1e30\" y=\"-1e30\" width=\"1e30\" height=\"5\" fill=\"red\"/>",
        "<path d=\"M0 0 L1e12 5 C 3e9 3e9 -3e9 1 4 4 Z\" fill=\"red\" stroke=\"blue\" stroke-width=\"1e20\"/>",
        "<g transform=\"scale(1e30)\"><circle r=\"5\" fill=\"red\"/></g>",
        "<g transform=\"scale(0)\"><rect width=\"10\" height=\"10\"/></g>",
        "<line x1=\"0\" y1=\"0\" x2=\"1e300\" y2=\"-1e300\" stroke=\"red\" stroke-dasharray=\"1e30 0\"/>",
        "<text x=\"1e30\" y=\"1e30\" font-size=\"1e20\">far</text>",
    };
    TQzImageConverter conv;
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        int32_t w = 200, h = 100;
        const TQzBytes emf = conv.SVGtoEMF(nullptr, plat::U(Svg(body)), w, h);
        std::vector<TRec> recs;
        ASSERT_TRUE(Walk(emf, recs));
        EXPECT_NO_THROW(conv.EMFtoSVG(nullptr, emf, 0, 0, u"", false));
    }
}

TEST(SVGtoEMF, PointsTakeTheSmallestRecordThatHoldsThem)
{
    struct TCase {
        double Far; // x of the second point
        uint32_t Type; // of the lines' record
        int32_t X; // its x as written
    };
    const TCase cases[] = {
        { 100, 89, 1600 }, // 16 bits: sixteenths of a pixel
        { 2047, 89, 32752 },
        { 2048, 6, 32768 }, // past 16 bits
        { 1e12, 6, 134217727 }, // clamped where GDI stops
        { -1e12, 6, -134217727 },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Far);
        TEmfWriter w(100, 100);
        plat::TDrawPath p;
        p.MoveTo(0, 0);
        p.LineTo(c.Far, 10);
        p.LineTo(0, 10);
        p.Close();
        w.Fill(p, plat::TDrawPaint::Solid(0xFF00FF00u), plat::TFillRule::Winding, {});
        const std::string bytes = w.Finish();
        std::vector<TRec> recs;
        ASSERT_TRUE(Walk(TQzBytes(bytes.begin(), bytes.end()), recs));
        const TRec* lines = nullptr;
        for (const TRec& r : recs)
            if (r.Type == 89 || r.Type == 6)
                lines = &r;
        ASSERT_NE(lines, nullptr);
        EXPECT_EQ(lines->Type, c.Type);
        int32_t x;
        if (c.Type == 89) {
            int16_t v;
            std::memcpy(&v, lines->Body.data() + 20, 2);
            x = v;
        } else
            x = int32_t(U32(lines->Body, 20));
        EXPECT_EQ(x, c.X);
    }

    // A shape whose matrix or points are not finite, or whose matrix is
    // singular (GDI would keep the transform before), is left out whole.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    TEmfWriter w(100, 100);
    plat::TDrawPath p;
    p.Rectangle(0, 0, 10, 10);
    w.Fill(p, plat::TDrawPaint::Solid(0xFF000000u), plat::TFillRule::Winding, { nan, 0, 0, 1, 0, 0 });
    w.Fill(p, plat::TDrawPaint::Solid(0xFF000000u), plat::TFillRule::Winding, { 2, 1, 4, 2, 5, 5 });
    plat::TDrawPath q;
    q.MoveTo(0, 0);
    q.LineTo(nan, 1);
    w.Stroke(q, plat::TDrawPaint::Solid(0xFF000000u), {}, {});
    const std::string bytes = w.Finish();
    std::vector<TRec> recs;
    ASSERT_TRUE(Walk(TQzBytes(bytes.begin(), bytes.end()), recs));
    EXPECT_EQ(CountOf(recs, 59), 0u);
}

TEST(SVGtoEMF, PaintsAsTheFormatHoldsThem)
{
    struct TCase {
        const char* What;
        plat::TDrawPaint Paint;
        bool Shows;
        uint32_t ColorRef; // 0x00BBGGRR
    };
    plat::TDrawPaint half = plat::TDrawPaint::Solid(0xFF0000FFu);
    half.Opacity = 0.5;
    const TCase cases[] = {
        { "opaque", plat::TDrawPaint::Solid(0xFF102030u), true, 0x302010u },
        { "half opacity over white", half, true, 0xFF8080u },
        { "transparent", plat::TDrawPaint::Solid(0x00FF0000u), false, 0 },
        { "gradient: the mean of its stops",
            plat::TDrawPaint::Linear(0, 0, 1, 0, { { 0, 0xFFFF0000u }, { 1, 0xFF0000FFu } }), true, 0x800080u },
        { "padded gradient: the end colour weighs in",
            plat::TDrawPaint::Linear(0, 0, 1, 0, { { 0, 0xFF000000u }, { 0.5, 0xFF000000u }, { 0.5, 0xFFFFFFFFu } }),
            true, 0x808080u },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        uint32_t ref = 0;
        ASSERT_EQ(TEmfWriter::PaintColor(c.Paint, ref), c.Shows);
        if (c.Shows) {
            EXPECT_EQ(ref, c.ColorRef);
        }
    }
}

} // namespace
} // namespace qz::test
