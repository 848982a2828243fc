#pragma once
// The one list type for nodes of a markup tree, in two roles:
// - a node's child list: owning, not reference-counted; it keeps the
//   NextSibling chain of its nodes (entry i links to entry i + 1, the last
//   to nil) through every structural change;
// - a query result: not owning, reference-counted, handed out as
//   IQzNodeList, with chainable jQuery-style operations that act on every
//   node or replace the entries. A result list never touches NextSibling.
// A counted list lives in plat::IPtr references from its creation on and
// goes with the last of them; a list that is not counted is freed by its
// owner.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

#include "platform/core/object.h"
#include "platform/text/ustring.h"
#include "qzutils/blockpool.h"
#include "qzutils/objectlist.h"

namespace qz {

class TQzNode;
class IQzNodeList;

// Range iteration over a list: positioned before the first entry.
struct TQzNodeListEnumerator {
    int FIndex = -1;
    const IQzNodeList* FList = nullptr;

    bool MoveNext();
    TQzNode* GetCurrent() const;
};

enum class TQzSortCompareType { scCaseSensitive, scCaseInsensitive, scFloat, scDate };

class IQzNodeList : public virtual plat::IInterface {
public:
    // EListError "List index out of bounds (%d)" outside 0 .. Count - 1.
    virtual TQzNode* GetNode(int Index) const = 0;
    virtual int GetCount() const = 0;
    virtual TQzNodeListEnumerator GetEnumerator() const = 0;
    virtual TQzNode* AddNode(TQzNode* Node) = 0;
    virtual plat::String GetAttr(plat::StringView Name) const = 0;
    virtual void SetAttr(plat::StringView Name, plat::StringView Value) = 0;
    virtual plat::String GetCSS(plat::StringView Name) const = 0;
    virtual void SetCSS(plat::StringView Name, plat::StringView Value) = 0;
    virtual plat::String GetHTML() const = 0;
    virtual void SetHTML(const plat::String& Value) = 0;
    virtual plat::String GetText() const = 0;
    virtual void SetText(const plat::String& Value) = 0;
    virtual plat::IPtr<IQzNodeList> AddClass(plat::StringView ClassName) = 0;
    virtual plat::IPtr<IQzNodeList> RemoveClass(plat::StringView ClassName) = 0;
    virtual plat::IPtr<IQzNodeList> ToggleClass(plat::StringView ClassName) = 0;
    virtual void Remove() = 0;

    class iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = TQzNode*;
        using difference_type = std::ptrdiff_t;
        using pointer = TQzNode* const*;
        using reference = TQzNode*;

        iterator() = default;
        iterator(const IQzNodeList* AList, int AIndex)
            : FList(AList)
            , FIndex(AIndex)
        {
        }
        TQzNode* operator*() const { return FList->GetNode(FIndex); }
        iterator& operator++()
        {
            ++FIndex;
            return *this;
        }
        iterator operator++(int)
        {
            iterator old = *this;
            ++FIndex;
            return old;
        }
        bool operator==(const iterator& o) const { return FIndex == o.FIndex; }

    private:
        const IQzNodeList* FList = nullptr;
        int FIndex = 0;
    };
    iterator begin() const { return iterator(this, 0); }
    iterator end() const { return iterator(this, GetCount()); }

protected:
    ~IQzNodeList() = default;
};

// The operations marked HTML-only call operations that only HTML nodes have;
// a node of another class raises EInvalidCast "Invalid class typecast".
// The operations that replace or remove entries (Parent, Children, Append,
// SetText, Remove) raise EInvalidOperation on a child list, whose entries
// belong to the tree.
class TQzNodeList : protected TQzObjectList, public IQzNodeList {
public:
    QZ_POOLED_CLASS

    TQzNodeList(bool AOwnsObjects, bool AIsRefCounted);
    // A counted list destroyed while references remain is a fault that no
    // caller can recover from: the destructor raises EInvalidPointer (the
    // class name as message), which ends the process.
    ~TQzNodeList() override;

    int _AddRef() noexcept override;
    int _Release() noexcept override;
    int RefCount() const { return FRefCount.load(); }
    bool IsRefCounted() const { return FIsRefCounted; }

    using TQzObjectList::Capacity;
    using TQzObjectList::OwnsObjects;
    using TQzObjectList::SetCapacity;
    int Count() const { return TQzObjectList::Count(); }
    int IndexOf(const TQzNode* Item) const;
    // Changes with every change of the entries or of a child's tag, and
    // never comes back: what was counted from the entries at one stamp
    // holds while the stamp stays. No list shares another's stamp.
    uint64_t Stamp() const { return FStamp; }
    void Changed();

    // Structural operations; on an owning list they keep the sibling chain.
    TQzNode* GetNode(int Index) const override;
    TQzNode* operator[](int Index) const { return GetNode(Index); }
    int GetCount() const override { return Count(); }
    TQzNodeListEnumerator GetEnumerator() const override;
    int Add(TQzNode* Node);
    TQzNode* AddNode(TQzNode* Node) override;
    void Insert(int Index, TQzNode* Item);
    // Frees the entry when owning.
    void Delete(int Index);
    void Exchange(int Index1, int Index2);
    void Move(int CurIndex, int NewIndex);
    // Replaces an entry; the old one is freed when owning.
    void Put(int Index, TQzNode* Item);
    // Deletes (frees, when owning) the first entry of Item; its former
    // index, or -1.
    int Remove(TQzNode* Item);
    // Takes the first entry of Item out without freeing it; its former
    // index, or -1 (nothing changes then). A node taken out of a child list
    // loses its NextSibling link, since it no longer stands in that chain.
    int RemoveItem(TQzNode* Item);
    // RemoveItem that hands the node back; nil when absent.
    TQzNode* Extract(TQzNode* Item);
    // Frees every entry when owning.
    void Clear() override;

    // Sorts by attribute values: `AttrName` lists the keys separated by
    // commas, a key behind "^" sorting against `Asc`; the first key that
    // differs decides. scFloat reads the values as numbers, scDate as
    // date-times (masks guessed, empty as 0). The order of equal nodes is
    // not kept. When a comparison fails (a value that is no date) the list
    // stays as it was and the error passes on.
    void SortbyAttr(plat::StringView AttrName, TQzSortCompareType Compare, bool Asc);
    // Sorts by the nodes' own comparison (CallCompare with `Compare`),
    // negative first, or the reverse when not `Asc`. Two nodes of one parent
    // that the sort swaps are swapped in that parent's child list as well, so
    // sorting a result list of siblings sorts them in the tree. On a child
    // list the children are sorted in place. A failing comparison leaves the
    // list and the tree as they were.
    void SortElements(plat::TObject* Compare, bool Asc);

    // jQuery-style operations, in list order; they return the list.
    TQzNodeList& Each(plat::TObject* Func);
    // The attribute "on" + EventName := Func on every node.
    TQzNodeList& on(plat::StringView EventName, plat::StringView Func);
    TQzNodeList& Attribute(plat::StringView Name, plat::StringView Value);
    // SetAttribute on every node.
    void SetAttr(plat::StringView Name, plat::StringView Value) override;
    // The values joined with ","; empty values before the first non-empty
    // one vanish, later ones leave empty places ("x,,y").
    plat::String GetAttr(plat::StringView Name) const override;
    // HTML-only: "Name: Value" to every node's CSS.
    TQzNodeList& Style(plat::StringView StyleName, plat::StringView StyleValue);
    void SetCSS(plat::StringView Name, plat::StringView Value) override;
    // No style is read back: always empty.
    plat::String GetCSS(plat::StringView Name) const override;
    // HTML-only.
    plat::IPtr<IQzNodeList> AddClass(plat::StringView ClassName) override;
    plat::IPtr<IQzNodeList> RemoveClass(plat::StringView ClassName) override;
    plat::IPtr<IQzNodeList> ToggleClass(plat::StringView ClassName) override;
    // HTML-only: InnerHTML of the first node; each node parses its own copy.
    plat::String GetHTML() const override;
    void SetHTML(const plat::String& Value) override;
    // HTML-only: the InnerText of every node, concatenated.
    plat::String GetText() const override;
    // Adds to every node a text child (of the class its GetElementClass gives
    // for the empty tag) with `Value`; the entries become these text nodes.
    // A node whose tree has no text class gets none.
    void SetText(const plat::String& Value) override;
    // At most the first / the last entry is kept.
    TQzNodeList& First();
    TQzNodeList& Last();
    // Every entry becomes its node's parent (duplicates kept); nodes without
    // a parent drop out.
    TQzNodeList& Parent();
    // The entries become the children of all nodes, in order.
    TQzNodeList& Children();
    // Adds to every node a child tagged `Tag` (of the class its
    // GetElementClass gives); the entries become the new children.
    TQzNodeList& Append(plat::StringView Tag);
    // Deletes every node from its tree, from the last entry to the first; the
    // list ends empty. A node that stands several times, or inside another
    // entry's subtree, goes once, with the outermost. "Child node not found"
    // passes on when a node is no longer among its parent's children.
    void Remove() override;

protected:
    void Grow() override;

private:
    friend class TQzNode;
    friend class THtmlNode;

    // The node whose child list this is (nil for a result list): its
    // tree counts the list's edits.
    TQzNode* FOwner = nullptr;

    TQzNode* At(int Index) const { return static_cast<TQzNode*>(FList[size_t(Index)]); }
    // Entry Index links to the next entry, the last to nil (owning lists).
    void LinkAfter(int Index);
    void RelinkAll();
    // The nodes of entries From and To of a reordered child list hear
    // that their places changed.
    void TellMoved(int From, int To);
    void RequireResultList() const;
    // Replaces the entries by `Nodes`.
    void Assign(const std::vector<TQzNode*>& Nodes);
    // Empties the list without freeing, handing the entries to `Out`.
    void TakeAll(std::vector<TQzNode*>& Out);
    // Puts `Nodes` in at Index (owning: linked; their parents untouched).
    void InsertAll(int Index, const std::vector<TQzNode*>& Nodes);
    // Entry i becomes the former entry Order[i].
    void ApplyOrder(const std::vector<int>& Order);
    // Frees (when owning) the entries From .. To - 1.
    void DeleteRange(int From, int To);

    std::atomic<int> FRefCount { 0 };
    bool FIsRefCounted;
    uint64_t FStamp = 0;
};

} // namespace qz
