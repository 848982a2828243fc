/*
 * Checks how a node keeps its attributes: when the list behind them comes into being, how names
 * and values are matched, and how numbers, booleans and dates turn into text and back. Each test
 * builds its own nodes, writes through the setters and reads back through the getters or
 * Attributes(). A node starts without a list, and several cases turn on that state, since reading
 * then gives an empty string. TCaseNode switches to case-sensitive names to show that the
 * receiving node decides how names are matched.
 */
#include <gtest/gtest.h>

#include <functional>

#include "../common/comma_locale.h"
#include "htmlpars/tree/htmlnode.h"
#include "platform/core/datetime.h"
#include "platform/core/exceptions.h"

using qz::THtmlNode;
using qz::TQzNode;

TEST(NodeAttributes, SetAttrMakesTheListOnlyForAValue)
{
    THtmlNode n(u"p");
    n.SetAttr(u"A", u"");
    EXPECT_EQ(n.Attributes(), nullptr);
    EXPECT_FALSE(n.SetAttribute(u"A", u""));
    EXPECT_EQ(n.Attributes(), nullptr);

    n.SetAttr(u"Title", u"t");
    ASSERT_NE(n.Attributes(), nullptr);
    // With a list in place an empty value is stored as an entry, so the count reaches 2; the same
    // call on the fresh node left Attributes() null.
    n.SetAttr(u"A", u"");
    EXPECT_EQ(n.Attributes()->Count(), 2);
    EXPECT_EQ(n.Attributes()->GetName(0), u"a"); // lower-cased, sorted
    EXPECT_TRUE(n.HasAttribute(u"a"));
    EXPECT_EQ(n.GetAttribute(u"TITLE"), u"t");
}

TEST(NodeAttributes, SetAttributeTellsWhetherAnythingChanged)
{
    THtmlNode n(u"p");
    EXPECT_TRUE(n.SetAttribute(u"x", u"1"));
    EXPECT_FALSE(n.SetAttribute(u"x", u"1"));
    EXPECT_TRUE(n.SetAttribute(u"X", u"2"));
    EXPECT_EQ(n.GetAttribute(u"x"), u"2");
    // Adding y with an empty value counts as a change here, because the list exists and y was not
    // in it.
    EXPECT_TRUE(n.SetAttribute(u"y", u""));
    EXPECT_EQ(n.Attributes()->Count(), 2);
}

TEST(NodeAttributes, PresenceAndValueTests)
{
    THtmlNode bare(u"p");
    EXPECT_EQ(bare.GetAttribute(u"title"), u"");
    EXPECT_FALSE(bare.HasAttribute(u"title"));
    // An absent attribute reads as an empty string, so it matches an empty value even though
    // HasAttribute is false.
    EXPECT_TRUE(bare.HasAttributeValue(u"title", u""));
    EXPECT_FALSE(bare.HasAttributeValue(u"title", u"x"));

    THtmlNode n(u"p");
    n.SetAttr(u"title", u"x");
    n.SetAttr(u"empty", u"");
    EXPECT_TRUE(n.HasAttributeValue(u"title", u"x"));
    EXPECT_FALSE(n.HasAttributeValue(u"title", u""));
    EXPECT_TRUE(n.HasAttributeValue(u"empty", u""));
    EXPECT_TRUE(n.HasAttribute(u"empty"));
}

namespace {

// A node with names kept as written.
struct TCaseNode : TQzNode {
    void CreateAttributes() override
    {
        // The base call goes first because the next line works on FAttributes.
        TQzNode::CreateAttributes();
        FAttributes->SetCaseSensitive(true);
    }
};

} // namespace

TEST(NodeAttributes, TheNodeClassChoosesNameCase)
{
    TCaseNode xml;
    xml.SetAttr(u"Name", u"1");
    xml.SetAttr(u"name", u"2");
    EXPECT_EQ(xml.GetAttribute(u"Name"), u"1");
    EXPECT_EQ(xml.GetAttribute(u"name"), u"2");

    // Copies go through SetAttr: into an HTML node the names fold.
    THtmlNode html(u"p");
    html.SetAttr(u"name", u"old");
    // Name and name both fold to name, so one entry remains: old is overwritten and 2 is the value
    // that stays.
    html.CopyAttributesFrom(&xml);
    EXPECT_EQ(html.Attributes()->Count(), 1);
    EXPECT_EQ(html.GetAttribute(u"name"), u"2");
    THtmlNode none(u"p");
    html.CopyAttributesFrom(&none);
    html.CopyAttributesFrom(nullptr);
    EXPECT_EQ(html.Attributes()->Count(), 1);
}

TEST(NodeAttributes, TypedValuesAreWrittenInFixedForms)
{
    // Held until the test ends, so each row is formatted under it; 2.5 must still be written with
    // a point.
    qztest::CommaLocale comma;
    EXPECT_TRUE(comma.Active());
    const plat::TDateTime when = plat::EncodeDate(2024, 1, 31) + plat::EncodeTime(13, 45, 0, 0);
    // The 0.## rows keep at most two decimals and drop trailing zeros: 1.999 rounds to 2 and 3.0
    // becomes 3. SetFloat keeps up to 15 digits instead, as 2.0 / 3 shows.
    struct Case {
        const char* what;
        std::function<void(TQzNode&)> set;
        const char16_t* text;
    } cases[] = {
        { "int", [](TQzNode& n) { n.SetAttrI(u"v", -42); }, u"-42" },
        { "0.## of 2.5", [](TQzNode& n) { n.SetAttrF(u"v", 2.5); }, u"2.5" },
        { "0.## of 3.0", [](TQzNode& n) { n.SetAttrF(u"v", 3.0); }, u"3" },
        { "0.## of 1.999", [](TQzNode& n) { n.SetAttrF(u"v", 1.999); }, u"2" },
        { "0.## of 1234.5", [](TQzNode& n) { n.SetAttrF(u"v", 1234.5); }, u"1234.5" },
        { "general float", [](TQzNode& n) { n.SetFloat(u"v", 0.1); }, u"0.1" },
        { "general float, large", [](TQzNode& n) { n.SetFloat(u"v", 1e20); }, u"1E20" },
        { "general float, 15 digits", [](TQzNode& n) { n.SetFloat(u"v", 2.0 / 3); }, u"0.666666666666667" },
        { "true", [](TQzNode& n) { n.SetAttrB(u"v", true); }, u"1" },
        { "false", [](TQzNode& n) { n.SetAttrB(u"v", false); }, u"0" },
        { "date", [&](TQzNode& n) { n.SetDate(u"v", when); }, u"2024-01-31" },
        { "date-time", [&](TQzNode& n) { n.SetDateTime(u"v", when); }, u"2024-01-31T13:45:00" },
        { "time", [&](TQzNode& n) { n.SetTime(u"v", when); }, u"13:45:00" },
        { "early date", [](TQzNode& n) { n.SetDate(u"v", plat::EncodeDate(987, 6, 5)); }, u"0987-06-05" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        THtmlNode n(u"p");
        c.set(n);
        EXPECT_EQ(n.GetAttribute(u"v"), c.text);
    }
}

TEST(NodeAttributes, TypedValuesReadBack)
{
    THtmlNode n(u"p");
    const plat::TDateTime when = plat::EncodeDate(2024, 1, 31) + plat::EncodeTime(13, 45, 7, 0);
    n.SetDateTime(u"dt", when);
    n.SetDate(u"d", when);
    n.SetTime(u"t", when);
    EXPECT_DOUBLE_EQ(n.GetDateTime(u"dt"), when);
    // SetDate drops the time of day, so the value read back is the bare date, not when.
    EXPECT_DOUBLE_EQ(n.GetDate(u"d"), plat::EncodeDate(2024, 1, 31));
    EXPECT_NEAR(n.GetTime(u"t"), plat::EncodeTime(13, 45, 7, 0), 1e-9);
    EXPECT_EQ(n.GetDate(u"absent"), 0);
    n.SetAttr(u"empty", u"");
    EXPECT_EQ(n.GetDateTime(u"empty"), 0);
    n.SetAttr(u"bad", u"2024-13-01");
    EXPECT_THROW(n.GetDate(u"bad"), plat::EConvertError);

    n.SetAttrI(u"i", 17);
    EXPECT_EQ(n.GetAttrI(u"i"), 17);
    // Integers are stricter than floats and dates: the absent attribute reads as '' and fails to
    // convert, where GetFloat and GetDate return 0.
    try {
        n.GetAttrI(u"absent");
        FAIL() << "an absent attribute is no integer";
    } catch (const plat::EConvertError& e) {
        EXPECT_EQ(e.Message(), u"'' is not a valid integer value");
    }
    n.SetAttr(u"f", u"2.75");
    EXPECT_DOUBLE_EQ(n.GetAttrF(u"f"), 2.75);
    EXPECT_DOUBLE_EQ(n.GetFloat(u"f"), 2.75);
    EXPECT_EQ(n.GetFloat(u"absent"), 0);

    // Matching is exact and case-sensitive: on gives true, while True and yes give false without
    // an error.
    for (auto [text, value] : { std::pair { u"1", true }, { u"true", true }, { u"on", true }, { u"True", false },
             { u"yes", false }, { u"0", false }, { u"", false } }) {
        SCOPED_TRACE(plat::StringToUTF8(text));
        n.SetAttr(u"b", text);
        EXPECT_EQ(n.GetAttrB(u"b"), value);
    }
}

TEST(NodeAttributes, IdClassAndStyle)
{
    THtmlNode n(u"div");
    EXPECT_EQ(n.Id(), u"");
    EXPECT_EQ(n.StyleClass(), u"");
    // Clearing on a node without attributes makes nothing.
    n.SetStyleClass(u"");
    n.SetSelfStyle(u"");
    EXPECT_EQ(n.Attributes(), nullptr);

    n.SetId(u"main");
    n.SetClassName(u"a b");
    n.SetSelfStyle(u"color: red");
    EXPECT_EQ(n.GetAttribute(u"id"), u"main");
    EXPECT_EQ(n.StyleClass(), u"a b");
    EXPECT_EQ(n.ClassName(), u"a b");
    EXPECT_EQ(n.SelfStyle(), u"color: red");

    // Clearing differs by setter: an empty class removes the attribute, while an empty style
    // leaves it present with an empty value.
    n.SetStyleClass(u"");
    EXPECT_FALSE(n.HasAttribute(u"class"));
    n.SetSelfStyle(u"");
    EXPECT_TRUE(n.HasAttribute(u"style"));
    EXPECT_EQ(n.SelfStyle(), u"");
}
