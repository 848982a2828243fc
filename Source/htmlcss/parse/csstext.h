#pragma once
// The text of a CSS token. A sheet holds hundreds of thousands of tokens and
// nearly all their texts are short, so a text of up to kInline code units is
// held in the record itself; a longer one in a block of its own, which
// copies share (declarations, their longhands and computed styles copy
// tokens all the time) and moves take over. Blocks come from the block
// pool: the texts of a sheet read inside a pooling scope cost a pointer bump
// each and no heap call when they go; outside a scope a block is one heap
// block, as a string's would be.
//
// A text is never written while a block is shared: writing into a text
// whose block has other holders gives it a block of its own first. The
// count of holders is atomic, since token arrays are shared between threads.
//
// Reading goes through plat::StringView (the conversion is implicit); a
// plat::String is made only where asked for (Str, or an explicit
// conversion), never by accident.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/text/ustring.h"

namespace qz {

class TCSSText {
public:
    // The longest text held without a block.
    static constexpr size_t kInline = 11;

    TCSSText() noexcept { std::memset(FUnits, 0, sizeof(FUnits)); }
    explicit TCSSText(plat::StringView S)
        : TCSSText()
    {
        Assign(S.data(), S.size());
    }
    TCSSText(const TCSSText& Other) noexcept
    {
        std::memcpy(FUnits, Other.FUnits, sizeof(FUnits));
        if (IsLong())
            Block()->Refs.fetch_add(1, std::memory_order_relaxed);
    }
    TCSSText(TCSSText&& Other) noexcept
    {
        std::memcpy(FUnits, Other.FUnits, sizeof(FUnits));
        Other.SetEmpty();
    }
    TCSSText& operator=(const TCSSText& Other) noexcept
    {
        if (this != &Other) {
            if (Other.IsLong())
                Other.Block()->Refs.fetch_add(1, std::memory_order_relaxed);
            Release();
            std::memcpy(FUnits, Other.FUnits, sizeof(FUnits));
        }
        return *this;
    }
    TCSSText& operator=(TCSSText&& Other) noexcept
    {
        if (this != &Other) {
            Release();
            std::memcpy(FUnits, Other.FUnits, sizeof(FUnits));
            Other.SetEmpty();
        }
        return *this;
    }
    TCSSText& operator=(plat::StringView S)
    {
        Assign(S.data(), S.size());
        return *this;
    }
    TCSSText& operator=(const plat::String& S) { return *this = plat::StringView(S); }
    // Out of line: the few words set from literals are not worth the copy
    // code at each place.
    TCSSText& operator=(const char16_t* S);
    ~TCSSText() { Release(); }

    size_t size() const noexcept { return IsLong() ? Block()->Size : Tag(); }
    bool empty() const noexcept { return size() == 0; }
    const char16_t* data() const noexcept { return IsLong() ? Block()->Units() : FUnits; }
    const char16_t* begin() const noexcept { return data(); }
    const char16_t* end() const noexcept { return data() + size(); }
    char16_t operator[](size_t I) const noexcept { return data()[I]; }
    plat::StringView View() const noexcept
    {
        if (IsLong()) {
            const TBlock* b = Block();
            return plat::StringView(b->Units(), b->Size);
        }
        return plat::StringView(FUnits, Tag());
    }
    operator plat::StringView() const noexcept { return View(); }
    // A string of the text, for the places that need one of their own.
    plat::String Str() const { return plat::String(View()); }
    explicit operator plat::String() const { return Str(); }

    // Copies the code units (which may lie in this text): into the record
    // when they fit, else into the block when it is this text's alone and
    // has the room, else into a new block.
    void Assign(const char16_t* P, size_t N)
    {
        if (N <= kInline && !IsLong()) {
            CopyShort(FUnits, P, N);
            SetTag(uint16_t(N));
        } else
            AssignSlow(P, N);
    }
    void clear() noexcept
    {
        Release();
        SetEmpty();
    }

    // The text is in a block (it is longer than kInline).
    bool IsLong() const noexcept { return Tag() == kLongTag; }
    // In a block that no other text shares: written in place.
    bool OwnsBlock() const noexcept { return IsLong() && Block()->Refs.load(std::memory_order_acquire) == 1; }
    // The most code units the text can take without a new block.
    size_t Capacity() const noexcept { return IsLong() ? Block()->Capacity : kInline; }
    // Both texts are in the same block.
    bool Shares(const TCSSText& Other) const noexcept { return IsLong() && Other.IsLong() && Block() == Other.Block(); }

    friend bool operator==(const TCSSText& A, plat::StringView B) noexcept { return A.View() == B; }
    friend bool operator==(const TCSSText& A, const TCSSText& B) noexcept
    {
        return A.Shares(B) || A.View() == B.View();
    }

private:
    struct TBlock {
        std::atomic<uint32_t> Refs;
        uint32_t Size;
        uint32_t Capacity;
        char16_t* Units() noexcept { return reinterpret_cast<char16_t*>(this + 1); }
        const char16_t* Units() const noexcept { return reinterpret_cast<const char16_t*>(this + 1); }
    };
    static_assert(sizeof(TBlock) == 12 && alignof(TBlock) == 4);

    // The last unit is the tag: the length of a text held here, or kLongTag
    // for a text in the block whose address the first units hold.
    static constexpr size_t kUnits = kInline + 1;
    static constexpr uint16_t kLongTag = 0xFFFF;
    static_assert(sizeof(char16_t) * kUnits >= sizeof(TBlock*) + sizeof(uint16_t));

    uint16_t Tag() const noexcept { return uint16_t(FUnits[kInline]); }
    void SetTag(uint16_t T) noexcept { FUnits[kInline] = char16_t(T); }
    void SetEmpty() noexcept { SetTag(0); }
    TBlock* Block() const noexcept
    {
        TBlock* b;
        std::memcpy(&b, FUnits, sizeof(b));
        return b;
    }
    void SetBlock(TBlock* B) noexcept
    {
        std::memcpy(FUnits, &B, sizeof(B));
        SetTag(kLongTag);
    }
    void Release() noexcept
    {
        if (IsLong())
            Unref(Block());
    }
    static void Unref(TBlock* B) noexcept
    {
        // A block held once is freed without counting down: no other
        // holder can appear, since only holders copy it.
        if (B->Refs.load(std::memory_order_acquire) == 1 || B->Refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            FreeBlock(B);
    }
    // Copies N <= kInline units without a call: most token texts are a
    // few units long. The units are read before any is written, in words
    // that stay within them, so that S may lie in D.
    static void CopyShort(char16_t* D, const char16_t* S, size_t N) noexcept
    {
        static_assert(kInline * sizeof(char16_t) <= 24, "three words at most");
        const size_t bytes = N * sizeof(char16_t);
        auto* d = reinterpret_cast<unsigned char*>(D);
        const auto* s = reinterpret_cast<const unsigned char*>(S);
        if (bytes >= 8) {
            uint64_t a, b, c;
            std::memcpy(&a, s, 8);
            std::memcpy(&c, s + bytes - 8, 8);
            if (bytes > 16) {
                std::memcpy(&b, s + 8, 8);
                std::memcpy(d + 8, &b, 8);
            }
            std::memcpy(d, &a, 8);
            std::memcpy(d + bytes - 8, &c, 8);
        } else if (bytes >= 4) {
            uint32_t a, b;
            std::memcpy(&a, s, 4);
            std::memcpy(&b, s + bytes - 4, 4);
            std::memcpy(d, &a, 4);
            std::memcpy(d + bytes - 4, &b, 4);
        } else if (bytes == 2)
            std::memcpy(d, s, 2);
    }
    void AssignSlow(const char16_t* P, size_t N);
    // A block with room for at least N code units, held once.
    static TBlock* NewBlock(size_t N);
    static void FreeBlock(TBlock* B) noexcept;

    alignas(TBlock*) char16_t FUnits[kUnits];
};

static_assert(sizeof(TCSSText) == 2 * (TCSSText::kInline + 1));

} // namespace qz
