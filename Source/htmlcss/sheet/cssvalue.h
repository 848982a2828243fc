#pragma once
// One compiled declaration: the record a rule owns for every declaration it
// holds, as written and in longhand form, and that computed styles borrow.

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <vector>

#include "htmlcss/parse/csstoken.h"
#include "htmlcss/property/cssregistry.h"
#include "htmlcss/value/measure.h"
#include "platform/text/ustring.h"

namespace qz {

class TCSSSection;

// The marks kept in the compiled value of a keyword (or any) declaration.
inline constexpr uint32_t kCSSInheritMark = 888;
inline constexpr uint32_t kCSSUnknownKeywordMark = 999;

// A block of value tokens: the tokens of all the declarations of a rule
// read from text in one, or those of a declaration made on its own. A
// declaration holds a run of a block's tokens (TCSSValueTokens), and a
// rule's longhands hold runs of their shorthands' tokens, so that no token
// is copied for them. The block goes with its last holder; the count is
// atomic, since token arrays are shared between threads.
class TCSSTokenStore {
public:
    // A block with room for N tokens, none in it, held once; from the block
    // pool, or with Heap from the heap (a block that grows, as the parser's
    // while it reads).
    static TCSSTokenStore* Make(size_t N, bool Heap = false);
    // Another holder.
    void Hold() noexcept { FRefs.fetch_add(1, std::memory_order_relaxed); }
    // One holder less; the last frees the block and its tokens.
    void Drop() noexcept
    {
        // A block held once is freed without counting down: no other holder
        // can appear, since only holders copy it.
        if (FRefs.load(std::memory_order_acquire) == 1 || FRefs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            Free();
    }

    TCSSToken* Tokens() noexcept { return reinterpret_cast<TCSSToken*>(this + 1); }
    const TCSSToken* Tokens() const noexcept { return reinterpret_cast<const TCSSToken*>(this + 1); }
    uint32_t Size() const noexcept { return FSize; }
    uint32_t Capacity() const noexcept { return FCapacity; }
    // Moves T in at the end; there must be room. A token's bytes are all of
    // it: they are copied, and only a text in a block of its own is taken
    // from T, which is left empty (a text in place stays: T keeps a copy).
    void Append(TCSSToken&& T) noexcept
    {
        std::memcpy(static_cast<void*>(Tokens() + FSize), static_cast<const void*>(&T), sizeof(TCSSToken));
        if (T.Name.IsLong()) {
            NoteLong(FSize);
            new (&T.Name) TCSSText();
        }
        ++FSize;
    }
    // Destroys the tokens from index N on.
    void Truncate(uint32_t N) noexcept;
    // Moves the tokens [First, First + Count) of From to the end of this
    // block (which has the room) as they lie, bytes and all: From keeps them
    // only to be overwritten or dropped with Forget.
    void Relocate(const TCSSTokenStore& From, uint32_t First, uint32_t Count) noexcept;
    // Forgets every token without destroying it: they were relocated, or
    // hold no block.
    void ForgetAll() noexcept
    {
        FSize = 0;
        FLongTexts &= kHeap;
        FLongFirst = UINT32_MAX;
        FLongLast = 0;
    }

private:
    TCSSTokenStore() = default;
    ~TCSSTokenStore() = default;
    void Free() noexcept;
    void NoteLong(uint32_t Index) noexcept
    {
        ++FLongTexts;
        FLongFirst = std::min(FLongFirst, Index);
        FLongLast = std::max(FLongLast, Index);
    }

    std::atomic<uint32_t> FRefs { 1 };
    uint32_t FSize = 0;
    uint32_t FCapacity = 0;
    // Tokens whose text is in a block of their own: only with them are the
    // tokens destroyed one by one when the block goes. The top bit marks a
    // block from the heap.
    uint32_t FLongTexts = 0;
    // The tokens from FLongFirst to FLongLast hold all those texts: a rule
    // has a few at most, and the block goes without reading the others.
    uint32_t FLongFirst = UINT32_MAX;
    uint32_t FLongLast = 0;
    static constexpr uint32_t kHeap = 0x80000000u;
};

static_assert(sizeof(TCSSTokenStore) % alignof(TCSSToken) == 0);

// The value tokens of a declaration: a run of the tokens of a block, which
// is not changed once read (a declaration given other tokens gets a block
// of its own). The only writes to shared tokens are the caches of what a
// token's own text means (a hash's or a colour name's colour, an rgb()
// function's colour), the same for every holder.
//
// A run normally counts as a holder of its block. The declarations of a
// rule that holds their block themselves are borrowed runs instead, which
// count nothing and so cost nothing to make and to free; a copy of a run
// always counts, so only moves within the rule's arrays keep a run
// borrowed.
class TCSSValueTokens {
public:
    TCSSValueTokens() = default;
    explicit TCSSValueTokens(TCSSTokens Tokens) { *this = std::move(Tokens); }
    TCSSValueTokens(const TCSSValueTokens& Other) noexcept
        : FStore(Other.FStore)
        , FFirst(Other.FFirst)
        , FCount(Other.FCount)
    {
        if (FStore)
            FStore->Hold();
    }
    TCSSValueTokens(TCSSValueTokens&& Other) noexcept
        : FStore(Other.FStore)
        , FFirst(Other.FFirst)
        , FCount(Other.FCount)
        , FBorrowed(Other.FBorrowed)
    {
        Other.FStore = nullptr;
        Other.FCount = 0;
        Other.FBorrowed = false;
    }
    TCSSValueTokens& operator=(const TCSSValueTokens& Other) noexcept
    {
        TCSSValueTokens copy(Other);
        Swap(copy);
        return *this;
    }
    TCSSValueTokens& operator=(TCSSValueTokens&& Other) noexcept
    {
        Swap(Other);
        return *this;
    }
    // A block of its own holding Tokens.
    TCSSValueTokens& operator=(TCSSTokens Tokens);
    ~TCSSValueTokens() { Release(); }

    // A borrowed run of Store's tokens: the caller holds Store for as long
    // as the run lives.
    static TCSSValueTokens Borrowing(TCSSTokenStore* Store, uint32_t First, uint32_t Count) noexcept
    {
        TCSSValueTokens t;
        t.FStore = Store;
        t.FFirst = First;
        t.FCount = Count;
        t.FBorrowed = true;
        return t;
    }
    // The tokens [First, First + Count) of this run, held the same way.
    TCSSValueTokens Sub(size_t First, size_t Count) const noexcept
    {
        TCSSValueTokens t;
        t.FStore = FStore;
        t.FFirst = FFirst + uint32_t(First);
        t.FCount = uint32_t(Count);
        t.FBorrowed = FBorrowed;
        if (FStore && !FBorrowed)
            FStore->Hold();
        return t;
    }
    // The block the run lies in (null when empty), and whether the run is
    // borrowed.
    TCSSTokenStore* Store() const noexcept { return FStore; }
    bool Borrowed() const noexcept { return FBorrowed; }
    uint32_t First() const noexcept { return FFirst; }
    // From now on the run counts as a holder of its block.
    void Unborrow() noexcept
    {
        if (FStore && FBorrowed) {
            FStore->Hold();
            FBorrowed = false;
        }
    }
    // The same run in another block, where its tokens now lie from First:
    // for the parser, whose runs are borrowed.
    void Rebase(TCSSTokenStore* Store, uint32_t First) noexcept
    {
        FStore = Store;
        FFirst = First;
    }

    std::span<const TCSSToken> View() const noexcept { return { data(), size() }; }
    operator std::span<const TCSSToken>() const noexcept { return View(); }
    // The tokens for a token sequence to walk: its colour reader keeps what
    // a token's text means in the token.
    std::span<TCSSToken> Walk() const noexcept
    {
        return FStore ? std::span<TCSSToken>(FStore->Tokens() + FFirst, FCount) : std::span<TCSSToken>();
    }
    // A copy of the tokens in an array of their own.
    TCSSTokens ToVector() const { return TCSSTokens(begin(), end()); }
    // No tokens any more (the block stays with its other holders).
    void clear() noexcept
    {
        Release();
        FStore = nullptr;
        FFirst = FCount = 0;
        FBorrowed = false;
    }
    // Lies in the same block as Other.
    bool Shares(const TCSSValueTokens& Other) const { return FStore && FStore == Other.FStore; }

    size_t size() const noexcept { return FCount; }
    bool empty() const noexcept { return FCount == 0; }
    const TCSSToken* data() const noexcept { return FStore ? FStore->Tokens() + FFirst : nullptr; }
    const TCSSToken& operator[](size_t I) const noexcept { return data()[I]; }
    const TCSSToken& front() const noexcept { return data()[0]; }
    const TCSSToken& back() const noexcept { return data()[FCount - 1]; }
    const TCSSToken* begin() const noexcept { return data(); }
    const TCSSToken* end() const noexcept { return data() + FCount; }

private:
    void Swap(TCSSValueTokens& Other) noexcept
    {
        std::swap(FStore, Other.FStore);
        std::swap(FFirst, Other.FFirst);
        const uint32_t count = FCount;
        const bool borrowed = FBorrowed;
        FCount = Other.FCount;
        FBorrowed = Other.FBorrowed;
        Other.FCount = count;
        Other.FBorrowed = borrowed;
    }
    void Release() noexcept
    {
        if (FStore && !FBorrowed)
            FStore->Drop();
    }
    TCSSTokenStore* FStore = nullptr;
    uint32_t FFirst = 0;
    uint32_t FCount : 31 = 0;
    uint32_t FBorrowed : 1 = false;
};

static_assert(sizeof(TCSSValueTokens) == 16);

// The calc() lists of a declaration's measures, kept by its rule (they
// point into the declaration's tokens, which the rule keeps for them).
struct TCSSCalcLists {
    TCSSCalcList First;
    TCSSCalcList Second;
};

// What few declarations have, behind one word that is 0 without it: a name
// the registry does not give (nearly all names are registered), in a pooled
// block of its own, and the calc() lists of the measures, which the rule
// keeps. Lists without a name are held as their address alone (marked by
// the low bit), so that such a declaration owns nothing either.
class TCSSValueExtra {
public:
    TCSSValueExtra() = default;
    TCSSValueExtra(const TCSSValueExtra& Other)
        : F(Other.Block() ? reinterpret_cast<uintptr_t>(Make(Other.Text(), {}, Other.Lists())) : Other.F)
    {
    }
    TCSSValueExtra(TCSSValueExtra&& Other) noexcept
        : F(Other.F)
    {
        Other.F = 0;
    }
    TCSSValueExtra& operator=(const TCSSValueExtra& Other)
    {
        TCSSValueExtra copy(Other);
        std::swap(F, copy.F);
        return *this;
    }
    TCSSValueExtra& operator=(TCSSValueExtra&& Other) noexcept
    {
        std::swap(F, Other.F);
        return *this;
    }
    ~TCSSValueExtra() { Free(Block()); }

    plat::StringView Text() const
    {
        const TBlock* b = Block();
        return b ? plat::StringView(b->Chars(), b->Size) : plat::StringView();
    }
    size_t size() const { return Block() ? Block()->Size : 0; }
    // Nothing of its own to free.
    bool OwnsNothing() const noexcept { return !Block(); }
    // The text A followed by B; either may be a view of the text held.
    void SetText(plat::StringView A, plat::StringView B = {});
    void ClearText() { SetText({}); }
    const TCSSCalcLists* Lists() const
    {
        if (F & kListsOnly)
            return reinterpret_cast<const TCSSCalcLists*>(F & ~kListsOnly);
        return F ? Block()->Lists : nullptr;
    }
    TCSSCalcList First() const { return Lists() ? Lists()->First : TCSSCalcList(); }
    TCSSCalcList Second() const { return Lists() ? Lists()->Second : TCSSCalcList(); }
    void SetLists(const TCSSCalcLists* Lists);

private:
    struct TBlock {
        const TCSSCalcLists* Lists;
        uint32_t Size;
        // The characters follow the block.
        const char16_t* Chars() const { return reinterpret_cast<const char16_t*>(this + 1); }
    };
    static constexpr uintptr_t kListsOnly = 1;
    TBlock* Block() const { return (F & kListsOnly) ? nullptr : reinterpret_cast<TBlock*>(F); }
    // A block of A, B and the lists; null without text.
    static TBlock* Make(plat::StringView A, plat::StringView B, const TCSSCalcLists* Lists);
    static void Free(TBlock* Block) noexcept;
    // The word for a text block or lists alone.
    static uintptr_t Word(TBlock* Block, const TCSSCalcLists* Lists)
    {
        if (Block)
            return reinterpret_cast<uintptr_t>(Block);
        return Lists ? reinterpret_cast<uintptr_t>(Lists) | kListsOnly : 0;
    }
    uintptr_t F = 0;
};

// A measure as a declaration keeps it: what a TMeasure holds of a value
// read from a sheet. Style and parent belong to the reader; the
// declaration holds the calc() list.
struct TCSSMeasureData {
    float Value = 0;
    TMeasureUnit Unit = muNone;
    TMeasureFlags Flags;

    // The measure without its calc() list.
    TMeasure Widen() const
    {
        TMeasure m;
        m.FValue = Value;
        m.FMUnit = Unit;
        m.Flags = Flags;
        return m;
    }
};

struct TCSSValue {
    // The property name, lower case: the registry record's own name for a
    // registered property, so that a sheet's thousands of declarations hold
    // no copies of it.
    plat::StringView Name() const
    {
        if (FName & kRegistered)
            return Prop->Name;
        return (FName & kWrittenDiffers) ? FExtra.Text().substr(0, FExtra.size() / 2) : FExtra.Text();
    }
    // The property name as written (case kept); the same string as Name()
    // when they are equal.
    plat::StringView NameText() const
    {
        if (!(FName & kWrittenDiffers))
            return Name();
        return (FName & kRegistered) ? FExtra.Text() : FExtra.Text().substr(FExtra.size() / 2);
    }
    // Written with the same name as V (case counts): registered names as
    // written compare by their record.
    bool SameNameText(const TCSSValue& V) const
    {
        if (FName == kRegistered && V.FName == kRegistered)
            return Prop == V.Prop;
        return NameText() == V.NameText();
    }
    // Name() starts with "-"; a registered name's record knows.
    bool NameStartsWithDash() const
    {
        if (FName & kRegistered)
            return Prop->DashName;
        const plat::StringView name = Name();
        return !name.empty() && name[0] == u'-';
    }
    // The name is written as the registry writes it (lower case), so that
    // the record tells it apart.
    bool WrittenAsRegistered() const { return FName == kRegistered; }
    // Sets the name as written only; CompileDeclaration derives Name from it.
    void SetNameText(plat::StringView text);
    // Sets the name (lower case, written so) and, for a registered name,
    // its registry record (null: not registered).
    void SetName(plat::StringView name, TCSSPropRec* registered)
    {
        FName = registered ? kRegistered : 0;
        if (registered) {
            Prop = registered;
            if (FExtra.size() != 0)
                FExtra.ClearText();
        } else
            FExtra.SetText(name);
    }

    // The registry record; the record "unknown" for names not registered.
    // A registered name is read from it.
    TCSSPropRec* Prop = nullptr;
    // The value tokens, without blanks and comments.
    TCSSValueTokens Tokens;
    // The rule the declaration belongs to; not owned.
    TCSSSection* Section = nullptr;

    // The compiled value: the number of a number property (the first
    // token's), the ARGB colour of a colour property, the keyword ordinal of
    // a keyword property (or the marks 888 for "inherit" and 999 for an
    // unknown keyword); else what the first token holds.
    uint32_t Compiled() const { return FCompiled; }
    float CompiledFloat() const { return std::bit_cast<float>(FCompiled); }
    void SetCompiled(uint32_t Value) { FCompiled = Value; }

    // The value as a measure (length properties), and the one after "/";
    // without style or parent.
    TMeasure Measure() const
    {
        TMeasure m = FMeasure.Widen();
        m.Calc = FExtra.First();
        return m;
    }
    // The second is read from the tokens when asked for: nearly no value
    // has one, and every record would keep it.
    TMeasure Measure2() const;
    // Sets the measure; Lists (null without calc()) holds the calc() lists
    // of both measures, and lives as long as the declaration (the rule
    // keeps it).
    void SetMeasures(const TMeasure& M, const TCSSCalcLists* Lists);
    // The same for a measure without calc(), and no second one.
    void SetPlainMeasure(const TCSSMeasureData& M)
    {
        FMeasure = M;
        FMeasures = true;
        if (FExtra.Lists())
            FExtra.SetLists(nullptr);
    }

    // Holds nothing that needs freeing: a borrowed run of tokens (or none)
    // and no extra block.
    bool Inert() const noexcept { return (Tokens.empty() || Tokens.Borrowed()) && FExtra.OwnsNothing(); }

    // A copy for another place in the same rule: its run of tokens is held
    // as this one's is (borrowed stays borrowed).
    TCSSValue CopyInRule() const;
    // The tokens [From, From + N) now lie at To: the calc() lists that point
    // into them follow (their rule's, which only the declaration points at
    // while the parser reads it).
    void MoveCalc(const TCSSToken* From, size_t N, const TCSSToken* To);

private:
    friend bool CompileDeclaration(TCSSValue& V, TCSSSection* Section);
    friend bool CompileDeclaration(TCSSValue& V, plat::StringView NameText, TCSSSection* Section);
    friend bool CompileNamedDeclaration(TCSSValue& V, TCSSSection* Section, TCSSPropRec* Prop);
    friend bool CompileLonghand(TCSSValue& V, TCSSSection* Section, TCSSPropRec* Prop, int Ordinal);

    // What the record does not give: the name of a property not registered,
    // then the written name where it differs (of the same length, since
    // only A-Z are lowered); and the measures' calc() lists.
    TCSSValueExtra FExtra;
    TCSSMeasureData FMeasure;
    uint32_t FCompiled = 0;

public:
    TCSSApplier Applier = capNone;
    // Whole bytes, like the applier: the cascade and the readers test
    // them for every declaration.
    bool Important = false;
    // The value is the keyword "inherit".
    bool IsInherit = false;
    // The name starts with "-" (custom or vendor-prefixed property).
    bool DashName : 1 = false;
    // The value holds a var() reference: it is read only once each element
    // has substituted it (TBaseElementStyle::LoadProps).
    bool HasVar : 1 = false;
    // A longhand of a logical property whose physical side depends on the
    // direction ("margin-inline-start"): the rule holds one for each
    // direction, and an element loads the one of its own (kFlowLTR,
    // kFlowRTL; 0 for every other declaration).
    uint8_t Flow : 2 = 0;
    static constexpr uint8_t kFlowLTR = 1, kFlowRTL = 2;
    // A custom property ("--name"), which every element computes and
    // inherits by its name.
    // The flag is tested in line: the cascade asks for every declaration it
    // loads, and nearly none has a dash.
    bool IsCustomProperty() const { return DashName && DashedNameIsCustom(); }

private:
    bool DashedNameIsCustom() const;
    // How the name is held: kRegistered, Name() is the name of Prop;
    // kWrittenDiffers, the name as written is not Name().
    static constexpr uint8_t kRegistered = 1, kWrittenDiffers = 2;
    uint8_t FName : 2 = 0;
    // The measures were set (the value was compiled as a length).
    bool FMeasures : 1 = false;
};

// Every rule holds its declarations twice (as written and as longhands) and
// a large sheet has hundreds of thousands of them.
static_assert(sizeof(TCSSValue) <= 56);

using PCSSValue = TCSSValue*;
// Declaration arrays live in the block pool, like the rules holding them;
// they are made at their final size, since the pool does not reuse the room
// of an array that grew.
using TCSSValues = std::vector<TCSSValue, TPoolAllocator<TCSSValue>>;

// A list in which declarations are collected before they go into a rule's
// array of their number. A record's bytes are all of it wherever they lie
// (nothing points into a record), so the list grows, and hands its records
// over, by copying their bytes: no record is moved field by field and
// destroyed behind.
class TCSSValueList {
public:
    TCSSValueList() = default;
    TCSSValueList(const TCSSValueList&) = delete;
    TCSSValueList& operator=(const TCSSValueList&) = delete;
    ~TCSSValueList()
    {
        clear();
        ::operator delete(FItems);
    }

    TCSSValue& emplace_back()
    {
        if (FSize == FCapacity)
            Grow();
        return *new (FItems + FSize++) TCSSValue();
    }
    void push_back(TCSSValue&& V) { emplace_back() = std::move(V); }
    // V.CopyInRule() at the end: the bytes of a record that holds nothing
    // (its run borrowed) are such a copy.
    void PushCopyInRule(const TCSSValue& V)
    {
        if (FSize == FCapacity)
            Grow();
        if (V.Inert())
            std::memcpy(static_cast<void*>(FItems + FSize), static_cast<const void*>(&V), sizeof(TCSSValue));
        else
            new (FItems + FSize) TCSSValue(V.CopyInRule());
        ++FSize;
    }
    void pop_back() noexcept { std::destroy_at(FItems + --FSize); }
    void clear() noexcept
    {
        std::destroy(FItems, FItems + FSize);
        FSize = 0;
    }
    // Empties the list without destroying its records: they were handed
    // over, or destroyed one by one.
    void Forget() noexcept { FSize = 0; }

    size_t size() const noexcept { return FSize; }
    bool empty() const noexcept { return FSize == 0; }
    TCSSValue& operator[](size_t I) noexcept { return FItems[I]; }
    const TCSSValue& operator[](size_t I) const noexcept { return FItems[I]; }
    TCSSValue& back() noexcept { return FItems[FSize - 1]; }
    TCSSValue* begin() noexcept { return FItems; }
    TCSSValue* end() noexcept { return FItems + FSize; }
    const TCSSValue* begin() const noexcept { return FItems; }
    const TCSSValue* end() const noexcept { return FItems + FSize; }

    // Hands record I over to Slot, a record that holds nothing (made by
    // default), bytes and all; the list keeps it only to be forgotten.
    void HandOver(size_t I, TCSSValue& Slot) noexcept
    {
        std::memcpy(static_cast<void*>(&Slot), static_cast<const void*>(FItems + I), sizeof(TCSSValue));
    }
    // Every record into To, which is made anew at their number; the list is
    // left empty.
    void MoveTo(TCSSValues& To)
    {
        To.clear();
        To.resize(FSize);
        if (FSize)
            std::memcpy(static_cast<void*>(To.data()), static_cast<const void*>(FItems), FSize * sizeof(TCSSValue));
        FSize = 0;
    }

private:
    void Grow()
    {
        const size_t capacity = FCapacity ? FCapacity * 2 : 64;
        auto* items = static_cast<TCSSValue*>(::operator new(capacity * sizeof(TCSSValue)));
        if (FSize)
            std::memcpy(static_cast<void*>(items), static_cast<const void*>(FItems), FSize * sizeof(TCSSValue));
        ::operator delete(FItems);
        FItems = items;
        FCapacity = capacity;
    }
    TCSSValue* FItems = nullptr;
    size_t FSize = 0;
    size_t FCapacity = 0;
};

} // namespace qz
