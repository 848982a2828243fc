#include "platform/core/heapgrowth.h"
#include "platform/core/sanitizers.h"

#include <cstdint>
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace plat {

void GrowHeapInHugePages(size_t Step)
{
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE) && !defined(PLAT_ASAN) && !defined(PLAT_TSAN)
    constexpr uintptr_t kHugePage = uintptr_t(2) << 20;
    // A heap that shrank would grow again by a mapping of its own, without
    // the huge pages asked for below.
    if (mallopt(M_TRIM_THRESHOLD, int(2 * Step)) == 0 || mallopt(M_TOP_PAD, int(Step)) == 0)
        return;
    // The next growth takes the whole step at once: blocks below the mapping
    // threshold are allocated until the heap grows, so that the grown part
    // exists for the advice. In a fresh program the first block does; in one
    // that freed much, the blocks take the free space first.
    const uintptr_t before = reinterpret_cast<uintptr_t>(sbrk(0));
    void* blocks[256] = {};
    for (void*& b : blocks) {
        b = std::malloc(size_t(120) << 10);
        if (!b || reinterpret_cast<uintptr_t>(sbrk(0)) != before)
            break;
    }
    for (void* b : blocks)
        std::free(b);
    const uintptr_t after = reinterpret_cast<uintptr_t>(sbrk(0));
    const uintptr_t from = (before + kHugePage - 1) & ~(kHugePage - 1), to = after & ~(kHugePage - 1);
    // Without huge pages (switched off, or not offered) the heap works as
    // well, a page at a time.
    if (before != uintptr_t(-1) && to > from)
        madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
    (void)Step;
#endif
}

} // namespace plat
