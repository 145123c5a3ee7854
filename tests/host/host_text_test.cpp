#include <gtest/gtest.h>

#include "host/host_text.h"

namespace {

TEST(HostText, Windows1252ToUtf8) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"Quest", "Quest"},
      {"caf\xE9", "caf\xC3\xA9"},
      {"\x80 \x9F", "\xE2\x82\xAC \xC5\xB8"},
      {"\x81", "\xEF\xBF\xBD"},  // unassigned byte: a visible replacement
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const Case& c : cases) EXPECT_EQ(host::Windows1252ToUtf8(c.in), c.out) << c.in;
}

TEST(HostText, Utf8ToWindows1252DropsWhatItCannotHoldAndMalformedBytes) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"caf\xC3\xA9", "caf\xE9"},
      {"\xE2\x82\xAC\xC5\xB8", "\x80\x9F"},
      {"x\xE2\x98\x83y", "xy"},          // a character outside Windows-1252
      {"\x80\xBFz", "z"},                // stray continuation bytes
      {"a\xC3", "a"},                    // cut off in the middle of a character
      {"a\xE2\x28\xA1" "b", "a(b"},     // a broken sequence resumes at the next byte
      {"\xF0\x9F\x98\x80!", "!"},        // four-byte characters are never representable
  };
  for (const Case& c : cases) EXPECT_EQ(host::Utf8ToWindows1252(c.in), c.out) << c.in;
}

}  // namespace
