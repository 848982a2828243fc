#pragma once
// The attribute list of one node, shared by HTML and XML trees: entries kept
// sorted by name, so that lookups are binary searches and a written tag
// lists its attributes in name order.
//
// Order: a case-sensitive (XML) list orders names by UTF-16 code unit. Any
// other (HTML) list compares the first characters with A-Z folded to a-z,
// and names whose first characters agree as whole names with a-z folded to
// A-Z; it stores names lower-cased (A-Z only), so "ID" and "id" are one
// name there. Several entries may share a name (Add does not look); lookups
// find the first of them.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/object.h"
#include "platform/text/ustring.h"
#include "qzutils/blockpool.h"
#include "qzutils/faststring.h"

namespace qz {

class TQzNode;

// An attribute's name. Names are short and many (every attribute has one),
// so the text is held in place up to kInline code units, and past that in
// a buffer of its own or, for a name given by Share, where it stands: a
// reader that meets one long name again and again (a JSON document's member
// names) keeps it once for the process rather than once per attribute.
class TQzAttrName {
public:
    static constexpr size_t kInline = 15;

    TQzAttrName() noexcept { Clear(); }
    TQzAttrName(plat::StringView S) { Init(S); }
    TQzAttrName(const TQzAttrName& Other) { CopyFrom(Other); }
    TQzAttrName(TQzAttrName&& Other) noexcept
        : F(Other.F)
    {
        Other.Clear();
    }
    TQzAttrName& operator=(const TQzAttrName& Other)
    {
        if (this != &Other) {
            Release();
            CopyFrom(Other);
        }
        return *this;
    }
    TQzAttrName& operator=(TQzAttrName&& Other) noexcept
    {
        if (this != &Other) {
            Release();
            F = Other.F;
            Other.Clear();
        }
        return *this;
    }
    TQzAttrName& operator=(plat::StringView S)
    {
        Assign(S);
        return *this;
    }
    ~TQzAttrName() { Release(); }

    // S may be this name's own text.
    void Assign(plat::StringView S)
    {
        if (Holds(S.data())) {
            const TQzAttrName copy(S);
            Release();
            F = copy.F;
            const_cast<TQzAttrName&>(copy).Clear();
            return;
        }
        // Made in place: a copy made aside and then moved in would be
        // read back in larger pieces than it was written, right after.
        Release();
        Init(S);
    }
    // Holds Kept itself, not a copy: it must stay unchanged as long as the
    // name may be read (the text of a shared tag record, which the process
    // keeps). Short texts are copied all the same.
    void Share(plat::StringView Kept)
    {
        if (Kept.size() <= kInline) {
            Assign(Kept);
            return;
        }
        Release();
        F.Large = { kShared, Kept.data(), Kept.size() };
    }
    // A-Z as a-z, in place (a shared text is copied first).
    void LowerASCII();
    // The text stands in a buffer of the name's own (a long text not
    // shared): every copy of the name makes another.
    bool OwnsText() const { return F.Small.Kind == kOwn; }

    const char16_t* data() const { return F.Small.Kind == kSmall ? F.Small.Units : F.Large.Data; }
    size_t size() const { return F.Small.Kind == kSmall ? F.Small.Size : F.Large.Size; }
    bool empty() const { return size() == 0; }
    plat::StringView View() const { return { data(), size() }; }
    operator plat::StringView() const { return View(); }
    plat::String Str() const { return plat::String(View()); }

    friend bool operator==(const TQzAttrName& A, const TQzAttrName& B) { return A.View() == B.View(); }
    friend bool operator==(const TQzAttrName& A, plat::StringView B) { return A.View() == B; }
    friend bool operator==(const TQzAttrName& A, const plat::String& B) { return A.View() == plat::StringView(B); }
    friend bool operator==(const TQzAttrName& A, const char16_t* B) { return A.View() == plat::StringView(B); }

private:
    enum : uint8_t { kSmall, kOwn, kShared };
    // Kind leads both forms, so either one tells which is in use.
    struct TSmall {
        uint8_t Kind;
        uint8_t Size;
        char16_t Units[kInline];
    };
    struct TLarge {
        uint8_t Kind;
        const char16_t* Data;
        size_t Size;
    };
    union TRep {
        TSmall Small;
        TLarge Large;
    };

    void Clear() { F.Small.Kind = kSmall, F.Small.Size = 0; }
    bool Holds(const char16_t* P) const
    {
        const plat::StringView own = View();
        return std::less_equal<>()(own.data(), P) && std::less<>()(P, own.data() + own.size());
    }
    void Init(plat::StringView S);
    // A shared text stays shared; a text in place is copied with the rest.
    void CopyFrom(const TQzAttrName& Other)
    {
        if (Other.F.Small.Kind != kOwn)
            F = Other.F;
        else
            Init(Other.View());
    }
    void Release()
    {
        if (F.Small.Kind == kOwn)
            delete[] F.Large.Data;
    }

    TRep F;
};

struct TQzAttribute {
    TQzAttrName Name;
    plat::String Value;
};

class TQzAttributes : public plat::TObject {
public:
    // The storage QZ_POOLED_CLASS gives (the pool; the heap under
    // AddressSanitizer), declared in every build: a list made by New holds
    // its first entries in its own block, whose size a sized delete would
    // not know.
    static void* operator new(size_t Size);
    static void operator delete(void* Block) noexcept;

    explicit TQzAttributes(bool ACaseSensitive = false)
        : FCaseSensitive(ACaseSensitive)
    {
    }
    // A list with room for Room entries in its own block: one block in all
    // until it outgrows them.
    static std::unique_ptr<TQzAttributes> New(bool ACaseSensitive, int Room);
    ~TQzAttributes() override;
    TQzAttributes(const TQzAttributes&) = delete;
    TQzAttributes& operator=(const TQzAttributes&) = delete;

    // Chosen by whoever makes the list, before anything is stored.
    bool CaseSensitive() const { return FCaseSensitive; }
    void SetCaseSensitive(bool Value) { FCaseSensitive = Value; }
    // The node whose attributes these are: its tree counts their edits.
    void SetOwner(const TQzNode* Node) { FOwner = Node; }
    int Count() const { return FCount; }
    // The entries, sorted; the first Count() are in use.
    const TQzAttribute* List() const { return FItems; }

    // True with the index of the first entry of that name, or False with
    // the index where it would be inserted; an empty name or list gives
    // False and 0.
    bool Find(plat::StringView AttrName, int& Index) const;
    // -1 when absent.
    int Indexof(plat::StringView AttrName) const;
    // The value of the first entry of that name; empty when absent.
    const plat::String& GetAttribute(plat::StringView Name) const;
    // Replaces the value of the first entry of that name, or inserts a new
    // entry in its sorted place.
    void SetAttribute(plat::String Name, plat::String Value);
    // Inserts a new entry in its sorted place (before others of that name)
    // without looking for one.
    void Add(plat::String AttrName, plat::String AttrValue);
    // The same for a name as a list holds it (a copied list's): a shared
    // text stays shared.
    void Add(TQzAttrName AttrName, plat::String AttrValue);
    // Inserts a new entry in its sorted place unless one of that name is
    // there already (False then, nothing changed): one search. The texts
    // are copied once, into a spare entry's storage where there is one.
    bool AddIfAbsent(plat::StringView AttrName, plat::StringView AttrValue);
    // The two below fill a list that no reader has seen yet (one of a
    // tree being built, whose nodes nothing was computed from), so they
    // count no tree edit: a count for each of a large import's lists was a
    // locked add apiece. Whoever builds the tree counts once when it is done.
    // Appends an entry whose name is folded already and sorts at or after
    // every name in the list (the caller keeps that order): no search.
    void AppendInOrder(TQzAttribute&& Entry);
    // Makes the list N entries longer with empty entries at its end, for a
    // caller that fills them in place with folded names in order (the
    // order AppendInOrder asks for); the first of them.
    TQzAttribute* Extend(int N);
    // Removes the first entry of that name; nothing when absent.
    void ClearAttr(plat::StringView Name);
    // Count 0; the entries' storage stays for reuse.
    void Clear() { FCount = 0; }
    // Asks the processor for the heap blocks of the values, for a caller
    // that frees the list a little later (a tree freed node by node).
    void PrefetchValues() const
    {
        for (uint32_t i = 0; i < FSize; ++i)
            __builtin_prefetch(reinterpret_cast<const char*>(FItems[i].Value.data()) - 8);
    }
    // Room for N entries in all, so that adding that many does not grow it.
    void Reserve(int N)
    {
        if (uint32_t(N) > FCapacity)
            Grow(uint32_t(N));
    }
    // A new list with this one's case and entries (moved out: this list is
    // left empty), holding no spare room.
    std::unique_ptr<TQzAttributes> TakeCompact();

    // Indexes are not tested: callers stay below Count.
    TQzAttribute& GetItem(int Index) { return FItems[Index]; }
    const TQzAttribute& GetItem(int Index) const { return FItems[Index]; }
    plat::StringView GetName(int Index) const { return FItems[Index].Name; }
    const plat::String& GetValue(int Index) const { return FItems[Index].Value; }
    void SetValue(int Index, plat::String Value) { FItems[Index].Value = std::move(Value); }

    // name="value" for every entry, separated by one blank, values escaped
    // by EscapeAttributeValue.
    plat::String AsString() const;
    // A blank before every entry. An HTML list writes an entry whose value
    // repeats its name as the bare name ("checked"); values are escaped for
    // HTML, or for XML in a case-sensitive list (U+00A0 as "&#160;").
    void FastAsString(TFastString& FS) const;
    // The same in UTF-8, without the bare-name form.
    void FastAsUTF8String(TFastRawString& FS) const;

private:
    int Compare(plat::StringView A, plat::StringView B) const;
    // Room at the index for a new entry (a spare, with its storage), the
    // later entries one up.
    TQzAttribute& OpenAt(int Index);
    // The index where Add puts a new entry of that name.
    int AddIndex(plat::StringView AttrName) const;
    void FoldName(plat::String& Name) const;
    // Room for Capacity entries in all (at least FSize), the entries moved.
    void Grow(uint32_t Capacity);
    // A new entry after the constructed ones (room for it made first).
    TQzAttribute& Construct();
    TQzAttribute* InlineItems() { return reinterpret_cast<TQzAttribute*>(this + 1); }

    // Placed for size: the flags fill the room the base object leaves, so
    // that the list takes 48 bytes before any entries of its own block.
    bool FCaseSensitive;
    // FItems stands in this list's own block (New's room).
    bool FInline = false;
    int FCount = 0;
    // The first FCount entries are the list; the rest of the FSize
    // constructed ones are spares for reuse; FCapacity is the room.
    uint32_t FSize = 0;
    TQzAttribute* FItems = nullptr;
    uint32_t FCapacity = 0;
    const TQzNode* FOwner = nullptr;
};

} // namespace qz
