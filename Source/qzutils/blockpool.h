#pragma once
// Pooled blocks for the many small objects that a parser makes at once: the
// nodes of a markup tree, their child and attribute lists, the rules,
// selectors and token arrays of a style sheet.
//
// A pooling scope (TScope, opened by the readers for texts of some size)
// makes its thread cut these blocks from chunks of 64 KiB by moving a
// pointer; every block remembers its chunk in the 8 bytes before it. A chunk
// counts the blocks in it that are alive; freeing a block (on any thread)
// only counts it down, and the chunk is given back with its last block.
// Chunks are cut from regions of 2 MiB that take huge pages where the
// system offers them; a region goes with its last chunk, and up to 32 freed
// regions are kept for the next trees. So a tree is built without a heap
// call per object and freed without one, while single objects can still be
// freed, moved to other trees or outlive theirs: a chunk lives as long as
// any block in it. The room of a freed block is not reused while other
// blocks of its chunk live; since a scope's chunks hold only what that
// scope made (the next scope starts chunks of its own), what a tree leaves
// unused is bounded by the tree itself, and editing a long-lived tree
// (outside any scope) takes its new objects from the heap.
//
// Outside scopes, blocks come from the heap one by one (with the same 8-byte
// header, no chunk in it). A thread counts its frees of one chunk in a row
// locally and takes them off together, so a chunk may stay a little longer
// than its last block (until the thread frees from another chunk, cuts a
// new one or ends).
//
// Blocks are aligned to 16 bytes, as operator new's are. Blocks larger than
// an eighth of a chunk get a chunk of their own. Under AddressSanitizer the
// pooled classes take their memory from the heap, one allocation each, so
// that the sanitizer sees every object (TBlockPool itself works the same).

#include <cstddef>
#include "platform/core/sanitizers.h"
#include <limits>
#include <memory_resource>
#include <new>

namespace qz {

class TBlockPool {
public:
    // A block of `Size` bytes, aligned to 16; throws std::bad_alloc.
    static void* Allocate(size_t Size);
    // Frees a block from Allocate, on any thread; nil is ignored.
    static void Free(void* Block) noexcept;

    // While one is open (they nest), the thread's blocks come from chunks.
    // Inactive scopes change nothing, so that a reader can open one only
    // for texts large enough to be worth a chunk.
    class TScope {
    public:
        explicit TScope(bool Active = true);
        // A scope for reading a text of that many characters: active from
        // the size at which its objects fill about a chunk (WorthIt).
        // BytesPerCharacter is what the reader's objects take at the least
        // per character of a large text: the scope takes huge pages for no
        // more than that.
        static TScope ForText(size_t TextLength, size_t BytesPerCharacter = 8);
        static bool WorthIt(size_t TextLength) { return TextLength >= 16384; }
        ~TScope();
        TScope(const TScope&) = delete;
        TScope& operator=(const TScope&) = delete;

    private:
        TScope(bool Active, size_t Fills);
        bool FActive;
    };

    // Maps regions for about `Bytes` of blocks (at most the 32 kept, the
    // regions kept already counted) and has the system give them their
    // pages now, then keeps them for the next scopes of any thread. A
    // program that knows a large text is coming calls it on a thread of
    // its own: the system clears the pages of the tree meanwhile, rather
    // than as the tree is built.
    static void FaultInAhead(size_t Bytes) noexcept;

    // Chunks taken from the heap and not yet given back, by all threads
    // (their current chunks included), once the calling thread's frees
    // have been counted.
    static size_t LiveChunks() noexcept;
    // The regions of 2 MiB that chunks are cut from, mapped by all threads:
    // those in use and those kept for later trees (at most 32 kept).
    static size_t MappedRegions() noexcept;

    // The pool as a memory resource, for the arrays of pmr containers that
    // pooled objects hold (a rule's selector list): they then come from the
    // scope's chunks like their owners. Under AddressSanitizer it takes
    // from the heap, as the pooled classes do.
    static std::pmr::memory_resource* Resource() noexcept;
};

// Gives a class (and every class derived from it) pooled storage.
#if defined(PLAT_ASAN)
#define QZ_POOLED_CLASS
#else
#define QZ_POOLED_CLASS                                                                                                \
    static void* operator new(size_t Size) { return ::qz::TBlockPool::Allocate(Size); }                               \
    static void operator delete(void* Block) noexcept { ::qz::TBlockPool::Free(Block); }
#endif

// A standard allocator over the pool, for the arrays of pooled objects.
template <class T> struct TPoolAllocator {
    using value_type = T;

    TPoolAllocator() noexcept = default;
    template <class U> TPoolAllocator(const TPoolAllocator<U>&) noexcept { }

    T* allocate(size_t n)
    {
        if (n > std::numeric_limits<size_t>::max() / sizeof(T))
            throw std::bad_array_new_length();
#if defined(PLAT_ASAN)
        return static_cast<T*>(::operator new(n * sizeof(T)));
#else
        return static_cast<T*>(TBlockPool::Allocate(n * sizeof(T)));
#endif
    }
    void deallocate(T* p, size_t) noexcept
    {
#if defined(PLAT_ASAN)
        ::operator delete(p);
#else
        TBlockPool::Free(p);
#endif
    }
    template <class U> bool operator==(const TPoolAllocator<U>&) const noexcept { return true; }
};

} // namespace qz
