// Metafiles to SVG: LibreOffice's EMF, WMF and gzip'd WMF of two drawings
// (scripts/oracle/record_metafiles.py) converted, the SVG rendered by
// librsvg and compared with librsvg's rendering of the source drawing; the
// markup's own promises (size, style, unique ids, text only); damaged and
// foreign bytes refused with a clear error.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <zlib.h>

#include "../common/oracle/pixeldiff.h"
#include "../common/programs.h"
#include "imagetest.h"
#include "platform/core/exceptions.h"
#include "qzimage/metafiles.h"

namespace qz::test {
namespace {

TQzBytes ReadFixture(const std::string& Name)
{
    std::ifstream f(TestDataFolder() + "/metafiles/" + Name, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    const std::string s = ss.str();
    return TQzBytes(s.begin(), s.end());
}

struct TInk {
    uint32_t Color; // 0xRRGGBB of the source drawing
    bool Text; // glyphs: their area depends on the font each side picks
};

// Where one colour of the drawing lies: its share of the picture and its
// centre, both relative to the picture's size.
struct TPlace {
    double Area = 0, X = 0, Y = 0;
};

int Distance(uint32_t A, uint32_t B)
{
    int d = 0;
    for (int s = 0; s < 24; s += 8)
        d += std::abs(int((A >> s) & 0xFF) - int((B >> s) & 0xFF));
    return d;
}

// Each pixel goes to the nearest colour of the palette (the inks and the
// background colours); pixels far from all of them (anti-aliased edges)
// count for none.
std::vector<TPlace> Places(const plat::TBitmap32& B, const std::vector<uint32_t>& Palette)
{
    std::vector<TPlace> r(Palette.size());
    for (int y = 0; y < B.Height(); ++y)
        for (int x = 0; x < B.Width(); ++x) {
            const uint32_t c = OnWhite(B, x, y) & 0xFFFFFF;
            size_t best = 0;
            for (size_t i = 1; i < Palette.size(); ++i)
                if (Distance(c, Palette[i]) < Distance(c, Palette[best]))
                    best = i;
            if (Distance(c, Palette[best]) > 120)
                continue;
            r[best].Area += 1;
            r[best].X += (x + 0.5) / B.Width();
            r[best].Y += (y + 0.5) / B.Height();
        }
    for (TPlace& p : r)
        if (p.Area > 0) {
            p.X /= p.Area;
            p.Y /= p.Area;
            p.Area /= double(B.Width()) * B.Height();
        }
    return r;
}

// The SVG rendered by rsvg-convert on white at W x H.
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

TEST(Metafiles, ConvertedPicturesMatchTheirDrawings)
{
    if (qztest::FindProgram("rsvg-convert").empty())
        GTEST_SKIP() << "rsvg-convert is not installed";
    struct TCase {
        const char* Name;
        std::vector<const char*> Formats;
        std::vector<uint32_t> Background;
        std::vector<TInk> Inks;
    };
    const TCase cases[] = {
        { "shapes", { ".emf", ".wmf", ".wmz" }, { 0xFFFFFF, 0x000000 },
            { { 0xD02020, false }, { 0x2060D0, false }, { 0x20A040, false }, { 0x804000, false } } },
        // libwmf sets LibreOffice's text of the old-style file lower and
        // smaller than it was drawn, and grows the frame to hold it: that
        // text is checked in the markup only.
        { "text", { ".emf" }, { 0xFFFFCC }, { { 0x20A040, false }, { 0x000080, true } } },
    };
    TQzImageConverter conv;
    for (const TCase& c : cases) {
        const plat::TBitmap32 expected = qztest::LoadPNGFile(TestDataFolder() + "/metafiles/" + c.Name + ".png");
        std::vector<uint32_t> palette;
        for (const TInk& ink : c.Inks)
            palette.push_back(ink.Color);
        palette.insert(palette.end(), c.Background.begin(), c.Background.end());
        const std::vector<TPlace> want = Places(expected, palette);
        for (const char* ext : c.Formats) {
            SCOPED_TRACE(std::string(c.Name) + ext);
            const TQzBytes data = ReadFixture(std::string(c.Name) + ext);
            ASSERT_FALSE(data.empty());
            const plat::String svg = std::string_view(ext) == ".emf" ? conv.EMFtoSVG(nullptr, data, 0, 0, u"", false)
                                                                     : conv.WMZtoSVG(nullptr, data, 0, 0, u"");
            ASSERT_EQ(svg.rfind(u"<svg xmlns=\"http://www.w3.org/2000/svg\"", 0), 0u);
            ASSERT_EQ(svg.substr(svg.size() - 6), u"</svg>");
            const plat::TBitmap32 ours = Render(plat::StringToUTF8(svg), expected.Width(), expected.Height());
            ASSERT_EQ(ours.Width(), expected.Width());
            const std::vector<TPlace> got = Places(ours, palette);
            for (size_t i = 0; i < c.Inks.size(); ++i) {
                SCOPED_TRACE(i);
                ASSERT_GT(got[i].Area, 0) << "colour missing";
                EXPECT_NEAR(got[i].X, want[i].X, 0.06);
                EXPECT_NEAR(got[i].Y, want[i].Y, 0.08);
                if (!c.Inks[i].Text) {
                    EXPECT_GT(got[i].Area, want[i].Area * 0.6);
                    EXPECT_LT(got[i].Area, want[i].Area * 1.6);
                }
            }
        }
    }
}

TEST(Metafiles, MarkupTakesSizeStyleAndTextOnly)
{
    TQzImageConverter conv;
    const TQzBytes emf = ReadFixture("text.emf");
    const std::string a = plat::StringToUTF8(conv.EMFtoSVG(nullptr, emf, 320, 90, u"float:left\" onload=\"x", false));
    EXPECT_NE(a.find(" width=\"320\" height=\"90\""), std::string::npos) << a.substr(0, 300);
    EXPECT_NE(a.find("viewBox=\"0 0 "), std::string::npos);
    // The style cannot end its attribute.
    EXPECT_NE(a.find("style=\"float:left&quot; onload=&quot;x\""), std::string::npos);
    EXPECT_EQ(a.find("<?xml"), std::string::npos);

    // Two pictures in one document keep their own clip paths.
    const std::string b = plat::StringToUTF8(conv.EMFtoSVG(nullptr, emf, 0, 0, u"", false));
    const size_t ida = a.find("id=\""), idb = b.find("id=\"");
    ASSERT_NE(ida, std::string::npos);
    ASSERT_NE(idb, std::string::npos);
    EXPECT_NE(a.substr(ida, 16), b.substr(idb, 16));
    const std::string ref = a.substr(ida + 4, a.find('"', ida + 4) - ida - 4);
    EXPECT_NE(a.find("url(#" + ref + ")"), std::string::npos);

    EXPECT_EQ(conv.EMFtoSVG(nullptr, emf, 0, 0, u"", true), u"Hello");
    EXPECT_NE(conv.WMZtoSVG(nullptr, ReadFixture("text.wmz"), 0, 0, u"").find(u"Hello"), plat::String::npos);
    EXPECT_EQ(conv.EMFtoSVG(nullptr, {}, 0, 0, u"", false), u"");
    EXPECT_EQ(conv.WMZtoSVG(nullptr, {}, 0, 0, u""), u"");
}

TEST(Metafiles, DamagedAndForeignBytesGiveAClearError)
{
    TQzImageConverter conv;
    const TQzBytes emf = ReadFixture("shapes.emf"), wmf = ReadFixture("shapes.wmf"), wmz = ReadFixture("shapes.wmz");
    auto cut = [](TQzBytes b, size_t n) {
        b.resize(std::min(n, b.size()));
        return b;
    };
    auto flipped = [](TQzBytes b, size_t at) {
        b[at] ^= 0x5A;
        return b;
    };
    struct TCase {
        const char* What;
        TQzBytes Data;
        bool Enhanced;
        const char16_t* Message;
    };
    const TCase cases[] = {
        { "text as EMF", { 'h', 'e', 'l', 'l', 'o' }, true, u"The picture is no enhanced metafile" },
        { "PNG as WMF", ReadFixture("shapes.png"), false, u"The picture is no Windows metafile" },
        { "EMF cut in its header", cut(emf, 60), true, u"The picture is no enhanced metafile" },
        { "EMF cut after its header", cut(emf, 200), true, u"The enhanced metafile is damaged" },
        { "EMF cut at its end", cut(emf, emf.size() - 20), true, u"The enhanced metafile is damaged" },
        { "WMF cut after its header", cut(wmf, 60), false, u"The metafile is damaged" },
        { "WMF cut half-way", cut(wmf, wmf.size() / 2), false, u"The metafile is damaged" },
        { "WMZ cut half-way", cut(wmz, wmz.size() / 2), false, u"The compressed metafile is damaged" },
        { "WMZ with a damaged stream", flipped(wmz, 40), false, u"The compressed metafile is damaged" },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        try {
            if (c.Enhanced)
                conv.EMFtoSVG(nullptr, c.Data, 0, 0, u"", false);
            else
                conv.WMZtoSVG(nullptr, c.Data, 0, 0, u"");
            ADD_FAILURE() << "no error";
        } catch (const plat::EImageError& e) {
            EXPECT_EQ(e.Message().rfind(c.Message, 0), 0u) << e.what();
        }
    }
    // Flipped bytes anywhere: an error or a picture, never a crash.
    for (size_t at = 0; at < emf.size(); at += 13)
        try {
            conv.EMFtoSVG(nullptr, flipped(emf, at), 0, 0, u"", false);
        } catch (const plat::EImageError&) {
        }
    for (size_t at = 0; at < wmf.size(); at += 13)
        try {
            conv.WMZtoSVG(nullptr, flipped(wmf, at), 0, 0, u"");
        } catch (const plat::EImageError&) {
        }
}

TEST(Metafiles, CompressedDataThatInflatesPastTheLimitIsRefused)
{
    // 1 MiB of zeros in gzip: refused at a 64 KiB limit, read whole above.
    const std::string zeros(1 << 20, '\0');
    TQzBytes gz(zeros.size());
    z_stream z {};
    ASSERT_EQ(deflateInit2(&z, 9, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY), Z_OK);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
    z.avail_in = uInt(zeros.size());
    z.next_out = gz.data();
    z.avail_out = uInt(gz.size());
    ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    gz.resize(z.total_out);
    deflateEnd(&z);
    EXPECT_THROW(InflateGZip(gz, 65536), plat::EImageError);
    EXPECT_EQ(InflateGZip(gz, 2 << 20).size(), zeros.size());
}

} // namespace
} // namespace qz::test
