/*
 * Pins the integer arithmetic behind event numbers: results wrap to 32 bits, division drops the
 * fraction, and text output covers the whole int32_t range. The boundary cases are checked by the
 * compiler first, then a table runs ordinary and extreme operands through the same functions.
 */
#include "core/script/event_numbers.h"

#include <climits>

#include <gtest/gtest.h>

namespace {

// The rules hold at compile time too, where any undefined step would not compile.
static_assert(EventAdd(INT_MAX, 1) == INT_MIN);
static_assert(EventSub(INT_MIN, 1) == INT_MAX);
static_assert(EventMul(INT_MIN, -1) == INT_MIN);
static_assert(EventDiv(INT_MIN, -1) == INT_MIN);
// This is one more than INT_MAX, so only an unsigned result can hold it.
static_assert(EventMagnitude(INT_MIN) == 2147483648u);

// 65536 * 65536 is 2^32, whose low 32 bits are 0; 65536 * 32768 is 2^31, the bit pattern of
// INT_MIN.
TEST(EventNumbers, ArithmeticWrapsToThirtyTwoBits) {
  struct Row {
    char op;
    int32_t a, b, expected;
  } rows[] = {
      {'+', 2147483647, 1, INT_MIN},
      {'+', INT_MIN, INT_MIN, 0},
      {'+', 10, -3, 7},
      {'-', INT_MIN, 1, INT_MAX},
      {'-', 0, INT_MIN, INT_MIN},
      {'-', 5, 8, -3},
      {'*', 65536, 65536, 0},
      {'*', 65536, 32768, INT_MIN},
      {'*', INT_MIN, -1, INT_MIN},
      {'*', -4, 6, -24},
      {'/', -7, 2, -3},  // toward 0
      {'/', 7, -2, -3},
      {'/', -7, -2, 3},
      {'/', INT_MIN, -1, INT_MIN},
      {'/', INT_MIN, 1, INT_MIN},
      {'/', 9, 0, 9},  // refused by callers; never a trap
  };
  for (const Row& r : rows) {
    int32_t got = 0;
    switch (r.op) {
      case '+':
        got = EventAdd(r.a, r.b);
        break;
      case '-':
        got = EventSub(r.a, r.b);
        break;
      case '*':
        got = EventMul(r.a, r.b);
        break;
      // A row with a new operator needs its own case, or it is tested as a division.
      default:
        got = EventDiv(r.a, r.b);
        break;
    }
    EXPECT_EQ(got, r.expected) << r.a << " " << r.op << " " << r.b;
  }
}

TEST(EventNumbers, FormattingUsesTheUnsignedMagnitude) {
  EXPECT_EQ(FormatEventNumber(0), "0");
  EXPECT_EQ(FormatEventNumber(7), "7");
  EXPECT_EQ(FormatEventNumber(-5), "-5");
  EXPECT_EQ(FormatEventNumber(INT_MAX), "2147483647");
  EXPECT_EQ(FormatEventNumber(INT_MIN), "-2147483648");
  EXPECT_EQ(FormatEventNumber(-1000000000), "-1000000000");
}

}  // namespace
