// The heap of a one-job program: grown a step at a time, kept, and in huge
// pages. Each check runs in a child process, since the allocator's settings
// are the whole process's.

#include <gtest/gtest.h>
#include "platform/core/sanitizers.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <unistd.h>

#include "platform/core/heapgrowth.h"

namespace {

#if defined(__GLIBC__) && !defined(PLAT_ASAN) && !defined(PLAT_TSAN)

uintptr_t Break() { return reinterpret_cast<uintptr_t>(sbrk(0)); }

// Whether the mapping holding Address asks for huge pages ("hg").
bool AdvisedHuge(uintptr_t Address)
{
    std::ifstream maps("/proc/self/smaps");
    bool inside = false;
    for (std::string line; std::getline(maps, line);) {
        unsigned long long lo = 0, hi = 0;
        // A mapping's first line starts "lo-hi perms"; its fields follow.
        if (std::sscanf(line.c_str(), "%llx-%llx ", &lo, &hi) == 2)
            inside = Address >= lo && Address < hi;
        else if (inside && line.rfind("VmFlags:", 0) == 0)
            return line.find(" hg") != std::string::npos;
    }
    return false;
}

bool HugePagesOffered()
{
    std::ifstream f("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string modes;
    std::getline(f, modes);
    return !modes.empty() && modes.find("[never]") == std::string::npos;
}

TEST(HeapGrowth, TheHeapGrowsByTheStepKeepsWhatItGrewAndAsksForHugePages)
{
    const bool huge = HugePagesOffered();
    EXPECT_EXIT(
        {
            constexpr size_t step = size_t(16) << 20;
            const uintptr_t before = Break();
            plat::GrowHeapInHugePages(step);
            const uintptr_t grown = Break();
            bool ok = grown >= before + step;
            // The heap's middle, well inside the advised whole huge pages.
            ok = ok && (!huge || AdvisedHuge(before + step / 2));
            // Blocks below the mapping threshold filling a few megabytes, all
            // freed: the heap keeps its pages for the next ones.
            void* blocks[64];
            for (void*& b : blocks)
                b = std::malloc(size_t(100) << 10);
            for (void* b : blocks)
                std::free(b);
            ok = ok && Break() >= grown;
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

#endif

} // namespace
