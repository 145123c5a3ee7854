#pragma once
// Small pictures for the scene tests, pixel reads of the back buffer, and the
// full redraw an incremental frame is compared with.
#include <cstdint>
#include <memory>
#include <vector>

#include "presentation/graphics/blitter.h"
#include "presentation/graphics/pixel_buffer.h"
#include "presentation/graphics/pixel_ops.h"
#include "presentation/graphics/region.h"
#include "presentation/graphics/scene.h"

namespace scene_test {

inline std::unique_ptr<PixelBuffer> SolidPicture(int32_t w, int32_t h, uint32_t format, PixelColor c) {
  auto p = std::make_unique<PixelBuffer>();
  p->Allocate(w, h, format);
  FillPixelRect(*p, IntRect{0, 0, w, h}, c);
  return p;
}

// A picture whose pixels vary with position, so that a misplaced copy shows.
// Keyed pictures get white holes; alpha pictures get alpha 0 holes.
inline std::unique_ptr<PixelBuffer> PatternPicture(int32_t w, int32_t h, uint32_t format, uint32_t seed) {
  auto p = std::make_unique<PixelBuffer>();
  p->Allocate(w, h, format);
  const uint32_t bpp = format & 7;
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* px = p->GetPixels() + static_cast<size_t>(y) * p->rowBytes + static_cast<size_t>(x) * bpp;
      const uint32_t v = (static_cast<uint32_t>(x) * 37u + static_cast<uint32_t>(y) * 91u + seed * 53u) & 0xFFu;
      const bool hole = ((x * 7 + y * 3 + static_cast<int32_t>(seed)) % 5) == 0;
      px[0] = static_cast<uint8_t>(v);
      px[1] = static_cast<uint8_t>(v ^ 0x5A);
      px[2] = static_cast<uint8_t>(seed * 29u);
      if ((format & kPixelFormatKey) != 0 && bpp == 3 && hole) px[0] = px[1] = px[2] = 255;
      if (bpp == 4) px[3] = ((format & kPixelFormatAlpha) != 0 && hole) ? 0 : 255;
    }
  }
  return p;
}

inline std::vector<uint8_t> PixelsOf(const PixelBuffer& b) {
  const uint8_t* p = b.GetPixels();
  return std::vector<uint8_t>(p, p + static_cast<size_t>(b.rowBytes) * b.height);
}

// The back buffer as a redraw of the whole scene from nothing paints it: what
// every incremental frame must equal.
inline std::vector<uint8_t> FullRedrawPixels(Scene& scene, Region* shown) {
  scene.ClearBackBuffer();
  scene.Render(shown);
  return PixelsOf(*scene.GetBackBuffer());
}

inline PixelColor PixelAt(const PixelBuffer& b, int32_t x, int32_t y) {
  PixelColor c;
  ReadPixelValue(c, b, x, y);
  return c;
}

}  // namespace scene_test
