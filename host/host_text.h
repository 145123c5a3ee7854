#pragma once
// Conversions between the engine's single-byte Windows-1252 text and the UTF-8
// the desktop speaks.
#include <cstdint>
#include <string>
#include <string_view>

namespace host {

std::string Windows1252ToUtf8(std::string_view text);
// The Windows-1252 byte of a Unicode character; false when it has none.
bool CodePointToWindows1252(uint32_t codePoint, uint8_t& out);
// Each character of UTF-8 text that Windows-1252 can hold, in order; others
// (and malformed bytes) are dropped.
std::string Utf8ToWindows1252(std::string_view text);
// The character of UTF-8 text at i, i moved past it; a byte that starts no
// well-formed character gives U+FFFD and i moves past that byte only.
uint32_t NextUtf8(std::string_view text, size_t& i);

}  // namespace host
