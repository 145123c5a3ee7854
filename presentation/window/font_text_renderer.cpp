// Menu text drawn with a bitmap font's glyphs in the colour the host asks for.
#include "presentation/window/font_text_renderer.h"

#include <algorithm>

FontTextRenderer::FontTextRenderer(int32_t size) {
  font.SetColor({0, 0, 0, 255});
  font.SetSize(size);
  font.SetStyle(0);
  font.SetFace("");
  font.BuildGlyphs();
}

host::TextSize FontTextRenderer::Measure(std::string_view text) {
  int64_t width = 0;
  for (const char ch : text) {
    if (const PixelBuffer* g = font.GetWindowsGlyph(static_cast<uint8_t>(ch))) width += g->width;
  }
  return {static_cast<int32_t>(std::min<int64_t>(width, INT32_MAX)), font.GetCellHeight()};
}

void FontTextRenderer::Draw(std::string_view text, uint32_t colour, const host::BgrSurface& s, int32_t x,
                            int32_t y) {
  if (!s.pixels || s.width <= 0 || s.height <= 0) return;
  const uint8_t bgr[3] = {static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8),
                          static_cast<uint8_t>(colour >> 16)};
  int64_t penX = x;
  for (const char ch : text) {
    const PixelBuffer* g = font.GetWindowsGlyph(static_cast<uint8_t>(ch));
    if (!g) continue;
    if (g->pixels) {
      for (int32_t gy = 0; gy < g->height; ++gy) {
        const int64_t sy = int64_t{y} + gy;
        if (sy < 0 || sy >= s.height) continue;
        const uint8_t* src = g->pixels + static_cast<size_t>(gy) * g->rowBytes;
        uint8_t* dst = s.pixels + static_cast<size_t>(sy) * static_cast<size_t>(s.rowBytes);
        for (int32_t gx = 0; gx < g->width; ++gx) {
          const int64_t sx = penX + gx;
          if (sx < 0 || sx >= s.width || src[gx * 4 + 3] == 0) continue;
          std::copy(bgr, bgr + 3, dst + sx * 3);
        }
      }
    }
    penX += g->width;
  }
}

void InstallMenuTextRenderer() {
  static std::unique_ptr<FontTextRenderer> renderer;
  if (!renderer) renderer = std::make_unique<FontTextRenderer>(12);
  host::SetTextRenderer(renderer.get());
}
