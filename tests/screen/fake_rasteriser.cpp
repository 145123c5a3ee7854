/*
 * Glyph rasteriser for the tests that fills plain boxes; every instance reads its metrics from one
 * shared setup and logs the faces and styles requested there, so a test steers it and reads the
 * log through the reference UseFakeRasteriser returns.
 */
#include "tests/screen/fake_rasteriser.h"

#include <algorithm>

namespace screentest {
namespace {

FakeRasteriserSetup gSetup;

class FakeRasteriser final : public GlyphRasteriser {
 public:
  bool CanCreate(const std::string& face, int32_t) override {
    gSetup.createdFaces.push_back(face);
    return std::find(gSetup.refusedFaces.begin(), gSetup.refusedFaces.end(), face) == gSetup.refusedFaces.end();
  }
  bool Open(const std::string&, int32_t, uint32_t style) override {
    gSetup.openedStyles.push_back(style);
    return true;
  }
  int32_t CharacterHeight() override { return gSetup.height; }
  int32_t MaxCharacterWidth() override { return gSetup.maxWidth; }
  GlyphWidths Widths(uint8_t code) override {
    auto it = gSetup.widths.find(code);
    return it == gSetup.widths.end() ? gSetup.standard : it->second;
  }
  void Draw(uint8_t code, int32_t x, int32_t y, MonoBitmap& bitmap, const IntRect& clip) override {
    const GlyphWidths w = Widths(code);
    for (int32_t py = y; py < y + gSetup.height; ++py) {
      // Right() and Bottom() are exclusive. With a 0 and b 5, a glyph at x 10 fills columns 10 to
      // 14.
      for (int32_t px = x + w.a; px < x + w.a + w.b; ++px) {
        if (px >= clip.x && px < clip.Right() && py >= clip.y && py < clip.Bottom()) bitmap.Set(px, py);
      }
    }
  }
};

std::unique_ptr<GlyphRasteriser> MakeFake() { return std::make_unique<FakeRasteriser>(); }

}  // namespace

FakeRasteriserSetup& UseFakeRasteriser() {
  // Assigning a fresh setup drops the previous test's metrics, refusals and logs; the object stays
  // the same, so earlier references remain valid.
  gSetup = FakeRasteriserSetup{};
  SetGlyphRasteriserFactory(&MakeFake);
  return gSetup;
}

void UseRealRasteriser() { SetGlyphRasteriserFactory(nullptr); }

}  // namespace screentest
