#include "htmlpars/tree/attributes.h"
#include "platform/core/sanitizers.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <new>

#include "htmlpars/text/escaping.h"
#include "htmlpars/tree/treeedits.h"

namespace qz {

namespace {

const plat::String kEmpty;

bool HasUpperASCII(plat::StringView s)
{
    return std::any_of(s.begin(), s.end(), [](char16_t c) { return c >= u'A' && c <= u'Z'; });
}

// Calls `write` with the value of `a` as a list of that case writes it:
// unchanged unless the escape lengths say that escaping changes it.
template <class Write> void WriteValue(const TQzAttribute& a, bool xml, Write&& write)
{
    const int extra = AttributeExtraLength(a.Value);
    if (extra == 0)
        write(plat::StringView(a.Value));
    else
        write(plat::StringView(xml ? EscapeXMLAttributeValue(a.Value, extra) : EscapeAttributeValue(a.Value, extra)));
}

} // namespace

namespace {

void* AllocateBlock(size_t Size)
{
#if defined(PLAT_ASAN)
    return ::operator new(Size);
#else
    return TBlockPool::Allocate(Size);
#endif
}

void FreeBlock(void* Block) noexcept
{
#if defined(PLAT_ASAN)
    ::operator delete(Block);
#else
    TBlockPool::Free(Block);
#endif
}

} // namespace

void* TQzAttributes::operator new(size_t Size)
{
    return AllocateBlock(Size);
}

void TQzAttributes::operator delete(void* Block) noexcept
{
    FreeBlock(Block);
}

std::unique_ptr<TQzAttributes> TQzAttributes::New(bool ACaseSensitive, int Room)
{
    static_assert(sizeof(TQzAttributes) % alignof(TQzAttribute) == 0, "the entries follow the list in its block");
    const size_t room = Room > 0 ? size_t(Room) : 0;
    void* block = operator new(sizeof(TQzAttributes) + room * sizeof(TQzAttribute));
    auto* list = ::new (block) TQzAttributes(ACaseSensitive);
    if (room) {
        list->FItems = list->InlineItems();
        list->FCapacity = uint32_t(room);
        list->FInline = true;
    }
    return std::unique_ptr<TQzAttributes>(list);
}

TQzAttributes::~TQzAttributes()
{
    // A list is freed with its tree, long after it was made: the heap
    // blocks of its values are fetched at once, so that freeing them one
    // after the other does not wait for each in turn.
    for (uint32_t i = 0; i < FSize; ++i)
        __builtin_prefetch(reinterpret_cast<const char*>(FItems[i].Value.data()) - 8);
    std::destroy_n(FItems, FSize);
    if (!FInline)
        FreeBlock(FItems);
}

void TQzAttributes::Grow(uint32_t Capacity)
{
    if (Capacity <= FCapacity)
        return;
    if (Capacity > std::numeric_limits<uint32_t>::max() / sizeof(TQzAttribute))
        throw std::bad_array_new_length();
    auto* items = static_cast<TQzAttribute*>(AllocateBlock(size_t(Capacity) * sizeof(TQzAttribute)));
    for (uint32_t i = 0; i < FSize; ++i) {
        ::new (items + i) TQzAttribute(std::move(FItems[i]));
        FItems[i].~TQzAttribute();
    }
    if (!FInline)
        FreeBlock(FItems);
    FItems = items;
    FCapacity = Capacity;
    FInline = false;
}

TQzAttribute& TQzAttributes::Construct()
{
    if (FSize == FCapacity)
        Grow(FCapacity ? FCapacity * 2 : 4);
    return *::new (FItems + FSize++) TQzAttribute();
}

void TQzAttrName::Init(plat::StringView S)
{
    if (S.size() <= kInline) {
        F.Small.Kind = kSmall;
        F.Small.Size = uint8_t(S.size());
        std::copy(S.begin(), S.end(), F.Small.Units);
        return;
    }
    char16_t* units = new char16_t[S.size()];
    std::copy(S.begin(), S.end(), units);
    F.Large = { kOwn, units, S.size() };
}

void TQzAttrName::LowerASCII()
{
    if (F.Small.Kind == kShared)
        Assign(plat::String(View()));
    char16_t* units = F.Small.Kind == kSmall ? F.Small.Units : const_cast<char16_t*>(F.Large.Data);
    for (size_t i = 0, n = size(); i < n; ++i)
        units[i] = plat::LowerCharASCII(units[i]);
}

namespace {

// Equal names of equal length under ASCII case folding: what Compare
// answers 0 for.
bool SameNameASCII(plat::StringView A, plat::StringView B)
{
    for (size_t i = 0; i < A.size(); ++i)
        if (A[i] != B[i] && plat::LowerCharASCII(A[i]) != plat::LowerCharASCII(B[i]))
            return false;
    return true;
}

} // namespace

int TQzAttributes::Compare(plat::StringView A, plat::StringView B) const
{
    if (FCaseSensitive)
        return A.compare(B);
    if (A.empty() || B.empty())
        return int(!A.empty()) - int(!B.empty());
    const char16_t a0 = plat::LowerCharASCII(A[0]), b0 = plat::LowerCharASCII(B[0]);
    if (a0 != b0)
        return a0 < b0 ? -1 : 1;
    if (A.data() == B.data() && A.size() == B.size())
        return 0;
    const size_t n = std::min(A.size(), B.size());
    for (size_t i = 0; i < n; ++i) {
        const char16_t a = plat::UpperCharASCII(A[i]), b = plat::UpperCharASCII(B[i]);
        if (a != b)
            return a < b ? -1 : 1;
    }
    return A.size() < B.size() ? -1 : (A.size() > B.size() ? 1 : 0);
}

bool TQzAttributes::Find(plat::StringView AttrName, int& Index) const
{
    Index = 0;
    if (AttrName.empty() || FCount == 0)
        return false;
    // The first entry not below the name, so that equal names give the first.
    int lo = 0, hi = FCount;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (Compare(FItems[mid].Name, AttrName) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    Index = lo;
    return lo < FCount && Compare(FItems[lo].Name, AttrName) == 0;
}

int TQzAttributes::Indexof(plat::StringView AttrName) const
{
    // Styling asks every element for its id, class and style, and most
    // elements carry a few attributes: a look-up that needs no place to
    // insert at compares lengths along the short list (most names differ
    // there) instead of ordering names in a search. The first equal entry
    // is the one the search finds as well.
    constexpr int kScanned = 8;
    if (FCount <= kScanned) {
        if (AttrName.empty())
            return -1;
        const size_t n = AttrName.size();
        for (int i = 0; i < FCount; ++i) {
            const plat::StringView name = FItems[i].Name;
            if (name.size() != n)
                continue;
            if (FCaseSensitive ? name == AttrName : SameNameASCII(name, AttrName))
                return i;
        }
        return -1;
    }
    int i;
    return Find(AttrName, i) ? i : -1;
}

const plat::String& TQzAttributes::GetAttribute(plat::StringView Name) const
{
    const int i = Indexof(Name);
    return i >= 0 ? FItems[i].Value : kEmpty;
}

void TQzAttributes::FoldName(plat::String& Name) const
{
    if (!FCaseSensitive && HasUpperASCII(Name))
        for (char16_t& c : Name)
            c = plat::LowerCharASCII(c);
}

TQzAttribute& TQzAttributes::OpenAt(int Index)
{
    CountTreeEdit(FOwner);
    // Most tags carry a few attributes: the first room is for four, rather
    // than growing (and moving the entries) one by one.
    if (uint32_t(FCount) == FSize)
        Construct();
    // The spare entry after the list moves to the index, the rest one up.
    TQzAttribute* const first = FItems + Index;
    TQzAttribute* const spare = FItems + FCount;
    std::rotate(first, spare, spare + 1);
    ++FCount;
    return *first;
}

void TQzAttributes::SetAttribute(plat::String Name, plat::String Value)
{
    int i;
    if (Find(Name, i)) {
        if (FItems[i].Value != Value) {
            FItems[i].Value = std::move(Value);
            CountTreeEdit(FOwner);
        }
        return;
    }
    FoldName(Name);
    TQzAttribute& entry = OpenAt(i);
    entry.Name.Assign(Name);
    entry.Value = std::move(Value);
}

int TQzAttributes::AddIndex(plat::StringView AttrName) const
{
    int i = FCount;
    // Names that come in order (a JSON object's, a copied list) go to the
    // end without a search.
    if (FCount == 0 || Compare(FItems[FCount - 1].Name, AttrName) >= 0 || AttrName.empty())
        Find(AttrName, i);
    return i;
}

void TQzAttributes::Add(plat::String AttrName, plat::String AttrValue)
{
    const int i = AddIndex(AttrName);
    FoldName(AttrName);
    TQzAttribute& entry = OpenAt(i);
    entry.Name.Assign(AttrName);
    entry.Value = std::move(AttrValue);
}

void TQzAttributes::Add(TQzAttrName AttrName, plat::String AttrValue)
{
    TQzAttribute& entry = OpenAt(AddIndex(AttrName));
    if (!FCaseSensitive && HasUpperASCII(AttrName))
        AttrName.LowerASCII();
    entry.Name = std::move(AttrName);
    entry.Value = std::move(AttrValue);
}

bool TQzAttributes::AddIfAbsent(plat::StringView AttrName, plat::StringView AttrValue)
{
    int i = FCount;
    // A name after the last one (the common case) is new without a search.
    if (FCount > 0 && (Compare(FItems[FCount - 1].Name, AttrName) >= 0 || AttrName.empty())
        && Find(AttrName, i))
        return false;
    TQzAttribute& entry = OpenAt(i);
    entry.Name.Assign(AttrName);
    if (!FCaseSensitive && HasUpperASCII(AttrName))
        entry.Name.LowerASCII();
    entry.Value.assign(AttrValue);
    return true;
}

void TQzAttributes::AppendInOrder(TQzAttribute&& Entry)
{
    if (uint32_t(FCount) == FSize)
        Construct() = std::move(Entry);
    else
        FItems[FCount] = std::move(Entry);
    ++FCount;
}

TQzAttribute* TQzAttributes::Extend(int N)
{
    Reserve(FCount + N);
    const uint32_t end = uint32_t(FCount + N);
    uint32_t i = uint32_t(FCount);
    for (; i < end && i < FSize; ++i) {
        FItems[i].Name.Assign(plat::StringView());
        FItems[i].Value.clear();
    }
    for (; i < end; ++i)
        ::new (FItems + i) TQzAttribute();
    FSize = std::max(FSize, end);
    TQzAttribute* first = FItems + FCount;
    FCount = int(end);
    return first;
}

std::unique_ptr<TQzAttributes> TQzAttributes::TakeCompact()
{
    // The entries go into the new list's own block.
    std::unique_ptr<TQzAttributes> list = New(FCaseSensitive, FCount);
    std::uninitialized_move_n(FItems, FCount, list->FItems);
    list->FCount = FCount;
    list->FSize = uint32_t(FCount);
    FCount = 0;
    return list;
}

void TQzAttributes::ClearAttr(plat::StringView Name)
{
    int i;
    if (!Find(Name, i))
        return;
    CountTreeEdit(FOwner);
    // The removed entry becomes the first spare, keeping its storage.
    TQzAttribute* const first = FItems + i;
    std::rotate(first, first + 1, FItems + FCount);
    --FCount;
}

plat::String TQzAttributes::AsString() const
{
    plat::String s;
    for (int i = 0; i < FCount; ++i) {
        const TQzAttribute& a = FItems[i];
        if (i > 0)
            s += u' ';
        s += a.Name.View();
        s += u"=\"";
        s += EscapeAttributeValue(a.Value);
        s += u'"';
    }
    return s;
}

void TQzAttributes::FastAsString(TFastString& FS) const
{
    for (int i = 0; i < FCount; ++i) {
        const TQzAttribute& a = FItems[i];
        FS.AddChar(u' ');
        FS.Add(a.Name.View());
        // A bare name ending in "/" would end the tag as "/>" when read.
        if (!FCaseSensitive && a.Name == a.Value && !a.Name.View().ends_with(u'/'))
            continue;
        FS.Add2Char(u'=', u'"');
        WriteValue(a, FCaseSensitive, [&](plat::StringView v) { FS.Add(v); });
        FS.AddChar(u'"');
    }
}

void TQzAttributes::FastAsUTF8String(TFastRawString& FS) const
{
    for (int i = 0; i < FCount; ++i) {
        const TQzAttribute& a = FItems[i];
        FS.AddChar(' ');
        FS.AddUTF8(a.Name.View());
        FS.Add2Char('=', '"');
        WriteValue(a, FCaseSensitive, [&](plat::StringView v) { FS.AddUTF8(v); });
        FS.AddChar('"');
    }
}

} // namespace qz
