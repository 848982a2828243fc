#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>
#include <unistd.h>

#include "htmlpars/htmlpars.h"
#include "htmlpars/text/stringrec.h"
#include "htmlpars/tree/tagsets.h"
#include "textlines.h"
#include "platform/text/codepage.h"
#include "platform/core/streams.h"

using namespace qz;
using plat::String;
using TT = THTMLTokenType;

namespace {

std::string Utf8(plat::StringView s)
{
    return plat::StringToUTF8(s);
}

// The current item in one line: a tag with its attributes in list order
// and " /" when closed, "/tag" for a closing tag, else kind:text.
std::string Item(const THtmlParser& hp)
{
    std::string s;
    switch (hp.TagType) {
    case TT::htIdent:
        s = (hp.IsCloseTag ? "/" : "") + Utf8(hp.Tag);
        if (hp.Attributes)
            for (int i = 0; i < hp.Attributes->Count(); ++i)
                s += " " + Utf8(hp.Attributes->GetName(i)) + "=" + Utf8(hp.Attributes->GetValue(i));
        return s + (hp.TagClosed ? " /" : "");
    case TT::htString: s = "text:"; break;
    case TT::htScript: s = Utf8(hp.Tag) + " script:"; break;
    case TT::htStyle: s = Utf8(hp.Tag) + " style:"; break;
    case TT::htComment: s = "comment:"; break;
    case TT::htDirective: s = "pi:"; break;
    case TT::htCData: s = "cdata:"; break;
    case TT::htCustom: s = "custom:"; break;
    default: s = "?:"; break;
    }
    return s + Utf8(hp.Value);
}

std::string Items(const String& text, bool caseSensitive = false)
{
    THtmlParser hp(text, false);
    hp.SetCaseSensitive(caseSensitive);
    std::string out;
    for (int guard = 0; guard < 100 && hp.NextItem(); ++guard)
        out += Item(hp) + "\n";
    return out;
}

// The text as an 8-bit reading of its bytes in `codePage` (UTF-8 by
// default) with the system code page, as a page read without knowing its
// charset arrives.
String AnsiReading(const String& s, int codePage = plat::CP_UTF8)
{
    return plat::CodePageToString(plat::StringToCodePage(s, codePage), plat::SystemCodePage());
}

class TempFile {
public:
    explicit TempFile(const std::string& bytes)
    {
        std::string name = (std::filesystem::temp_directory_path() / "qzhtmlenc-XXXXXX").string();
        const int fd = mkstemp(name.data());
        if (fd >= 0)
            close(fd);
        FName = plat::UTF8ToString(name);
        plat::WriteFileBytes(FName, bytes);
    }
    ~TempFile() { std::remove(plat::StringToUTF8(FName).c_str()); }
    const String& Name() const { return FName; }

private:
    String FName;
};

} // namespace

TEST(HtmlParserItems, Attributes)
{
    struct Case {
        const char16_t* text;
        const char* item;
    };
    const Case cases[] = {
        { u"<input disabled value=x>", "input disabled=disabled value=x" },
        { u"<a href=a b=c>", "a b=c href=a" },
        { u"<a href=/x/y.html?p=1>", "a href=/x/y.html?p=1" },
        { u"<a href='1' href='2'>", "a href=1" },
        // A repeat found before the last entry, quoted and unquoted.
        { u"<a z='1' b='2' z='3' c=4 b=5>", "a b=2 c=4 z=1" },
        { u"<a x=1 x>", "a x=x" },
        { u"<A HREF=X>", "a href=X" },
        { u"<a b = \"c d\" e\n=\n'f'>", "a b=c d e=f" },
        // Quotes inside an unquoted value are skipped, references stay as written.
        { u"<a b=x\"y\"z c=&amp;>", "a b=xyz c=&amp;" },
        { u"<a title=\"x &amp; &lt;y&gt;\">", "a title=x & <y>" },
        { u"<a b=>", "a" },
        { u"<a b=/>", "a" },
        { u"<a b<!--c-->=d>", "a b=d" },
        { u"<br/>", "br /" },
        { u"<img src=x />", "img src=x /" },
        { u"</p x=1>", "/p" },
    };
    for (const Case& c : cases) {
        THtmlParser hp(c.text, false);
        ASSERT_TRUE(hp.NextItem()) << c.item;
        EXPECT_EQ(Item(hp), c.item);
    }
    EXPECT_EQ(Items(u"<A HREF=X>", true), "A HREF=X\n");
    // The next tag's entries take over the storage of the last one's.
    EXPECT_EQ(Items(u"<a title='a long first value' id=abcdefghijk><b title=s id='x'>"),
        "a id=abcdefghijk title=a long first value\nb id=x title=s\n");
}

TEST(HtmlParserItems, Sequences)
{
    EXPECT_EQ(Items(u"<p>a &amp; b</p>"), Lines({ "p", "text:a & b", "/p" }));
    EXPECT_EQ(Items(u"</ >abc"), Lines({ "text:abc" }));
    EXPECT_EQ(Items(u"<script>a<b</script>x"), Lines({ "script script:a<b", "text:x" }));
    EXPECT_EQ(Items(u"<style media=print>p{}</style><p>"), Lines({ "style style:p{}", "p" }));
    EXPECT_EQ(Items(u"<!DOCTYPE html><!--c--><?php x?><![CDATA[y]]>"),
        Lines({ "custom:DOCTYPE html", "comment:c", "pi:php x", "cdata:y" }));
    // A "<" inside a tag starts the next item.
    EXPECT_EQ(Items(u"<a b<p>x"), Lines({ "a b=b", "p", "text:x" }));
    // A script whose body comes item by item (the "/" in its attribute ends
    // the tokenizer's tag) still takes its closing tag, and no text of an
    // earlier item.
    EXPECT_EQ(Items(u"<p>hello</p><script src=/a.js></script>x"),
        Lines({ "p", "text:hello", "/p", "script src=/a.js /", "text:x" }));
    // A stray closing tag of a raw-text element does not swallow what follows.
    EXPECT_EQ(Items(u"</style><p>x</p>"), Lines({ "/style", "p", "text:x", "/p" }));
    // The text ends inside a tag: that item is not delivered.
    EXPECT_EQ(Items(u"<p>a<b c"), Lines({ "p", "text:a" }));
    // A "<" in an unquoted value opens no element: no style body follows an
    // "a" (its body was taken as the a's and lost); a script's own stays.
    EXPECT_EQ(Items(u"<a href=/x<style>p{}</style>y"), Lines({ "a href=/x<style", "text:p{}", "/style", "text:y" }));
    EXPECT_EQ(Items(u"<script src=x<b>s</script>"), Lines({ "script script:s" }));
}

TEST(HtmlParserItems, RepeatCurrentAndPositions)
{
    THtmlParser hp(u"<a href=x>t<b>", false);
    ASSERT_TRUE(hp.NextItem());
    EXPECT_EQ(hp.StartPos, 9);
    hp.RepeatCurrent = true;
    ASSERT_TRUE(hp.NextItem());
    EXPECT_EQ(Item(hp), "a href=x");
    ASSERT_TRUE(hp.NextItem());
    EXPECT_EQ(Item(hp), "text:t");
    EXPECT_EQ(hp.StartPos, 10);
    // The list is reused, and forgotten by items without attributes.
    ASSERT_TRUE(hp.NextItem());
    EXPECT_EQ(Item(hp), "b");
    EXPECT_FALSE(hp.NextItem());
}

TEST(HtmlParserItems, InternedNames)
{
    THtmlParser hp(u"<div class=a><DIV Class=b><span averyveryverylongname=1>", false);
    while (hp.NextItem()) { }
    // "*", "div", "span"; attribute names below 16 characters only.
    EXPECT_EQ(hp.TagList.Count(), 3);
    EXPECT_EQ(hp.AttrList.Count(), 1);
}

TEST(HtmlParserItems, AttributeNamesMetAgainAreInternedOnce)
{
    // Names of one length with the same first and last characters, in turn,
    // in other cases, quoted and not: each is interned once, as itself.
    THtmlParser hp(u"<p abxa=\"1\" abya='2'><p ABXA=\"3\" abya=4 abza=\"5\"><p abxa=\"6\" ABYA=\"7\">", false);
    while (hp.NextItem()) { }
    std::vector<std::string> names;
    int slot = 0;
    while (const plat::TObject* rec = hp.AttrList.GetNext(slot))
        names.push_back(Utf8(static_cast<const TQzStringRec*>(rec)->Value));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string> { "abxa", "abya", "abza" }));
}

TEST(HtmlParserItems, NamesMetAgainAreTheirOwn)
{
    // Names of one length with the same first and last characters, in turn
    // and in other cases: each comes back as itself, with its own hash.
    const struct {
        String Text;
        bool CaseSensitive;
        std::vector<std::string> Tags;
        int Interned; // with "*" in HTML
        bool XML = false;
    } cases[] = {
        { u"<abc><adc></abc><ABC><aDc><ab><abcd>", false, { "abc", "adc", "abc", "abc", "adc", "ab", "abcd" }, 5 },
        { u"<Abc><abc><ABC><abc>", true, { "Abc", "abc", "ABC", "abc" }, 4 },
        { u"<Abc><abc/><ABC x=\"1\"/></Abc>", true, { "Abc", "abc", "ABC", "Abc" }, 3, true },
    };
    for (const auto& c : cases) {
        THtmlParser hp(c.Text, c.XML);
        hp.SetCaseSensitive(c.CaseSensitive);
        std::vector<std::string> tags;
        while (hp.NextItem()) {
            tags.push_back(Utf8(hp.Tag));
            if (!hp.IsCloseTag) { // a closing tag is found by its name
                EXPECT_EQ(hp.TagHash, detail::TagHashOf(hp.Tag)) << tags.back();
                // Read straight from the text, with the interned name's record.
                if (c.XML) {
                    EXPECT_TRUE(hp.TagRecord && hp.TagRecord->Value == hp.Tag) << tags.back();
                }
            }
        }
        EXPECT_EQ(tags, c.Tags) << Utf8(c.Text);
        EXPECT_EQ(hp.TagList.Count(), c.Interned) << Utf8(c.Text);
    }
}

TEST(HtmlParserItems, XmlMode)
{
    THtmlParser hp(u"<a b=c/>", true);
    try {
        hp.NextItem();
        FAIL() << "no error";
    } catch (const EHtmlParserException& e) {
        EXPECT_EQ(Utf8(e.Message()), "Attribute b value expected but c found. Line 0 position 7");
    }
    THtmlParser xml(u"<r A='1'><script>x<y/></script></r>", true);
    xml.SetCaseSensitive(true);
    std::string items;
    while (xml.NextItem())
        items += Item(xml) + "\n";
    EXPECT_EQ(items, Lines({ "r A=1", "script", "text:x", "y /", "/script", "/r" }));
    THtmlParser bad(u"<r>\n1<2", true);
    EXPECT_THROW(while (bad.NextItem()) {}, EHtmlParserException);
}

// A case-sensitive XML reading takes plain start tags, name="value"
// attributes, tag ends and end tags straight from the text; the other XML
// reading (which only folds names, here all in lower case already) reads
// them token by token.
// Both read every form alike, with the items, places and errors after it.
TEST(HtmlParserItems, XmlPlainTagsAndAttributesReadAsTokensDo)
{
    const auto read = [](const char16_t* Text, bool CaseSensitive) {
        THtmlParser hp(Text, true);
        hp.SetCaseSensitive(CaseSensitive);
        std::string items;
        try {
            while (hp.NextItem()) {
                items += Item(hp) + " @" + std::to_string(hp.StartPos);
                // A name read as an identifier leaves the hash as it was.
                if (hp.TagType == TT::htIdent)
                    items += " #" + std::to_string(hp.TagHash);
                // The tokens read on from the token the item leaves.
                const THTMLToken& tok = hp.Tokenizer->Token;
                items += " [" + std::to_string(int(tok.CType)) + " " + Utf8(tok.Name) + " "
                    + std::to_string(tok.StartPos) + "-" + std::to_string(tok.EndPos) + "]\n";
                // Only a plain start tag comes with its record.
                if (hp.TagRecord && hp.TagRecord->Value != hp.Tag)
                    items += "another record\n";
            }
        } catch (const EHtmlParserException& e) {
            items += "error " + Utf8(e.Message());
        }
        return items;
    };
    const char16_t* texts[] = {
        u"<a b=\"1\" c='2'/>",
        u"<a\n\tb = \"1\"\r\n c\t=\t'x\"y'>t</a>",
        u"<a b=\"1\" c=\"&amp;&#65;\" d=\"3\"/>",
        u"<a b=\"1\"c=\"2\" d=\"3\">",
        u"<a b=\"1\" b=\"2\"/>",
        u"<a x:b-c.d=\"v>w/\" e=\"\"/><f g=\"1\"></f>",
        u"<a b=\"1\" c>",
        u"<a b=\"1\" c=d/>",
        u"<a b=\"1\" c=\"open",
        u"<a b=\"1\" <!-- x --> c=\"2\"/>",
        u"<a b=\"1\" \"c=\"2\"/>",
        u"<a b=\"1\"/ >",
        u"<a b=\"1\"",
        u"<a b",
        u"<a><b>t</b  ></a>",
        u"<a>\n<b/>\n</a \t\n>x</c>",
        u"<a></ a></a>",
        u"<a></a/></a>",
        u"<a></a",
        u"<a></a>",
        u"<a></-x.y:z>",
        u"<a></a\"b>",
        u"<a></>",
        u"<a>x</a>y<b>&amp;</b>",
        u"<a/><b /><c\t\n/><d/ ><e / >",
        u"<a><b ><c\r\n><d\u0001>",
        u"<_a.b-c:d><-x/><.y><:z>",
        u"<a/b/><c/d>",
        u"<a<b>",
        u"<a b=\"1\"<c>",
        u"<a b=\"1\"/",
        u"<a/",
        u"<a ",
        u"<a",
        u"<a>t<",
        u"<1>",
        u"<\u00E9a b=\"1\"/><a\u00E9/>",
        u"<!--c--><?p q?><![CDATA[x]]><!DOCTYPE d><a/>",
        u"t<a> \n\t <b>x y</b>z<c/>\r\n</a>tail",
        u"<a>x&amp;y</a><b>&</b><c>x&lt;</c>",
        u"<a>x\u0000y</a>",
        u"<a>t<1>",
        u"just text",
    };
    for (const char16_t* text : texts)
        EXPECT_EQ(read(text, true), read(text, false)) << Utf8(text);
    EXPECT_EQ(read(u"<a b=\"1\" c='x\"y' d=\"&lt;\"/>", true),
        "a b=1 c=x\"y d=< / @26 #" + std::to_string(detail::TagHashOf(u"a")) + " [5 > 26-27]\n");
    EXPECT_EQ(read(u"<a\u0000 b=\"1\"/>", true), read(u"<a\u0000 b=\"1\"/>", false));
}

TEST(HtmlParserItems, HtmlPlainTagsAndAttributesReadAsTokensDo)
{
    // Read straight from the text, or token by token: a tokenizer that
    // keeps the case of names while the items fold them takes the tokens.
    // The texts differ in case only where folding gives the same names.
    const auto read = [](const char16_t* Text, bool Plain) {
        THtmlParser hp(Text, false);
        if (!Plain)
            hp.Tokenizer->CaseSensitive = true;
        std::string items;
        while (hp.NextItem()) {
            items += Item(hp) + " @" + std::to_string(hp.StartPos);
            if (hp.TagType == TT::htIdent)
                items += " #" + std::to_string(hp.TagHash);
            const THTMLToken& tok = hp.Tokenizer->Token;
            items += " [" + std::to_string(int(tok.CType)) + " " + Utf8(tok.Name) + " " + std::to_string(tok.StartPos)
                + "-" + std::to_string(tok.EndPos) + "]\n";
            if (hp.TagRecord)
                items += "a record\n";
        }
        std::vector<std::string> names;
        int slot = 0;
        while (const plat::TObject* rec = hp.AttrList.GetNext(slot))
            names.push_back(Utf8(static_cast<const TQzStringRec*>(rec)->Value));
        std::sort(names.begin(), names.end());
        for (const std::string& n : names)
            items += "name " + n + "\n";
        return items;
    };
    const char16_t* texts[] = {
        u"<a href=\"x\" title='y'>t</a>",
        u"<A HREF=\"X\" Title='y' B{x}=\"1\">t</A >",
        u"<a b=\"1\"c=\"2\" d = \"3\" e\n=\n'4'>",
        u"<a b=\"1\" b=\"2\" b='3'>",
        u"<a b=\"&amp;\" c=\"x\">",
        u"<a b=c d=\"e\">",
        u"<a b=\"1\" c>",
        u"<a b=\"1\" <!-- x --> c=\"2\">",
        u"<a b=\"1\" \"c=\"2\">",
        u"<a b=\"1\"/ >",
        u"<br/><img src=\"x\" /><hr\t\n/>",
        u"<script type=\"text/javascript\">a<b</script>x",
        u"<SCRIPT>x</SCRIPT><Style media=\"all\">p{}</STYLE>",
        u"<script src=\"a.js\"/>x",
        u"<scrip>x</scrip><styles>y</styles><table class=\"t\"><tr><td>z</td></tr></table>",
        u"<p>a &amp; b</p>a < b<1>c</ >d",
        u"</p x=\"1\"></DIV\t>",
        u"<meta charset=\"utf-8\"><p>x</p>",
        u"<a b=\"1\"",
        u"<a b",
        u"<a>t<",
        u"<\u00E9a b=\"1\"><a\u00E9>",
        u"<!DOCTYPE html><!--c--><?p q?><![CDATA[x]]><a>",
        u"<a>x\u0000y</a>",
    };
    for (const char16_t* text : texts)
        EXPECT_EQ(read(text, true), read(text, false)) << Utf8(text);
    EXPECT_EQ(read(u"<A Href=\"x\"></A>", true),
        "a href=x @11 #" + std::to_string(detail::TagHashOf(u"a")) + " [5 > 11-12]\n/a @15 #"
            + std::to_string(detail::TagHashOf(u"a")) + " [5 > 15-16]\nname href\n");
}

TEST(HtmlParserEncoding, ByteOrderMarks)
{
    THtmlParser a(u"\uFEFF<p>", false);
    ASSERT_TRUE(a.NextItem());
    EXPECT_EQ(Item(a), "p");
    EXPECT_EQ(a.Encoding, THtmlEncoding::heDefault);
    // The UTF-8 mark read as Windows-1251 text, and read in the system code page.
    for (const String& mark : { String(u"\u043F\u00BB\u0457"), AnsiReading(u"\uFEFF") }) {
        THtmlParser b(mark + AnsiReading(u"<p>\u00E9t\u00E9"), false);
        EXPECT_EQ(b.Encoding, THtmlEncoding::heUTF8);
        ASSERT_TRUE(b.NextItem());
        ASSERT_TRUE(b.NextItem());
        EXPECT_EQ(Item(b), "text:\u00E9t\u00E9");
    }
}

TEST(HtmlParserEncoding, MetaCharsetUTF8)
{
    // Whatever comes after the declaration is read again as UTF-8, the
    // declaration's own attributes too; characters no byte stands for, an
    // embedded U+0000 (text reads it as U+FFFD) and bytes outside UTF-8
    // sequences keep their place.
    const String text = AnsiReading(u"<meta charset=utf-8 content=\"\u00E9\"><p>\u00FC\U0001F600</p>") + u"\u041F"
        + String(u"\0", 1) + AnsiReading(u"\u00E9") + u"\u00E9<b>";
    THtmlParser hp(text, false);
    ASSERT_TRUE(hp.NextItem());
    EXPECT_EQ(Item(hp), "meta charset=utf-8 content=\u00E9");
    EXPECT_EQ(hp.Encoding, THtmlEncoding::heUTF8);
    EXPECT_TRUE(hp.FEncodingProcessed);
    std::string items;
    while (hp.NextItem())
        items += Item(hp) + "\n";
    EXPECT_EQ(items, Lines({ "p", "text:\u00FC\U0001F600", "/p", "text:\u041F\uFFFD\u00E9\u00E9", "b" }));
}

TEST(HtmlParserEncoding, MetaCharsetCodePage)
{
    const String cyrillic = u"\u041F\u0440\u0438\u0432\u0435\u0442";
    const String text = AnsiReading(u"<meta http-equiv='Content-Type' content=\"text/html; charset=windows-1251\">"
                                    u"<meta charset='utf-8'><p>"
            + cyrillic,
        1251);
    THtmlParser hp(text, false);
    std::string items;
    while (hp.NextItem())
        items += Item(hp) + "\n";
    // The second declaration is ignored.
    EXPECT_EQ(hp.Encoding, THtmlEncoding::heANSI);
    EXPECT_EQ(hp.Codepage, 1251u);
    EXPECT_EQ(items,
        Lines({ "meta content=text/html; charset=windows-1251 http-equiv=Content-Type", "meta charset=utf-8", "p",
            ("text:" + Utf8(cyrillic)).c_str() }));

    // Not acted on: a known encoding, meta elements ignored, or XML.
    for (int variant = 0; variant < 3; ++variant) {
        THtmlParser other(text, variant == 2);
        if (variant == 0)
            other.Encoding = THtmlEncoding::heUTF16;
        other.IgnoreMetaEncoding = variant == 1;
        while (other.NextItem()) { }
        EXPECT_EQ(other.Codepage, 0u) << variant;
        EXPECT_NE(other.Encoding, THtmlEncoding::heANSI) << variant;
    }
}

namespace {

struct TReDecodeProbe {
    static inline int Calls = 0;
    static inline String Seen;
    static void Proc(THtmlNode&, const THtmlParser& HP)
    {
        ++Calls;
        HP.ReDecodeText(Seen);
    }
};

} // namespace

TEST(HtmlParserEncoding, TextAlreadyRead)
{
    // The tree built so far is read again through the node tree's walk,
    // also when only the text before the declaration holds UTF-8.
    const THtmlParser::TReDecodeTreeProc installed = THtmlParser::SetReDecodeTreeProc(&TReDecodeProbe::Proc);
    alignas(16) char node[64];
    TReDecodeProbe::Calls = 0;
    TReDecodeProbe::Seen = AnsiReading(u"\u00E9t\u00E9");
    THtmlParser hp(AnsiReading(u"<title>\u00E9t\u00E9</title>") + u"<meta charset=UTF-8><p>plain", false);
    hp.Root = reinterpret_cast<THtmlNode*>(node);
    while (hp.NextItem()) { }
    EXPECT_EQ(TReDecodeProbe::Calls, 1);
    EXPECT_EQ(Utf8(TReDecodeProbe::Seen), "\u00E9t\u00E9");
    // A declaration without UTF-8 anywhere leaves the text alone.
    THtmlParser ascii(u"<title>t</title><meta charset=utf-8><p>plain", false);
    ascii.Root = reinterpret_cast<THtmlNode*>(node);
    while (ascii.NextItem()) { }
    EXPECT_EQ(ascii.Encoding, THtmlEncoding::heUTF8);
    EXPECT_EQ(TReDecodeProbe::Calls, 1);
    THtmlParser::SetReDecodeTreeProc(installed);
}

TEST(HtmlParserEncoding, CharsetToCodePage)
{
    struct Case {
        const char16_t* charset;
        uint32_t codePage;
    };
    const Case cases[] = {
        { u"windows-1251", 1251 },
        { u"text/html; charset=windows-1251", 1251 },
        { u"x-unknown", 0 },
        { u"iso-8859-1", 1252 },
        { u"iso-8859-15", 1252 },
        { u"iso-8859-2", 28592 },
        { u"iso-8859-5", 28595 },
        { u"iso-8859-9", 1254 },
        { u"iso-8859-8", 1255 },
        { u"koi8-r", 20866 },
        { u"gb2312", 936 },
        { u"utf-8", 65001 },
        { u"big5", 950 },
        { u"windows-874", 874 },
        { u"windows-874;", 0 },
        { u"WINDOWS-1251", 0 },
    };
    for (const Case& c : cases) {
        const uint32_t cp = THtmlParser::CharsettoCodepage(c.charset);
        EXPECT_EQ(cp, c.codePage) << Utf8(c.charset);
        if (cp) {
            EXPECT_TRUE(plat::IsCodePageSupported(int(cp))) << cp;
        }
    }
    // The pages decode through the code-page layer.
    EXPECT_EQ(
        Utf8(plat::CodePageToString("\xCF\xF0", int(THtmlParser::CharsettoCodepage(u"windows-1251")))), "\u041F\u0440");
    EXPECT_EQ(Utf8(plat::CodePageToString("\xF0\xD2", int(THtmlParser::CharsettoCodepage(u"koi8-r")))), "\u041F\u0440");
    EXPECT_EQ(Utf8(plat::CodePageToString("\xD6\xD0", int(THtmlParser::CharsettoCodepage(u"gb2312")))), "\u4E2D");
}

TEST(HtmlParserEncoding, FileEncoding)
{
    struct Case {
        std::string bytes;
        THtmlEncoding encoding;
        uint32_t codePage;
    };
    std::string utf8Cut = "<p>caf\xC3\xA9 ";
    utf8Cut.resize(4095, 'a');
    utf8Cut += "\xD0\x9F"; // the 4,096-byte read ends inside this sequence
    const Case cases[] = {
        { "", THtmlEncoding::heDefault, 0 },
        { "\xEF\xBB\xBF<p>", THtmlEncoding::heUTF8, 0 },
        { "\xFF\xFE<\0p\0", THtmlEncoding::heUTF16, 0 },
        { std::string("<\0a\0>\0<\0b\0>\0", 12), THtmlEncoding::heUTF16, 0 },
        { "<p>caf\xC3\xA9</p>", THtmlEncoding::heUTF8, 0 },
        { utf8Cut, THtmlEncoding::heUTF8, 0 },
        { "<META http-equiv=content-type CONTENT=\"text/html; CHARSET=Windows-1251\"><p>\xCF", THtmlEncoding::heDefault,
            1251 },
        { "<meta charset = \"koi8-r\">", THtmlEncoding::heDefault, 20866 },
        { "<p>plain</p>", THtmlEncoding::heDefault, 0 },
    };
    for (const Case& c : cases) {
        TempFile f(c.bytes);
        uint32_t cp = 99;
        EXPECT_EQ(THtmlParser::GetFileEncoding(f.Name(), cp), c.encoding) << c.bytes.substr(0, 40);
        EXPECT_EQ(cp, c.codePage) << c.bytes.substr(0, 40);
    }
    uint32_t cp;
    const std::string missing = (std::filesystem::temp_directory_path() / "qz-no-such-folder" / "x.html").string();
    EXPECT_THROW(THtmlParser::GetFileEncoding(plat::UTF8ToString(missing), cp), plat::EFOpenError);
}
