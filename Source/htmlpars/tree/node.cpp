#include "htmlpars/tree/node.h"

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

#include "htmlpars/tree/tagsets.h"
#include "htmlpars/tree/treeedits.h"
#include "platform/core/exceptions.h"

namespace qz {

// Every element of a page is one of these: a field added here grows a
// hundred-thousand-element document by megabytes (see the layout note in
// the header).
static_assert(sizeof(TQzNode) <= 104, "a node grew: place the new field in the room the header describes");

namespace {

// Nodes waiting to be freed by the destructor that is draining a subtree on
// this thread; nil while none is. A plain pointer, so that trees freed at
// any point of the process's end find it valid.
thread_local std::vector<TQzNode*>* tPendingNodes = nullptr;

// How far past a node that is freed its tree's memory is fetched, and how
// much of it at most for each node (see the destructor).
constexpr uintptr_t kPrefetchDistance = 4096;
constexpr uintptr_t kPrefetchStretch = 1024;

TQzNode* FirstChildWhere(const TQzNodeList* list, auto&& pred)
{
    if (list)
        for (TQzNode* n : *list)
            if (pred(n))
                return n;
    return nullptr;
}

} // namespace

TQzNode::~TQzNode()
{
    if (FOwnsTag)
        delete FTag;
    if (!FNodes || FNodes->Count() == 0)
        return;
    // A subtree is freed node by node from one loop, each node once its
    // parent has gone: no destructor frees another node's children, so the
    // depth of the tree never reaches the stack. Children are queued last
    // first, so that they go in document order.
    // A child is detached when its turn comes, so that each node is
    // touched once, right before it is freed.
    std::vector<TQzNode*> own;
    std::vector<TQzNode*>& pending = tPendingNodes ? *tPendingNodes : own;
    auto& children = FNodes->FList;
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        pending.push_back(static_cast<TQzNode*>(*it));
    children.clear();
    if (tPendingNodes)
        return;
    tPendingNodes = &own;
    // The tree was made long before, and its nodes, lists and attribute
    // lists were cut from the pool's chunks in about the order in which
    // they go here: the memory a few pages past the node that goes is
    // fetched while it goes, a stretch of lines at a time, so that the
    // nodes to come are there when their turn comes.
    uintptr_t ahead = 0;
    while (!own.empty()) {
        TQzNode* n = own.back();
        own.pop_back();
        const uintptr_t at = reinterpret_cast<uintptr_t>(n);
        if (ahead < at + kPrefetchDistance || ahead > at + 2 * kPrefetchDistance)
            ahead = at + kPrefetchDistance;
        for (const uintptr_t end = at + kPrefetchDistance + kPrefetchStretch; ahead < end; ahead += 64)
            __builtin_prefetch(reinterpret_cast<const void*>(ahead));
        // The node that goes next: this one's first child (queued as this
        // one goes), else the last one queued. The heap blocks of its
        // values, far from everything else (free() reads their heads), are
        // asked for now, to be there once this node has gone; its attribute
        // list, read for that, mostly is there already, cut from the pool
        // beside it.
        const TQzNode* next = n->FNodes && n->FNodes->Count() ? static_cast<const TQzNode*>(n->FNodes->FList.front())
            : own.empty()                                    ? nullptr
                                                             : own.back();
        if (next) {
            __builtin_prefetch(next->FNodes.get());
            if (const TQzAttributes* attrs = next->FAttributes.get())
                attrs->PrefetchValues();
        }
        n->FParent = nullptr;
        n->FNextSibling = nullptr;
        delete n;
    }
    tPendingNodes = nullptr;
}

TQzNodeClass TQzNode::ClassType() const
{
    return NodeClassOf<TQzNode>();
}

void TQzNode::SetTag(plat::StringView ATag)
{
    UseTag(ATag, detail::TagHashOf(ATag));
}

void TQzNode::SetTag(const plat::String& ATag, int32_t AHash)
{
    UseTag(ATag, AHash);
}

// The record keeps the tag's table entry, the same that ATagBits holds.
void TQzNode::SetTag(const plat::String& ATag, int32_t AHash, uint32_t)
{
    UseTag(ATag, AHash);
}

void TQzNode::SetSharedTag(const TQzTagName* ATag)
{
    if (FOwnsTag)
        delete FTag;
    FTag = ATag;
    FOwnsTag = false;
    if (FParent && FParent->FNodes)
        FParent->FNodes->Changed();
}

void TQzNode::UseTag(plat::StringView ATag, int32_t AHash)
{
    if (FTag->Hash == AHash && FTag->Name == ATag)
        return;
    // ATag may be this node's own record's text: the new record first.
    const TQzTagName* shared = detail::SharedTagName(ATag, AHash);
    const TQzTagName* next = shared ? shared : detail::NewTagName(ATag, AHash);
    if (FOwnsTag)
        delete FTag;
    FTag = next;
    FOwnsTag = !shared;
    if (FParent && FParent->FNodes)
        FParent->FNodes->Changed();
}

void TQzNode::SetContent(plat::String Value)
{
    FContent = std::move(Value);
    CountTreeEdit(this);
}

void TQzNode::SetParent(TQzNode* Value)
{
    FParent = Value;
}

TQzNodeList& TQzNode::Nodes()
{
    if (!FNodes) {
        FNodes = std::make_unique<TQzNodeList>(true, false);
        FNodes->FOwner = this;
    }
    return *FNodes;
}

void TQzNode::CallEach(plat::TObject*) { }

void TQzNode::MovedAmongSiblings() { }

int TQzNode::CallCompare(plat::TObject*, TQzNode*)
{
    return 0;
}

TQzNodeClass TQzNode::GetElementClass(plat::StringView Tag, TQzNode* ARoot)
{
    if (ARoot)
        return ARoot->GetElementClass(Tag, nullptr);
    if (!FParent)
        return ClassType();
    return Root()->GetElementClass(Tag, nullptr);
}

TQzNode* TQzNode::CreateChild(TQzNodeClass NodeClass)
{
    if (!NodeClass)
        return nullptr;
    std::unique_ptr<TQzNode> child = NodeClass->Create();
    child->FParent = this;
    Nodes().Add(child.get());
    return child.release();
}

TQzNode* TQzNode::AddChild(TQzNodeClass NodeClass)
{
    if (!NodeClass)
        return nullptr;
    std::unique_ptr<TQzNode> child = NodeClass->Create();
    child->SetParent(this);
    Nodes().Add(child.get());
    return child.release();
}

void TQzNode::CreateAttributes()
{
    FAttributes = std::make_unique<TQzAttributes>(false);
    FAttributes->SetOwner(this);
}

TEditCounter* TQzNode::OwnTreeEdits() const
{
    return nullptr;
}

void TQzNode::OwnLists()
{
    if (FNodes)
        FNodes->FOwner = this;
    if (FAttributes)
        FAttributes->SetOwner(this);
}

void TQzNode::DeleteChild(TQzNode* E)
{
    const int i = FNodes ? FNodes->IndexOf(E) : -1;
    if (i < 0)
        throw plat::Exception(u"Child node not found");
    FNodes->Delete(i);
}

std::unique_ptr<TQzNodeList> TQzNode::GetJQueryList(plat::StringView, bool)
{
    return nullptr;
}

plat::String TQzNode::TextContent()
{
    plat::String text = FContent;
    WalkBelow(this, [&](const TQzNode* n) {
        text += n->FContent;
        return n->Tag().empty() ? TQzWalkStep::Skip : TQzWalkStep::Descend;
    });
    return text;
}

// ---------------------------------------------------------------- children

TQzNode* TQzNode::GetNode(int Index) const
{
    return FNodes ? FNodes->GetNode(Index) : nullptr;
}

TQzNode* TQzNode::AddNode(TQzNode* Node)
{
    Nodes().Add(Node);
    Node->FParent = this;
    return Node;
}

void TQzNode::AdoptNodes(std::span<TQzNode* const> Children)
{
    if (Children.empty())
        return;
    TQzNodeList& list = Nodes();
    list.Changed();
    auto& entries = list.FList;
    TQzNode* prev = entries.empty() ? nullptr : static_cast<TQzNode*>(entries.back());
    entries.reserve(entries.size() + Children.size());
    for (TQzNode* n : Children) {
        entries.push_back(n);
        if (prev)
            prev->FNextSibling = n;
        n->FNextSibling = nullptr;
        n->FParent = this;
        prev = n;
    }
}

void TQzNode::Exchange(TQzNode* Node1, TQzNode* Node2)
{
    TQzNodeList& list = Nodes();
    list.Exchange(list.IndexOf(Node1), list.IndexOf(Node2));
}

// ---------------------------------------------------------------- navigation

TQzNode* TQzNode::Root() const
{
    const TQzNode* n = this;
    while (n->FParent)
        n = n->FParent;
    return const_cast<TQzNode*>(n);
}

TQzNode* TQzNode::PreviousSibling() const
{
    const int i = NodeIndex();
    return i > 0 ? FParent->FNodes->GetNode(i - 1) : nullptr;
}

TQzNode* TQzNode::NextNode() const
{
    if (Count() > 0)
        return FNodes->GetNode(0);
    for (const TQzNode* n = this;; n = n->FParent) {
        if (n->FNextSibling)
            return n->FNextSibling;
        if (!n->FParent)
            return nullptr;
    }
}

TQzNode* TQzNode::PreviousNode() const
{
    if (TQzNode* prev = PreviousSibling())
        return prev->Last();
    return FParent;
}

TQzNode* TQzNode::Last() const
{
    const TQzNode* n = this;
    while (n->Count() > 0)
        n = n->FNodes->GetNode(n->Count() - 1);
    return const_cast<TQzNode*>(n);
}

TQzNode* TQzNode::LastChild() const
{
    return Count() > 0 ? FNodes->GetNode(Count() - 1) : nullptr;
}

TQzNode* TQzNode::LastChildTag() const
{
    for (int i = Count() - 1; i >= 0; --i)
        if (TQzNode* n = FNodes->GetNode(i); !n->Tag().empty())
            return n;
    return nullptr;
}

TQzNode* TQzNode::FirstChildTag() const
{
    return FirstChildWhere(FNodes.get(), [](const TQzNode* n) { return !n->Tag().empty() && n->Tag() != u"!"; });
}

int TQzNode::NodeIndex() const
{
    return FParent && FParent->FNodes ? FParent->FNodes->IndexOf(this) : -1;
}

int TQzNode::CountEarlierSiblings(bool (*Counts)(const TQzNode* Sibling, const TQzNode* Self)) const
{
    int n = 0;
    if (FParent && FParent->FNodes)
        for (const TQzNode* s : *FParent->FNodes) {
            if (s == this)
                break;
            if (Counts(s, this))
                ++n;
        }
    return n;
}

int TQzNode::ChildIndex() const
{
    return CountEarlierSiblings([](const TQzNode* s, const TQzNode*) { return !s->Tag().empty(); });
}

int TQzNode::TagIndex() const
{
    if (!FParent || !FParent->FNodes)
        return 0;
    if (FPlaceStamp != FParent->FNodes->Stamp())
        PlaceSiblings();
    if (FPlaceStamp != FParent->FNodes->Stamp()) // not among its parent's children
        return CountEarlierSiblings([](const TQzNode* s, const TQzNode* self) { return s->Tag() == self->Tag(); });
    return FTypePlace;
}

int TQzNode::ElementIndex() const
{
    if (!FParent || !FParent->FNodes)
        return 0;
    if (FPlaceStamp != FParent->FNodes->Stamp())
        PlaceSiblings();
    if (FPlaceStamp != FParent->FNodes->Stamp())
        return CountEarlierSiblings([](const TQzNode* s, const TQzNode*) {
            return !s->Tag().empty() && s->Tag() != u"!" && s->Tag() != u"?";
        });
    return FElementPlace;
}

void TQzNode::PlaceSiblings() const
{
    const TQzNodeList& list = *FParent->FNodes;
    const uint64_t stamp = list.Stamp();
    // Most lists hold a few tags: a short table; a list of many kinds of
    // tag goes on in a map.
    struct TTagCount {
        const plat::String* Name;
        int32_t Count;
    };
    constexpr size_t kTableTags = 16;
    std::vector<TTagCount> table;
    table.reserve(kTableTags);
    std::unordered_map<plat::StringView, int32_t> many;
    int32_t elements = 0;
    for (int i = 0, n = list.Count(); i < n; ++i) {
        const TQzNode* s = list.At(i);
        if (!s)
            continue;
        const plat::String& tag = s->Tag();
        auto it = std::find_if(table.begin(), table.end(), [&](const TTagCount& c) { return *c.Name == tag; });
        int32_t* count;
        if (it != table.end())
            count = &it->Count;
        else if (table.size() < kTableTags)
            count = &table.emplace_back(TTagCount { &tag, 0 }).Count;
        else
            count = &many[plat::StringView(tag)];
        s->FTypePlace = (*count)++;
        s->FElementPlace = elements;
        if (!tag.empty() && tag != u"!" && tag != u"?")
            ++elements;
        s->FPlaceStamp = stamp;
    }
}

plat::String TQzNode::Path() const
{
    std::vector<const plat::String*> tags;
    for (const TQzNode* n = this; n; n = n->FParent)
        tags.push_back(&n->Tag());
    plat::String path;
    for (auto it = tags.rbegin(); it != tags.rend(); ++it) {
        if (it != tags.rbegin())
            path += u'/';
        path += **it;
    }
    return path;
}

bool TQzNode::HasAsParent(const TQzNode* E) const
{
    if (!E)
        return true;
    for (const TQzNode* p = FParent; p; p = p->FParent)
        if (p == E)
            return true;
    return false;
}

bool TQzNode::HasParentTag(plat::StringView ATag) const
{
    return UpTo(ATag) != nullptr;
}

TQzNode* TQzNode::UpTo(plat::StringView ATag) const
{
    for (TQzNode* p = FParent; p; p = p->FParent)
        if (p->Tag() == ATag)
            return p;
    return nullptr;
}

TQzNode* TQzNode::UpTo(std::span<const plat::StringView> ATags) const
{
    for (TQzNode* p = FParent; p; p = p->FParent)
        if (std::find(ATags.begin(), ATags.end(), plat::StringView(p->Tag())) != ATags.end())
            return p;
    return nullptr;
}

// ---------------------------------------------------------------- search

TQzNode* TQzNode::NodebyName(plat::StringView NodeName) const
{
    const TQzNode* n = this;
    for (;;) {
        const size_t slash = NodeName.find(u'/');
        const plat::StringView step = NodeName.substr(0, slash);
        TQzNode* child = FirstChildWhere(n->FNodes.get(), [&](const TQzNode* c) { return c->Tag() == step; });
        if (!child || slash == plat::StringView::npos)
            return child;
        n = child;
        NodeName.remove_prefix(slash + 1);
    }
}

TQzNode* TQzNode::NodebyNameIndex(plat::StringView AName, int Index) const
{
    return FirstChildWhere(FNodes.get(), [&](const TQzNode* c) { return c->Tag() == AName && Index-- == 0; });
}

TQzNode* TQzNode::NodebyAttr(plat::StringView AttrName, plat::StringView AttrValue) const
{
    return FirstChildWhere(FNodes.get(),
        [&](const TQzNode* c) { return c->HasAttribute(AttrName) && c->GetAttribute(AttrName) == AttrValue; });
}

TQzNode* TQzNode::NodebyNameAttr(plat::StringView NodeName, plat::StringView AttrName, plat::StringView AttrValue) const
{
    return FirstChildWhere(FNodes.get(), [&](const TQzNode* c) {
        return c->Tag() == NodeName && c->HasAttribute(AttrName) && c->GetAttribute(AttrName) == AttrValue;
    });
}

int TQzNode::Countof(plat::StringView ATag) const
{
    if (!FNodes)
        return 0;
    return int(std::count_if(FNodes->begin(), FNodes->end(), [&](const TQzNode* c) { return c->Tag() == ATag; }));
}

TQzNode* TQzNode::FindNode(plat::StringView NodeName) const
{
    return WalkBelow(
        this, [&](const TQzNode* n) { return n->Tag() == NodeName ? TQzWalkStep::Stop : TQzWalkStep::Descend; });
}

TQzNode* TQzNode::FindNodebyAttr(plat::StringView NodeName, plat::StringView AttrName, plat::StringView AttrValue) const
{
    return WalkBelow(this, [&](const TQzNode* n) {
        const bool tagged = NodeName.empty() || n->Tag() == NodeName;
        return tagged && n->GetAttribute(AttrName) == AttrValue ? TQzWalkStep::Stop : TQzWalkStep::Descend;
    });
}

} // namespace qz
