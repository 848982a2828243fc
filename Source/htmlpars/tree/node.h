#pragma once
// The node of every markup tree: an element (it has a tag), a text node (no
// tag, text in Content), a comment ("!"), a processing instruction ("?") or
// a CDATA section (no tag). A node owns its children and its attribute list;
// both are made on first use, since most nodes of a document are text nodes
// without either. NextSibling lives in the node so that walking siblings and
// document order never searches a parent's list; TagHash is kept so that
// selector matching compares tags by hash first.
//
// No operation here recurses over the tree: searches, text and the freeing
// of a subtree hold up on trees nested arbitrarily deep.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <type_traits>

#include "htmlpars/tree/attributes.h"
#include "htmlpars/parse/htmltokenizer.h"
#include "htmlpars/tree/nodeclass.h"
#include "htmlpars/tree/nodelist.h"
#include "htmlpars/tree/tagname.h"
#include "htmlpars/xpath/xpath.h"
#include "platform/core/datetime.h"
#include "platform/core/object.h"
#include "platform/text/ustring.h"
#include "qzutils/blockpool.h"

namespace qz {

class TEditCounter;

class TQzNode : public plat::TObject {
public:
    // Nodes of every class, of any unit, come from the block pool: a tree
    // is built and freed without a heap call per node.
    QZ_POOLED_CLASS

    TQzNode() = default;
    // Frees the children (and their subtrees, without recursion) and the
    // attribute list. Each child is freed after its parent, with its Parent
    // already cleared.
    ~TQzNode() override;
    TQzNode(const TQzNode&) = delete;
    TQzNode& operator=(const TQzNode&) = delete;

    // The class of this node: what a tree made of it creates for its tags.
    virtual TQzNodeClass ClassType() const;

    // The tag's text lives in a record shared by the nodes of that tag
    // (htmlpars/tree/tagname.h), which the process keeps: the reference
    // stays valid after the node changes its tag or goes, unless the node
    // held one of the rare records of its own.
    const plat::String& Tag() const { return FTag->Name; }
    // Also keeps TagHash: RSHash of the tag with A-Z lower-cased.
    void SetTag(plat::StringView ATag);
    // The same for a tag whose TagHash the caller knows (an interned name).
    void SetTag(const plat::String& ATag, int32_t AHash);
    // The same with the tag's TagBits known too (a caller that makes many
    // nodes of one tag looks it up once).
    void SetTag(const plat::String& ATag, int32_t AHash, uint32_t ATagBits);
    // The same with the record the process shares for the tag (from
    // detail::SharedTagName, never one of a node's own): a builder that
    // keeps the records of its names looks nothing up per node.
    void SetSharedTag(const TQzTagName* ATag);
    int32_t TagHash() const { return FTag->Hash; }
    // The tag's entry in the markup unit's tag table (its id and the tag
    // sets it belongs to, htmlpars/tagsets.h), kept with the tag.
    uint32_t TagBits() const { return FTag->Bits; }
    const plat::String& Content() const { return FContent; }
    virtual void SetContent(plat::String Value);
    TQzNode* Parent() const { return FParent; }
    virtual void SetParent(TQzNode* Value);
    // The child list, made on first use.
    virtual TQzNodeList& Nodes();
    // The child list as it is: nil until first needed.
    TQzNodeList* ChildNodeList() const { return FNodes.get(); }
    int Count() const { return FNodes ? FNodes->Count() : 0; }
    TQzAttributes* Attributes() const { return FAttributes.get(); }
    TQzNode* NextSibling() const { return FNextSibling; }

public:
    // Hooks of TQzNodeList.Each and SortElements: nothing here and 0; a
    // rendered element runs the callback through its document's script.
    virtual void CallEach(plat::TObject* Func);
    virtual int CallCompare(plat::TObject* Func, TQzNode* Other);
    // Told by its child list when a reorder there (Exchange, Move, a sort)
    // gave the node another place among the same siblings, after the list
    // is whole again: no parent changes, so SetParent never hears of it.
    // Nothing here; a rendered element moves what its old place counted.
    virtual void MovedAmongSiblings();

    // The class a tree creates for `Tag` (the empty tag: text nodes): with
    // `ARoot` given, ARoot's answer; else a root answers its own class and
    // any other node asks its root. Roots that specialise tags answer from
    // an element-class registry; nil means the item is skipped.
    virtual TQzNodeClass GetElementClass(plat::StringView Tag, TQzNode* ARoot);
    // A new last child of that class; its parent is set directly. Nil
    // (nothing made) for a nil class.
    virtual TQzNode* CreateChild(TQzNodeClass NodeClass);
    // The same with the parent set through SetParent.
    virtual TQzNode* AddChild(TQzNodeClass NodeClass);
    // Makes the empty attribute list (HTML: names not case-sensitive).
    virtual void CreateAttributes();
    // The count of edits of the tree this node stands in, when that tree
    // keeps one (a document's does; htmlpars/tree/treeedits.h); nil here.
    // Asked at every edit: a class answers without climbing the tree,
    // which would make building a deep one quadratic.
    virtual TEditCounter* OwnTreeEdits() const;
    // Removes and frees a child; Exception "Child node not found" when E is
    // not one.
    virtual void DeleteChild(TQzNode* E);
    // Nodes matching a CSS selector: a new list that is neither owning nor
    // counted, or nil where the class has no selector engine (here).
    virtual std::unique_ptr<TQzNodeList> GetJQueryList(plat::StringView Query, bool FirstOnly);
    // Content followed, child by child, by a tagged child's TextContent or
    // an untagged child's Content; comments and script bodies included.
    virtual plat::String TextContent();

    // Children. GetNode: nil without a child list, else the list's entry
    // (EListError for a bad index).
    TQzNode* GetNode(int Index) const;
    // Appends a node that stands in no list (the caller takes it out of an
    // earlier one first) and takes ownership of it; returns it.
    TQzNode* AddNode(TQzNode* Node);
    // AddNode for each of Children in order, the child list sized once for
    // all of them (a builder that gathers a node's children first gives
    // them at once, and the list never grows).
    void AdoptNodes(std::span<TQzNode* const> Children);
    // Swaps two children (EListError when one is not a child).
    void Exchange(TQzNode* Node1, TQzNode* Node2);

    // Navigation.
    TQzNode* Root() const;
    TQzNode* PreviousSibling() const;
    // Document order: the first child, else the next sibling of the nearest
    // ancestor-or-self that has one; nil at the end of the tree.
    TQzNode* NextNode() const;
    // The deepest last descendant of the previous sibling, else the parent.
    TQzNode* PreviousNode() const;
    // The deepest last descendant; the node itself without children.
    TQzNode* Last() const;
    TQzNode* LastChild() const;
    TQzNode* LastChildTag() const;
    // The first child with a tag other than "!".
    TQzNode* FirstChildTag() const;
    // Index in the parent's list; -1 without a parent.
    int NodeIndex() const;
    // Tagged siblings (comments included) before this node.
    int ChildIndex() const;
    // Earlier siblings with this node's tag.
    int TagIndex() const;
    // Earlier siblings that are elements: tagged, neither comments ("!")
    // nor processing instructions ("?").
    int ElementIndex() const;
    // The tags from the root down to this node joined by "/".
    plat::String Path() const;
    // E is an ancestor; True for a nil E.
    bool HasAsParent(const TQzNode* E) const;
    bool HasParentTag(plat::StringView ATag) const;
    // The nearest ancestor with that tag (one of those tags); nil if none.
    TQzNode* UpTo(plat::StringView ATag) const;
    TQzNode* UpTo(std::span<const plat::StringView> ATags) const;
    TQzNode* UpTo(std::initializer_list<plat::StringView> ATags) const
    {
        return UpTo(std::span<const plat::StringView>(ATags.begin(), ATags.size()));
    }

    // Search; tags and values compare exactly.
    // The first child with the tag; "a/b/c" follows a path of child tags.
    TQzNode* NodebyName(plat::StringView NodeName) const;
    // The Index-th (from 0) child with the tag.
    TQzNode* NodebyNameIndex(plat::StringView AName, int Index) const;
    // The first child that has the attribute with exactly this value.
    TQzNode* NodebyAttr(plat::StringView AttrName, plat::StringView AttrValue) const;
    TQzNode* NodebyNameAttr(plat::StringView NodeName, plat::StringView AttrName, plat::StringView AttrValue) const;
    int Countof(plat::StringView ATag) const;
    // Depth-first, pre-order, below this node (the node itself not tested).
    TQzNode* FindNode(plat::StringView NodeName) const;
    // The same walk for a node with the tag (any tag when `NodeName` is
    // empty) whose attribute value equals `AttrValue`; an absent attribute
    // reads as empty.
    TQzNode* FindNodebyAttr(plat::StringView NodeName, plat::StringView AttrName, plat::StringView AttrValue) const;

    // Path queries (htmlpars/xpath/xpath.h). A path beginning with "/" walks from
    // the tree root, any other from this node. XPath: the matches in walk
    // order, in a new non-owning counted list; FirstOnly keeps only the
    // first. The callback form calls Proc for each match, a node's matches
    // below it ("//") before the node itself. XPathValue: the text the path
    // selects (an attribute's value, else the text content of the last
    // match reached); empty when nothing is selected. Current is what the
    // step "current" stands for: this node when nil; the callback form has
    // none.
    plat::IPtr<IQzNodeList> XPath(plat::StringView Path, bool FirstOnly = false, TQzNode* Current = nullptr);
    void XPath(plat::StringView Path, const TQzNodeProcRef& Proc);
    template <class F>
    requires(std::is_invocable_v<F&, TQzNode*, bool&> && !std::is_same_v<std::decay_t<F>, TQzNodeProcRef>) void XPath(
        plat::StringView Path, F&& Proc)
    {
        XPath(Path, TQzNodeProcRef(std::forward<F>(Proc)));
    }
    plat::String XPathValue(plat::StringView Path, TQzNode* Current = nullptr);

    // Attributes. GetAttribute is empty when absent.
    const plat::String& GetAttribute(plat::StringView Name) const;
    // Replaces a present value that differs, else inserts the pair (the name
    // lower-cased unless the list is case-sensitive), an empty value too;
    // without a list, an empty value does nothing.
    void SetAttr(plat::StringView Name, plat::StringView Value);
    // SetAttr that tells whether a value was added or changed. Rendered
    // elements react to attribute changes here; callers that want that use
    // this rather than SetAttr.
    virtual bool SetAttribute(plat::StringView Name, plat::StringView Value);
    bool HasAttribute(plat::StringView AttrName) const;
    // Present: the value equals; absent: `AttrValue` is empty.
    bool HasAttributeValue(plat::StringView AttrName, plat::StringView AttrValue) const;
    // Every attribute of Source, in its order, through SetAttr.
    void CopyAttributesFrom(const TQzNode* Source);

    // Typed attribute values, stored as text in fixed forms whatever the
    // process locale: integers in decimal; GetAttrF/SetAttrF "0.##" (at most
    // two decimals, "." as the point); GetFloat/SetFloat the general form
    // with 15 significant digits; Booleans written "1"/"0" and read True
    // for "1", "true" or "on" exactly; dates "yyyy-mm-dd", date-times
    // "yyyy-mm-ddThh:nn:ss", times "hh:nn:ss".
    // GetAttrI raises EConvertError for text that is no integer, the empty
    // text (absent attribute) included. The date readers give 0 for an
    // absent or empty attribute and raise EConvertError for text that does
    // not match.
    int GetAttrI(plat::StringView AttrName) const;
    void SetAttrI(plat::StringView AttrName, int Value);
    double GetAttrF(plat::StringView AttrName) const;
    void SetAttrF(plat::StringView AttrName, double Value);
    double GetFloat(plat::StringView AttrName) const;
    void SetFloat(plat::StringView AttrName, double Value);
    bool GetAttrB(plat::StringView AttrName) const;
    void SetAttrB(plat::StringView AttrName, bool Value);
    plat::TDateTime GetDate(plat::StringView AttrName) const;
    void SetDate(plat::StringView AttrName, plat::TDateTime Value);
    plat::TDateTime GetDateTime(plat::StringView AttrName) const;
    void SetDateTime(plat::StringView AttrName, plat::TDateTime Value);
    plat::TDateTime GetTime(plat::StringView AttrName) const;
    void SetTime(plat::StringView AttrName, plat::TDateTime Value);

protected:
    // Sets the parent link alone (no SetParent work).
    void SetParentLink(TQzNode* Value) { FParent = Value; }
    // The child list and the attribute list count their edits into this
    // node's tree: a class that makes or swaps in either says so.
    void OwnLists();
    bool StoreAttr(plat::StringView Name, plat::StringView Value);

    // The members are placed for size: the one-byte fields fill the room
    // the base object leaves after its own, so that a node takes 104 bytes
    // (112 with the pool's block header) and a derived class's small fields
    // start the next 8. The last two of those bytes belong to the derived
    // classes, so that one whose flags fit there (the XML node) is no
    // larger than this class.
public:
    // The kind of item the node was read from.
    THTMLTokenType TagType = THTMLTokenType::htUnknown;

protected:
    // FTag is a record of this node's own (not shared), freed with it.
    bool FOwnsTag = false;
    // Flags of the derived class, 0 here. The high bits say which of the
    // classes that styling and layout walk through the node is of: their
    // constructors set them, and the walks test a bit where a dynamic cast
    // would compare class names at every level of the hierarchy. A derived
    // class's own flags take the low bits.
    uint8_t FClassFlags = 0;
    static constexpr uint8_t kMatchNodeClass = 0x80, kStyledNodeClass = 0x40, kElementClass = 0x20,
                             kHtmlNodeClass = 0x10;

public:
    bool IsMatchNodeClass() const { return FClassFlags & kMatchNodeClass; }
    bool IsStyledNodeClass() const { return FClassFlags & kStyledNodeClass; }
    bool IsElementClass() const { return FClassFlags & kElementClass; }
    bool IsHtmlNodeClass() const { return FClassFlags & kHtmlNodeClass; }

public:
    // Set by the JSON import (qzxml/xmljson.cpp) on the XML nodes that
    // stand for arrays; false on every other node.
    bool IsArray = false;

protected:
    const TQzTagName* FTag = &detail::kEmptyTagName;
    std::unique_ptr<TQzNodeList> FNodes;
    std::unique_ptr<TQzAttributes> FAttributes;
    plat::String FContent;
    TQzNode* FNextSibling = nullptr;
    TQzNode* FParent = nullptr;

private:
    // The places among the siblings, counted for all of them in one pass
    // and good while the parent's list keeps the stamp they were counted at
    // (selectors ask for them once per element and rule: counting from the
    // first sibling each time made a long list of children quadratic).
    mutable uint64_t FPlaceStamp = 0;
    mutable int32_t FElementPlace = 0;
    mutable int32_t FTypePlace = 0;
    // Counts the places of all the parent's children; with a parent only.
    void PlaceSiblings() const;

    void UseTag(plat::StringView ATag, int32_t AHash);
    int CountEarlierSiblings(bool (*Counts)(const TQzNode* Sibling, const TQzNode* Self)) const;

    friend class TQzNodeList;
    friend class THtmlNode;
};

enum class TQzWalkStep { Descend, Skip, Stop };

// Visits every node below `Root` in document order (each child, then its
// subtree, before the next child) along the sibling and parent links, with
// no recursion and no memory of its own; `Visit` answers whether to descend
// into the node, skip its subtree or stop there. The node stopped at, or nil.
// The tree must not change during the walk.
template <class F> TQzNode* WalkBelow(const TQzNode* Root, F&& Visit)
{
    TQzNode* n = Root->Count() > 0 ? Root->GetNode(0) : nullptr;
    while (n) {
        const TQzWalkStep step = Visit(n);
        if (step == TQzWalkStep::Stop)
            return n;
        if (step == TQzWalkStep::Descend && n->Count() > 0) {
            n = n->GetNode(0);
            continue;
        }
        while (n && n != Root && !n->NextSibling())
            n = n->Parent();
        if (!n || n == Root)
            break;
        n = n->NextSibling();
    }
    return nullptr;
}

} // namespace qz
