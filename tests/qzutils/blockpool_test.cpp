#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "qzutils/blockpool.h"

using qz::TBlockPool;
using TScope = TBlockPool::TScope;

namespace {

std::vector<void*> AllocateMany(int n, size_t size)
{
    std::vector<void*> blocks;
    for (int i = 0; i < n; ++i) {
        void* b = TBlockPool::Allocate(size);
        std::memset(b, i & 0xFF, size);
        blocks.push_back(b);
    }
    return blocks;
}

void FreeAll(const std::vector<void*>& blocks)
{
    for (void* b : blocks)
        TBlockPool::Free(b);
}

} // namespace

TEST(BlockPool, BlocksAreAlignedDistinctAndKeepTheirBytes)
{
    const size_t sizes[] = { 1, 7, 8, 9, 16, 24, 40, 56, 120, 1000, 8000, 9000, 100000 };
    for (bool pooled : { false, true }) {
        const TScope scope(pooled);
        std::vector<void*> blocks;
        for (size_t size : sizes) {
            void* b = TBlockPool::Allocate(size);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 16, 0u) << size;
            std::memset(b, int(size & 0xFF), size);
            blocks.push_back(b);
        }
        for (size_t i = 0; i < std::size(sizes); ++i) {
            const auto* p = static_cast<const unsigned char*>(blocks[i]);
            EXPECT_EQ(p[0], sizes[i] & 0xFF);
            EXPECT_EQ(p[sizes[i] - 1], sizes[i] & 0xFF);
        }
        FreeAll(blocks);
    }
    TBlockPool::Free(nullptr);
}

TEST(BlockPool, OutsideScopesBlocksComeFromTheHeap)
{
    const size_t base = TBlockPool::LiveChunks();
    const std::vector<void*> blocks = AllocateMany(1000, 120);
    EXPECT_EQ(TBlockPool::LiveChunks(), base);
    FreeAll(blocks);
    // An inactive scope changes nothing.
    const TScope inactive(false);
    void* b = TBlockPool::Allocate(64);
    EXPECT_EQ(TBlockPool::LiveChunks(), base);
    TBlockPool::Free(b);
}

TEST(BlockPool, ChunksGoBackWithTheirLastBlock)
{
    const size_t base = TBlockPool::LiveChunks();
    std::vector<void*> blocks;
    {
        // About 20 chunks of 120-byte blocks (the size of a node).
        const TScope scope;
        blocks = AllocateMany(10000, 120);
        EXPECT_GT(TBlockPool::LiveChunks(), base + 10);
    }
    void* survivor = blocks[10];
    blocks.erase(blocks.begin() + 10);
    FreeAll(blocks);
    // The survivor keeps its own chunk.
    EXPECT_EQ(TBlockPool::LiveChunks(), base + 1);
    TBlockPool::Free(survivor);
    EXPECT_EQ(TBlockPool::LiveChunks(), base);
}

TEST(BlockPool, EachScopeFillsChunksOfItsOwn)
{
    const size_t base = TBlockPool::LiveChunks();
    void* first;
    void* second;
    {
        const TScope scope;
        first = TBlockPool::Allocate(100);
    }
    {
        const TScope scope;
        second = TBlockPool::Allocate(100);
    }
    // Two scopes, two chunks: freeing what one made gives its chunk back.
    EXPECT_EQ(TBlockPool::LiveChunks(), base + 2);
    TBlockPool::Free(first);
    EXPECT_EQ(TBlockPool::LiveChunks(), base + 1);
    TBlockPool::Free(second);
    EXPECT_EQ(TBlockPool::LiveChunks(), base);
}

TEST(BlockPool, LargeBlocksHaveChunksOfTheirOwn)
{
    const TScope scope;
    TBlockPool::Free(TBlockPool::Allocate(16));
    const size_t base = TBlockPool::LiveChunks();
    void* big = TBlockPool::Allocate(200000);
    EXPECT_EQ(TBlockPool::LiveChunks(), base + 1);
    TBlockPool::Free(big);
    EXPECT_EQ(TBlockPool::LiveChunks(), base);
}

TEST(BlockPool, RepeatedBuildAndFreeInAScopeReusesItsChunk)
{
    const TScope scope;
    TBlockPool::Free(TBlockPool::Allocate(16));
    const size_t base = TBlockPool::LiveChunks();
    for (int round = 0; round < 200; ++round)
        FreeAll(AllocateMany(300, 96));
    EXPECT_LE(TBlockPool::LiveChunks(), base + 1);
}

TEST(BlockPool, BlocksMayBeFreedOnAnotherThread)
{
    const size_t base = TBlockPool::LiveChunks();
    // Made on a thread that ends before they are freed here.
    std::vector<void*> fromWorker;
    std::thread([&] {
        const TScope scope;
        fromWorker = AllocateMany(2000, 200);
    }).join();
    EXPECT_GT(TBlockPool::LiveChunks(), base);
    FreeAll(fromWorker);
    EXPECT_EQ(TBlockPool::LiveChunks(), base);
    // Made here, freed by a worker.
    std::vector<void*> fromMain;
    {
        const TScope scope;
        fromMain = AllocateMany(2000, 200);
    }
    std::thread([&] { FreeAll(fromMain); }).join();
    EXPECT_EQ(TBlockPool::LiveChunks(), base);
}

TEST(BlockPool, AllocatorServesStandardContainers)
{
    const TScope scope;
    std::vector<int, qz::TPoolAllocator<int>> v;
    for (int i = 0; i < 5000; ++i)
        v.push_back(i);
    EXPECT_EQ(v[4999], 4999);
    v.clear();
    v.shrink_to_fit();
}

namespace {

// Blocks of about `MB` mebibytes, made in a scope of their own.
std::vector<void*> BuildTree(size_t MB)
{
    const TScope scope;
    return AllocateMany(int(MB * 1024 / 4), 4000);
}

} // namespace

TEST(BlockPool, RegionsFaultedInAheadServeTheNextTrees)
{
    const size_t before = TBlockPool::MappedRegions();
    std::thread([] { TBlockPool::FaultInAhead(size_t(16) << 20); }).join();
    const size_t ahead = TBlockPool::MappedRegions();
    // Eight regions at most, the kept ones among them.
    EXPECT_GE(ahead, 8u);
    EXPECT_LE(ahead, before + 8);
    // A tree of seven regions made on this thread takes them.
    const std::vector<void*> tree = BuildTree(14);
    EXPECT_EQ(TBlockPool::MappedRegions(), ahead);
    FreeAll(tree);
    // Asked for no more than is kept again (all but the thread's current
    // region), nothing is mapped.
    TBlockPool::FaultInAhead(size_t(12) << 20);
    EXPECT_EQ(TBlockPool::MappedRegions(), ahead);
}

TEST(BlockPool, FreedRegionsServeTheNextTrees)
{
    FreeAll(BuildTree(12));
    const size_t mapped = TBlockPool::MappedRegions();
    EXPECT_GE(mapped, 6u);
    for (int round = 0; round < 5; ++round) {
        const std::vector<void*> tree = BuildTree(12);
        EXPECT_EQ(TBlockPool::MappedRegions(), mapped) << round;
        FreeAll(tree);
    }
    // Trees made on threads that end, and freed here, give their regions
    // back as well.
    auto onAThread = [] {
        std::vector<void*> tree;
        std::thread([&] { tree = BuildTree(12); }).join();
        FreeAll(tree);
    };
    onAThread();
    const size_t withThreads = TBlockPool::MappedRegions();
    for (int round = 0; round < 5; ++round) {
        onAThread();
        EXPECT_EQ(TBlockPool::MappedRegions(), withThreads) << round;
    }
}

TEST(BlockPool, AThreadReusesTheChunksItHasJustFreed)
{
    // Trees made and freed in turn take the same memory, still in the
    // processor's caches, rather than walking through their region.
    void* first;
    {
        const TScope scope;
        first = TBlockPool::Allocate(100);
    }
    TBlockPool::Free(first);
    for (int round = 0; round < 40; ++round) {
        std::vector<void*> tree;
        {
            const TScope scope;
            tree = AllocateMany(200, 100);
        }
        EXPECT_EQ(tree.front(), first) << round;
        FreeAll(tree);
    }
}

TEST(BlockPool, KeepsABoundedNumberOfFreedRegions)
{
    const size_t base = TBlockPool::LiveChunks();
    const std::vector<void*> tree = BuildTree(80);
    EXPECT_GE(TBlockPool::MappedRegions(), 40u);
    // A block still alive keeps its chunk, and the chunk its region.
    void* survivor = tree[tree.size() / 2];
    for (void* b : tree)
        if (b != survivor)
            TBlockPool::Free(b);
    EXPECT_EQ(TBlockPool::LiveChunks(), base + 1);
    EXPECT_LE(TBlockPool::MappedRegions(), 32u + 3u);
    const auto* p = static_cast<const unsigned char*>(survivor);
    EXPECT_EQ(p[0], (tree.size() / 2) & 0xFF);
    TBlockPool::Free(survivor);
    EXPECT_EQ(TBlockPool::LiveChunks(), base);
}
