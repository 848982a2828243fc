#include "htmlpars/tree/nodelist.h"

#include <algorithm>
#include <memory_resource>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "htmlpars/tree/htmlnode.h"
#include "htmlpars/tree/node.h"
#include "htmlpars/tree/treeedits.h"
#include "platform/core/exceptions.h"
#include "qzutils/datetimemask.h"
#include "qzutils/editcounter.h"
#include "qzutils/numutils.h"

namespace qz {

namespace {

[[noreturn]] void RaiseInvalidPointer()
{
    throw plat::EInvalidPointer(u"TQzNodeList");
}

THtmlNode* AsHtml(TQzNode* Node)
{
    auto* h = dynamic_cast<THtmlNode*>(Node);
    if (!h)
        throw plat::EInvalidCast(u"Invalid class typecast");
    return h;
}

// Quicksort over positions: the pivot is the middle entry, both scans stop
// at the range's ends (so that a comparison that contradicts itself cannot
// run off it), equal entries are swapped too; the smaller part is sorted
// first so that the depth stays logarithmic. The result is that of sorting
// the left part first, since the two parts never share an entry.
template <class Cmp, class Swap> void QuickSort(std::vector<int>& A, int L, int R, Cmp& Compare, Swap& OnSwap)
{
    while (L < R) {
        int I = L, J = R;
        const int P = A[size_t(unsigned(L + R) >> 1)];
        do {
            while (I < R && Compare(A[size_t(I)], P) < 0)
                ++I;
            while (J > L && Compare(A[size_t(J)], P) > 0)
                --J;
            if (I <= J) {
                if (I != J) {
                    OnSwap(A[size_t(I)], A[size_t(J)]);
                    std::swap(A[size_t(I)], A[size_t(J)]);
                }
                ++I;
                --J;
            }
        } while (I <= J);
        if (J - L < R - I) {
            QuickSort(A, L, J, Compare, OnSwap);
            L = I;
        } else {
            QuickSort(A, I, R, Compare, OnSwap);
            R = J;
        }
    }
}

// The positions 0 .. Count - 1 in sorted order.
template <class Cmp, class Swap> std::vector<int> SortedOrder(int Count, Cmp& Compare, Swap& OnSwap)
{
    std::vector<int> order(static_cast<size_t>(Count));
    for (int i = 0; i < Count; ++i)
        order[size_t(i)] = i;
    QuickSort(order, 0, Count - 1, Compare, OnSwap);
    return order;
}

// The sort keys of SortbyAttr: one per comma-separated piece, "^" in front
// for the opposite direction.
struct TSortKey {
    plat::String Name;
    bool Descending;
};

std::vector<TSortKey> ParseSortKeys(plat::StringView AttrName, bool Asc)
{
    std::vector<TSortKey> keys;
    size_t start = 0;
    while (start < AttrName.size()) {
        size_t comma = AttrName.find(u',', start);
        if (comma == plat::StringView::npos)
            comma = AttrName.size();
        plat::StringView key = AttrName.substr(start, comma - start);
        bool desc = !Asc;
        if (!key.empty() && key[0] == u'^') {
            key.remove_prefix(1);
            desc = Asc;
        }
        keys.push_back({ plat::String(key), desc });
        start = comma + 1;
    }
    return keys;
}

int Sign(double a, double b)
{
    if (a == b)
        return 0;
    return a > b ? 1 : -1;
}

int Sign(int v)
{
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

} // namespace

// ---------------------------------------------------------------- enumerator

bool TQzNodeListEnumerator::MoveNext()
{
    if (!FList || FIndex >= FList->GetCount() - 1)
        return false;
    ++FIndex;
    return true;
}

TQzNode* TQzNodeListEnumerator::GetCurrent() const
{
    return FList->GetNode(FIndex);
}

// ---------------------------------------------------------------- life

// A child list's array comes from the block pool: a tree's arrays are cut
// from its scope's chunks and freed with them, like its nodes, instead of
// one heap call per array (and per growth).
TQzNodeList::TQzNodeList(bool AOwnsObjects, bool AIsRefCounted)
    : TQzObjectList(AOwnsObjects, AOwnsObjects && !AIsRefCounted ? TBlockPool::Resource() : std::pmr::get_default_resource())
    , FIsRefCounted(AIsRefCounted)
{
}

TQzNodeList::~TQzNodeList()
{
    if (FIsRefCounted && FRefCount.load() != 0)
        RaiseInvalidPointer();
}

int TQzNodeList::_AddRef() noexcept
{
    return FIsRefCounted ? ++FRefCount : 0;
}

int TQzNodeList::_Release() noexcept
{
    if (!FIsRefCounted)
        return 0;
    const int n = --FRefCount;
    if (n == 0)
        delete this;
    return n;
}

// ---------------------------------------------------------------- structure

namespace {

TEditCounter TreeEdits;

} // namespace

uint64_t TreeEditCount()
{
    return TreeEdits.Value();
}
uint64_t CountTreeEdit()
{
    return TreeEdits.Count();
}
uint64_t CountTreeEdit(const TQzNode* Node)
{
    const uint64_t n = TreeEdits.Count();
    if (Node)
        if (TEditCounter* own = Node->OwnTreeEdits())
            own->Count();
    return n;
}

void TQzNodeList::Changed()
{
    // The edit count is one counter for all lists, so that a node moved to
    // another list never finds there the stamp it was counted at in the
    // first.
    FStamp = CountTreeEdit(FOwner);
}

void TQzNodeList::LinkAfter(int Index)
{
    if (Index < 0 || Index >= Count())
        return;
    if (TQzNode* n = At(Index))
        n->FNextSibling = Index + 1 < Count() ? At(Index + 1) : nullptr;
}

void TQzNodeList::RelinkAll()
{
    for (int i = 0; i < Count(); ++i)
        LinkAfter(i);
}

// Most elements hold one or two children: the first array has room for two.
void TQzNodeList::Grow()
{
    if (Capacity() == 0)
        FList.reserve(2);
    else
        TQzObjectList::Grow();
}

int TQzNodeList::IndexOf(const TQzNode* Item) const
{
    // Walks in document order ask for siblings one after another (a
    // previous sibling, a position among siblings): the places next to the
    // last answer are tried first, so that a long list of children is not
    // searched from its start for each of them. The hint is only compared
    // and checked against the list, never trusted.
    thread_local const TQzNodeList* lastList = nullptr;
    thread_local int lastIndex = 0;
    const int n = Count();
    if (lastList == this)
        for (int i = std::max(0, lastIndex - 1), end = std::min(n, lastIndex + 3); i < end; ++i)
            if (TQzObjectList::Get(i) == Item) {
                lastIndex = i;
                return i;
            }
    const int i = TQzObjectList::IndexOf(Item);
    if (i >= 0) {
        lastList = this;
        lastIndex = i;
    }
    return i;
}

TQzNode* TQzNodeList::GetNode(int Index) const
{
    return static_cast<TQzNode*>(TQzObjectList::Get(Index));
}

TQzNodeListEnumerator TQzNodeList::GetEnumerator() const
{
    return TQzNodeListEnumerator { -1, this };
}

// The tree builder's most frequent call: appended in place (no list
// reacts to an added item), and only the former last entry relinked.
int TQzNodeList::Add(TQzNode* Node)
{
    Changed();
    if (FList.size() == FList.capacity())
        Grow();
    FList.push_back(Node);
    const int i = Count() - 1;
    if (OwnsObjects()) {
        if (i > 0)
            if (TQzNode* prev = At(i - 1))
                prev->FNextSibling = Node;
        if (Node)
            Node->FNextSibling = nullptr;
    }
    return i;
}

TQzNode* TQzNodeList::AddNode(TQzNode* Node)
{
    Add(Node);
    return Node;
}

void TQzNodeList::Insert(int Index, TQzNode* Item)
{
    Changed();
    TQzObjectList::Insert(Index, Item);
    if (OwnsObjects()) {
        LinkAfter(Index - 1);
        LinkAfter(Index);
    }
}

void TQzNodeList::Delete(int Index)
{
    DeleteRange(Index, Index + 1);
}

void TQzNodeList::DeleteRange(int From, int To)
{
    if (From >= To)
        return;
    if (From < 0 || From >= Count())
        Error(u"List index out of bounds (%d)", From);
    if (To > Count())
        Error(u"List index out of bounds (%d)", To - 1);
    // The chain is mended before any node goes, so that a destructor never
    // finds a link to a freed sibling.
    Changed();
    std::vector<void*> gone(FList.begin() + From, FList.begin() + To);
    FList.erase(FList.begin() + From, FList.begin() + To);
    if (OwnsObjects())
        LinkAfter(From - 1);
    for (void* item : gone)
        if (item)
            Notify(item, plat::TListNotification::lnDeleted);
}

void TQzNodeList::Exchange(int Index1, int Index2)
{
    Changed();
    TQzObjectList::Exchange(Index1, Index2);
    if (OwnsObjects()) {
        LinkAfter(Index1 - 1);
        LinkAfter(Index1);
        LinkAfter(Index2 - 1);
        LinkAfter(Index2);
        TellMoved(std::min(Index1, Index2), std::max(Index1, Index2));
    }
}

void TQzNodeList::Move(int CurIndex, int NewIndex)
{
    Changed();
    TQzObjectList::Move(CurIndex, NewIndex);
    if (OwnsObjects()) {
        for (int i = std::min(CurIndex, NewIndex) - 1; i <= std::max(CurIndex, NewIndex); ++i)
            LinkAfter(i);
        TellMoved(std::min(CurIndex, NewIndex), std::max(CurIndex, NewIndex));
    }
}

void TQzNodeList::TellMoved(int From, int To)
{
    // Only the two ends: a sort that swaps siblings of a long list one pair
    // at a time must not visit the entries between at each swap. What the
    // entries between show of the ends' new places (a counter stepped
    // before them) is the document's to recount.
    if (From == To)
        return;
    for (int i : { From, To })
        if (TQzNode* n = At(i))
            n->MovedAmongSiblings();
}

void TQzNodeList::Put(int Index, TQzNode* Item)
{
    TQzNode* old = GetNode(Index);
    if (old == Item)
        return;
    Changed();
    FList[size_t(Index)] = Item;
    if (OwnsObjects()) {
        LinkAfter(Index - 1);
        LinkAfter(Index);
    }
    if (old)
        Notify(old, plat::TListNotification::lnDeleted);
    if (Item)
        Notify(Item, plat::TListNotification::lnAdded);
}

int TQzNodeList::Remove(TQzNode* Item)
{
    const int i = IndexOf(Item);
    if (i >= 0)
        Delete(i);
    return i;
}

int TQzNodeList::RemoveItem(TQzNode* Item)
{
    const int i = IndexOf(Item);
    if (i < 0)
        return -1;
    Changed();
    FList.erase(FList.begin() + i);
    if (OwnsObjects()) {
        LinkAfter(i - 1);
        if (Item)
            Item->FNextSibling = nullptr;
    }
    if (Item)
        Notify(Item, plat::TListNotification::lnExtracted);
    return i;
}

TQzNode* TQzNodeList::Extract(TQzNode* Item)
{
    return RemoveItem(Item) >= 0 ? Item : nullptr;
}

void TQzNodeList::Clear()
{
    Changed();
    TQzObjectList::Clear();
}

void TQzNodeList::TakeAll(std::vector<TQzNode*>& Out)
{
    Changed();
    Out.clear();
    Out.reserve(FList.size());
    for (void* p : FList)
        Out.push_back(static_cast<TQzNode*>(p));
    FList.clear();
}

void TQzNodeList::InsertAll(int Index, const std::vector<TQzNode*>& Nodes)
{
    if (Index < 0 || Index > Count())
        Error(u"List index out of bounds (%d)", Index);
    Changed();
    FList.insert(FList.begin() + Index, Nodes.begin(), Nodes.end());
    if (OwnsObjects())
        for (int i = Index - 1; i < Index + int(Nodes.size()); ++i)
            LinkAfter(i);
}

void TQzNodeList::Assign(const std::vector<TQzNode*>& Nodes)
{
    Clear();
    FList.reserve(Nodes.size());
    for (TQzNode* n : Nodes)
        Add(n);
}

void TQzNodeList::RequireResultList() const
{
    if (OwnsObjects())
        throw plat::EInvalidOperation(u"Operation not allowed on a child list");
}

// ---------------------------------------------------------------- sorting

void TQzNodeList::ApplyOrder(const std::vector<int>& Order)
{
    Changed();
    const std::vector<void*> old(FList.begin(), FList.end());
    for (size_t i = 0; i < Order.size(); ++i)
        FList[i] = old[size_t(Order[i])];
    if (OwnsObjects()) {
        RelinkAll();
        for (size_t i = 0; i < Order.size(); ++i)
            if (Order[i] != int(i))
                if (TQzNode* n = At(int(i)))
                    n->MovedAmongSiblings();
    }
}

void TQzNodeList::SortbyAttr(plat::StringView AttrName, TQzSortCompareType Compare, bool Asc)
{
    const int n = Count();
    if (n < 2)
        return;
    const std::vector<TSortKey> keys = ParseSortKeys(AttrName, Asc);
    // Values are read once per node and key, before anything moves: a value
    // that cannot be read fails the sort while the list is untouched.
    const bool numeric = Compare == TQzSortCompareType::scFloat || Compare == TQzSortCompareType::scDate;
    std::vector<const plat::String*> texts;
    std::vector<double> numbers;
    if (numeric)
        numbers.resize(size_t(n) * keys.size());
    else
        texts.resize(size_t(n) * keys.size());
    for (int i = 0; i < n; ++i)
        for (size_t k = 0; k < keys.size(); ++k) {
            const plat::String& v = At(i)->GetAttribute(keys[k].Name);
            const size_t at = size_t(i) * keys.size() + k;
            if (Compare == TQzSortCompareType::scFloat)
                numbers[at] = FastStrToFloat(v);
            else if (Compare == TQzSortCompareType::scDate)
                numbers[at] = v.empty() ? 0 : StrToDateTimeMask(v, u"");
            else
                texts[at] = &v;
        }
    auto cmp = [&](int a, int b) {
        for (size_t k = 0; k < keys.size(); ++k) {
            const size_t ia = size_t(a) * keys.size() + k, ib = size_t(b) * keys.size() + k;
            int r;
            if (numeric)
                r = Sign(numbers[ia], numbers[ib]);
            else if (Compare == TQzSortCompareType::scCaseSensitive)
                r = Sign(plat::CompareStr(*texts[ia], *texts[ib]));
            else
                r = Sign(plat::CompareTextASCII(*texts[ia], *texts[ib]));
            if (r != 0)
                return keys[k].Descending ? -r : r;
        }
        return 0;
    };
    auto noSwap = [](int, int) {};
    ApplyOrder(SortedOrder(n, cmp, noSwap));
}

void TQzNodeList::SortElements(plat::TObject* Compare, bool Asc)
{
    const int n = Count();
    if (n < 2)
        return;
    auto cmp = [&](int a, int b) {
        const int r = At(a)->CallCompare(Compare, At(b));
        return Asc ? r : -r;
    };
    // Swaps of siblings are recorded and carried into their parents only
    // once the sort has succeeded. On a child list the parent's list is this
    // one, which the new order sorts already.
    std::vector<std::pair<TQzNode*, TQzNode*>> mirrored;
    auto onSwap = [&](int a, int b) {
        TQzNode* x = At(a);
        TQzNode* y = At(b);
        TQzNode* parent = x->Parent();
        if (parent && parent == y->Parent() && parent->ChildNodeList() != this)
            mirrored.emplace_back(x, y);
    };
    ApplyOrder(SortedOrder(n, cmp, onSwap));

    // Each parent's children are indexed once; a node that is not in its
    // parent's list takes no part.
    std::unordered_map<TQzNode*, int> pos;
    std::unordered_set<TQzNode*> indexed;
    for (const auto& [x, y] : mirrored) {
        TQzNode* parent = x->Parent();
        TQzNodeList* siblings = parent->ChildNodeList();
        if (!siblings)
            continue;
        if (indexed.insert(parent).second)
            for (int i = 0; i < siblings->Count(); ++i)
                pos[siblings->At(i)] = i;
        auto ix = pos.find(x), iy = pos.find(y);
        if (ix == pos.end() || iy == pos.end())
            continue;
        siblings->Exchange(ix->second, iy->second);
        std::swap(ix->second, iy->second);
    }
}

// ---------------------------------------------------------------- jQuery-style

TQzNodeList& TQzNodeList::Each(plat::TObject* Func)
{
    for (int i = 0; i < Count(); ++i)
        At(i)->CallEach(Func);
    return *this;
}

TQzNodeList& TQzNodeList::on(plat::StringView EventName, plat::StringView Func)
{
    const plat::String name = u"on" + plat::String(EventName);
    for (int i = 0; i < Count(); ++i)
        At(i)->SetAttribute(name, Func);
    return *this;
}

TQzNodeList& TQzNodeList::Attribute(plat::StringView Name, plat::StringView Value)
{
    SetAttr(Name, Value);
    return *this;
}

void TQzNodeList::SetAttr(plat::StringView Name, plat::StringView Value)
{
    for (int i = 0; i < Count(); ++i)
        At(i)->SetAttribute(Name, Value);
}

plat::String TQzNodeList::GetAttr(plat::StringView Name) const
{
    plat::String result;
    for (int i = 0; i < Count(); ++i) {
        const plat::String& v = At(i)->GetAttribute(Name);
        if (!result.empty()) {
            result += u',';
            result += v;
        } else {
            result = v;
        }
    }
    return result;
}

TQzNodeList& TQzNodeList::Style(plat::StringView StyleName, plat::StringView StyleValue)
{
    SetCSS(StyleName, StyleValue);
    return *this;
}

void TQzNodeList::SetCSS(plat::StringView Name, plat::StringView Value)
{
    plat::String css(Name);
    css += u": ";
    css += Value;
    for (int i = 0; i < Count(); ++i)
        AsHtml(At(i))->CSS(css);
}

plat::String TQzNodeList::GetCSS(plat::StringView) const
{
    return {};
}

plat::IPtr<IQzNodeList> TQzNodeList::AddClass(plat::StringView ClassName)
{
    for (int i = 0; i < Count(); ++i)
        AsHtml(At(i))->AddClass(ClassName);
    return plat::IPtr<IQzNodeList>(this);
}

plat::IPtr<IQzNodeList> TQzNodeList::RemoveClass(plat::StringView ClassName)
{
    for (int i = 0; i < Count(); ++i)
        AsHtml(At(i))->RemoveClass(ClassName);
    return plat::IPtr<IQzNodeList>(this);
}

plat::IPtr<IQzNodeList> TQzNodeList::ToggleClass(plat::StringView ClassName)
{
    for (int i = 0; i < Count(); ++i)
        AsHtml(At(i))->ToggleClass(ClassName);
    return plat::IPtr<IQzNodeList>(this);
}

plat::String TQzNodeList::GetHTML() const
{
    return Count() ? AsHtml(At(0))->InnerHTML() : plat::String();
}

void TQzNodeList::SetHTML(const plat::String& Value)
{
    for (int i = 0; i < Count(); ++i)
        AsHtml(At(i))->SetInnerHTML(Value);
}

plat::String TQzNodeList::GetText() const
{
    plat::String result;
    for (int i = 0; i < Count(); ++i)
        result += AsHtml(At(i))->InnerText();
    return result;
}

void TQzNodeList::SetText(const plat::String& Value)
{
    RequireResultList();
    std::vector<TQzNode*> added;
    for (int i = 0; i < Count(); ++i) {
        TQzNode* node = At(i);
        if (TQzNode* text = node->AddChild(node->GetElementClass(u"", nullptr))) {
            text->SetContent(Value);
            added.push_back(text);
        }
    }
    Assign(added);
}

TQzNodeList& TQzNodeList::First()
{
    DeleteRange(1, Count());
    return *this;
}

TQzNodeList& TQzNodeList::Last()
{
    DeleteRange(0, Count() - 1);
    return *this;
}

TQzNodeList& TQzNodeList::Parent()
{
    RequireResultList();
    std::vector<TQzNode*> parents;
    parents.reserve(size_t(Count()));
    for (int i = 0; i < Count(); ++i)
        if (TQzNode* p = At(i)->Parent())
            parents.push_back(p);
    Assign(parents);
    return *this;
}

TQzNodeList& TQzNodeList::Children()
{
    RequireResultList();
    std::vector<TQzNode*> children;
    for (int i = 0; i < Count(); ++i)
        if (const TQzNodeList* list = At(i)->ChildNodeList())
            children.insert(children.end(), list->begin(), list->end());
    Assign(children);
    return *this;
}

TQzNodeList& TQzNodeList::Append(plat::StringView Tag)
{
    RequireResultList();
    std::vector<TQzNode*> added;
    for (int i = 0; i < Count(); ++i) {
        TQzNode* node = At(i);
        if (TQzNode* child = node->AddChild(node->GetElementClass(Tag, nullptr))) {
            child->SetTag(Tag);
            added.push_back(child);
        }
    }
    Assign(added);
    return *this;
}

void TQzNodeList::Remove()
{
    RequireResultList();
    // Entries with a parent are deleted from it, which frees their subtrees:
    // an entry inside such a subtree, or one that stands again, must not be
    // touched afterwards. Whether a node lies below a deleted entry is
    // found by walking up once per node, remembering the answers.
    std::unordered_set<const TQzNode*> deleted;
    for (const TQzNode* n : *this)
        if (n->Parent())
            deleted.insert(n);
    std::unordered_map<const TQzNode*, bool> below; // the node or an ancestor is deleted
    std::vector<const TQzNode*> path;
    auto insideDeleted = [&](const TQzNode* n) {
        path.clear();
        bool known = false;
        for (const TQzNode* p = n->Parent(); p; p = p->Parent()) {
            auto it = below.find(p);
            if (it != below.end()) {
                known = it->second;
                break;
            }
            path.push_back(p);
        }
        for (auto it = path.rbegin(); it != path.rend(); ++it) {
            known = known || deleted.count(*it) != 0;
            below.emplace(*it, known);
        }
        return known;
    };
    std::vector<TQzNode*> entries, victims;
    std::unordered_set<const TQzNode*> seen;
    for (auto it = FList.rbegin(); it != FList.rend(); ++it) {
        auto* n = static_cast<TQzNode*>(*it);
        if (seen.insert(n).second && n->Parent() && !insideDeleted(n))
            victims.push_back(n);
    }
    TakeAll(entries);
    for (TQzNode* n : victims)
        n->Parent()->DeleteChild(n);
}

} // namespace qz
