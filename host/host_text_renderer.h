#pragma once
// The hook through which the host draws text (menu titles and items) with the
// engine's own fonts, so that the host owns no font engine of its own.
#include <cstdint>
#include <string_view>

#include "host/host_types.h"

namespace host {

// A region of a 24-bit picture: bytes blue, green, red; rows of rowBytes bytes.
struct BgrSurface {
  uint8_t* pixels = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  int32_t rowBytes = 0;
};

struct TextSize {
  int32_t width = 0;
  int32_t height = 0;
};

class TextRenderer {
 public:
  virtual ~TextRenderer() = default;
  // The size of a line of Windows-1252 text.
  virtual TextSize Measure(std::string_view text) = 0;
  // Draws the text with its top-left corner at (x, y) in the colour (0xRRGGBB),
  // clipped to the surface.
  virtual void Draw(std::string_view text, uint32_t colour, const BgrSurface& surface, int32_t x,
                    int32_t y) = 0;
  // The same with the font at `scale` times its size, its glyphs made at that
  // size, so that letters apart at 1x stay apart in an enlarged window. A
  // renderer that cannot make them returns false from DrawAtScale and draws
  // nothing; the caller then enlarges the 1x text.
  virtual TextSize MeasureAtScale(std::string_view text, int32_t scale) {
    const TextSize one = Measure(text);
    return {one.width * scale, one.height * scale};
  }
  virtual bool DrawAtScale(std::string_view /*text*/, uint32_t /*colour*/, const BgrSurface& /*surface*/,
                           int32_t /*x*/, int32_t /*y*/, int32_t /*scale*/) {
    return false;
  }
  // One Unicode character that Windows-1252 does not hold (a file's name in
  // another script): its size, width 0 when the renderer has no glyph for
  // it, and its drawing as Draw does.
  virtual TextSize MeasureCharacter(uint32_t /*codePoint*/) { return {}; }
  virtual void DrawCharacter(uint32_t /*codePoint*/, uint32_t /*colour*/, const BgrSurface& /*surface*/,
                             int32_t /*x*/, int32_t /*y*/) {}
};

// Registers the renderer (null to remove); the caller keeps it alive while set.
// Without one, menus draw each character as a small box.
void SetTextRenderer(TextRenderer* renderer);
TextRenderer* GetTextRenderer();

}  // namespace host
