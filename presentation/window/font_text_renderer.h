#pragma once
// The host's text renderer for the menu strip, drawing with one of the
// engine's bitmap fonts, so that menus and game text share one look.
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

 private:
  BitmapFont font;
};

// Registers the engine's menu font with the host (made once, on first use).
void InstallMenuTextRenderer();
