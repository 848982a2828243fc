#include "platform/core/objhandle.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/core/immortal.h"

namespace plat {

namespace {

struct TSlot {
    std::atomic<TObject*> Obj { nullptr };
    std::atomic<uint32_t> Generation { 0 };
};

// The slots live in chunks that never move or go away, so that Resolve, which
// every use of an object value makes, reads them without the lock; making and
// withdrawing handles take it. Slot 0 is never used, so that a zero slot in an
// object means "no handle".
constexpr uint32_t kChunkBits = 12;
constexpr uint32_t kChunkSize = 1u << kChunkBits;
constexpr uint32_t kMaxChunks = 1u << 16;

struct TTable {
    std::mutex Lock;
    std::atomic<TSlot*> Chunks[kMaxChunks] {};
    uint32_t Used = 0; // slots handed out so far, slot 0 not counted
    std::vector<uint32_t> Free;
};

// Kept immortal and all zeros: the half megabyte of chunk pointers takes
// memory a page at a time as chunks are made, and a check made before any
// entry exists finds no chunk.
constinit plat::TImmortal<TTable> gTable;

TTable& Table()
{
    return gTable.Value;
}

// The slot, or nullptr where no handle was ever made.
TSlot* FindSlot(TTable& t, uint32_t Slot) noexcept
{
    const uint32_t chunk = Slot >> kChunkBits;
    if (chunk >= kMaxChunks)
        return nullptr;
    TSlot* c = t.Chunks[chunk].load(std::memory_order_acquire);
    return c ? c + (Slot & (kChunkSize - 1)) : nullptr;
}

// A fresh slot (under the lock).
uint32_t NewSlot(TTable& t)
{
    if (!t.Free.empty()) {
        const uint32_t slot = t.Free.back();
        t.Free.pop_back();
        return slot;
    }
    const uint32_t slot = t.Used + 1;
    const uint32_t chunk = slot >> kChunkBits;
    if (chunk >= kMaxChunks)
        OutOfMemoryError();
    if (!t.Chunks[chunk].load(std::memory_order_relaxed))
        t.Chunks[chunk].store(new TSlot[kChunkSize], std::memory_order_release);
    ++t.Used;
    return slot;
}

} // namespace

uint64_t TObjectHandles::HandleOf(TObject* Obj)
{
    if (!Obj)
        return 0;
    TTable& t = Table();
    std::lock_guard<std::mutex> g(t.Lock);
    if (Obj->FHandleSlot == 0) {
        const uint32_t slot = NewSlot(t);
        TSlot& s = *FindSlot(t, slot);
        // The generation moves on before the slot shows the new object: a
        // reader that sees the object also sees the generation that goes
        // with it, so an old handle of the slot never reaches the new one.
        s.Generation.store(s.Generation.load(std::memory_order_relaxed) + 1, std::memory_order_release);
        s.Obj.store(Obj, std::memory_order_release);
        Obj->FHandleSlot = slot;
    }
    const TSlot& s = *FindSlot(t, Obj->FHandleSlot);
    return (uint64_t(s.Generation.load(std::memory_order_relaxed)) << 32) | Obj->FHandleSlot;
}

TObject* TObjectHandles::Resolve(uint64_t Handle, bool* Alive)
{
    if (Alive)
        *Alive = Handle != 0;
    if (Handle == 0)
        return nullptr;
    const uint32_t gen = uint32_t(Handle >> 32);
    if (TSlot* s = FindSlot(Table(), uint32_t(Handle))) {
        // The object first, then the generation (see HandleOf).
        TObject* o = s->Obj.load(std::memory_order_acquire);
        if (o && s->Generation.load(std::memory_order_acquire) == gen)
            return o;
    }
    if (Alive)
        *Alive = false;
    return nullptr;
}

void TObjectHandles::Withdraw(TObject& Obj) noexcept
{
    TTable& t = Table();
    std::lock_guard<std::mutex> g(t.Lock);
    FindSlot(t, Obj.FHandleSlot)->Obj.store(nullptr, std::memory_order_release);
    t.Free.push_back(Obj.FHandleSlot);
    Obj.FHandleSlot = 0;
}

TObject::~TObject()
{
    if (FHandleSlot)
        TObjectHandles::Withdraw(*this);
}

} // namespace plat
