#pragma once
// Four-character codes (file types and creators, archive magic, packing
// methods) held in 32 bits with the first character in the top byte.
#include <cstdint>

using PlatFourCharCode = uint32_t;

constexpr PlatFourCharCode PlatMakeFourCharCode(const char (&text)[5]) {
  return static_cast<PlatFourCharCode>(static_cast<uint8_t>(text[0])) << 24 |
         static_cast<PlatFourCharCode>(static_cast<uint8_t>(text[1])) << 16 |
         static_cast<PlatFourCharCode>(static_cast<uint8_t>(text[2])) << 8 |
         static_cast<PlatFourCharCode>(static_cast<uint8_t>(text[3]));
}
