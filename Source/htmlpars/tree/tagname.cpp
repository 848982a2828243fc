#include "htmlpars/tree/tagname.h"

#include <array>
#include <atomic>
#include <mutex>

#include "htmlpars/tree/tagsets.h"

namespace qz::detail {

namespace {

// Enough for every document's own vocabulary, HTML's and XML's alike; what
// it bounds is the memory a process can never give back.
constexpr size_t kMaxShared = 8192;

// The shared records in an open-addressed table of twice that many slots,
// which never grows and never loses an entry: a slot, once set, keeps its
// record, so readers probe without the lock (a record is complete before
// its slot is set), and only adding takes it.
constexpr size_t kSlots = 2 * kMaxShared;

// A slot keeps its record's hash beside the record, so that a probe passes
// the slots of other tags without reading their records: a lookup in a
// table that a large tree has pushed out of the caches then costs the
// slot's line and the record's, not a line per record on the way.
struct TSlot {
    std::atomic<const TQzTagName*> Record { nullptr };
    // Set before Record (which publishes it), never changed after.
    std::atomic<int32_t> Hash { 0 };
};

struct TSharedTags {
    std::mutex Lock;
    size_t Count = 0;
    std::array<TSlot, kSlots> Slots {};
};

// Never destroyed: nodes freed at the process's end still point into it.
TSharedTags& Shared()
{
    static TSharedTags* s = new TSharedTags;
    return *s;
}

size_t FirstSlot(int32_t Hash)
{
    return ((uint32_t(Hash) * 0x9E3779B1u) >> 18) & (kSlots - 1);
}

// The record in the table, or the empty slot where it would go (nil).
TSlot* Probe(TSharedTags& S, plat::StringView Tag, int32_t Hash, const TQzTagName*& Found)
{
    for (size_t i = FirstSlot(Hash);; i = (i + 1) & (kSlots - 1)) {
        TSlot& slot = S.Slots[i];
        const TQzTagName* r = slot.Record.load(std::memory_order_acquire);
        if (!r || (slot.Hash.load(std::memory_order_relaxed) == Hash && r->Name == Tag)) {
            Found = r;
            return &slot;
        }
    }
}

// The names this thread looked up last, with copies of their text: a tree
// builder's names repeat close together (the members of the objects of one
// array), and a hit compares with text this thread touched lately instead
// of with the shared record, which the building of a large tree has long
// pushed out of the processor's caches.
struct TRecent {
    int32_t Hash = 0;
    const TQzTagName* Record = nullptr;
    plat::String Name;
};
constexpr size_t kRecentSlots = 64;
thread_local std::array<TRecent, kRecentSlots> tRecent;

} // namespace

// Constant-initialised wherever the compiler can evaluate an empty string at
// compile time (not every clang can with this standard library, so it is
// not demanded with constinit).
const TQzTagName kEmptyTagName {};

TQzTagName* NewTagName(plat::StringView Tag, int32_t Hash)
{
    const TTagInfo t = kTagTable.Find(Tag, Hash);
    return new TQzTagName { plat::String(Tag), Hash, uint32_t(t.Id) | (uint32_t(t.Sets) << 8) };
}

const TQzTagName* SharedTagName(plat::StringView Tag, int32_t Hash)
{
    if (Tag.empty() && Hash == 0)
        return &kEmptyTagName;
    TRecent& recent = tRecent[uint32_t(Hash) % kRecentSlots];
    if (recent.Record && recent.Hash == Hash && recent.Name == Tag)
        return recent.Record;
    TSharedTags& s = Shared();
    const TQzTagName* found;
    Probe(s, Tag, Hash, found);
    if (found) {
        recent.Hash = Hash;
        recent.Record = found;
        recent.Name.assign(Tag);
        return found;
    }
    std::lock_guard<std::mutex> guard(s.Lock);
    // Another thread may have added it meanwhile.
    TSlot* slot = Probe(s, Tag, Hash, found);
    if (found)
        return found;
    if (s.Count >= kMaxShared)
        return nullptr;
    const TQzTagName* r = NewTagName(Tag, Hash);
    slot->Hash.store(Hash, std::memory_order_relaxed);
    slot->Record.store(r, std::memory_order_release);
    ++s.Count;
    return r;
}

} // namespace qz::detail
