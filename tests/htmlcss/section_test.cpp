// A rule's lookups, editing and text forms, and the media set test.

#include <gtest/gtest.h>

#include "decls.h"
#include "htmlcss/sheet/cssmedia.h"

using namespace qz;

namespace {

// Builds rules from declaration text and checks them at two levels: the declarations as written,
// kept in order in Values, and the longhands compiled from them. Name lookups, adding and
// deleting, the inline text and Minify are checked against both. The media part fills a
// TCSSMediaSet field by field and asks Matches about one medium and one pair of widths per table
// row.
TEST(CSSSection, LooksUpAndEditsDeclarations)
{
    auto rule = test::Rule(u"Color: red; margin: 1px 2px; width: 3px");
    // The lookup ignores case: "COLOR" finds the declaration written as "Color", which keeps its
    // own spelling in the text forms below.
    EXPECT_EQ(test::Describe(rule->ValuebyName(u"COLOR")), "id(red)");
    EXPECT_TRUE(rule->ValuebyName(u"height").empty());
    // Two margin values mean top and bottom 1px, right and left 2px, so margin-left compiles to
    // 2px. The shorthand itself leaves no compiled entry under its own name.
    EXPECT_EQ(test::Describe(rule->CompiledValuebyName(u"margin-left")), "dim(2px)");
    EXPECT_TRUE(rule->CompiledValuebyName(u"margin").empty());
    ASSERT_NE(rule->ItembyName(u"width"), nullptr);
    // The result points into Values itself, here at the third declaration. Only written names are
    // found this way, so margin-left, which exists only in compiled form, gives null.
    EXPECT_EQ(rule->ItembyName(u"width"), &rule->Values[2]);
    EXPECT_EQ(rule->ItembyName(u"margin-left"), nullptr);

    TCSSSection other(true);
    TCSSValue v = test::Declaration(u"height", u"4px");
    // Compiled against a different section first, so the check after AddValue shows that the added
    // value belongs to the rule that took it.
    CompileDeclaration(v, &other);
    rule->AddValue(v);
    EXPECT_EQ(rule->Values.back().Section, rule.get());
    // Added, not compiled yet.
    EXPECT_TRUE(rule->CompiledValuebyName(u"height").empty());

    // Index 1 is the margin declaration. Its sides vanish from the compiled values, and height,
    // absent from them until now, appears.
    rule->DeleteValue(1);
    EXPECT_EQ(test::Describe(rule->CompiledValues()), "Color:red; width:3px; height:4px");
    // Three declarations are left, so valid indexes are 0 to 2. Both -1 and 3 lie just outside and
    // must change nothing.
    rule->DeleteValue(-1);
    rule->DeleteValue(3);
    EXPECT_EQ(rule->Values.size(), 3u);
    EXPECT_EQ(rule->AsInlineString(), u"Color:red;width:3px;height:4px;");
}

TEST(CSSSection, MinifyJoinsEqualSides)
{
    struct TCase {
        const char16_t* Declarations;
        const char16_t* Minified;
        const char* Compiled; // "" when not checked
    };
    const TCase cases[] = {
        { u"border-top: 1px solid red; color: blue; border-right: 1px solid red; border-bottom: 1px solid red; "
          u"border-left: 1px solid red",
            u"border:1px solid red;color:blue;",
            "border-width:1px; border-top-style:solid; border-right-style:solid; border-bottom-style:solid; "
            "border-left-style:solid; border-color:red; color:blue" },
        { u"padding-top: 2px; padding-right: 2px; padding-bottom: 2px; padding-left: 2px", u"padding:2px;",
            "padding-top:2px; padding-right:2px; padding-bottom:2px; padding-left:2px" },
        // A different side, a missing side, a different importance or an
        // existing shorthand keep the sides.
        { u"padding-top: 2px; padding-right: 2px; padding-bottom: 3px; padding-left: 2px",
            u"padding-top:2px;padding-right:2px;padding-bottom:3px;padding-left:2px;", "" },
        { u"padding-top: 2px; padding-right: 2px; padding-bottom: 2px",
            u"padding-top:2px;padding-right:2px;padding-bottom:2px;", "" },
        { u"padding-top: 2px !important; padding-right: 2px; padding-bottom: 2px; padding-left: 2px",
            u"padding-top:2px!important;padding-right:2px;padding-bottom:2px;padding-left:2px;", "" },
        { u"border: 0; border-top: 1px; border-right: 1px; border-bottom: 1px; border-left: 1px",
            u"border:0;border-top:1px;border-right:1px;border-bottom:1px;border-left:1px;", "" },
    };
    for (const TCase& c : cases) {
        auto rule = test::Rule(c.Declarations);
        // The joined shorthand takes the place of the first side: border comes before color
        // although three of its sides were written after it.
        rule->Minify();
        EXPECT_EQ(plat::StringToUTF8(rule->AsInlineString()), plat::StringToUTF8(c.Minified));
        if (*c.Compiled) {
            EXPECT_EQ(test::Describe(rule->CompiledValues()), c.Compiled);
        }
    }
}

TEST(CSSMediaSet, Matches)
{
    struct TCase {
        TCSSMediaTypes Media;
        // A negated query names its medium here and has cmUnknown in Media. With nothing here,
        // cmUnknown matches no medium.
        TCSSMediaTypes NotMedia;
        // Zero means no limit. Limits are inclusive: with MaxWidth 600, a width of 600 matches and
        // 601 does not.
        int32_t MinWidth, MaxWidth, MinDevice, MaxDevice;
        TCSSMedia Medium;
        int32_t Width, DeviceWidth;
        bool Result;
    };
    const TCase cases[] = {
        { { cmPrint }, {}, 0, 0, 0, 0, cmScreen, 500, 0, false },
        { { cmPrint }, {}, 0, 0, 0, 0, cmPrint, 500, 0, true },
        { { cmPrint, cmScreen }, {}, 0, 0, 0, 0, cmScreen, 500, 0, true },
        { { cmAll }, {}, 0, 0, 0, 0, cmTV, 500, 0, true },
        { { cmUnknown }, {}, 0, 0, 0, 0, cmScreen, 500, 0, false },
        { {}, {}, 0, 0, 0, 0, cmScreen, 500, 0, false },
        { { cmAll }, {}, 0, 600, 0, 0, cmScreen, 601, 0, false },
        { { cmAll }, {}, 0, 600, 0, 0, cmScreen, 600, 0, true },
        { { cmAll }, {}, 300, 0, 0, 0, cmScreen, 299, 0, false },
        { { cmPrint }, {}, 0, 600, 0, 0, cmScreen, 100, 0, false },
        // Device width 0 stands for the width.
        { { cmAll }, {}, 0, 0, 0, 800, cmScreen, 900, 0, false },
        { { cmAll }, {}, 0, 0, 0, 800, cmScreen, 900, 700, true },
        { { cmAll }, {}, 0, 0, 1000, 0, cmScreen, 1200, 900, false },
        // "not print": every medium but print.
        { { cmUnknown }, { cmPrint }, 0, 0, 0, 0, cmScreen, 500, 0, true },
        { { cmUnknown }, { cmPrint }, 0, 0, 0, 0, cmPrint, 500, 0, false },
        // "not print and (max-width: 600px)": print wider than 600 too.
        { { cmUnknown }, { cmPrint }, 0, 600, 0, 0, cmPrint, 700, 0, true },
        { { cmUnknown }, { cmPrint }, 0, 600, 0, 0, cmPrint, 500, 0, false },
        // "not (max-width: 600px)", "not all".
        { { cmUnknown }, { cmAll }, 0, 600, 0, 0, cmScreen, 700, 0, true },
        { { cmUnknown }, { cmAll }, 0, 600, 0, 0, cmScreen, 500, 0, false },
        { { cmUnknown }, { cmAll }, 0, 0, 0, 0, cmScreen, 500, 0, false },
        // "not print, tv".
        { { cmTV }, { cmPrint }, 0, 0, 0, 0, cmTV, 500, 0, true },
        { { cmTV }, { cmPrint }, 0, 0, 0, 0, cmPrint, 500, 0, false },
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const TCase& c = cases[i];
        TCSSMediaSet set;
        set.Media = c.Media;
        set.NotMedia = c.NotMedia;
        set.MinWidth = c.MinWidth;
        set.MaxWidth = c.MaxWidth;
        set.MinDeviceWidth = c.MinDevice;
        set.MaxDeviceWidth = c.MaxDevice;
        // A field of its own, so it has to be set along with the limits: true as soon as one of
        // the four is nonzero.
        set.HasSizeQueries = c.MinWidth || c.MaxWidth || c.MinDevice || c.MaxDevice;
        // Rows have no names, so a failure prints the index counted from 0; case 6 is the width of
        // 601 against a maximum of 600.
        EXPECT_EQ(set.Matches(c.Medium, c.Width, c.DeviceWidth), c.Result) << "case " << i;
    }
}

} // namespace
