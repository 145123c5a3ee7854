// Menu text drawn with a bitmap font's glyphs in the colour the host asks for.
#include "presentation/window/font_text_renderer.h"

#include <algorithm>

namespace {

// The largest scale a font is made at: beyond it the text is enlarged.
constexpr int32_t kMaxScale = 16;

// Adds up glyph widths in 64 bits and caps the sum, so a very long text cannot overflow. A
// character without a glyph adds no width, and an empty text still has the height of a cell.
host::TextSize MeasureWith(const BitmapFont& font, std::string_view text) {
  int64_t width = 0;
  for (const char ch : text) {
    if (const PixelBuffer* g = font.GetWindowsGlyph(static_cast<uint8_t>(ch))) width += g->width;
  }
  return {static_cast<int32_t>(std::min<int64_t>(width, INT32_MAX)), font.GetCellHeight()};
}

void DrawWith(const BitmapFont& font, std::string_view text, uint32_t colour, const host::BgrSurface& s, int32_t x,
              int32_t y) {
  if (!s.pixels || s.width <= 0 || s.height <= 0) return;
  // The lowest byte of the colour goes first in memory: 0x112233 is written as 33, 22, 11.
  const uint8_t bgr[3] = {static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8),
                          static_cast<uint8_t>(colour >> 16)};
  int64_t penX = x;
  for (const char ch : text) {
    const PixelBuffer* g = font.GetWindowsGlyph(static_cast<uint8_t>(ch));
    // Neither draws nor moves the pen, in step with MeasureWith, so measured and drawn widths
    // agree. A glyph that has a width but no pixels does move it.
    if (!g) continue;
    if (g->pixels) {
      for (int32_t gy = 0; gy < g->height; ++gy) {
        // Clipping works on 64-bit positions, so a text placed near the ends of the 32-bit range
        // is cut off instead of wrapping into view.
        const int64_t sy = int64_t{y} + gy;
        if (sy < 0 || sy >= s.height) continue;
        const uint8_t* src = g->pixels + static_cast<size_t>(gy) * g->rowBytes;
        uint8_t* dst = s.pixels + static_cast<size_t>(sy) * static_cast<size_t>(s.rowBytes);
        for (int32_t gx = 0; gx < g->width; ++gx) {
          const int64_t sx = penX + gx;
          // Alpha only masks: a pixel with alpha 0 is left alone, and any other value writes the
          // full colour without blending.
          if (sx < 0 || sx >= s.width || src[gx * 4 + 3] == 0) continue;
          std::copy(bgr, bgr + 3, dst + sx * 3);
        }
      }
    }
    penX += g->width;
  }
}

}  // namespace

FontTextRenderer::FontTextRenderer(int32_t size) : size_(size) { FontAt(1); }

// Keeps one font per scale, and the reference into the map means that the new font is stored as it
// is made. Entries are not removed, so a returned font stays valid as long as the renderer. Size
// 12 at scale 3 is built at size 36 instead of being enlarged from 12.
BitmapFont& FontTextRenderer::FontAt(int32_t scale) {
  std::unique_ptr<BitmapFont>& font = fonts_[scale];
  if (!font) {
    font = std::make_unique<BitmapFont>();
    font->SetColor({0, 0, 0, 255});
    font->SetSize(size_ * scale);
    font->SetStyle(0);
    font->SetFace("");
    font->BuildGlyphs();
  }
  return *font;
}

host::TextSize FontTextRenderer::Measure(std::string_view text) { return MeasureWith(FontAt(1), text); }

void FontTextRenderer::Draw(std::string_view text, uint32_t colour, const host::BgrSurface& s, int32_t x, int32_t y) {
  DrawWith(FontAt(1), text, colour, s, x, y);
}

host::TextSize FontTextRenderer::MeasureAtScale(std::string_view text, int32_t scale) {
  // Outside 1 to kMaxScale no font is built; the base class measures, and DrawAtScale returns
  // false without drawing.
  if (scale < 1 || scale > kMaxScale) return TextRenderer::MeasureAtScale(text, scale);
  return MeasureWith(FontAt(scale), text);
}

bool FontTextRenderer::DrawAtScale(std::string_view text, uint32_t colour, const host::BgrSurface& s, int32_t x,
                                   int32_t y, int32_t scale) {
  if (scale < 1 || scale > kMaxScale) return false;
  DrawWith(FontAt(scale), text, colour, s, x, y);
  return true;
}

const CharacterImage* FontTextRenderer::Character(uint32_t codePoint) {
  auto it = characters.find(codePoint);
  if (it == characters.end()) {
    auto image = std::make_unique<CharacterImage>();
    // A failure is stored as a null image, so a character that cannot be rendered is tried once
    // and not on each draw.
    if (!RenderCharacter(codePoint, FontAt(1).GetCellHeight(), *image)) image.reset();
    it = characters.emplace(codePoint, std::move(image)).first;
  }
  return it->second.get();
}

host::TextSize FontTextRenderer::MeasureCharacter(uint32_t codePoint) {
  const CharacterImage* image = Character(codePoint);
  return image != nullptr ? host::TextSize{image->advance, FontAt(1).GetCellHeight()} : host::TextSize{};
}

void FontTextRenderer::DrawCharacter(uint32_t codePoint, uint32_t colour, const host::BgrSurface& s, int32_t x,
                                     int32_t y) {
  const CharacterImage* image = Character(codePoint);
  if (image == nullptr || !s.pixels) return;
  const uint8_t bgr[3] = {static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8),
                          static_cast<uint8_t>(colour >> 16)};
  for (int32_t gy = 0; gy < image->bits.height; ++gy) {
    const int64_t sy = int64_t{y} + image->top + gy;
    if (sy < 0 || sy >= s.height) continue;
    uint8_t* dst = s.pixels + static_cast<size_t>(sy) * static_cast<size_t>(s.rowBytes);
    for (int32_t gx = 0; gx < image->bits.width; ++gx) {
      // The image carries its own offset from the pen: x = 10 with left = 1 puts its column 2 at
      // 13.
      const int64_t sx = int64_t{x} + image->left + gx;
      if (sx < 0 || sx >= s.width || !image->bits.Get(gx, gy)) continue;
      std::copy(bgr, bgr + 3, dst + sx * 3);
    }
  }
}

void InstallMenuTextRenderer() {
  // The host is handed a bare pointer, so the renderer is kept in a static. Later calls, one for
  // each window created, register the same object and keep its fonts.
  static std::unique_ptr<FontTextRenderer> renderer;
  if (!renderer) renderer = std::make_unique<FontTextRenderer>(12);
  host::SetTextRenderer(renderer.get());
}
