#pragma once
// The platform library's NUL-terminated single-byte strings. Bytes compare as
// unsigned values.
#include <cstddef>
#include <cstdint>

size_t PlatStringLength(const char* text);
// Copies at most size - 1 bytes and always terminates (size 0 writes nothing).
char* PlatCopyStringBounded(char* destination, const char* source, size_t size);
// Appends while the whole text stays within size bytes; a destination with no NUL
// within size bytes is left alone.
char* PlatAppendStringBounded(char* destination, const char* source, size_t size);
// 0 when equal, else 1 or -1 by the first differing byte; a prefix is smaller.
int PlatCompareStrings(const char* a, const char* b);
// The first occurrence of the pattern, or null; an empty pattern gives null.
const char* PlatFindSubstring(const char* text, const char* pattern);
// The first character of the text that is in the set, or null.
const char* PlatFindFirstOf(const char* text, const char* set);
inline char* PlatFindSubstring(char* text, const char* pattern) {
  return const_cast<char*>(PlatFindSubstring(static_cast<const char*>(text), pattern));
}
inline char* PlatFindFirstOf(char* text, const char* set) {
  return const_cast<char*>(PlatFindFirstOf(static_cast<const char*>(text), set));
}
// Writes the value in decimal and a NUL (at most 11 bytes).
char* PlatFormatUnsigned(char* buffer, uint32_t value);
// The decimal digits at the start of the text, modulo 2^32; no sign.
uint32_t PlatParseUnsigned(const char* text);
// As PlatCopyStringBounded, turning a to z into A to Z; source and destination
// may be the same text.
char* PlatCopyStringUpper(char* destination, const char* source, size_t size);
