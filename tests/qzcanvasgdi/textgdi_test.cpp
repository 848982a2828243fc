// Text of the plain canvas: font metrics against the font tables as
// fontTools reads them (tests/data/fonts/gdi_metrics.tsv, made by
// scripts/oracle/record_gdi_font_metrics.py), the tall-face correction,
// kerning-only measuring and its 16-bit wrap, memory fonts known by their
// own family name, and the exact pixels of box glyphs, letter spacing and
// the underline.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "platform/core/exceptions.h"
#include "platform/core/streams.h"
#include "qz_test_data.h"
#include "qzcanvas/paint/fontcollection.h"
#include "qzcanvasdx/bitmapdx.h"
#include "qzcanvasgdi/fontgdi.h"
#include "qzcanvasgdi/qzcanvasgdi.h"

namespace qz::test {
namespace {

TQzCanvasClass GDIClass()
{
    QzCanvasGDIEnsureStarted();
    return TQzCanvasClassType::Of<TQzCanvasGDI>();
}

std::string ReadFile(const std::string& Path)
{
    std::ifstream in(Path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

const std::string& BoxBytes()
{
    static const std::string bytes = ReadFile(QZ_TEST_DATA "/fonts/QzBox.ttf");
    return bytes;
}

// QzBox with other Windows ascent and descent, patched in its OS/2 table.
std::string BoxWithWinMetrics(uint16_t Ascent, uint16_t Descent)
{
    std::string b = BoxBytes();
    const auto u16 = [&](size_t at) { return size_t(uint8_t(b[at])) << 8 | uint8_t(b[at + 1]); };
    const auto u32 = [&](size_t at) { return u16(at) << 16 | u16(at + 2); };
    const size_t tables = u16(4);
    for (size_t i = 0; i < tables; ++i) {
        const size_t rec = 12 + 16 * i;
        if (b.compare(rec, 4, "OS/2") == 0) {
            const size_t os2 = u32(rec + 8);
            b[os2 + 74] = char(Ascent >> 8);
            b[os2 + 75] = char(Ascent);
            b[os2 + 76] = char(Descent >> 8);
            b[os2 + 77] = char(Descent);
        }
    }
    return b;
}

struct TFonts {
    std::unique_ptr<TQzFontCollection> Collection = GDIClass()->CreateFontCollection();
    TQzFontGDI* Get(const plat::String& Family, float Height, TQzFontStyles Style = {})
    {
        return dynamic_cast<TQzFontGDI*>(Collection->GetFont(Family, Height, Style));
    }
    // Registered under a name that is not the font's: the font is known by
    // the family inside it.
    void AddBox(const std::string& Bytes = BoxBytes())
    {
        plat::TMemoryStream stream(Bytes);
        Collection->AddFontStream(u"Some other name", stream);
    }
};

TEST(TextGDI, MetricsMatchTheFontTables)
{
    std::ifstream in(QZ_TEST_DATA "/fonts/gdi_metrics.tsv");
    std::string header;
    std::getline(in, header);
    std::string line;
    int rows = 0;
    while (std::getline(in, line)) {
        std::istringstream row(line);
        std::string family;
        std::getline(row, family, '\t');
        double ascent, descent, leading, advI, advSpace;
        int fixed;
        row >> ascent >> descent >> leading >> fixed >> advI >> advSpace;
        SCOPED_TRACE(family);
        ++rows;
        TFonts fonts;
        fonts.AddBox();
        const float h = 20;
        TQzFontGDI* f = fonts.Get(plat::UTF8ToString(family), h);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(plat::StringToUTF8(f->RealName), family);
        const double s = h / 1000.0;
        EXPECT_NEAR(f->Ascent, ascent * s, 1e-4);
        EXPECT_NEAR(f->Descent, descent * s, 1e-4);
        EXPECT_NEAR(f->LineHeight, (ascent + descent + leading) * s, 1e-4);
        EXPECT_NEAR(f->MinCharWidth, advI * s, 1e-4);
        // "i" and twelve spaces, less a quarter of "iiii", over twelve.
        EXPECT_NEAR(f->SpaceWidth, (advI + 12 * advSpace - advI) * s / 12, 1e-4);
        EXPECT_EQ(f->Fixed, fixed == 1);
        if (fixed == 1) {
            EXPECT_FLOAT_EQ(f->FixedCharWidth, f->SpaceWidth);
        }
    }
    EXPECT_EQ(rows, 2) << "the fixture lists QzBox and DejaVu Sans";
}

TEST(TextGDI, TallFacesShareOneEmBetweenAscentAndDescent)
{
    struct TCase {
        uint16_t Ascent, Descent;
        float WantAscent, WantDescent, WantLine;
    };
    // At 10 px: 1800 + 600 units is more than two ems, so the ascent keeps
    // its share of the height within one em; 1500 + 500 is not.
    const TCase cases[] = { { 1800, 600, 7.5f, 2.5f, 10 }, { 1500, 500, 15, 5, 20 } };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Ascent);
        TFonts fonts;
        fonts.AddBox(BoxWithWinMetrics(c.Ascent, c.Descent));
        TQzFontGDI* f = fonts.Get(u"QzBox", 10);
        EXPECT_NEAR(f->Ascent, c.WantAscent, 1e-4);
        EXPECT_NEAR(f->Descent, c.WantDescent, 1e-4);
        EXPECT_NEAR(f->LineHeight, c.WantLine, 1e-4);
    }
}

TEST(TextGDI, FontStreamsThatAreNoFontRaise)
{
    TFonts fonts;
    plat::TMemoryStream junk(std::string("not a font at all"));
    EXPECT_THROW(fonts.Collection->AddFontStream(u"X", junk), plat::EOSError);
    // A missing file registers nothing and raises nothing.
    EXPECT_NO_THROW(fonts.Collection->AddFontFile(u"X", u"no-such-font.ttf"));
}

TEST(TextGDI, MeasuresWithKerningOnlyAndWrapsAt16Bits)
{
    TFonts fonts;
    TQzFontGDI* dejavu = fonts.Get(u"DejaVu Sans", 10);
    const TQzTextStyle plain;
    const auto measure = [&](TQzFont* f, plat::StringView s) {
        return TQzCanvasGDI::MeasureString(GDIClass(), s, f, plain, 1, 1, -1);
    };
    // The pair is kerned; "fi" is two glyphs, not the ligature.
    EXPECT_LT(measure(dejavu, u"AV"), measure(dejavu, u"A") + measure(dejavu, u"V"));
    EXPECT_FLOAT_EQ(measure(dejavu, u"fi"), measure(dejavu, u"f") + measure(dejavu, u"i"));
    EXPECT_EQ(measure(dejavu, u""), 0);
    EXPECT_EQ(TQzCanvasGDI::MeasureString(GDIClass(), u"abc", dejavu, plain, 1, 1, 0), 0);

    fonts.AddBox();
    TQzFontGDI* box = fonts.Get(u"QzBox", 10);
    // 1000 units a character: 65 characters fit 16 bits, 66 wrap to 464.
    EXPECT_FLOAT_EQ(measure(box, plat::String(65, u'x')), 650);
    EXPECT_NEAR(measure(box, plat::String(66, u'x')), 4.64f, 1e-4);
    // From the 1-based first character.
    EXPECT_FLOAT_EQ(TQzCanvasGDI::MeasureString(GDIClass(), u"abcd", box, plain, 1, 2, 2), 20);
}

TEST(TextGDI, FamiliesAndFallbackFlags)
{
    const std::pair<plat::String, plat::String> families[] = {
        { u"font awesome 5 free", u"Font Awesome 5 Free Solid" },
        { u"FONT AWESOME 5 FREE", u"Font Awesome 5 Free Solid" },
        { u"Font Awesome 5 Brands", u"Font Awesome 5 Brands" },
    };
    for (const auto& [in, out] : families) {
        plat::String f = in;
        GDIClass()->DecodeFontFamily(f);
        EXPECT_EQ(f, out);
    }
    TQzTextStyle st;
    EXPECT_FALSE(TQzCanvasGDI::TextFlags(st).Contains(TGDITextFlag::EndEllipsis));
    st.Overflow = toEllipsis;
    st.RTL = true;
    const TGDITextFlags f = TQzCanvasGDI::TextFlags(st);
    EXPECT_TRUE(f.Contains(TGDITextFlag::EndEllipsis));
    EXPECT_TRUE(f.Contains(TGDITextFlag::RTLReading));
    EXPECT_TRUE(f.Contains(TGDITextFlag::SingleLine));
}

using TPixels = std::set<std::pair<int, int>>;

TPixels Box(int L, int T, int R, int B)
{
    TPixels s;
    for (int y = T; y < B; ++y)
        for (int x = L; x < R; ++x)
            s.insert({ x, y });
    return s;
}

struct TTextScene {
    TQzBitmapDX Bitmap { 60, 30, true };
    std::unique_ptr<TQzCanvas> Canvas = GDIClass()->Create();
    TFonts Fonts;
    TQzFontGDI* Font;
    explicit TTextScene(TQzFontStyles Style = {})
    {
        Fonts.AddBox();
        Font = Fonts.Get(u"QzBox", 10, Style);
        Bitmap.Pixels().Fill(0xFFFFFFFFu);
        TQzCanvasScene scene;
        scene.Init({ 0, 0, 60, 30 }, &Bitmap);
        Canvas->BeginScene(scene);
    }
    TQzCanvasGDI& GDI() { return static_cast<TQzCanvasGDI&>(*Canvas); }
    TPixels End()
    {
        Canvas->EndScene();
        TPixels s;
        const plat::TBitmap32& b = Bitmap.Pixels();
        for (int y = 0; y < b.Height(); ++y)
            for (int x = 0; x < b.Width(); ++x)
                if (b.Pixel(x, y) != 0xFFFFFFFFu)
                    s.insert({ x, y });
        return s;
    }
};

TEST(TextGDI, BoxGlyphsLandOnWholePixelsWithTheSpacingGiven)
{
    struct TCase {
        const char* Name;
        TSingleArray Spacing;
        int SecondLeft;
    };
    // "ab" at (2, 3): the cell's top is 3, the baseline 8 below; ASpacing[1]
    // comes after the first character.
    const TCase cases[] = {
        { "none", {}, 12 },
        { "after a", { 0, 5 }, 17 },
        { "shorter than the text", { 7 }, 12 },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTextScene s;
        TQzTextStyle st;
        st.Color = 0xFF000000u;
        s.Canvas->DrawStringEx(u"ab", { 2, 3, 50, 20 }, s.Font, st, c.Spacing, nullptr, nullptr, 1, -1);
        TPixels want = Box(2, 3, 12, 13);
        want.merge(Box(c.SecondLeft, 3, c.SecondLeft + 10, 13));
        EXPECT_EQ(s.End(), want);
    }
}

TEST(TextGDI, UnderlineOnePixelAboveTheCellBottom)
{
    TTextScene s(TQzFontStyles { TQzFontStyle::qfsUnderline });
    TQzTextStyle st;
    st.Color = 0xFF000000u;
    st.DecorationColor = 0xFFFF0000u;
    // Spaces are blank: only the underline shows, at round(4.4 + 8 + 2) - 1.
    s.Canvas->DrawString(u"  ", { 3.4f, 4.4f, 21.6f, 20 }, s.Font, st, 1, -1);
    EXPECT_EQ(s.End(), Box(3, 13, 22, 14));

    for (const auto& [color, opacity] : { std::pair { 0x00000000u, 1.0f }, std::pair { 0xFF000000u, 0.0f } }) {
        TTextScene t(TQzFontStyles { TQzFontStyle::qfsUnderline });
        TQzTextStyle hidden;
        hidden.Color = color;
        hidden.Opacity = opacity;
        hidden.DecorationColor = 0xFFFF0000u;
        t.Canvas->DrawString(u"ab", { 2, 3, 40, 20 }, t.Font, hidden, 1, -1);
        EXPECT_TRUE(t.End().empty());
    }
}

// Struck-out text has its line across the whole advance, spaces included,
// above the baseline and below the ascent, in the text colour.
TEST(TextGDI, StrikeOutAcrossTheAdvance)
{
    TTextScene s(TQzFontStyles { TQzFontStyle::qfsStrikeOut });
    TQzTextStyle st;
    st.Color = 0xFF0000FFu;
    st.DecorationColor = 0xFFFF0000u;
    // Top 4, baseline at 4 + 8; two spaces of the box font's advance.
    s.Canvas->DrawString(u"  ", { 3, 4, 50, 20 }, s.Font, st, 1, -1);
    const TPixels ink = s.End();
    ASSERT_FALSE(ink.empty());
    std::set<int> rows, columns;
    for (const auto& [x, y] : ink) {
        rows.insert(y);
        columns.insert(x);
    }
    EXPECT_GT(*rows.begin(), 4);
    EXPECT_LT(*rows.rbegin(), 12);
    EXPECT_EQ(*columns.begin(), 3);
    EXPECT_GE(columns.size(), 10u);
    // One solid band: every row covers every column.
    EXPECT_EQ(ink.size(), rows.size() * columns.size());
    EXPECT_EQ(s.Bitmap.Pixels().Pixel(4, *rows.begin()), 0xFF0000FFu);
}

TEST(TextGDI, ZeroAdvancesFallBackToTheShaper)
{
    TTextScene s;
    TFonts fonts;
    TQzFontGDI* dejavu = fonts.Get(u"DejaVu Sans", 12);
    TQzTextStyle st;
    st.Color = 0xFF000000u;
    s.Canvas->DrawString(u"x", { 2, 2, 50, 20 }, dejavu, st, 1, -1);
    EXPECT_FALSE(s.GDI().LastTextFallback);
    s.Canvas->DrawString(u"x\u0301", { 2, 2, 50, 20 }, dejavu, st, 1, -1);
    EXPECT_TRUE(s.GDI().LastTextFallback);
    EXPECT_FALSE(s.End().empty());
}

} // namespace
} // namespace qz::test
