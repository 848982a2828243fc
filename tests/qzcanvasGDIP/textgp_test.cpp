// Text of the fallback canvas: widths from the 1000-pixel placement scaled
// to the height (exact on the box font), the font's metrics, glyph
// positions with letter and per-character spacing, right-to-left order,
// decorations, outlines, the text colour's opacity, and the collections'
// custom fonts.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "gptest.h"
#include "platform/core/exceptions.h"
#include "platform/core/streams.h"

namespace qz::test {
namespace {

TQzTextStyle Black()
{
    TQzTextStyle t;
    t.Color = 0xFF000000u;
    t.DecorationColor = 0xFF0000FFu;
    return t;
}

TEST(TextGP, MeasuresAdvancesTimesHeight)
{
    TQzCanvasClass gp = GPClass();
    const TQzTextStyle plain;
    struct {
        const char16_t* Text;
        float Px;
        int32_t First, Length;
        float Want;
    } cases[] = {
        { u"Hello", 20, 1, -1, 100 },
        { u"Hello", 13.5f, 1, -1, 67.5f },
        { u"a\u00A0b", 10, 1, -1, 30 }, // a no-break space measures as a space
        { u"abcdef", 10, 3, -1, 40 }, // from the third to the end
        { u"abcdef", 10, 2, 3, 30 },
        { u"abcdef", 10, 1, 0, 0 },
        { u"", 10, 1, -1, 0 },
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(gp->MeasureString(c.Text, GPBoxFont(c.Px), plain, 3, c.First, c.Length), c.Want)
            << plat::StringToUTF8(c.Text) << " " << c.Px;
    // Letter spacing and the scale are not applied here.
    TQzTextStyle spaced;
    spaced.LetterSpacing = 5;
    EXPECT_FLOAT_EQ(gp->MeasureString(u"abc", GPBoxFont(10), spaced, 2, 1, -1), 30);
    // A no-break space measures like a space in a proportional face too.
    TQzFont* sans = gp->SharedFontCollection()->GetFont(u"DejaVu Sans", 17, {});
    EXPECT_FLOAT_EQ(gp->MeasureString(u"a\u00A0b", sans, plain, 1, 1, -1), gp->MeasureString(u"a b", sans, plain, 1, 1, -1));
}

TEST(TextGP, FontMetrics)
{
    // The box font (custom): the cell shared over the line, a third of the
    // height as the narrowest character.
    TQzFontGP* box = GPBoxFont(20);
    EXPECT_TRUE(box->Custom);
    EXPECT_FALSE(box->Fixed);
    EXPECT_FLOAT_EQ(box->Ascent, 16);
    EXPECT_FLOAT_EQ(box->Descent, 4);
    EXPECT_FLOAT_EQ(box->LineHeight, 20);
    EXPECT_FLOAT_EQ(box->MinCharWidth, 20.0f / 3);
    EXPECT_FLOAT_EQ(box->SpaceWidth, 20); // width("Z Z") - width("ZZ")
    EXPECT_FLOAT_EQ(box->UnderlinePosition, 4.0f / 2 - 1.0f / 2); // trunc(20 / 18) / 2
    EXPECT_FLOAT_EQ(box->StrikeoutPosition, 0.7f * 16 - 16);

    // An installed fixed-pitch family: its space as the fixed width, the
    // ascent rounded up.
    TQzCanvasClass gp = GPClass();
    const TQzTextStyle plain;
    auto* mono = static_cast<TQzFontGP*>(gp->SharedFontCollection()->GetFont(u"DejaVu Sans Mono", 15, {}));
    ASSERT_EQ(mono->RealName, u"DejaVu Sans Mono") << "DejaVu Sans Mono is not installed";
    EXPECT_TRUE(mono->Fixed);
    EXPECT_FALSE(mono->Custom);
    EXPECT_EQ(mono->Ascent, std::ceil(mono->Ascent));
    const float space = gp->MeasureString(u"Z Z", mono, plain, 1, 1, -1) - gp->MeasureString(u"ZZ", mono, plain, 1, 1, -1);
    EXPECT_FLOAT_EQ(mono->SpaceWidth, space);
    EXPECT_FLOAT_EQ(mono->FixedCharWidth, space);
    EXPECT_FLOAT_EQ(mono->MinCharWidth, gp->MeasureString(u"i", mono, plain, 1, 1, -1));
    // A family replaced by another reads under the name it got.
    TQzFont* other = gp->SharedFontCollection()->GetFont(u"Arial", 15, {});
    EXPECT_EQ(other->RealName, u"Liberation Sans");
}

TEST(TextGP, InvalidFontParameter)
{
    const TQzFontGP::TResolver saved = TQzFontGP::Resolver;
    auto fonts = GPClass()->CreateFontCollection();
    // Refused family: "Arial" instead.
    TQzFontGP::Resolver = [](plat::StringView Family, int Weight, bool Italic) -> plat::TFontHandle {
        if (Family != u"Arial")
            throw plat::EFontError(u"refused");
        return plat::TFontService::Default().Resolve(Family, Weight, Italic);
    };
    EXPECT_EQ(fonts->GetFont(u"Some Family", 12, {})->RealName, u"Liberation Sans");
    TQzFontGP::Resolver = [](plat::StringView, int, bool) -> plat::TFontHandle { throw plat::EFontError(u"refused"); };
    try {
        fonts->GetFont(u"Other Family", 12, {});
        ADD_FAILURE() << "a font was made";
    } catch (const plat::Exception& e) {
        EXPECT_EQ(e.Message(), u"Invalid font parameter");
    }
    TQzFontGP::Resolver = saved;
}

TEST(TextGP, GlyphPositions)
{
    TGPScene s(200, 40);
    s.Begin();
    TQzTextStyle t = Black();
    t.LetterSpacing = 2;
    s.Canvas->DrawString(u"abcdef", { 3, 5, 200, 30 }, GPBoxFont(20), t, 3, -1);
    // The last four characters, letter spacing after each.
    const std::vector<plat::TPointF> want = { { 3, 21 }, { 25, 21 }, { 47, 21 }, { 69, 21 } };
    ASSERT_GE(s.Canvas->GlyphPositions().size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(s.Canvas->GlyphPositions()[i], want[i]) << i;

    // Per-character spacing: ASpacing[k] before the glyph of character k.
    const TSingleArray spacing = { 100, 1, 2, 3, 4, 5 };
    s.Canvas->DrawStringEx(u"abcdef", { 0, 5, 200, 30 }, GPBoxFont(10), Black(), spacing, nullptr, nullptr, 2, 3);
    const std::vector<plat::TPointF> ex = { { 0, 13 }, { 12, 13 }, { 25, 13 } };
    for (size_t i = 0; i < ex.size(); ++i)
        EXPECT_EQ(s.Canvas->GlyphPositions()[i], ex[i]) << i;
    const plat::TBitmap32& b = s.End();
    EXPECT_EQ(b.Pixel(4, 20), 0xFF000000u);
    EXPECT_EQ(b.Pixel(80, 20), 0xFF000000u);
    EXPECT_EQ(b.Pixel(92, 20), 0xFFFFFFFFu);
}

TEST(TextGP, RightToLeftIsReordered)
{
    TQzFontGP* sans = static_cast<TQzFontGP*>(GPClass()->SharedFontCollection()->GetFont(u"DejaVu Sans", 20, {}));
    const plat::String text = u"\u05D0\u05D112";
    TQzCharPlacement ltr, rtl;
    ASSERT_NE(GetCharPlacement(*sans, text.data(), 4, rtl, true), 0u);
    EXPECT_EQ(rtl.GlyphCount, 4u);
    // Shown as "1", "2", bet, alef.
    EXPECT_EQ(std::vector<int32_t>(rtl.GlyphIndices.begin(), rtl.GlyphIndices.begin() + 4),
        (std::vector<int32_t> { 3, 2, 0, 1 }));
    GetCharPlacement(*sans, u"ab", 2, ltr, false);
    EXPECT_EQ(std::vector<int32_t>(ltr.GlyphIndices.begin(), ltr.GlyphIndices.begin() + 2), (std::vector<int32_t> { 0, 1 }));
    // Ligatures join: "ffi" in DejaVu Sans is fewer glyphs, its letters
    // sharing the first.
    TQzCharPlacement lig;
    GetCharPlacement(*sans, u"office", 6, lig, false);
    EXPECT_LT(lig.GlyphCount, 6u);
    EXPECT_EQ(lig.GlyphIndices[1], lig.GlyphIndices[2]);
}

TEST(TextGP, DecorationsOpacityAndOutlines)
{
    // Underline of a 36-pixel font: ceil(36 / 18) = 2 rows, across R.
    {
        TGPScene s(200, 60);
        s.Begin();
        TQzFontGP* f = GPBoxFont(36, { TQzFontStyle::qfsUnderline });
        s.Canvas->DrawString(u"a", { 0, 0, 150, 50 }, f, Black(), 1, -1);
        const plat::TBitmap32& b = s.End();
        int rows = 0;
        for (int y = 0; y < 60; ++y)
            rows += b.Pixel(100, y) == 0xFF0000FFu;
        EXPECT_EQ(rows, 2);
        EXPECT_EQ(b.Pixel(160, 30), 0xFFFFFFFFu);
    }
    // Half opacity halves the alpha byte (halves to even).
    {
        TGPScene s;
        s.Begin();
        TQzTextStyle t = Black();
        t.Opacity = 0.5f;
        s.Canvas->DrawString(u"a", { 0, 0, 40, 20 }, GPBoxFont(10), t, 1, -1);
        EXPECT_EQ(GPBoxFont(10)->BrushColor, 0x80000000u);
        s.End();
    }
    // A stroke of the fill's colour fills; another colour outlines.
    for (uint32_t stroke : { 0xFF000000u, 0xFFFF0000u }) {
        TGPScene s(60, 40);
        s.Begin();
        auto fill = GPClass()->BrushClass()->Create(0xFF000000u);
        auto pen = GPClass()->PenClass()->Create(stroke, 1);
        s.Canvas->DrawStringEx(u"a", { 5, 5, 60, 40 }, GPBoxFont(30), Black(), {}, fill.get(), pen.get(), 1, -1);
        const bool outlined = stroke != 0xFF000000u;
        EXPECT_EQ(s.Canvas->LastTextOutlined, outlined);
        const plat::TBitmap32& b = s.End();
        EXPECT_EQ(b.Pixel(20, 20), outlined ? 0xFFFFFFFFu : 0xFF000000u) << stroke; // inside the box
        if (outlined) {
            EXPECT_EQ(b.Pixel(5, 20) >> 16 & 0xFF, 0xFFu); // its edge, in the stroke's colour
        }
    }
}

TEST(TextGP, CustomFontsOfTheCollections)
{
    std::ifstream in(QZ_TEST_DATA "/fonts/QzBox.ttf", std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    auto own = GPClass()->CreateFontCollection();
    for (const char16_t* name : { u"My Box", u"MY BOX" }) {
        plat::TMemoryStream stream(bytes.str());
        own->AddFontStream(name, stream);
    }
    EXPECT_EQ(own->CustomFonts.Count(), 1);
    EXPECT_TRUE(own->GetFont(u"my box", 10, {})->Custom);

    // A collection made from another keeps the bytes of what it took over,
    // so a third can take them from it.
    GPBoxFont();
    auto copy = GPClass()->CreateFontCollection();
    copy->CopyCustomFonts(*GPClass()->SharedFontCollection());
    TQzCustomFont* box = nullptr;
    ASSERT_TRUE(copy->CustomFonts.TryGetValue(u"qzbox", box));
    EXPECT_EQ(box->FontData.size(), bytes.str().size());
    auto third = GPClass()->CreateFontCollection();
    third->CopyCustomFonts(*copy);
    EXPECT_TRUE(third->GetFont(u"QzBox", 10, {})->Custom);
    EXPECT_EQ(third->GetFont(u"QzBox", 10, {})->RealName, u"QzBox");
}

} // namespace
} // namespace qz::test
