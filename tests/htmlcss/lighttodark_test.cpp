// Hue, saturation and lightness, and the dark form of declarations.

#include <gtest/gtest.h>

#include <string>

#include "htmlcss/sheet/cssstylesheet.h"
#include "htmlcss/parse/csstokensequence.h"
#include "htmlcss/sheet/lighttodark.h"
#include "tokens.h"

using namespace qz;

namespace {

// Checks the colour arithmetic first and then the dark conversion built on it, at three levels:
// one token, the token list of a declaration and the text of a whole sheet. Compiled prepares
// tokens with their colour already stored, as the conversion expects them.
// ConvertDeclarationLighttoDark then rewrites those tokens in place and returns whether it changed
// them, so the table checks both the result and the tokens. The expected colours follow from
// inverting the lightness in HSL and holding it within limits that differ for text and
// backgrounds.
TEST(LighttoDark, HSLOfColoursAndBack)
{
    const TColorHSL red = RGBToHSL(0xFFFF0000);
    EXPECT_DOUBLE_EQ(red.H, 0);
    EXPECT_DOUBLE_EQ(red.S, 1);
    EXPECT_DOUBLE_EQ(red.L, 0.5);
    // Hue is a fraction of a full turn, so green at 120 degrees is 1/3 and blue at 240 degrees is
    // 2/3.
    EXPECT_DOUBLE_EQ(RGBToHSL(0x00FF00).H, 1.0 / 3);
    EXPECT_DOUBLE_EQ(RGBToHSL(0x0000FF).H, 2.0 / 3);
    // Magenta: red is the maximum and the hue comes out negative first.
    EXPECT_DOUBLE_EQ(RGBToHSL(0xFF00FF).H, 5.0 / 6);
    // In a grey the largest and smallest channels are equal, so there is no hue to compute and
    // both values are exactly 0.
    const TColorHSL grey = RGBToHSL(0x808080);
    EXPECT_EQ(grey.S, 0);
    EXPECT_EQ(grey.H, 0);
    EXPECT_NEAR(RGBToHSL(0xC0C0FF).S, 1, 1e-12); // light: S = d / (2 - max - min)

    // The alpha bits put in here must not come back: the result is compared with the bare 24-bit
    // colour.
    for (uint32_t c : { 0x000000u, 0xFFFFFFu, 0x808080u, 0xFF0000u, 0x00FF00u, 0x0000FFu, 0x336699u, 0x123456u,
             0xFEDCBAu, 0xC0C0FFu, 0xFF00FFu })
        EXPECT_EQ(HSLToRGB(RGBToHSL(c | 0xAB000000)), c) << std::hex << c;
    // Grey of any lightness, held within 0..1.
    EXPECT_EQ(HSLToRGB({ 0, 0, 1.5 }), 0xFFFFFFu);
}

// The value tokens of a declaration as the compiler leaves them: a colour
// property's first token holds the colour read from the tokens.
TCSSTokens Compiled(plat::StringView name, plat::StringView value)
{
    TCSSTokens tokens = test::ValueTokens(value);
    // A background may hold its colour behind other tokens, as in "url(x.png) #333", so it is left
    // for the conversion to find. An empty list has no first token to store into.
    if (name != u"background" && !tokens.empty()) {
        TCSSTokenSequence ts;
        ts.Init(tokens);
        // Starting from the token's own colour means that storing c changes nothing when ReadColor
        // leaves it alone.
        uint32_t c = tokens[0].Color();
        ts.ReadColor(c);
        tokens[0].SetColor(c);
    }
    return tokens;
}

// One declaration and its tokens after the conversion. A null Result expects both a false return
// and untouched tokens.
struct TDarkCase {
    const char16_t* Name;
    const char16_t* Value;
    const char* Result; // the tokens afterwards; nullptr: unchanged
    uint32_t FirstColor = 0; // checked when not 0
};

// For example, #333 has lightness 0.2, which as text becomes 1 - 0.2 + 0.1 = 0.9, or e6 per
// channel. As a background it becomes 0.8, or cc.
TEST(LighttoDark, Declarations)
{
    const TDarkCase cases[] = {
        // Text colours: lightness 1 - L + 0.1 within 0.6 .. 0.95, saturation
        // at most 0.7.
        { u"color", u"black", "hash(f2f2f2)", 0xFFF2F2F2 },
        { u"color", u"white", "hash(999999)", 0xFF999999 },
        { u"color", u"#808080", "hash(999999)" },
        { u"color", u"#333", "hash(e6e6e6)" },
        { u"color", u"red", "hash(e05252)", 0xFFE05252 },
        { u"color", u"rgb(0, 0, 0)", "hash(f2f2f2)" },
        { u"color", u"rgba(0, 0, 0, .5)", "hash(f2f2f2)", 0x80F2F2F2 },
        { u"border-left-color", u"black", "hash(f2f2f2)" },
        { u"border-color", u"black white", "hash(f2f2f2) id(white)" },
        // Values that hold no colour.
        { u"color", u"inherit", nullptr },
        { u"color", u"var(--text)", nullptr },
        { u"color", u"none", nullptr },
        { u"color", u"transparent", nullptr },
        { u"color", u"nosuchcolour", nullptr },
        // Backgrounds: lightness 1 - L, at least 0.15; very light ones vanish.
        { u"background-color", u"white", "id(transparent)" },
        { u"background-color", u"#333333", "hash(cccccc)", 0xFFCCCCCC },
        { u"background-color", u"#e0e0e0", "hash(262626)" },
        { u"background-color", u"rgb(51, 51, 51)", "hash(cccccc)" },
        { u"background", u"url(x.png) #333", "url(x.png) hash(cccccc)" },
        { u"background", u"#fff no-repeat", "id(transparent) id(no-repeat)" },
        { u"background", u"navy", "hash(7f7fff)", 0xFF7F7FFF },
        { u"background", u"url(x.png)", nullptr },
        { u"background", u"none", nullptr },
        { u"background", u"transparent", nullptr },
        { u"background", u"#12 left", nullptr },
        { u"margin", u"0", nullptr },
        { u"color", u"", nullptr },
    };
    for (const TDarkCase& c : cases) {
        const std::string what = plat::StringToUTF8(c.Name) + ": " + plat::StringToUTF8(c.Value);
        TCSSTokens tokens = Compiled(c.Name, c.Value);
        // Taken before the call, because the conversion overwrites the tokens it is given.
        const std::string before = test::Describe(tokens);
        const bool changed = ConvertDeclarationLighttoDark(c.Name, tokens);
        EXPECT_EQ(changed, c.Result != nullptr) << what;
        EXPECT_EQ(test::Describe(tokens), c.Result ? c.Result : before) << what;
        // The description shows no alpha, so the stored colour is compared too: half-transparent
        // black must keep its 0x80.
        if (c.FirstColor) {
            EXPECT_EQ(tokens[0].Color(), c.FirstColor) << what << std::hex << " got " << tokens[0].Color();
        }
    }
}

TEST(LighttoDark, SaturatedColoursKeepTheirHue)
{
    for (uint32_t c : { 0xFF0000FFu, 0xFF00C000u, 0xFF336699u }) {
        TCSSToken t;
        // Starts as an identifier, such as a colour name, to show that the conversion also turns
        // the token into a hash.
        t.CType = ctIdent;
        t.SetColor(c);
        TextColorToDark(t);
        const TColorHSL before = RGBToHSL(c), after = RGBToHSL(t.Color());
        // The dark colour is rounded to 8-bit channels, so its hue, saturation and lightness meet
        // the limits only within a small tolerance.
        EXPECT_NEAR(after.H, before.H, 0.01) << std::hex << c;
        EXPECT_LE(after.S, 0.7 + 0.01) << std::hex << c;
        EXPECT_GE(after.L, 0.6 - 0.01) << std::hex << c;
        EXPECT_EQ(t.CType, ctHash);
    }
}

TEST(LighttoDark, SheetTextIsWrittenAnewWithDarkColours)
{
    const plat::String dark
        = TCSSStyleSheet::LighttoDark(u"p { color: black; background: url(x.png) #fff; margin: 0 }\n"
                                      u"@media print { a { background-color: #333333 } }\n"
                                      u"@keyframes k { from { color: black } }");
    // Only colours change; media blocks stay, key frames are not written.
    EXPECT_EQ(plat::StringToUTF8(dark),
        "p\r\n{  color: #f2f2f2;\r\n  background:url('x.png') transparent;\r\n  margin:0;\r\n}\r\n"
        "@media print {\r\na\r\n{  background-color: #cccccc;\r\n}\r\n}\r\n");
    // Text without rules gives empty text, not even a line break.
    EXPECT_EQ(TCSSStyleSheet::LighttoDark(u""), u"");
}

} // namespace
