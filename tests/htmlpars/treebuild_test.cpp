#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "htmlpars/htmlpars.h"
#include "node_helpers.h"
#include "platform/text/codepage.h"

using namespace nodetest;
using qz::THtmlNode;
using qz::TQzNode;
using TT = qz::THTMLTokenType;

namespace {

std::unique_ptr<THtmlNode> Parsed(const std::string& html)
{
    auto root = std::make_unique<THtmlNode>();
    root->Parse(plat::U(html));
    return root;
}

std::string Shape(const std::string& html)
{
    return DescribeChildren(Parsed(html).get());
}

// Deepest nesting below `n` and the number of nodes, without recursion.
struct TTreeSize {
    int Depth = 0;
    int Nodes = 0;
};

TTreeSize SizeOf(const TQzNode* root)
{
    TTreeSize s;
    int depth = 0;
    for (const TQzNode* n = root; n;) {
        if (n->Count() > 0) {
            n = n->GetNode(0);
            s.Depth = std::max(s.Depth, ++depth);
            ++s.Nodes;
            continue;
        }
        while (n != root && !n->NextSibling()) {
            n = n->Parent();
            --depth;
        }
        if (n == root)
            break;
        n = n->NextSibling();
        ++s.Nodes;
    }
    return s;
}

// Every node of the tree links its children and names its parent.
void ExpectChains(const TQzNode* root)
{
    for (const TQzNode* n = root; n; n = n->NextNode())
        ExpectChain(n);
}

std::string Repeat(const std::string& s, int n)
{
    std::string r;
    r.reserve(s.size() * size_t(n));
    for (int i = 0; i < n; ++i)
        r += s;
    return r;
}

} // namespace

TEST(TreeBuilding, RepairsMalformedMarkup)
{
    struct Case {
        const char* html;
        const char* shape;
    };
    const Case cases[] = {
        // Mis-nested inline formatting is re-opened after the cut.
        { "<b><i>x</b>y</i>z", "b[i['x']] i['y'] 'z'" },
        { "<u><b><i>x</u>y", "u[b[i['x']]] b[i['y']]" },
        // ... but only where its start tag would nest: not in a row, in the
        // head or in an open a, which reading the tree back would undo.
        { "<table><tr><td><b>1</td><td>2</td></tr></table>", "table[tr[td[b['1']] td['2']]]" },
        { "<a>1<td><a>2</td>3</a>", "a['1' td[a['2']] '3']" },
        { "<head><title><b>t</title>x</head>", "head[title[b['t']] 'x']" },
        { "<table><tr><td><font>1</td><td>2", "table[tr[td[font['1']] font td['2']]]" },
        // Implied ends.
        { "<p>a<div>b</div>", "p['a'] div['b']" },
        { "<p>a<p>b", "p['a'] p['b']" },
        { "<ul><li>a<li>b</ul>c", "ul[li['a'] li['b']] 'c'" },
        { "<dl><dt>a<dd>b<dt>c</dl>", "dl[dt['a'] dd['b'] dt['c']]" },
        { "<a>1<a>2", "a['1'] a['2']" },
        { "<a><table><tr><td><a>x", "a[table[tr[td[a['x']]]]]" },
        { "<head><title>t</title><div>", "head[title['t']] div" },
        { "<br>x<img src=a>y", "br 'x' img 'y'" },
        // Tables.
        { "<table><td>a</td></table>", "table[tr[td['a']]]" },
        { "<table><p>x</p></table>", "table[tr[td[p['x']]]]" },
        { "<table><tr><td>1<td>2</table>", "table[tr[td['1'] td['2']]]" },
        { "<table><tr><td>a<tr><td>b</table>", "table[tr[td['a']] tr[td['b']]]" },
        { "<table><tr><b>x</b></tr></table>", "table[tr] b['x']" },
        { "<table><tbody><input></tbody></table>", "input table[tbody]" },
        { "<div><tbody><input></tbody></div>", "div[tbody[input]]" },
        { "<table><tbody><table><tbody><input>", "input table[tbody[table[tbody]]]" },
        { "<table><table>", "table table" },
        { "<div><table><tr><td>x</div>y", "div[table[tr[td['x' 'y']]]]" },
        { "<table><tr><td>x</table>y", "table[tr[td['x']]] 'y'" },
        // Closing tags that close nothing are ignored.
        { "<div>a</span>b</div>", "div['a' 'b']" },
        { "<span><div>a</span>b</div>c", "span[div['a' 'b'] 'c']" },
        { "<body><div>x</body>y</div>", "body[div['x' 'y']]" },
        { "x</q>y", "'x' 'y'" },
        // Comments are kept, declarations dropped.
        { "<!DOCTYPE html><!--c--><p>x", "!'c' p['x']" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.html);
        auto root = Parsed(c.html);
        EXPECT_EQ(DescribeChildren(root.get()), c.shape);
        ExpectChains(root.get());
    }
}

TEST(TreeBuilding, ARowCellThatEndsItselfKeepsTheRestOfTheText)
{
    // The cell made for a stray paragraph is read without its row; a new
    // cell after it used to end every open element and drop the rest.
    EXPECT_EQ(Shape("<table><p>a<td>b</table>c"), "table[tr[td[p['a']]] tr[td['b']]] 'c'");
    EXPECT_EQ(Shape("<div><table><p>a<tr><td>b</table>c</div>d"), "div[table[tr[td[p['a']]] tr[td['b']]] 'c'] 'd'");
}

TEST(TreeBuilding, NodeKindsAndAttributes)
{
    auto root = Parsed("<P Class=x ID=y>t</P><b><i k=v>1</b>2</i>"
                       "<script type=a>a<b</script><style>p{}</style><?pi x?><![CDATA[c<d]]>");
    ASSERT_EQ(root->Count(), 7);
    TQzNode* p = root->GetNode(0);
    EXPECT_EQ(p->Tag(), u"p");
    EXPECT_EQ(p->TagType, TT::htIdent);
    EXPECT_EQ(p->GetAttribute(u"class"), u"x");
    EXPECT_EQ(p->GetAttribute(u"id"), u"y");
    EXPECT_EQ(p->GetNode(0)->TagType, TT::htUnknown);
    // Read tags hash as SetTag hashes them.
    EXPECT_EQ(p->TagHash(), qz::RSHash(u"p"));
    // The re-opened element copies the attributes and is of repair kind.
    TQzNode* reopened = root->GetNode(2);
    EXPECT_EQ(reopened->Tag(), u"i");
    EXPECT_EQ(reopened->TagType, TT::htUnknown);
    EXPECT_EQ(reopened->GetAttribute(u"k"), u"v");
    EXPECT_EQ(root->GetNode(1)->GetNode(0)->TagType, TT::htIdent);

    TQzNode* script = root->GetNode(3);
    EXPECT_EQ(script->Tag(), u"script");
    EXPECT_EQ(script->TagType, TT::htScript);
    EXPECT_EQ(script->Content(), u"a<b");
    EXPECT_EQ(script->GetAttribute(u"type"), u"a");
    EXPECT_EQ(script->TagHash(), qz::RSHash(u"script"));
    EXPECT_EQ(root->GetNode(4)->TagType, TT::htStyle);
    EXPECT_EQ(root->GetNode(4)->Content(), u"p{}");
    EXPECT_EQ(root->GetNode(5)->Tag(), u"?");
    EXPECT_EQ(root->GetNode(5)->TagType, TT::htDirective);
    EXPECT_EQ(root->GetNode(5)->Content(), u"pi x");
    EXPECT_EQ(root->GetNode(6)->Tag(), u"");
    EXPECT_EQ(root->GetNode(6)->TagType, TT::htCData);
    EXPECT_EQ(root->GetNode(6)->Content(), u"c<d");
    // Without a body or html child the parentless root becomes the body.
    EXPECT_EQ(root->Tag(), u"body");
    EXPECT_EQ(root->TagType, TT::htUnknown);
    EXPECT_EQ(Parsed("<html><body>x")->Tag(), u"");
}

TEST(TreeBuilding, NestingIsBoundedAtEveryDepth)
{
    // Beyond 256 nested reads a start tag goes two levels up; nothing is lost.
    auto divs = Parsed(Repeat("<div>", 300) + "x");
    const TTreeSize size = SizeOf(divs.get());
    EXPECT_LE(size.Depth, 260);
    EXPECT_GT(size.Depth, 250);
    EXPECT_EQ(size.Nodes, 301);

    // A table section at the limit handed a paragraph: the cell made for it
    // could not take it and handed it back without end. Around the limit
    // every case ends with the text in the tree.
    for (int depth = 250; depth <= 262; ++depth) {
        SCOPED_TRACE(depth);
        auto root = Parsed(Repeat("<div>", depth) + "<table><p>x</p>y</table>z");
        const plat::String text = root->TextContent();
        EXPECT_EQ(text, u"xyz");
        ExpectChains(root.get());
    }
    for (const char* open : { "<table><td>", "<b><i>", "<tr>" }) {
        SCOPED_TRACE(open);
        auto root = Parsed(Repeat(open, 400) + "x" + Repeat("</b>", 400));
        EXPECT_LE(SizeOf(root.get()).Depth, 520);
        EXPECT_EQ(root->TextContent(), u"x");
    }
}

TEST(TreeBuilding, HugeNestingParsesWritesAndFrees)
{
    // Any nesting stays within the builder's limit, so that writing, text
    // extraction and freeing, which follow the tree, stay within it too.
    struct Case {
        const char* open;
        const char* close;
    };
    const Case cases[] = {
        { "<b>", "</b>" },
        { "<table>", "</table>" },
        { "<div><span>", "</span></div>" },
        { "<table><tr><td>", "</td></tr></table>" },
        { "<table><p>", "</p></table>" },
        { "<ul><li>", "</li></ul>" },
        // Closing tags that cut through formatting, or match nothing.
        { "<i><u>", "</b></i>" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.open);
        const std::string html = Repeat(c.open, 100000) + "x" + Repeat(c.close, 100000);
        auto root = Parsed(html);
        EXPECT_LE(SizeOf(root.get()).Depth, 520);
        EXPECT_EQ(root->TextContent(), u"x");
        EXPECT_NE(root->InnerHTML().find(u'x'), plat::String::npos);
        EXPECT_EQ(plat::Trim(root->InnerText()), u"x");
        // No indent: at this depth the blanks alone would be many megabytes.
        qz::TFastString formatted(65500);
        bool afterBlock = false;
        root->FastFormattedHTML(formatted, 0, 0, afterBlock);
        EXPECT_GT(formatted.TotalLength(), 100000);
        qz::TFastString text(65500);
        root->FastInnerText(text);
        EXPECT_NE(text.AsString().find(u'x'), plat::String::npos);
        root.reset();
    }
}

TEST(TreeBuilding, InnerAndOuterHTML)
{
    auto list = MakeTree("ul", "li['a']");
    auto* ul = static_cast<THtmlNode*>(list.get());
    ul->SetInnerHTML(u"<li>x</li><li>y<li>z</div>gone");
    // The rules see only the new content (no list around the items), whose
    // own end is "</div>".
    EXPECT_EQ(DescribeChildren(ul), "li['x'] li['y' li['z']]");
    ExpectChain(ul);

    // AddHTML appends after the existing children, confined the same way:
    // items that the rules would send to the list are kept. The first new
    // node comes back.
    ul->SetInnerHTML(u"<li>x</li>");
    THtmlNode* first = ul->AddHTML(u"<li>n</li>tail<li>m");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Tag(), u"li");
    EXPECT_EQ(DescribeChildren(ul), "li['x'] li['n'] 'tail' li['m']");
    EXPECT_EQ(ul->AddHTML(u""), nullptr);
    auto row = MakeTree("tr", "td['1']");
    static_cast<THtmlNode*>(row.get())->AddHTML(u"<td>2</td><td>3");
    EXPECT_EQ(DescribeChildren(row.get()), "td['1'] td['2'] td['3']");

    // The outer HTML replaces tag, kind, attributes and children.
    auto box = MakeTree("div", "p['old']");
    auto* b = static_cast<THtmlNode*>(box.get());
    b->SetAttr(u"id", u"gone");
    b->SetOuterHTML(u"<!DOCTYPE html>\n<section class=s><b>new</b></section><p>ignored");
    EXPECT_EQ(Describe(b), "section[b['new']]");
    EXPECT_EQ(b->GetAttribute(u"class"), u"s");
    EXPECT_FALSE(b->HasAttribute(u"id"));
    EXPECT_EQ(b->TagType, TT::htIdent);
    // A script keeps its body.
    b->SetOuterHTML(u"<script type=t>if (a<b) go();</script>");
    EXPECT_EQ(b->Tag(), u"script");
    EXPECT_EQ(b->TagType, TT::htScript);
    EXPECT_EQ(b->Content(), u"if (a<b) go();");
    EXPECT_EQ(b->GetAttribute(u"type"), u"t");
    // Nothing to read: only the children and attributes go.
    b->SetOuterHTML(u"");
    EXPECT_EQ(b->Tag(), u"script");

    auto node = std::make_unique<THtmlNode>(u"td");
    node->ParseAttributes(plat::StringView(u"colspan=2 nowrap"));
    EXPECT_EQ(node->GetAttribute(u"colspan"), u"2");
    EXPECT_EQ(node->GetAttribute(u"nowrap"), u"nowrap");
    node->ParseAttributes(plat::StringView(u""));
    EXPECT_EQ(node->GetAttribute(u"colspan"), u"2");
}

TEST(TreeBuilding, ElementClassesComeFromTheRoot)
{
    struct TCell : THtmlNode {
        using THtmlNode::THtmlNode;
    };
    struct TText : THtmlNode { };
    struct TDocument : THtmlNode {
        qz::TQzNodeClass GetElementClass(plat::StringView Tag, TQzNode* ARoot) override
        {
            if (ARoot)
                return ARoot->GetElementClass(Tag, nullptr);
            if (Tag == u"td")
                return qz::NodeClassOf<TCell>();
            if (Tag.empty())
                return qz::NodeClassOf<TText>();
            if (Tag == u"blink")
                return nullptr;
            return qz::NodeClassOf<THtmlNode>();
        }
    };
    TDocument doc;
    doc.Parse(u"<table><td>a</td></table><blink>skipped<i>b</i></blink>");
    TQzNode* cell = doc.FindNode(u"td");
    ASSERT_NE(cell, nullptr);
    EXPECT_NE(dynamic_cast<TCell*>(cell), nullptr);
    EXPECT_NE(dynamic_cast<TText*>(cell->GetNode(0)), nullptr);
    EXPECT_EQ(DescribeChildren(&doc), "table[tr[td['a']]] 'skipped' i['b']");
}

TEST(TreeBuilding, EncodingDeclarationReDecodesTheTreeReadSoFar)
{
    // The text was read as 8-bit system code page text; the declaration
    // tells that it is UTF-8.
    const std::string bytes = "<p title='\xC3\xA9t\xC3\xA9'>\xC3\xA9t\xC3\xA9</p><meta charset=utf-8><b>\xC3\xBC</b>";
    THtmlNode root(u"div");
    root.SetInnerHTML(plat::CodePageToString(bytes, plat::SystemCodePage()));
    EXPECT_EQ(DescribeChildren(&root), "p['\xC3\xA9t\xC3\xA9'] meta b['\xC3\xBC']");
    EXPECT_EQ(root.GetNode(0)->GetAttribute(u"title"), u"\u00E9t\u00E9");
}
