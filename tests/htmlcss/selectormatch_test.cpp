// Matching selector chains against element nodes.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "selectors.h"

using namespace qz;
using qz::test::MakeSelector;
using qz::test::Matches;

namespace {

// Element children of body, by position: h1 1, d1 2, p1 3, (comment), p2 4,
// p3 5, ul 6, a1 7, a2 8, s1 9; of ul: l1 1, l2 2, (text), l3 3, l4 4.
constexpr std::string_view kPage = R"(
  body#body.page(lang=en)[
    h1#h1
    div#d1(a b=c)
    p#p1.a.b(title="hello world" lang=en data-x=1)
    !'c'
    p#p2.b:hover(lang=en-US data-x="")
    p#p3(lang=english x=1 data-x=2)
    ul#ul[
      li#l1:first-child['one']
      li#l2:hover
      'text'
      li#l3.a:hover
      li#l4:hover:last-child[b#b1[i#i1:only-child]]
    ]
    a#a1:hover:link(href=x.html)[b#b2[c#c1]]
    a#a2[c#c2]
    span#s1:empty
  ])";

class SelectorMatch : public ::testing::Test {
protected:
    struct TCase {
        const char16_t* Selector;
        const char* Ids;
    };

    void ExpectMatches(std::initializer_list<TCase> Cases)
    {
        for (const TCase& c : Cases) {
            SCOPED_TRACE(plat::StringToUTF8(c.Selector));
            auto s = MakeSelector(c.Selector);
            ASSERT_TRUE(s);
            EXPECT_EQ(Matches(*FPage, *s), c.Ids);
        }
    }

    std::unique_ptr<test::TTestNode> FPage = test::MakeTree("doc", kPage);
};

TEST_F(SelectorMatch, NamesIdsAndClasses)
{
    ExpectMatches({
        { u"p", "p1 p2 p3" },
        { u"#p2", "p2" },
        { u"p#p2", "p2" },
        { u"div#p2", "" },
        { u".a", "p1 l3" },
        { u".a.b", "p1" },
        { u".b.a", "p1" },
        { u"P.B", "p1 p2" }, // lower-cased when read
        { u"li.a:hover", "l3" },
        { u".a.b.c", "" },
        { u"ul *", "l1 l2 l3 l4 b1 i1" },
    });
}

TEST_F(SelectorMatch, Combinators)
{
    ExpectMatches({
        { u"ul li", "l1 l2 l3 l4" },
        { u"body > li", "" },
        { u"ul > li", "l1 l2 l3 l4" },
        { u"body b", "b1 b2" },
        { u"a b c", "c1" },
        { u"a > b c", "c1" }, // c below a b whose parent is an a
        { u"li > b i", "i1" },
        { u"ul > b i", "" },
        { u"body li b", "b1" },
        { u"a:hover c", "c1" }, // the ancestor is hovered, not c
        { u"h1 + div", "d1" },
        { u"h1 + p", "" }, // p1's previous element is the div
        { u"h1 ~ p", "p1 p2 p3" },
        { u"p + p", "p2 p3" }, // over the comment
        { u"li + li", "l2 l3 l4" }, // over the text
        { u"li ~ li", "l2 l3 l4" },
        { u"div ~ ul li", "l1 l2 l3 l4" },
        { u"h1 ~ p + ul", "ul" },
        { u"body > p ~ a > c", "c2" },
        { u"p ~ h1", "" },
        { u"doc > body", "body" },
        { u"doc > * > * > *", "l1 l2 l3 l4 b2 c2" },
    });
}

TEST_F(SelectorMatch, AttributeConditions)
{
    ExpectMatches({
        { u"[lang]", "body p1 p2 p3" },
        { u"[LANG=en]", "body p1" }, // HTML attribute names ignore case
        { u"[lang=EN]", "" }, // values do not
        { u"[lang='en']", "body p1" },
        { u"[lang|=en]", "body p1 p2" },
        { u"[lang^=en]", "body p1 p2 p3" },
        { u"[lang$=US]", "p2" },
        { u"[lang*=gli]", "p3" },
        { u"[title~=world]", "p1" },
        { u"[title~=wor]", "" },
        { u"[title~='hello world']", "p1" },
        { u"p[x!=1]", "p1 p2" }, // absent or different
        { u"[a][b=c]", "d1" },
        { u"[b=c][a=1]", "" },
        { u"p[lang]:hover", "p2" },
    });
}

// An empty value is a value: [a=''] is not [a]. p2's data-x is empty, p1's
// and p3's are not, the others have none.
TEST_F(SelectorMatch, EmptyAndNonEmptyValuesOfEveryOperator)
{
    ExpectMatches({
        { u"[data-x]", "p1 p2 p3" },
        { u"[ data-x ]", "p1 p2 p3" },
        { u"[data-x='']", "p2" },
        { u"[data-x=\"\"]", "p2" },
        { u"[data-x=1]", "p1" },
        { u"[data-x!='']", "body h1 d1 p1 p3 ul l1 l2 l3 l4 b1 i1 a1 b2 c1 a2 c2 s1" },
        { u"[data-x~='']", "" }, // an empty word, prefix, suffix or part selects nothing
        { u"[data-x^='']", "" },
        { u"[data-x$='']", "" },
        { u"[data-x*='']", "" },
        { u"[data-x|='']", "p2" }, // empty, or starting with "-" (below)
        { u"[data-x~=1]", "p1" },
        { u"[data-x^=2]", "p3" },
        { u"[data-x$=2]", "p3" },
        { u"[data-x*=1]", "p1" },
        { u"[data-x|=1]", "p1" },
        { u"[lang][data-x='']", "p2" },
        { u"p:not([data-x=''])", "p1 p3" },
    });
}

TEST_F(SelectorMatch, PseudoClasses)
{
    ExpectMatches({
        { u":hover", "p2 l2 l3 l4 a1" },
        { u"li:hover", "l2 l3 l4" },
        { u":first-child", "l1" },
        { u":last-child", "l4" },
        { u":only-child", "i1" },
        { u":empty", "s1" },
        { u":link", "a1" },
        { u"li:nth-child(odd)", "l1 l3" },
        { u"li:nth-child(even)", "l2 l4" },
        { u"li:nth-child(2)", "l2" },
        { u"li:nth-child(2n)", "" },
        { u"li:nth-child(odd):hover", "l3" },
        { u":nth-child(4)", "p2 l4" }, // comments and text are not counted
        { u"p:nth-of-type(2)", "p2" },
        { u"p:nth-of-type(odd)", "p1 p3" },
        { u"p:nth-of-type(even)", "p2" },
        { u"c:nth-of-type(1)", "c1 c2" },
        { u":foo", "" },
        { u":root", "" },
        { u"li:hover:foo", "" },
        { u"body > :not(p)", "h1 d1 ul a1 a2 s1" },
        { u"p:not(.a)", "p2 p3" },
        { u"li:not(:hover)", "l1" },
        { u"p:not([lang|=en])", "p3" },
        { u"li:not(.a):not(:first-child)", "l2 l4" },
        { u"ul :first-child", "l1" },
    });
}

TEST(SelectorMatchStates, EveryStatePseudoClassIsTheElementsState)
{
    const char* const names[] = { "link", "hover", "active", "visited", "focus", "first-letter", "first-child",
        "last-child", "only-child", "first-of-type", "checked", "empty", "target", "valid", "invalid", "selection",
        "only-of-type", "focus-within" };
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const std::string state = std::string(":") + name;
        // "in" is in the state, "out" in another one.
        auto tree = test::MakeTree("doc", "p#in" + state + " p#out" + (state == ":hover" ? ":focus" : ":hover"));
        EXPECT_EQ(Matches(*tree, *MakeSelector(plat::U(state))), "in");
        EXPECT_EQ(Matches(*tree, *MakeSelector(plat::U("p:not(" + state + ")"))), "out");
        EXPECT_EQ(Matches(*tree, *MakeSelector(plat::U("doc" + state + " p"))), "");
    }
}

TEST_F(SelectorMatch, PseudoElementsAreAskedForByTheMaps)
{
    auto before = MakeSelector(u"p::before");
    EXPECT_EQ(Matches(*FPage, *before, { pcBefore }), "p1 p2 p3");
    EXPECT_EQ(Matches(*FPage, *before), "");
    EXPECT_EQ(Matches(*FPage, *before, { pcAfter }), "");
    EXPECT_EQ(Matches(*FPage, *MakeSelector(u"li:hover::before"), { pcBefore }), "l2 l3 l4");
    EXPECT_EQ(Matches(*FPage, *MakeSelector(u"p"), { pcBefore }), "");
    EXPECT_EQ(Matches(*FPage, *MakeSelector(u"li::marker"), { pcMarker }), "l1 l2 l3 l4");
    EXPECT_EQ(Matches(*FPage, *MakeSelector(u"li::marker"), { pcAfter }), "");
    EXPECT_EQ(Matches(*FPage, *MakeSelector(u"a:after"), { pcAfter }), "a1 a2");
}

TEST_F(SelectorMatch, CompiledTestsAnswerAsTheGeneralTest)
{
    // One selector per kind of test Compile chooses, and neighbours of each.
    const char16_t* selectors[] = {
        u"*",
        u"p",
        u"#p1",
        u"*#p1",
        u".a",
        u".a.b",
        u"p.b",
        u"li.a",
        u"[lang]",
        u"[lang|=en]",
        u"[lang]:hover",
        u".b:hover",
        u".b:hover::before",
        u"p::before",
        u"*::before",
        u"[x!=1]",
        u"p.b:hover",
        u"li:nth-child(odd)",
        u".a:nth-child(3)",
        u"#p2.b",
    };
    const TCSSPseudo states[] = { {}, { pcHover }, { pcBefore }, { pcHover, pcBefore } };
    for (const char16_t* text : selectors) {
        auto s = MakeSelector(text);
        for (const TQzNode* n = FPage.get(); n; n = n->NextNode()) {
            const TCSSMatchNode* m = AsCSSMatchNode(n);
            ASSERT_TRUE(m);
            for (TCSSPseudo state : states)
                EXPECT_EQ(s->Test(*m, state), s->GeneralTest(*m, state))
                    << plat::StringToUTF8(text) << " on " << plat::StringToUTF8(m->Tag()) << " "
                    << plat::StringToUTF8(m->Id()) << " in state " << state.Bits();
        }
    }
}

TEST(SelectorMatchNodes, ANodeWithoutAttributesHasEveryAttributeAbsent)
{
    test::TTestNode bare(u"p");
    ASSERT_EQ(bare.Attributes(), nullptr);
    EXPECT_TRUE(test::TestOn(bare, u"[x!=1]"));
    EXPECT_FALSE(test::TestOn(bare, u"[x]"));
    // Alone: no siblings, no parent, first of its kind.
    EXPECT_FALSE(test::TestOn(bare, u"p + p"));
    EXPECT_FALSE(test::TestOn(bare, u"* p"));
    EXPECT_TRUE(test::TestOn(bare, u"p:nth-child(1)"));
}

TEST(SelectorMatchNodes, AnEmptyLanguagePrefixTakesValuesStartingWithADash)
{
    auto root = test::MakeTree("doc", "p#a(lang=-x) p#b(lang=x-) p#c(lang=x)");
    EXPECT_EQ(Matches(*root, *MakeSelector(u"[lang|='']")), "a");
}

TEST(SelectorMatchNodes, NodesOfOtherClassesAreNeverCandidates)
{
    // outer (match node) > plain (THtmlNode) > inner (match node)
    auto outer = test::MakeTree("outer", "");
    TQzNode* plain = outer->AddChild(NodeClassOf<THtmlNode>());
    plain->SetTag(u"plain");
    TQzNode* inner = plain->AddChild(NodeClassOf<test::TTestNode>());
    inner->SetTag(u"inner");
    const auto& e = static_cast<const test::TTestNode&>(*inner);
    EXPECT_FALSE(test::TestOn(e, u"plain > inner"));
    EXPECT_FALSE(test::TestOn(e, u"plain inner"));
    EXPECT_TRUE(test::TestOn(e, u"outer inner"));
    EXPECT_FALSE(test::TestOn(e, u"outer > inner"));
}

TEST(SelectorMatchNodes, ASingleClassComparesHashAndText)
{
    // Two names with one hash must still be told apart.
    auto root = test::MakeTree("doc", "p#x.note");
    auto s = MakeSelector(u".note");
    s->Classes[0].hash = 12345; // same text, other hash: no match
    EXPECT_EQ(Matches(*root, *s), "");
    auto t = MakeSelector(u".other");
    t->Classes[0].hash = RSHash(u"note"); // same hash, other text: no match
    EXPECT_EQ(Matches(*root, *t), "");
    EXPECT_EQ(Matches(*root, *MakeSelector(u".note")), "x");
}

// The counted forms over one long child list changed in every way a list
// changes, each answer checked against a count from the first sibling. A
// place remembered across a change would show here as a wrong element.
TEST(SelectorMatchCounted, PlacesFollowTheChildList)
{
    // What the reference knows of an element: its tag, its place among the
    // elements and among those of its tag (from 1), whether an h2 stands
    // before it, and the tag of the element just before it.
    struct TPlace {
        plat::String Tag;
        int Position, OfType;
        bool AfterH2;
        plat::String Before;
    };
    struct TForm {
        const char16_t* Selector;
        std::function<bool(const TPlace&)> Holds;
    };
    const std::vector<TForm> forms = {
        { u":nth-child(odd)", [](const TPlace& p) { return p.Position % 2 == 1; } },
        { u":nth-child(even)", [](const TPlace& p) { return p.Position % 2 == 0; } },
        { u":nth-child(3)", [](const TPlace& p) { return p.Position == 3; } },
        { u":nth-child(19)", [](const TPlace& p) { return p.Position == 19; } }, // past the walked positions
        { u"p:nth-of-type(odd)", [](const TPlace& p) { return p.Tag == u"p" && p.OfType % 2 == 1; } },
        { u"p:nth-of-type(even)", [](const TPlace& p) { return p.Tag == u"p" && p.OfType % 2 == 0; } },
        { u"h2:nth-of-type(2)", [](const TPlace& p) { return p.Tag == u"h2" && p.OfType == 2; } },
        { u"h2 ~ p", [](const TPlace& p) { return p.Tag == u"p" && p.AfterH2; } },
        { u"div > h2 ~ *", [](const TPlace& p) { return p.AfterH2; } },
        { u"h2 + p", [](const TPlace& p) { return p.Tag == u"p" && p.Before == u"h2"; } },
        { u"p + *", [](const TPlace& p) { return p.Before == u"p"; } },
    };

    auto root = test::MakeTree("doc", "");
    TQzNode* list = test::AddElement(root.get(), "div");
    int made = 0;
    auto add = [&](std::string_view Tag) {
        TQzNode* n = Tag.empty() ? list->AddChild(NodeClassOf<test::TTestNode>()) : test::AddElement(list, Tag);
        if (!Tag.empty() && Tag != "!")
            n->SetAttr(u"id", u"e" + plat::IntToStr(made++));
        return n;
    };
    for (int i = 0; i < 24; ++i)
        add(i % 7 == 3 ? "h2" : i % 5 == 4 ? "!" : i % 6 == 5 ? "" : "p");

    auto expected = [&](const TForm& F) {
        std::string out;
        TPlace place { {}, 0, 0, false, {} };
        std::vector<plat::String> seen;
        for (int i = 0; i < list->Count(); ++i) {
            const TQzNode* n = list->GetNode(i);
            const plat::String& tag = n->Tag();
            if (tag.empty() || tag == u"!")
                continue;
            place.Tag = tag;
            place.Position = int(seen.size()) + 1;
            place.OfType = int(std::count(seen.begin(), seen.end(), tag)) + 1;
            if (F.Holds(place) && n->HasAttribute(u"id"))
                out += (out.empty() ? "" : " ") + plat::StringToUTF8(n->GetAttribute(u"id"));
            place.AfterH2 = place.AfterH2 || tag == u"h2";
            place.Before = tag;
            seen.push_back(tag);
        }
        return out;
    };
    auto check = [&](const char* Step) {
        SCOPED_TRACE(Step);
        for (const TForm& f : forms) {
            SCOPED_TRACE(plat::StringToUTF8(f.Selector));
            EXPECT_EQ(Matches(*root, *MakeSelector(f.Selector)), expected(f));
        }
    };

    TQzNodeList& nodes = list->Nodes();
    check("as built");
    add("h2");
    nodes.Move(nodes.Count() - 1, 1);
    check("inserted near the start");
    nodes.Delete(0);
    check("first removed");
    nodes.Move(2, 17);
    check("moved down");
    nodes.Move(20, 0);
    check("moved to the start");
    list->Exchange(list->GetNode(1), list->GetNode(9));
    check("two exchanged");
    list->GetNode(4)->SetTag(u"h2");
    list->GetNode(12)->SetTag(u"p");
    check("tags changed");
    TQzNode* taken = nodes.Extract(list->GetNode(3));
    list->AddNode(taken);
    check("taken out and appended");
    while (list->Count() > 2)
        nodes.Delete(1);
    check("all but two removed");
}

TEST(SelectorMatchCounted, GeneralSiblingsOfALongListAsAWalkFindsThem)
{
    // "L ~ R" holds of an element R matches with an earlier sibling that L
    // matches; the reference asks L and R alone and follows the list. The
    // list is long enough for the matcher to keep what it found between
    // elements, and the edits below come between passes over it. Each form
    // goes through the edits alone, parsed once, so that what the matcher
    // kept for it is still there after the edit unless the edit drops it.
    struct TForm {
        const char16_t* Left;
        const char16_t* Right;
    };
    const std::vector<TForm> forms = {
        { u"h2", u"p" },
        { u"h3", u"p" }, // nowhere in the list
        { u"h2.x", u"*" },
        { u"[data-k=v]", u"p" },
        { u"h2:hover", u"p" },
        { u"p:not(.x)", u"ul" },
        { u"p:not(:hover)", u"ul" },
        { u"p:nth-child(odd)", u"ul" },
        { u"h2:nth-of-type(2)", u"*" },
        { u".a > h2", u"p" },
        { u"h2 ~ p", u"ul" },
        { u"h2 + p", u"ul" },
    };

    for (const TForm& form : forms) {
        const auto whole = MakeSelector(plat::String(form.Left) + u" ~ " + form.Right);
        const auto leftAlone = MakeSelector(form.Left), rightAlone = MakeSelector(form.Right);
        SCOPED_TRACE(plat::StringToUTF8(whole->AsString()));

        auto root = test::MakeTree("doc", "");
        auto* list = test::AddElement(root.get(), "div");
        list->AddClassName("a");
        int made = 0;
        auto add = [&](std::string_view Tag) {
            TQzNode* n = Tag.empty() ? list->AddChild(NodeClassOf<test::TTestNode>()) : test::AddElement(list, Tag);
            if (!Tag.empty() && Tag != "!")
                n->SetAttr(u"id", u"e" + plat::IntToStr(made++));
        };
        for (int i = 0; i < 70; ++i)
            add(i == 30 || i == 55 ? "h2" : i % 9 == 4 ? "!" : i % 11 == 7 ? "" : i % 3 == 0 ? "ul" : "p");

        auto ids = [&](const TCSSSelector& Selector) {
            std::vector<std::string> out;
            const std::string all = Matches(*root, Selector);
            for (size_t at = 0; at < all.size();) {
                const size_t end = std::min(all.find(' ', at), all.size());
                out.push_back(all.substr(at, end - at));
                at = end + 1;
            }
            return out;
        };
        auto expected = [&]() {
            const std::vector<std::string> left = ids(*leftAlone), right = ids(*rightAlone);
            std::string out;
            bool after = false;
            for (int i = 0; i < list->Count(); ++i) {
                const TQzNode* n = list->GetNode(i);
                if (!n->HasAttribute(u"id"))
                    continue;
                const std::string id = plat::StringToUTF8(n->GetAttribute(u"id"));
                if (after && std::find(right.begin(), right.end(), id) != right.end())
                    out += (out.empty() ? "" : " ") + id;
                after = after || std::find(left.begin(), left.end(), id) != left.end();
            }
            return out;
        };
        auto check = [&](const char* Step) {
            SCOPED_TRACE(Step);
            EXPECT_EQ(Matches(*root, *whole), expected());
        };
        auto element = [&](int Index) { return static_cast<test::TTestNode*>(list->GetNode(Index)); };

        TQzNodeList& nodes = list->Nodes();
        check("as built");
        check("again, with nothing changed");
        add("h2");
        nodes.Move(nodes.Count() - 1, 2);
        check("a heading inserted near the start");
        nodes.Delete(2);
        check("that heading removed");
        element(30)->AddClassName("x");
        element(12)->AddClassName("x");
        check("classes added on earlier siblings");
        element(5)->SetAttr(u"data-k", u"v");
        check("an attribute set on an early sibling");
        element(5)->SetAttr(u"data-k", u"w");
        check("that attribute changed");
        element(55)->State.Include(pcHover);
        element(1)->State.Include(pcHover);
        check("states changed, no tree edit");
        element(55)->State.Exclude(pcHover);
        check("a state cleared");
        element(8)->SetTag(u"h2");
        check("a tag changed");
        nodes.Delete(0);
        check("the first child removed");
        while (list->Count() > 20)
            nodes.Delete(list->Count() - 1);
        check("cut short");
    }
}

} // namespace
