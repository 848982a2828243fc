// The value token cursor and its colour reader.

#include <gtest/gtest.h>

#include <string>

#include "htmlcss/parse/csstokensequence.h"
#include "htmlpars/text/colors.h"
#include "tokens.h"

using namespace qz;

namespace {

// Init makes the cursor point into the caller's own array (T is the address of tokens[0]), so the
// array must outlive the cursor.
TEST(TokenSequence, WalksAndStopsAtTheEnds)
{
    TCSSTokens tokens = test::ValueTokens(u"a b c");
    TCSSTokenSequence ts;
    ts.Init(tokens);
    EXPECT_EQ(ts.Count, 3);
    EXPECT_FALSE(ts.Eof);
    EXPECT_EQ(ts.T, &tokens[0]);
    EXPECT_EQ(ts.Position(), 0);
    EXPECT_TRUE(ts.Next());
    EXPECT_TRUE(ts.Next());
    EXPECT_EQ(ts.T->Name, u"c");
    EXPECT_FALSE(ts.Next());
    EXPECT_TRUE(ts.Eof);
    EXPECT_EQ(ts.T, nullptr);
    // Past the end, Position answers the last index, Count - 1, while T is null: 2 for these three
    // tokens, and -1 for the empty list below.
    EXPECT_EQ(ts.Position(), 2);
    // A position outside the array, on either side, is the end.
    ts.Next(-10);
    EXPECT_TRUE(ts.Eof);
    EXPECT_EQ(ts.T, nullptr);

    TCSSTokens none;
    TCSSTokenSequence empty;
    empty.Init(none);
    EXPECT_TRUE(empty.Eof);
    EXPECT_EQ(empty.T, nullptr);
    EXPECT_EQ(empty.Position(), -1);
    // An arbitrary value that must survive: a failed read leaves the caller's colour as it was.
    uint32_t c = 7;
    EXPECT_FALSE(empty.ReadColor(c));
    EXPECT_EQ(c, 7u);
    // A sequence that never saw Init counts as being at its end, so stepping it is harmless.
    TCSSTokenSequence unset;
    EXPECT_TRUE(unset.Eof);
    EXPECT_FALSE(unset.Next());
}

// InitStore takes a temporary list, so the sequence itself has to keep the tokens. The copy is
// made on the second token and used after its source is gone: both its place and its tokens must
// survive.
TEST(TokenSequence, StoredTokensLiveAsLongAsACopy)
{
    TCSSTokenSequence copy;
    {
        TCSSTokenSequence ts;
        ts.InitStore(test::ValueTokens(u"red 2px"));
        ts.Next();
        copy = ts;
    }
    ASSERT_FALSE(copy.Eof);
    EXPECT_EQ(copy.T->Name, u"2px");
    // Back from index 1 to 0, where the colour word is.
    copy.Next(-1);
    uint32_t c = 0;
    EXPECT_TRUE(copy.ReadColor(c));
    EXPECT_EQ(c, 0xFFFF0000u);
}

// Result and Color are checked apart because one does not imply the other: "var(--accent)" answers
// True without writing a colour, and "123" writes one but answers False.
struct TColorCase {
    const char16_t* Text;
    bool Result;
    uint32_t Color; // kUnchanged: what the caller had
};

// Differs from every colour the table expects, so an untouched variable can be told from a written
// one.
constexpr uint32_t kUnchanged = 0x12345678;

TEST(TokenSequence, ReadColor)
{
    // Colours are ARGB with alpha in the top byte, so "#0f08" becomes 0x8800FF00. Fractions are
    // rounded: alpha 0.5 gives 127.5 and then 0x80, 0.25 gives 63.75 and then 0x40. Halves go to
    // the even neighbour, which turns 1.5, 2.5, 3.5 into 2, 2, 4. Hues wrap around: -120 is 240,
    // blue.
    const TColorCase cases[] = {
        { u"red", true, 0xFFFF0000 },
        { u"ReD", true, 0xFFFF0000 },
        { u"transparent", true, ARGBTransparent },
        { u"inherit", false, kUnchanged },
        // A word that names no colour is none.
        { u"nosuchcolour", false, kUnchanged },
        { u"currentColor", false, kUnchanged },
        { u"none", true, ARGBNone },
        { u"ff0000", true, 0xFFFF0000 },
        { u"#ff0000", true, 0xFFFF0000 },
        { u"#0f08", true, 0x8800FF00 },
        { u"#12", false, kUnchanged },
        { u"rgb(255, 0, 0)", true, 0xFFFF0000 },
        { u"rgb(1, 2, 3)", true, 0xFF010203 },
        { u"rgba(255, 0, 0, 0.5)", true, 0x80FF0000 },
        { u"rgb(100%, 0%, 0%)", true, 0xFFFF0000 },
        { u"rgba(0,0,255,50%)", true, 0x800000FF },
        { u"rgb(255 0 0 / 0.25)", true, 0x40FF0000 },
        { u"rgba(1, 2, 3, 0)", true, 0x00010203 },
        { u"rgba(1, 2, 3, 1)", true, 0xFF010203 },
        { u"rgb(255, 0, 0", true, 0xFFFF0000 },
        { u"rgb(1.5, 2.5, 3.5)", true, 0xFF020204 },
        // Components and alpha outside their range are held at its ends.
        { u"rgb(300, -5, 0)", true, 0xFFFF0000 },
        { u"rgba(0, 0, 0, 2)", true, 0xFF000000 },
        // A whole colour and its alpha.
        { u"rgba(red, .5)", true, 0x80FF0000 },
        { u"rgba(#00ff00, 25%)", true, 0x4000FF00 },
        { u"rgba(red)", true, 0xFFFF0000 },
        // Too few components are no colour (not transparent black).
        { u"rgb()", false, kUnchanged },
        { u"rgba(1, 2)", false, kUnchanged },
        // Function names in any case.
        { u"RGB(153, 204, 255)", true, 0xFF99CCFF },
        { u"rgB(0%, 0%, 0%)", true, 0xFF000000 },
        { u"RGBA(255, 0, 0, 0.5)", true, 0x80FF0000 },
        { u"hsl(0, 100%, 50%)", true, 0xFFFF0000 },
        { u"HSL(120, 100%, 25%)", true, 0xFF008000 },
        { u"hsl(210deg 50% 40%)", true, 0xFF336699 },
        { u"hsla(240, 100%, 50%, .5)", true, 0x800000FF },
        { u"hsl(0.5turn, 100%, 50%)", true, 0xFF00FFFF },
        { u"hsl(-120, 100%, 50%)", true, 0xFF0000FF },
        { u"hsl(0, 0%, 100% / 25%)", true, 0x40FFFFFF },
        { u"hsl(0, 100%)", false, kUnchanged },
        { u"var(--accent)", true, kUnchanged },
        { u"Var(--accent)", true, kUnchanged },
        { u"calc(1px)", false, kUnchanged },
        // A number is read as hexadecimal digits, but the answer is False.
        { u"123", false, 0xFF112233 },
        { u"10px", false, kUnchanged },
        { u"'red'", false, kUnchanged },
        { u"", false, kUnchanged },
    };
    for (const TColorCase& c : cases) {
        // ValueTokens has already resolved valid hashes, so for those ReadColor only has to take
        // the colour stored in the token.
        TCSSTokens tokens = test::ValueTokens(c.Text);
        TCSSTokenSequence ts;
        ts.Init(tokens);
        uint32_t color = kUnchanged;
        EXPECT_EQ(ts.ReadColor(color), c.Result) << plat::StringToUTF8(c.Text);
        EXPECT_EQ(color, c.Color) << plat::StringToUTF8(c.Text) << std::hex << " got " << color;
        // The cursor stays on the first token even when the arguments of a function were read.
        EXPECT_EQ(ts.Index, 0) << plat::StringToUTF8(c.Text);
    }
}

TEST(TokenSequence, ReadColorKeepsAResolvedFunctionAndName)
{
    // A function token alone holds the colour compiled into it.
    TCSSTokens fn = test::ValueTokens(u"rgb");
    // Without a parenthesis "rgb" is tokenized as an identifier, so the kind is set by hand. No
    // arguments follow, and the result can only come from the stored colour.
    fn[0].CType = ctFunction;
    fn[0].SetColor(0xFF102030);
    TCSSTokenSequence ts;
    ts.Init(fn);
    uint32_t c = 0;
    EXPECT_TRUE(ts.ReadColor(c));
    EXPECT_EQ(c, 0xFF102030u);

    // A name keeps its colour in the token: a later read does not look again.
    TCSSTokens name = test::ValueTokens(u"navy");
    ts.Init(name);
    EXPECT_TRUE(ts.ReadColor(c));
    EXPECT_EQ(name[0].Color(), 0xFF000080u);
    EXPECT_EQ(name[0].Flags, 0);
    // A colour that navy does not have: getting it back shows that the second read used the token
    // and not the name.
    name[0].SetColor(0xFF00FF00);
    EXPECT_TRUE(ts.ReadColor(c));
    EXPECT_EQ(c, 0xFF00FF00u);
}

// Both procedures ignore their argument and return one fixed colour, so the result tells which of
// them was asked.
uint32_t ThemeA(int)
{
    return 0xFF112233;
}
uint32_t ThemeB(int)
{
    return 0xFF445566;
}

TEST(TokenSequence, SystemColoursFollowTheSystem)
{
    const TColorPair& sys = SystemColors()[0];
    TCSSTokens tokens = test::ValueTokens(sys.Name);
    TCSSTokenSequence ts;
    ts.Init(tokens);
    SetThemeColorProc(ThemeA);
    uint32_t c = 0;
    EXPECT_TRUE(ts.ReadColor(c));
    EXPECT_EQ(c, 0xFF112233u);
    // The flag sets a system colour apart from a plain name, which keeps 0 above. The same token
    // is read again below and must ask the new procedure instead of repeating 0xFF112233.
    EXPECT_EQ(tokens[0].Flags, 1);
    SetThemeColorProc(ThemeB);
    EXPECT_TRUE(ts.ReadColor(c));
    EXPECT_EQ(c, 0xFF445566u);
    // The procedure is shared by the whole process, so it is cleared to keep ThemeB out of later
    // tests.
    SetThemeColorProc(nullptr);
}

} // namespace
