/*
 * Exercises TQzNodeList in two roles: the child list of a node, which owns its entries and keeps
 * their NextSibling links in order, and the result list, which points at nodes without owning
 * them. The constructor's first flag picks the role and the second turns on reference counting.
 * Typically a helper builds a tree or list, an operation runs, and the outcome is compared as a
 * short text of ids or tags, often with a check of the sibling chain. Node subclasses count live
 * instances, log calls or supply comparisons, which makes ownership, call order and sorting
 * observable.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "htmlpars/tree/htmlnode.h"
#include "htmlpars/tree/nodelist.h"
#include "node_helpers.h"
#include "platform/core/exceptions.h"

using namespace nodetest;
using qz::IQzNodeList;
using qz::THtmlNode;
using qz::TQzNode;
using qz::TQzNodeList;
using qz::TQzSortCompareType;

namespace {

// Counts its live instances, which shows whether a list operation freed a node or merely let go of
// it. The counter is shared by the tests, so each one that uses it sets it to 0 first.
struct TCountedNode : THtmlNode {
    static inline int Alive = 0;
    TCountedNode() { ++Alive; }
    ~TCountedNode() override { --Alive; }
};

// The new node belongs to the caller until a list that owns its entries takes it.
TQzNode* NewCounted(std::string_view id)
{
    auto* n = new TCountedNode;
    n->SetTag(u"li");
    n->SetAttr(u"id", plat::U(id));
    return n;
}

std::string Ids(const TQzNodeList& list)
{
    std::string s;
    for (const TQzNode* n : list)
        s += (s.empty() ? "" : " ") + plat::StringToUTF8(n->GetAttribute(u"id"));
    return s;
}

// Each entry must link to the one after it and the last to null, which is how a child list mirrors
// its order in the nodes.
void ExpectListChain(const TQzNodeList& list)
{
    for (int i = 0; i < list.Count(); ++i) {
        SCOPED_TRACE("entry " + std::to_string(i) + " of " + Ids(list));
        EXPECT_EQ(list[i]->NextSibling(), i + 1 < list.Count() ? list[i + 1] : nullptr);
    }
}

// Builds a counted result list, so the returned pointer frees the list, but not the nodes, when
// the last reference goes.
plat::IPtr<TQzNodeList> ResultOf(std::initializer_list<TQzNode*> nodes)
{
    plat::IPtr<TQzNodeList> list(new TQzNodeList(false, true));
    for (TQzNode* n : nodes)
        list->Add(n);
    return list;
}

} // namespace

TEST(NodeList, ChildListKeepsTheSiblingChain)
{
    TCountedNode::Alive = 0;
    {
        // Owns its entries but is not counted, as suits a list on the stack: its destructor frees
        // the nodes still in it.
        TQzNodeList list(true, false);
        for (const char* id : { "a", "b", "c", "d", "e" })
            list.Add(NewCounted(id));
        TQzNode* gone = nullptr;
        // The steps build on one another: ids is the whole list after op has run on the result of
        // the step before, so the order of the rows matters.
        struct Step {
            const char* what;
            std::function<void()> op;
            const char* ids;
        } steps[] = {
            { "insert first", [&] { list.Insert(0, NewCounted("x")); }, "x a b c d e" },
            { "insert middle", [&] { list.Insert(3, NewCounted("y")); }, "x a b y c d e" },
            { "insert last", [&] { list.Insert(list.Count(), NewCounted("z")); }, "x a b y c d e z" },
            { "delete first", [&] { list.Delete(0); }, "a b y c d e z" },
            { "delete middle", [&] { list.Delete(2); }, "a b c d e z" },
            { "delete last", [&] { list.Delete(list.Count() - 1); }, "a b c d e" },
            { "exchange ends", [&] { list.Exchange(0, 4); }, "e b c d a" },
            { "exchange neighbours", [&] { list.Exchange(2, 1); }, "e c b d a" },
            { "move forward", [&] { list.Move(0, 3); }, "c b d e a" },
            { "move back", [&] { list.Move(4, 1); }, "c a b d e" },
            { "put", [&] { list.Put(4, NewCounted("p")); }, "c a b d p" },
            { "remove", [&] { EXPECT_EQ(list.Remove(list[2]), 2); }, "c a d p" },
            { "remove item",
                [&] {
                    // Kept before the call, since afterwards index 1 names d and a could no longer
                    // be reached through the list.
                    gone = list[1];
                    EXPECT_EQ(list.RemoveItem(gone), 1);
                },
                "c d p" },
            { "extract last", [&] { EXPECT_NE(list.Extract(list[2]), nullptr); }, "c d" },
            { "add", [&] { list.Add(NewCounted("f")); }, "c d f" },
        };
        std::vector<TQzNode*> extracted;
        for (const Step& s : steps) {
            SCOPED_TRACE(s.what);
            // Read before the step runs, because Extract takes this node out and the test then has
            // to free it.
            TQzNode* last = list.Count() ? list[list.Count() - 1] : nullptr;
            s.op();
            EXPECT_EQ(Ids(list), s.ids);
            ExpectListChain(list);
            if (std::string(s.what) == "extract last")
                extracted.push_back(last);
        }
        // Taken-out nodes are not freed and no longer link into the list.
        ASSERT_NE(gone, nullptr);
        EXPECT_EQ(gone->NextSibling(), nullptr);
        EXPECT_EQ(list.RemoveItem(gone), -1);
        EXPECT_EQ(list.Extract(gone), nullptr);
        EXPECT_EQ(list.Remove(gone), -1);
        // Ten nodes were made. Delete freed x, y and z, Put freed the e it replaced, and Remove
        // freed b. That leaves c, d and f in the list, plus a from RemoveItem and p from Extract,
        // which nobody has freed yet.
        EXPECT_EQ(TCountedNode::Alive, 3 + 2);
        delete gone;
        for (TQzNode* n : extracted)
            delete n;
        EXPECT_EQ(TCountedNode::Alive, 3);
    }
    // The list's destructor freed the remaining c, d and f.
    EXPECT_EQ(TCountedNode::Alive, 0);
}

TEST(NodeList, ResultListLeavesLinksAlone)
{
    auto root = MakeTree("ul", "li#a li#b li#c");
    TQzNode* a = root->GetNode(0);
    TQzNode* b = root->GetNode(1);
    TQzNode* c = root->GetNode(2);
    {
        // The list goes through c a, then c b a after the insert, a b c after the exchange, a c
        // after the delete, and ends as c. None of it may touch the links or the children of root.
        TQzNodeList result(false, false);
        result.Add(c);
        result.Add(a);
        result.Insert(1, b);
        result.Exchange(0, 2);
        result.Delete(1);
        result.RemoveItem(a);
        EXPECT_EQ(Ids(result), "c");
    }
    EXPECT_EQ(Describe(root.get()), "ul[li#a li#b li#c]");
    ExpectChain(root.get());
}

TEST(NodeList, BadIndexesRaiseTheListError)
{
    TQzNodeList list(false, false);
    THtmlNode n;
    list.Add(&n);
    // With one entry, index 0 is valid, so -1 and 1 are the nearest bad indexes on either side.
    for (int bad : { -1, 1 }) {
        try {
            list.GetNode(bad);
            FAIL() << bad;
        } catch (const plat::EListError& e) {
            EXPECT_EQ(e.Message(), u"List index out of bounds (" + plat::IntToStr(bad) + u")");
        }
    }
    EXPECT_THROW(list.Delete(3), plat::EListError);
    // Inserting at Count() is allowed and appends, so an index of 3 is needed here to go past the
    // end of a list of one.
    EXPECT_THROW(list.Insert(3, &n), plat::EListError);
    EXPECT_EQ(list.Count(), 1);
}

TEST(NodeList, CountedListsLiveAsLongAsTheirReferences)
{
    // The raw pointer is there to read the count; it must not be used after the block below, where
    // the last reference is released.
    auto* counted = new TQzNodeList(false, true);
    {
        plat::IPtr<IQzNodeList> a(counted);
        EXPECT_EQ(counted->RefCount(), 1);
        plat::IPtr<IQzNodeList> b = a->AddClass(u"x"); // chains to the same list
        EXPECT_EQ(b.get(), a.get());
        EXPECT_EQ(counted->RefCount(), 2);
    }
    // The last release freed it (the sanitizer build catches a leak).

    TQzNodeList plain(false, false);
    // Without counting, _AddRef returns 0 and a release does not delete, so an interface pointer
    // may refer to a list on the stack.
    EXPECT_EQ(plain._AddRef(), 0);
    {
        plat::IPtr<IQzNodeList> ref(&plain);
        EXPECT_EQ(plain.RefCount(), 0);
    }
    EXPECT_EQ(plain.Count(), 0); // still alive
}

TEST(NodeListDeathTest, FreeingAReferencedListEndsTheProcess)
{
    // The block runs in a child process, so the fatal delete ends that process and not the test
    // run; the text is matched against its error output. The list still has one reference when it
    // is deleted.
    EXPECT_DEATH(
        {
            auto* list = new TQzNodeList(false, true);
            list->_AddRef();
            delete list;
        },
        "EInvalidPointer");
}

TEST(NodeList, EnumerationVisitsEveryEntry)
{
    auto root = MakeTree("ul", "li#a li#b li#c");
    auto list = ResultOf({ root->GetNode(0), root->GetNode(1), root->GetNode(2) });
    qz::TQzNodeListEnumerator e = list->GetEnumerator();
    std::string seen;
    // MoveNext has to come before the first GetCurrent, as the enumerator starts ahead of the
    // first entry.
    while (e.MoveNext())
        seen += plat::StringToUTF8(e.GetCurrent()->GetAttribute(u"id"));
    EXPECT_EQ(seen, "abc");
    EXPECT_FALSE(e.MoveNext());

    plat::IPtr<IQzNodeList> asInterface(list);
    seen.clear();
    for (TQzNode* n : *asInterface)
        seen += plat::StringToUTF8(n->GetAttribute(u"id"));
    EXPECT_EQ(seen, "abc");

    TQzNodeList empty(false, false);
    qz::TQzNodeListEnumerator none = empty.GetEnumerator();
    EXPECT_FALSE(none.MoveNext());
    // A default-made enumerator has no list behind it and must report the end at once.
    EXPECT_FALSE(qz::TQzNodeListEnumerator {}.MoveNext());
}

namespace {

// An HTML node whose style and text hooks leave a trace.
struct TStyledTestNode : THtmlNode {
    // Records the hooks in call order, so a test can compare the whole sequence a list operation
    // caused.
    std::vector<std::string> calls;
    plat::String classes;
    void CSS(plat::StringView v) override { calls.push_back("css " + plat::StringToUTF8(v)); }
    void AddClass(plat::StringView c) override
    {
        calls.push_back("add " + plat::StringToUTF8(c));
        classes += plat::String(c);
    }
    void RemoveClass(plat::StringView c) override
    {
        calls.push_back("remove " + plat::StringToUTF8(c));
        classes.clear();
    }
    // Compares the whole string, so a node whose classes are other counts as lacking on, which
    // makes ToggleClass add it.
    bool HasClass(plat::StringView c) override { return classes == c; }
    plat::String InnerHTML() override { return u"<" + Tag() + u">"; }
    void SetInnerHTML(const plat::String& s) override { calls.push_back("html " + plat::StringToUTF8(s)); }
    plat::String InnerText() override { return Tag(); }
    void CallEach(plat::TObject*) override { calls.push_back("each"); }
};

} // namespace

TEST(NodeList, OperationsOnAnEmptyListLeaveItEmpty)
{
    auto list = ResultOf({});
    // These calls hand back the list itself, so they can be chained; with no entries, even a null
    // script object or a null comparer is never put to use.
    list->Each(nullptr).on(u"click", u"f()").Attribute(u"a", u"b").Style(u"color", u"red");
    list->First().Last().Parent().Children().Append(u"p");
    list->AddClass(u"x")->RemoveClass(u"x")->ToggleClass(u"x");
    list->SetText(u"t");
    list->SetHTML(u"<b>");
    list->SortbyAttr(u"a", TQzSortCompareType::scDate, true);
    list->SortElements(nullptr, true);
    list->Remove();
    EXPECT_EQ(list->Count(), 0);
    EXPECT_EQ(list->GetAttr(u"a"), u"");
    EXPECT_EQ(list->GetText(), u"");
    EXPECT_EQ(list->GetHTML(), u"");
    EXPECT_EQ(list->GetCSS(u"color"), u"");
}

TEST(NodeList, AttributesOverAllNodes)
{
    auto root = MakeTree("ul", "li li li li");
    auto list = ResultOf({ root->GetNode(0), root->GetNode(1), root->GetNode(2), root->GetNode(3) });
    root->GetNode(1)->SetAttr(u"v", u"x");
    root->GetNode(3)->SetAttr(u"v", u"y");
    // Empty values before the first real one leave no comma, later ones do: the four values '', x,
    // '', y join as x, then x, with a trailing comma, then x,,y. Once the first node holds w, the
    // result is w,x,,y.
    EXPECT_EQ(list->GetAttr(u"v"), u"x,,y");
    root->GetNode(0)->SetAttr(u"v", u"w");
    EXPECT_EQ(list->GetAttr(u"v"), u"w,x,,y");

    // The event name gets the prefix on and is stored as an ordinary attribute, so Click arrives
    // as onclick.
    list->on(u"Click", u"go()").Attribute(u"title", u"t");
    list->SetAttr(u"lang", u"en");
    for (TQzNode* n : *list) {
        EXPECT_EQ(n->GetAttribute(u"onclick"), u"go()");
        EXPECT_EQ(n->GetAttribute(u"title"), u"t");
        EXPECT_EQ(n->GetAttribute(u"lang"), u"en");
    }
}

TEST(NodeList, HtmlOperationsReachTheNodes)
{
    // Both nodes live on the stack and are declared before the list, which points at them but must
    // not free them.
    TStyledTestNode a, b;
    a.SetTag(u"a");
    b.SetTag(u"b");
    auto list = ResultOf({ &a, &b });
    list->Style(u"color", u"red").Each(nullptr);
    list->ToggleClass(u"on"); // neither has it: added
    b.classes = u"other";
    list->ToggleClass(u"on"); // a has it: removed; b has another: added
    list->SetHTML(u"<i>x</i>");
    EXPECT_EQ(a.calls, (std::vector<std::string> { "css color: red", "each", "add on", "remove on", "html <i>x</i>" }));
    EXPECT_EQ(b.calls, (std::vector<std::string> { "css color: red", "each", "add on", "add on", "html <i>x</i>" }));
    // GetHTML answers for the first node alone, while GetText joins the text of the nodes in list
    // order.
    EXPECT_EQ(list->GetHTML(), u"<a>");
    EXPECT_EQ(list->GetText(), u"ab");

    // A bare TQzNode is not a THtmlNode, so the operations that need the HTML hooks fail on the
    // cast when they reach it.
    TQzNode plain;
    list->Add(&plain);
    EXPECT_THROW(list->AddClass(u"x"), plat::EInvalidCast);
    EXPECT_THROW(list->GetText(), plat::EInvalidCast);
}

TEST(NodeList, FirstLastParentChildren)
{
    auto root = MakeTree("body", "ul#u1[li#a li#b] ul#u2[li#c 'text']");
    TQzNode* u1 = ById(root.get(), "u1");
    TQzNode* u2 = ById(root.get(), "u2");
    auto list = ResultOf({ ById(root.get(), "a"), ById(root.get(), "b"), ById(root.get(), "c") });
    list->Parent();
    // Duplicates are kept: a and b each contribute their parent, so u1 stands twice.
    EXPECT_EQ(Ids(*list), "u1 u1 u2");
    list->Children();
    // Each entry is expanded on its own, so u1 gives a and b twice and u2 gives c and the text: 2
    // + 2 + 2 = 6, with the text last.
    ASSERT_EQ(list->Count(), 6);
    EXPECT_EQ(list->GetNode(5)->Content(), u"text");

    auto three = ResultOf({ u1, u2, root.get() });
    three->Parent(); // the root has no parent and drops out
    EXPECT_EQ(three->Count(), 2);
    EXPECT_EQ(three->GetNode(0), root.get());

    auto l = ResultOf({ u1, u2, root.get() });
    l->First();
    EXPECT_EQ(Ids(*l), "u1");
    // On a list of one entry, First and Last both keep that entry.
    l->First().Last();
    EXPECT_EQ(Ids(*l), "u1");
    l = ResultOf({ u1, u2, root.get() });
    l->Last();
    EXPECT_EQ(l->GetNode(0), root.get());
    EXPECT_EQ(Describe(root.get()), "body[ul#u1[li#a li#b] ul#u2[li#c 'text']]");
}

namespace {

// A tree whose text nodes are of their own class and which has no class for
// "none".
struct TTextNode : THtmlNode { };
struct TPickyRoot : THtmlNode {
    qz::TQzNodeClass GetElementClass(plat::StringView Tag, TQzNode* ARoot) override
    {
        // With a root passed in the base class decides; the special cases below apply to calls
        // without one. An empty tag is the one that asks for a text node.
        if (ARoot)
            return THtmlNode::GetElementClass(Tag, ARoot);
        if (Tag == u"none")
            return nullptr;
        return Tag.empty() ? qz::NodeClassOf<TTextNode>() : qz::NodeClassOf<THtmlNode>();
    }
};

} // namespace

TEST(NodeList, AppendAndSetTextAddChildrenAndSelectThem)
{
    TPickyRoot root;
    root.SetTag(u"body");
    TQzNode* p1 = AddElement(&root, "p");
    TQzNode* p2 = AddElement(&root, "p");
    AddText(p1, "old");
    auto list = ResultOf({ p1, p2 });
    list->Append(u"span");
    EXPECT_EQ(DescribeChildren(&root), "p['old' span] p[span]");
    // The list now holds the new spans instead of p1 and p2. In p1 the span follows the old text,
    // hence index 1; p2 was empty, hence index 0.
    EXPECT_EQ(list->GetNode(0), p1->GetNode(1));
    EXPECT_EQ(list->GetNode(1), p2->GetNode(0));

    list->SetText(u"hi");
    EXPECT_EQ(DescribeChildren(&root), "p['old' span['hi']] p[span['hi']]");
    ASSERT_EQ(list->Count(), 2);
    // The class of the new text node was chosen by TPickyRoot, not fixed by the list.
    EXPECT_NE(dynamic_cast<TTextNode*>(list->GetNode(0)), nullptr);
    EXPECT_EQ(list->GetNode(1)->Parent(), p2->GetNode(0));

    auto none = ResultOf({ p1, p2 });
    // With no class for the tag nothing is created, so the selection ends up empty and p1 keeps
    // its two children, the old text and the span.
    none->Append(u"none");
    EXPECT_EQ(none->Count(), 0);
    EXPECT_EQ(p1->Count(), 2);
    ExpectChain(p1);
}

TEST(NodeList, RemoveDeletesEachNodeOnce)
{
    TCountedNode::Alive = 0;
    THtmlNode root(u"body");
    TQzNode* ul = root.AddChild(qz::NodeClassOf<TCountedNode>());
    TQzNode* li1 = ul->AddChild(qz::NodeClassOf<TCountedNode>());
    TQzNode* li2 = ul->AddChild(qz::NodeClassOf<TCountedNode>());
    TQzNode* p = root.AddChild(qz::NodeClassOf<TCountedNode>());
    TQzNode* keep = root.AddChild(qz::NodeClassOf<TCountedNode>());
    EXPECT_EQ(TCountedNode::Alive, 5);

    // A node inside another entry's subtree, and one that stands twice (as
    // from Parent()), are freed once; the root has no parent and stays.
    auto list = ResultOf({ li1, ul, p, li2, ul, &root });
    list->Remove();
    EXPECT_EQ(list->Count(), 0);
    // Freeing ul takes li1 and li2 with it, and p goes too, so of the five counted nodes keep
    // alone is left.
    EXPECT_EQ(TCountedNode::Alive, 1);
    EXPECT_EQ(root.Count(), 1);
    EXPECT_EQ(root.GetNode(0), keep);
    ExpectChain(&root);

    // A node that left its parent's list makes the parent's error pass on.
    TQzNode* stray = root.AddChild(qz::NodeClassOf<TCountedNode>());
    // RemoveItem drops the node from the child list without freeing it, so the parent can't find
    // it when Remove asks for its deletion.
    root.Nodes().RemoveItem(stray);
    auto gone = ResultOf({ stray });
    try {
        gone->Remove();
        FAIL() << "no longer a child";
    } catch (const plat::Exception& e) {
        EXPECT_EQ(e.Message(), u"Child node not found");
    }
    // It is in no child list and Remove threw before freeing it, so the test has to.
    delete stray;
}

TEST(NodeList, ChildListsRefuseReplacingOperations)
{
    auto root = MakeTree("ul", "li#a li#b");
    TQzNodeList& children = root->Nodes();
    // These operations would swap the entries for other nodes or delete them through their
    // parents, which a list that is itself the children of a node refuses before changing
    // anything.
    for (const auto& op : std::vector<std::function<void()>> { [&] { children.Parent(); }, [&] { children.Children(); },
             [&] { children.Append(u"x"); }, [&] { children.SetText(u"x"); }, [&] { children.Remove(); } })
        EXPECT_THROW(op(), plat::EInvalidOperation);
    EXPECT_EQ(Describe(root.get()), "ul[li#a li#b]");
    // Dropping entries of a child list deletes those children.
    children.First();
    EXPECT_EQ(Describe(root.get()), "ul[li#a]");
    ExpectChain(root.get());
}

namespace {

// A list item of `NodeClass` with the attributes id, a and b.
TQzNode* Item(TQzNode* parent, std::string_view id, std::string_view a, std::string_view b,
    qz::TQzNodeClass NodeClass = qz::NodeClassOf<THtmlNode>())
{
    // The parent makes and owns the node, so callers may ignore the returned pointer.
    TQzNode* n = parent->AddChild(NodeClass);
    n->SetTag(u"li");
    n->SetAttr(u"id", plat::U(id));
    n->SetAttr(u"a", plat::U(a));
    n->SetAttr(u"b", plat::U(b));
    return n;
}

} // namespace

TEST(NodeList, SortByAttributeKeys)
{
    THtmlNode root(u"ul");
    TQzNode* n1 = Item(&root, "1", "x", "2");
    TQzNode* n2 = Item(&root, "2", "z", "1");
    TQzNode* n3 = Item(&root, "3", "y", "2");
    TQzNode* n4 = Item(&root, "4", "Y", "10");
    // The dates are written in different forms on purpose: they sort in time order only if they
    // are converted before being compared.
    n1->SetAttr(u"d", u"25.12.2023");
    n2->SetAttr(u"d", u"2023-12-24");
    n4->SetAttr(u"d", u"2023-12-25 08:00:00"); // n3 has none: 0

    // A caret makes its key descending, and asc false reverses the whole order. For b,^a as text,
    // b runs 1, 10, 2, 2, giving 2 and 4 first; the tie between 1 and 3 goes to y before x, so the
    // result is 2 4 3 1. As floats 10 comes after 2, which moves node 4 to the end.
    struct Case {
        const char16_t* keys;
        TQzSortCompareType compare;
        bool asc;
        const char* ids;
    } cases[] = {
        // Ascending by b, equal b descending by a.
        { u"b,^a", TQzSortCompareType::scCaseSensitive, true, "2 4 3 1" },
        { u"b,^a", TQzSortCompareType::scCaseSensitive, false, "1 3 4 2" },
        { u"a", TQzSortCompareType::scCaseSensitive, true, "4 1 3 2" },
        { u"a,id", TQzSortCompareType::scCaseInsensitive, true, "1 3 4 2" },
        { u"b,id", TQzSortCompareType::scFloat, true, "2 1 3 4" },
        { u"^b,id", TQzSortCompareType::scFloat, true, "4 1 3 2" },
        { u"d", TQzSortCompareType::scDate, true, "3 2 1 4" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(plat::StringToUTF8(c.keys));
        // A fresh list for each row, so no row starts from the order the previous one left.
        auto list = ResultOf({ n1, n2, n3, n4 });
        list->SortbyAttr(c.keys, c.compare, c.asc);
        EXPECT_EQ(Ids(*list), c.ids);
    }
    // Result lists leave the tree as it was.
    EXPECT_EQ(DescribeChildren(&root), "li#1 li#2 li#3 li#4");
}

TEST(NodeList, AFailedSortChangesNothing)
{
    // A value that is no date fails the sort and leaves the list alone.
    THtmlNode root(u"ul");
    TQzNode* n1 = Item(&root, "1", "25.12.2023", "");
    TQzNode* n2 = Item(&root, "2", "x5.12.2023", "");
    TQzNode* n3 = Item(&root, "3", "", "");
    // The valid date and the empty value sit ahead of the bad one, so the sort has good keys to
    // work with as well.
    auto list = ResultOf({ n3, n1, n2 });
    EXPECT_THROW(list->SortbyAttr(u"a", TQzSortCompareType::scDate, true), plat::EConvertError);
    EXPECT_EQ(Ids(*list), "3 1 2");
    // b is empty on the three nodes and ties, so here the error comes from the second key, this
    // time on the child list itself.
    EXPECT_THROW(root.Nodes().SortbyAttr(u"b,a", TQzSortCompareType::scDate, false), plat::EConvertError);
    EXPECT_EQ(DescribeChildren(&root), "li#1 li#2 li#3");
    ExpectChain(&root);
}

TEST(NodeList, SortingAChildListRelinksIt)
{
    THtmlNode root(u"ul");
    for (const char* id : { "5", "3", "9", "1", "7" })
        Item(&root, id, id, "");
    root.Nodes().SortbyAttr(u"a", TQzSortCompareType::scFloat, true);
    EXPECT_EQ(Ids(root.Nodes()), "1 3 5 7 9");
    // Sorting a child list must also rewrite the NextSibling links, or a walk along the siblings
    // would still follow 5 3 9 1 7.
    ExpectChain(&root);
}

namespace {

// Compares by its "a" attribute as a number; fails on the call that
// `FailAt` counts down to.
struct TCompareNode : THtmlNode {
    // -1 means no failure and 0 fails the next call. Starting from 1, the first call lowers it to
    // 0 and the second throws, leaving -1.
    static inline int FailAt = -1;
    int CallCompare(plat::TObject*, TQzNode* Other) override
    {
        if (FailAt >= 0 && FailAt-- == 0)
            throw plat::Exception(u"script error");
        const double a = GetFloat(u"a"), b = Other->GetFloat(u"a");
        return a < b ? -1 : (a > b ? 1 : 0);
    }
};

TQzNode* CompareItem(TQzNode* parent, std::string_view id)
{
    return Item(parent, id, id, "", qz::NodeClassOf<TCompareNode>());
}

} // namespace

TEST(NodeList, SortElementsCarriesTheOrderIntoTheTree)
{
    THtmlNode root(u"body");
    TQzNode* ul = AddElement(&root, "ul");
    // This child is not in the sorted list and must keep its place ahead of the items.
    TQzNode* head = AddElement(ul, "lh");
    TQzNode* i3 = CompareItem(ul, "3");
    TQzNode* i1 = CompareItem(ul, "1");
    TQzNode* i2 = CompareItem(ul, "2");

    auto list = ResultOf({ i3, i1, i2 });
    list->SortElements(nullptr, true);
    EXPECT_EQ(Ids(*list), "1 2 3");
    EXPECT_EQ(DescribeChildren(ul), "lh li#1 li#2 li#3");
    EXPECT_EQ(ul->GetNode(0), head);
    ExpectChain(ul);

    list->SortElements(nullptr, false);
    EXPECT_EQ(Ids(*list), "3 2 1");
    EXPECT_EQ(DescribeChildren(ul), "lh li#3 li#2 li#1");
    ExpectChain(ul);

    // Nodes of different parents move in the list only.
    TQzNode* other = CompareItem(&root, "0");
    auto mixed = ResultOf({ i1, other });
    mixed->SortElements(nullptr, true);
    EXPECT_EQ(Ids(*mixed), "0 1");
    EXPECT_EQ(root.GetNode(1), other);
    EXPECT_EQ(DescribeChildren(ul), "lh li#3 li#2 li#1");

    // A failing comparison leaves both the list and the tree as they were.
    for (int failAt : { 0, 1, 3 }) {
        TCompareNode::FailAt = failAt;
        EXPECT_THROW(list->SortElements(nullptr, true), plat::Exception);
        // The counter is static and would otherwise carry over if the sort ended before reaching
        // it.
        TCompareNode::FailAt = -1;
        EXPECT_EQ(Ids(*list), "3 2 1");
        EXPECT_EQ(DescribeChildren(ul), "lh li#3 li#2 li#1");
        ExpectChain(ul);
    }
}

TEST(NodeList, SortElementsSortsAChildListInPlace)
{
    THtmlNode ul(u"ul");
    for (const char* id : { "4", "2", "3", "1" })
        CompareItem(&ul, id);
    // Here the sorted list is the child list itself, so there is one order to change and the links
    // must follow it.
    ul.Nodes().SortElements(nullptr, true);
    EXPECT_EQ(Ids(ul.Nodes()), "1 2 3 4");
    ExpectChain(&ul);
}

namespace {

struct TRandomCompareNode : THtmlNode {
    // The fixed seed gives the same sequence of answers on each run.
    static inline std::mt19937 Random { 7 };
    // Yields -1, 0 or 1 regardless of the nodes, so the same pair may compare differently when
    // asked again.
    int CallCompare(plat::TObject*, TQzNode*) override { return int(Random() % 3) - 1; }
};

} // namespace

TEST(NodeList, SortsHoldUpOnLargeAndInconsistentInput)
{
    // Many equal keys, and a comparison that contradicts itself: the sort
    // stays inside the list and keeps every node.
    THtmlNode root(u"ul");
    for (int i = 0; i < 700; ++i) {
        TQzNode* n = root.AddChild(qz::NodeClassOf<TRandomCompareNode>());
        // Spreads 700 nodes over the keys 0 to 6, exactly 100 for each.
        n->SetAttrI(u"k", i % 7);
    }
    root.Nodes().SortbyAttr(u"k", TQzSortCompareType::scFloat, true);
    for (int i = 1; i < root.Count(); ++i)
        ASSERT_LE(root.GetNode(i - 1)->GetAttrI(u"k"), root.GetNode(i)->GetAttrI(u"k"));
    ExpectChain(&root);

    // No order can be expected from random answers, so what is checked is that the nodes are still
    // there and linked.
    root.Nodes().SortElements(nullptr, true);
    EXPECT_EQ(root.Count(), 700);
    ExpectChain(&root);
    std::vector<int> counts(7);
    for (TQzNode* n : root.Nodes())
        ++counts[size_t(n->GetAttrI(u"k"))];
    // The total of 700 alone would not show one node lost and another listed twice; 100 for each
    // key makes that far harder to miss.
    EXPECT_EQ(counts, std::vector<int>(7, 100));
}
