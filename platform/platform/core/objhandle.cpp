#include "platform/core/objhandle.h"

#include <mutex>
#include <vector>

namespace plat {

namespace {

struct TSlot {
    TObject* Obj = nullptr;
    uint32_t Generation = 0;
};

// Slot 0 is never used, so that a zero slot in an object means "no handle".
struct TTable {
    std::mutex Lock;
    std::vector<TSlot> Slots { TSlot {} };
    std::vector<uint32_t> Free;
};

TTable& Table()
{
    // Never destroyed: objects may outlive every static.
    static TTable* t = new TTable;
    return *t;
}

} // namespace

uint64_t TObjectHandles::HandleOf(TObject* Obj)
{
    if (!Obj)
        return 0;
    TTable& t = Table();
    std::lock_guard<std::mutex> g(t.Lock);
    if (Obj->FHandleSlot == 0) {
        uint32_t slot;
        if (!t.Free.empty()) {
            slot = t.Free.back();
            t.Free.pop_back();
        } else {
            slot = uint32_t(t.Slots.size());
            t.Slots.push_back({});
        }
        t.Slots[slot].Obj = Obj;
        ++t.Slots[slot].Generation;
        Obj->FHandleSlot = slot;
    }
    const TSlot& s = t.Slots[Obj->FHandleSlot];
    return (uint64_t(s.Generation) << 32) | Obj->FHandleSlot;
}

TObject* TObjectHandles::Resolve(uint64_t Handle, bool* Alive)
{
    if (Alive)
        *Alive = Handle != 0;
    if (Handle == 0)
        return nullptr;
    const uint32_t slot = uint32_t(Handle);
    const uint32_t gen = uint32_t(Handle >> 32);
    TTable& t = Table();
    std::lock_guard<std::mutex> g(t.Lock);
    if (slot < t.Slots.size() && t.Slots[slot].Generation == gen && t.Slots[slot].Obj)
        return t.Slots[slot].Obj;
    if (Alive)
        *Alive = false;
    return nullptr;
}

void TObjectHandles::Withdraw(TObject& Obj) noexcept
{
    TTable& t = Table();
    std::lock_guard<std::mutex> g(t.Lock);
    t.Slots[Obj.FHandleSlot].Obj = nullptr;
    t.Free.push_back(Obj.FHandleSlot);
    Obj.FHandleSlot = 0;
}

TObject::~TObject()
{
    if (FHandleSlot)
        TObjectHandles::Withdraw(*this);
}

} // namespace plat
