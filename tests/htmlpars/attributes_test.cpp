#include <gtest/gtest.h>

#include <vector>

#include "htmlpars/htmlpars.h"

using namespace qz;
using plat::String;

namespace {

std::vector<String> Names(const TQzAttributes& a)
{
    std::vector<String> names;
    for (int i = 0; i < a.Count(); ++i)
        names.push_back(String(a.GetName(i)));
    return names;
}

String Fast(const TQzAttributes& a)
{
    TFastString fs(64);
    a.FastAsString(fs);
    return fs.AsString();
}

std::string FastUTF8(const TQzAttributes& a)
{
    TFastRawString fs(64);
    a.FastAsUTF8String(fs);
    return fs.AsString();
}

} // namespace

TEST(Attributes, CaseHandling)
{
    TQzAttributes html;
    html.SetAttribute(u"ID", u"x");
    EXPECT_EQ(Names(html), std::vector<String> { u"id" });
    EXPECT_EQ(html.GetAttribute(u"Id"), u"x");
    html.SetAttribute(u"iD", u"y"); // the same name: the value changes
    EXPECT_EQ(html.Count(), 1);
    EXPECT_EQ(html.GetAttribute(u"id"), u"y");
    html.Add(u"Data-X", u"Keep Case");
    EXPECT_EQ(html.GetName(0), u"data-x");
    EXPECT_EQ(html.GetValue(0), u"Keep Case");

    TQzAttributes xml(true);
    xml.SetAttribute(u"ID", u"1");
    xml.SetAttribute(u"id", u"2");
    EXPECT_EQ(Names(xml), (std::vector<String> { u"ID", u"id" }));
    EXPECT_EQ(xml.GetAttribute(u"Id"), u"");
    EXPECT_EQ(xml.GetAttribute(u"ID"), u"1");
}

TEST(Attributes, AddIfAbsent)
{
    TQzAttributes html, xml(true);
    for (TQzAttributes* list : { &html, &xml }) {
        EXPECT_TRUE(list->AddIfAbsent(u"b", u"1"));
        EXPECT_TRUE(list->AddIfAbsent(u"ID", u"2"));
        EXPECT_TRUE(list->AddIfAbsent(u"a", u"3"));
        EXPECT_FALSE(list->AddIfAbsent(u"b", u"4"));
    }
    // An HTML list folds the name, and its folded form is a repeat.
    EXPECT_FALSE(html.AddIfAbsent(u"Id", u"5"));
    EXPECT_EQ(Fast(html), u" a=\"3\" b=\"1\" id=\"2\"");
    EXPECT_TRUE(xml.AddIfAbsent(u"Id", u"5"));
    EXPECT_EQ(Fast(xml), u" ID=\"2\" Id=\"5\" a=\"3\" b=\"1\"");
}

TEST(Attributes, SortOrder)
{
    // An HTML list compares first characters folded to lower case and whole
    // names folded to upper case; an XML list compares code units.
    const std::vector<String> input = { u"b", u"aab", u"_x", u"a_b", u"a", u"c", u"B2" };
    TQzAttributes html, xml(true);
    for (const String& n : input) {
        html.Add(n, u"v");
        xml.Add(n, u"v");
    }
    EXPECT_EQ(Names(html), (std::vector<String> { u"_x", u"a", u"aab", u"a_b", u"b", u"b2", u"c" }));
    EXPECT_EQ(Names(xml), (std::vector<String> { u"B2", u"_x", u"a", u"a_b", u"aab", u"b", u"c" }));
    for (const TQzAttributes* list : { &html, &xml })
        for (int i = 0; i < list->Count(); ++i) {
            int index = -1;
            EXPECT_TRUE(list->Find(list->GetName(i), index));
            EXPECT_EQ(index, i);
        }
}

// Short lists answer look-ups by a scan, long ones by the search: at every
// length, in both cases, each name in each spelling (and names that are
// absent, of equal length or not) answers as Find does, repeats with the
// first entry.
TEST(Attributes, LookupsAnswerAsTheSearchAtEveryLength)
{
    const std::vector<String> pool = { u"id",   u"class", u"style", u"href", u"Title", u"data-x", u"lang",
        u"ID", u"rel", u"alt", u"src", u"dir", u"class", u"width" };
    const std::vector<String> asked = { u"Id", u"CLASS", u"stylE", u"hreF", u"title", u"DATA-X", u"rel",
        u"src", u"ids", u"i", u"", u"widtH", u"zzzz", u"id" };
    for (const bool caseSensitive : { false, true })
        for (size_t n = 1; n <= pool.size(); ++n) {
            TQzAttributes a(caseSensitive);
            for (size_t i = 0; i < n; ++i)
                a.Add(pool[i], plat::IntToStr(int(i)));
            SCOPED_TRACE(std::to_string(n) + (caseSensitive ? " case-sensitive" : ""));
            for (const String& name : asked) {
                int at = -1;
                const int expected = a.Find(name, at) ? at : -1;
                EXPECT_EQ(a.Indexof(name), expected) << plat::StringToUTF8(name);
                EXPECT_EQ(a.GetAttribute(name), expected >= 0 ? a.GetValue(expected) : String());
            }
        }
}

TEST(Attributes, FindInsertAndRemove)
{
    TQzAttributes a;
    int index = 7;
    EXPECT_FALSE(a.Find(u"a", index));
    EXPECT_EQ(index, 0);
    a.Add(u"b", u"1");
    a.Add(u"d", u"2");
    EXPECT_FALSE(a.Find(u"c", index));
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(a.Find(u"", index)); // an empty name is never found
    EXPECT_EQ(index, 0);
    EXPECT_EQ(a.Indexof(u"d"), 1);
    EXPECT_EQ(a.Indexof(u"z"), -1);

    // Add does not look for the name: two entries, lookups find the first.
    a.Add(u"b", u"3");
    EXPECT_EQ(a.Count(), 3);
    EXPECT_TRUE(a.Find(u"b", index));
    EXPECT_EQ(index, 0);
    EXPECT_EQ(a.GetAttribute(u"b"), a.GetValue(0));
    a.ClearAttr(u"b");
    EXPECT_EQ(Names(a), (std::vector<String> { u"b", u"d" }));
    a.ClearAttr(u"nothing");
    EXPECT_EQ(a.Count(), 2);
    a.SetValue(1, u"9");
    a.GetItem(0).Value = String(u"8");
    EXPECT_EQ(a.AsString(), u"b=\"8\" d=\"9\"");
}

TEST(Attributes, ClearReusesStorageAndForgets)
{
    TQzAttributes a;
    a.Add(u"x", u"1");
    a.Add(u"y", u"2");
    a.Add(u"z", u"3");
    a.Clear();
    EXPECT_EQ(a.Count(), 0);
    EXPECT_EQ(a.GetAttribute(u"x"), u"");
    EXPECT_EQ(a.AsString(), u"");
    a.Add(u"w", u"4");
    a.SetAttribute(u"a", u"5");
    EXPECT_EQ(Names(a), (std::vector<String> { u"a", u"w" }));
    EXPECT_EQ(a.GetAttribute(u"y"), u"");
    EXPECT_EQ(a.AsString(), u"a=\"5\" w=\"4\"");
}

TEST(Attributes, WritingOut)
{
    TQzAttributes html;
    html.Add(u"href", u"x");
    html.Add(u"checked", u"checked");
    EXPECT_EQ(html.AsString(), u"checked=\"checked\" href=\"x\"");
    EXPECT_EQ(Fast(html), u" checked href=\"x\"");
    EXPECT_EQ(FastUTF8(html), " checked=\"checked\" href=\"x\"");

    TQzAttributes xml(true);
    xml.Add(u"checked", u"checked");
    EXPECT_EQ(Fast(xml), u" checked=\"checked\"");

    // Values are escaped for the list's kind of output.
    const String value = u"a\nb\u00A0\"<\u20AC";
    TQzAttributes h, x(true);
    h.Add(u"t", value);
    x.Add(u"t", value);
    EXPECT_EQ(Fast(h), u" t=\"a&#xA;b&nbsp;&quot;&lt;\u20AC\"");
    EXPECT_EQ(Fast(x), u" t=\"a&#xA;b&#160;&quot;&lt;\u20AC\"");
    EXPECT_EQ(FastUTF8(h), " t=\"a&#xA;b&nbsp;&quot;&lt;\xE2\x82\xAC\"");
    EXPECT_EQ(FastUTF8(x), " t=\"a&#xA;b&#160;&quot;&lt;\xE2\x82\xAC\"");
    EXPECT_EQ(h.AsString(), u"t=\"a&#xA;b&nbsp;&quot;&lt;\u20AC\"");
    EXPECT_EQ(x.AsString(), u"t=\"a&#xA;b&nbsp;&quot;&lt;\u20AC\""); // always the HTML form

    TQzAttributes none;
    EXPECT_EQ(Fast(none), u"");
    EXPECT_EQ(FastUTF8(none), "");
}

// Names are held in place up to kInline code units, past that in a buffer
// of their own or, shared, where they stand: every form must read, copy,
// move and fold alike, and a shared text must stay the caller's.
TEST(Attributes, NameForms)
{
    const String kept = u"aMemberNameOfSeveralWords"; // stands for a shared record's text
    for (const size_t length : { size_t(0), size_t(1), TQzAttrName::kInline, TQzAttrName::kInline + 1, size_t(40) }) {
        const String text = (String(u"Ab") + String(40, u'c')).substr(0, length);
        TQzAttrName name(text);
        EXPECT_EQ(name, text) << length;
        TQzAttrName copy(name), moved(std::move(copy));
        EXPECT_EQ(moved, text) << length;
        copy = moved;
        copy.Assign(copy.View().substr(length / 2)); // from its own text
        EXPECT_EQ(copy, text.substr(length / 2)) << length;
        moved.LowerASCII();
        EXPECT_EQ(moved, plat::LowerCaseASCII(text)) << length;
        EXPECT_EQ(name, text) << "the copies are apart";

        TQzAttrName shared;
        shared.Share(plat::StringView(kept).substr(0, length));
        EXPECT_EQ(shared, kept.substr(0, length));
        EXPECT_EQ(shared.data() == kept.data(), length > TQzAttrName::kInline) << length;
        const TQzAttrName second = shared;
        EXPECT_EQ(second, shared);
        EXPECT_EQ(second.data() == kept.data(), length > TQzAttrName::kInline) << "a copy shares too";
        shared.LowerASCII();
        EXPECT_EQ(shared, plat::LowerCaseASCII(kept.substr(0, length)));
        EXPECT_EQ(kept, u"aMemberNameOfSeveralWords") << "the shared text is never written";
    }

    // Lists take names of every form and copy them as they are.
    TQzAttributes xml(true), html;
    TQzAttrName shared;
    shared.Share(kept);
    xml.Add(shared, u"1");
    xml.Add(String(u"z"), u"2");
    html.Add(xml.GetItem(0).Name, u"1");
    EXPECT_EQ(xml.GetName(0).data(), kept.data());
    EXPECT_EQ(Names(xml), (std::vector<String> { kept, u"z" }));
    EXPECT_EQ(Names(html), (std::vector<String> { plat::LowerCaseASCII(kept) }));
    EXPECT_EQ(xml.GetAttribute(u"aMemberNameOfSeveralWords"), u"1");
}
