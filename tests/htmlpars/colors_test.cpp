#include <gtest/gtest.h>

#include <cctype>
#include <vector>

#include "htmlpars/htmlpars.h"
#include "platform/graphics/syscolors.h"

using namespace qz;
using plat::String;

namespace {

std::string Utf8(plat::StringView s)
{
    return plat::StringToUTF8(s);
}

// Every test starts and ends with the built-in system colours and the
// default hook.
class ColorText : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset()
    {
        plat::ResetSysColors();
        SetThemeColorProc(nullptr);
    }
};

std::vector<int> gHookCalls;
uint32_t RecordingHook(int Index)
{
    gHookCalls.push_back(Index);
    return 0xAB000000 | uint32_t(Index);
}
uint32_t ZeroHook(int)
{
    return 0;
}

} // namespace

TEST_F(ColorText, HTMLForms)
{
    struct Case {
        const char16_t* text;
        uint32_t argb;
    };
    const Case cases[] = {
        { u"", 0xFF000000 },
        { u"transparent", ARGBTransparent },
        { u"none", ARGBNone },
        { u"Transparent", ARGBInvalid }, // the words are lower case only
        { u"#f00", 0xFFFF0000 },
        { u"#f008", 0x88FF0000 },
        { u"#1234", 0x44112233 },
        { u"#102030", 0xFF102030 },
        { u"#1020304", 0xFF102030 }, // the eighth character is ignored
        { u"#11223344", 0x44112233 },
        { u"#1122334455", 0x44112233 },
        { u"#AbCdEf", 0xFFABCDEF },
        { u"#", ARGBInvalid },
        { u"#12", ARGBInvalid },
        { u"#12345", ARGBInvalid },
        { u"#zz0000", ARGBInvalid },
        { u"#1122334g", ARGBInvalid }, // every character counts, used or not
        { u"Red", 0xFFFF0000 },
        { u"indianred", 0xFFCD5C5C },
        { u"indigo", 0xFF4B0082 },
        { u"GREY", 0xFF808080 },
        { u"rebeccapurple", ARGBInvalid },
        { u"darkgrey", ARGBInvalid },
        { u"ff0000", 0xFFFF0000 }, // bare hex digits
        { u"f008", 0x88FF0000 },
        { u"nocolour", ARGBInvalid },
        { u"rgba(255,0,0,0.5)", 0x80FF0000 }, // 127.5 rounds to even
        { u"rgba(255, 0, 0, .25)", 0x40FF0000 },
        { u"rgba(red, 0.5)", 0x80FF0000 },
        { u"rgba( #00ff00 , 1)", 0xFF00FF00 },
        { u"rgba(1,2,3)", 0x00010203 }, // a missing alpha is 0
        { u"rgba( 255, 0, 0, 0.5)", 0x80FF0000 }, // blanks after "("
        // Out-of-range parts are clamped instead of spilling into the
        // neighbouring bytes.
        { u"rgba(300,-5,256,2)", 0xFFFF00FF },
        { u"rgba(0,0,0,-1)", 0x00000000 },
        { u"rgb(255,0,0)", 0xFFFF0000 },
        { u"rgb(0, 128, 255)", 0xFF0080FF },
        { u"rgb(1,2,3,0.5)", 0x80010203 },
        { u"rgb(999,999,999)", 0xFFFFFFFF },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HTMLColorToARGB(c.text), c.argb) << Utf8(c.text);
        // The "#" forms from their digits alone, as the style sheet's hash
        // tokens hold them.
        if (c.text[0] == u'#') {
            EXPECT_EQ(HashColorToARGB(plat::StringView(c.text).substr(1)), c.argb) << Utf8(c.text);
        }
    }
}

TEST_F(ColorText, StyleSheetForms)
{
    struct Case {
        const char16_t* text;
        uint32_t argb;
        bool system;
    };
    const Case cases[] = {
        { u"", 0xFF000000, false },
        { u"transparent", ARGBTransparent, false },
        { u"none", ARGBNone, false },
        { u"#f00", 0xFFFF0000, false },
        { u"#f008", ARGBInvalid, false }, // no "#rgba" form
        { u"#12345", ARGBInvalid, false },
        { u"#123456", 0xFF123456, false },
        { u"#11223344", 0x11223344, false }, // alpha first
        { u"#zz0000", ARGBInvalid, false },
        { u"11223344", 0x44112233, false }, // bare digits take the HTML forms
        { u"rgba(1,2,3,1)", ARGBInvalid, false },
        { u"Navy", 0xFF000080, false },
        { u"ButtonFace", DefaultThemeColor(plat::COLOR_BTNFACE), true },
    };
    for (const Case& c : cases) {
        bool system = !c.system;
        EXPECT_EQ(HTMLColorToARGBEx(c.text, system), c.argb) << Utf8(c.text);
        EXPECT_EQ(system, c.system) << Utf8(c.text);
    }
}

TEST_F(ColorText, EveryNamedColourIsFound)
{
    const auto named = NamedColors();
    ASSERT_EQ(named.size(), 142u);
    for (const TColorPair& p : named) {
        EXPECT_EQ(p.Name, plat::LowerCaseASCII(p.Name));
        EXPECT_EQ(p.Value >> 24, 0u) << Utf8(p.Name);
        EXPECT_EQ(NamedColorToARGB(plat::UpperCaseASCII(p.Name)), p.Value | 0xFF000000) << Utf8(p.Name);
        EXPECT_EQ(SystemColorToARGB(p.Name), 0u) << Utf8(p.Name);
    }
    EXPECT_EQ(NamedColorToARGB(u"black"), 0xFF000000u);
    EXPECT_EQ(NamedColorToARGB(u"lightgoldenrodyellowx"), 0u); // longer than any name
    EXPECT_EQ(NamedColorToARGB(u""), 0u);
}

TEST_F(ColorText, SystemColoursGoThroughTheHook)
{
    const auto sys = SystemColors();
    ASSERT_EQ(sys.size(), 41u);
    EXPECT_TRUE(std::is_sorted(sys.begin(), sys.end(), [](auto& a, auto& b) { return a.Name < b.Name; }));

    SetThemeColorProc(&RecordingHook);
    for (const TColorPair& p : sys) {
        gHookCalls.clear();
        EXPECT_EQ(SystemColorToARGB(plat::UpperCaseASCII(p.Name)), 0xAB000000 | p.Value) << Utf8(p.Name);
        EXPECT_EQ(gHookCalls, std::vector<int> { int(p.Value) });
    }
    gHookCalls.clear();
    EXPECT_EQ(SystemColorToARGB(u"ButtonFace"), 0xAB00000Fu);
    EXPECT_EQ(SystemColorToARGB(u"C3DHILIGHT"), 0xAB000014u);
    EXPECT_EQ(SystemColorToARGB(u"buttonfacex"), 0u);
    EXPECT_EQ(SystemColorToARGB(u"red"), 0u);
    EXPECT_EQ(gHookCalls, (std::vector<int> { 15, 20 }));
    // Named colours win over system names; the hook never sees them.
    gHookCalls.clear();
    EXPECT_EQ(HTMLColorToARGB(u"red"), 0xFFFF0000u);
    EXPECT_TRUE(gHookCalls.empty());
}

TEST_F(ColorText, WindowNamesWhenTheHookGivesNothing)
{
    SetThemeColorProc(&ZeroHook);
    EXPECT_EQ(HTMLColorToARGB(u"window"), 0xFFFFFFFFu);
    EXPECT_EQ(HTMLColorToARGB(u"windowtext"), 0xFF000000u);
    EXPECT_EQ(HTMLColorToARGB(u"WINDOW"), ARGBInvalid); // the fallback words are lower case
    EXPECT_EQ(HTMLColorToARGB(u"menu"), ARGBInvalid);
    bool system = true;
    EXPECT_EQ(HTMLColorToARGBEx(u"window", system), 0xFFFFFFFFu);
    EXPECT_FALSE(system);

    SetThemeColorProc(nullptr);
    EXPECT_EQ(ThemeColorProc(), &DefaultThemeColor);
}

TEST_F(ColorText, DefaultHookSwapsThePlatformColour)
{
    // The platform keeps 0x00BBGGRR: red 0x33, green 0x22, blue 0x11.
    plat::SetSysColor(plat::COLOR_BTNFACE, 0x00112233);
    EXPECT_EQ(DefaultThemeColor(plat::COLOR_BTNFACE), 0xFF332211u);
    EXPECT_EQ(HTMLColorToARGB(u"btnface"), 0xFF332211u);
    EXPECT_EQ(HTMLColorToARGB(u"C3DFace"), 0xFF332211u);
}

TEST_F(ColorText, WritingColours)
{
    EXPECT_EQ(ARGBToHTMLColor(0xFF102030), u"#102030");
    EXPECT_EQ(ARGBToHTMLColor(0x80102030), u"#10203080");
    EXPECT_EQ(ARGBToHTMLColor(0x00ABCDEF), u"#abcdef00");
    EXPECT_EQ(ColorToHex6(0x12ABCDEF), u"abcdef");
    EXPECT_EQ(ColorToHex6(0x5), u"000005");
    for (uint32_t c : { 0xFF000000u, 0xFFFFFFFFu, 0x80FF0000u, 0x01020304u, 0xFEDCBA98u })
        EXPECT_EQ(HTMLColorToARGB(ARGBToHTMLColor(c)), c) << std::hex << c;
}
