// SPDX-License-Identifier: MIT
// The packing allocator under objects and components: what is made together sits
// together, emptied blocks come back, big requests and lists still work, and weak
// references outlive the memory their target was cut from.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "engine/packed.h"
#include "tests/support/quiet_engine.h"

using namespace engine;

namespace {

struct Small : Packed {
    std::uint64_t a = 1, b = 2, c = 3;
};

struct Big : Packed {
    unsigned char bytes[packed::kLargestPacked + 64] = {};
};

std::uintptr_t addressOf(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

// Each test starts on a fresh block, so earlier tests' leftovers do not decide it.
void startFreshBlock() {
    std::vector<std::unique_ptr<Small>> fill;
    const std::size_t blocks = packed::stats().liveBlocks;
    while (packed::stats().liveBlocks == blocks) fill.push_back(std::make_unique<Small>());
}

}  // namespace

TEST(Packed, ThingsMadeOneAfterAnotherSitSideBySide) {
    startFreshBlock();
    std::vector<std::unique_ptr<Small>> made;
    for (int i = 0; i < 20; ++i) made.push_back(std::make_unique<Small>());
    for (std::size_t i = 1; i < made.size(); ++i) {
        std::uintptr_t gap = addressOf(made[i].get()) - addressOf(made[i - 1].get());
        EXPECT_GT(gap, sizeof(Small) - 1) << "overlap at " << i;
        EXPECT_LE(gap, sizeof(Small) + 32) << "not packed at " << i;
        EXPECT_EQ(addressOf(made[i].get()) % alignof(std::max_align_t), 0u);
    }
    EXPECT_EQ(made[7]->b, 2u);
}

TEST(Packed, AnEmptiedBlockIsKeptAndReused) {
    startFreshBlock();
    const packed::Stats before = packed::stats();
    std::vector<std::unique_ptr<Small>> first;
    // Enough to fill the current block and open more.
    const std::size_t perBlock = packed::kBlockBytes / sizeof(Small);
    for (std::size_t i = 0; i < 3 * perBlock; ++i) first.push_back(std::make_unique<Small>());
    const packed::Stats full = packed::stats();
    EXPECT_GE(full.liveBlocks, before.liveBlocks + 2);
    EXPECT_EQ(full.liveAllocations, before.liveAllocations + first.size());

    first.clear();
    const packed::Stats emptied = packed::stats();
    EXPECT_EQ(emptied.liveAllocations, before.liveAllocations);
    EXPECT_LT(emptied.liveBlocks, full.liveBlocks);
    EXPECT_GT(emptied.spareBlocks, 0u);

    // New allocations take the spare blocks before asking the heap for more.
    std::vector<std::unique_ptr<Small>> second;
    for (std::size_t i = 0; i < 2 * perBlock; ++i) second.push_back(std::make_unique<Small>());
    EXPECT_LT(packed::stats().spareBlocks, emptied.spareBlocks);
}

TEST(Packed, ABigRequestComesFromTheHeapAndFreesCleanly) {
    const packed::Stats before = packed::stats();
    auto big = std::make_unique<Big>();
    big->bytes[sizeof(big->bytes) - 1] = 7;
    EXPECT_EQ(packed::stats().liveAllocations, before.liveAllocations);
    EXPECT_EQ(big->bytes[sizeof(big->bytes) - 1], 7);
    big.reset();
    EXPECT_EQ(packed::stats().liveBlocks, before.liveBlocks);
}

TEST(Packed, ListsGrowPastThePackedSizeAndKeepTheirItems) {
    PackedVector<int> list;
    const int n = static_cast<int>(packed::kLargestPacked);  // ends on the heap
    for (int i = 0; i < n; ++i) list.push_back(i);
    for (int i = 0; i < n; ++i) ASSERT_EQ(list[static_cast<std::size_t>(i)], i);
    PackedVector<int> copy = list;
    list.clear();
    list.shrink_to_fit();
    EXPECT_EQ(copy.back(), n - 1);
}

TEST(PackedDeathTest, ReleasingTwiceStopsAtOnce) {
    EXPECT_DEATH(
        {
            void* p = packed::allocate(24);
            packed::release(p);
            packed::release(p);
        },
        "released twice");
}

TEST(Packed, AnotherThreadKeepsItsOwnBlocksAndGivesThemBack) {
    packed::Stats seen;
    std::thread worker([&] {
        std::vector<std::unique_ptr<Small>> made;
        for (int i = 0; i < 5000; ++i) made.push_back(std::make_unique<Small>());
        seen = packed::stats();
    });
    worker.join();
    EXPECT_GE(seen.liveBlocks, 2u);
    EXPECT_EQ(seen.liveAllocations, 5000u);
    // Its blocks go with the thread; the leak checker of the sanitizer build would
    // report any left behind.
}

TEST(Packed, AWeakReferenceOutlivesTheMemoryOfWhatItNamed) {
    Engine engine{quiet()};
    Scene& s = engine.scene();
    Ref<Object> gone = s.create("gone");
    s.destroy(*gone);
    engine.frame();
    // Whatever is made now may take the dead object's place in memory.
    for (int i = 0; i < 200; ++i) s.create("filler");
    EXPECT_FALSE(gone);
    EXPECT_EQ(gone.get(), nullptr);
}
