// Style sets, CSS extensions and the style indexer.

#include <gtest/gtest.h>

#include "htmlcss/sheet/cssstyleset.h"
#include "htmlcss/sheet/cssstylesheet.h"
#include "qzdictionary/stringlist.h"
#include "qzutils/faststring.h"

using namespace qz;

// Checks string-based style sets, the indexer that turns their font declarations into shared
// classes, and the extension rules added to a sheet by class name. The set tests edit, parse and
// print one set, each step starting from what the last one left, so statements cannot be reordered
// freely. IndexStyle takes font declarations out of the set it is given and hands back a class
// name, while the indexer gathers the matching rules for AsString. Extensions are registered
// first, then applied to a sheet from a document's list of used classes.
TEST(StyleSet, KeepsNamesSortedOnceEach)
{
    TCSSStyleSet set;
    set.SetValue(u"width", u"1px");
    set.SetValue(u"color", u"red");
    set.SetValue(u"Color", u"blue"); // another name: ordinal order, case kept
    set.SetValue(u"top", u""); // missing and empty: not added
    set.SetValue(u"width", u"2px");
    ASSERT_EQ(set.Count(), 3);
    EXPECT_EQ(set.Items[0].Name, u"Color");
    EXPECT_EQ(set.Items[1].Name, u"color");
    int at = -1;
    EXPECT_FALSE(set.Find(u"d", at)); // where it would go
    EXPECT_EQ(at, 2);
    EXPECT_EQ(set.Values(u"width"), u"2px");
    set.SetValue(u"width", u""); // present: kept empty, left out of the text
    EXPECT_EQ(set.Count(), 3);
    set.SetValue(u"z", u" \t"); // blank, not empty: kept, left out too
    EXPECT_EQ(set.Count(), 4);
    EXPECT_EQ(set.AsString(), u"Color:blue;color:red;");
    set.SetValue(u"z", u"");
    EXPECT_EQ(set.AsStyleAttribute(), u" style=\"Color:blue;color:red;\"");
    // Index 7 is past the four entries and must change nothing; index 0 then removes "Color".
    set.DeleteAt(7);
    set.DeleteAt(0);
    EXPECT_EQ(set.AsString(), u"color:red;");
    EXPECT_EQ(TCSSStyleSet().AsStyleAttribute(), u"");

    TCSSStyleSet other;
    other.SetValue(u"color", u"red");
    set.SetValue(u"top", u"1px");
    set.RemoveSame(other); // color equal; width and z empty equal missing ones
    EXPECT_EQ(set.Count(), 1);
    EXPECT_EQ(set.Values(u"top"), u"1px");
}

TEST(StyleSet, ReadsDeclarations)
{
    TCSSStyleSet set;
    // The blank after the colon stays in the value here, while Parse below trims it.
    set.AddDeclaration(u"color: red;");
    EXPECT_EQ(set.Values(u"color"), u" red");
    set.AddDeclaration(u"no colon");
    EXPECT_EQ(set.Count(), 1);
    set.AddDeclaration(u"font:a:b"); // split at the first colon
    EXPECT_EQ(set.Values(u"font"), u"a:b");

    set.Parse(u"color: red; font-size: 12px; margin: 0 auto; top: 1px !important");
    // Parse replaces the old content: had "font" survived, the count would be 5.
    EXPECT_EQ(set.Count(), 4);
    EXPECT_EQ(set.Values(u"color"), u"red");
    EXPECT_EQ(set.Values(u"font-size"), u"12px");
    EXPECT_EQ(set.Values(u"margin"), u"0 auto");
    EXPECT_EQ(set.Values(u"top"), u"1px!important");

    // Absolute units convert at 96 pixels per inch, so 12pt is 12 * 96 / 72 = 16; relative units
    // and an empty value give 0.
    const std::pair<const char16_t*, float> pixels[]
        = { { u"12pt", 16 }, { u"2em", 0 }, { u"50%", 0 }, { u"3vh", 0 }, { u"10px", 10 }, { u"1in", 96 }, { u"", 0 } };
    for (const auto& [value, px] : pixels) {
        set.Items.clear();
        set.SetValue(u"x", value);
        EXPECT_FLOAT_EQ(set.PixelValue(u"x"), px) << plat::StringToUTF8(value);
    }
}

TEST(StyleIndexer, SharesOneClassPerFontStyle)
{
    TStyleIndexer indexer;
    // The "x" declaration is no font property, so it must still be in the set after indexing.
    const auto index = [&indexer](plat::StringView family, plat::StringView size, plat::String* rest = nullptr) {
        TCSSStyleSet s;
        s.SetValue(u"font-family", family);
        s.SetValue(u"font-size", size);
        s.SetValue(u"x", u"1");
        plat::String name;
        indexer.IndexStyle(s, name);
        if (rest)
            *rest = s.AsString();
        return name;
    };
    plat::String rest;
    EXPECT_EQ(index(u"Arial", u"12px", &rest), u"f0");
    EXPECT_EQ(rest, u"x:1;");
    EXPECT_EQ(index(u"Arial", u"12px"), u"f0");
    EXPECT_EQ(index(u"Arial", u"14px"), u"f1");
    // Empty values never enter the set, so there is no font style to index and no class number is
    // used up; the next new style below still gets f2.
    EXPECT_EQ(index(u"", u"", &rest), u"");
    EXPECT_EQ(rest, u"x:1;");
    const plat::String text = indexer.AsString();
    EXPECT_NE(text.find(u".f0{font-family: Arial;font-size:12px;}\r\n"), plat::String::npos);
    EXPECT_NE(text.find(u".f1{font-family: Arial;font-size:14px;}\r\n"), plat::String::npos);
    // Both rules have equal length, so twice one of them proves that the repeated and the empty
    // calls added no text.
    EXPECT_EQ(text.size(), 2 * plat::String(u".f0{font-family: Arial;font-size:12px;}\r\n").size());

    // All five, in their fixed order whatever the set's order; the rest of
    // the set stays.
    TCSSStyleSet all;
    for (const auto* name : { u"font-style", u"text-decoration", u"fill", u"font-weight", u"font-size" })
        all.SetValue(name, name == plat::StringView(u"text-decoration") ? u"underline" : u"v");
    all.SetValue(u"font-family", u"Sans");
    plat::String name;
    indexer.IndexStyle(all, name);
    EXPECT_EQ(name, u"f2");
    EXPECT_EQ(all.AsString(), u"text-decoration:underline;");
    EXPECT_NE(indexer.AsString().find(u".f2{font-family: Sans;font-size:v;fill:v;font-weight:v;font-style:v;}\r\n"),
        plat::String::npos);
}

TEST(CSSExtension, AddedOnlyForDocumentsWithAKeyClass)
{
    const plat::String keys[] = { u"hint", u"tip" };
    TCSSExtension::RegisterExtension(keys, u".hint {color:red} .tip {color:blue}");
    TQzStringList used(16), unused(16);
    used.AddObject(u"tip", nullptr);
    used.AddObject(u"hint", nullptr);
    unused.AddObject(u"other", nullptr);
    TCSSStyleSheet a, b;
    TCSSExtension::AddExtensions(used, a);
    TCSSExtension::AddExtensions(unused, b);
    // Assigned once, though both key classes are used.
    ASSERT_TRUE(a.Main.ClassMap);
    // A count of 2 would mean the text was parsed once per matching key.
    EXPECT_EQ(a.Main.ClassMap->FindBucket(u"hint")->Count(), 1);
    EXPECT_EQ(a.Main.ClassMap->FindBucket(u"tip")->Count(), 1);
    EXPECT_EQ(b.Main.ClassMap, nullptr);
}
