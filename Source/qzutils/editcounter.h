#pragma once
// A count of edits that only grows, moved on from any thread: a reader
// keeps the value it computed something at, and computes it again once the
// count has moved.

#include <atomic>
#include <cstdint>

namespace qz {

class TEditCounter {
public:
    uint64_t Value() const { return F.load(std::memory_order_relaxed); }
    // Moves the count on; the new count.
    uint64_t Count() { return F.fetch_add(1, std::memory_order_relaxed) + 1; }

private:
    std::atomic<uint64_t> F { 0 };
};

} // namespace qz
