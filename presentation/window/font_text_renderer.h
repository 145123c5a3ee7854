#pragma once
// The host's text renderer for the menu strip, drawing with one of the
// engine's bitmap fonts, so that menus and game text share one look.
#include <map>
#include <memory>
#include <string_view>

#include "host/host_text_renderer.h"
#include "presentation/graphics/bitmap_font.h"

class FontTextRenderer final : public host::TextRenderer {
 public:
  // Renders the default face at the size, plain.
  explicit FontTextRenderer(int32_t size);
  host::TextSize Measure(std::string_view text) override;
  void Draw(std::string_view text, uint32_t colour, const host::BgrSurface& surface, int32_t x,
            int32_t y) override;
  host::TextSize MeasureAtScale(std::string_view text, int32_t scale) override;
  bool DrawAtScale(std::string_view text, uint32_t colour, const host::BgrSurface& surface, int32_t x, int32_t y,
                   int32_t scale) override;
  host::TextSize MeasureCharacter(uint32_t codePoint) override;
  void DrawCharacter(uint32_t codePoint, uint32_t colour, const host::BgrSurface& surface, int32_t x,
                     int32_t y) override;

 private:
  // The face at the size times the scale, made on first use.
  BitmapFont& FontAt(int32_t scale);
  // A character outside Windows-1252, rendered once; null when no face has it.
  const CharacterImage* Character(uint32_t codePoint);

  int32_t size_;
  std::map<int32_t, std::unique_ptr<BitmapFont>> fonts_;
  std::map<uint32_t, std::unique_ptr<CharacterImage>> characters;
};

// Registers the engine's menu font with the host (made once, on first use).
void InstallMenuTextRenderer();
