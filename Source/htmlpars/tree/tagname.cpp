#include "htmlpars/tree/tagname.h"

#include <array>
#include <mutex>
#include <unordered_map>

#include "htmlpars/tree/tagsets.h"

namespace qz::detail {

namespace {

// Enough for every document's own vocabulary, HTML's and XML's alike; what
// it bounds is the memory a process can never give back.
constexpr size_t kMaxShared = 8192;

struct TSharedTags {
    std::mutex Lock;
    std::unordered_multimap<int32_t, const TQzTagName*> ByHash;
};

// Never destroyed: nodes freed at the process's end still point into it.
TSharedTags& Shared()
{
    static TSharedTags* s = new TSharedTags;
    return *s;
}

// The records this thread found last, by hash: most look-ups of a tree
// builder end here, without the lock.
constexpr size_t kCacheSlots = 1024;
thread_local std::array<const TQzTagName*, kCacheSlots> tCache {};

size_t CacheSlot(int32_t Hash)
{
    return (uint32_t(Hash) * 0x9E3779B1u) >> 22;
}

bool Names(const TQzTagName* R, plat::StringView Tag, int32_t Hash)
{
    return R->Hash == Hash && R->Name == Tag;
}

} // namespace

constinit const TQzTagName kEmptyTagName {};

TQzTagName* NewTagName(plat::StringView Tag, int32_t Hash)
{
    const TTagInfo t = kTagTable.Find(Tag, Hash);
    return new TQzTagName { plat::String(Tag), Hash, uint32_t(t.Id) | (uint32_t(t.Sets) << 8) };
}

const TQzTagName* SharedTagName(plat::StringView Tag, int32_t Hash)
{
    if (Tag.empty() && Hash == 0)
        return &kEmptyTagName;
    const TQzTagName*& cached = tCache[CacheSlot(Hash)];
    if (cached && Names(cached, Tag, Hash))
        return cached;
    TSharedTags& s = Shared();
    std::lock_guard<std::mutex> guard(s.Lock);
    const auto [from, to] = s.ByHash.equal_range(Hash);
    for (auto it = from; it != to; ++it)
        if (Names(it->second, Tag, Hash))
            return cached = it->second;
    if (s.ByHash.size() >= kMaxShared)
        return nullptr;
    const TQzTagName* r = NewTagName(Tag, Hash);
    s.ByHash.emplace(Hash, r);
    return cached = r;
}

} // namespace qz::detail
