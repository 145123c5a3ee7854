#pragma once
// Colours and colour tables of the platform's graphics, and the pixel-format
// code that every offscreen world is made in.
#include <cstdint>

// A pixel-format code: 8 (indexed), 15, 16, 24, 32, or a nibble code of the
// channel sizes (alpha, red, green, blue) such as 0x565 or 0x8888; the top bit
// selects the other channel order (0x80004444, 0x80008888).
using PlatPixelFormat = uint32_t;

// One colour-table entry. Read as a little-endian u32 it holds alpha in bits 0
// to 7, red 8 to 15, green 16 to 23 and blue 24 to 31.
struct PlatColor {
  uint8_t alpha;  // 255 opaque, 0 transparent
  uint8_t red;
  uint8_t green;
  uint8_t blue;
};

struct PlatColorTable {
  uint32_t count;  // entries in use
  PlatColor entries[256];
};

// Reads a colour-table entry the way the converters read an indexed pixel.
inline uint32_t PlatColorValue(const PlatColor& color) {
  return uint32_t(color.alpha) | uint32_t(color.red) << 8 | uint32_t(color.green) << 16 |
         uint32_t(color.blue) << 24;
}
