/*
 * Implements an XML tree node on top of TQzNode: building children singly or by path, reading and
 * setting text, copying subtrees and looking up processing instructions. A node's child list owns
 * the children, and each child also carries a link to its parent, so code that moves nodes must
 * keep both in step. Two seldom used members live outside the node, in a process-wide table keyed
 * by its address. The kHasRare bit in FClassFlags says whether a node has an entry there, and the
 * entry must be gone before the address can be used again.
 */
#include "qzxml/xmlnode.h"

#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "htmlpars/tree/nodelist.h"
#include "htmlpars/tree/tagsets.h"

namespace qz {

namespace {

// A copy of Source's attributes, in order, into Target's fresh list.
void CopyAttributes(const TQzNode& Source, TQzNode& Target)
{
    // This replaces Target's list, so Source and Target must be different nodes; otherwise the
    // attributes would be lost before they are read.
    Target.CreateAttributes();
    if (const TQzAttributes* a = Source.Attributes())
        for (int i = 0; i < a->Count(); ++i)
            Target.Attributes()->Add(a->GetItem(i).Name, a->GetValue(i));
}

// Tag, kind, content and attributes of one node.
void CopyNode(const TQzNode& Source, TQzNode& Target)
{
    Target.SetTag(Source.Tag());
    Target.TagType = Source.TagType;
    Target.SetContent(Source.Content());
    if (Source.Attributes() && Source.Attributes()->Count() > 0)
        CopyAttributes(Source, Target);
}

// Appends copies of Source's children to Target, the whole subtree, with no
// recursion; MakeNode makes each copy for its source node.
template <class F> void CopyChildren(const TQzNode& Source, TQzNode& Target, F&& MakeNode)
{
    struct TPending {
        const TQzNode* From;
        TQzNode* To;
    };
    // The stack takes parents in last-in, first-out order, but the children of one parent are
    // appended in a single pass, so siblings keep their order. Only nodes that have children are
    // pushed.
    std::vector<TPending> pending { { &Source, &Target } };
    while (!pending.empty()) {
        const TPending p = pending.back();
        pending.pop_back();
        for (int i = 0; i < p.From->Count(); ++i) {
            const TQzNode* from = p.From->GetNode(i);
            std::unique_ptr<TQzNode> copy = MakeNode(*from);
            CopyNode(*from, *copy);
            // The tree owns the copy from here on; the returned pointer serves as the parent for
            // the next level.
            TQzNode* to = p.To->AddNode(copy.release());
            if (from->Count() > 0)
                pending.push_back({ from, to });
        }
    }
}

} // namespace

TQzXMLNode::TQzXMLNode(const plat::String& XML)
{
    try {
        TQzXMLNode::LoadXML(XML);
    } catch (...) {
        // No destructor runs for a node that was never made, so its rare
        // block would stay in the table under an address the next node
        // there inherits.
        DropRare();
        throw;
    }
}

std::unique_ptr<TQzXMLNode> TQzXMLNode::CreateWithTag(const plat::String& XML, plat::TObject* ATagObject)
{
    auto node = std::make_unique<TQzXMLNode>();
    // Set before loading, so the object is already there while the XML is read. If LoadXML throws,
    // the unique_ptr destroys the node and its destructor drops the rare block.
    node->SetTagObject(ATagObject);
    node->LoadXML(XML);
    return node;
}

std::unique_ptr<TQzXMLNode> TQzXMLNode::CreateFromName(plat::String AName, plat::String AValue, TQzXMLNode* AParent)
{
    auto node = std::make_unique<TQzXMLNode>();
    node->SetTag(std::move(AName));
    node->FContent = std::move(AValue);
    // This sets the link only. The node is not put into AParent's child list, and the caller owns
    // it.
    node->SetParentLink(AParent);
    return node;
}

// ---------------------------------------------------------------- rare members

static_assert(sizeof(TQzXMLNode) == sizeof(TQzNode), "the XML node's fields fit in the base");

// Held outside the node so that nodes without these members stay at the size of the base.
// TagObject is a borrowed pointer that is not deleted here; the string list is owned and goes with
// the block.
struct TQzXMLNode::TRare {
    plat::TObject* TagObject = nullptr;
    std::unique_ptr<plat::TStringList> ProcessingInstructins;
};

namespace {

// The rare blocks of the nodes that have one, by node, for every thread.
struct TRareTable {
    // Guards the map, not the contents of the blocks: a block is read and written after the lock
    // is released.
    std::mutex Lock;
    // The map frees nothing by itself, as its values are untyped; DropRare casts them back to
    // TRare and deletes them.
    std::unordered_map<const void*, void*> Blocks;
};

// Never destroyed: nodes freed at the process's end still reach it.
TRareTable& RareTable()
{
    static TRareTable* table = new TRareTable;
    return *table;
}

} // namespace

TQzXMLNode::TRare* TQzXMLNode::FindRare() const
{
    // Nodes without a block are answered here without taking the lock. For the others at() relies
    // on the rule that flag and entry exist together.
    if (!(FClassFlags & kHasRare))
        return nullptr;
    TRareTable& t = RareTable();
    const std::lock_guard<std::mutex> lock(t.Lock);
    return static_cast<TRare*>(t.Blocks.at(this));
}

// Returns the block, making an empty one on first use. The reference stays good until DropRare,
// even if the map rehashes, because the map holds only pointers.
TQzXMLNode::TRare& TQzXMLNode::Rare()
{
    if (TRare* r = FindRare())
        return *r;
    auto r = std::make_unique<TRare>();
    TRareTable& t = RareTable();
    {
        const std::lock_guard<std::mutex> lock(t.Lock);
        t.Blocks.emplace(this, r.get());
    }
    // The flag is set, and ownership given up, only after emplace has succeeded. If emplace
    // throws, the unique_ptr frees the block and the node still counts as having none.
    FClassFlags |= kHasRare;
    return *r.release();
}

void TQzXMLNode::DropRare() noexcept
{
    if (!(FClassFlags & kHasRare))
        return;
    TRareTable& t = RareTable();
    // Declared outside the locked scope so that the block is deleted at the end of the function,
    // after the lock is released. A second call finds the flag cleared and does nothing.
    std::unique_ptr<TRare> r;
    {
        const std::lock_guard<std::mutex> lock(t.Lock);
        const auto it = t.Blocks.find(this);
        r.reset(static_cast<TRare*>(it->second));
        t.Blocks.erase(it);
    }
    FClassFlags &= uint8_t(~kHasRare);
}

TQzXMLNode::~TQzXMLNode()
{
    DropRare();
}

plat::TObject* TQzXMLNode::TagObject() const
{
    const TRare* r = FindRare();
    return r ? r->TagObject : nullptr;
}

void TQzXMLNode::SetTagObject(plat::TObject* Value)
{
    // Storing null in a node without a block would allocate one to no effect, since TagObject()
    // already returns null there. With a block, null is stored and the block stays.
    if (Value || (FClassFlags & kHasRare))
        Rare().TagObject = Value;
}

// Null until the first instruction is added, even when a block exists for the tag object. The list
// still belongs to the node.
plat::TStringList* TQzXMLNode::ProcessingInstructins() const
{
    const TRare* r = FindRare();
    return r ? r->ProcessingInstructins.get() : nullptr;
}

TQzNodeClass TQzXMLNode::ClassType() const
{
    return NodeClassOf<TQzXMLNode>();
}

// NewChild asks this for the class of each child, so an override can choose another class by tag.
// Whatever it returns must derive from TQzXMLNode, or NewChild throws.
TQzNodeClass TQzXMLNode::GetElementClass(plat::StringView, TQzNode*)
{
    return NodeClassOf<TQzXMLNode>();
}

void TQzXMLNode::CreateAttributes()
{
    // Any earlier list is destroyed here; a caller that still needs it must move it out first, as
    // LowerAttributes does.
    FAttributes = std::make_unique<TQzAttributes>(true);
    FAttributes->SetOwner(this);
}

// ---------------------------------------------------------------- properties

plat::String TQzXMLNode::Value() const
{
    // Children with an empty tag are text. Content "x" with the children text "y", element b and
    // text "z" gives "xyz"; text inside b is not included.
    plat::String v = FContent;
    if (!Tag().empty() && FNodes)
        for (const TQzNode* c : *FNodes)
            if (c->Tag().empty())
                v += c->Content();
    return v;
}

void TQzXMLNode::SetValue(const plat::String& AValue)
{
    // When the node's own content is empty and a text child exists, the text is replaced in that
    // child. Over a single text child "old", setting "new" thus reads back as "new", not "newold".
    if (!Tag().empty() && FContent.empty() && FNodes)
        for (TQzNode* c : *FNodes)
            if (c->Tag().empty()) {
                c->SetContent(AValue);
                return;
            }
    SetContent(AValue);
}

plat::String TQzXMLNode::LocalName() const
{
    // The first colon splits the tag, so "a:b:c" has the local name "b:c" and the prefix "a".
    // Without a colon the whole tag is the local name.
    const size_t colon = Tag().find(u':');
    return colon == plat::String::npos ? Tag() : Tag().substr(colon + 1);
}

plat::String TQzXMLNode::Prefix() const
{
    const size_t colon = Tag().find(u':');
    return colon == plat::String::npos ? plat::String() : Tag().substr(0, colon);
}

// ---------------------------------------------------------------- structure

TQzXMLNode* TQzXMLNode::NewChild(plat::StringView Tag)
{
    return NewChild(plat::String(Tag), detail::TagHashOf(Tag));
}

// Hash must be the hash of Tag, as the overload above computes it. When Shared is given, the child
// takes its tag from there, and Tag serves only to choose the class.
TQzXMLNode* TQzXMLNode::NewChild(const plat::String& Tag, int32_t Hash, const TQzTagName* Shared)
{
    TQzNodeClass cls = GetElementClass(Tag, nullptr);
    TQzXMLNode* child;
    if (!cls || cls == NodeClassOf<TQzXMLNode>())
        // The common case, made without the class record's call and the cast.
        child = new TQzXMLNode();
    else {
        // The unique_ptr keeps the new node until the cast has succeeded, so a node of an
        // unsuitable class is destroyed when the exception leaves.
        std::unique_ptr<TQzNode> made = cls->Create();
        child = dynamic_cast<TQzXMLNode*>(made.get());
        if (!child)
            throw plat::EInvalidCast(u"Invalid class typecast");
        made.release();
    }
    if (Shared)
        child->SetSharedTag(Shared);
    else
        child->SetTag(Tag, Hash);
    child->TagType = THTMLTokenType::htIdent;
    child->SetParentLink(this);
    Nodes().Add(child);
    return child;
}

// Makes a new node for each step of the path, even where one of that name exists, and returns the
// last: "a/b" called twice gives two "a" children. GetCreateNode is the variant that reuses nodes.
TQzXMLNode* TQzXMLNode::Add(plat::StringView AName)
{
    TQzXMLNode* n = this;
    for (;;) {
        const size_t slash = AName.find(u'/');
        // Without a slash, slash is npos and substr takes the whole rest, which is the last step.
        n = n->NewChild(AName.substr(0, slash));
        if (slash == plat::StringView::npos)
            return n;
        AName.remove_prefix(slash + 1);
    }
}

TQzXMLNode* TQzXMLNode::AddNode(TQzXMLNode* Node)
{
    TQzNode::AddNode(Node);
    return Node;
}

TQzXMLNode* TQzXMLNode::InsertNode(int Index, TQzXMLNode* Node)
{
    Nodes().Insert(Index, Node);
    Node->SetParentLink(this);
    return Node;
}

void TQzXMLNode::Delete(int index)
{
    Nodes().Delete(index);
}

std::unique_ptr<TQzXMLNode> TQzXMLNode::Extract(TQzXMLNode* Node)
{
    if (!Node)
        return nullptr;
    // Ownership passes to the caller only if Node was in this list. Otherwise the result is null,
    // so that a node held elsewhere does not get a second owner.
    const bool wasChild = FNodes && FNodes->RemoveItem(Node) >= 0;
    Node->SetParentLink(nullptr);
    return std::unique_ptr<TQzXMLNode>(wasChild ? Node : nullptr);
}

TQzXMLNode* TQzXMLNode::GetNode(int Index) const
{
    if (!FNodes || Index >= FNodes->Count())
        throw EQzXML(u"Node index %d out of range", { Index });
    // A child that is not a TQzXMLNode gives null rather than an exception.
    return dynamic_cast<TQzXMLNode*>(FNodes->GetNode(Index));
}

TQzXMLNode* TQzXMLNode::NodebyName(plat::StringView NodeName) const
{
    return dynamic_cast<TQzXMLNode*>(TQzNode::NodebyName(NodeName));
}

TQzXMLNode* TQzXMLNode::NodebyAttr(plat::StringView AttrName, plat::StringView AttrValue) const
{
    return dynamic_cast<TQzXMLNode*>(TQzNode::NodebyAttr(AttrName, AttrValue));
}

// A missing node and a node with an empty value both give the empty string; use NodebyName to tell
// them apart.
plat::String TQzXMLNode::SafeNodeValue(plat::StringView NodeName) const
{
    const TQzXMLNode* n = NodebyName(NodeName);
    return n ? n->Value() : plat::String();
}

// Looks at direct children only and returns the first match in list order, passing over nodes of
// other classes.
TQzXMLNode* TQzXMLNode::ChildByName(plat::StringView Tag) const
{
    if (FNodes)
        for (TQzNode* c : *FNodes)
            if (c->Tag() == Tag)
                if (auto* x = dynamic_cast<TQzXMLNode*>(c))
                    return x;
    return nullptr;
}

TQzXMLNode* TQzXMLNode::GetCreateNode(plat::StringView NodeName)
{
    TQzXMLNode* n = this;
    for (;;) {
        const size_t slash = NodeName.find(u'/');
        const plat::StringView step = NodeName.substr(0, slash);
        TQzXMLNode* next = n->ChildByName(step);
        // Once a step is missing, the steps after it are made as well. If "a" exists without
        // children, "a/b/c" reuses "a", makes "b" and "c" and returns "c"; a second call returns
        // the same "c".
        n = next ? next : n->NewChild(step);
        if (slash == plat::StringView::npos)
            return n;
        NodeName.remove_prefix(slash + 1);
    }
}

// ---------------------------------------------------------------- copies

std::unique_ptr<TQzXMLNode> TQzXMLNode::Clone() const
{
    auto copy = std::make_unique<TQzXMLNode>();
    CopyNode(*this, *copy);
    // Each copy is a plain TQzXMLNode whatever class its source has, while Assign keeps the
    // classes. Tag object and processing instructions are not copied.
    CopyChildren(*this, *copy, [](const TQzNode&) { return std::unique_ptr<TQzNode>(new TQzXMLNode); });
    return copy;
}

void TQzXMLNode::Assign(const TQzXMLNode& Source)
{
    if (&Source == this)
        return;
    // The copies are made first: Source may stand below this node.
    TQzXMLNode copies;
    CopyAttributes(Source, copies);
    CopyChildren(Source, copies, [](const TQzNode& From) { return From.ClassType()->Create(); });
    plat::String tag = Source.Tag();
    FAttributes = std::move(copies.FAttributes);
    // The old children move into copies and die with it at the end of the function, so a Source
    // below this node stays alive until then.
    FNodes.swap(copies.FNodes);
    // CreateAttributes named the local node copies as owner of the attribute list, and that node
    // is about to go away.
    OwnLists();
    if (FNodes)
        for (TQzNode* c : *FNodes)
            c->SetParent(this);
    SetTag(std::move(tag));
}

void TQzXMLNode::CopyAttributesFrom(const TQzXMLNode* XN)
{
    // A source without attributes leaves this node's own as they are; otherwise they are replaced,
    // not merged. The node itself is excluded because CopyAttributes would discard the list it
    // reads.
    if (XN && XN != this && XN->Attributes() && XN->Attributes()->Count() > 0)
        CopyAttributes(*XN, *this);
}

void TQzXMLNode::LowerAttributes()
{
    if (!FAttributes || FAttributes->Count() == 0)
        return;
    std::unique_ptr<TQzAttributes> old = std::move(FAttributes);
    CreateAttributes();
    for (int i = 0; i < old->Count(); ++i) {
        plat::String name = plat::LowerCase(old->GetName(i));
        // Names that differ only in case fall together, and the first one wins: ID="1" id="2"
        // becomes id="1".
        if (FAttributes->Indexof(name) < 0)
            FAttributes->Add(std::move(name), old->GetValue(i));
    }
}

void TQzXMLNode::RemoveNamespaces()
{
    WalkBelow(this, [](TQzNode* c) {
        const size_t colon = c->Tag().find(u':');
        // Only tags change, "a:b" to "b"; attributes keep their prefixes.
        if (colon != plat::String::npos)
            c->SetTag(c->Tag().substr(colon + 1));
        return TQzWalkStep::Descend;
    });
}

void TQzXMLNode::SortbyAttr(plat::StringView AttrName, bool Asc)
{
    // A node without children may have no list at all, so FNodes must not be used before this
    // test.
    if (Count() > 0)
        FNodes->SortbyAttr(AttrName, TQzSortCompareType::scCaseSensitive, Asc);
}

void TQzXMLNode::AddProcessingInstruction(const plat::String& PI)
{
    std::unique_ptr<plat::TStringList>& list = Rare().ProcessingInstructins;
    if (!list)
        list = std::make_unique<plat::TStringList>();
    list->Add(PI);
}

plat::String TQzXMLNode::GetPIAttribute(plat::StringView PIName, plat::StringView AttrName) const
{
    const plat::TStringList* list = ProcessingInstructins();
    if (!list)
        return {};
    for (int i = 0; i < list->Count(); ++i) {
        const plat::String& pi = list->Get(i);
        // The name must be followed by a space, so that "xml" does not match "xml-stylesheet". The
        // size test comes first because it keeps the index in range.
        if (pi.size() <= PIName.size() || !pi.starts_with(PIName) || pi[PIName.size()] != u' ')
            continue;
        try {
            // The instruction is read as an empty element: xml version="1.0" becomes <xml
            // version="1.0"/>, and the parser does the attribute work. The first instruction of
            // that name decides; if it does not parse, the result is empty and later ones are not
            // tried.
            const TQzXMLNode n(u"<" + pi + u"/>");
            return n.GetAttribute(AttrName);
        } catch (const plat::Exception&) {
            return {};
        }
    }
    return {};
}

} // namespace qz
