#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/exceptions.h"
#include "qzxml/qzxml.h"
#include "xmllint.h"

namespace {

using plat::String;
using qz::EQzXML;
using qz::THTMLTokenType;
using qz::TQzXMLNode;

std::string Utf8(const String& s)
{
    return plat::StringToUTF8(s);
}

String Code(const char* xml)
{
    return TQzXMLNode(plat::U(xml)).Code();
}

template <class E> std::string MessageOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const E& e) {
        return Utf8(e.Message());
    }
    return "(nothing raised)";
}

TEST(XMLNode, ReadAndWriteRoundTrip)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        { "<a><b>x</b><c/></a>", "<a><b>x</b><c/></a>" },
        // Attributes come out in name order, values escaped.
        { "<a z='1' b=\"&quot;&lt;\"/>", "<a b=\"&quot;&lt;\" z=\"1\"/>" },
        // Blank text between elements stays in the parent's content and is
        // left out because the element has children.
        { "<a>\n  <b/>\n</a>", "<a><b/></a>" },
        { "<a xml:space=\"preserve\"> <b/> </a>", "<a xml:space=\"preserve\"> <b/> </a>" },
        { "<a>x &lt; y &#38; z</a>", "<a>x &lt; y &amp; z</a>" },
        { "<p>Hi <b>x</b> there</p>", "<p>Hi <b>x</b> there</p>" },
        { "<a>t<!--c--><?pi x?><![CDATA[<d>]]>u</a>", "<a>t<!--c--><?pi x?><![CDATA[<d>]]>u</a>" },
        { "<a>\xF0\x9F\x98\x80</a>", "<a>&#x01F600;</a>" },
        { "<A><a/></A>", "<A><a/></A>" },
        // Missing end tags are accepted; nothing after the root is read.
        { "<a><b>x", "<a><b>x</b></a>" },
        { "<!-- before --><a/><b/>", "<a/>" },
        { "no element", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8(Code(c.in)), c.out) << c.in;
}

TEST(XMLNode, ReadingItsOwnTextOrAttribute)
{
    // The text read is replaced by the reading itself.
    TQzXMLNode n;
    n.SetContent(u"<r a=\"1\"><c/></r>");
    n.LoadXML(n.Content());
    EXPECT_EQ(n.Tag(), u"r");
    EXPECT_EQ(n.GetAttribute(u"a"), u"1");
    ASSERT_EQ(n.Count(), 1);
    EXPECT_EQ(n.GetNode(0)->Tag(), u"c");
    TQzXMLNode m(u"<x src=\"&lt;q b='2'&gt;t&lt;/q&gt;\"/>");
    m.LoadXML(m.GetAttribute(u"src"));
    EXPECT_EQ(m.Tag(), u"q");
    EXPECT_EQ(m.GetAttribute(u"b"), u"2");
}

TEST(XMLNode, ReadTagsHashAsSetTagHashesThem)
{
    const TQzXMLNode doc(u"<Root><Item/><item/></Root>");
    const qz::TQzNode* read[] = { &doc, doc.GetNode(0), doc.GetNode(1) };
    for (const qz::TQzNode* n : read) {
        TQzXMLNode made;
        made.SetTag(n->Tag());
        EXPECT_EQ(n->TagHash(), made.TagHash()) << Utf8(n->Tag());
    }
}

TEST(XMLNode, ContentAndValue)
{
    TQzXMLNode blank(u"<a>\n <b/>\n</a>");
    EXPECT_EQ(blank.Content(), u"\n \n");
    EXPECT_EQ(blank.Count(), 1);
    // Blanks longer than a string holds in place, past the room the first
    // of them makes.
    const String indent = u"\n          ";
    TQzXMLNode indented(u"<a>" + indent + u"<b/>" + indent + u"<c/>" + indent + u"<d/>" + indent + u"<e/>\n</a>");
    EXPECT_EQ(indented.Content(), indent + indent + indent + indent + u"\n");
    EXPECT_EQ(indented.Count(), 4);
    TQzXMLNode preserved(u"<a xml:space=\"preserve\"> <b/> </a>");
    EXPECT_EQ(preserved.Content(), u" ");
    EXPECT_EQ(preserved.Count(), 2);
    // Among other attributes; a name that only looks like it keeps nothing.
    EXPECT_EQ(TQzXMLNode(u"<a b=\"1\" xml:space=\"preserve\" z=\"2\"> <b/> </a>").Count(), 2);
    EXPECT_EQ(TQzXMLNode(u"<a xml:spacy=\"preserve\" xml:spaces=\"preserve\"> <b/> </a>").Count(), 1);

    TQzXMLNode mixed(u"<p>Hi <b>x</b> there<!--c--></p>");
    EXPECT_EQ(mixed.Value(), u"Hi  therec");
    EXPECT_EQ(TQzXMLNode(u"<a>x &lt; y</a>").Value(), u"x < y");
    mixed.SetValue(u"new");
    EXPECT_EQ(mixed.Content(), u"new");
    TQzXMLNode empty(u"<p><b/>tail</p>");
    empty.SetValue(u"set");
    EXPECT_EQ(Utf8(empty.Code()), "<p><b/>set</p>");

    TQzXMLNode ns(u"<x:a><x:b><y:c/></x:b></x:a>");
    EXPECT_EQ(ns.LocalName(), u"a");
    EXPECT_EQ(ns.Prefix(), u"x");
    ns.RemoveNamespaces();
    EXPECT_EQ(Utf8(ns.Code()), "<x:a><b><c/></b></x:a>");
}

TEST(XMLNode, WritersLayOutTheirForms)
{
    TQzXMLNode n(u"<a><b k=\"v\">x</b><c/></a>");
    EXPECT_EQ(Utf8(n.FormattedCode()), "<a>\r\n  <b k=\"v\">x</b>\r\n  <c/>\r\n</a>");
    const std::string header = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";
    EXPECT_EQ(n.UTF8Code(true), header + "\n<a><b k=\"v\">x</b><c/></a>");
    EXPECT_EQ(n.UTF8Code(false), "<a><b k=\"v\">x</b><c/></a>");
    EXPECT_EQ(n.UTF8FormattedCode(true), header + "\r\n<a>\r\n  <b k=\"v\">x</b>\r\n  <c/>\r\n</a>");
    EXPECT_EQ(Utf8(n.GetNode(0)->FormattedCode()), "<b k=\"v\">x</b>");
    EXPECT_EQ(Utf8(n.InnerCode()), "<b k=\"v\">x</b><c/>");
    EXPECT_EQ(Utf8(TQzXMLNode(u"<a>x &lt; y<b/></a>").InnerCode()), "x &lt; y<b/>");

    // The UTF-8 writer keeps blank content that Code leaves out.
    TQzXMLNode blank(u"<a> <b/></a>");
    EXPECT_EQ(blank.UTF8Code(false), "<a> <b/></a>");
    EXPECT_EQ(Utf8(blank.Code()), "<a><b/></a>");
}

TEST(XMLNode, ProcessingInstructionsBeforeTheRoot)
{
    TQzXMLNode n(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- c --><?style href=\"s.css\"?><a/>");
    ASSERT_NE(n.ProcessingInstructins(), nullptr);
    EXPECT_EQ(n.ProcessingInstructins()->Count(), 2);
    EXPECT_EQ(n.GetPIAttribute(u"xml", u"version"), u"1.0");
    EXPECT_EQ(n.GetPIAttribute(u"style", u"href"), u"s.css");
    EXPECT_EQ(n.GetPIAttribute(u"xm", u"version"), u"");
    EXPECT_EQ(Utf8(n.Code()), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<?style href=\"s.css\"?>\r\n<a/>");
    EXPECT_EQ(n.UTF8Code(false), "<a/>");
}

TEST(XMLNode, ReadingErrors)
{
    // Tags are case-sensitive; the position is that of the "<" of the end tag.
    EXPECT_EQ(MessageOf<EQzXML>([] { TQzXMLNode(u"<a><b></B></a>"); }),
        "Tag order error: /b expected, /B found at position 7");
    EXPECT_EQ(MessageOf<EQzXML>([] { TQzXMLNode(u"<a>\n  text</c>"); }),
        "Tag order error: /a expected, /c found at position 11");
    EXPECT_NE(MessageOf<qz::EHtmlParserException>([] { TQzXMLNode(u"<a x=1/>"); }), "(nothing raised)");
    EXPECT_EQ(MessageOf<EQzXML>([] { TQzXMLNode().GetNode(0); }), "Node index 0 out of range");
    TQzXMLNode n(u"<a><b/></a>");
    EXPECT_EQ(MessageOf<EQzXML>([&] { n.GetNode(1); }), "Node index 1 out of range");
    EXPECT_THROW(n.GetNode(-1), plat::EListError);
    EXPECT_THROW(n.Delete(1), plat::EListError);
    EXPECT_THROW(TQzXMLNode().Delete(0), plat::EListError);
}

TEST(XMLNode, Structure)
{
    TQzXMLNode n(u"<r/>");
    n.Add(u"x/y");
    n.Add(u"x/y");
    EXPECT_EQ(Utf8(n.Code()), "<r><x><y/></x><x><y/></x></r>");

    TQzXMLNode g(u"<r/>");
    TQzXMLNode* y = g.GetCreateNode(u"x/y");
    EXPECT_EQ(g.GetCreateNode(u"x/y"), y);
    EXPECT_EQ(y->Parent()->Parent(), &g);
    EXPECT_EQ(Utf8(g.Code()), "<r><x><y/></x></r>");
    EXPECT_EQ(g.NodebyName(u"x/y"), y);
    EXPECT_EQ(g.SafeNodeValue(u"nothing"), u"");

    TQzXMLNode l(u"<r><a/><b/><c/></r>");
    std::unique_ptr<TQzXMLNode> b = l.Extract(l.GetNode(1));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->Parent(), nullptr);
    EXPECT_EQ(l.GetNode(0)->NextSibling(), l.GetNode(1));
    EXPECT_EQ(Utf8(l.Code()), "<r><a/><c/></r>");
    EXPECT_FALSE(l.Extract(b.get()));
    l.InsertNode(0, b.release());
    EXPECT_EQ(Utf8(l.Code()), "<r><b/><a/><c/></r>");
    EXPECT_EQ(l.GetNode(0)->Parent(), &l);
}

TEST(XMLNode, AttributesStayFindable)
{
    // Sorted by code unit "B" < "a"; lower-cased in place they would be out
    // of order and the binary search would miss them.
    TQzXMLNode n(u"<a B=\"1\" a=\"2\" Z=\"3\" z=\"4\"/>");
    n.LowerAttributes();
    EXPECT_EQ(n.GetAttribute(u"b"), u"1");
    EXPECT_EQ(n.GetAttribute(u"a"), u"2");
    EXPECT_EQ(n.GetAttribute(u"z"), u"3");
    EXPECT_EQ(Utf8(n.Code()), "<a a=\"2\" b=\"1\" z=\"3\"/>");

    TQzXMLNode target(u"<t k=\"v\"/>"), none(u"<n/>"), some(u"<s x=\"1\"/>");
    target.CopyAttributesFrom(&none);
    EXPECT_EQ(target.GetAttribute(u"k"), u"v");
    target.CopyAttributesFrom(&some);
    EXPECT_EQ(Utf8(target.Code()), "<t x=\"1\"/>");
}

TEST(XMLNode, CopiesKeepEveryKindOfNode)
{
    TQzXMLNode src(u"<a k=\"v\">own<b x=\"1\">t</b>text<!--c--><?pi d?><![CDATA[<raw>]]><e/></a>");
    const String code = src.Code();
    std::unique_ptr<TQzXMLNode> clone = src.Clone();
    EXPECT_EQ(clone->Code(), code);
    EXPECT_EQ(clone->FormattedCode(), src.FormattedCode());

    TQzXMLNode target(u"<old z=\"9\">mine<gone/></old>");
    target.Assign(src);
    EXPECT_EQ(Utf8(target.Code()), "<a k=\"v\">mine<b x=\"1\">t</b>text<!--c--><?pi d?><![CDATA[<raw>]]><e/></a>");
    EXPECT_EQ(target.GetNode(0)->Parent(), &target);

    // A node assigned from its own child.
    TQzXMLNode self(u"<r><c><d/></c></r>");
    self.Assign(*self.GetNode(0));
    EXPECT_EQ(Utf8(self.Code()), "<c><d/></c>");
}

TEST(XMLNode, PathSetCreatesMissingElements)
{
    TQzXMLNode n(u"<r/>");
    n.XPathSet(u"a/b/@c", u"1");
    EXPECT_EQ(Utf8(n.Code()), "<r><a><b c=\"1\"/></a></r>");
    n.SetNode(u"a/b/@c", u"2");
    EXPECT_EQ(Utf8(n.Code()), "<r><a><b c=\"2\"/></a></r>");
    EXPECT_EQ(n.Node(u"a/b/@c"), u"2");

    TQzXMLNode two(u"<r><a><b/><b/></a><a><b/><b/></a></r>");
    two.XPathSet(u"a/b", u"v");
    EXPECT_EQ(Utf8(two.Code()), "<r><a><b>v</b><b/></a><a><b>v</b><b/></a></r>");
    two.XPathSet(u"a[1]/b[last()]/..", u"p");
    EXPECT_EQ(Utf8(two.Code()), "<r><a><b>v</b><b/></a><a>p<b>v</b><b/></a></r>");

    // Conditioned and "*" steps create nothing.
    TQzXMLNode none(u"<r><a/></r>");
    none.XPathSet(u"a[@k='1']/b", u"x");
    none.XPathSet(u"*/*", u"x");
    EXPECT_EQ(Utf8(none.Code()), "<r><a/></r>");

    // A "//" step sets every match, and creates its element only on the
    // context node when nothing below matched, never inside text nodes.
    TQzXMLNode deep(u"<r><a>t<b/></a><c><a/></c></r>");
    deep.XPathSet(u".//b", u"v");
    EXPECT_EQ(Utf8(deep.Code()), "<r><a>t<b>v</b></a><c><a/></c></r>");
    deep.XPathSet(u".//a/x", u"y");
    EXPECT_EQ(Utf8(deep.Code()), "<r><a>t<b>v</b><x>y</x></a><c><a><x>y</x></a></c></r>");
    TQzXMLNode missing(u"<r><a>t<b>u</b></a></r>");
    missing.XPathSet(u".//z", u"w");
    EXPECT_EQ(Utf8(missing.Code()), "<r><a>t<b>u</b></a><z>w</z></r>");
}

TEST(XMLNode, DeepDocumentsNeedNoDeepStack)
{
    String xml;
    for (int i = 0; i < 200000; ++i)
        xml += u"<a>";
    xml += u"x";
    for (int i = 0; i < 200000; ++i)
        xml += u"</a>";
    TQzXMLNode n(xml);
    EXPECT_EQ(n.Code(), xml);
    EXPECT_EQ(n.Clone()->UTF8Code(false), Utf8(xml));
    n.XPathSet(u".//a[@k]/b", u"y");
    n.RemoveNamespaces();
}

// Text given as text holds its characters already: an xml declaration that
// names utf-8, before the root or inside it, reads none of it again (a
// correctly decoded "Â£" came back as "£").
TEST(XMLNode, TextGivenAsTextIsNotDecodedAgain)
{
    TQzXMLNode before(u"<?xml version=\"1.0\" encoding=\"utf-8\"?><a t=\"\u00C2\u00A3\">\u00C2\u00A3</a>");
    EXPECT_EQ(Utf8(before.Value()), "\u00C2\u00A3");
    EXPECT_EQ(Utf8(before.GetAttribute(u"t")), "\u00C2\u00A3");
    TQzXMLNode inside(u"<a>\u00C2\u00A3<?xml version=\"1.0\" encoding=\"UTF-8\"?><b>\u00C2\u00A3</b></a>");
    EXPECT_EQ(Utf8(inside.Content()), "\u00C2\u00A3");
    EXPECT_EQ(Utf8(inside.NodebyName(u"b")->Value()), "\u00C2\u00A3");
}

// An instruction without a valid target, or an xml declaration anywhere but
// at the start, is written as a comment with its text: the document stays
// well-formed and nothing is lost.
TEST(XMLNode, InstructionsThatCannotStandAsSuchBecomeComments)
{
    TQzXMLNode n(u"<?xml version=\"1.0\"?><?style a?><r><?xml version=\"1.0\"?><?pi x?></r>");
    n.AddProcessingInstruction(u"xml version=\"1.0\"");
    n.AddProcessingInstruction(u"");
    for (const char16_t* text : { u"", u"1x y", u" pi", u"XML v", u"x:y z", u"x-1.y z" }) {
        TQzXMLNode* c = n.Add(u"");
        c->TagType = THTMLTokenType::htDirective;
        c->SetContent(text);
    }
    EXPECT_EQ(Utf8(n.Code()),
        "<?xml version=\"1.0\"?>\r\n<?style a?>\r\n<!--xml version=\"1.0\"-->\r\n<!---->\r\n"
        "<r><!--xml version=\"1.0\"--><?pi x?><!----><!--1x y--><!-- pi--><!--XML v--><!--x:y z--><?x-1.y z?></r>");
    xmltest::TXmllint lint;
    if (!lint.Available())
        GTEST_SKIP() << "xmllint is not installed";
    for (const std::string& doc : { Utf8(n.Code()), Utf8(n.FormattedCode()), n.UTF8Code(true) }) {
        std::string errors;
        EXPECT_TRUE(lint.WellFormed(doc, errors)) << errors << "\n" << doc;
    }
}

TEST(XMLNode, WrittenTextIsWellFormedXML)
{
    xmltest::TXmllint lint;
    const String bad = String(u"a\u0001b\u00A0c") + char16_t(0xD800) + u"d" + char16_t(0xDC01) + u"\uFFFE&<>\"'\t\n"
        + u"]]>\U0001F600";
    TQzXMLNode n(u"<r/>");
    n.SetAttr(u"v", bad);
    n.Add(u"t")->SetValue(bad);
    TQzXMLNode* t = n.Add(u"t");
    for (THTMLTokenType kind : { THTMLTokenType::htComment, THTMLTokenType::htCData, THTMLTokenType::htDirective }) {
        TQzXMLNode* c = t->Add(u"");
        c->TagType = kind;
        c->SetContent(kind == THTMLTokenType::htDirective ? u"pi " + bad + u"?>" : bad + u"--]]>-");
    }
    // Names a program gave that are no XML names go out encoded.
    n.Add(u"bad tag")->SetAttr(u"1x", u"v");
    const String code = n.Code();
    EXPECT_NE(code.find(u"<bad_x0020_tag _x0031_x=\"v\"/>"), String::npos) << Utf8(code);
    // U+00A0 is a numeric reference; no reference names a character XML
    // cannot hold.
    EXPECT_NE(code.find(u"a\uFFFDb&#160;c\uFFFDd\uFFFD\uFFFD&amp;&lt;&gt;"), String::npos) << Utf8(code);
    EXPECT_NE(code.find(u"v=\"a\uFFFDb&#160;c"), String::npos) << Utf8(code);
    EXPECT_EQ(code.find(u"&#1;"), String::npos);
    EXPECT_EQ(n.UTF8Code(false).find("&nbsp;"), std::string::npos);
    if (!lint.Available())
        GTEST_SKIP() << "xmllint is not installed";
    for (const std::string& doc :
        { Utf8(code), Utf8(n.FormattedCode()), n.UTF8Code(true), n.UTF8FormattedCode(true) }) {
        std::string errors;
        EXPECT_TRUE(lint.WellFormed(doc, errors)) << errors << "\n" << doc;
    }
}

// The tag objects and instructions that few nodes have are kept beside the
// tree for the whole process: nodes made, read and freed on several threads
// at once each keep their own (under ThreadSanitizer: with no race).
TEST(XMLNode, RareMembersOnSeveralThreadsAtOnce)
{
    constexpr int kThreads = 4, kNodes = 200;
    std::vector<plat::TObject> objects(kThreads * kNodes);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&objects, t] {
            std::vector<std::unique_ptr<TQzXMLNode>> nodes;
            for (int i = 0; i < kNodes; ++i) {
                plat::TObject* o = &objects[size_t(t * kNodes + i)];
                nodes.push_back(TQzXMLNode::CreateWithTag(u"<a/>", o));
                if (i % 2)
                    nodes.back()->AddProcessingInstruction(u"pi " + plat::IntToStr(t * kNodes + i));
                // Every third goes at once, the rest at the end.
                if (i % 3 == 0)
                    nodes.back().reset();
            }
            for (int i = 0; i < kNodes; ++i) {
                if (!nodes[size_t(i)])
                    continue;
                EXPECT_EQ(nodes[size_t(i)]->TagObject(), &objects[size_t(t * kNodes + i)]);
                plat::TStringList* pis = nodes[size_t(i)]->ProcessingInstructins();
                if (i % 2) {
                    ASSERT_NE(pis, nullptr);
                    EXPECT_EQ((*pis)[0], u"pi " + plat::IntToStr(t * kNodes + i));
                } else
                    EXPECT_EQ(pis, nullptr);
            }
        });
    for (std::thread& t : threads)
        t.join();
}

// A node whose reading fails after an instruction was kept leaves nothing
// behind for the next node made at its address, nor for any other.
TEST(XMLNode, AFailedReadingLeavesNoRareMembersBehind)
{
    const char16_t* bad = u"<?pi of the failed node?><a><b></a>";
    alignas(TQzXMLNode) unsigned char place[sizeof(TQzXMLNode)];
    EXPECT_THROW(new (place) TQzXMLNode(bad), EQzXML);
    auto* again = new (place) TQzXMLNode();
    EXPECT_EQ(again->ProcessingInstructins(), nullptr);
    EXPECT_EQ(again->TagObject(), nullptr);
    again->AddProcessingInstruction(u"own");
    ASSERT_NE(again->ProcessingInstructins(), nullptr);
    EXPECT_EQ(again->ProcessingInstructins()->Count(), 1);
    EXPECT_EQ((*again->ProcessingInstructins())[0], u"own");
    again->~TQzXMLNode();

    plat::TObject tag;
    for (int round = 0; round < 50; ++round) {
        EXPECT_THROW(TQzXMLNode { bad }, EQzXML);
        std::vector<std::unique_ptr<TQzXMLNode>> nodes;
        for (int i = 0; i < 40; ++i) {
            nodes.push_back(std::make_unique<TQzXMLNode>());
            if (i % 2)
                nodes.back()->SetTagObject(&tag);
            nodes.back()->AddProcessingInstruction(u"n" + plat::IntToStr(i));
        }
        for (int i = 0; i < 40; ++i) {
            plat::TStringList* pis = nodes[size_t(i)]->ProcessingInstructins();
            ASSERT_NE(pis, nullptr);
            ASSERT_EQ(pis->Count(), 1);
            EXPECT_EQ((*pis)[0], u"n" + plat::IntToStr(i));
            EXPECT_EQ(nodes[size_t(i)]->TagObject(), i % 2 ? &tag : nullptr);
        }
    }
}

} // namespace
