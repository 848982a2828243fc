#include "qzutils/blockpool.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace qz {

namespace {

constexpr size_t kChunkSize = size_t(64) << 10;
// Before each block: the address of its chunk.
constexpr size_t kHeader = sizeof(void*);
constexpr size_t kLargestPooled = kChunkSize / 8;

// While a chunk is a thread's current one, its count starts at kOpen and
// only frees are counted (down); the allocations are counted by the owning
// thread alone, and added when it lets the chunk go. So a count reaches 0
// exactly when the chunk has been let go and its last block freed.
constexpr size_t kOpen = size_t(1) << 62;

struct TChunk {
    std::atomic<size_t> Live;
    // The first block's header follows, at an address 8 past a multiple of
    // 16, so that the block itself starts at a multiple of 16.
    char* Data() { return reinterpret_cast<char*>(this) + sizeof(TChunk); }
};
static_assert(sizeof(TChunk) == 8 && kHeader == 8, "the first block of a chunk lies at offset 16");

std::atomic<size_t> gLiveChunks { 0 };

TChunk* NewChunk(size_t Size, size_t Live)
{
    void* p = std::malloc(Size);
    if (!p)
        throw std::bad_alloc();
    gLiveChunks.fetch_add(1, std::memory_order_relaxed);
    return new (p) TChunk { Live };
}

void FreeChunk(TChunk* C) noexcept
{
    C->~TChunk();
    std::free(C);
    gLiveChunks.fetch_sub(1, std::memory_order_relaxed);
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

struct TLocal {
    TChunk* Chunk = nullptr;
    char* Next = nullptr;
    char* End = nullptr;
    size_t Allocated = 0; // blocks cut from Chunk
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

struct TGuard {
    ~TGuard()
    {
        LetGo(tLocal);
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
    L.Chunk = NewChunk(kChunkSize, kOpen);
    L.Next = L.Chunk->Data();
    L.End = reinterpret_cast<char*>(L.Chunk) + kChunkSize;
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

TBlockPool::TScope::~TScope()
{
    TLocal& l = tLocal;
    // The scope's chunks hold its objects alone: the next scope starts a
    // chunk of its own, so that a tree freed later takes its chunks along.
    if (FActive && --l.Scopes == 0)
        LetGo(l);
}

namespace {

class TPoolResource final : public std::pmr::memory_resource {
    void* do_allocate(size_t Bytes, size_t) override
    {
#if defined(__SANITIZE_ADDRESS__)
        return ::operator new(Bytes);
#else
        return TBlockPool::Allocate(Bytes);
#endif
    }
    void do_deallocate(void* Block, size_t, size_t) override
    {
#if defined(__SANITIZE_ADDRESS__)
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

size_t TBlockPool::LiveChunks() noexcept
{
    FlushFrees(tLocal);
    return gLiveChunks.load(std::memory_order_relaxed);
}

} // namespace qz
