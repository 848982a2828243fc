#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "htmlpars/json/jsontokenizer.h"
#include "qzxml/qzxml.h"
#include "xmllint.h"

namespace {

using plat::String;
using qz::TQzXMLNode;

std::string Utf8(const String& s)
{
    return plat::StringToUTF8(s);
}

std::string FromJSON(const char* json)
{
    return Utf8(TQzXMLNode::CreatefromJSON(plat::U(json))->Code());
}

TEST(XMLFromJSON, Mapping)
{
    const struct {
        const char* json;
        const char* xml;
    } cases[] = {
        { R"({"a": 1, "b": [true, "x"], "c": {}})",
            R"(<object a="1"><b><value>true</value><value>x</value></b><c/></object>)" },
        { "[1, 2.50]", "<array><value>1</value><value>2.50</value></array>" },
        { R"([[], {"k": null}, [3]])", R"(<array><array/><object k="null"/><array><value>3</value></array></array>)" },
        // null and "null" read the same; a repeated name keeps the last value.
        { R"({"n": null, "s": "null", "r": 1, "r": 2})", R"(<object n="null" r="2" s="null"/>)" },
        // The members of an object inside another are its own.
        { R"({"z": 1, "o": {"b": 2, "z": 3}, "c": 4, "z": 5})", R"(<object c="4" z="5"><o b="2" z="3"/></object>)" },
        { R"({"o": {"e": "", "q": "a\"<b"}})", R"(<object><o e="" q="a&quot;&lt;b"/></object>)" },
        { R"({bare: ident})", R"(<object bare="ident"/>)" },
        // Records of one shape in other orders, with a repeated name, with
        // other names of that count, and an object of another count between.
        { R"([{"b": 1, "a": 2}, {"a": 3, "b": 4}, {"b": 5, "a": 6, "a": 7}, {"b": 8, "c": 9},)"
          R"( {"a": 0, "o": {"x": 1}, "b": 1}, {"b": 2, "a": 1}, {"ba": 1, "ab": 2}])",
            R"(<array><object a="2" b="1"/><object a="3" b="4"/><object a="7" b="5"/><object b="8" c="9"/>)"
            R"(<object a="0" b="1"><o x="1"/></object><object a="1" b="2"/><object ab="2" ba="1"/></array>)" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(FromJSON(c.json), c.xml) << c.json;

    std::unique_ptr<TQzXMLNode> n = TQzXMLNode::CreatefromJSON(u"{\"b\": [1], \"c\": {}}");
    EXPECT_FALSE(n->IsArray);
    EXPECT_TRUE(n->NodebyName(u"b")->IsArray);
    EXPECT_FALSE(n->NodebyName(u"c")->IsArray);

    std::unique_ptr<TQzXMLNode> s = TQzXMLNode::CreatefromJSON(u"\"top\"");
    EXPECT_EQ(s->Tag(), u"");
    EXPECT_EQ(s->Value(), u"top");
}

TEST(XMLFromJSON, Errors)
{
    const struct {
        const char* json;
        const char* message;
    } cases[] = {
        { "", "JSON is empty" },
        { "  \n ", "JSON is empty" },
        { R"({"a": 1,})", "Name/Value expected after comma" },
        { "[1,]", "Incorrect JSON, token expected." },
        { "[1, 2", "Incorrect JSON, token expected." },
        { "[1] 2", "JSON is not terminated properly" },
        { R"({"a" 1})", "Name expected" },
    };
    for (const auto& c : cases) {
        try {
            TQzXMLNode::CreatefromJSON(plat::U(c.json));
            ADD_FAILURE() << c.json << ": nothing raised";
        } catch (const qz::EQzJSONParserException& e) {
            EXPECT_EQ(Utf8(e.Message()), c.message) << c.json;
        }
    }
    const auto nested = [](int depth) { return String(size_t(depth), u'[') + String(size_t(depth), u']'); };
    EXPECT_NO_THROW(TQzXMLNode::CreatefromJSON(nested(1025)));
    EXPECT_THROW(TQzXMLNode::CreatefromJSON(nested(1026)), qz::EQzJSONParserException);
}

TEST(XMLFromJSON, MemberNamesBecomeXMLNames)
{
    const char* json = R"({"first name": 1, "1st": 2, "a/b": {"c": 3}, "": 4, "_x0041_": 5, "x:y": [6],
        "ok-name.2": 7, "\u00e9t\u00e9": 8, "<&>": {},
        "xmlns": "http://www.w3.org/2000/xmlns/", "xmlns:p": 9})";
    std::unique_ptr<TQzXMLNode> n = TQzXMLNode::CreatefromJSON(plat::U(json));
    EXPECT_EQ(n->GetAttribute(u"first_x0020_name"), u"1");
    EXPECT_EQ(n->GetAttribute(u"ok-name.2"), u"7");
    EXPECT_EQ(n->GetAttribute(u"\u00E9t\u00E9"), u"8");
    // "a/b" is one member, not a chain of elements.
    ASSERT_NE(n->NodebyName(u"a_x002F_b"), nullptr);
    EXPECT_EQ(n->NodebyName(u"a_x002F_b")->GetAttribute(u"c"), u"3");

    std::vector<String> names;
    for (int i = 0; i < n->Attributes()->Count(); ++i)
        names.push_back(String(n->Attributes()->GetName(i)));
    for (int i = 0; i < n->Count(); ++i)
        names.push_back(n->GetNode(i)->Tag());
    std::vector<String> decoded;
    for (const String& name : names) {
        EXPECT_TRUE(qz::IsXMLName(name)) << Utf8(name);
        decoded.push_back(qz::DecodeXMLName(name));
    }
    std::sort(decoded.begin(), decoded.end());
    // A member named xmlns declares no namespace.
    EXPECT_FALSE(n->HasAttribute(u"xmlns"));
    const std::vector<String> members = { u"", u"1st", u"<&>", u"_x0041_", u"a/b", u"first name", u"ok-name.2", u"x:y",
        u"xmlns", u"xmlns:p", u"\u00E9t\u00E9" };
    EXPECT_EQ(decoded, members);

    xmltest::TXmllint lint;
    if (!lint.Available())
        GTEST_SKIP() << "xmllint is not installed";
    std::string errors;
    EXPECT_TRUE(lint.WellFormed(n->UTF8Code(true), errors)) << errors << "\n" << n->UTF8Code(true);
}

// Container tags are made once per member name that repeats: names that come
// back, names that need encoding and names that share a slot with others
// (far more names than the builder keeps) must each give the tag, hash and
// tag-table entry that naming a node directly gives.
TEST(XMLFromJSON, RepeatedMemberNamesKeepTheirTags)
{
    std::string json = "[";
    std::vector<String> expected;
    const char* names[] = { "div", "table", "a b", "Item", "li" };
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < 150; ++i) {
            const std::string name = std::string(names[i % 5]) + (i < 5 ? "" : std::to_string(i));
            json += std::string(json.size() > 1 ? "," : "") + "{\"" + name + "\": {}, \"" + name + "\": []}";
            expected.push_back(qz::EncodeXMLName(plat::U(name.c_str())));
        }
    json += "]";
    std::unique_ptr<TQzXMLNode> root = TQzXMLNode::CreatefromJSON(plat::U(json.c_str()));
    ASSERT_EQ(root->Count(), int(expected.size()));
    for (int i = 0; i < root->Count(); ++i) {
        TQzXMLNode* object = root->GetNode(i);
        ASSERT_EQ(object->Count(), 2);
        for (int k = 0; k < 2; ++k) {
            const TQzXMLNode* member = object->GetNode(k);
            qz::TQzNode direct;
            direct.SetTag(expected[size_t(i)]);
            EXPECT_EQ(member->Tag(), expected[size_t(i)]);
            EXPECT_EQ(member->TagHash(), direct.TagHash()) << Utf8(member->Tag());
            EXPECT_EQ(member->TagBits(), direct.TagBits()) << Utf8(member->Tag());
            EXPECT_EQ(member->IsArray, k == 1);
        }
    }
    EXPECT_NE(root->GetNode(0)->GetNode(0)->TagBits(), root->GetNode(3)->GetNode(0)->TagBits()) << "div and Item";
}

// The names a thread keeps are stored one after another in blocks: names of
// every length, from one character to longer than any block, and enough of
// them to fill several, must each come back as their own tag and attribute
// name, in the import that first meets them and in the next one, which
// finds them kept.
TEST(XMLFromUTF8JSON, KeptNamesOfEveryLengthComeBackWhole)
{
    std::vector<std::string> names;
    for (size_t length : { 1, 7, 8, 9, 16, 17, 300, 16383, 16384, 16385, 40000 })
        names.push_back(std::string(length - 1, 'n') + char('a' + names.size()));
    for (int i = 0; i < 3000; ++i)
        names.push_back("Member" + std::to_string(i) + (i % 3 ? "Request" : ""));
    std::string json = "[";
    for (size_t i = 0; i < names.size(); ++i)
        json += std::string(i ? "," : "") + "{\"" + names[i] + "\": {}, \"" + names[i] + "\": [], \"" + names[i] + "\": 1, \""
            + names[i] + "\": 2}";
    json += "]";
    std::thread([&] {
        for (int round = 0; round < 2; ++round) {
            const std::unique_ptr<TQzXMLNode> root = TQzXMLNode::CreatefromUTF8JSON(json);
            ASSERT_EQ(root->Count(), int(names.size()));
            for (size_t i = 0; i < names.size(); ++i) {
                const String name = plat::U(names[i]);
                const TQzXMLNode* object = root->GetNode(int(i));
                ASSERT_EQ(object->Count(), 2);
                EXPECT_TRUE(object->GetNode(0)->Tag() == name && object->GetNode(1)->Tag() == name)
                    << "round " << round << ", name " << i;
                ASSERT_TRUE(object->Attributes() && object->Attributes()->Count() == 1);
                EXPECT_TRUE(object->Attributes()->GetName(0) == plat::StringView(name))
                    << "round " << round << ", name " << i;
            }
        }
    }).join();
}

// Names of one length that share their first and last four characters, as
// the members of a service description do ("DescribeHostsRequest"), in two
// documents read in turn (the second finds them kept from the first), as
// containers and as scalars: each keeps its own name.
TEST(XMLFromUTF8JSON, NamesOfOneLengthAndEndsKeepTheirOwn)
{
    std::vector<std::string> names;
    for (char a = 'a'; a <= 'z'; ++a)
        for (char b = 'a'; b <= 'z'; b += 5)
            names.push_back(std::string("Desc") + a + b + "Request");
    for (int round = 0; round < 2; ++round) {
        std::string json = "{";
        for (size_t i = 0; i < names.size(); ++i) {
            const std::string& name = names[round ? names.size() - 1 - i : i];
            json += std::string(i ? "," : "") + "\"" + name + "\": {\"" + name + "\": 1}";
        }
        json += "}";
        const std::unique_ptr<TQzXMLNode> root = TQzXMLNode::CreatefromUTF8JSON(json);
        ASSERT_EQ(root->Count(), int(names.size()));
        for (int i = 0; i < root->Count(); ++i) {
            const String name = plat::U(names[round ? names.size() - 1 - size_t(i) : size_t(i)].c_str());
            const qz::TQzNode* member = root->GetNode(i);
            EXPECT_EQ(member->Tag(), name);
            ASSERT_TRUE(member->Attributes());
            EXPECT_EQ(member->Attributes()->GetName(0), plat::StringView(name));
        }
    }
}

// What a reading gives, to compare the UTF-8 entry with the decoded one:
// every node with its tag, array flag, content and attributes as stored,
// or the error with its place.
std::string Outcome(const std::function<std::unique_ptr<TQzXMLNode>()>& Read)
{
    try {
        const std::unique_ptr<TQzXMLNode> root = Read();
        String dump;
        const auto add = [&](const qz::TQzNode* n) {
            dump += u"<" + n->Tag() + (static_cast<const TQzXMLNode*>(n)->IsArray ? u" []" : u"");
            if (const qz::TQzAttributes* a = n->Attributes())
                for (int i = 0; i < a->Count(); ++i)
                    dump += u" " + String(a->GetName(i)) + u"=" + a->GetValue(i);
            dump += u">" + n->Content() + u"|" + plat::IntToStr(n->Count());
        };
        add(root.get());
        qz::WalkBelow(root.get(), [&](qz::TQzNode* n) {
            add(n);
            return qz::TQzWalkStep::Descend;
        });
        // Lone surrogates stand as their numbers, not as U+FFFD.
        std::string out;
        for (const char16_t c : dump)
            out += c < 0x80 ? std::string(1, char(c)) : "\\u" + std::to_string(unsigned(c));
        return out;
    } catch (const qz::EQzJSONParserException& e) {
        return "error " + Utf8(e.Message()) + " at " + std::to_string(e.Position()) + ", line "
            + std::to_string(e.Line());
    }
}

// Both entries on the same bytes, the UTF-8 one over a copy of their exact
// size, so that under AddressSanitizer a read past the text shows.
void ExpectSameReading(std::string_view Bytes)
{
    const std::unique_ptr<char[]> copy(new char[Bytes.size() + 1]);
    std::memcpy(copy.get(), Bytes.data(), Bytes.size());
    const std::string_view exact(copy.get(), Bytes.size());
    EXPECT_EQ(Outcome([&] { return TQzXMLNode::CreatefromUTF8JSON(exact); }), Outcome([&] {
        return TQzXMLNode::CreatefromJSON(plat::UTF8ToString(Bytes));
    })) << Bytes;
}

TEST(XMLFromUTF8JSON, ReadsAsTheDecodedText)
{
    const char* cases[] = {
        R"({"a": 1, "b": [true, "x"], "c": {}})",
        R"([[], {"k": null}, [3], -0.5e3, 1E+2, 0, "", ''])",
        R"({"n": null, "s": "null", "r": 1, "r": 2, 'q': 'it"s', "p": "it's"})",
        R"({bare: ident, _u-1: trueish, "v": True})",
        // A name with an escape before a value with one, and a bare value
        // after a name: each keeps its own text.
        R"({"n\u00e9": "v\n", "\u0041b": x, "\u0041b": {"\u0042": y}, k: "\t"})",
        R"({true: 1})",
        R"({"e": "\"\\\/\b\f\n\r\t\u00e9\u00E9\ud83d\ude00\x41\u0000"})",
        R"({"e": "\u12"})",
        R"({"e": "\q"})",
        R"({"e": "\x4"})",
        R"(["\x4)",
        R"(["\u00e)",
        "[\"a\\",
        "\"caf\xC3\xA9 \xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80\"",
        "{\"\xC3\xA9t\xC3\xA9\": {\"\xE4\xB8\xAD\": [\"\xF0\x9F\x98\x80\"]}}",
        // Bytes that are no UTF-8: a continuation byte alone, a sequence cut
        // by the quote, an overlong form, a surrogate, beyond U+10FFFF, a
        // byte that starts nothing.
        "[\"a\x80z\"]",
        "[\"a\xC3\"]",
        "[\"\xC0\xAF\"]",
        "[\"\xED\xA0\x80\"]",
        "[\"\xF4\x90\x80\x80\"]",
        "[\"\xFF\"]",
        "[\"\xE4\xB8\"]",
        // Beyond ASCII outside strings: a byte order mark, a name and
        // values of bare identifiers (U+00E9 ends one, U+4E2D goes on).
        "\xEF\xBB\xBF{}",
        "{n\xC3\xA9: 1}",
        "{a: x\xC3\xA9}",
        "{a: x\xE4\xB8\xAD}",
        "[1, \xC3\xA9]",
        // Control characters: one after a blank is skipped with it, one
        // alone is a token, one in a string an error.
        "[1,\n\x01 2]",
        "[1,\x01 2]",
        "\x01\x02 [1]",
        "[\"a\tb\"]",
        "[1] \x01",
        "[1]\x01",
        // Numbers.
        "[01]",
        "[1.]",
        "[.5]",
        "[-]",
        "[1e]",
        "[1e+]",
        "[1ex]",
        "[1.5.3]",
        "[-0]",
        "[2e5, 2E-5, 1e+1]",
        "1",
        "-",
        // Structure.
        "",
        "   ",
        "[",
        "{",
        "[1,]",
        "[1 2]",
        "{\"a\":1,}",
        "{\"a\" 1}",
        "{\"a\":}",
        "{\"a\":,}",
        "[1] 2",
        "[1]  ",
        "{,}",
        "[,]",
        "]",
        "}",
        ":",
        "true",
        "null x",
        "ident",
        "{\"a\": [}",
        "[{]",
        "{'a':1 , 'b' : [ 1 , 2 ] }",
    };
    for (const char* c : cases)
        ExpectSameReading(c);

    const auto nested = [](size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    ExpectSameReading(nested(1025));
    ExpectSameReading(nested(1026));
}

// The reader scans strings in blocks of 16 bytes: an escape, a character
// beyond ASCII, a broken byte, a control character or the missing end of
// the string must be found wherever it stands in the block.
TEST(XMLFromUTF8JSON, StringsAtEveryBlockPosition)
{
    const char* marks[]
        = { "\\n", "\\\"", "\\u4e2d", "\xC3\xA9", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80", "\x80", "\x01", "'", "\xC3" };
    for (const char* mark : marks)
        for (size_t at = 0; at < 40; ++at) {
            const std::string text = std::string(at, 'a') + mark + std::string(40 - at, 'b');
            ExpectSameReading("{\"k\": \"" + text + "\", \"" + text + "\": [\"" + text + "\"]}");
            // Cut inside the string, so that it has no end.
            ExpectSameReading("[\"" + text.substr(0, at + 1));
        }
}

// Runs of blanks of every length up to past two blocks, between every pair
// of tokens, ending in what stops them (a token, a control character taken
// into the run, a byte beyond ASCII that is no token, the end of the text).
TEST(XMLFromUTF8JSON, BlankRunsOfEveryLengthReadAsTheDecodedText)
{
    const char* runs[] = { " ", "\n", "\t\r", "\n\x01", "\x01" };
    for (const char* start : runs)
        for (size_t n = 0; n < 40; ++n) {
            const std::string blank = std::string(start) + std::string(n, n % 3 ? ' ' : '\n');
            const std::string pad = blank + (n % 5 == 4 ? "\x02" : "");
            ExpectSameReading("{" + pad + "\"a\"" + pad + ":" + pad + "[" + pad + "1" + pad + "," + pad + "{}" + pad + "]"
                + pad + "}" + pad);
            // A number after the run: a run that went a byte too far would
            // still read, as another number (where a fault is met, the
            // decoded reading takes over and hides it).
            ExpectSameReading("[" + pad + "12]");
            ExpectSameReading("{\"a\":" + pad + "34}");
            ExpectSameReading("[1," + blank + "\xC3\xA9]");
            ExpectSameReading("[1" + blank);
        }
}

// Every cut of a document through all its token kinds reads or fails as the
// decoded text does.
TEST(XMLFromUTF8JSON, EveryPrefixReadsAsTheDecodedText)
{
    const std::string doc = "{\"s\":\"a\\u00e9\\ud83d\\ude00\\n\\x41' caf\xC3\xA9 \xF0\x9F\x98\x80\", 'q':'x', "
                            "n:-12.5e-3, \"t\":[true,false,null,0,[{}], \"\xE4\xB8\xAD\"], k: v,"
                            "\"long\":\"0123456789abcdefghij\", \"o\": {\"a\": {}}}";
    for (size_t n = 0; n <= doc.size(); ++n)
        ExpectSameReading(doc.substr(0, n));
}

// The UTF-8 reading expects each object to have the members that the last
// object at its place had (in an array, or as the same member of such
// objects), and puts their scalars straight into their sorted places.
// Records that keep, lose, gain, reorder, rename or retype members, repeat
// a name, or write one otherwise (escaped, bare, in single quotes, beyond
// ASCII, needing encoding) read as the decoded text does, which expects
// nothing; so do maps, whose entries each have names of their own, and
// objects too large to be learnt.
TEST(XMLFromUTF8JSON, ObjectsOfChangingShapesReadAsTheDecodedText)
{
    const std::string base = R"("id": 7, "name": "x", "aVeryLongMemberNameForSharing": "v", )"
                             R"("tags": ["a", {"t": 1}], "size": {"w": 1, "h": 2}, "z": true)";
    const std::vector<std::string> variants = {
        R"("id": 7, "aVeryLongMemberNameForSharing": "v", "tags": [], "size": {"w": 1, "h": 2}, "z": true)",
        R"("name": "x", "id": 7, "aVeryLongMemberNameForSharing": "v", "tags": [], "size": {"h": 2, "w": 1}, "z": 0)",
        base + R"(, "extra": 1)",
        R"("id": 7, "name": {"first": "a"}, "aVeryLongMemberNameForSharing": "v", "tags": [], "size": {}, "z": 1)",
        R"("id": 7, "name": ["a"], "aVeryLongMemberNameForSharing": "v", "tags": {}, "size": [1], "z": 1)",
        R"("id": 7, "name": "x", "id": 8, "aVeryLongMemberNameForSharing": "v", "tags": [], "size": {}, "z": 1)",
        R"("id": 7, "n\u0061me": "x", "aVeryLongMemberNameForSharing": "v", "tags": [], "size": {}, "z": 1)",
        R"(id: 7, name: "x", aVeryLongMemberNameForSharing: v, tags: [], size: {w: 1, h: 2}, z: true)",
        R"('id': 7, 'name': 'x', 'aVeryLongMemberNameForSharing': 'v', 'tags': [], 'size': {'w': 1}, 'z': 1)",
        R"("id": 7, "nbme": "x", "aVeryLongMemberNameForSharing": "v", "tags": [], "size": {"w": "1"}, "z": 1)",
        "\"id\": 7, \"n\xC3\xA4me\": \"x\", \"a b\": \"v\", \"xmlns\": 1, \"_x\": 2, \"size\": {\"w\": 1}",
        R"("id": 7, "name": "x", "aVeryLongMemberNameForSharing": "v")",
        R"("id": 7)",
        "",
        base + R"(, "children": [{"id": 1, "name": "a"}, {"id": 2, "name": "b"}, {"name": "c", "id": 3}])",
    };
    std::string json = "[";
    const auto add = [&](const std::string& members) {
        json += std::string(json.size() > 1 ? ", " : "") + "{" + members + "}";
    };
    for (const std::string& v : variants)
        for (const std::string& members : { base, base, v, v, base, v, v, v })
            add(members);
    json += "]";
    ExpectSameReading(json);

    // A map of entries with names of their own, whose values change shape
    // now and then, read again and again; an object too large to be learnt,
    // repeated.
    std::string map = "{";
    for (int i = 0; i < 60; ++i)
        map += (i ? ", \"key" : "\"key") + std::to_string(i) + "\": {\"shape\": \"S" + std::to_string(i) + "\""
            + (i % 7 == 3 ? ", \"doc\": \"d\"" : "") + (i % 11 == 5 ? ", \"more\": {\"k\": []}" : "") + "}";
    map += "}";
    std::string large = "{";
    for (int i = 0; i < 100; ++i)
        large += (i ? ", \"m" : "\"m") + std::to_string(i) + "\": " + std::to_string(i);
    large += "}";
    ExpectSameReading("[" + map + ", " + map + ", " + large + ", " + large + ", " + map + "]");

    // An object of few members after one of many, then one of many others:
    // the places past the few hold other names, kinds and values below.
    const std::string many = R"({"a": 1, "b": {"c": 2}, "d": [3], "e": "x", "f": {"g": [{"h": 4}]}})";
    const std::string few = R"({"a": 1})";
    const std::string others = R"({"a": 1, "f": [5], "b": "y", "d": {"c": [6]}, "e": {"g": {"h": 7}}, "i": 8})";
    ExpectSameReading("[" + many + "," + many + "," + few + "," + others + "," + others + "," + few + "," + many + "]");

    // Records that leave out their last members, whose scalars then close
    // up in name order, or that leave out most of them.
    const std::string full = R"({"b": 1, "z": "2", "o": {"k": 1}, "m": 3, "a": [4]})";
    const std::string shorter = R"({"b": 5, "z": "6", "o": {"k": 7}})";
    const std::string shortest = R"({"b": 8})";
    ExpectSameReading("[" + full + "," + full + "," + shorter + "," + full + "," + shorter + "," + shorter + ","
        + shortest + "," + full + "," + R"({"b": 9, "z": "x", "o": {}, "m": 0, "a": [], "y": 1})" + "," + shorter
        + "]");
}

// Past the name cache's bound, with the process's shared records all taken,
// a container's name gets a record for that one use: objects of one shape
// after that must not keep it for the next object (AddressSanitizer shows
// a record read after it went).
TEST(XMLFromUTF8JSON, ContainerNamesPastEveryBoundReadAsTheDecodedText)
{
    std::string json = R"({"fill": {)";
    for (int i = 0; i < 200000; ++i)
        json += (i ? ",\"n" : "\"n") + std::to_string(i) + "\":{}";
    json += R"(}, "list": [)";
    for (int i = 0; i < 4; ++i)
        json += std::string(i ? "," : "") + R"({"late one": {"k": 1}, "late two": [2], "s": "x"})";
    json += "]}";
    std::thread([&] { ExpectSameReading(json); }).join();
}

// The imports of one thread share what they learnt of member names: each
// reads as it does on a thread that imported nothing before, also after a
// vocabulary larger than a thread keeps, and the trees of earlier imports
// keep their names.
TEST(XMLFromUTF8JSON, ImportsInTurnReadAsAlone)
{
    std::string large = "{";
    for (int i = 0; i < 12000; ++i)
        large += std::string(i ? "," : "") + "\"shape" + std::to_string(i) + "\":{\"member " + std::to_string(i % 7)
            + "\":\"x\",\"id\":" + std::to_string(i) + "}";
    large += "}";
    const std::vector<std::string> documents = {
        R"({"Shapes":{"Alpha":{"type":"string"},"Beta gamma":{"type":"list","member":{"shape":"Alpha"}}},"xmlns":[1]})",
        R"({"Beta gamma":{"Alpha":"v","type":"x"},"Shapes":[{"_x41":2,"Alpha":{}}],"Alpha":"once"})",
        large,
        R"({"Shapes":{"Alpha":{"type":"string"},"Beta gamma":{"type":"list","member":{"shape":"Alpha"}}},"xmlns":[1]})",
    };
    const auto read = [](const std::string& Bytes) {
        return Outcome([&] { return TQzXMLNode::CreatefromUTF8JSON(Bytes); });
    };
    std::vector<std::string> alone;
    for (const std::string& d : documents)
        std::thread([&] { alone.push_back(read(d)); }).join();
    const std::unique_ptr<TQzXMLNode> first = TQzXMLNode::CreatefromUTF8JSON(documents[1]);
    const std::string firstOutcome = read(documents[1]);
    for (int round = 0; round < 2; ++round)
        for (size_t i = 0; i < documents.size(); ++i)
            EXPECT_EQ(read(documents[i]), alone[i]) << "round " << round << ", document " << i;
    EXPECT_EQ(Outcome([&] { return TQzXMLNode::CreatefromUTF8JSON(documents[1]); }), firstOutcome);
    EXPECT_EQ(first->GetNode(0)->Tag(), u"Beta_x0020_gamma");
    EXPECT_EQ(first->GetNode(0)->GetAttribute(u"Alpha"), u"v");
}

TEST(XMLNames, EncodingRoundTrips)
{
    const String lone = String(u"a") + char16_t(0xDC00);
    for (const String& s : { String(u"plain"), String(u"_x_"), String(u"\U0001F600x"), String(u"\U000F0000"),
             String(u"-lead"), String(u"tab\there"), lone }) {
        const String e = qz::EncodeXMLName(s);
        EXPECT_TRUE(qz::IsXMLName(e)) << Utf8(e);
        EXPECT_EQ(qz::DecodeXMLName(e), s) << Utf8(e);
    }
    EXPECT_EQ(qz::EncodeXMLName(u"plain"), u"plain");
    EXPECT_EQ(qz::EncodeXMLName(u"-lead"), u"_x002D_lead");
}

} // namespace

// Scalar member names go through the import's name cache: seen once, seen
// again (then kept), long enough to be shared, needing encoding, sharing
// their cache key with another name (same length, same first and last four
// units), met first as a scalar and then as a container, and among enough
// names seen once to make the cache grow. Every object must still list each
// distinct name once, in order, with the last value written.
TEST(XMLFromJSON, ScalarMemberNamesKeepTheirText)
{
    const std::vector<std::string> vocabulary = { "id", "aVeryLongMemberName", "a b c d e f g h", "abcdXXXXXXwxyz",
        "abcdYYYYYYwxyz", "abcd_long_one_1_wxyz", "abcd_long_two_2_wxyz", "xmlns", "both" };
    std::string json = "[";
    std::vector<std::map<String, String>> expected;
    for (int i = 0; i < 300; ++i) {
        std::map<String, String> members;
        std::string object;
        auto add = [&](const std::string& name, const std::string& value) {
            object += std::string(object.empty() ? "" : ",") + "\"" + name + "\":\"" + value + "\"";
            members[qz::EncodeXMLName(plat::U(name.c_str()))] = plat::U(value.c_str());
        };
        for (size_t k = 0; k < vocabulary.size(); ++k)
            if ((i + k) % 3 != 0)
                add(vocabulary[k], "v" + std::to_string(i) + "_" + std::to_string(k));
        add("key" + std::to_string(i), "once");
        if (i % 4 == 0)
            add(vocabulary[size_t(i) % vocabulary.size()], "last");
        if (i % 5 == 0)
            object += ",\"both\":{\"aVeryLongMemberName\":\"inner\"}";
        json += std::string(i ? "," : "") + "{" + object + "}";
        expected.push_back(std::move(members));
    }
    json += "]";
    std::unique_ptr<TQzXMLNode> root = TQzXMLNode::CreatefromJSON(plat::U(json.c_str()));
    ASSERT_EQ(root->Count(), int(expected.size()));
    for (int i = 0; i < root->Count(); ++i) {
        const qz::TQzAttributes* a = root->GetNode(i)->Attributes();
        ASSERT_NE(a, nullptr);
        std::map<String, String> got;
        for (int k = 0; k < a->Count(); ++k) {
            if (k > 0) {
                EXPECT_LT(String(a->GetName(k - 1)), String(a->GetName(k))) << i;
            }
            got[String(a->GetName(k))] = a->GetValue(k);
        }
        EXPECT_EQ(got, expected[size_t(i)]) << i;
        if (i % 5 == 0) {
            ASSERT_EQ(root->GetNode(i)->Count(), 1);
            EXPECT_EQ(root->GetNode(i)->GetNode(0)->Tag(), u"both");
            EXPECT_EQ(root->GetNode(i)->GetNode(0)->GetAttribute(u"aVeryLongMemberName"), u"inner");
        }
    }
}
