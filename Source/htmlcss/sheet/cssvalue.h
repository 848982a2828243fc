#pragma once
// One compiled declaration: the record a rule owns for every declaration it
// holds, as written and in longhand form, and that computed styles borrow.

#include <atomic>
#include <bit>
#include <cstdint>
#include <vector>

#include "htmlcss/parse/csstoken.h"
#include "htmlcss/property/cssregistry.h"
#include "htmlcss/value/measure.h"
#include "platform/ustring.h"

namespace qz {

class TCSSSection;

// The marks kept in the compiled value of a keyword (or any) declaration.
inline constexpr uint32_t kCSSInheritMark = 888;
inline constexpr uint32_t kCSSUnknownKeywordMark = 999;

// The value tokens of a declaration, held once and shared: a rule's
// longhands, the copies of a declaration and the computed styles that copy
// one all hold the same array, which is not changed once read (Edit gives a
// declaration an array of its own first). The only writes to a shared
// array are the caches of what a token's own text means (a hash's or a
// colour name's colour, an rgb() function's colour), the same for every
// holder.
class TCSSValueTokens {
public:
    TCSSValueTokens() = default;
    explicit TCSSValueTokens(TCSSTokens Tokens) { *this = std::move(Tokens); }
    TCSSValueTokens(const TCSSValueTokens& Other) noexcept
        : FBlock(Other.FBlock)
    {
        if (FBlock)
            FBlock->Refs.fetch_add(1, std::memory_order_relaxed);
    }
    TCSSValueTokens(TCSSValueTokens&& Other) noexcept
        : FBlock(Other.FBlock)
    {
        Other.FBlock = nullptr;
    }
    TCSSValueTokens& operator=(const TCSSValueTokens& Other) noexcept
    {
        TCSSValueTokens copy(Other);
        std::swap(FBlock, copy.FBlock);
        return *this;
    }
    TCSSValueTokens& operator=(TCSSValueTokens&& Other) noexcept
    {
        std::swap(FBlock, Other.FBlock);
        return *this;
    }
    // An array of its own holding Tokens.
    TCSSValueTokens& operator=(TCSSTokens Tokens);
    ~TCSSValueTokens() { Release(); }

    const TCSSTokens& Array() const { return FBlock ? FBlock->Tokens : EmptyArray(); }
    operator const TCSSTokens&() const { return Array(); }
    // The array for a token sequence to walk: its colour reader keeps what
    // a token's text means in the token.
    TCSSTokens& Walk() const { return FBlock ? FBlock->Tokens : EmptyArray(); }
    // The array to change: the declaration's own from now on.
    TCSSTokens& Edit();
    // No tokens any more (the array stays with its other holders).
    void clear() noexcept { Release(); }
    // Holds the same array as Other.
    bool Shares(const TCSSValueTokens& Other) const { return FBlock == Other.FBlock; }

    size_t size() const { return FBlock ? FBlock->Tokens.size() : 0; }
    bool empty() const { return size() == 0; }
    const TCSSToken& operator[](size_t I) const { return FBlock->Tokens[I]; }
    const TCSSToken& front() const { return FBlock->Tokens.front(); }
    const TCSSToken& back() const { return FBlock->Tokens.back(); }
    TCSSTokens::const_iterator begin() const { return Array().begin(); }
    TCSSTokens::const_iterator end() const { return Array().end(); }

private:
    struct TBlock {
        QZ_POOLED_CLASS
        std::atomic<uint32_t> Refs { 1 };
        TCSSTokens Tokens;
    };
    static TCSSTokens& EmptyArray();
    void Release() noexcept
    {
        if (FBlock && FBlock->Refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete FBlock;
        FBlock = nullptr;
    }
    TBlock* FBlock = nullptr;
};

// What few declarations have, behind one pointer that is null without it:
// a name the registry does not give (nearly all names are registered) and
// the calc() list of the measure after "/". Kept in one pooled block.
class TCSSValueExtra {
public:
    TCSSValueExtra() = default;
    TCSSValueExtra(const TCSSValueExtra& Other)
        : F(Other.F ? Make(Other.Text(), {}, Other.F->Second) : nullptr)
    {
    }
    TCSSValueExtra(TCSSValueExtra&& Other) noexcept
        : F(Other.F)
    {
        Other.F = nullptr;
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
    ~TCSSValueExtra() { Free(F); }

    plat::StringView Text() const { return F ? plat::StringView(F->Chars(), F->Size) : plat::StringView(); }
    size_t size() const { return F ? F->Size : 0; }
    // The text A followed by B; either may be a view of the text held.
    void SetText(plat::StringView A, plat::StringView B = {});
    void ClearText() { SetText({}); }
    const TCSSTokens* Second() const { return F ? F->Second : nullptr; }
    void SetSecond(const TCSSTokens* Calc);

private:
    struct TBlock {
        const TCSSTokens* Second;
        uint32_t Size;
        // The characters follow the block.
        const char16_t* Chars() const { return reinterpret_cast<const char16_t*>(this + 1); }
    };
    // A block of A, B and Second; null when all are empty.
    static TBlock* Make(plat::StringView A, plat::StringView B, const TCSSTokens* Second);
    static void Free(TBlock* Block) noexcept;
    TBlock* F = nullptr;
};

// The calc() expressions of a declaration's measures, each copied out of
// the value tokens on its own (a measure evaluates all of the list it
// points at). The rule keeps them, and every copy of the declaration
// points at the same lists.
struct TCSSCalcTokens {
    TCSSTokens First;
    TCSSTokens Second;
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
        m.Calc = FCalc;
        return m;
    }
    TMeasure Measure2() const
    {
        TMeasure m = FMeasure2.Widen();
        m.Calc = FExtra.Second();
        return m;
    }
    // Sets both measures; their calc() lists must live as long as the
    // declaration (the rule keeps them).
    void SetMeasures(const TMeasure& M, const TMeasure& M2);

private:
    friend bool CompileDeclaration(TCSSValue& V, TCSSSection* Section);
    friend bool CompileDeclaration(TCSSValue& V, plat::StringView NameText, TCSSSection* Section);
    friend bool CompileNamedDeclaration(TCSSValue& V, TCSSSection* Section, TCSSPropRec* Prop);
    friend bool CompileLonghand(TCSSValue& V, TCSSSection* Section, TCSSPropRec* Prop, int Ordinal);

    // What the record does not give: the name of a property not registered,
    // then the written name where it differs (of the same length, since
    // only A-Z are lowered); and the second measure's calc() list.
    TCSSValueExtra FExtra;
    TCSSMeasureData FMeasure;
    TCSSMeasureData FMeasure2;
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

private:
    // How the name is held: kRegistered, Name() is the name of Prop;
    // kWrittenDiffers, the name as written is not Name().
    static constexpr uint8_t kRegistered = 1, kWrittenDiffers = 2;
    uint8_t FName : 2 = 0;
    // The first measure's calc() list.
    const TCSSTokens* FCalc = nullptr;
};

// Every rule holds its declarations twice (as written and as longhands) and
// a large sheet has hundreds of thousands of them.
static_assert(sizeof(TCSSValue) <= 64);

using PCSSValue = TCSSValue*;
// Declaration arrays live in the block pool, like the rules holding them;
// they are made at their final size, since the pool does not reuse the room
// of an array that grew.
using TCSSValues = std::vector<TCSSValue, TPoolAllocator<TCSSValue>>;

} // namespace qz
