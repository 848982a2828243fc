#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "qzutils/blockpool.h"

using qz::TBlockPool;

namespace {

// Makes sure the calling thread has a current chunk, so that counts taken
// afterwards only move with the chunks a test makes and frees.
size_t SettledChunks()
{
    TBlockPool::Free(TBlockPool::Allocate(16));
    return TBlockPool::LiveChunks();
}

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
    std::vector<void*> blocks;
    for (size_t size : { 1, 7, 8, 9, 16, 24, 40, 56, 120, 1000, 8000, 9000, 100000 }) {
        void* b = TBlockPool::Allocate(size);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 16, 0u) << size;
        std::memset(b, int(size & 0xFF), size);
        blocks.push_back(b);
    }
    size_t i = 0;
    for (size_t size : { 1, 7, 8, 9, 16, 24, 40, 56, 120, 1000, 8000, 9000, 100000 }) {
        const auto* p = static_cast<const unsigned char*>(blocks[i++]);
        EXPECT_EQ(p[0], size & 0xFF);
        EXPECT_EQ(p[size - 1], size & 0xFF);
    }
    FreeAll(blocks);
    TBlockPool::Free(nullptr);
}

TEST(BlockPool, ChunksGoBackWhenTheirLastBlockIsFreed)
{
    const size_t base = SettledChunks();
    // About 20 chunks of 120-byte blocks (the size of a node).
    std::vector<void*> blocks = AllocateMany(10000, 120);
    EXPECT_GT(TBlockPool::LiveChunks(), base + 10);
    void* survivor = blocks[10];
    blocks.erase(blocks.begin() + 10);
    FreeAll(blocks);
    // The survivor keeps its own chunk, and the thread its current one.
    EXPECT_LE(TBlockPool::LiveChunks(), base + 2);
    TBlockPool::Free(survivor);
    EXPECT_LE(TBlockPool::LiveChunks(), base + 1);
}

TEST(BlockPool, LargeBlocksHaveChunksOfTheirOwn)
{
    const size_t base = SettledChunks();
    void* big = TBlockPool::Allocate(200000);
    EXPECT_EQ(TBlockPool::LiveChunks(), base + 1);
    TBlockPool::Free(big);
    EXPECT_EQ(TBlockPool::LiveChunks(), base);
}

TEST(BlockPool, RepeatedBuildAndFreeReusesTheCurrentChunk)
{
    const size_t base = SettledChunks();
    for (int round = 0; round < 200; ++round)
        FreeAll(AllocateMany(300, 96));
    EXPECT_LE(TBlockPool::LiveChunks(), base + 1);
}

TEST(BlockPool, BlocksMayBeFreedOnAnotherThread)
{
    const size_t base = SettledChunks();
    // Made on a thread that ends before they are freed here.
    std::vector<void*> fromWorker;
    std::thread([&] { fromWorker = AllocateMany(2000, 200); }).join();
    FreeAll(fromWorker);
    // Made here, freed by a worker.
    std::vector<void*> fromMain = AllocateMany(2000, 200);
    std::thread([&] { FreeAll(fromMain); }).join();
    EXPECT_LE(TBlockPool::LiveChunks(), base + 1);
}

TEST(BlockPool, AllocatorServesStandardContainers)
{
    std::vector<int, qz::TPoolAllocator<int>> v;
    for (int i = 0; i < 5000; ++i)
        v.push_back(i);
    EXPECT_EQ(v[4999], 4999);
    v.clear();
    v.shrink_to_fit();
}
