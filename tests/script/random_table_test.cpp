/*
 * Ties the fixed random table to the seeded generator that reproduces it, and pins how the sum of
 * two numbers picks one of its 500 entries.
 */
#include "core/script/random_table.h"

#include <climits>
#include <cstdint>
#include <numeric>

#include <gtest/gtest.h>

#include "core/data/text_utils.h"

namespace {

TEST(RandomTable, IsTheGeneratorSeededWith500) {
  // Seeding has to come directly before the loop, because entry i is compared with draw i.
  SeedRandom(500);
  for (size_t i = 0; i < kRandomTable.size(); ++i) {
    ASSERT_EQ(kRandomTable[i], DrawRandom()) << "entry " << i;
  }
  EXPECT_EQ(kRandomTable[0], 1671);
  EXPECT_EQ(kRandomTable[1], 7970);
  EXPECT_EQ(kRandomTable[2], 7660);
  EXPECT_EQ(kRandomTable[3], 8237);
  EXPECT_EQ(kRandomTable[499], 13592);
  EXPECT_EQ(std::accumulate(kRandomTable.begin(), kRandomTable.end(), int64_t{0}), 7946999);
}

TEST(RandomTable, IndexIsTheNonNegativeRemainderOfTheSum) {
  // The sum must not wrap before the remainder is taken: INT_MIN twice is -4294967296, remainder
  // -296, index 204, whereas a sum wrapped to 32 bits would give index 0.
  struct Row {
    int32_t a, b;
    int32_t index;
  } rows[] = {
      {0, 0, 0},
      {3, 499, 2},
      {2, 0, 2},
      {-1, 0, 499},
      {499, 0, 499},
      {500, 500, 0},
      {-501, 0, 499},
      {INT_MAX, 499, static_cast<int32_t>((int64_t{INT_MAX} + 499) % 500)},
      {INT_MAX, INT_MAX, static_cast<int32_t>((int64_t{INT_MAX} * 2) % 500)},
      {INT_MIN, INT_MIN, static_cast<int32_t>(((int64_t{INT_MIN} * 2) % 500 + 500) % 500)},
      {INT_MIN, -1, static_cast<int32_t>(((int64_t{INT_MIN} - 1) % 500 + 500) % 500)},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(RandomTableValue(r.a, r.b), kRandomTable[static_cast<size_t>(r.index)]) << r.a << " + " << r.b;
  }
  EXPECT_EQ(RandomTableValue(3, 499), RandomTableValue(2, 0));
  EXPECT_EQ(RandomTableValue(-1, 0), RandomTableValue(499, 0));
}

}  // namespace
