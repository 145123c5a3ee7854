/*
 * Finds a pixel format code in a fixed table and expands its row into per-channel arrays, deriving
 * masks and scales from the channel sizes.
 */
#include "platform/graphics/plat_pixel_format.h"

namespace {

// Sizes and shifts are in the order alpha, red, green, blue; a size of 0 marks an absent channel.
struct FormatRow {
  PlatPixelFormat code;
  int32_t bytes;
  uint8_t sizes[4];
  uint8_t shifts[4];
};

constexpr FormatRow kFormats[] = {
    {8, 1, {8, 8, 8, 8}, {0, 8, 16, 24}},
    {15, 2, {0, 5, 5, 5}, {15, 10, 5, 0}},
    {16, 2, {0, 5, 6, 5}, {16, 11, 5, 0}},
    {24, 3, {0, 8, 8, 8}, {24, 16, 8, 0}},
    {32, 4, {0, 8, 8, 8}, {24, 16, 8, 0}},
    {0x555, 2, {0, 5, 5, 5}, {15, 10, 5, 0}},
    {0x565, 2, {0, 5, 6, 5}, {16, 11, 5, 0}},
    {0x1555, 2, {1, 5, 5, 5}, {15, 10, 5, 0}},
    {0x4444, 2, {4, 4, 4, 4}, {12, 8, 4, 0}},
    {0x888, 3, {0, 8, 8, 8}, {24, 16, 8, 0}},
    {0x8888, 4, {8, 8, 8, 8}, {24, 16, 8, 0}},
    {0x80004444, 2, {4, 4, 4, 4}, {0, 12, 8, 4}},
    {0x80008888, 4, {8, 8, 8, 8}, {24, 0, 8, 16}},
};

}  // namespace

int32_t PlatDecodePixelFormat(PlatPixelFormat format, uint8_t sizes[4], uint8_t shifts[4], uint8_t masks[4],
                              uint16_t scales[4]) {
  for (const FormatRow& row : kFormats) {
    if (row.code != format) continue;
    for (int c = 0; c < 4; ++c) {
      const uint8_t n = row.sizes[c];
      if (sizes) sizes[c] = n;
      if (shifts) shifts[c] = row.shifts[c];
      if (masks) masks[c] = uint8_t((1u << n) - 1u);
      // A 5-bit channel gets 65535 / 31 = 2114, so a full 31 widens to 31 x 2114 >> 8 = 255. An
      // absent channel would divide by zero, hence its 0.
      if (scales) scales[c] = n == 0 ? 0 : uint16_t(65535u / ((1u << n) - 1u));
    }
    return row.bytes;
  }
  return -1;
}
