#pragma once
// Arithmetic on the 32-bit numbers that events keep in texts (global
// variables, gold, experience, levels). Scenarios set no bounds on them, so
// every operation is done in 64 bits and cut to the low 32 bits as two's
// complement: 2147483647 + 1 gives -2147483648 and nothing is undefined.
#include <cstdint>
#include <string>

#include "platform/runtime/plat_string.h"

// The low 32 bits of a 64-bit result, read as a signed number.
constexpr int32_t CutToEventNumber(int64_t value) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

constexpr int32_t EventAdd(int32_t a, int32_t b) { return CutToEventNumber(int64_t{a} + int64_t{b}); }
constexpr int32_t EventSub(int32_t a, int32_t b) { return CutToEventNumber(int64_t{a} - int64_t{b}); }
// The full product fits 64 bits; its low 32 bits are kept.
constexpr int32_t EventMul(int32_t a, int32_t b) { return CutToEventNumber(int64_t{a} * int64_t{b}); }

// Truncates toward 0; INT_MIN / -1 gives INT_MIN (the cut of 2147483648).
// Callers refuse a divisor of 0 before dividing; given one, a is returned.
constexpr int32_t EventDiv(int32_t a, int32_t b) {
  if (b == 0) return a;
  return CutToEventNumber(int64_t{a} / int64_t{b});
}

// The size of a number as unsigned, so that INT_MIN has one (2147483648).
constexpr uint32_t EventMagnitude(int32_t value) {
  const uint32_t bits = static_cast<uint32_t>(value);
  return value < 0 ? 0u - bits : bits;
}

// Decimal digits of the magnitude, with a leading "-" when negative.
inline std::string FormatEventNumber(int32_t value) {
  char digits[12];
  PlatFormatUnsigned(digits, EventMagnitude(value));
  std::string text;
  if (value < 0) text.push_back('-');
  text += digits;
  return text;
}
