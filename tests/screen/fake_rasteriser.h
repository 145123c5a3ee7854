#pragma once
// A rasteriser with fixed metrics for the font and text tests: every
// character is a filled box of its B width and the cell's height.
#include <map>
#include <string>
#include <vector>

#include "presentation/graphics/bitmap_font.h"

namespace screentest {

struct FakeRasteriserSetup {
  int32_t height = 14;
  int32_t maxWidth = 10;
  GlyphWidths standard{0, 5, 1};
  std::map<uint8_t, GlyphWidths> widths;
  std::vector<std::string> refusedFaces;
  // What the fonts asked for.
  std::vector<std::string> createdFaces;
  std::vector<uint32_t> openedStyles;
};

// The setup the next fonts use; installs the fake as the rasteriser.
FakeRasteriserSetup& UseFakeRasteriser();
// Back to FreeType.
void UseRealRasteriser();

}  // namespace screentest
