#include "qzutils/blockpool.h"
#include "platform/core/sanitizers.h"

#include <pthread.h>
#include <sys/mman.h>

#if defined(PLAT_ASAN)
#include <sanitizer/lsan_interface.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <mutex>

namespace qz {

namespace {

constexpr size_t kChunkSize = size_t(64) << 10;
// Before each block: the address of its chunk.
constexpr size_t kHeader = sizeof(void*);
constexpr size_t kLargestPooled = kChunkSize / 8;

// While a chunk (or region) is a thread's current one, its count starts at
// kOpen and only frees are counted (down); the allocations are counted by
// the owning thread alone, and added when it lets the chunk go. So a count
// reaches 0 exactly when the chunk has been let go and its last block freed.
constexpr size_t kOpen = size_t(1) << 62;

// Chunks are cut from regions of 2 MiB, aligned to their size and marked
// for transparent huge pages: a large tree is then faulted in one huge
// page at a time instead of 4 KiB at a time, which on a first parse costs
// more than the parse itself. Freed regions are kept for the next trees, up
// to kCachedRegions, so that a process that reads and frees documents in
// turn neither gives its pages back nor faults them in again.
constexpr size_t kRegionSize = size_t(2) << 20;
constexpr size_t kRegionChunks = kRegionSize / kChunkSize;
constexpr size_t kCachedRegions = 32;

struct TRegion {
    // The chunks cut from it and alive, counted as chunks count blocks.
    std::atomic<size_t> Live;
    TRegion* NextCached;
};
// The first chunk starts after the region's own record, and the others a
// cache line further each.
constexpr size_t kRegionHeader = 64;
constexpr size_t kChunkColour = 64;
static_assert(kRegionChunks * kChunkColour < kChunkSize - kLargestPooled);
static_assert(sizeof(TRegion) <= kRegionHeader);

struct TChunk {
    std::atomic<size_t> Live;
    // The region it was cut from; null for a chunk from the heap.
    TRegion* Region;
    // The next free chunk, while the chunk waits to be used again.
    TChunk* NextFree;
    // The first block's header follows, at an address 8 past a multiple of
    // 16, so that the block itself starts at a multiple of 16.
    char* Data() { return reinterpret_cast<char*>(this) + sizeof(TChunk); }
};
static_assert(sizeof(TChunk) % 16 == 8 && kHeader == 8, "the first block of a chunk lies at a multiple of 16");

std::atomic<size_t> gLiveChunks { 0 };

// The regions freed and kept, and the regions mapped (for the tests).
std::mutex gRegionLock;
TRegion* gCachedRegions = nullptr;
size_t gCachedCount = 0;
std::atomic<size_t> gMappedRegions { 0 };

// A child forked while another thread holds the lock would wait for it
// for ever: the fork waits for the lock instead, and both sides let it go.
void GuardForks() noexcept
{
    static const bool guarded = [] {
        pthread_atfork([] { gRegionLock.lock(); }, [] { gRegionLock.unlock(); }, [] { gRegionLock.unlock(); });
        return true;
    }();
    (void)guarded;
}

void UnmapRegion(TRegion* R) noexcept
{
#if defined(PLAT_ASAN)
    __lsan_unregister_root_region(R, kRegionSize);
#endif
    munmap(R, kRegionSize);
    gMappedRegions.fetch_sub(1, std::memory_order_relaxed);
}

// A new region, for huge pages while HugeBudget holds one.
TRegion* MapRegion(size_t& HugeBudget) noexcept
{
    // Twice the size, to cut an aligned region out of it: only an aligned
    // region can be one huge page.
    void* m = mmap(nullptr, 2 * kRegionSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<uintptr_t>(m);
    const uintptr_t aligned = (start + kRegionSize - 1) & ~(kRegionSize - 1);
    if (aligned > start)
        munmap(m, aligned - start);
    if (const uintptr_t tail = start + 2 * kRegionSize - (aligned + kRegionSize))
        munmap(reinterpret_cast<void*>(aligned + kRegionSize), tail);
    void* p = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
    // Without huge pages (switched off, or not offered) the region works as
    // well, a page at a time.
    if (HugeBudget >= kRegionSize) {
        madvise(p, kRegionSize, MADV_HUGEPAGE);
        HugeBudget -= kRegionSize;
    } else {
        // Where every mapping takes huge pages, this one would too.
        madvise(p, kRegionSize, MADV_NOHUGEPAGE);
    }
#endif
#if defined(PLAT_ASAN)
    // The leak checker looks for heap blocks that pooled objects point to.
    __lsan_register_root_region(p, kRegionSize);
#endif
    gMappedRegions.fetch_add(1, std::memory_order_relaxed);
    return new (p) TRegion { kOpen, nullptr };
}

// A kept region, or a new one, for huge pages while HugeBudget holds a
// region (which it is charged); null when none can be mapped. Kept regions
// are charged nothing: they are in memory already.
TRegion* TakeRegion(size_t& HugeBudget) noexcept
{
    GuardForks();
    {
        const std::lock_guard lock(gRegionLock);
        if (TRegion* r = gCachedRegions) {
            gCachedRegions = r->NextCached;
            --gCachedCount;
            r->Live.store(kOpen, std::memory_order_relaxed);
            return r;
        }
    }
    return MapRegion(HugeBudget);
}

// The region's last chunk is gone.
void DropRegion(TRegion* R) noexcept
{
    {
        const std::lock_guard lock(gRegionLock);
        if (gCachedCount < kCachedRegions) {
            R->NextCached = gCachedRegions;
            gCachedRegions = R;
            ++gCachedCount;
            return;
        }
    }
    UnmapRegion(R);
}

void ReleaseRegion(TRegion* R, size_t N) noexcept
{
    if (R->Live.fetch_sub(N, std::memory_order_acq_rel) == N)
        DropRegion(R);
}

struct TLocal {
    TChunk* Chunk = nullptr;
    char* Next = nullptr;
    char* End = nullptr;
    size_t Allocated = 0; // blocks cut from Chunk
    TRegion* Region = nullptr; // the region chunks are cut from
    size_t Slots = 0; // chunks cut from Region
    // Chunks of Region freed on this thread, for its next chunks: a thread
    // that makes and frees trees in turn reuses the chunks it has just
    // freed, which are still in the processor's caches, instead of walking
    // through the region. They still count as alive in the region.
    TChunk* FreeSlots = nullptr;
    size_t FreeSlotCount = 0;
    // What the open scopes' texts will surely fill, in bytes: regions are
    // taken for huge pages only within it, so that the last region of a
    // tree, which it may fill only in part, takes no more memory than the
    // pages it touches.
    size_t HugeBudget = 0;
    // Frees of one chunk counted here and taken off its count together: a
    // tree is freed in about the order it was made, so one atomic step
    // serves a chunk's worth of blocks. The chunk stays counted (alive)
    // until then.
    TChunk* FreedChunk = nullptr;
    size_t Freed = 0;
    int Scopes = 0; // open pooling scopes
    bool Guarded = false; // the guard will flush and let go at the thread's end
    bool Ended = false; // the thread is ending: no more chunks
};

// Trivially destructible, so that it can be read until the thread is gone;
// the guard below lets the current chunk go when the thread ends.
thread_local TLocal tLocal;

// A chunk of `Size` bytes from the heap: a large block's.
TChunk* NewChunk(size_t Size, size_t Live)
{
    void* p = std::malloc(Size);
    if (!p)
        throw std::bad_alloc();
    gLiveChunks.fetch_add(1, std::memory_order_relaxed);
    return new (p) TChunk { Live, nullptr, nullptr };
}

void FreeChunk(TChunk* C) noexcept
{
    TRegion* region = C->Region;
    gLiveChunks.fetch_sub(1, std::memory_order_relaxed);
    TLocal& l = tLocal;
    if (region && region == l.Region) {
        C->NextFree = l.FreeSlots;
        l.FreeSlots = C;
        ++l.FreeSlotCount;
        return;
    }
    C->~TChunk();
    if (region)
        ReleaseRegion(region, 1);
    else
        std::free(C);
}

// Counts `N` blocks (or the bias of an open chunk) off a chunk.
void Release(TChunk* C, size_t N) noexcept
{
    if (C->Live.fetch_sub(N, std::memory_order_acq_rel) == N)
        FreeChunk(C);
}

void* Place(TChunk* C, char* Header)
{
    *reinterpret_cast<TChunk**>(Header) = C;
    return Header + kHeader;
}

// A block in a chunk of its own: large blocks of a pooling scope.
void* Dedicated(size_t Total)
{
    TChunk* c = NewChunk(sizeof(TChunk) + Total, 1);
    return Place(c, c->Data());
}

// A block straight from the heap, outside pooling scopes: its header holds
// no chunk, and it goes back to the heap when freed. 16 bytes before the
// block keep it aligned.
void* HeapBlock(size_t Size)
{
    void* p = std::malloc(Size + 16);
    if (!p)
        throw std::bad_alloc();
    return Place(nullptr, static_cast<char*>(p) + 16 - kHeader);
}

void FlushFrees(TLocal& L) noexcept
{
    if (L.FreedChunk)
        Release(L.FreedChunk, L.Freed);
    L.FreedChunk = nullptr;
    L.Freed = 0;
}

void LetGo(TLocal& L) noexcept
{
    FlushFrees(L);
    if (L.Chunk)
        Release(L.Chunk, kOpen - L.Allocated);
    L.Chunk = nullptr;
    L.Next = L.End = nullptr;
    L.Allocated = 0;
}

void LetGoRegion(TLocal& L) noexcept
{
    // The chunks waiting for reuse are free.
    if (L.Region)
        ReleaseRegion(L.Region, kOpen - L.Slots + L.FreeSlotCount);
    L.Region = nullptr;
    L.Slots = 0;
    L.FreeSlots = nullptr;
    L.FreeSlotCount = 0;
}

// The thread's next chunk, open, with the end of its room; from the heap
// when no region can be mapped.
TChunk* CutChunk(TLocal& L, char*& End)
{
    if (TChunk* c = L.FreeSlots) {
        L.FreeSlots = c->NextFree;
        --L.FreeSlotCount;
        const size_t slot = size_t(reinterpret_cast<char*>(c) - reinterpret_cast<char*>(L.Region)) / kChunkSize;
        End = reinterpret_cast<char*>(L.Region) + (slot + 1) * kChunkSize;
        gLiveChunks.fetch_add(1, std::memory_order_relaxed);
        c->Live.store(kOpen, std::memory_order_relaxed);
        c->NextFree = nullptr;
        return c;
    }
    if (L.Region && L.Slots == kRegionChunks)
        LetGoRegion(L);
    if (!L.Region)
        L.Region = TakeRegion(L.HugeBudget);
    if (!L.Region) {
        TChunk* c = NewChunk(kChunkSize, kOpen);
        End = reinterpret_cast<char*>(c) + kChunkSize;
        return c;
    }
    char* slot = reinterpret_cast<char*>(L.Region) + L.Slots * kChunkSize;
    End = slot + kChunkSize;
    // Each chunk starts a cache line further into its slot than the one
    // before: chunks that all started at a multiple of 64 KiB would put
    // the objects made first in each (a tree's chunks are filled alike) in
    // the same sets of the processor's caches.
    slot += L.Slots == 0 ? kRegionHeader : L.Slots * kChunkColour;
    ++L.Slots;
    gLiveChunks.fetch_add(1, std::memory_order_relaxed);
    return new (slot) TChunk { kOpen, L.Region, nullptr };
}

struct TGuard {
    ~TGuard()
    {
        LetGo(tLocal);
        LetGoRegion(tLocal);
        tLocal.Ended = true;
    }
};

// Makes sure the thread's end flushes its counts and lets its chunk go.
bool Guard(TLocal& L)
{
    if (!L.Guarded && !L.Ended) {
        static thread_local TGuard guard;
        (void)guard;
        L.Guarded = true;
    }
    return !L.Ended;
}

// Room for `Total` bytes in the thread's chunk; false when the thread is
// ending.
bool Refill(TLocal& L, size_t Total)
{
    if (!Guard(L))
        return false;
    FlushFrees(L);
    if (L.Chunk && L.Chunk->Live.load(std::memory_order_acquire) == kOpen - L.Allocated) {
        // Every block cut from it has been freed: start it over.
        L.Allocated = 0;
        L.Chunk->Live.store(kOpen, std::memory_order_relaxed);
        L.Next = L.Chunk->Data();
        if (size_t(L.End - L.Next) >= Total)
            return true;
    }
    LetGo(L);
    L.Chunk = CutChunk(L, L.End);
    L.Next = L.Chunk->Data();
    return true;
}

} // namespace

void* TBlockPool::Allocate(size_t Size)
{
    if (Size > kChunkSize && Size > std::numeric_limits<size_t>::max() / 2)
        throw std::bad_alloc();
    TLocal& l = tLocal;
    if (l.Scopes == 0)
        return HeapBlock(Size);
    const size_t total = (Size + kHeader + 15) & ~size_t(15);
    if (total > kLargestPooled)
        return Dedicated(total);
    if (size_t(l.End - l.Next) < total && !Refill(l, total))
        return HeapBlock(Size);
    char* header = l.Next;
    l.Next += total;
    ++l.Allocated;
    return Place(l.Chunk, header);
}

void TBlockPool::Free(void* Block) noexcept
{
    if (!Block)
        return;
    char* header = static_cast<char*>(Block) - kHeader;
    TChunk* c = *reinterpret_cast<TChunk**>(header);
    if (!c) {
        std::free(header + kHeader - 16);
        return;
    }
    TLocal& l = tLocal;
    if (c == l.FreedChunk) {
        ++l.Freed;
        return;
    }
    if (!Guard(l)) {
        // The thread is ending: nothing would flush the count later.
        Release(c, 1);
        return;
    }
    FlushFrees(l);
    l.FreedChunk = c;
    l.Freed = 1;
}

TBlockPool::TScope::TScope(bool Active)
    : FActive(Active)
{
    if (FActive)
        ++tLocal.Scopes;
}

TBlockPool::TScope::TScope(bool Active, size_t Fills)
    : TScope(Active)
{
    // A scope within another reads a part of the same text, or a text of
    // its own read in passing (a style sheet of a document).
    if (FActive)
        tLocal.HugeBudget = std::max(tLocal.HugeBudget, Fills);
}

TBlockPool::TScope TBlockPool::TScope::ForText(size_t TextLength, size_t BytesPerCharacter)
{
    const size_t fills = TextLength < std::numeric_limits<size_t>::max() / std::max<size_t>(BytesPerCharacter, 1)
        ? TextLength * BytesPerCharacter
        : std::numeric_limits<size_t>::max();
    return TScope(WorthIt(TextLength), fills);
}

TBlockPool::TScope::~TScope()
{
    TLocal& l = tLocal;
    // The scope's chunks hold its objects alone: the next scope starts a
    // chunk of its own, so that a tree freed later takes its chunks along.
    if (FActive && --l.Scopes == 0) {
        LetGo(l);
        l.HugeBudget = 0;
    }
}

namespace {

class TPoolResource final : public std::pmr::memory_resource {
    void* do_allocate(size_t Bytes, size_t) override
    {
#if defined(PLAT_ASAN)
        return ::operator new(Bytes);
#else
        return TBlockPool::Allocate(Bytes);
#endif
    }
    void do_deallocate(void* Block, size_t, size_t) override
    {
#if defined(PLAT_ASAN)
        ::operator delete(Block);
#else
        TBlockPool::Free(Block);
#endif
    }
    bool do_is_equal(const std::pmr::memory_resource& Other) const noexcept override { return this == &Other; }
};

} // namespace

std::pmr::memory_resource* TBlockPool::Resource() noexcept
{
    // Never destroyed: lists freed at the process's end still reach it.
    static TPoolResource* r = new TPoolResource;
    return r;
}

void TBlockPool::FaultInAhead(size_t Bytes) noexcept
{
    GuardForks();
    const size_t wanted = std::min(Bytes / kRegionSize, kCachedRegions);
    size_t kept;
    {
        const std::lock_guard lock(gRegionLock);
        kept = gCachedCount;
    }
    if (kept >= wanted)
        return;
    // Regions the scopes map meanwhile count towards the total: what they
    // have mapped themselves is not kept twice.
    const size_t total = gMappedRegions.load(std::memory_order_relaxed) + wanted - kept;
    for (size_t n = wanted - kept; n > 0 && gMappedRegions.load(std::memory_order_relaxed) < total; --n) {
        size_t huge = kRegionSize;
        TRegion* r = MapRegion(huge);
        if (!r)
            return;
        // A page at a time, for a system that gives no huge pages; a huge
        // page is cleared whole at the first.
        auto* bytes = reinterpret_cast<volatile char*>(r);
        for (size_t at = 4096; at < kRegionSize; at += 4096)
            bytes[at] = 0;
        DropRegion(r);
    }
}

size_t TBlockPool::LiveChunks() noexcept
{
    FlushFrees(tLocal);
    return gLiveChunks.load(std::memory_order_relaxed);
}

size_t TBlockPool::MappedRegions() noexcept
{
    FlushFrees(tLocal);
    return gMappedRegions.load(std::memory_order_relaxed);
}

} // namespace qz
