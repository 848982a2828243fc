#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "htmlpars/tree/htmlnode.h"
#include "node_helpers.h"
#include "qzdictionary/stringhash.h"

using namespace nodetest;
using qz::THtmlNode;
using qz::TQzNode;

namespace {

// body[div#a[p#p1['x'] span#s] 't' !'c' div#b[p#p2]]
std::unique_ptr<THtmlNode> SampleTree()
{
    return MakeTree("body", "div#a[p#p1['x'] span#s] 't' !'c' div#b[p#p2]");
}

std::string Id(const TQzNode* n)
{
    if (!n)
        return "nil";
    if (n->Tag().empty())
        return "'" + plat::StringToUTF8(n->Content()) + "'";
    const plat::String& id = n->GetAttribute(u"id");
    return plat::StringToUTF8(id.empty() ? n->Tag() : id);
}

} // namespace

TEST(NodeTree, DocumentOrderWalksBothWays)
{
    auto root = SampleTree();
    std::vector<std::string> forward;
    for (const TQzNode* n = root.get(); n; n = n->NextNode())
        forward.push_back(Id(n));
    EXPECT_EQ(forward, (std::vector<std::string> { "body", "a", "p1", "'x'", "s", "'t'", "!", "b", "p2" }));

    std::vector<std::string> backward;
    for (const TQzNode* n = root->Last(); n; n = n->PreviousNode())
        backward.push_back(Id(n));
    EXPECT_EQ(backward, (std::vector<std::string> { "p2", "b", "!", "'t'", "s", "'x'", "p1", "a", "body" }));

    // A subtree's walk goes on into the rest of the tree.
    EXPECT_EQ(Id(ById(root.get(), "s")->NextNode()), "'t'");
    EXPECT_EQ(ById(root.get(), "p2")->NextNode(), nullptr);
    EXPECT_EQ(Id(ById(root.get(), "p1")->PreviousNode()), "a");
}

TEST(NodeTree, NavigationTable)
{
    auto root = SampleTree();
    TQzNode* a = ById(root.get(), "a");
    TQzNode* b = ById(root.get(), "b");
    TQzNode* s = ById(root.get(), "s");
    TQzNode* p1 = ById(root.get(), "p1");
    TQzNode* text = root->GetNode(1);
    TQzNode* comment = root->GetNode(2);

    EXPECT_EQ(p1->Root(), root.get());
    EXPECT_EQ(root->Root(), root.get());
    EXPECT_EQ(Id(a->NextSibling()), "'t'");
    EXPECT_EQ(b->PreviousSibling(), comment);
    EXPECT_EQ(a->PreviousSibling(), nullptr);
    EXPECT_EQ(root->PreviousSibling(), nullptr);
    EXPECT_EQ(Id(root->Last()), "p2");
    EXPECT_EQ(p1->GetNode(0)->Last(), p1->GetNode(0));
    EXPECT_EQ(root->LastChild(), b);
    EXPECT_EQ(p1->GetNode(0)->LastChild(), nullptr);
    EXPECT_EQ(a->LastChildTag(), s);

    auto lead = MakeTree("div", "!'c' 'x' p#first span");
    EXPECT_EQ(Id(lead->FirstChildTag()), "first");
    EXPECT_EQ(lead->LastChildTag()->Tag(), u"span");

    // NodeIndex counts every sibling, ChildIndex the tagged ones (comments
    // too), TagIndex those with the same tag.
    EXPECT_EQ(b->NodeIndex(), 3);
    EXPECT_EQ(b->ChildIndex(), 2);
    EXPECT_EQ(b->TagIndex(), 1);
    EXPECT_EQ(a->TagIndex(), 0);
    EXPECT_EQ(text->ChildIndex(), 1);
    EXPECT_EQ(root->NodeIndex(), -1);
    EXPECT_EQ(root->ChildIndex(), 0);
    EXPECT_EQ(root->TagIndex(), 0);

    EXPECT_EQ(s->Path(), u"body/div/span");
    EXPECT_EQ(root->Path(), u"body");

    EXPECT_TRUE(p1->HasAsParent(nullptr));
    EXPECT_TRUE(p1->HasAsParent(root.get()));
    EXPECT_FALSE(p1->HasAsParent(p1));
    EXPECT_FALSE(p1->HasAsParent(b));
    EXPECT_TRUE(p1->HasParentTag(u"div"));
    EXPECT_FALSE(p1->HasParentTag(u"p"));
    EXPECT_FALSE(p1->HasParentTag(u"DIV"));
    EXPECT_EQ(p1->GetNode(0)->UpTo(u"div"), a);
    EXPECT_EQ(p1->UpTo(u"table"), nullptr);
    EXPECT_EQ(p1->GetNode(0)->UpTo({ u"td", u"body", u"div" }), a);
    EXPECT_EQ(p1->UpTo({ u"td" }), nullptr);

    EXPECT_EQ(static_cast<THtmlNode*>(root.get())->AbsoluteTagIndex(), 0);
    EXPECT_EQ(static_cast<THtmlNode*>(a)->AbsoluteTagIndex(), 1);
    // body, a, p1, s, the comment and b come before p2; text nodes do not count.
    EXPECT_EQ(static_cast<THtmlNode*>(ById(root.get(), "p2"))->AbsoluteTagIndex(), 6);
}

TEST(NodeTree, SearchByNameAndAttribute)
{
    auto root = MakeTree("html", "head body[div#d1[p#deep] p#late div#d2[p#p3[b]]]");
    TQzNode* body = root->NodebyName(u"body");
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(Id(root->NodebyName(u"body/div/p")), "deep");
    EXPECT_EQ(Id(root->NodebyName(u"body/p")), "late");
    EXPECT_EQ(root->NodebyName(u"body/table/p"), nullptr);
    EXPECT_EQ(root->NodebyName(u"p"), nullptr); // direct children only
    EXPECT_EQ(root->NodebyName(u"BODY"), nullptr);

    EXPECT_EQ(Id(body->NodebyNameIndex(u"div", 1)), "d2");
    EXPECT_EQ(body->NodebyNameIndex(u"div", 2), nullptr);
    EXPECT_EQ(body->Countof(u"div"), 2);
    EXPECT_EQ(body->Countof(u"table"), 0);
    EXPECT_EQ(Id(body->NodebyAttr(u"id", u"late")), "late");
    EXPECT_EQ(body->NodebyAttr(u"id", u"deep"), nullptr);
    EXPECT_EQ(body->NodebyAttr(u"title", u""), nullptr); // the attribute must exist
    EXPECT_EQ(Id(body->NodebyNameAttr(u"div", u"id", u"d2")), "d2");
    EXPECT_EQ(body->NodebyNameAttr(u"p", u"id", u"d2"), nullptr);

    // Pre-order: a grandchild in the first child's subtree comes before a
    // later child; the node itself is not tested.
    EXPECT_EQ(Id(body->FindNode(u"p")), "deep");
    EXPECT_EQ(Id(root->FindNode(u"b")), "b");
    EXPECT_EQ(ById(body, "d1")->FindNode(u"div"), nullptr);
    EXPECT_EQ(Id(root->FindNodebyAttr(u"p", u"id", u"p3")), "p3");
    EXPECT_EQ(root->FindNodebyAttr(u"div", u"id", u"p3"), nullptr);
    // An absent attribute reads as empty.
    EXPECT_EQ(root->FindNodebyAttr(u"div", u"title", u""), ById(root.get(), "d1"));
    EXPECT_EQ(root->FindNodebyAttr(u"", u"id", u"late"), ById(root.get(), "late"));
}

TEST(NodeTree, TextContentIncludesCommentsAndScriptBodies)
{
    auto root = MakeTree("div", "'a' p['b' !'c' i['d']] 'e'");
    TQzNode* script = AddElement(root.get(), "script");
    script->TagType = qz::THTMLTokenType::htScript;
    script->SetContent(u"f()");
    // An untagged child gives its own content only.
    TQzNode* text = AddText(root.get(), "g");
    AddText(text, "hidden");
    EXPECT_EQ(root->TextContent(), u"abcdef()g");
    EXPECT_EQ(root->GetNode(1)->TextContent(), u"bcd");
}

TEST(NodeTree, TagKeepsItsCaseAndHashesLowerCased)
{
    TQzNode n;
    n.SetTag(u"DiV");
    EXPECT_EQ(n.Tag(), u"DiV");
    EXPECT_EQ(n.TagHash(), qz::RSHash(u"div"));
    n.SetTag(u"span");
    EXPECT_EQ(n.TagHash(), qz::RSHash(u"span"));

    EXPECT_EQ(THtmlNode(u"p").TagType, qz::THTMLTokenType::htIdent);
    EXPECT_EQ(THtmlNode(u"").TagType, qz::THTMLTokenType::htUnknown);
}

// Threads that name nodes with the same new tags at once, so that some add
// records while others probe the slots they fill, each get the one record
// of a tag, complete (under ThreadSanitizer: with no race on the slots).
TEST(NodeTree, TagRecordsAddedOnSeveralThreadsAtOnce)
{
    constexpr int kThreads = 4, kTags = 1024;
    std::vector<std::vector<const plat::String*>> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&seen, t] {
            for (int i = 0; i < kTags; ++i) {
                // Each thread goes its own way through all the tags.
                const int k = (i * (2 * t + 1) + t * 97) % kTags;
                const plat::String tag = u"concurrent-tag-" + plat::IntToStr(k);
                TQzNode n;
                n.SetTag(tag);
                EXPECT_EQ(n.Tag(), tag);
                EXPECT_EQ(n.TagHash(), qz::RSHash(tag));
                seen[size_t(t)].resize(kTags);
                seen[size_t(t)][size_t(k)] = &n.Tag();
            }
        });
    for (std::thread& t : threads)
        t.join();
    for (int t = 1; t < kThreads; ++t)
        EXPECT_EQ(seen[size_t(t)], seen[0]);
}

// Tags are records shared by the nodes of one tag: a tag read from a node
// stays valid after the node changes its tag or goes, on any thread; past
// the bound on shared records, nodes keep records of their own, which the
// node frees (the sanitizer build sees a leak or a double free).
TEST(NodeTree, TagRecordsOutliveTheirNodesAndStayBounded)
{
    const plat::String* kept;
    {
        TQzNode n;
        n.SetTag(u"section");
        kept = &n.Tag();
        n.SetTag(u"p");
    }
    EXPECT_EQ(*kept, u"section");

    TQzNode a, b;
    a.SetTag(u"td");
    b.SetTag(plat::String(u"td"), qz::RSHash(u"td"));
    EXPECT_EQ(&a.Tag(), &b.Tag());
    EXPECT_EQ(a.TagBits(), b.TagBits());
    EXPECT_NE(a.TagBits(), 0u);
    // The same text under another hash is another tag.
    b.SetTag(a.Tag(), 7);
    EXPECT_EQ(b.Tag(), u"td");
    EXPECT_EQ(b.TagHash(), 7);

    std::vector<std::unique_ptr<TQzNode>> many;
    for (int i = 0; i < 10000; ++i) {
        many.push_back(std::make_unique<TQzNode>());
        many.back()->SetTag(u"t" + plat::IntToStr(i));
    }
    TQzNode& last = *many.back();
    EXPECT_EQ(last.Tag(), u"t9999");
    EXPECT_EQ(last.TagHash(), qz::RSHash(u"t9999"));
    // A record of its own, replaced by a text read from itself.
    last.SetTag(last.Tag(), 7);
    last.SetTag(last.Tag().substr(1));
    EXPECT_EQ(last.Tag(), u"9999");
    last.SetTag(u"table");
    EXPECT_NE(last.TagBits(), 0u);

    const plat::String* here = &a.Tag();
    const plat::String* there = nullptr;
    std::thread t([&] {
        TQzNode c;
        c.SetTag(u"td");
        there = &c.Tag();
    });
    t.join();
    EXPECT_EQ(here, there);
}

// A tag's hash is RSHash of the tag with A-Z lower-cased, for tags folded
// on the stack and for longer ones hashed as they are folded alike.
TEST(NodeTree, TagHashFoldsCaseAtEveryLength)
{
    plat::String tag;
    for (int i = 0; i < 70; ++i) {
        tag += char16_t(i % 3 ? u'A' + i % 26 : u'a' + i % 26);
        TQzNode n;
        n.SetTag(tag);
        EXPECT_EQ(n.TagHash(), qz::RSHash(plat::LowerCaseASCII(tag))) << tag.size();
    }
}

namespace {

// Records how its parent was set, and which class its tree answers.
struct TTraceNode : THtmlNode {
    static inline int ParentSets = 0;
    void SetParent(TQzNode* Value) override
    {
        ++ParentSets;
        THtmlNode::SetParent(Value);
    }
    qz::TQzNodeClass ClassType() const override { return qz::NodeClassOf<TTraceNode>(); }
};

struct TOtherNode : THtmlNode { };

// A root that answers one class for everything but "b".
struct TChoosyRoot : THtmlNode {
    qz::TQzNodeClass GetElementClass(plat::StringView Tag, TQzNode* ARoot) override
    {
        if (ARoot)
            return THtmlNode::GetElementClass(Tag, ARoot);
        return Tag == u"b" ? qz::NodeClassOf<TOtherNode>() : qz::NodeClassOf<TTraceNode>();
    }
};

} // namespace

TEST(NodeTree, ClassesComeFromTheRoot)
{
    // A plain tree makes every node of the root's class.
    TTraceNode plain;
    EXPECT_EQ(plain.GetElementClass(u"p", nullptr), qz::NodeClassOf<TTraceNode>());
    TQzNode* child = plain.CreateChild(qz::NodeClassOf<THtmlNode>());
    EXPECT_EQ(child->GetElementClass(u"", nullptr), qz::NodeClassOf<TTraceNode>());

    TChoosyRoot root;
    TQzNode* c1 = root.CreateChild(root.GetElementClass(u"a", nullptr));
    TQzNode* c2 = c1->CreateChild(c1->GetElementClass(u"b", nullptr));
    EXPECT_NE(dynamic_cast<TTraceNode*>(c1), nullptr);
    EXPECT_NE(dynamic_cast<TOtherNode*>(c2), nullptr);
    // A given root answers instead of the node's own tree.
    EXPECT_EQ(plain.GetElementClass(u"b", &root), qz::NodeClassOf<TOtherNode>());

    // CreateChild sets the parent link directly, AddChild through SetParent.
    TTraceNode::ParentSets = 0;
    TQzNode* made = root.CreateChild(qz::NodeClassOf<TTraceNode>());
    EXPECT_EQ(TTraceNode::ParentSets, 0);
    TQzNode* added = root.AddChild(qz::NodeClassOf<TTraceNode>());
    EXPECT_EQ(TTraceNode::ParentSets, 1);
    EXPECT_EQ(made->Parent(), &root);
    EXPECT_EQ(added->Parent(), &root);
    ExpectChain(&root);
    // No class, no node.
    EXPECT_EQ(root.AddChild(nullptr), nullptr);
    EXPECT_EQ(root.CreateChild(nullptr), nullptr);
    EXPECT_EQ(root.Count(), 3);
}

namespace {

struct TCountedNode : THtmlNode {
    static inline int Alive = 0;
    TCountedNode() { ++Alive; }
    ~TCountedNode() override { --Alive; }
};

} // namespace

TEST(NodeTree, DeleteChildFreesOnlyChildren)
{
    THtmlNode root(u"div");
    TQzNode* child = root.AddChild(qz::NodeClassOf<TCountedNode>());
    TQzNode* grandchild = child->AddChild(qz::NodeClassOf<TCountedNode>());
    TQzNode* other = root.AddChild(qz::NodeClassOf<TCountedNode>());
    EXPECT_EQ(TCountedNode::Alive, 3);

    try {
        root.DeleteChild(grandchild);
        FAIL() << "a grandchild is no child";
    } catch (const plat::Exception& e) {
        EXPECT_EQ(e.Message(), u"Child node not found");
    }
    THtmlNode lonely;
    EXPECT_THROW(lonely.DeleteChild(child), plat::Exception);
    EXPECT_EQ(TCountedNode::Alive, 3);

    root.DeleteChild(child);
    EXPECT_EQ(TCountedNode::Alive, 1);
    EXPECT_EQ(root.Count(), 1);
    EXPECT_EQ(root.GetNode(0), other);
    ExpectChain(&root);
}

TEST(NodeTree, ChildEditsKeepTheChain)
{
    auto root = MakeTree("ul", "li#1 li#2 li#3 li#4");
    auto* ul = static_cast<THtmlNode*>(root.get());
    TQzNode* n1 = ById(ul, "1");
    TQzNode* n3 = ById(ul, "3");
    TQzNode* n4 = ById(ul, "4");

    ul->Exchange(n1, n4);
    EXPECT_EQ(DescribeChildren(ul), "li#4 li#2 li#3 li#1");
    ExpectChain(ul);
    ul->MoveNode(n1, ById(ul, "2"));
    EXPECT_EQ(DescribeChildren(ul), "li#4 li#1 li#2 li#3");
    ExpectChain(ul);
    ul->MoveNode(n4, n3);
    EXPECT_EQ(DescribeChildren(ul), "li#1 li#2 li#3 li#4");
    ExpectChain(ul);

    THtmlNode loose(u"li");
    EXPECT_THROW(ul->Exchange(n1, &loose), plat::EListError);

    auto* detached = new THtmlNode(u"li");
    detached->SetAttr(u"id", u"5");
    EXPECT_EQ(ul->AddNode(detached), detached);
    EXPECT_EQ(detached->Parent(), ul);
    EXPECT_EQ(DescribeChildren(ul), "li#1 li#2 li#3 li#4 li#5");
    ExpectChain(ul);

    // Nodes adopted at once follow the children there are, linked as AddNode
    // links them; a node without children takes them as its first.
    std::vector<TQzNode*> more;
    for (const char16_t* id : { u"6", u"7" }) {
        more.push_back(new THtmlNode(u"li"));
        more.back()->SetAttr(u"id", id);
    }
    ul->AdoptNodes(more);
    ul->AdoptNodes({});
    EXPECT_EQ(DescribeChildren(ul), "li#1 li#2 li#3 li#4 li#5 li#6 li#7");
    ExpectChain(ul);
    THtmlNode empty(u"ol");
    TQzNode* only = new THtmlNode(u"li");
    empty.AdoptNodes(std::span<TQzNode* const>(&only, 1));
    ASSERT_EQ(empty.Count(), 1);
    EXPECT_EQ(only->Parent(), &empty);
    ExpectChain(&empty);
}

TEST(NodeTree, InnerTextReplacesTheChildren)
{
    // The first child is an element: everything goes, one text node comes.
    auto root = MakeTree("p", "b['x'] 'y' i");
    root->SetInnerText(u"new");
    EXPECT_EQ(Describe(root.get()), "p['new']");
    ExpectChain(root.get());

    // The first child is text: it stays and takes the text.
    root = MakeTree("p", "'old' b['x'] 'y'");
    TQzNode* first = root->GetNode(0);
    root->SetInnerText(u"new");
    EXPECT_EQ(Describe(root.get()), "p['new']");
    EXPECT_EQ(root->GetNode(0), first);
    ExpectChain(root.get());

    THtmlNode empty(u"p");
    empty.SetInnerText(u"t");
    EXPECT_EQ(Describe(&empty), "p['t']");
}

TEST(NodeTree, MoveChildrenToTheParent)
{
    auto root = MakeTree("body", "p#first div#mid[i#1 'two' b#3] p#last");
    auto* mid = static_cast<THtmlNode*>(ById(root.get(), "mid"));
    mid->MoveChildrentoParent(true);
    EXPECT_EQ(DescribeChildren(root.get()), "p#first i#1 'two' b#3 div#mid p#last");
    EXPECT_EQ(mid->Count(), 0);
    ExpectChain(root.get());

    root = MakeTree("body", "p#first div#mid[i#1 b#2] p#last");
    mid = static_cast<THtmlNode*>(ById(root.get(), "mid"));
    mid->MoveChildrentoParent(false);
    EXPECT_EQ(DescribeChildren(root.get()), "p#first div#mid i#1 b#2 p#last");
    ExpectChain(root.get());

    // A root has nowhere to move its children to.
    root->MoveChildrentoParent(true);
    EXPECT_EQ(root->Count(), 5);
}

TEST(NodeTree, MoveChildrenIntoAnotherNode)
{
    auto root = MakeTree("body", "div#src[p#1 div#target[i#old] p#2 'x'] div#other[b#b1 b#b2]");
    auto* src = static_cast<THtmlNode*>(ById(root.get(), "src"));
    TQzNode* target = ById(root.get(), "target");
    src->MoveChildrento(target, 0);
    EXPECT_EQ(Describe(src), "div#src[div#target[p#1 p#2 'x' i#old]]");
    ExpectChain(src);
    ExpectChain(target);

    // Appending (-1) to a node elsewhere in the tree.
    TQzNode* other = ById(root.get(), "other");
    static_cast<THtmlNode*>(target)->MoveChildrento(other, -1);
    EXPECT_EQ(Describe(other), "div#other[b#b1 b#b2 p#1 p#2 'x' i#old]");
    EXPECT_EQ(target->Count(), 0);
    ExpectChain(other);
    ExpectChain(target);

    // A child holding E cannot go into E: it stays, the others move.
    root = MakeTree("body", "div#outer[p#keep[span#e] i#go]");
    auto* outer = static_cast<THtmlNode*>(ById(root.get(), "outer"));
    outer->MoveChildrento(ById(root.get(), "e"), -1);
    EXPECT_EQ(Describe(outer), "div#outer[p#keep[span#e[i#go]]]");

    // A bad index moves nothing.
    EXPECT_THROW(outer->MoveChildrento(ById(root.get(), "e"), 5), plat::EListError);
    EXPECT_EQ(Describe(outer), "div#outer[p#keep[span#e[i#go]]]");
}

TEST(NodeTree, EnumerateElementsNumbersTaggedNodesToTheEnd)
{
    auto root = MakeTree("body", "div['t' !'c' p] DataPacket datapacket#keep");
    TQzNode* pi = AddElement(root.get(), "?");
    pi->TagType = qz::THTMLTokenType::htDirective;
    static_cast<THtmlNode*>(root->GetNode(0))->EnumerateElements();

    std::vector<std::string> ids;
    for (const TQzNode* n = root.get(); n; n = n->NextNode())
        ids.push_back(plat::StringToUTF8(n->GetAttribute(u"_id")));
    // body, div, 't', comment, p, DataPacket, datapacket, "?": the walk
    // starts at div and runs to the end of the tree.
    EXPECT_EQ(ids, (std::vector<std::string> { "", "0", "", "", "1", "2", "3", "" }));
    EXPECT_EQ(root->GetNode(1)->GetAttribute(u"id"), u"2");
    EXPECT_EQ(root->GetNode(2)->GetAttribute(u"id"), u"keep");
}

namespace {

// Remembers what its destructor saw.
struct TWitnessNode : THtmlNode {
    static inline std::vector<std::pair<int, bool>>* Seen = nullptr; // child count, parent set
    ~TWitnessNode() override
    {
        if (Seen)
            Seen->emplace_back(Count(), TQzNode::Parent() != nullptr);
    }
};

} // namespace

TEST(NodeTree, FreeingASubtreeShowsEachNodeItsChildren)
{
    std::vector<std::pair<int, bool>> seen;
    TWitnessNode::Seen = &seen;
    {
        THtmlNode root(u"div");
        TQzNode* a = root.AddChild(qz::NodeClassOf<TWitnessNode>());
        a->AddChild(qz::NodeClassOf<TWitnessNode>());
        a->AddChild(qz::NodeClassOf<TWitnessNode>())->AddChild(qz::NodeClassOf<TWitnessNode>());
    }
    TWitnessNode::Seen = nullptr;
    // Parents go first, still holding their children; each node is freed
    // detached from its freed parent.
    EXPECT_EQ(seen, (std::vector<std::pair<int, bool>> { { 2, false }, { 0, false }, { 1, false }, { 0, false } }));
}

TEST(NodeTree, DeepTreesNeedNoDeepStack)
{
    constexpr int kDepth = 100000;
    auto root = std::make_unique<THtmlNode>(u"root");
    TQzNode* n = root.get();
    for (int i = 0; i < kDepth; ++i) {
        n = AddElement(n, i + 1 == kDepth ? "leaf" : "div");
        AddText(n, "x");
    }
    n->SetAttr(u"id", u"end");

    EXPECT_EQ(root->FindNode(u"leaf"), n);
    EXPECT_EQ(root->FindNode(u"none"), nullptr);
    EXPECT_EQ(root->FindNodebyAttr(u"", u"id", u"end"), n);
    EXPECT_EQ(root->TextContent().size(), size_t(kDepth));
    EXPECT_EQ(root->Last()->Content(), u"x");
    EXPECT_EQ(n->Root(), root.get());
    EXPECT_EQ(static_cast<THtmlNode*>(n)->AbsoluteTagIndex(), kDepth);
    int walked = 0;
    for (const TQzNode* m = root.get(); m; m = m->NextNode())
        ++walked;
    EXPECT_EQ(walked, 2 * kDepth + 1);

    // Deleting a deep child; removing every element of the tree through a
    // result list; freeing the deep rest.
    root->GetNode(0)->GetNode(1)->GetNode(1)->Nodes().Clear();
    EXPECT_EQ(root->GetNode(0)->GetNode(1)->GetNode(1)->Count(), 0);
    THtmlNode other(u"root");
    TQzNode* m = &other;
    for (int i = 0; i < kDepth; ++i)
        m = AddElement(m, "div");
    qz::TQzNodeList all(false, false);
    for (TQzNode* e = other.NextNode(); e; e = e->NextNode())
        all.Add(e);
    all.Remove();
    EXPECT_EQ(other.Count(), 0);
    EXPECT_EQ(all.Count(), 0);
    root.reset();
}
