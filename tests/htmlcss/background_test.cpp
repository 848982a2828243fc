// Backgrounds and gradients read from value tokens.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "htmlcss/value/background.h"
#include "htmlcss/parse/csstokensequence.h"
#include "stubstyle.h"
#include "tokens.h"

using namespace qz;

namespace {

constexpr uint32_t kGreen = 0xFF008000;

// Parses the value text into the background; keeps the tokens alive for the
// measures that refer to them.
struct TParsed {
    TCSSTokens Tokens;
    TElementBackground B;

    explicit TParsed(plat::StringView text, TMeasureContext* style = nullptr)
        : Tokens(test::ValueTokens(text))
    {
        for (TMeasure* m : { &B.SizeX, &B.SizeY, &B.PositionX, &B.PositionY, &B.Gradient.CenterX, &B.Gradient.CenterY })
            m->Init(style);
        B.Repeat = brRepeatY;
        TCSSTokenSequence ts;
        ts.Init(Tokens);
        B.Parse(ts);
    }
};

// "50%|left" style text of a measure: auto, or the value with its unit and
// the position flag it came from.
std::string Describe(const TMeasure& m)
{
    if (m.GetAuto())
        return "auto";
    std::string s = plat::StringToUTF8(m.AsString());
    if (m.Flags.Contains(mfLeft))
        s += "|left";
    if (m.Flags.Contains(mfRight))
        s += "|right";
    if (m.Flags.Contains(mfCenter))
        s += "|center";
    if (m.Flags.Contains(mfTop))
        s += "|top";
    if (m.Flags.Contains(mfBottom))
        s += "|bottom";
    return s;
}

std::string Stops(const TGradient& g)
{
    std::string s;
    for (const TGradientStop& stop : g.Stops) {
        if (!s.empty())
            s += ' ';
        s += plat::StringToUTF8(plat::IntToHex(stop.Color, 8)) + "@" + Describe(stop.Position);
    }
    return s;
}

TEST(Background, ImagePositionsAndKeywords)
{
    struct Case {
        const char16_t* Text;
        const char* Image;
        const char* X;
        const char* Y;
    } cases[] = {
        // The repeat keyword is accepted but background-repeat decides.
        { u"url(a.png) no-repeat left top", "a.png", "0%|left", "0%|top" },
        // Percentages belong to background-position itself.
        { u"url(x) 50% 50%", "x", "auto", "auto" },
        { u"url(x) 10px 2em", "x", "10px", "2em" },
        { u"url(x) 12.5 7", "x", "12px", "7px" }, // bare numbers: whole pixels, halves to even
        { u"center url(x) center", "x", "50%|center", "50%|center" },
        { u"url(x) right middle", "x", "100%|right", "50%|center" },
        { u"bottom url(x) center", "x", "50%|center", "100%|bottom" },
        { u"url(a%20b.png)", "a b.png", "auto", "auto" },
        { u"url(\"data:image/png;base64,a%20b\")", "data:image/png;base64,a%20b", "auto", "auto" },
        { u"#fff url(x) red", "x", "auto", "auto" },
        // Vendor words are ignored whole; a negative position is not one.
        { u"-webkit-linear-gradient(red, blue) url(x)", "", "auto", "auto" },
        { u"-10px 0 url(x)", "x", "-10px", "0px" },
        // The arguments of other functions are no positions and do not end
        // the value.
        { u"rgba(0, 0, 0, .5) url(x)", "x", "auto", "auto" },
        { u"var(--a, 3px) url(x) 4px", "x", "4px", "auto" },
        { u"blur(5px) url(x)", "x", "auto", "auto" },
    };
    for (const Case& c : cases) {
        TParsed p(c.Text);
        EXPECT_EQ(plat::StringToUTF8(p.B.Url), c.Image) << plat::StringToUTF8(c.Text);
        EXPECT_EQ(Describe(p.B.PositionX), c.X) << plat::StringToUTF8(c.Text);
        EXPECT_EQ(Describe(p.B.PositionY), c.Y) << plat::StringToUTF8(c.Text);
        EXPECT_EQ(p.B.Repeat, brRepeatY);
        // Reading leaves the tokens as written (rules share them).
        EXPECT_EQ(test::Describe(p.Tokens), test::Describe(test::ValueTokens(c.Text))) << plat::StringToUTF8(c.Text);
    }

    TParsed keywords(u"url(x) cover content-box fixed");
    EXPECT_EQ(keywords.B.Size, bsCover);
    EXPECT_EQ(keywords.B.Origin, boContentBox);
    EXPECT_EQ(keywords.B.Attachment, baFixed);
}

TEST(Background, NoneClearsTheImageOnly)
{
    TCSSTokens first = test::ValueTokens(u"url(a.png) 10px 20px");
    TCSSTokens none = test::ValueTokens(u"none 30px");
    TElementBackground b;
    TCSSTokenSequence ts;
    ts.Init(first);
    b.Parse(ts);
    ts.Init(none);
    b.Parse(ts);
    EXPECT_EQ(b.Url, u"");
    EXPECT_EQ(Describe(b.PositionX), "10px");
    EXPECT_EQ(Describe(b.PositionY), "20px");
}

TEST(Background, Gradients)
{
    struct Case {
        const char16_t* Text;
        bool Radial;
        float Angle;
        TGradientDirection Direction;
        std::string Stops;
    } cases[] = {
        { u"linear-gradient(red, blue)", false, 180, gsBottom, "FFFF0000@0% FF0000FF@100%" },
        { u"linear-gradient(to right, red, green, blue)", false, 90, gsRight,
            "FFFF0000@0% FF008000@50% FF0000FF@100%" },
        // Without "to" the side is taken as written, except that top is the
        // start of a downward gradient.
        { u"linear-gradient(left, red, blue)", false, -90, gsLeft, "FFFF0000@0% FF0000FF@100%" },
        { u"linear-gradient(top, red, blue)", false, 180, gsBottom, "FFFF0000@0% FF0000FF@100%" },
        { u"linear-gradient(to top left, red, blue)", false, -45, gsTopLeft, "FFFF0000@0% FF0000FF@100%" },
        { u"linear-gradient(to right top, red, blue)", false, 45, gsTopRight, "FFFF0000@0% FF0000FF@100%" },
        { u"linear-gradient(to bottom left, red, blue)", false, -135, gsBottomLeft, "FFFF0000@0% FF0000FF@100%" },
        { u"linear-gradient(to top, red, blue)", false, 0, gsTop, "FFFF0000@0% FF0000FF@100%" },
        { u"linear-gradient(45deg, red 10%, blue)", false, 45, gsBottom, "FFFF0000@10% FF0000FF@100%" },
        { u"linear-gradient(red 5px, blue 2em, green)", false, 180, gsBottom,
            "FFFF0000@5px FF0000FF@2em FF008000@100%" },
        { u"linear-gradient(red)", false, 180, gsBottom, "FFFF0000@0%" },
        // Colour functions are read whole: their numbers are no positions
        // and their ")" does not end the stops.
        { u"linear-gradient(rgba(255, 0, 0, 0.5), #0000ff 80%)", false, 180, gsBottom, "80FF0000@0% FF0000FF@80%" },
        { u"radial-gradient(circle at 20% 30%, red, blue)", true, 180, gsBottom, "FFFF0000@0% FF0000FF@100%" },
        // Without shape or centre the first argument is a stop.
        { u"radial-gradient(red, blue)", true, 180, gsBottom, "FFFF0000@0% FF0000FF@100%" },
        { u"radial-gradient(ellipse farthest-corner, red, green 40%)", true, 180, gsBottom,
            "FFFF0000@0% FF008000@40%" },
        // Of two gradients the last is kept, its stops spaced on their own.
        { u"linear-gradient(red, blue), radial-gradient(green, white, black)", true, 180, gsBottom,
            "FF008000@0% FFFFFFFF@50% FF000000@100%" },
        { u"radial-gradient(red 10%, blue), linear-gradient(to top, green, white)", false, 0, gsTop,
            "FF008000@0% FFFFFFFF@100%" },
    };
    for (const Case& c : cases) {
        TParsed p(c.Text);
        const TGradient& g = p.B.Gradient;
        EXPECT_EQ(g.Radial, c.Radial) << plat::StringToUTF8(c.Text);
        if (!c.Radial) {
            EXPECT_EQ(g.Angle, c.Angle) << plat::StringToUTF8(c.Text);
            EXPECT_EQ(g.Direction, c.Direction) << plat::StringToUTF8(c.Text);
        }
        EXPECT_EQ(Stops(g), c.Stops) << plat::StringToUTF8(c.Text);
    }

    TParsed radial(u"radial-gradient(circle at 20% 30%, red, blue)");
    EXPECT_EQ(Describe(radial.B.Gradient.CenterX), "20%");
    EXPECT_EQ(Describe(radial.B.Gradient.CenterY), "30%");
    TParsed centred(u"radial-gradient(red, blue)");
    EXPECT_EQ(Describe(centred.B.Gradient.CenterX), "50%");
    EXPECT_EQ(Describe(centred.B.Gradient.CenterY), "50%");
}

TEST(Background, AStopThatIsNoColourEndsTheParse)
{
    // The stops so far stay, the positions are not applied.
    TParsed p(u"linear-gradient(red, calc(1px), blue) 10px url(x)");
    EXPECT_EQ(Stops(p.B.Gradient), "FFFF0000@0%");
    EXPECT_EQ(Describe(p.B.PositionX), "auto");
    EXPECT_EQ(p.B.Url, u"");
}

TEST(Background, AssignAndReset)
{
    test::TStubStyle style;
    const float width = 300;
    TParsed p(u"url(a.png) linear-gradient(red, blue) 10px 20px", &style);
    p.B.PositionX.Parent = &width;
    p.B.LoadedUrl = u"loaded";
    p.B.BaseUrl = u"http://x/";
    p.B.Size = bsContain;

    TElementBackground copy;
    copy.Assign(p.B);
    EXPECT_EQ(copy.Url, u"a.png");
    EXPECT_EQ(copy.BaseUrl, u"http://x/");
    EXPECT_EQ(copy.Size, bsContain);
    EXPECT_EQ(copy.LoadedUrl, u"");
    EXPECT_EQ(copy.PositionX.Style, &style);
    EXPECT_EQ(copy.PositionX.Parent, &width);
    // The stops are the copy's own.
    p.B.Gradient.Stops[0].Color = kGreen;
    EXPECT_EQ(Stops(copy.Gradient), "FFFF0000@0% FF0000FF@100%");

    p.B.Reset();
    EXPECT_EQ(p.B.Url, u"");
    EXPECT_EQ(p.B.LoadedUrl, u"");
    EXPECT_TRUE(p.B.Gradient.Stops.empty());
    EXPECT_EQ(Describe(p.B.PositionX), "10px");
    EXPECT_EQ(p.B.Size, bsContain);
}

} // namespace
