#pragma once
// Small helpers that the blitter's routines share: unaligned 16-bit pixel
// access, the division by 255 without a division, and pixel addressing.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "presentation/graphics/blitter.h"
#include "presentation/graphics/pixel_buffer.h"

namespace blitter {

inline uint16_t Load16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

inline void Store16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }

// floor(x / 255) for every x up to 255 * 255, so a product-table entry
// P[a][b] is Div255(a * b).
inline uint32_t Div255(uint32_t x) { return (x + 1 + (x >> 8)) >> 8; }

// Whether the buffer's pixels can be addressed now.
inline bool HasPixels(const PixelBuffer& buffer) {
  return buffer.pixels != nullptr && (buffer.state & kPixelBufferLocked) != 0 && buffer.width > 0 &&
         buffer.height > 0;
}

// The address of pixel (x, y); the caller has checked that it lies inside.
inline uint8_t* PixelAddress(const PixelBuffer& buffer, int64_t x, int64_t y) {
  return buffer.pixels + static_cast<ptrdiff_t>(x) * (buffer.format & kPixelSizeMask) +
         static_cast<ptrdiff_t>(y) * static_cast<ptrdiff_t>(buffer.rowBytes);
}

}  // namespace blitter
