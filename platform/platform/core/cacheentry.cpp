#include "platform/core/cacheentry.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <vector>

#include "platform/core/immortal.h"

namespace plat {

namespace {

// The generations live in chunks that are never moved or freed, so that a
// check reads them without the lock while another thread takes a slot.
constexpr uint32_t kChunkBits = 12;
constexpr uint32_t kChunkSize = 1u << kChunkBits;
constexpr uint32_t kChunkCount = 1u << 16;

struct TTable {
    std::atomic<std::atomic<uint32_t>*> Chunks[kChunkCount] {};
    std::mutex Lock;
    std::vector<uint32_t> Free;
    // Slots handed out so far. Slot 0 is never handed out: a handle without
    // an entry names it.
    uint32_t Taken = 0;
};

// Kept immortal and all zeros: the half megabyte of chunk pointers takes
// memory a page at a time as chunks are made, and a check made before any
// entry exists finds no chunk.
constinit plat::TImmortal<TTable> gTable;

TTable& Table()
{
    return gTable.Value;
}

std::atomic<uint32_t>& Generation(const TTable& t, uint32_t Slot) noexcept
{
    return t.Chunks[Slot >> kChunkBits].load(std::memory_order_acquire)[Slot & (kChunkSize - 1)];
}

uint32_t TakeSlot()
{
    TTable& t = Table();
    std::lock_guard<std::mutex> g(t.Lock);
    if (!t.Free.empty()) {
        const uint32_t slot = t.Free.back();
        t.Free.pop_back();
        return slot;
    }
    const uint32_t slot = t.Taken + 1;
    const uint32_t chunk = slot >> kChunkBits;
    if (chunk >= kChunkCount)
        std::terminate(); // 268 million live entries
    if (!t.Chunks[chunk].load(std::memory_order_relaxed))
        t.Chunks[chunk].store(new std::atomic<uint32_t>[kChunkSize] {}, std::memory_order_release);
    ++t.Taken;
    return slot;
}

} // namespace

TCacheEntry::TCacheEntry()
    : FSlot(TakeSlot())
{
}

TCacheEntry::TCacheEntry(const TCacheEntry&)
    : FSlot(TakeSlot())
{
}

TCacheEntry::~TCacheEntry()
{
    TTable& t = Table();
    Generation(t, FSlot).fetch_add(1, std::memory_order_acq_rel);
    std::lock_guard<std::mutex> g(t.Lock);
    t.Free.push_back(FSlot);
}

void TCacheEntry::Retire() noexcept
{
    Generation(Table(), FSlot).fetch_add(1, std::memory_order_acq_rel);
}

uint32_t TCacheEntry::EntryGeneration() const noexcept
{
    return Generation(Table(), FSlot).load(std::memory_order_acquire);
}

bool TCacheEntry::Live(uint32_t Slot, uint32_t Gen) noexcept
{
    if (Slot == 0)
        return false;
    const std::atomic<uint32_t>* chunk = Table().Chunks[Slot >> kChunkBits].load(std::memory_order_acquire);
    return chunk && chunk[Slot & (kChunkSize - 1)].load(std::memory_order_acquire) == Gen;
}

} // namespace plat
