// Selector queries over the descendants of a match node.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "htmlcss/selector/jqueryprocessor.h"
#include "selectors.h"

using namespace qz;

namespace {

constexpr std::string_view kDoc = R"(
  body#body[
    div#d1.note[
      p#p1
      section#s1[div#d2[p#p2.x a#a1] 'text' !'c']
    ]
    p#p3.x
    ul#ul[li#l1[a#a2] li#l2]
    a#a3
  ])";

std::string Ids(const IQzNodeList& List)
{
    std::string out;
    for (const TQzNode* n : List)
        out += (out.empty() ? "" : " ") + plat::StringToUTF8(n->GetAttribute(u"id"));
    return out;
}

class JQuery : public ::testing::Test {
protected:
    test::TTestNode& Node(std::string_view Id)
    {
        TQzNode* n = Doc->FindNodebyAttr(u"", u"id", plat::U(Id));
        EXPECT_TRUE(n) << Id;
        return static_cast<test::TTestNode&>(*n);
    }
    std::string Query(std::string_view From, plat::StringView Text, bool FirstOnly = false)
    {
        return Ids(*Node(From).GetJQueryList(Text, FirstOnly));
    }

    std::unique_ptr<test::TTestNode> Doc = test::MakeTree("doc", kDoc);
};

TEST_F(JQuery, MatchesBelowTheNodeInDocumentOrder)
{
    const struct {
        const char* From;
        const char16_t* Query;
        const char* Ids;
    } cases[] = {
        { "body", u"div", "d1 d2" },
        { "d1", u"div", "d2" }, // the queried node never matches itself
        { "p3", u"*", "" }, // a leaf
        { "body", u"p, a", "p1 p2 a1 p3 a2 a3" }, // mixed, in document order
        { "body", u"p, .x, #p2", "p1 p2 p3" }, // each once
        { "body", u"div.note > p", "p1" },
        { "body", u"#ul a, body > a", "a2 a3" },
        { "s1", u"body div p", "p2" }, // the chain goes on above the queried node
        { "s1", u"*", "d2 p2 a1" }, // elements only: no text node or comment
        { "body", u"li:not(:nth-child(1))", "l2" },
        { "body", u"p + a", "a1" },
        { "body", u"", "" },
        { "body", u"  ", "" },
        { "body", u"{}", "" },
        { "body", u";p", "" },
        { "body", u"'p'", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.From) + ": " + plat::StringToUTF8(c.Query));
        EXPECT_EQ(Query(c.From, c.Query), c.Ids);
    }
}

TEST_F(JQuery, FirstOnlyTakesTheFirstInDocumentOrder)
{
    // p2 lies deep inside the first child; p3, a later sibling, matches too.
    EXPECT_EQ(Query("body", u"#p3, p.x", true), "p2");
    EXPECT_EQ(Query("body", u"li", true), "l1");
    EXPECT_EQ(Query("body", u"table", true), "");
}

TEST_F(JQuery, ListsAreNotOwningAndCountedOnlyThroughTheInterface)
{
    std::unique_ptr<TQzNodeList> plain = Node("body").GetJQueryList(u"li", false);
    EXPECT_FALSE(plain->OwnsObjects());
    EXPECT_FALSE(plain->IsRefCounted());
    EXPECT_EQ(Ids(*plain), "l1 l2");

    plat::IPtr<IQzNodeList> counted = Node("body").JQuery(u"li", false);
    EXPECT_EQ(Ids(*counted), "l1 l2");
    auto* list = dynamic_cast<TQzNodeList*>(counted.get());
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->IsRefCounted());
    EXPECT_FALSE(list->OwnsObjects());
    EXPECT_EQ(list->RefCount(), 1);
    // Chained operations reach the tree's nodes.
    counted->SetAttr(u"data-seen", u"1");
    EXPECT_EQ(Query("body", u"[data-seen]"), "l1 l2");
    counted = nullptr; // frees the list, not the nodes
    EXPECT_EQ(Query("ul", u"li"), "l1 l2");
}

TEST_F(JQuery, CallbackPerMatchUntilItStops)
{
    std::string seen;
    Node("body").JQuery(u"p, a", [&](TQzNode* n, bool& goOn) {
        EXPECT_TRUE(goOn);
        seen += plat::StringToUTF8(n->GetAttribute(u"id")) + " ";
        goOn = seen.size() < 6; // clears on the second match
    });
    EXPECT_EQ(seen, "p1 p2 ");

    int calls = 0;
    Node("body").JQuery(u"div, .note", [&](TQzNode*, bool&) { ++calls; });
    EXPECT_EQ(calls, 2); // d1 once, though both selectors match it
    Node("body").JQuery(u"", [&](TQzNode*, bool&) { ++calls; });
    EXPECT_EQ(calls, 2);

    // An error of the callback ends the walk and reaches the caller.
    calls = 0;
    EXPECT_THROW(Node("body").JQuery(u"li",
                     [&](TQzNode*, bool&) {
                         ++calls;
                         throw std::runtime_error("stop");
                     }),
        std::runtime_error);
    EXPECT_EQ(calls, 1);
}

TEST(JQueryTree, NodesOfOtherClassesAreWalkedThroughButNotTested)
{
    auto root = test::MakeTree("doc", "");
    TQzNode* plain = root->AddChild(NodeClassOf<THtmlNode>());
    plain->SetTag(u"p");
    plain->SetAttr(u"id", u"plain");
    test::AddElement(plain, "p")->SetAttr(u"id", u"inner");
    EXPECT_EQ(Ids(*root->GetJQueryList(u"p", false)), "inner");
    // The base node has no selector engine.
    EXPECT_EQ(plain->GetJQueryList(u"p", false), nullptr);
}

TEST(JQueryTree, DeepTreesNeedNoDeepStack)
{
    auto root = test::MakeTree("doc", "");
    TQzNode* n = root.get();
    for (int i = 0; i < 100000; ++i)
        n = test::AddElement(n, "b");
    n->SetAttr(u"id", u"bottom");
    TJQueryProcessor query(u"doc b#bottom");
    ASSERT_EQ(query.Selectors().Count(), 1);
    TQzNodeList found(false, false);
    query.CollectMatches(*root, found, false);
    EXPECT_EQ(Ids(found), "bottom");
}

} // namespace
