// The generated box font, loaded from its file by our font service and by
// the measuring canvas, measures as the oracle cases assume: every
// character one em, ascent 0.8 em, descent 0.2 em, no line gap.

#include <gtest/gtest.h>

#include "oracle/oraclefixture.h"
#include "platform/graphics/ftface.h"
#include "qzcanvas/canvas/measurecanvas.h"

using namespace qztest;

namespace {

plat::TFontHandle LoadBoxFont(plat::TFontService& Service)
{
    return Service.AddFontFile(u"", plat::U(BoxFontFile()));
}

TEST(BoxFont, LoadsFromItsFileWithTheSpecifiedMetrics)
{
    plat::TFontService service;
    const plat::TFontHandle box = LoadBoxFont(service);
    EXPECT_EQ(box->FamilyName(), u"QzBox");
    EXPECT_EQ(service.Resolve(u"qzbox"), box);
    EXPECT_EQ(box->UnitsPerEm(), 1000);
    EXPECT_EQ(box->Weight(), plat::FontWeightNormal);
    EXPECT_FALSE(box->Italic());

    const plat::TFontMetrics m = box->Metrics(16);
    EXPECT_DOUBLE_EQ(m.Ascent, 12.8);
    EXPECT_DOUBLE_EQ(m.Descent, 3.2);
    EXPECT_DOUBLE_EQ(m.LineHeight, 16);
    EXPECT_DOUBLE_EQ(m.SpaceWidth, 16);
    EXPECT_DOUBLE_EQ(m.MinCharWidth, 16);
    EXPECT_TRUE(m.Fixed);
    EXPECT_DOUBLE_EQ(box->Metrics(20).Ascent, 16);
    EXPECT_DOUBLE_EQ(box->Metrics(20).Descent, 4);
}

TEST(BoxFont, TextIsOneEmACharacterInEveryScript)
{
    plat::TFontService service;
    const plat::TFontHandle box = LoadBoxFont(service);
    struct Case {
        const char16_t* Text;
        int Ems;
    } cases[] = {
        { u"abc", 3 },
        { u"a b", 3 },
        { u"a\u00A0b", 3 }, // no-break space
        { u"a\u2013b\u2014c", 5 }, // en and em dash
        { u"\u00C9t\u00E9", 3 }, // Latin-1
        { u"\u0130\u0131\u01C5\u00DF\u1E9E", 5 }, // dotted and dotless i, a title-case digraph, sharp s
        { u"\u03A3\u03C3\u03C2", 3 }, // Greek sigmas
        { u"\u0416\u0436", 2 }, // Cyrillic
        { u"\u05E9\u05DC\u05D5\u05DD", 4 }, // Hebrew, right to left
        { u"\u0644\u0627", 2 }, // Arabic lam alef: no ligature
        { u"\u0633\u0644\u0627\u0645", 4 }, // joined Arabic keeps its widths
        { u"a\u00ADb", 2 }, // a soft hyphen takes no room unless the line breaks at it
        { u"\u2018q\u2019 \u201Cq\u201D\u2026", 8 },
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(box->MeasureText(c.Text, 16), c.Ems * 16.0) << plat::StringToUTF8(c.Text);
}

TEST(BoxFont, EveryMappedCharacterIsOneEm)
{
    plat::TFontService service;
    const plat::TFontHandle box = LoadBoxFont(service);
    std::vector<char32_t> chars;
    {
        auto lock = plat::FreeTypeLock(*box);
        FT_Face face = plat::FreeTypeFace(*box);
        FT_UInt glyph = 0;
        for (FT_ULong c = FT_Get_First_Char(face, &glyph); glyph != 0; c = FT_Get_Next_Char(face, c, &glyph))
            chars.push_back(char32_t(c));
    }
    EXPECT_GT(chars.size(), 1000u);
    for (char32_t c : chars) {
        if (c == 0xAD)
            continue; // soft hyphen: above
        const plat::String s(1, char16_t(c)); // all in the BMP
        EXPECT_DOUBLE_EQ(box->MeasureText(s, 10), 10) << std::hex << uint32_t(c);
    }
}

TEST(BoxFont, TheMeasuringCanvasTakesItFromTheFile)
{
    const qz::TQzCanvasClass measure = qz::TQzCanvasClassType::Of<qz::TQzMeasureCanvas>();
    std::unique_ptr<qz::TQzFontCollection> fonts = measure->CreateFontCollection();
    fonts->AddFontFile(u"QzBox", plat::U(BoxFontFile()));
    ASSERT_EQ(fonts->CustomFonts.Count(), 1);
    qz::TQzFont* font = fonts->GetFont(u"QzBox", 16, {});
    EXPECT_TRUE(font->Custom);
    // 0.8 and 0.2 of the size, in whole pixels as browsers keep them.
    EXPECT_FLOAT_EQ(font->Ascent, 13);
    EXPECT_FLOAT_EQ(font->Descent, 3);
    EXPECT_FLOAT_EQ(font->LineHeight, 16);
    EXPECT_FLOAT_EQ(measure->MeasureString(u"abc", font, {}, 1, 1, -1), 48);
    qz::TQzTextStyle spaced;
    spaced.LetterSpacing = 2;
    EXPECT_FLOAT_EQ(measure->MeasureString(u"abc def", font, spaced, 1, 1, -1), 7 * 16 + 7 * 2);
}

} // namespace
