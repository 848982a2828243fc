#include <gtest/gtest.h>

#include <map>

#include "htmlpars/htmlpars.h"

using namespace qz;
using plat::String;
using namespace std::literals;

namespace {

std::string Utf8(plat::StringView s)
{
    return plat::StringToUTF8(s);
}

uint32_t Find(plat::StringView name)
{
    return EntityDictionary().FindEntity(name.data(), int(name.size()));
}

// Case-insensitive order, names equal but for case upper case first.
bool TableOrder(const String& a, const String& b)
{
    const String la = plat::LowerCaseASCII(a), lb = plat::LowerCaseASCII(b);
    return la != lb ? la < lb : a < b;
}

} // namespace

TEST(Entities, TableIsCompleteAndOrdered)
{
    const auto table = HtmlEntities();
    ASSERT_EQ(table.size(), 2125u);
    for (size_t i = 1; i < table.size(); ++i)
        EXPECT_TRUE(TableOrder(table[i - 1].Name, table[i].Name)) << Utf8(table[i].Name);
    // Every name leads to its own entry through the dictionary.
    for (const THtmlEntity& e : table)
        EXPECT_EQ(Find(e.Name), e.Value) << Utf8(e.Name);
    EXPECT_EQ(EntityDictionary().Count(), 2125);
}

TEST(Entities, LookupByName)
{
    struct Case {
        const char16_t* name;
        uint32_t code;
    };
    const Case cases[] = {
        { u"amp", 38 },
        { u"AMP", 38 },
        { u"Amp", 0 }, // names are case-sensitive
        { u"Aacute", 0xC1 },
        { u"aacute", 0xE1 },
        { u"NotEqualTilde", 0x2242 }, // two code points: the first one
        { u"fjlig", u'f' },
        { u"CounterClockwiseContourIntegral", 0x2233 },
        { u"Afr", 0x1D504 },
        { u"amp;", 0 },
        { u"", 0 },
        { u"nosuchname", 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Find(c.name), c.code) << Utf8(c.name);
    // The name is read from a pointer and a length inside longer text.
    const plat::StringView text = u"x &euro; y";
    EXPECT_EQ(EntityDictionary().FindEntity(text.data() + 3, 4), 0x20ACu);
}

TEST(Entities, ReverseTableKeepsTheFirstNamedEntry)
{
    const TQzEntityReverseDictionary& rev = EntityReverseDictionary();
    struct Case {
        char16_t code;
        const char16_t* name; // nullptr: not held
    };
    const Case cases[] = {
        { 0x2122, u"TRADE" }, { 0x2233, u"awconint" }, { 0x2190, u"larr" }, { 0x20AC, u"euro" }, { 0x2260, u"ne" },
        { u'&', nullptr }, // below U+0100
        { 0xE9, nullptr }, { 0x152, nullptr }, // Latin Extended
        { 0x3B1, nullptr }, // Greek
        { 0x5D0, nullptr }, // Hebrew
        { 0x2014, nullptr }, // general punctuation
        { 0x4E2D, nullptr }, // no name at all
    };
    for (const Case& c : cases) {
        const THtmlEntity* e = rev.FindEntity(c.code);
        EXPECT_EQ(e ? e->Name : String(u"-"), c.name ? c.name : u"-") << std::hex << int(c.code);
    }

    // Over the whole table: each named character of the BMP maps to the
    // first entry that has it.
    std::map<uint32_t, const THtmlEntity*> first;
    for (const THtmlEntity& e : HtmlEntities())
        if (!IsUnnamedCharacter(e.Value))
            first.emplace(e.Value, &e);
    for (const auto& [code, e] : first)
        if (code <= 0xFFFF) {
            EXPECT_EQ(rev.FindEntity(char16_t(code)), e) << Utf8(e->Name);
        }
}

TEST(Escaping, CharacterTable)
{
    struct Case {
        plat::StringView text;
        const char16_t* html;
        const char16_t* attr;
        const char16_t* xml;
    };
    const Case cases[] = {
        { u"a<b & c", u"a&lt;b &amp; c", u"a&lt;b &amp; c", u"a&lt;b &amp; c" },
        { u"x>y", u"x&gt;y", u"x&gt;y", u"x&gt;y" },
        { u"\"q\"", u"\"q\"", u"&quot;q&quot;", u"&quot;q&quot;" },
        { u"it's", u"it's", u"it's", u"it's" },
        { u"\t\n\r", u"\t\n\r", u"&#9;&#xA;\r", u"&#9;&#xA;\r" },
        { u"\u0000\u0001\u0008"sv, u"&#0;&#1;&#8;", u"&#0;&#1;&#8;", u"&#0;&#1;&#8;" },
        { u"a\u00A0b", u"a&nbsp;b", u"a&nbsp;b", u"a&#160;b" },
        { u"\u00E9\u03B1\u0152\u2014", u"\u00E9\u03B1\u0152\u2014", u"\u00E9\u03B1\u0152\u2014",
            u"\u00E9\u03B1\u0152\u2014" },
        { u"\u20AC \u2122 \u2260", u"&euro; &TRADE; &ne;", u"\u20AC \u2122 \u2260", u"\u20AC \u2122 \u2260" },
        { u"\U0001F600!", u"&#x01F600;!", u"\U0001F600!", u"\U0001F600!" },
        { u"\U0010FFFF", u"&#x10FFFF;", u"\U0010FFFF", u"\U0010FFFF" },
    };
    for (const Case& c : cases) {
        const String s(c.text);
        EXPECT_EQ(EscapeHTMLText(s), c.html) << Utf8(c.html);
        EXPECT_EQ(EscapeAttributeValue(s), c.attr) << Utf8(c.attr);
        EXPECT_EQ(EscapeXMLAttributeValue(s), c.xml) << Utf8(c.xml);
    }
    EXPECT_EQ(EscapeHTMLText(u""), u"");
    EXPECT_EQ(EscapeAttributeValue(u""), u"");
}

TEST(Escaping, LoneSurrogatesAreCopied)
{
    // Only a whole pair becomes a numeric reference; the unit after a lone
    // high surrogate is escaped on its own, not swallowed.
    const String hiThenLt = String(1, char16_t(0xD83D)) + u"<";
    EXPECT_EQ(EscapeHTMLText(hiThenLt), String(1, char16_t(0xD83D)) + u"&lt;");
    const String hiAtEnd = String(u"a&") + char16_t(0xD83D);
    EXPECT_EQ(EscapeHTMLText(hiAtEnd), String(u"a&amp;") + char16_t(0xD83D));
    const String lowAlone = String(1, char16_t(0xDE00));
    EXPECT_EQ(EscapeHTMLText(lowAlone), lowAlone);
    EXPECT_EQ(HTMLTextExtraLength(hiThenLt), 3);
}

TEST(Escaping, UnchangedTextComesBackWithoutACopy)
{
    String s(100, u'x');
    const char16_t* data = s.data();
    String r = EscapeHTMLText(std::move(s));
    EXPECT_EQ(r.data(), data);
    EXPECT_EQ(r, String(100, u'x'));

    String a(50, u'y');
    data = a.data();
    String ra = EscapeAttributeValue(std::move(a));
    EXPECT_EQ(ra.data(), data);
}

TEST(Escaping, CallerCountedLength)
{
    const String s = u"<a href=\"x\">\u20AC\U0001F600\u00A0</a>\n";
    const String html = EscapeHTMLText(s), attr = EscapeAttributeValue(s), xml = EscapeXMLAttributeValue(s);
    const int htmlExtra = HTMLTextExtraLength(s), attrExtra = AttributeExtraLength(s);
    EXPECT_EQ(int(html.size() - s.size()), htmlExtra);
    EXPECT_EQ(int(attr.size() - s.size()), attrExtra);
    EXPECT_EQ(int(xml.size() - s.size()), attrExtra);
    EXPECT_EQ(EscapeHTMLText(s, htmlExtra), html);
    EXPECT_EQ(EscapeXMLAttributeValue(s, attrExtra), xml);
    // A count of 0 says there is nothing to escape: the text comes back.
    EXPECT_EQ(EscapeHTMLText(s, 0), s);
    // A wrong count never writes outside the result nor changes it.
    for (int extra : { 1, htmlExtra - 1, htmlExtra + 7, 1 << 20 })
        EXPECT_EQ(EscapeHTMLText(s, extra), html) << extra;
    for (int extra : { 2, attrExtra + 3 })
        EXPECT_EQ(EscapeAttributeValue(s, extra), attr) << extra;
}
