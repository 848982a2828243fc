/*
 * Checks the XPath engine of the node tree through node lists, text values and a walk that reports
 * matches to a callback. The fixture builds one HTML-shaped tree anew for each of its tests, and
 * the ids in it let Name print a match as a short token, so an expected string fixes both the
 * matches and their order. Other tests read the compiled steps and conditions straight from
 * TXPathProcessor, or query a tree 200,000 levels deep. The two ways of selecting differ in order:
 * the list has b#b1 before the b#b2 inside it, the callback walk has b#b2 first.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "htmlpars/tree/htmlnode.h"
#include "htmlpars/xpath/xpath.h"
#include "node_helpers.h"

namespace {

using namespace nodetest;
using plat::String;
using qz::TXBoolOp;
using qz::TXConditionType;
using qz::TXPathNodeKind;
using qz::TXPathProcessor;

// A node as "tag#id", a text node as 'text', a comment as !'text'.
std::string Name(const TQzNode* n)
{
    // Comments go first: in an HTML tree they count as tagged children, so the empty-tag test
    // below would not catch them.
    if (n->TagType == qz::THTMLTokenType::htComment)
        return "!'" + plat::StringToUTF8(n->Content()) + "'";
    if (n->Tag().empty())
        return "'" + plat::StringToUTF8(n->Content()) + "'";
    std::string s = plat::StringToUTF8(n->Tag());
    if (n->HasAttribute(u"id"))
        s += "#" + plat::StringToUTF8(n->GetAttribute(u"id"));
    return s;
}

std::string Names(const qz::IQzNodeList& list)
{
    std::string s;
    for (const TQzNode* n : list)
        s += (s.empty() ? "" : " ") + Name(n);
    return s;
}

// Joins the names of the nodes in the order in which the callback gets them. The count starts at 1
// on the first call, so the default stopAfter of -1 is never met and the walk runs to its end.
std::string Visited(TQzNode* from, plat::StringView path, int stopAfter = -1)
{
    std::string s;
    int seen = 0;
    from->XPath(path, [&](TQzNode* n, bool& go) {
        s += (s.empty() ? "" : " ") + Name(n);
        // Setting go to false ends the walk: with stopAfter 1 the first call already does so,
        // after its node has been added to the string.
        go = ++seen != stopAfter;
    });
    return s;
}

class XPathTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The expected strings below depend on this layout. Note the gaps: a#a3 has no href, s#s4
        // has neither x nor y, i#nx and i#n25 hold no whole number, and b elements sit at several
        // depths.
        doc = MakeTree("",
            "html[head[title['T']] body["
            "table#t1[tr#r1[td#d1['a']] tr#r2 tr#r3] "
            "table#t2[thead#h tr#r4 tr#r5] "
            "ul#u1[li#l1 li#l2] "
            "ul#u2[li#l3 li#l4 !'c'] "
            "div#links[a#a1{href=x} a#a2{href=y} a#a3 p#p1['Hi'] p#p2['Hi' b#b0['!']]] "
            "div#nums[i#n3{n=3} i#n2{n=2} i#nx{n=x} i#n25{n=2.5} i#nneg{n=-1}] "
            "div#xy[s#s1{x=1} s#s2{y=1} s#s3{x=1,y=1} s#s4] "
            "div#deep[b#b1[span#sp[b#b2['z']]] b#b3['w']]"
            "]]");
        body = doc->NodebyName(u"html/body");
        // A fatal failure in SetUp keeps the test body from running, so the tests may use body
        // unchecked.
        ASSERT_NE(body, nullptr);
    }
    TQzNode* Id(std::string_view id) const { return ById(doc.get(), id); }

    std::unique_ptr<qz::THtmlNode> doc;
    TQzNode* body = nullptr;
};

TEST_F(XPathTree, SelectsNodeSets)
{
    // Ordering comparisons need whole numbers on both sides: n=2.5 and n=x match neither "@n>2"
    // nor "@n<=2". A missing attribute is unequal to a text, so "@href!=x" takes a#a3 too. The
    // text of an element includes its descendants: p#p2 reads "Hi!" and fails text()='Hi', though
    // its own text node is still found by "div/p/text()". Results are not made unique, which is
    // why "div/b/.." gives div#deep once for b#b1 and once for b#b3.
    const struct {
        const char* path;
        const char* expected;
    } cases[] = {
        // Positions count tagged children from 0: thead is t2's first.
        { "table/tr[0]", "tr#r1" },
        { "table/tr[1]", "tr#r2 tr#r4" },
        { "./table/tr[2]", "tr#r3 tr#r5" },
        // A comment is a tagged child in an HTML tree, so l4 is not last.
        { "ul/li[last()]", "li#l2" },
        { "ul/*", "li#l1 li#l2 li#l3 li#l4 !'c'" },
        { "div/a[@href]", "a#a1 a#a2" },
        { "div/a[@href='x']", "a#a1" },
        { "div/a[@href!=\"x\"]", "a#a2 a#a3" },
        { "div/p[text()='Hi']", "p#p1" },
        { "div/p/text()", "'Hi' 'Hi'" },
        { "div/i[@n>2]", "i#n3" },
        { "div/i[@n < 2]", "i#nneg" },
        { "div/i[@n<=2]", "i#n2 i#nneg" },
        { "div/i[@n>=-1 and @n!=3]", "i#n2 i#nneg" },
        { "div/s[not @x]", "s#s2 s#s4" },
        { "div/s[@x='1' or @y='1']", "s#s1 s#s2 s#s3" },
        { "div/s[@x='1' and @y='1']", "s#s3" },
        // Strictly left to right: (x or y) and not x.
        { "div/s[@x or @y and not @x]", "s#s2" },
        { "table[@id='t2']/tr", "tr#r4 tr#r5" },
        { "table/tr[td='a']", "tr#r1" },
        { "table/tr[td]", "tr#r1" },
        { "//b", "b#b0 b#b1 b#b2 b#b3" },
        { "div//b", "b#b0 b#b1 b#b2 b#b3" },
        { "div/b/..", "div#deep div#deep" },
        { "/html/head/title", "title" },
        { "div/a/@href", "a#a1 a#a2" },
        // Outside the grammar: nothing.
        { "table/tr [0]", "" },
        { "table|ul", "" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Names(*body->XPath(plat::U(c.path))), c.expected) << c.path;
}

TEST_F(XPathTree, FirstOnlyAndCurrent)
{
    // With the flag set the result ends at the first match in list order, even where two tables
    // have rows.
    EXPECT_EQ(Names(*body->XPath(u"//b", true)), "b#b0");
    EXPECT_EQ(Names(*body->XPath(u"table/tr", true)), "tr#r1");
    // "current" stands for the given node whatever the context.
    EXPECT_EQ(Names(*body->XPath(u"current/tr", false, Id("t2"))), "tr#r4 tr#r5");
    EXPECT_EQ(Names(*Id("t2")->XPath(u"current")), "table#t2");
    // A leading "/" starts at the root from any node.
    EXPECT_EQ(Names(*Id("b2")->XPath(u"/html/body/ul[@id='u1']/li")), "li#l1 li#l2");
}

TEST_F(XPathTree, SelectsValues)
{
    // A value is the text of the first match, descendants included: ".." from tr#r1 is table#t1,
    // whose one text is "a", and "p/text()" gives "Hi" once although two paragraphs match.
    const struct {
        const char* from;
        const char* path;
        const char* expected;
    } cases[] = {
        { "t1", "@id", "t1" },
        { "t1", "@missing", "" },
        { "b2", "/html/head/title", "T" },
        { "r1", "..", "a" },
        { "links", "p[@id='p2']", "Hi!" },
        { "links", "p/text()", "Hi" },
        { "t2", "current/@id", "t2" },
        { "links", "nothing", "" },
        { "links", "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(plat::StringToUTF8(Id(c.from)->XPathValue(plat::U(c.path))), c.expected) << c.from << " " << c.path;
}

TEST_F(XPathTree, CallbackWalk)
{
    // The parent of each b child: the context node, twice.
    EXPECT_EQ(Visited(Id("deep"), u"b/.."), "div#deep div#deep");
    // Matches below a node are reported before the node; "//b" is
    // absolute, ".//b" below the context.
    EXPECT_EQ(Visited(Id("deep"), u".//b"), "b#b2 b#b1 b#b3");
    // b#b2 lies inside b#b1 and is therefore reported first, and the stop then keeps the other two
    // from being seen.
    EXPECT_EQ(Visited(Id("deep"), u".//b", 1), "b#b2");
    EXPECT_EQ(Visited(Id("deep"), u"//b"), "b#b0 b#b2 b#b1 b#b3");
    EXPECT_EQ(Visited(Id("b2"), u"/html/head/title"), "title");
    EXPECT_EQ(Visited(Id("t1"), u"@id"), "");
    EXPECT_EQ(Visited(Id("t1"), u""), "");
}

TEST(XPathCompile, StepsAndConditions)
{
    // The leading "/" sets Root and "./" adds no step, leaving four: a, *, Current and "..". The
    // slash and the bracket inside the quoted 'x/y]z' must end neither the step nor its
    // conditions.
    TXPathProcessor xp(u"/./a[@t='x/y]z' and text()!=\"q\"]//*[last()]/Current/..");
    EXPECT_TRUE(xp.Root);
    ASSERT_EQ(xp.Nodes.size(), 4u);
    const qz::TXPathNode& a = xp.Nodes[0];
    EXPECT_EQ(a.Tag, u"a");
    // Next is the address of the following element of Nodes, so the links hold only as long as the
    // elements stay in place.
    EXPECT_EQ(a.Next, &xp.Nodes[1]);
    ASSERT_EQ(a.Conditions.size(), 2u);
    EXPECT_EQ(a.Conditions[0].left, u"t");
    EXPECT_TRUE(a.Conditions[0].leftattr);
    EXPECT_EQ(a.Conditions[0].right, u"x/y]z");
    EXPECT_TRUE(a.Conditions[0].rightstr);
    EXPECT_EQ(a.Conditions[1].left, u"text()");
    EXPECT_EQ(a.Conditions[1].ctype, TXConditionType::ctNotEQ);
    EXPECT_EQ(a.Conditions[1].right, u"q");
    EXPECT_EQ(xp.Nodes[1].Kind, TXPathNodeKind::xkAsterisk);
    // The "//" is kept as a flag on the step after it, not as a step of its own.
    EXPECT_TRUE(xp.Nodes[1].All);
    ASSERT_EQ(xp.Nodes[1].Conditions.size(), 1u);
    EXPECT_EQ(xp.Nodes[1].Conditions[0].ctype, TXConditionType::ctIndex);
    // last() is stored as index -1, which no counted position can be, as those start at 0.
    EXPECT_EQ(xp.Nodes[1].Conditions[0].index, -1);
    EXPECT_EQ(xp.Nodes[2].Kind, TXPathNodeKind::xkCurrent);
    EXPECT_EQ(xp.Nodes[3].Kind, TXPathNodeKind::xkParent);
    EXPECT_EQ(xp.Nodes[3].Next, nullptr);

    // Keywords start with a lower-case letter; "And" is an operand.
    const struct {
        // The first condition has no operator before it and gets boAnd, so "@a aNd @b" gives two
        // entries. In the second text "And" becomes a condition itself, which makes three.
        const char* text;
        std::vector<TXBoolOp> ops;
    } keywords[] = {
        { "@a aNd @b", { TXBoolOp::boAnd, TXBoolOp::boAnd } },
        { "@a And @b", { TXBoolOp::boAnd, TXBoolOp::boAnd, TXBoolOp::boAnd } },
        { "not @a or @b and not @c", { TXBoolOp::boNot, TXBoolOp::boOr, TXBoolOp::boNot } },
    };
    for (const auto& k : keywords) {
        qz::TXPathNode step;
        xp.ParseConditions(plat::U(k.text), step);
        std::vector<TXBoolOp> ops;
        for (const qz::TXCondition& c : step.Conditions)
            ops.push_back(c.Op);
        EXPECT_EQ(ops, k.ops) << k.text;
    }
}

TEST(XPathDeepTree, WalksNeedNoDeepStack)
{
    auto root = std::make_unique<qz::THtmlNode>(u"r");
    TQzNode* n = root.get();
    // Each new element becomes the parent of the next one, giving a single chain. A walk that
    // called itself once per level would need 200,000 stack frames here.
    for (int i = 0; i < 200000; ++i)
        n = AddElement(n, "x");
    AddText(AddElement(n, "b"), "bottom");
    EXPECT_EQ(root->XPath(u"//b")->GetCount(), 1);
    EXPECT_EQ(root->XPathValue(u"//b"), u"bottom");
    EXPECT_EQ(Visited(root.get(), u"//b"), "b");
}

} // namespace
