#include "htmlcss/parse/csstext.h"
#include "platform/core/sanitizers.h"

#include <limits>
#include <new>
#include <stdexcept>

#include "qzutils/blockpool.h"

namespace qz {

TCSSText& TCSSText::operator=(const char16_t* S)
{
    return *this = plat::StringView(S);
}

void TCSSText::AssignSlow(const char16_t* P, size_t N)
{
    if (N <= kInline) {
        // From a block into the record: the units lie in the block, which
        // goes only once they are copied.
        TBlock* old = Block();
        CopyShort(FUnits, P, N);
        SetTag(uint16_t(N));
        Unref(old);
        return;
    }
    if (OwnsBlock() && Block()->Capacity >= N) {
        TBlock* b = Block();
        std::memmove(b->Units(), P, N * sizeof(char16_t));
        b->Size = uint32_t(N);
        return;
    }
    TBlock* b = NewBlock(N);
    std::memcpy(b->Units(), P, N * sizeof(char16_t));
    b->Size = uint32_t(N);
    Release();
    SetBlock(b);
}

TCSSText::TBlock* TCSSText::NewBlock(size_t N)
{
    if (N > std::numeric_limits<uint32_t>::max() / sizeof(char16_t) - sizeof(TBlock))
        throw std::length_error("CSS text too long");
    size_t bytes = sizeof(TBlock) + N * sizeof(char16_t);
#if defined(PLAT_ASAN)
    // From the heap, one allocation each, so that the sanitizer sees every
    // block.
    void* p = ::operator new(bytes);
#else
    // The pool cuts blocks in steps of 16 bytes after an 8-byte header:
    // the text gets the rest of its step.
    bytes = ((bytes + 8 + 15) & ~size_t(15)) - 8;
    void* p = TBlockPool::Allocate(bytes);
#endif
    auto* b = new (p) TBlock;
    b->Refs.store(1, std::memory_order_relaxed);
    b->Size = 0;
    b->Capacity = uint32_t((bytes - sizeof(TBlock)) / sizeof(char16_t));
    return b;
}

void TCSSText::FreeBlock(TBlock* B) noexcept
{
    B->~TBlock();
#if defined(PLAT_ASAN)
    ::operator delete(B);
#else
    TBlockPool::Free(B);
#endif
}

} // namespace qz
