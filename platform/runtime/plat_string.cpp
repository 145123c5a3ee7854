/*
 * Small string helpers: bounded copy and append, comparison, searching, and conversion to and from
 * decimal. They test no pointer for null, and sizes are the destination's whole capacity including
 * the NUL. Appending rests on the bounded copy, and upper-casing follows the same loop through a
 * table.
 */
#include "platform/runtime/plat_string.h"

#include <array>

size_t PlatStringLength(const char* text) {
  size_t length = 0;
  while (text[length] != '\0') ++length;
  return length;
}

// Size 4 with "hello" stores "hel" and a NUL; size 0 leaves the destination untouched.
char* PlatCopyStringBounded(char* destination, const char* source, size_t size) {
  if (size == 0) return destination;
  size_t i = 0;
  for (; i + 1 < size && source[i] != '\0'; ++i) destination[i] = source[i];
  destination[i] = '\0';
  return destination;
}

char* PlatAppendStringBounded(char* destination, const char* source, size_t size) {
  size_t length = 0;
  while (length < size && destination[length] != '\0') ++length;
  // No NUL within size means there is no room, so nothing changes. "ab" plus "cdef" with size 5
  // gives "abcd".
  if (length >= size) return destination;
  PlatCopyStringBounded(destination + length, source, size - length);
  return destination;
}

int PlatCompareStrings(const char* a, const char* b) {
  for (size_t i = 0;; ++i) {
    // Comparing as unsigned puts bytes above 0x7F after ASCII on every platform.
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    if (x != y) return x > y ? 1 : -1;
    if (x == 0) return 0;
  }
}

const char* PlatFindSubstring(const char* text, const char* pattern) {
  // An empty pattern finds nothing, unlike strstr, which returns the text.
  if (pattern[0] == '\0') return nullptr;
  for (const char* at = text; *at != '\0'; ++at) {
    size_t i = 0;
    while (pattern[i] != '\0' && at[i] == pattern[i]) ++i;
    if (pattern[i] == '\0') return at;
  }
  return nullptr;
}

const char* PlatFindFirstOf(const char* text, const char* set) {
  for (const char* at = text; *at != '\0'; ++at) {
    for (const char* s = set; *s != '\0'; ++s) {
      if (*s == *at) return at;
    }
  }
  return nullptr;
}

// The buffer needs 11 bytes: ten digits for 4294967295 and the NUL.
char* PlatFormatUnsigned(char* buffer, uint32_t value) {
  char digits[10];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (int i = 0; i < count; ++i) buffer[i] = digits[count - 1 - i];
  buffer[count] = '\0';
  return buffer;
}

// Stops at the first non-digit, so "12ab" gives 12 and "-5" gives 0. Large values wrap:
// "4294967296" gives 0.
uint32_t PlatParseUnsigned(const char* text) {
  uint32_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) value = value * 10u + static_cast<uint32_t>(*text - '0');
  return value;
}

namespace {

const std::array<char, 256>& UpperTable() {
  // Built on first use; a function-local static is thread-safe to initialise.
  static const std::array<char, 256> table = [] {
    std::array<char, 256> t{};
    for (int c = 0; c < 256; ++c) {
      // Only a to z change, whatever the locale.
      t[c] = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    return t;
  }();
  return table;
}

}  // namespace

char* PlatCopyStringUpper(char* destination, const char* source, size_t size) {
  if (size == 0) return destination;
  const auto& table = UpperTable();
  size_t i = 0;
  for (; i + 1 < size && source[i] != '\0'; ++i) {
    // The cast keeps bytes above 0x7F from becoming negative indexes where char is signed.
    destination[i] = table[static_cast<unsigned char>(source[i])];
  }
  destination[i] = '\0';
  return destination;
}
