#include <gtest/gtest.h>

#include "htmlcss/styleindexer.h"
#include "htmlcss/styleset.h"
#include "platform/ustring.h"

using namespace qz;

namespace {

std::string U8(const plat::String& s)
{
    return plat::StringToUTF8(s);
}

TCSSStyleSet Set(std::initializer_list<std::pair<const char16_t*, const char16_t*>> pairs)
{
    TCSSStyleSet s;
    for (const auto& [n, v] : pairs)
        s.SetValue(n, v);
    return s;
}

} // namespace

TEST(StyleSet, KeepsNamesSortedOnceAndDropsBlankValuesFromItsText)
{
    TCSSStyleSet s = Set({ { u"z", u"1" }, { u"a", u"2" }, { u"m", u"3" }, { u"a", u"4" } });
    ASSERT_EQ(s.Count(), 3);
    EXPECT_EQ(U8(s.Items[0].Name + s.Items[1].Name + s.Items[2].Name), "amz");
    EXPECT_EQ(U8(s.Values(u"a")), "4");
    int32_t at;
    EXPECT_FALSE(s.Find(u"n", at));
    EXPECT_EQ(at, 2);
    EXPECT_FALSE(s.Find(u"A", at)); // case-sensitive

    s.SetValue(u"q", u""); // a missing name needs a value
    EXPECT_EQ(s.Count(), 3);
    s.SetValue(u"m", u""); // a present one keeps its place, blank
    EXPECT_EQ(s.Count(), 3);
    s.SetValue(u"z", u"  ");
    EXPECT_EQ(U8(s.AsString()), "a:4;");
    EXPECT_EQ(U8(s.AsStyleAttribute()), " style=\"a:4;\"");
    EXPECT_EQ(U8(TCSSStyleSet().AsStyleAttribute()), "");

    s.DeleteAt(7);
    s.DeleteAt(0);
    EXPECT_EQ(s.Count(), 2);
}

TEST(StyleSet, DeclarationsKeepTheirBlanksAndLoseTheFinalSemicolon)
{
    TCSSStyleSet s;
    s.AddDeclaration(u"color: red;");
    s.AddDeclaration(u"font:a:b");
    s.AddDeclaration(u"nothing");
    EXPECT_EQ(U8(s.AsString()), "color: red;font:a:b;");
}

TEST(StyleSet, RemoveSameDeletesWhatTheOtherSetSays)
{
    TCSSStyleSet s = Set({ { u"a", u"1" }, { u"b", u"2" }, { u"c", u"3" } });
    s.SetValue(u"d", u"x");
    s.SetValue(u"d", u"");
    s.RemoveSame(Set({ { u"a", u"1" }, { u"b", u"9" } }));
    // a matches; d is blank as the other's missing d; b and c differ.
    EXPECT_EQ(U8(s.AsString()), "b:2;c:3;");
    EXPECT_EQ(s.Count(), 2);
}

TEST(StyleSet, PixelValuesOnlyForAbsoluteUnits)
{
    const TCSSStyleSet s = Set({ { u"a", u"12pt" }, { u"b", u"2em" }, { u"c", u"50%" }, { u"d", u"3px" },
        { u"e", u"1vh" }, { u"f", u"1in" } });
    EXPECT_FLOAT_EQ(s.PixelValue(u"a"), 16);
    EXPECT_FLOAT_EQ(s.PixelValue(u"b"), 0);
    EXPECT_FLOAT_EQ(s.PixelValue(u"c"), 0);
    EXPECT_FLOAT_EQ(s.PixelValue(u"d"), 3);
    EXPECT_FLOAT_EQ(s.PixelValue(u"e"), 0);
    EXPECT_FLOAT_EQ(s.PixelValue(u"f"), 96);
    EXPECT_FLOAT_EQ(s.PixelValue(u"missing"), 0);
}

TEST(StyleIndexer, SharesOneClassPerFontStyleAndTakesItsPropertiesAway)
{
    TStyleIndexer indexer;
    plat::String name;
    TCSSStyleSet a = Set({ { u"font-family", u"Sans" }, { u"font-size", u"12px" }, { u"fill", u"#000000" },
        { u"text-decoration", u"underline" } });
    indexer.IndexStyle(a, name);
    EXPECT_EQ(U8(name), "f0");
    EXPECT_EQ(U8(a.AsString()), "text-decoration:underline;");

    TCSSStyleSet b = Set({ { u"font-family", u"Sans" }, { u"font-size", u"12px" }, { u"fill", u"#000000" } });
    indexer.IndexStyle(b, name);
    EXPECT_EQ(U8(name), "f0");
    EXPECT_EQ(U8(b.AsString()), "");

    TCSSStyleSet c = Set({ { u"font-family", u"Sans" }, { u"font-size", u"12px" }, { u"fill", u"#000000" },
        { u"font-weight", u"bold" }, { u"font-style", u"italic" } });
    indexer.IndexStyle(c, name);
    EXPECT_EQ(U8(name), "f1");

    TCSSStyleSet plain = Set({ { u"color", u"red" } });
    name = u"kept?";
    indexer.IndexStyle(plain, name);
    EXPECT_EQ(U8(name), "");
    EXPECT_EQ(plain.Count(), 1);

    const std::string css = U8(indexer.AsString());
    EXPECT_NE(css.find(".f0{font-family: Sans;font-size:12px;fill:#000000;}\r\n"), std::string::npos) << css;
    EXPECT_NE(css.find(".f1{font-family: Sans;font-size:12px;fill:#000000;font-weight:bold;font-style:italic;}\r\n"),
        std::string::npos)
        << css;
    EXPECT_EQ(css.size(), 53u + 88u); // the two rules and nothing else
}
