/*
 * Independent helpers for text, numbers, bearings and random draws. The one piece of shared state
 * is the generator's: SeedRandom sets it, DrawRandom advances it, and RandomInRange and CoinFlip
 * draw through that, so an added or dropped draw shifts all later results.
 */
#include "core/data/text_utils.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

namespace {

// Without a seed each run repeats the same sequence, beginning with 41: 214013 + 2531011 =
// 2745024, shifted right by 16.
uint32_t gRandomState = 1;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::string& ShiftStringBytes(std::string& text, ShiftDirection direction) {
  for (size_t i = 0; i < text.size(); ++i) {
    // Index 255 gets step 0 and stays unchanged. Adding turns "AAA" into "BCD", and subtracting
    // restores it.
    const auto step = static_cast<uint8_t>((i + 1) & 0xFF);
    auto byte = static_cast<uint8_t>(text[i]);
    byte = direction == ShiftDirection::kAdd ? static_cast<uint8_t>(byte + step)
                                             : static_cast<uint8_t>(byte - step);
    text[i] = static_cast<char>(byte);
  }
  return text;
}

std::string& ToLowerInPlace(std::string& text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

int32_t ByteSum(std::string_view text) {
  int32_t sum = 0;
  // The cast fixes the sign whatever the platform's char is: byte 255 counts as -1.
  for (char c : text) sum += static_cast<int8_t>(c);
  return sum;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

bool EndsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

int32_t CountFields(std::string_view text, std::string_view separator) {
  if (text.empty()) return 0;
  // An empty separator would match without moving pos, and the loop would not end.
  if (separator.empty()) return 1;
  int32_t count = 1;
  size_t pos = 0;
  while ((pos = text.find(separator, pos)) != std::string_view::npos) {
    ++count;
    pos += separator.size();
  }
  return count;
}

// For "a,,b" field 2 is empty and field 3 is "b". An empty result may also mean a missing field;
// CountFields tells them apart.
std::string GetField(std::string_view text, std::string_view separator, int32_t n) {
  if (n <= 0) return {};
  if (separator.empty()) return n == 1 ? std::string(text) : std::string();
  size_t start = 0;
  for (int32_t field = 1; field < n; ++field) {
    const size_t pos = text.find(separator, start);
    if (pos == std::string_view::npos) return {};
    start = pos + separator.size();
  }
  const size_t end = text.find(separator, start);
  return std::string(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
}

int32_t ParseInteger(std::string_view text) {
  // Each leading minus negates once; counted rather than recursed so a long
  // run of them cannot exhaust the stack.
  size_t minus = 0;
  while (minus < text.size() && text[minus] == '-') ++minus;
  // Unsigned, so overflow wraps in a defined way: "4294967295" gives -1, "--5" gives 5, and "-"
  // gives 0.
  uint32_t value = 0;
  for (size_t i = minus; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return 0;
    value = value * 10u + static_cast<uint32_t>(c - '0');
  }
  if (minus % 2 == 1) value = 0u - value;
  return static_cast<int32_t>(value);
}

bool IsNumber(std::string_view text) {
  if (text.empty()) return true;
  const std::string trimmed = TrimLeadingBlanks(text);
  // "007" and "-3" pass, while "00" and "-0" do not: they parse to 0 without being "0".
  return ParseInteger(trimmed) != 0 || trimmed == "0";
}

std::string TrimLeadingBlanks(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  return std::string(text.substr(i));
}

std::string StripComment(std::string_view line) {
  if (line.empty()) return {};
  const size_t marker = line.find("//");
  // Keeps marker - 1 below from wrapping. That line drops one byte whatever it is, so "ab//c"
  // gives "a".
  if (marker == 0) return {};
  if (marker == std::string_view::npos) return TrimLeadingBlanks(line);
  return TrimLeadingBlanks(line.substr(0, marker - 1));
}

void ToLengthPrefixedString(uint8_t (&buffer)[256], std::string_view text) {
  // The cap fits length and text into 256 bytes. No terminator is written, and bytes past the text
  // keep their old content.
  const size_t n = text.size() < 255 ? text.size() : 255;
  buffer[0] = static_cast<uint8_t>(n);
  if (n > 0) std::memcpy(buffer + 1, text.data(), n);
}

int32_t BearingDegrees(int32_t dx, int32_t dy) {
  const float ady = std::fabs(static_cast<float>(dy));
  const float adx = std::fabs(static_cast<float>(dx));
  const float theta = std::atan2(ady, adx);
  // The angle from the horizontal in degrees, 0 to about 90; the branches below place it in its
  // quadrant. It falls slightly short, and the final cast truncates, so (1, 1) gives 134 while (1,
  // -1) gives 45. (0, 0) gives 90.
  const float d = 180.0f * theta * 0.31830916f;
  float result;
  if (dx >= 0 && dy >= 0) {
    result = 90.0f + d;
  } else if (dx >= 0) {
    result = std::fabs(d - 90.0f);
  } else if (dy <= 0) {
    result = 270.0f + d;
  } else {
    const float folded = std::fabs(d - 90.0f);
    result = folded + 180.0f;
  }
  return static_cast<int32_t>(result);
}

void SeedRandom(uint32_t seed) { gRandomState = seed; }

int32_t DrawRandom() {
  gRandomState = gRandomState * 214013u + 2531011u;
  return static_cast<int32_t>((gRandomState >> 16) & 0x7FFF);
}

int32_t RandomInRange(int32_t low, int32_t high) {
  if (high <= low) return low;
  // Taken in 64 bits, as the full int32_t range would overflow. For 1 to 6 a draw of 41 gives 1 +
  // 41 % 6 = 6. Results stay at or below low + 32767, the largest draw.
  const int64_t span = static_cast<int64_t>(high) - static_cast<int64_t>(low) + 1;
  return static_cast<int32_t>(static_cast<int64_t>(low) + DrawRandom() % span);
}

bool CoinFlip() { return (DrawRandom() & 1) == 0; }

int32_t MaxOf(int32_t a, int32_t b) { return a > b ? a : b; }

int32_t NonNegative(int32_t x) { return x > 0 ? x : 0; }

// Touches no memory; the calling thread just sleeps, so each call in a loop adds at least that
// delay.
void CompactMemory() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }
