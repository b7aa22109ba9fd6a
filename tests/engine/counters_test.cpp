// SPDX-License-Identifier: MIT
// The game's counters: counted by index, read by name, never overflowing.
#include <gtest/gtest.h>

#include <limits>

#include "engine/counters.h"

namespace {

TEST(Counters, CountedByIndexAndReadByTheNamesGiven) {
    engine::Counters c;
    c.add(1);
    c.add(1, 4);
    c.add(0);
    EXPECT_EQ(c.get(1), 5);
    EXPECT_EQ(c.get("kills"), 0) << "no names given yet";
    c.setNames({"spawned", "kills"});
    EXPECT_EQ(c.get("kills"), 5);
    EXPECT_EQ(c.get("spawned"), 1);
    EXPECT_EQ(c.get("shots"), 0);
    EXPECT_EQ(c.get(7), 0);
    EXPECT_EQ(c.get(-1), 0);
    c.add(-1);  // no such counter: nothing happens
    c.clear();
    EXPECT_EQ(c.get("kills"), 0);
    EXPECT_EQ(c.names().size(), 2u) << "the names stay";
}

TEST(Counters, ACountPastTheLargestIntWrapsInsteadOfOverflowing) {
    engine::Counters c;
    c.add(0, std::numeric_limits<int>::max());
    c.add(0);
    EXPECT_EQ(c.get(0), std::numeric_limits<int>::min());
}

}  // namespace
