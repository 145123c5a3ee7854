// A render leaves out the rows of a sprite that an opaque sprite above paints
// over. Only a plain copy that is really drawn may hide anything: each case
// repaints a small place from a back buffer filled with a colour no picture
// has, so a row left out wrongly shows, and the result is compared with the
// layers painted one after another without any of the render's shortcuts.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "presentation/graphics/blitter.h"
#include "presentation/graphics/scene.h"
#include "scene_pictures.h"

namespace {

using scene_test::PatternPicture;
using scene_test::PixelsOf;
using scene_test::SolidPicture;

constexpr int32_t kW = 96, kH = 64;
constexpr PixelColor kStale{255, 0, 255, 255};

// Every visible layer's sprites in drawing order, each clipped to its layer's
// rectangle and the screen (the scene does not scroll here).
std::vector<uint8_t> PaintedOneByOne(const Scene& scene) {
  const PixelBuffer& back = *scene.GetBackBuffer();
  PixelBuffer out;
  EXPECT_EQ(out.Allocate(back.width, back.height, back.format), kPixelStatusOk);
  out.ClearPixels();
  for (const auto& layer : scene.GetLayers()) {
    if (!layer->visible) continue;
    const IntPoint origin = layer->GetOrigin();
    IntRect clip{origin.x, origin.y, layer->rect.width, layer->rect.height};
    clip.ClipTo(IntRect{0, 0, back.width, back.height});
    for (const LayerSprite& sprite : layer->GetSprites()) {
      const PixelBuffer* picture = sprite.picture;
      if (picture == nullptr || picture->GetPixels() == nullptr) continue;
      IntRect r{origin.x + sprite.x, origin.y + sprite.y, picture->width, picture->height};
      r.ClipTo(clip);
      if (r.IsEmpty()) continue;
      const IntRect from{r.x - origin.x - sprite.x, r.y - origin.y - sprite.y, r.width, r.height};
      gPixelBlitTable[PixelBlitKey(out.format, picture->format)](out, PixelPoint{r.x, r.y}, *picture, from);
    }
  }
  return PixelsOf(out);
}

SpriteHandle Place(Layer& layer, const PixelBuffer& picture, int32_t x, int32_t y) {
  layer.SetSourcePicture(&picture);
  SpriteHandle h = kNoSprite;
  layer.AddSprite(&h, x, y);
  return h;
}

enum class Upper { kOpaque, kKeyed, kAlpha, kOpaqueHidden, kOpaqueWithoutPixels, kOpaqueOffsetLayer };

struct CoverCase {
  const char* name;
  Upper upper;
  IntRect upperPlace;  // in its layer
  IntRect repainted;   // the place filled with the stale colour and invalidated
};

TEST(SceneCover, OnlyDrawnOpaqueSpritesHideWhatLiesBelow) {
  const CoverCase cases[] = {
      {"opaque over the whole place", Upper::kOpaque, {20, 10, 30, 30}, {24, 14, 12, 12}},
      {"opaque over its top rows", Upper::kOpaque, {20, 10, 30, 30}, {24, 30, 12, 16}},
      {"opaque over its bottom rows", Upper::kOpaque, {20, 10, 30, 30}, {24, 2, 12, 16}},
      {"opaque over all but its last row", Upper::kOpaque, {20, 10, 30, 30}, {24, 20, 12, 21}},
      {"opaque over all but its first row", Upper::kOpaque, {20, 10, 30, 30}, {24, 9, 12, 20}},
      {"opaque over middle rows", Upper::kOpaque, {20, 20, 30, 6}, {24, 10, 12, 30}},
      {"opaque narrower than the place", Upper::kOpaque, {30, 10, 6, 30}, {24, 14, 20, 12}},
      {"keyed over the place", Upper::kKeyed, {20, 10, 30, 30}, {24, 14, 12, 12}},
      {"alpha over the place", Upper::kAlpha, {20, 10, 30, 30}, {24, 14, 12, 12}},
      {"opaque in a hidden layer", Upper::kOpaqueHidden, {20, 10, 30, 30}, {24, 14, 12, 12}},
      {"opaque picture without pixels", Upper::kOpaqueWithoutPixels, {20, 10, 30, 30}, {24, 14, 12, 12}},
      {"opaque in a layer moved aside", Upper::kOpaqueOffsetLayer, {20, 10, 30, 30}, {24, 14, 12, 12}},
  };
  for (const CoverCase& c : cases) {
    SCOPED_TRACE(c.name);
    Scene scene;
    ASSERT_EQ(scene.Create(kW, kH, 24, 0), 0);
    auto ground = PatternPicture(kW, kH, kPixelFormatOpaque24, 3);
    auto lower = PatternPicture(40, 44, kPixelFormatKeyed24, 5);
    auto glass = PatternPicture(40, 44, kPixelFormatAlpha32, 6);
    const uint32_t format = c.upper == Upper::kKeyed   ? kPixelFormatKeyed24
                            : c.upper == Upper::kAlpha ? kPixelFormatAlpha32
                                                       : kPixelFormatOpaque24;
    auto upper = PatternPicture(c.upperPlace.width, c.upperPlace.height, format, 8);
    Layer& world = *scene.GetLayer(scene.AddLayer(kLayerWorld));
    Place(world, *ground, 0, 0);
    Layer& sorted = *scene.GetLayer(scene.AddLayer(kLayerWorldSorted));
    Place(sorted, *lower, 10, 4);
    // A screen layer's translucent sprite is redrawn only where the region is
    // dirty (a world layer's would dirty its whole place in every render).
    Layer& screen = *scene.GetLayer(scene.AddLayer(kLayerScreen));
    Place(screen, *glass, 14, 8);
    Layer& top = *scene.GetLayer(c.upper == Upper::kOpaqueOffsetLayer
                                     ? scene.AddLayerWithRect(IntRect{40, 6, kW, kH}, kLayerScreen)
                                     : scene.AddLayer(kLayerScreen));
    Place(top, *upper, c.upperPlace.x, c.upperPlace.y);
    if (c.upper == Upper::kOpaqueHidden) top.visible = 0;
    if (c.upper == Upper::kOpaqueWithoutPixels) upper->Release();
    Region shown;
    scene.Render(&shown);
    ASSERT_EQ(PixelsOf(*scene.GetBackBuffer()), PaintedOneByOne(scene));

    FillPixelRect(*scene.GetBackBuffer(), c.repainted, kStale);
    world.InvalidateRect(c.repainted);
    scene.Render(&shown);
    EXPECT_EQ(PixelsOf(*scene.GetBackBuffer()), PaintedOneByOne(scene));
  }
}

// Two opaque sprites that together cover a lower one's rows hide it there,
// one from its top and one from its bottom, while the rows between them that
// neither covers are still painted.
TEST(SceneCover, CoversFromAboveAndBelowTogether) {
  for (const int32_t gap : {0, 3}) {
    SCOPED_TRACE(gap);
    Scene scene;
    ASSERT_EQ(scene.Create(kW, kH, 24, 0), 0);
    auto ground = PatternPicture(kW, kH, kPixelFormatOpaque24, 4);
    auto topHalf = PatternPicture(30, 20, kPixelFormatOpaque24, 9);
    auto bottomHalf = PatternPicture(30, 20, kPixelFormatOpaque24, 10);
    Layer& world = *scene.GetLayer(scene.AddLayer(kLayerWorld));
    Place(world, *ground, 0, 0);
    Layer& screen = *scene.GetLayer(scene.AddLayer(kLayerScreen));
    Place(screen, *topHalf, 10, 10);
    Place(screen, *bottomHalf, 10, 30 + gap);
    Region shown;
    scene.Render(&shown);
    const IntRect place{12, 12, 20, 36};
    FillPixelRect(*scene.GetBackBuffer(), place, kStale);
    world.InvalidateRect(place);
    scene.Render(&shown);
    EXPECT_EQ(PixelsOf(*scene.GetBackBuffer()), PaintedOneByOne(scene));
  }
}

}  // namespace
