#pragma once
// Small text, number, angle and random helpers shared by the whole engine.
// Their edge behaviour is relied on by stored files, event parameters and
// conditions, so each is exact.
#include <cstdint>
#include <string>
#include <string_view>

// Which way ShiftStringBytes moves each byte.
enum class ShiftDirection : uint8_t {
  kSubtract = 0,  // byte i - (i mod 256)
  kAdd = 1,       // byte i + (i mod 256)
};

// Byte i (counted from 1) moves by i mod 256, modulo 256; returns the string.
std::string& ShiftStringBytes(std::string& text, ShiftDirection direction);
// A-Z become a-z; every other byte, 128-255 included, stays.
std::string& ToLowerInPlace(std::string& text);
// Sum of the bytes taken as signed 8-bit values.
int32_t ByteSum(std::string_view text);
bool StartsWith(std::string_view text, std::string_view prefix);
bool EndsWith(std::string_view text, std::string_view suffix);

// Number of fields separated by separator: 0 for an empty text. An empty
// separator makes the whole text one field.
int32_t CountFields(std::string_view text, std::string_view separator);
// Field n counted from 1; empty when n is 0 or beyond the last field.
std::string GetField(std::string_view text, std::string_view separator, int32_t n);

// Leading '-' signs each negate; otherwise only the digits 0-9 (read modulo
// 2^32 and taken as signed); any other byte gives 0.
int32_t ParseInteger(std::string_view text);
// True for an empty text, or one whose form without leading blanks parses to
// a non-zero value or is exactly "0".
bool IsNumber(std::string_view text);
// The text from its first byte that is neither a blank nor a tab.
std::string TrimLeadingBlanks(std::string_view text);
// The text before the first "//", less the byte just before the marker, then
// without leading blanks.
std::string StripComment(std::string_view line);
// A length byte min(length, 255) and that many bytes.
void ToLengthPrefixedString(uint8_t (&buffer)[256], std::string_view text);

// Compass bearing of (dx, dy) with y growing downwards: 0 up, 90 right, 179
// straight down (single-precision steps), 270 left.
int32_t BearingDegrees(int32_t dx, int32_t dy);

// The engine's own random generator: the classic 15-bit linear congruential
// rule, draws 0 to 32767.
void SeedRandom(uint32_t seed);
int32_t DrawRandom();
// low + draw mod (high - low + 1); low itself, without a draw, when high <= low.
int32_t RandomInRange(int32_t low, int32_t high);
// True when the low bit of a draw is 0.
bool CoinFlip();

int32_t MaxOf(int32_t a, int32_t b);
int32_t NonNegative(int32_t x);
// Gives up the processor for 1 ms.
void CompactMemory();
