#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "htmlpars/htmlpars.h"
#include "node_helpers.h"

using namespace nodetest;
using qz::TFastString;
using qz::THtmlNode;
using qz::TQzNode;
using TT = qz::THTMLTokenType;

namespace {

std::string Utf8(plat::StringView s)
{
    return plat::StringToUTF8(s);
}

// Line breaks and tabs made visible.
std::string Show(const plat::String& s)
{
    std::string r;
    for (char c : Utf8(s))
        r += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : c == '\t' ? "\\t" : std::string(1, c);
    return r;
}

std::unique_ptr<THtmlNode> Parsed(const plat::String& html)
{
    auto root = std::make_unique<THtmlNode>();
    root->Parse(html);
    return root;
}

THtmlNode* Element(TQzNode* parent, const char16_t* tag)
{
    auto* n = static_cast<THtmlNode*>(parent->AddChild(qz::NodeClassOf<THtmlNode>()));
    n->SetTag(tag);
    n->TagType = TT::htIdent;
    return n;
}

TQzNode* Leaf(TQzNode* parent, TT kind, const char16_t* tag, const char16_t* content)
{
    TQzNode* n = parent->AddChild(qz::NodeClassOf<THtmlNode>());
    n->SetTag(tag);
    n->TagType = kind;
    n->SetContent(content);
    return n;
}

// Everything a tree holds: kinds, tags, attributes in list order, contents.
std::string Dump(const TQzNode* n)
{
    std::string s = std::to_string(int(n->TagType)) + ":" + Utf8(n->Tag());
    if (const qz::TQzAttributes* a = n->Attributes())
        for (int i = 0; i < a->Count(); ++i)
            s += " " + Utf8(a->GetName(i)) + "=\"" + Utf8(a->GetValue(i)) + "\"";
    if (!n->Content().empty())
        s += " '" + Utf8(n->Content()) + "'";
    if (n->Count() > 0) {
        s += " [";
        for (int i = 0; i < n->Count(); ++i)
            s += (i ? " " : "") + Dump(n->GetNode(i));
        s += "]";
    }
    return s;
}

std::string Formatted(THtmlNode& n, int spaces = 2)
{
    TFastString fs(64);
    bool afterBlock = false;
    n.FastFormattedHTML(fs, 0, spaces, afterBlock);
    return Show(fs.AsString());
}

} // namespace

TEST(HtmlWriting, ElementsAttributesAndText)
{
    THtmlNode div(u"div");
    div.SetAttr(u"class", u"a");
    Leaf(&div, TT::htUnknown, u"", u"x");
    Element(&div, u"br");
    EXPECT_EQ(Utf8(div.OuterHTML()), "<div class=\"a\">x<br/></div>");
    EXPECT_EQ(Utf8(div.InnerHTML()), "x<br/>");

    THtmlNode root;
    Element(&root, u"p");
    Element(&root, u"img");
    Element(&root, u"xbody")->SetAttr(u"id", u"b");
    Leaf(&root, TT::htUnknown, u"", u"a<b & \u00A0\U0001F600");
    Leaf(&root, TT::htScript, u"script", u"if (a<b) x();");
    Leaf(&root, TT::htComment, u"!", u"note");
    Leaf(&root, TT::htCData, u"", u"c<d");
    Leaf(&root, TT::htDirective, u"?", u"xml v");
    THtmlNode* input = Element(&root, u"input");
    input->SetAttr(u"checked", u"checked");
    input->SetAttr(u"value", u"\"q\" <x>");
    EXPECT_EQ(Utf8(root.InnerHTML()),
        "<p></p><img/><body id=\"b\"></body>a&lt;b &amp; &nbsp;&#x01F600;<script>if (a<b) x();</script>"
        "<!--note--><![CDATA[c<d]]><?xml v?><input checked value=\"&quot;q&quot; &lt;x&gt;\"/>");
    // An untagged root writes only its children; without them, nothing.
    EXPECT_EQ(root.OuterHTML(), root.InnerHTML());
    EXPECT_EQ(THtmlNode().OuterHTML(), u"");
    // An element whose child list is empty writes the same as one without.
    THtmlNode p(u"p");
    p.Nodes();
    EXPECT_EQ(Utf8(p.OuterHTML()), "<p></p>");
}

TEST(HtmlWriting, ContentTypeMetaNamesTheOutputCharset)
{
    THtmlNode meta(u"meta");
    meta.SetAttr(u"http-equiv", u"CONTENT-TYPE");
    meta.SetAttr(u"content", u"text/html; charset=windows-1251");
    meta.SetAttr(u"extra", u"dropped");
    TFastString fs(64);
    meta.FastInnerHTML(fs);
    EXPECT_EQ(Utf8(fs.AsString()), "<meta http-equiv=\"Content-Type\" content=\"text/html;\"/>");
    TFastString utf8(64);
    utf8.Charset = u"utf-8";
    meta.FastInnerHTML(utf8);
    EXPECT_EQ(Utf8(utf8.AsString()), "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"/>");
}

TEST(HtmlWriting, ParseWriteParseKeepsWellFormedDocuments)
{
    const char16_t* documents[] = {
        u"<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>T &amp; c</title>"
        u"<style>p > a { color: red }</style><link rel=stylesheet href=\"/s.css?v=1&amp;x=2\"></head>"
        u"<body class=\"x y\"><div id=a data-n=1>text &lt;tag&gt; &quot;q&quot; caf\u00E9&nbsp;</div></body></html>",
        u"<table border=0><thead><tr><th>h</th></tr></thead><tbody><tr><td align=right>1</td><td>2</td></tr>"
        u"</tbody></table>",
        u"<ul><li>one <b>two <i>three</i></b></li><li><a href=\"/p?q=1&amp;r=2\" title='say \"hi\"'>x</a></li></ul>",
        u"<p>line\n\tbreak<br>after<img src=a.png alt=\"\"></p><form><input type=checkbox checked disabled>"
        u"<input value=\"a&#9;b&#10;c &lt;d&gt;\"></form>",
        u"<div><!-- a comment --><?php echo 1; ?><![CDATA[raw <x>]]><script>if (a < b && c) { f(\"</p>\"); }"
        u"</script></div>",
        u"<p>\u041F\u0440\u0438\u0432\u0435\u0442 \u4E2D\u6587 \U0001F600 &copy; &euro; &mdash; &hellip;</p>",
        u"<div><p></p><span></span><h1>t</h1><pre>  keep\n  spaces  </pre><blockquote>q</blockquote></div>",
        u"plain text only",
    };
    for (const char16_t* doc : documents) {
        SCOPED_TRACE(Utf8(doc));
        auto first = Parsed(doc);
        const plat::String html = first->InnerHTML();
        auto second = Parsed(html);
        EXPECT_EQ(Dump(second.get()), Dump(first.get()));
        EXPECT_EQ(second->InnerHTML(), html);
    }
}

// Write, read, write gives the same text for trees read from awkward
// markup: every node the first reading made is read again from what was
// written. (Two rules drop something on purpose and are left out: blanks
// at the very start of the text, and a "/" kept in a tag name.)
TEST(HtmlWriting, WriteReadWriteGivesTheSameText)
{
    using namespace std::string_literals;
    const plat::String inputs[] = {
        // Raw bodies: the comment wrapper of a script only when complete.
        u"<script><!-- foo-</script>"s,
        u"<script>\n<!-- a() -->\n</script><script><!---></script>"s,
        u"<style><!-- p {} --></style><style>a<!--b</style>"s,
        // NUL characters in text and values; "&#0;".
        u"a\0b<p title='x\0y' q=\"\0\">&#0;</p><p r=a<!x\0y>b>c</p>"s,
        // A "<" in an unquoted value opens no element and no raw body.
        u"<a href=/x<style>p{}</style>y</a><p title=a<script>s</p>"s,
        // An attribute name ending in "/" is written with its value.
        u"<p a/ >x</p>"s,
        // Control characters in tags.
        u"<a a=''\x0b>x</a><p\x01q b=c\x0bd e=\"\x01\">y</p>"s,
        // Comments whose opening is not "<!--".
        u"<!-x>y<!-\0->z<!-a-b-->"s,
        // Formatting re-opened after a cut, where it may nest and where not.
        u"<b><i>x</b>y</i>z"s,
        u"<a>1<td><a>2</td>3</a>"s,
        u"<table><tr><td><b>1</td><td>2</td></tr></table>"s,
        u"<p><table><td><a href=1></td><ul></i>"s,
        u"<head><title><b>t</title>x</head>"s,
        // A table body outside a table keeps its void elements.
        u"<div><tbody><input></tbody></div>"s,
        u"&lt;&#x1F600;&nbsp;<p a=\"&quot;'\t\n\r\">\r\n</p>"s,
    };
    for (const plat::String& in : inputs) {
        SCOPED_TRACE(Show(in));
        auto first = Parsed(in);
        const plat::String html = first->OuterHTML();
        EXPECT_EQ(Show(Parsed(html)->OuterHTML()), Show(html));
        EXPECT_EQ(html.find(u'\0'), plat::String::npos);
    }
}

TEST(HtmlWriting, FormattedHTML)
{
    auto hello = MakeTree("", "p['Hello']");
    EXPECT_EQ(Formatted(*hello), "\\r\\n  <p>Hello</p>");

    const std::string longText(70, 'w');
    auto lng = MakeTree("", "p['" + longText + "']");
    EXPECT_EQ(Formatted(*lng), "\\r\\n  <p>\\r\\n    " + longText + "\\r\\n  </p>");

    // Blank text after a block disappears; inline content follows on the
    // block's line; void elements close themselves.
    auto root = Parsed(u"<div>a</div>\n  <b>x</b><br><ul><li>1</li></ul><!--c--><script>\n  go();</script>");
    EXPECT_EQ(Formatted(*root),
        "\\r\\n  <div>a</div>\\r\\n  <b>x</b><br/>\\r\\n  <ul>\\r\\n    <li>1</li>\\r\\n  </ul>\\r\\n  <!--c-->"
        "\\r\\n  <script>\\r\\ngo();\\r\\n  </script>");
    EXPECT_EQ(Formatted(*MakeTree("", "")), "");
}

TEST(HtmlText, InnerText)
{
    struct Case {
        const char16_t* html;
        const char* text;
    };
    const Case cases[] = {
        { u"<div>a</div><div>b</div>", "a\\r\\nb" },
        { u"<table><tr><td>1</td><td>2</td></tr></table>", "\\r\\n1\\t2" },
        { u"<p>a</p><p>b</p>", "a\\r\\nb" },
        { u" \n <p>  a  </p>x", "a  x" },
        { u"x<p> a </p>", "x\\r\\na" },
        { u"a<br>b<img alt=i><a href=h>l</a>", "a\\r\\nbl" },
        { u"<script>s()</script><style>p{}</style><!--c--><noscript>n</noscript>t", "t" },
        { u"<tr><td>a</td><td></td>tail</tr>", "a\\ttail" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.html));
        EXPECT_EQ(Show(Parsed(c.html)->InnerText()), c.text);
    }
    EXPECT_EQ(Show(THtmlNode::HTMLtoText(u"<p>a</p><p>b</p>")), "a\\r\\nb");

    // TextContent includes what InnerText leaves out; RawInnerText of plain
    // nodes is empty, since their text classes answer nothing.
    auto root = Parsed(u"<p>a<script>s</script><!--c--></p>");
    EXPECT_EQ(root->TextContent(), u"asc");
    EXPECT_EQ(root->RawInnerText(), u"");
}

TEST(HtmlText, FastInnerText)
{
    auto root = Parsed(u"<head><title>t</title></head><p>a<br>b</p><a href=h title=x>l</a><img>"
                       u"<text>z</text><table><tr><td>1</td><td>2</td></tr></table><script>s</script>");
    TFastString fs(64);
    root->FastInnerText(fs);
    EXPECT_EQ(Show(fs.AsString()), "a\\r\\nb\\r\\n h  x l z\\r\\n1\\r\\n2\\r\\n\\r\\n");
}
