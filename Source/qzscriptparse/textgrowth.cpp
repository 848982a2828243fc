#include "qzscriptparse/textgrowth.h"

#include <atomic>
#include <mutex>

#include "platform/core/immortal.h"

namespace qz {

namespace {

// Below this many characters the allocator's own heap serves a doubling
// from blocks freed before it, without new pages.
constexpr size_t kLeastKept = size_t(32) << 10;
// What the process may hold on to: two buffers, 16 MB together.
constexpr size_t kSlots = 2;
constexpr size_t kMostKeptBytes = size_t(16) << 20;
// A kept buffer goes only to a text that needs at least this share of it,
// so a small text never sits on a large buffer.
constexpr size_t kMostWaste = 64;

struct TKept {
    std::mutex Lock;
    String Slots[kSlots];
    size_t Bytes = 0;
    // Read without the lock: most growth finds nothing kept.
    std::atomic<size_t> Count { 0 };
};

plat::TImmortal<TKept> gKept;

size_t BytesOf(const String& S)
{
    return S.capacity() * sizeof(char16_t);
}

// A kept buffer that holds Need characters without wasting most of itself.
bool TakeKept(String& Into, size_t Need)
{
    TKept& k = gKept.Value;
    std::lock_guard<std::mutex> g(k.Lock);
    String* best = nullptr;
    for (String& s : k.Slots)
        if (s.capacity() >= Need && s.capacity() / kMostWaste <= Need && (!best || s.capacity() < best->capacity()))
            best = &s;
    if (!best)
        return false;
    k.Bytes -= BytesOf(*best);
    Into.swap(*best);
    k.Count.fetch_sub(1, std::memory_order_relaxed);
    return true;
}

} // namespace

void GrowAndAppend(String& S, StringView Piece)
{
    const size_t need = S.size() + Piece.size();
    if (need <= S.capacity() || need < kLeastKept || gKept.Value.Count.load(std::memory_order_relaxed) == 0) {
        S.append(Piece);
        return;
    }
    String grown;
    if (!TakeKept(grown, need)) {
        S.append(Piece);
        return;
    }
    // Piece may lie inside S: both are copied before S is released.
    grown.assign(S);
    grown.append(Piece);
    S.swap(grown);
}

void KeepTextBuffer(String& S)
{
    const size_t bytes = BytesOf(S);
    if (S.capacity() < kLeastKept || bytes > kMostKeptBytes) {
        String().swap(S);
        return;
    }
    TKept& k = gKept.Value;
    {
        std::lock_guard<std::mutex> g(k.Lock);
        // An empty slot, else the smallest kept one if this is larger; the
        // total stays bounded.
        String* slot = nullptr;
        for (String& s : k.Slots)
            if (!slot || s.capacity() < slot->capacity())
                slot = &s;
        const size_t freed = BytesOf(*slot) * (slot->capacity() >= kLeastKept);
        if (slot->capacity() < S.capacity() && k.Bytes - freed + bytes <= kMostKeptBytes) {
            if (freed == 0)
                k.Count.fetch_add(1, std::memory_order_relaxed);
            k.Bytes = k.Bytes - freed + bytes;
            S.clear();
            slot->swap(S);
        }
    }
    // What was not kept, or the smaller buffer it replaced, is freed here,
    // outside the lock.
    String().swap(S);
}

TKeptTextBuffers KeptTextBuffers()
{
    TKept& k = gKept.Value;
    std::lock_guard<std::mutex> g(k.Lock);
    TKeptTextBuffers r;
    for (const String& s : k.Slots)
        if (s.capacity() >= kLeastKept) {
            ++r.Count;
            r.Bytes += BytesOf(s);
        }
    return r;
}

} // namespace qz
