#pragma once
// A plain scalar reference of the pixel rules, written from the rules
// themselves (divisions, not tables or shortcuts), that the blitter's routines
// are checked against.
#include <cstdint>
#include <vector>

#include "presentation/graphics/pixel_buffer.h"

namespace pixeltest {

inline uint32_t Product(uint32_t a, uint32_t b) { return a * b / 255; }
inline uint32_t Expand5(uint32_t i) { return i * 255 / 31; }
inline uint32_t Expand6(uint32_t i) { return i * 255 / 63; }
inline uint16_t Pack(uint32_t r, uint32_t g, uint32_t b) {
  return static_cast<uint16_t>(((r << 8) & 0xF800) | ((g << 3) & 0x07E0) | (b >> 3));
}

// A pixel of any size as its bytes (2, 3 or 4 of them used).
struct Px {
  uint8_t b[4] = {0, 0, 0, 0};
  bool operator==(const Px&) const = default;
};

inline Px From16(uint16_t v) { return Px{{static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), 0, 0}}; }
inline uint16_t To16(const Px& p) { return static_cast<uint16_t>(p.b[0] | (p.b[1] << 8)); }
inline Px Bgr(uint8_t b, uint8_t g, uint8_t r) { return Px{{b, g, r, 0}}; }
inline Px Bgra(uint8_t b, uint8_t g, uint8_t r, uint8_t a) { return Px{{b, g, r, a}}; }

enum class Class { kPlain, kKeyed, kAlpha };

// The class a source format selects.
inline Class ClassOf(uint32_t sourceFormat) {
  const uint32_t bytes = sourceFormat & 7;
  const bool alpha = (sourceFormat & 0x10) != 0;
  const bool key = (sourceFormat & 0x20) != 0;
  if (bytes == 4 && alpha) return Class::kAlpha;
  if (key && !alpha) return Class::kKeyed;
  return Class::kPlain;
}

// Blue, green, red, alpha of a pixel of the size (alpha 255 for 2 and 3 bytes).
inline void Channels(uint32_t bytes, const Px& p, uint32_t out[4]) {
  if (bytes == 2) {
    const uint16_t v = To16(p);
    out[0] = Expand5(v & 31);
    out[1] = Expand6((v >> 5) & 63);
    out[2] = Expand5(v >> 11);
    out[3] = 255;
  } else {
    out[0] = p.b[0];
    out[1] = p.b[1];
    out[2] = p.b[2];
    out[3] = bytes == 4 ? p.b[3] : 255;
  }
}

inline Px Store(uint32_t bytes, const uint32_t c[4], uint32_t alpha) {
  if (bytes == 2) return From16(Pack(c[2], c[1], c[0]));
  Px p = Bgra(static_cast<uint8_t>(c[0]), static_cast<uint8_t>(c[1]), static_cast<uint8_t>(c[2]), 0);
  if (bytes == 4) p.b[3] = static_cast<uint8_t>(alpha);
  return p;
}

// The destination pixel after a copy of s over d.
inline Px CopyPixel(uint32_t destBytes, uint32_t sourceBytes, Class cls, const Px& s, const Px& d) {
  uint32_t sc[4];
  Channels(sourceBytes, s, sc);
  if (cls == Class::kKeyed) {
    bool skip = false;
    if (sourceBytes == 2) {
      const uint16_t v = To16(s);
      skip = destBytes == 2 ? v == 0xFFFF : (v & 0x7FFF) == 0x7FFF;
    } else if (sourceBytes == 3) {
      skip = s.b[0] == 255 && s.b[1] == 255 && s.b[2] == 255;
    } else {
      skip = s.b[3] == 0;
    }
    if (skip) return d;
  }
  if (cls == Class::kAlpha) {
    const uint32_t a = s.b[3];
    if (a == 0) return d;
    if (a != 255) {
      uint32_t dc[4];
      Channels(destBytes, d, dc);
      uint32_t out[4];
      for (int i = 0; i < 3; ++i) out[i] = Product(a, sc[i]) + Product(255 - a, dc[i]);
      return Store(destBytes, out, 255);
    }
  }
  if (destBytes == 2 && sourceBytes == 2) return s;
  return Store(destBytes, sc, sc[3]);
}

// Reads and writes pixels of a buffer.
inline Px Get(const PixelBuffer& b, int x, int y) {
  const uint32_t n = b.format & 7;
  const uint8_t* p = b.pixels + y * b.rowBytes + x * n;
  Px out;
  for (uint32_t i = 0; i < n; ++i) out.b[i] = p[i];
  return out;
}
inline void Put(PixelBuffer& b, int x, int y, const Px& v) {
  const uint32_t n = b.format & 7;
  uint8_t* p = b.pixels + y * b.rowBytes + x * n;
  for (uint32_t i = 0; i < n; ++i) p[i] = v.b[i];
}

// Representative pixels of each size: transparent values, near-transparent
// values, opaque colours and, for 4 bytes, a spread of alphas.
inline const std::vector<Px>& Samples(uint32_t bytes) {
  static const std::vector<Px> two = {From16(0xFFFF), From16(0x7FFF), From16(0xFFFE), From16(0xFBDE),
                                      From16(0x0000), From16(0x07E0), From16(0xF800), From16(0x001F),
                                      From16(0x1234), From16(0x8000), From16(0xA5C3)};
  static const std::vector<Px> three = {Bgr(255, 255, 255), Bgr(254, 254, 254), Bgr(255, 255, 254),
                                        Bgr(0, 0, 0),       Bgr(10, 200, 30),   Bgr(255, 0, 0),
                                        Bgr(1, 128, 255)};
  static const std::vector<Px> four = {
      Bgra(255, 255, 255, 0),   Bgra(255, 255, 255, 255), Bgra(10, 20, 30, 0),   Bgra(255, 0, 100, 1),
      Bgra(0, 255, 100, 127),   Bgra(255, 0, 100, 128),   Bgra(37, 99, 250, 254), Bgra(200, 100, 0, 255),
      Bgra(0, 0, 0, 128),       Bgra(100, 100, 100, 128), Bgra(254, 254, 254, 255)};
  return bytes == 2 ? two : bytes == 3 ? three : four;
}

}  // namespace pixeltest
