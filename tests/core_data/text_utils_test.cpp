/*
 * Pins the exact results of the text, number, bearing and random helpers, mostly through tables of
 * edge cases. The random functions share one generator state, so a test that expects exact draws
 * calls SeedRandom first and then depends on the order of its calls. ShiftStringBytes and
 * ToLowerInPlace change the string they are given.
 */
#include "core/data/text_utils.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

// The byte at index i moves by i + 1 modulo 256, so index 255 moves by 256 and stays as it was.
// The subtracting call gets the string already shifted by the first call and undoes it.
TEST(TextUtilsTest, ShiftStringBytes) {
  std::string s("\0\0\0", 3);
  EXPECT_EQ(ShiftStringBytes(s, ShiftDirection::kAdd), std::string("\1\2\3", 3));
  EXPECT_EQ(ShiftStringBytes(s, ShiftDirection::kSubtract), std::string("\0\0\0", 3));

  std::string zeros(300, '\0');
  ShiftStringBytes(zeros, ShiftDirection::kAdd);
  EXPECT_EQ(static_cast<uint8_t>(zeros[254]), 255);
  EXPECT_EQ(static_cast<uint8_t>(zeros[255]), 0);  // byte 256 unchanged
  EXPECT_EQ(static_cast<uint8_t>(zeros[256]), 1);  // byte 257 moves by 1
  std::string wrap("\xFF", 1);
  EXPECT_EQ(ShiftStringBytes(wrap, ShiftDirection::kAdd), std::string("\0", 1));
}

// Only A to Z are lowered: '[', which follows 'Z', and bytes above 0x7F stay. ByteSum adds signed
// bytes, so 0x80, 0x7F and 0x01 give -128 + 127 + 1 = 0.
TEST(TextUtilsTest, CaseSumsAndAffixes) {
  std::string mixed = "AbZ[\x8E\xC0";
  EXPECT_EQ(ToLowerInPlace(mixed), "abz[\x8E\xC0");
  EXPECT_EQ(ByteSum(""), 0);
  EXPECT_EQ(ByteSum("\x80\x7F\x01"), 0);
  EXPECT_EQ(ByteSum("\xFF\xFF"), -2);
  EXPECT_TRUE(StartsWith("abc", ""));
  EXPECT_TRUE(StartsWith("abc", "ab"));
  EXPECT_FALSE(StartsWith("ab", "abc"));
  EXPECT_FALSE(StartsWith("abc", "AB"));
  EXPECT_TRUE(EndsWith("abc", "bc"));
  EXPECT_TRUE(EndsWith("", ""));
  EXPECT_FALSE(EndsWith("c", "bc"));
}

// Fields count from 1, and a number outside the count gives an empty string. Separators are
// matched from the left, so "a:::b" splits at the first "::" and leaves ":b". Empty text has no
// fields, while an empty separator leaves other text as one field.
TEST(TextUtilsTest, Fields) {
  struct Row {
    const char* text;
    const char* sep;
    int32_t count;
    int32_t n;
    const char* field;
  };
  const Row rows[] = {
      {"a,b,,c", ",", 4, 1, "a"},     {"a,b,,c", ",", 4, 3, ""},     {"a,b,,c", ",", 4, 4, "c"},
      {"a,b,,c", ",", 4, 5, ""},      {"a,b,,c", ",", 4, 0, ""},     {"x::y", "::", 2, 1, "x"},
      {"x::y", "::", 2, 2, "y"},      {"abc", ",", 1, 1, "abc"},     {"", ",", 0, 1, ""},
      {",", ",", 2, 2, ""},           {"a:::b", "::", 2, 2, ":b"},   {"abc", "", 1, 1, "abc"},
      {"abc", "", 1, 2, ""},          {"", "", 0, 1, ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.text) + " / " + r.sep + " / " + std::to_string(r.n));
    EXPECT_EQ(CountFields(r.text, r.sep), r.count);
    EXPECT_EQ(GetField(r.text, r.sep, r.n), r.field);
  }
}

// Each leading minus flips the sign, and a character that is no digit makes the value 0. Digits
// wrap at 32 bits: 4294967297 - 4294967296 = 1. The value and the IsNumber answer are separate, as
// " 5" shows.
TEST(TextUtilsTest, ParseIntegerAndIsNumber) {
  const struct {
    const char* text;
    int32_t value;
    bool number;
  } rows[] = {
      {"", 0, true},           {"-", 0, false},          {"5", 5, true},
      {"-5", -5, true},        {"--5", 5, true},         {"---5", -5, true},
      {"12a", 0, false},       {"+5", 0, false},         {" 5", 0, true},
      {"4294967297", 1, true}, {"2147483648", INT_MIN, true}, {"007", 7, true},
      {"0", 0, true},          {"-0", 0, false},         {"12 ", 0, false},
      {"0x1", 0, false},       {"abc", 0, false},        {"\t 0", 0, true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.text);
    EXPECT_EQ(ParseInteger(r.text), r.value);
    EXPECT_EQ(IsNumber(r.text), r.number);
  }
  // An odd number of signs gives a negative value. The length also rules out a parser that uses
  // stack space for each sign.
  EXPECT_EQ(ParseInteger(std::string(100001, '-') + "3"), -3);
}

// When a line holds "//", the one character before it is dropped too, whatever it is: "onload
// x//c" becomes "onload ". Without a comment only the leading blanks go.
TEST(TextUtilsTest, TrimAndStripComment) {
  EXPECT_EQ(TrimLeadingBlanks(""), "");
  EXPECT_EQ(TrimLeadingBlanks(" \t "), "");
  EXPECT_EQ(TrimLeadingBlanks(" \tab c \r\n"), "ab c \r\n");
  const struct {
    const char* line;
    const char* out;
  } rows[] = {
      {"", ""},           {"// all comment", ""},  {"A B // c", "A B"},
      {"onload x//c", "onload "},  {"  no comment \r", "no comment \r"}, {" x //", "x"},
  };
  for (const auto& r : rows) EXPECT_EQ(StripComment(r.line), r.out) << r.line;
}

// Byte 0 holds the length, so text is cut at 255 bytes and the buffer needs 256.
TEST(TextUtilsTest, LengthPrefixedString) {
  uint8_t buffer[256] = {};
  ToLengthPrefixedString(buffer, "abc");
  EXPECT_EQ(buffer[0], 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer + 1), 3), "abc");
  ToLengthPrefixedString(buffer, std::string(400, 'z'));
  EXPECT_EQ(buffer[0], 255);
  EXPECT_EQ(buffer[255], 'z');
}

// Degrees run clockwise from 0 at the top, with y growing downwards, and fractions are cut: (3,
// -4) is 36.87 and gives 36. Straight down comes out as 179, and no offset at all as 90.
TEST(TextUtilsTest, BearingDegrees) {
  const struct {
    int32_t dx, dy, degrees;
  } rows[] = {
      {1, 0, 90},    {0, 1, 179},    {0, -1, 0},    {-1, 0, 270},  {1, -1, 45},
      {1, 1, 134},   {-1, 1, 225},   {-1, -1, 314}, {3, -4, 36},   {0, 0, 90},
      {-5, 0, 270},  {0, 1000, 179}, {INT_MIN, INT_MIN, 314},
  };
  for (const auto& r : rows) EXPECT_EQ(BearingDegrees(r.dx, r.dy), r.degrees) << r.dx << "," << r.dy;
}

TEST(TextUtilsTest, RandomGeneratorFollowsTheClassicRule) {
  SeedRandom(1);
  // state = 1 * 214013 + 2531011 = 2745024, >> 16 = 41.
  EXPECT_EQ(DrawRandom(), 41);
  EXPECT_EQ(DrawRandom(), 18467);
  EXPECT_EQ(DrawRandom(), 6334);

  SeedRandom(12345);
  for (int i = 0; i < 2000; ++i) {
    const int32_t v = DrawRandom();
    ASSERT_GE(v, 0);
    ASSERT_LE(v, 32767);
  }
}

TEST(TextUtilsTest, RandomInRange) {
  SeedRandom(99);
  EXPECT_EQ(RandomInRange(3, 3), 3);
  // A range whose end lies below its start gives the start.
  EXPECT_EQ(RandomInRange(5, 2), 5);
  SeedRandom(99);
  const int32_t first = DrawRandom();  // the two calls above drew nothing
  SeedRandom(99);
  EXPECT_EQ(RandomInRange(1, 100), 1 + first % 100);

  bool sawLow = false, sawHigh = false;
  for (int i = 0; i < 500; ++i) {
    const int32_t v = RandomInRange(-2, 2);
    ASSERT_GE(v, -2);
    ASSERT_LE(v, 2);
    sawLow |= v == -2;
    sawHigh |= v == 2;
  }
  EXPECT_TRUE(sawLow && sawHigh);

  // The full 32-bit span is computed without overflow.
  SeedRandom(5);
  const int32_t draw = DrawRandom();
  SeedRandom(5);
  // The span of 2^32 values is larger than any draw, so the modulo leaves the draw unchanged and
  // it is simply added to INT_MIN.
  EXPECT_EQ(RandomInRange(INT_MIN, INT_MAX), static_cast<int32_t>(int64_t{INT_MIN} + draw));

  // Each flip takes one draw and is true for an even one.
  SeedRandom(1);
  EXPECT_FALSE(CoinFlip());  // 41 is odd
  EXPECT_FALSE(CoinFlip());  // 18467
  EXPECT_TRUE(CoinFlip());   // 6334
}

TEST(TextUtilsTest, SmallNumbers) {
  EXPECT_EQ(MaxOf(-3, 2), 2);
  EXPECT_EQ(MaxOf(INT_MIN, INT_MIN), INT_MIN);
  EXPECT_EQ(NonNegative(-1), 0);
  EXPECT_EQ(NonNegative(0), 0);
  EXPECT_EQ(NonNegative(7), 7);
}

}  // namespace
