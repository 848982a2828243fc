#pragma once
// Entries of caches that others refer to, and the handles they refer to
// them by. A cache (a font collection, an image cache) owns its entries and
// may let them go at any time: cleared, emptied, replaced with its canvas
// class. Whoever keeps an entry beyond one call keeps a TEntryRef, never the
// bare address: the handle names the entry's slot and the generation the
// slot had when the handle was made, and reads as null once the entry is
// destroyed or retired, so that its holder looks the entry up again instead
// of reading freed memory.
//
// Checking a handle is two loads and no lock, and copying one is copying
// three words, which is why it is a generation check and not a shared and
// weak pointer pair: text runs and backgrounds read their fonts and images
// on every measure and paint. A handle is checked on the thread that may let
// the entry go (the document's); it does not keep an entry alive for a
// reader on another thread.

#include <concepts>
#include <cstddef>
#include <cstdint>

namespace plat {

class TCacheEntry {
public:
    TCacheEntry();
    // A copy is another entry, with a slot of its own.
    TCacheEntry(const TCacheEntry&);
    TCacheEntry& operator=(const TCacheEntry&) noexcept { return *this; }

    // Every handle made so far reads as null from now on, though the entry
    // itself stays readable until it is destroyed: for a cache that drops an
    // entry others may be reading at this moment (a font another thread is
    // measuring with). Handles made after this call are live again.
    void Retire() noexcept;

    uint32_t EntrySlot() const noexcept { return FSlot; }
    uint32_t EntryGeneration() const noexcept;
    // Whether a handle of that slot and generation still names its entry.
    static bool Live(uint32_t Slot, uint32_t Generation) noexcept;

protected:
    // Never deleted through this base: the entry's own class owns it.
    ~TCacheEntry();

private:
    uint32_t FSlot;
};

template <class T> class TEntryRef {
public:
    TEntryRef() noexcept = default;
    TEntryRef(std::nullptr_t) noexcept { }
    template <class U>
        requires std::convertible_to<U*, T*> && std::derived_from<U, TCacheEntry>
    TEntryRef(U* Entry) noexcept
        : FPtr(Entry)
        , FSlot(Entry ? Entry->EntrySlot() : 0)
        , FGeneration(Entry ? Entry->EntryGeneration() : 0)
    {
    }
    template <class U>
        requires std::convertible_to<U*, T*>
    TEntryRef(const TEntryRef<U>& Other) noexcept
        : FPtr(Other.FPtr)
        , FSlot(Other.FSlot)
        , FGeneration(Other.FGeneration)
    {
    }

    // The entry, or null when none was given or it is gone.
    T* Get() const noexcept { return FPtr && TCacheEntry::Live(FSlot, FGeneration) ? FPtr : nullptr; }
    operator T*() const noexcept { return Get(); }
    T* operator->() const noexcept { return Get(); }
    explicit operator bool() const noexcept { return Get() != nullptr; }
    // An entry was given and has gone since.
    bool Gone() const noexcept { return FPtr && !TCacheEntry::Live(FSlot, FGeneration); }
    void Reset() noexcept { *this = TEntryRef(); }

private:
    template <class> friend class TEntryRef;
    T* FPtr = nullptr;
    uint32_t FSlot = 0;
    uint32_t FGeneration = 0;
};

} // namespace plat
