// The incremental render at the size of a real screen: after any set of
// changes the back buffer equals a full redraw of the same layers, byte for
// byte, and pixels outside the dirty region are never painted.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "presentation/graphics/scene.h"
#include "scene_pictures.h"

namespace {

using scene_test::FullRedrawPixels;
using scene_test::PatternPicture;
using scene_test::PixelAt;
using scene_test::PixelsOf;
using scene_test::SolidPicture;

SpriteHandle Place(Layer& layer, const PixelBuffer& picture, int32_t x, int32_t y) {
  layer.SetSourcePicture(&picture);
  SpriteHandle h = kNoSprite;
  layer.AddSprite(&h, x, y);
  return h;
}

// A tiled ground under sorted sprites of every kind and a screen layer of
// translucent and keyed pictures; each frame moves some sprites and
// invalidates a few random rectangles before it renders.
void RenderRandomFrames(uint32_t seed) {
  constexpr int32_t kW = 320, kH = 240;
  Scene scene;
  ASSERT_EQ(scene.Create(kW, kH, 24, 0), 0);
  std::vector<std::unique_ptr<PixelBuffer>> tiles, pictures;
  for (uint32_t i = 0; i < 3; ++i) tiles.push_back(PatternPicture(32, 32, kPixelFormatOpaque24, 40 + i));
  const uint32_t formats[] = {kPixelFormatOpaque24, kPixelFormatKeyed24, kPixelFormatAlpha32};
  for (uint32_t i = 0; i < 9; ++i) {
    pictures.push_back(PatternPicture(static_cast<int32_t>(3 + (i * 13) % 40), static_cast<int32_t>(2 + (i * 17) % 36),
                                      formats[i % 3], i + 1));
  }
  Layer& ground = *scene.GetLayer(scene.AddLayer(kLayerWorld));
  for (int32_t y = 0; y < kH; y += 32) {
    for (int32_t x = 0; x < kW; x += 32) Place(ground, *tiles[static_cast<size_t>((x / 32 + y / 32) % 3)], x, y);
  }
  Layer* layers[] = {scene.GetLayer(scene.AddLayer(kLayerWorldSorted)), scene.GetLayer(scene.AddLayer(kLayerScreen))};
  struct Placed {
    Layer* layer;
    SpriteHandle handle;
    size_t picture;
  };
  std::vector<Placed> placed;
  std::mt19937 rng(seed);
  const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int i = 0; i < 60; ++i) {
    const size_t picture = static_cast<size_t>(pick(0, 8));
    Layer* layer = layers[pick(0, 3) == 0 ? 1 : 0];
    placed.push_back({layer, Place(*layer, *pictures[picture], pick(-20, kW), pick(-20, kH)), picture});
  }
  Region shown;
  scene.Render(&shown);
  for (int frame = 0; frame < 60; ++frame) {
    for (int moves = pick(0, 8); moves > 0; --moves) {
      Placed& p = placed[static_cast<size_t>(pick(0, static_cast<int>(placed.size()) - 1))];
      p.layer->RemoveSprite(p.handle);
      p.handle = Place(*p.layer, *pictures[p.picture], pick(-20, kW), pick(-20, kH));
    }
    for (int rects = pick(0, 3); rects > 0; --rects) {
      ground.InvalidateRect(IntRect{pick(-10, kW), pick(-10, kH), pick(1, 70), pick(1, 70)});
    }
    const std::vector<uint8_t> before = PixelsOf(*scene.GetBackBuffer());
    Region dirty;
    dirty.CopyFrom(scene.dirtyRegion);
    scene.Render(&shown);
    const PixelBuffer& back = *scene.GetBackBuffer();
    const std::vector<uint8_t> incremental = PixelsOf(back);
    // Nothing outside what was dirty (and on the screen) changed.
    for (int32_t y = 0; y < kH; y += 3) {
      for (int32_t x = 0; x < kW; x += 3) {
        if (dirty.ContainsPoint(x, y)) continue;
        const size_t at = static_cast<size_t>(y) * back.rowBytes + static_cast<size_t>(x) * 3;
        ASSERT_TRUE(before[at] == incremental[at] && before[at + 1] == incremental[at + 1] &&
                    before[at + 2] == incremental[at + 2])
            << "seed " << seed << " frame " << frame << " at " << x << "," << y;
      }
    }
    scene.ClearBackBuffer();
    scene.Render(&shown);
    ASSERT_EQ(incremental, PixelsOf(back)) << "seed " << seed << " frame " << frame;
  }
}

TEST(SceneIncremental, RandomFramesMatchAFullRedraw) {
  for (uint32_t seed = 1; seed <= 12; ++seed) RenderRandomFrames(seed);
}

// A translucent screen sprite over two small dirty places far apart, on two
// ground tiles: between them nothing under it was redrawn, so it must not
// blend there a second time.
TEST(SceneIncremental, TranslucentSpriteBlendsOnceBetweenDirtyPlaces) {
  Scene scene;
  ASSERT_EQ(scene.Create(64, 16, 24, 0), 0);
  auto ground = SolidPicture(32, 16, kPixelFormatOpaque24, PixelColor{0, 0, 200, 255});
  auto glass = SolidPicture(64, 16, kPixelFormatAlpha32, PixelColor{200, 0, 0, 128});
  auto dot = SolidPicture(2, 2, kPixelFormatOpaque24, PixelColor{0, 200, 0, 255});
  Layer& world = *scene.GetLayer(scene.AddLayer(kLayerWorld));
  Place(world, *ground, 0, 0);
  Place(world, *ground, 32, 0);
  const SpriteHandle a = Place(world, *dot, 2, 2);
  const SpriteHandle b = Place(world, *dot, 58, 2);
  Layer& screen = *scene.GetLayer(scene.AddLayer(kLayerScreen));
  Place(screen, *glass, 0, 0);
  Region shown;
  scene.Render(&shown);
  const PixelColor middle = PixelAt(*scene.GetBackBuffer(), 30, 3);
  world.RemoveSprite(a);
  world.RemoveSprite(b);
  scene.Render(&shown);
  EXPECT_EQ(PixelAt(*scene.GetBackBuffer(), 30, 3), middle);
  const std::vector<uint8_t> incremental = PixelsOf(*scene.GetBackBuffer());
  EXPECT_EQ(incremental, FullRedrawPixels(scene, &shown));
}

// A layer of many sprites that stays as it was finds the sprites under a small
// dirty place through its buckets; a picture that grew since they were made
// is still found where only its new part lies.
TEST(SceneIncremental, GrownPictureOfAnUnchangedLayerIsFound) {
  Scene scene;
  ASSERT_EQ(scene.Create(256, 256, 24, 0), 0);
  auto tile = PatternPicture(16, 16, kPixelFormatOpaque24, 7);
  auto corner = PatternPicture(16, 16, kPixelFormatOpaque24, 9);
  auto backdrop = SolidPicture(256, 256, kPixelFormatOpaque24, PixelColor{10, 20, 30, 255});
  Layer& under = *scene.GetLayer(scene.AddLayer(kLayerWorld));
  Place(under, *backdrop, 0, 0);
  Layer& ground = *scene.GetLayer(scene.AddLayer(kLayerWorld));
  for (int32_t y = 0; y < 160; y += 16) {
    for (int32_t x = 0; x < 160; x += 16) Place(ground, x == 144 && y == 144 ? *corner : *tile, x, y);
  }
  Region shown;
  scene.Render(&shown);
  ground.InvalidateRect(IntRect{20, 20, 4, 4});
  scene.Render(&shown);
  // The corner tile grows past the ground's old extent.
  ASSERT_EQ(corner->Allocate(64, 64, kPixelFormatOpaque24), kPixelStatusOk);
  FillPixelRect(*corner, IntRect{0, 0, 64, 64}, PixelColor{200, 100, 50, 255});
  const IntRect place{200, 150, 5, 5};
  ground.InvalidateRect(place);
  scene.Render(&shown);
  const PixelBuffer& back = *scene.GetBackBuffer();
  EXPECT_EQ(PixelAt(back, 202, 152), (PixelColor{200, 100, 50, 255}));
  std::vector<PixelColor> incremental;
  for (int32_t y = place.y; y < place.y + place.height; ++y) {
    for (int32_t x = place.x; x < place.x + place.width; ++x) incremental.push_back(PixelAt(back, x, y));
  }
  scene.ClearBackBuffer();
  scene.Render(&shown);
  size_t i = 0;
  for (int32_t y = place.y; y < place.y + place.height; ++y) {
    for (int32_t x = place.x; x < place.x + place.width; ++x) EXPECT_EQ(incremental[i++], PixelAt(back, x, y));
  }
}

// A layer of many sprites keeps the buckets that find its sprites up to date
// while sprites come and go between small renders: sprites moved, removed,
// put back, sent past the buckets' grid (which makes them anew) and shown
// with a picture that is freed once its last sprite is gone. Each render
// equals a full redraw.
TEST(SceneIncremental, ManySpritesComingAndGoingAreFoundThroughTheirBuckets) {
  constexpr int32_t kW = 320, kH = 240;
  Scene scene;
  ASSERT_EQ(scene.Create(kW, kH, 24, 0), 0);
  auto tile = PatternPicture(32, 32, kPixelFormatOpaque24, 2);
  // Translucent sprites of a world layer are redrawn in every render, which
  // would make the region too large for the buckets: opaque and keyed only.
  std::vector<std::unique_ptr<PixelBuffer>> pictures;
  for (uint32_t i = 0; i < 6; ++i) {
    pictures.push_back(PatternPicture(static_cast<int32_t>(6 + i * 5), static_cast<int32_t>(20 - i * 2),
                                      i % 2 == 0 ? kPixelFormatOpaque24 : kPixelFormatKeyed24, i + 3));
  }
  Layer& ground = *scene.GetLayer(scene.AddLayer(kLayerWorld));
  for (int32_t y = 0; y < kH; y += 32) {
    for (int32_t x = 0; x < kW; x += 32) Place(ground, *tile, x, y);
  }
  Layer& crowd = *scene.GetLayer(scene.AddLayer(kLayerWorldSorted));
  std::mt19937 rng(5);
  const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  struct Placed {
    SpriteHandle handle;
    size_t picture;
  };
  std::vector<Placed> placed;
  for (int i = 0; i < 120; ++i) {
    const size_t picture = static_cast<size_t>(pick(0, 5));
    placed.push_back({Place(crowd, *pictures[picture], pick(0, kW - 30), pick(0, kH - 20)), picture});
  }
  Region shown;
  scene.Render(&shown);
  // A picture of its own, shown by two sprites and freed after both are gone.
  auto passing = PatternPicture(12, 12, kPixelFormatOpaque24, 9);
  for (int frame = 0; frame < 80; ++frame) {
    SCOPED_TRACE(frame);
    for (int moves = pick(1, 3); moves > 0; --moves) {
      Placed& p = placed[static_cast<size_t>(pick(0, static_cast<int>(placed.size()) - 1))];
      crowd.RemoveSprite(p.handle);
      p.handle = kNoSprite;
      if (pick(0, 4) == 0) continue;  // stays away for a while
      // Now and then far past the sprites (beyond one edge of the screen),
      // where the buckets have no room.
      const int far = pick(0, 24);
      const int32_t x = far == 0 ? pick(kW + 100, kW + 300) : far == 1 ? pick(-300, -100) : pick(0, kW - 30);
      const int32_t y = far == 2 ? pick(kH + 100, kH + 300) : far == 3 ? pick(-300, -100) : pick(0, kH - 20);
      p.handle = Place(crowd, *pictures[p.picture], x, y);
    }
    SpriteHandle a = kNoSprite, b = kNoSprite;
    if (frame % 20 == 3) {
      a = Place(crowd, *passing, pick(0, kW - 12), pick(0, kH - 12));
      b = Place(crowd, *passing, pick(0, kW - 12), pick(0, kH - 12));
    }
    scene.Render(&shown);
    if (a != kNoSprite) {
      crowd.RemoveSprite(a);
      crowd.RemoveSprite(b);
      scene.Render(&shown);
      // Nothing may look at the picture once its sprites are gone.
      passing = PatternPicture(12, 12, kPixelFormatOpaque24, 9);
    }
    const std::vector<uint8_t> incremental = PixelsOf(*scene.GetBackBuffer());
    ASSERT_EQ(incremental, FullRedrawPixels(scene, &shown));
  }
}

// A layer of many sprites whose one picture is emptied and then filled
// again: while the picture shows nothing its sprites are not drawn, and once
// it is back they are found again.
TEST(SceneIncremental, EmptiedPictureOfABucketedLayerComesBack) {
  Scene scene;
  ASSERT_EQ(scene.Create(256, 256, 24, 0), 0);
  const PixelColor ground{10, 20, 30, 255}, colour{200, 100, 50, 255};
  auto backdrop = SolidPicture(256, 256, kPixelFormatOpaque24, ground);
  auto dot = SolidPicture(16, 16, kPixelFormatOpaque24, colour);
  Layer& under = *scene.GetLayer(scene.AddLayer(kLayerWorld));
  Place(under, *backdrop, 0, 0);
  Layer& dots = *scene.GetLayer(scene.AddLayer(kLayerWorld));
  for (int32_t i = 0; i < 80; ++i) Place(dots, *dot, (i % 10) * 24, (i / 10) * 24);
  Region shown;
  scene.Render(&shown);
  const IntRect place{26, 26, 4, 4};  // inside the dot at (24, 24)
  // A picture of no size: an allocation of nothing is refused and leaves it empty.
  EXPECT_NE(dot->Allocate(0, 0, kPixelFormatOpaque24), kPixelStatusOk);
  dots.InvalidateRect(place);
  scene.Render(&shown);
  EXPECT_EQ(PixelAt(*scene.GetBackBuffer(), 27, 27), ground);
  ASSERT_EQ(dot->Allocate(16, 16, kPixelFormatOpaque24), kPixelStatusOk);
  FillPixelRect(*dot, IntRect{0, 0, 16, 16}, colour);
  dots.InvalidateRect(place);
  scene.Render(&shown);
  EXPECT_EQ(PixelAt(*scene.GetBackBuffer(), 27, 27), colour);
}

}  // namespace

namespace {

// Crowded layers whose sprites pile up on a few spots, so that many share
// their keys of the drawing order: a small render finds them through its
// buckets and must stack them as the list does (a full redraw), the newest
// first among equal keys, also after a pile outgrows its bucket.
TEST(SceneIncremental, PiledSpritesOfEqualKeysKeepTheListsOrder) {
  constexpr int32_t kW = 320, kH = 240;
  Scene scene;
  ASSERT_EQ(scene.Create(kW, kH, 24, 0), 0);
  std::vector<std::unique_ptr<PixelBuffer>> pictures;
  for (uint32_t i = 0; i < 5; ++i) {
    pictures.push_back(PatternPicture(16, 16, i % 2 == 0 ? kPixelFormatOpaque24 : kPixelFormatKeyed24, i + 11));
  }
  auto tile = PatternPicture(32, 32, kPixelFormatOpaque24, 4);
  Layer& ground = *scene.GetLayer(scene.AddLayer(kLayerWorld));
  for (int32_t y = 0; y < kH; y += 32) {
    for (int32_t x = 0; x < kW; x += 32) Place(ground, *tile, x, y);
  }
  Layer* piles[] = {scene.GetLayer(scene.AddLayer(kLayerWorld)), scene.GetLayer(scene.AddLayer(kLayerWorldSorted)),
                    scene.GetLayer(scene.AddLayer(kLayerScreen))};
  const IntPoint spots[] = {{20, 20}, {200, 30}, {60, 150}, {250, 180}, {28, 24}};
  std::mt19937 rng(9);
  const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  struct Placed {
    Layer* layer;
    SpriteHandle handle;
  };
  std::vector<Placed> placed;
  const auto put = [&](Layer* layer) {
    const IntPoint at = spots[pick(0, 4)];
    placed.push_back({layer, Place(*layer, *pictures[static_cast<size_t>(pick(0, 4))], at.x, at.y)});
  };
  for (Layer* layer : piles) {
    for (int i = 0; i < 70; ++i) put(layer);
  }
  Region shown;
  scene.Render(&shown);
  for (int frame = 0; frame < 40; ++frame) {
    SCOPED_TRACE(frame);
    for (int moves = pick(1, 4); moves > 0; --moves) {
      const size_t at = static_cast<size_t>(pick(0, static_cast<int>(placed.size()) - 1));
      Layer* layer = placed[at].layer;
      layer->RemoveSprite(placed[at].handle);
      placed.erase(placed.begin() + static_cast<std::ptrdiff_t>(at));
      put(layer);
    }
    // Now and then one pile grows by many at once.
    if (frame % 10 == 5) {
      for (int i = 0; i < 40; ++i) put(piles[frame / 10 % 3]);
    }
    scene.Render(&shown);
    const std::vector<uint8_t> incremental = PixelsOf(*scene.GetBackBuffer());
    ASSERT_EQ(incremental, FullRedrawPixels(scene, &shown));
  }
}

}  // namespace
