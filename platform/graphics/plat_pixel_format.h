#pragma once
// The pixel formats the offscreen worlds understand: for each code the bytes
// per pixel and, per channel (alpha, red, green, blue), its size in bits, its
// shift in the pixel value, its mask and the scale that widens it to 8 bits.
#include <cstdint>

#include "platform/graphics/plat_color_table.h"

enum PlatChannel : int { kPlatChannelAlpha = 0, kPlatChannelRed = 1, kPlatChannelGreen = 2, kPlatChannelBlue = 3 };

// Fills the four-entry arrays (any may be null) and returns the bytes per
// pixel, or -1 for a code the library does not understand.
int32_t PlatDecodePixelFormat(PlatPixelFormat format, uint8_t sizes[4], uint8_t shifts[4], uint8_t masks[4],
                              uint16_t scales[4]);

// The nibble code of four channel sizes: alpha << 12 | red << 8 | green << 4 | blue.
inline uint32_t PlatChannelNibbleCode(const uint8_t sizes[4]) {
  return uint32_t(sizes[0]) << 12 | uint32_t(sizes[1]) << 8 | uint32_t(sizes[2]) << 4 | uint32_t(sizes[3]);
}

// Widens a channel of a pixel value to 8 bits: ((value >> shift) & mask) x scale >> 8.
inline uint32_t PlatWidenChannel(uint32_t value, uint8_t shift, uint8_t mask, uint16_t scale) {
  const uint32_t raw = shift >= 32 ? 0 : (value >> shift) & mask;
  return (raw * scale) >> 8;
}

// The largest picture the layer makes: 16384 pixels on a side and 64 Mpixels.
inline constexpr int64_t kPlatMaxPictureSide = 16384;
inline constexpr int64_t kPlatMaxPicturePixels = int64_t(64) * 1024 * 1024;

// Whether a width and height make a picture the layer will allocate.
inline bool PlatPictureSizeAllowed(int64_t width, int64_t height) {
  return width >= 1 && height >= 1 && width <= kPlatMaxPictureSide && height <= kPlatMaxPictureSide &&
         width * height <= kPlatMaxPicturePixels;
}

// Row bytes of a row of width pixels of bits each, padded to 4 bytes.
inline uint32_t PlatPaddedRowBytes(int64_t width, uint32_t bitsPerPixel) {
  return uint32_t(((width * bitsPerPixel + 31) / 32) * 4);
}
