/*
 * Checks the formatter and the string helpers against literal results. Format runs
 * PlatFormatString on a buffer with canary bytes behind it, and EXPECT_FORMAT compares both the
 * text and the canary, so each case also tests the size limit. Several rules differ from standard
 * printf, so the expected texts here define the behaviour callers rely on. The remaining tests
 * cover bounded copying, comparing, searching, number conversion and upper-casing.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "platform/runtime/plat_format.h"
#include "platform/runtime/plat_string.h"

namespace {

// Formats into a buffer of the given size followed by canary bytes.
struct Formatted {
  std::string text;
  // False once any of the eight bytes after the stated size has changed.
  bool canaryIntact;
};

// Reserves size + 8 bytes but tells the formatter only about size.
template <typename... Args>
Formatted Format(size_t size, const char* format, Args... args) {
  std::string storage(size + 8, '\x7E');
  PlatFormatString(storage.data(), size, format, args...);
  Formatted result;
  // With size 0 no terminator is written, so reading the storage would return canary bytes as
  // text.
  result.text = size == 0 ? std::string() : std::string(storage.c_str());
  result.canaryIntact = storage.compare(size, 8, std::string(8, '\x7E')) == 0;
  return result;
}

// The variadic part holds the format and its arguments, and is also turned into text so that a
// failure names the call.
#define EXPECT_FORMAT(size, want, ...)                        \
  do {                                                        \
    const Formatted got = Format(size, __VA_ARGS__);          \
    EXPECT_EQ(got.text, want) << "format " << #__VA_ARGS__;   \
    EXPECT_TRUE(got.canaryIntact) << "format " << #__VA_ARGS__; \
  } while (0)

TEST(PlatFormat, NumberRules) {
  // The width covers the digits only and the sign goes in front: three spaces and two digits make
  // 5, and the whole text has 6 characters.
  EXPECT_FORMAT(64, "-   42", "%5d", -42);
  EXPECT_FORMAT(64, "-00042", "%05d", -42);
  EXPECT_FORMAT(64, "00042", "%05d", 42);
  // Zero gets no plus sign.
  EXPECT_FORMAT(64, "0 +7", "%+d %+d", 0, 7);
  EXPECT_FORMAT(64, "   42", "%-5d", 42);  // '-' leaves numbers alone
  // The precision first makes 007, then the width adds two spaces.
  EXPECT_FORMAT(64, "  007", "%5.3d", 7);
  // Precision 0 prints no digits for the value 0, but the space flag still gives its space.
  EXPECT_FORMAT(64, " |", "% .0d|", 0);
  EXPECT_FORMAT(64, "|", "%.0d|", 0);
  EXPECT_FORMAT(64, "ff FF 377", "%x %X %o", 255, 255, 255);
  EXPECT_FORMAT(64, "4294967295 -1", "%u %i", -1, -1);
  // The magnitude 2147483648 does not fit in an int, so plainly negating the value would overflow.
  EXPECT_FORMAT(64, "-2147483648", "%d", INT_MIN);
  EXPECT_FORMAT(64, "   12", "%*d", 5, 12);
  EXPECT_FORMAT(64, "00012", "%.*d", 5, 12);
  // 'h' takes 16 bits, sign-extended only for d and i.
  EXPECT_FORMAT(64, "-1 65535 ffff", "%hd %hu %hx", 0xFFFF, 0xFFFF, 0x1FFFF);
  // Longer lengths keep the low 32 bits.
  EXPECT_FORMAT(64, "1 1 1 -1", "%lld %Ld %qd %ld", 0x100000001LL, 0x100000001LL, 0x100000001LL,
                static_cast<long>(0x7FFFFFFFFFFFFFFFL));
}

TEST(PlatFormat, TextRules) {
  // A width shorter than the text cuts it, where standard printf would print all of it.
  EXPECT_FORMAT(64, "abc", "%3s", "abcdef");
  EXPECT_FORMAT(64, "ab    |", "%-6s|", "ab");
  EXPECT_FORMAT(64, "    ab|", "%6s|", "ab");
  EXPECT_FORMAT(64, "   abc", "%.3s", "abcdef");  // the field stays as long as the text
  EXPECT_FORMAT(64, "abc   ", "%-.3s", "abcdef");
  EXPECT_FORMAT(64, "   ab", "%5.2s", "abcd");
  // A precision beyond the end of the text adds nothing.
  EXPECT_FORMAT(64, "   ab", "%5.4s", "ab");
  EXPECT_FORMAT(64, "<NULL>", "%s", static_cast<const char*>(nullptr));
  // With '#' the first byte is the length: 3 selects "hey" and leaves "zz" out.
  EXPECT_FORMAT(64, "[hey]", "[%#s]", reinterpret_cast<const unsigned char*>("\3heyzz"));
  EXPECT_FORMAT(64, "<NULL>", "%#s", static_cast<const unsigned char*>(nullptr));
  EXPECT_FORMAT(64, "xAy", "x%5cy", 0x141);  // low byte, no width
}

TEST(PlatFormat, OtherConversionsAndLimits) {
  // Pointers print as eight hex digits, and the next case shows that only the low 32 bits are
  // kept.
  EXPECT_FORMAT(64, "0x000000FF", "%p", reinterpret_cast<void*>(uintptr_t{255}));
  EXPECT_FORMAT(64, "0x89ABCDEF", "%p",
                reinterpret_cast<void*>(static_cast<uintptr_t>(0x1234567889ABCDEFull & UINTPTR_MAX)));
  EXPECT_FORMAT(64, "100%", "100%%");
  // An unknown conversion is copied out as written, flags and width included, and so is one cut
  // off by the end of the format.
  EXPECT_FORMAT(64, "a%yb", "a%yb");
  EXPECT_FORMAT(64, "a%-5.2yb", "a%-5.2yb");
  EXPECT_FORMAT(64, "tail%5", "tail%5");
  // The size counts the terminator, so 8 leaves room for seven characters.
  EXPECT_FORMAT(8, "abcdefg", "%s", "abcdefghijklmnopqrst");
  EXPECT_FORMAT(1, "", "%d", 12345);
  // With size 0 the canary starts at the first byte, so this proves that nothing at all is
  // written.
  EXPECT_FORMAT(0, "", "%d", 12345);
  // These are the first three characters of "-   42".
  EXPECT_FORMAT(4, "-  ", "%5d", -42);
  // Huge precisions and widths, even one beyond 32 bits, must still stop at the buffer's end.
  EXPECT_FORMAT(6, "00000", "%.2000000000d", 1);
  EXPECT_FORMAT(6, "     ", "%999999999999s", "x");

  // Starts at -1 so that a count never stored would be noticed.
  int32_t counts[2] = {-1, -1};
  EXPECT_FORMAT(64, "abcde", "abc%nde%n", &counts[0], &counts[1]);
  EXPECT_EQ(counts[0], 3);
  EXPECT_EQ(counts[1], 5);
  // Past the end of the buffer, the count is what was written.
  EXPECT_FORMAT(3, "ab", "abcdef%n", &counts[0]);
  EXPECT_EQ(counts[0], 2);
}

TEST(PlatString, BoundedCopyAndAppend) {
  char buf[8];
  // No terminator is left in the buffer, so the one found afterwards was written by the copy.
  std::memset(buf, 'Z', sizeof buf);
  EXPECT_STREQ(PlatCopyStringBounded(buf, "abcdefghij", 8), "abcdefg");
  EXPECT_STREQ(PlatCopyStringBounded(buf, "abc", 1), "");
  std::strcpy(buf, "abcde");
  // Here the size is that of the whole buffer: five characters plus two of the three offered, then
  // the terminator.
  EXPECT_STREQ(PlatAppendStringBounded(buf, "xyz", 8), "abcdexy");
  EXPECT_STREQ(PlatAppendStringBounded(buf, "q", 8), "abcdexy");
  // No NUL within the size: nothing is written.
  std::memset(buf, 'Z', sizeof buf);
  PlatAppendStringBounded(buf, "q", 4);
  // All eight bytes are compared by length, because the buffer holds no terminator.
  EXPECT_EQ(std::string(buf, 8), std::string(8, 'Z'));
  EXPECT_EQ(PlatStringLength("hello"), 5u);
  EXPECT_EQ(PlatStringLength(""), 0u);
}

TEST(PlatString, CompareAndSearch) {
  struct Case {
    const char *a, *b;
    int want;
  };
  // Results are exactly -1, 0 or 1. Bytes compare as unsigned: 0xE9 is 233 and ranks above 'e'
  // (101), where a signed char would make it negative.
  const Case compares[] = {{"abc", "abd", -1}, {"abc", "ab", 1}, {"ab", "abc", -1},
                           {"abc", "abc", 0},  {"\xE9", "e", 1}, {"", "", 0}};
  for (const Case& c : compares) EXPECT_EQ(PlatCompareStrings(c.a, c.b), c.want) << c.a << " " << c.b;

  const char* text = "one two two";
  EXPECT_EQ(PlatFindSubstring(text, "two"), text + 4);
  // An empty needle finds nothing, unlike strstr, which returns the start of the text.
  EXPECT_EQ(PlatFindSubstring(text, ""), nullptr);
  EXPECT_EQ(PlatFindSubstring(text, "twos"), nullptr);
  // The earliest position in the text wins, not the order of the set: 't' at index 4 comes before
  // any 'w'.
  EXPECT_EQ(PlatFindFirstOf(text, "wt"), text + 4);
  EXPECT_EQ(PlatFindFirstOf(text, "xyz"), nullptr);
}

TEST(PlatString, UnsignedNumbers) {
  // Room for the ten digits of 4294967295 and the terminator.
  char buf[11];
  EXPECT_STREQ(PlatFormatUnsigned(buf, 0), "0");
  EXPECT_STREQ(PlatFormatUnsigned(buf, 4294967295u), "4294967295");
  EXPECT_STREQ(PlatFormatUnsigned(buf, 1000), "1000");
  struct Case {
    const char* text;
    uint32_t want;
  };
  // Parsing stops at the first character that is not a digit, so a minus sign gives 0. Larger
  // values wrap modulo 2^32: 4294967297 becomes 1.
  const Case parses[] = {{"12ab", 12}, {"-5", 0}, {"", 0}, {"4294967295", 4294967295u},
                         {"4294967296", 0}, {"4294967297x", 1}, {"007", 7}};
  for (const Case& c : parses) EXPECT_EQ(PlatParseUnsigned(c.text), c.want) << c.text;
}

TEST(PlatString, UpperCopyInPlaceLeavesHighBytes) {
  char text[] = "abc-xyz \xE9\xFF";
  // Source and destination are the same, and SIZE_MAX leaves the terminator as the only stop.
  // Bytes above 127 pass through unchanged.
  EXPECT_STREQ(PlatCopyStringUpper(text, text, SIZE_MAX), "ABC-XYZ \xE9\xFF");
  char small[4];
  EXPECT_STREQ(PlatCopyStringUpper(small, "hello", sizeof small), "HEL");
}

}  // namespace
