// The region a render presents: a frame's changes of world layers, kept to
// the view; with a screen layer redrawn in the same frame, kept to the
// screen and joined by that layer's sprites.
#include <gtest/gtest.h>

#include <vector>

#include "presentation/graphics/scene.h"
#include "scene_pictures.h"

namespace {

using scene_test::PatternPicture;

constexpr IntRect kView{8, 8, 24, 16};

SpriteHandle Place(Layer& layer, const PixelBuffer& picture, int32_t x, int32_t y) {
  layer.SetSourcePicture(&picture);
  SpriteHandle h = kNoSprite;
  layer.AddSprite(&h, x, y);
  return h;
}

struct PresentCase {
  const char* name;
  IntPoint from, to;  // the moved sprite's places in its world layer
  bool screenSprite;  // a sprite added to a screen layer in the same frame
  std::vector<IntRect> want;
};

TEST(ScenePresent, AFrameShowsItsChangesKeptToTheViewOrTheScreen) {
  const PresentCase cases[] = {
      {"inside the view", {2, 2}, {12, 6}, false, {{10, 10, 8, 8}, {20, 14, 8, 8}}},
      {"across the view's corner", {-4, -4}, {10, 4}, false, {{8, 8, 4, 4}, {18, 12, 8, 8}}},
      {"out past the view's right edge", {4, 2}, {20, 12}, false, {{12, 10, 8, 8}, {28, 20, 4, 4}}},
      {"wholly outside the view", {-20, -20}, {-12, -12}, false, {}},
      {"with a screen layer redrawn", {-4, -4}, {10, 4}, true, {{4, 4, 8, 8}, {18, 12, 8, 8}, {40, 0, 4, 4}}},
  };
  for (const PresentCase& c : cases) {
    SCOPED_TRACE(c.name);
    Scene scene;
    ASSERT_EQ(scene.Create(48, 32, 24, 0), 0);
    scene.SetViewRect(kView);
    auto ground = PatternPicture(kView.width, kView.height, kPixelFormatOpaque24, 2);
    auto sprite = PatternPicture(8, 8, kPixelFormatOpaque24, 3);
    auto mark = PatternPicture(4, 4, kPixelFormatOpaque24, 4);
    Place(*scene.GetLayer(scene.AddLayer(kLayerWorld)), *ground, 0, 0);
    Layer& world = *scene.GetLayer(scene.AddLayer(kLayerWorld));
    const SpriteHandle moved = Place(world, *sprite, c.from.x, c.from.y);
    Layer& screen = *scene.GetLayer(scene.AddLayer(kLayerScreen));
    Region shown;
    scene.Render(&shown);

    world.RemoveSprite(moved);
    Place(world, *sprite, c.to.x, c.to.y);
    if (c.screenSprite) Place(screen, *mark, 40, 0);
    scene.Render(&shown);
    Region want;
    for (const IntRect& r : c.want) want.AddRect(r);
    EXPECT_TRUE(want.IsEmpty() ? shown.IsEmpty() : shown.Equals(want));
  }
}

}  // namespace
