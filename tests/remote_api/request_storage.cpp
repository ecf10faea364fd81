// The storage kept for the next requests: a deleted request's block serves
// the next one of its size step, on the thread that keeps blocks, and never
// more than kKept of a step are held.

#include "common/VZRpcRequestStorage.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using vzrpc::CVZRpcRequestStorage;

TEST(RequestStorage, AGivenBlockServesTheNextObjectOfItsStepOnly)
{
    CVZRpcRequestStorage storage;
    constexpr std::size_t kSize = 1500;
    void* first = storage.take(kSize);
    storage.give(first, kSize);
    EXPECT_EQ(storage.keptCount(kSize), 1u);
    // Another size of the same step fits the block the first left.
    const std::size_t sameStep = (kSize / CVZRpcRequestStorage::kGrain) * CVZRpcRequestStorage::kGrain + 1;
    EXPECT_EQ(storage.take(sameStep), first);
    EXPECT_EQ(storage.keptCount(kSize), 0u);
    storage.give(first, sameStep);

    void* other = storage.take(kSize + CVZRpcRequestStorage::kGrain);
    EXPECT_NE(other, first);
    storage.give(other, kSize + CVZRpcRequestStorage::kGrain);
    EXPECT_EQ(storage.take(kSize), first);
    storage.give(first, kSize);
}

TEST(RequestStorage, KeepsAtMostItsBoundPerStepAndNothingTooLarge)
{
    CVZRpcRequestStorage storage;
    constexpr std::size_t kSize = 900;
    std::vector<void*> blocks;
    for (std::size_t i = 0; i < CVZRpcRequestStorage::kKept + 5; ++i)
        blocks.push_back(storage.take(kSize));
    for (void* block : blocks)
        storage.give(block, kSize);
    EXPECT_EQ(storage.keptCount(kSize), CVZRpcRequestStorage::kKept);

    constexpr std::size_t kLarge = CVZRpcRequestStorage::kLargest + 1;
    storage.give(storage.take(kLarge), kLarge);
    EXPECT_EQ(storage.keptCount(kLarge), 0u);
}

TEST(RequestStorage, OnlyTheThreadThatFirstGaveBackKeepsBlocks)
{
    CVZRpcRequestStorage storage;
    constexpr std::size_t kSize = 700;
    storage.give(storage.take(kSize), kSize);
    ASSERT_EQ(storage.keptCount(kSize), 1u);
    std::thread([&] {
        void* block = storage.take(kSize); // not the kept one: that is this thread's
        storage.give(block, kSize);
    }).join();
    EXPECT_EQ(storage.keptCount(kSize), 1u);
}
