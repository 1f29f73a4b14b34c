// The table of places by node pointer that the sibling compare keeps for one parent. It only
// compares addresses, so the nodes here are made-up addresses.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "treesort/NodePlaceTable.h"

namespace {

const void* At(std::uintptr_t address) { return reinterpret_cast<const void*>(address); }

constexpr std::uintptr_t kBase = std::uintptr_t{0x7f12'3456'7000};

TEST(NodePlaceTable, FindsEveryNodeAddedAcrossGrowthAndNoOther) {
    CNodePlaceTable table;
    EXPECT_EQ(table.Find(At(kBase)), nullptr);
    // Nodes in steps of 80 bytes, about as the host makes them, and some below the first.
    std::vector<std::uintptr_t> nodes;
    for (int i = 0; i < 20'000; ++i) nodes.push_back(kBase + 80u * static_cast<std::uintptr_t>(i));
    for (int i = 1; i <= 50; ++i) nodes.push_back(kBase - 4096u * static_cast<std::uintptr_t>(i));
    table.Reserve(100);  // the table grows from here while it fills
    for (size_t i = 0; i < nodes.size(); ++i) EXPECT_TRUE(table.Add(At(nodes[i]), static_cast<int>(i) - 1));
    EXPECT_EQ(table.AsideCount(), 0u) << "all of them keyed";
    for (size_t i = 0; i < nodes.size(); ++i) {
        const int* pSort = table.Find(At(nodes[i]));
        ASSERT_NE(pSort, nullptr) << i;
        EXPECT_EQ(*pSort, static_cast<int>(i) - 1);  // the first one's place is none (-1)
    }
    // Addresses between and beside the nodes are none of them.
    for (std::uintptr_t address : {kBase + 8, kBase + 40, kBase + 80u * 20'000, kBase - 8})
        EXPECT_EQ(table.Find(At(address)), nullptr) << std::hex << address;
}

TEST(NodePlaceTable, NodesFarFromTheFirstOrNotAlignedAreKeptToo) {
    CNodePlaceTable table;
    const std::uintptr_t kFar = std::uintptr_t{1} << 40;  // beyond what a key reaches
    struct Case {
        std::uintptr_t address;
        int nSort;
    } cases[] = {
        {kBase, 1},
        {kBase + kFar, 2},
        {kBase - kFar, 3},
        {kBase + 3, 4},
        {kBase + kFar + 8, 5},
        {kBase + 16, 6},
        // At the ends of what a key reaches, and just beyond.
        {kBase + 8ull * 0x7fff'ffff, 7},
        {kBase - 8ull * 0x7fff'ffff, 8},
        {kBase + 8ull * 0x8000'0000, 9},
        {kBase - 8ull * 0x8000'0000, 10},
    };
    for (const Case& c : cases) EXPECT_TRUE(table.Add(At(c.address), c.nSort));
    EXPECT_EQ(table.AsideCount(), 6u) << "the far, the misaligned and those beyond the ends";
    for (const Case& c : cases) {
        const int* pSort = table.Find(At(c.address));
        ASSERT_NE(pSort, nullptr) << std::hex << c.address;
        EXPECT_EQ(*pSort, c.nSort);
    }
    EXPECT_EQ(table.Find(At(kBase + kFar + 16)), nullptr);
    EXPECT_EQ(table.Find(At(kBase + 5)), nullptr);
    // A node added again keeps its first place, keyed or not.
    EXPECT_FALSE(table.Add(At(kBase + 16), 60));
    EXPECT_FALSE(table.Add(At(kBase + kFar), 20));
    EXPECT_EQ(*table.Find(At(kBase + 16)), 6);
    EXPECT_EQ(*table.Find(At(kBase + kFar)), 2);
}

TEST(NodePlaceTable, ClearedTableKnowsNothingAndKeysFromItsNextFirstNode) {
    CNodePlaceTable table;
    ASSERT_TRUE(table.Add(At(kBase), 1));
    ASSERT_TRUE(table.Add(At(kBase + 64), 2));
    table.Clear();
    EXPECT_TRUE(table.Empty());
    EXPECT_EQ(table.Find(At(kBase)), nullptr);
    EXPECT_EQ(table.Find(At(kBase + 64)), nullptr);
    // Nodes somewhere else entirely after the clear.
    const std::uintptr_t kOther = std::uintptr_t{0x5555'0000'0000};
    for (int i = 0; i < 1'000; ++i) ASSERT_TRUE(table.Add(At(kOther + 48u * static_cast<std::uintptr_t>(i)), i));
    EXPECT_EQ(table.AsideCount(), 0u) << "keyed from the first of them";
    EXPECT_EQ(*table.Find(At(kOther + 48u * 999)), 999);
    EXPECT_EQ(table.Find(At(kBase)), nullptr);
}

}  // namespace
