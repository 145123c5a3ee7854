#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "presentation/graphics/scene.h"
#include "scene_pictures.h"

namespace {

using scene_test::FullRedrawPixels;
using scene_test::PatternPicture;
using scene_test::PixelAt;
using scene_test::PixelsOf;
using scene_test::SolidPicture;

constexpr PixelColor kRed{0, 0, 255, 255};
constexpr PixelColor kGreen{0, 255, 0, 255};
constexpr PixelColor kBlue{255, 0, 0, 255};
constexpr PixelColor kBlack{0, 0, 0, 255};

IntRect BoundsOf(const Region& r) {
  IntRect b;
  r.GetBounds(&b);
  return b;
}

SpriteHandle Place(Layer& layer, const PixelBuffer& picture, int32_t x, int32_t y) {
  layer.SetSourcePicture(&picture);
  SpriteHandle h = kNoSprite;
  layer.AddSprite(&h, x, y);
  return h;
}

// Random edits of a scene with every kind of layer; after each render the
// back buffer must equal a full redraw of the same layers. Opaque strips
// around the view and a world picture larger than the view reach every pixel,
// so a full redraw leaves nothing over from before.
void RenderRandomEdits(uint32_t seed) {
  constexpr int32_t kW = 48, kH = 32;
  const IntRect view{4, 4, 40, 24};
  constexpr int32_t kMaxScroll = 40;
  Scene scene;
  ASSERT_EQ(scene.Create(kW, kH, 24, 0), 0);
  scene.SetViewRect(view);

  std::vector<std::unique_ptr<PixelBuffer>> pictures;
  const uint32_t formats[] = {kPixelFormatOpaque24, kPixelFormatKeyed24, kPixelFormatAlpha32};
  for (uint32_t i = 0; i < 9; ++i) {
    pictures.push_back(PatternPicture(static_cast<int32_t>(2 + (i * 5) % 11),
                                      static_cast<int32_t>(1 + (i * 7) % 9), formats[i % 3], i + 1));
  }
  // The world is tiled: one picture under everything would repaint the whole
  // box of the dirty region and hide faults.
  std::vector<std::unique_ptr<PixelBuffer>> tiles;
  for (uint32_t i = 0; i < 4; ++i) tiles.push_back(PatternPicture(8, 8, kPixelFormatOpaque24, 50 + i));
  auto horizontalStrip = SolidPicture(kW, 4, kPixelFormatOpaque24, kBlue);
  auto verticalStrip = SolidPicture(4, kH, kPixelFormatOpaque24, kGreen);

  Layer& frame = *scene.GetLayer(scene.AddLayer(kLayerScreen));
  Place(frame, *horizontalStrip, 0, 0);
  Place(frame, *horizontalStrip, 0, view.y + view.height);
  Place(frame, *verticalStrip, 0, 0);
  Place(frame, *verticalStrip, view.x + view.width, 0);
  Layer& world = *scene.GetLayer(scene.AddLayer(kLayerWorld));
  for (int32_t ty = 0; ty < view.height + kMaxScroll; ty += 8) {
    for (int32_t tx = 0; tx < view.width + kMaxScroll; tx += 8) {
      Place(world, *tiles[static_cast<size_t>((tx / 8 + ty / 8 * 3) % 4)], tx, ty);
    }
  }
  std::vector<Layer*> layers = {&world, scene.GetLayer(scene.AddLayer(kLayerWorld)),
                                scene.GetLayer(scene.AddLayer(kLayerWorldSorted)),
                                scene.GetLayer(scene.AddLayer(kLayerScreen)),
                                scene.GetLayer(scene.AddLayerWithRect({6, 3, 30, 20}, kLayerScreen))};
  struct Placed {
    Layer* layer;
    SpriteHandle handle;
  };
  std::vector<Placed> placed;
  LayerRef dialog;

  std::mt19937 rng(seed);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  Region shown;
  scene.Render(&shown);
  for (int step = 0; step < 1500; ++step) {
    const int op = pick(0, 12);
    if (op <= 2) {
      Layer* layer = layers[static_cast<size_t>(pick(1, 4))];
      const PixelBuffer& picture = *pictures[static_cast<size_t>(pick(0, 8))];
      const bool screen = layer->mode == kLayerScreen;
      placed.push_back({layer, Place(*layer, picture, screen ? pick(-6, kW) : pick(-6, view.width + kMaxScroll),
                                     screen ? pick(-6, kH) : pick(-6, view.height + kMaxScroll))});
    } else if (op <= 4 && !placed.empty()) {
      const size_t i = static_cast<size_t>(pick(0, static_cast<int>(placed.size()) - 1));
      const LayerSprite* sprite = placed[i].layer->FindSprite(placed[i].handle);
      ASSERT_NE(sprite, nullptr);
      const PixelBuffer* picture = sprite->picture;
      placed[i].layer->RemoveSprite(placed[i].handle);
      if (op == 4) {
        // A move: the same picture somewhere near.
        placed[i].handle = Place(*placed[i].layer, *picture, sprite == nullptr ? 0 : pick(-6, 60), pick(-6, 50));
      } else {
        placed.erase(placed.begin() + static_cast<std::ptrdiff_t>(i));
      }
    } else if (op == 5) {
      const bool far = pick(0, 3) == 0;
      const int32_t x = far ? pick(-10, kMaxScroll) : scene.scrollX + pick(-3, 3);
      const int32_t y = far ? pick(-10, kMaxScroll) : scene.scrollY + pick(-3, 3);
      scene.SetScrollPosition(std::min(x, kMaxScroll), std::min(y, kMaxScroll));
    } else if (op == 6) {
      Layer* layer = layers[static_cast<size_t>(pick(3, 4))];
      layer->visible = layer->visible ? 0 : 1;
      scene.InvalidateAllLayers();
    } else if (op == 7) {
      // A dialog's layer comes and goes on top.
      if (dialog.added) {
        Layer* gone = scene.GetLayer(dialog);
        std::erase_if(placed, [&](const Placed& p) { return p.layer == gone; });
        scene.RemoveLayer(dialog);
      } else {
        dialog = scene.AddLayer(kLayerScreen);
        for (int i = pick(1, 3); i > 0; --i) {
          Place(*scene.GetLayer(dialog), *pictures[static_cast<size_t>(pick(0, 8))], pick(-6, kW), pick(-6, kH));
        }
      }
    } else if (op == 8) {
      Layer* layer = layers[static_cast<size_t>(pick(1, 4))];
      layer->StartMove(pick(-20, 20), pick(-20, 20), 2.0f);
      Place(*layer, *pictures[static_cast<size_t>(pick(0, 8))], pick(0, 40), pick(0, 30));
      layer->StopMove();
    } else if (op == 9) {
      if (pick(0, 2) == 0) {
        // A fade of a few frames over whatever lies below.
        Layer* layer = layers[static_cast<size_t>(pick(1, 4))];
        layer->StartFade(static_cast<uint32_t>(pick(1, 4)));
        Place(*layer, *pictures[static_cast<size_t>(pick(0, 8))], pick(0, 40), pick(0, 30));
        layer->StopFade();
      }
      scene.AnimateLayers();
    } else if (op == 10 && pick(0, 3) == 0) {
      Layer* layer = layers[static_cast<size_t>(pick(1, 4))];
      std::erase_if(placed, [&](const Placed& p) { return p.layer == layer; });
      layer->Clear();
    } else if (op >= 11) {
      scene.Render(&shown);
      const std::vector<uint8_t> incremental = PixelsOf(*scene.GetBackBuffer());
      ASSERT_EQ(incremental, FullRedrawPixels(scene, &shown)) << "seed " << seed << " step " << step;
    }
  }
}

TEST(SceneRender, IncrementalRendersMatchAFullRedraw) {
  for (uint32_t seed = 1; seed <= 40; ++seed) RenderRandomEdits(seed);
}

// A frame whose changes are cut into many small pieces is drawn as their
// bounding box. Three cases on a ground of 16 x 16 tiles: the box is drawn
// whole (a tile picture changed behind the scene's back shows inside the box
// and not outside) while only the changes are presented; scattered moves give
// the pixels of a full redraw; and a translucent interface sprite over a spot
// no layer below paints is not blended over itself.
class ManyPiecesScene : public ::testing::Test {
 protected:
  static constexpr int32_t kW = 256, kH = 192;
  static constexpr IntRect kHole{96, 80, 16, 16};  // a ground tile of its own
  void SetUp() override {
    ASSERT_EQ(scene.Create(kW, kH, 24, 0), 0);
    scene.SetViewRect(IntRect{0, 0, kW, kH});
    for (uint32_t i = 0; i < 3; ++i) tiles.push_back(PatternPicture(16, 16, kPixelFormatOpaque24, 20 + i));
    holeTile = PatternPicture(16, 16, kPixelFormatOpaque24, 7);
    farTile = PatternPicture(16, 16, kPixelFormatOpaque24, 8);
    ground = scene.GetLayer(scene.AddLayer(kLayerWorld));
  }
  // The ground; the tile at kHole is holeTile or none, the last tile farTile.
  void LayGround(bool holeCovered) {
    for (int32_t y = 0; y < kH; y += 16) {
      for (int32_t x = 0; x < kW; x += 16) {
        const bool hole = x == kHole.x && y == kHole.y;
        if (hole && !holeCovered) continue;
        const bool last = x == kW - 16 && y == kH - 16;
        Place(*ground, hole ? *holeTile : last ? *farTile : *tiles[static_cast<size_t>((x / 16 + y / 16) % 3)], x, y);
      }
    }
  }
  // Changes of side x side on a lattice of that step over [32, 176) x
  // [32, 144), none on kHole: forty 8 x 8 ones every 24 x 16 pixels are cut
  // into pieces first; 4 x 4 ones every 8 pixels are so many rectangles that
  // their box is taken before the cut.
  static void AddScatteredChanges(Region& changes, int32_t side = 8, int32_t stepX = 24, int32_t stepY = 16) {
    for (int32_t y = 32; y < 144; y += stepY) {
      for (int32_t x = 32; x < 176; x += stepX) {
        const IntRect r{x, y, side, side};
        if (!r.Overlaps(kHole)) changes.AddRect(r);
      }
    }
  }
  PixelColor At(int32_t x, int32_t y) const { return PixelAt(*scene.GetBackBuffer(), x, y); }
  Scene scene;
  Layer* ground = nullptr;
  std::vector<std::unique_ptr<PixelBuffer>> tiles;
  std::unique_ptr<PixelBuffer> holeTile, farTile;
  Region shown;
};

TEST_F(ManyPiecesScene, TheirBoxIsDrawnWholeAndOnlyTheChangesArePresented) {
  LayGround(true);
  scene.Render(&shown);
  const PixelColor farBefore = At(kW - 8, kH - 8);
  const PixelColor colours[] = {kRed, kGreen};
  for (const bool dense : {false, true}) {
    SCOPED_TRACE(dense ? "boxed before the cut" : "boxed after the cut");
    const PixelColor colour = colours[dense ? 1 : 0];
    FillPixelRect(*holeTile, IntRect{0, 0, 16, 16}, colour);
    FillPixelRect(*farTile, IntRect{0, 0, 16, 16}, colour);
    Region changes;
    if (dense) {
      AddScatteredChanges(changes, 4, 8, 8);
    } else {
      AddScatteredChanges(changes);
    }
    scene.dirtyRegion.Union(changes);
    scene.Render(&shown);
    EXPECT_EQ(At(kHole.x + 8, kHole.y + 8), colour) << "inside the box of the changes";
    EXPECT_EQ(At(kW - 8, kH - 8), farBefore) << "outside the box";
    EXPECT_TRUE(shown.Equals(changes));
  }
}

TEST_F(ManyPiecesScene, ScatteredMovesGiveTheFullRedrawsPixels) {
  LayGround(true);
  Layer& sprites = *scene.GetLayer(scene.AddLayer(kLayerWorldSorted));
  auto keyed = PatternPicture(12, 12, kPixelFormatKeyed24, 4);
  auto opaque = PatternPicture(10, 14, kPixelFormatOpaque24, 5);
  std::vector<SpriteHandle> placed;
  std::mt19937 rng(11);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int i = 0; i < 60; ++i) placed.push_back(Place(sprites, i % 2 ? *keyed : *opaque, pick(-8, kW), pick(-8, kH)));
  scene.Render(&shown);
  for (int frame = 0; frame < 20; ++frame) {
    for (int m = 0; m < 12; ++m) {
      const size_t i = static_cast<size_t>(pick(0, 59));
      sprites.RemoveSprite(placed[i]);
      placed[i] = Place(sprites, i % 2 ? *keyed : *opaque, pick(-8, kW), pick(-8, kH));
    }
    scene.Render(&shown);
    const std::vector<uint8_t> incremental = PixelsOf(*scene.GetBackBuffer());
    ASSERT_EQ(incremental, FullRedrawPixels(scene, &shown)) << "frame " << frame;
  }
}

TEST_F(ManyPiecesScene, ATranslucentInterfaceSpriteIsNotBlendedOverItself) {
  LayGround(false);
  auto glass = SolidPicture(16, 16, kPixelFormatAlpha32, PixelColor{200, 100, 50, 128});
  Place(*scene.GetLayer(scene.AddLayer(kLayerScreen)), *glass, kHole.x, kHole.y);
  scene.Render(&shown);
  const PixelColor once = At(kHole.x + 8, kHole.y + 8);
  AddScatteredChanges(scene.dirtyRegion);
  scene.Render(&shown);
  EXPECT_EQ(At(kHole.x + 8, kHole.y + 8), once);
}

// Two changes made in a frame that also scrolls: the stale pixels they leave
// are where the back buffer shows them, not where the scene now is.
TEST(SceneRender, ChangesBeforeAScrollLeaveNothingBehind) {
  for (bool screenSprite : {true, false}) {
    SCOPED_TRACE(screenSprite ? "screen sprite outside the view" : "world sprite off screen midway");
    Scene scene;
    ASSERT_EQ(scene.Create(40, 24, 24, 0), 0);
    scene.SetViewRect({0, 0, 40, 16});
    auto ground = SolidPicture(200, 200, kPixelFormatOpaque24, kGreen);
    auto bar = SolidPicture(40, 8, kPixelFormatOpaque24, kBlue);
    auto red = SolidPicture(4, 4, kPixelFormatOpaque24, kRed);
    Layer& world = *scene.GetLayer(scene.AddLayer(kLayerWorld));
    Place(world, *ground, 0, 0);
    Layer& things = *scene.GetLayer(scene.AddLayer(kLayerWorld));
    Layer& ui = *scene.GetLayer(scene.AddLayer(kLayerScreen));
    Place(ui, *bar, 0, 16);
    // The red sprite lies in a layer of its own, so that no redraw of a
    // bigger sprite of its layer hides a fault.
    Layer& marks = *scene.GetLayer(scene.AddLayer(kLayerScreen));
    const SpriteHandle sprite = screenSprite ? Place(marks, *red, 2, 18) : Place(things, *red, 10, 4);
    Region shown;
    scene.Render(&shown);
    ASSERT_EQ(PixelAt(*scene.GetBackBuffer(), screenSprite ? 3 : 11, screenSprite ? 19 : 5), kRed);
    if (screenSprite) {
      scene.SetScrollPosition(5, 0);
      marks.RemoveSprite(sprite);
    } else {
      scene.SetScrollPosition(100, 0);  // the sprite is off screen here
      things.RemoveSprite(sprite);
      scene.SetScrollPosition(2, 0);
    }
    scene.Render(&shown);
    const std::vector<uint8_t> incremental = PixelsOf(*scene.GetBackBuffer());
    EXPECT_EQ(incremental, FullRedrawPixels(scene, &shown));
  }
}

// A dialog's layer removed without a scroll: what it covered outside the view
// is repainted although no remaining layer changed.
TEST(SceneRender, RemovedScreenLayerLeavesNothingOutsideTheView) {
  Scene scene;
  ASSERT_EQ(scene.Create(40, 24, 24, 0), 0);
  scene.SetViewRect({0, 0, 40, 16});
  auto ground = SolidPicture(40, 16, kPixelFormatOpaque24, kGreen);
  auto bar = SolidPicture(40, 8, kPixelFormatOpaque24, kBlue);
  auto red = SolidPicture(4, 4, kPixelFormatOpaque24, kRed);
  Place(*scene.GetLayer(scene.AddLayer(kLayerWorld)), *ground, 0, 0);
  Place(*scene.GetLayer(scene.AddLayer(kLayerScreen)), *bar, 0, 16);
  LayerRef dialog = scene.AddLayer(kLayerScreen);
  Place(*scene.GetLayer(dialog), *red, 2, 14);  // across the view's bottom edge
  Region shown;
  scene.Render(&shown);
  ASSERT_EQ(PixelAt(*scene.GetBackBuffer(), 3, 17), kRed);
  scene.RemoveLayer(dialog);
  scene.Render(&shown);
  EXPECT_EQ(PixelAt(*scene.GetBackBuffer(), 3, 14), kGreen);
  EXPECT_EQ(PixelAt(*scene.GetBackBuffer(), 3, 17), kBlue);
  EXPECT_EQ(BoundsOf(shown), (IntRect{2, 14, 4, 4}));
}

TEST(SceneRender, FullRedrawAfterClearingTheBackBuffer) {
  Scene scene;
  ASSERT_EQ(scene.Create(32, 24, 24, 0), 0);
  auto red = SolidPicture(4, 4, kPixelFormatOpaque24, kRed);
  Layer& layer = *scene.GetLayer(scene.AddLayer(kLayerScreen));
  Place(layer, *red, 2, 2);
  Region shown;
  scene.Render(&shown);
  EXPECT_EQ(BoundsOf(shown), (IntRect{2, 2, 4, 4}));
  // Nothing changed: nothing to show.
  scene.Render(&shown);
  EXPECT_TRUE(shown.IsEmpty());
  scene.ClearBackBuffer();
  EXPECT_EQ(PixelAt(*scene.GetBackBuffer(), 3, 3), kBlack);
  scene.Render(&shown);
  EXPECT_EQ(BoundsOf(shown), (IntRect{0, 0, 32, 24}));
  EXPECT_EQ(PixelAt(*scene.GetBackBuffer(), 3, 3), kRed);
}

struct ScrollCase {
  IntPoint start;
  std::vector<IntPoint> scrolls;  // successive positions before one render
  IntPoint end;
  IntRect redrawn;  // in back-buffer coordinates
};

TEST(SceneRender, ScrollRedrawsOnlyTheUncoveredStrip) {
  const ScrollCase cases[] = {
      {{0, 0}, {{8, 0}, {16, 0}}, {16, 0}, {24, 0, 16, 24}},
      {{40, 0}, {{32, 0}}, {32, 0}, {0, 0, 8, 24}},
      {{0, 0}, {{100, 0}}, {100, 0}, {0, 0, 40, 24}},
      {{0, 0}, {{0, 5}}, {0, 5}, {0, 19, 40, 5}},
      {{0, 10}, {{0, 4}}, {0, 4}, {0, 0, 40, 6}},
      {{0, 0}, {{-5, 10}}, {0, 10}, {0, 14, 40, 10}},
  };
  for (const ScrollCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.end.x << "," << c.end.y);
    Scene scene;
    ASSERT_EQ(scene.Create(40, 24, 24, 0), 0);
    auto world = PatternPicture(200, 100, kPixelFormatOpaque24, 7);
    Layer& layer = *scene.GetLayer(scene.AddLayer(kLayerWorld));
    Place(layer, *world, 0, 0);
    scene.SetScrollPosition(c.start.x, c.start.y);
    Region shown;
    scene.Render(&shown);
    // Paint everything with a value the picture never has: afterwards the
    // pixels that still hold it were moved, the others redrawn.
    PixelBuffer& back = *scene.GetBackBuffer();
    std::fill(back.GetPixels(), back.GetPixels() + back.rowBytes * 24, uint8_t{1});
    for (const IntPoint& p : c.scrolls) scene.SetScrollPosition(p.x, p.y);
    EXPECT_EQ(scene.scrollX, c.end.x);
    EXPECT_EQ(scene.scrollY, c.end.y);
    scene.Render(&shown);
    EXPECT_EQ(BoundsOf(shown), (IntRect{0, 0, 40, 24}));
    Region redrawn;
    for (int32_t y = 0; y < 24; ++y) {
      for (int32_t x = 0; x < 40; ++x) {
        if (!(PixelAt(back, x, y) == PixelColor{1, 1, 1, 255})) redrawn.AddRect({x, y, 1, 1});
      }
    }
    Region want;
    want.SetToRect(c.redrawn);
    EXPECT_TRUE(redrawn.Equals(want)) << BoundsOf(redrawn).x << "," << BoundsOf(redrawn).y << " "
                                      << BoundsOf(redrawn).width << "x" << BoundsOf(redrawn).height;
  }
}

}  // namespace

namespace {

class SmallScene : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(scene.Create(32, 24, 24, 0), 0); }
  Layer& Add(LayerMode mode) { return *scene.GetLayer(scene.AddLayer(mode)); }
  PixelColor At(int32_t x, int32_t y) const { return PixelAt(*scene.GetBackBuffer(), x, y); }
  Scene scene;
  Region shown;
};

TEST_F(SmallScene, UnchangedOpaqueCoverKeepsWhatItHides) {
  // An interface picture: opaque except for a 4 x 4 hole at (10, 10).
  auto cover = SolidPicture(32, 24, kPixelFormatKeyed24, kBlue);
  FillPixelRect(*cover, {10, 10, 4, 4}, PixelColor{255, 255, 255, 255});
  auto red = SolidPicture(32, 24, kPixelFormatOpaque24, kRed);
  auto green = SolidPicture(32, 24, kPixelFormatOpaque24, kGreen);
  Layer& world = Add(kLayerWorld);
  Place(world, *red, 0, 0);
  Layer& ui = Add(kLayerScreen);
  Place(ui, *cover, 0, 0);
  ui.ComputeCoverRegions();
  scene.Render(&shown);
  EXPECT_EQ(At(11, 11), kRed);
  EXPECT_EQ(At(0, 0), kBlue);
  // The world changes under the unchanged interface: only the hole is redrawn.
  world.Clear();
  Place(world, *green, 0, 0);
  scene.Render(&shown);
  EXPECT_EQ(At(11, 11), kGreen);
  EXPECT_EQ(At(0, 0), kBlue);
  EXPECT_EQ(BoundsOf(shown), (IntRect{10, 10, 4, 4}));
}

TEST_F(SmallScene, TranslucentWorldSpritesAreRedrawnEveryRender) {
  auto ground = SolidPicture(32, 24, kPixelFormatOpaque24, kRed);
  auto glass = PatternPicture(6, 6, kPixelFormatAlpha32, 3);
  Layer& world = Add(kLayerWorld);
  Place(world, *ground, 0, 0);
  const SpriteHandle glassSprite = Place(world, *glass, 4, 5);
  Layer& screen = Add(kLayerScreen);
  Place(screen, *glass, 20, 5);
  scene.Render(&shown);
  scene.Render(&shown);
  // Only the world layer's alpha sprite comes back by itself.
  EXPECT_EQ(BoundsOf(shown), (IntRect{4, 5, 6, 6}));
  world.RemoveSprite(glassSprite);
  scene.Render(&shown);
  scene.Render(&shown);
  EXPECT_TRUE(shown.IsEmpty());
}

TEST_F(SmallScene, RenderDoesNothingWhenSuspendedDisabledOrUnlocked) {
  auto red = SolidPicture(4, 4, kPixelFormatOpaque24, kRed);
  Place(Add(kLayerScreen), *red, 0, 0);
  Region out;
  out.SetToRect({1, 1, 1, 1});
  scene.suspendCount = 1;
  scene.Render(&out);
  EXPECT_EQ(At(0, 0), kBlack);
  scene.suspendCount = 0;
  scene.GetBackBuffer()->Unlock();
  scene.Render(&out);
  scene.GetBackBuffer()->Lock();
  scene.enabled = 0;
  scene.Render(&out);
  EXPECT_EQ(At(0, 0), kBlack);
  EXPECT_EQ(BoundsOf(out), (IntRect{1, 1, 1, 1}));
  scene.enabled = 1;
  scene.Render(&out);
  EXPECT_EQ(At(0, 0), kRed);
}

TEST_F(SmallScene, InvisibleDirtyScreenLayerIsInvalidatedButNotDrawn) {
  auto red = SolidPicture(4, 4, kPixelFormatOpaque24, kRed);
  Layer& hidden = Add(kLayerScreen);
  Place(hidden, *red, 3, 3);
  hidden.visible = 0;
  for (int i = 0; i < 3; ++i) {
    scene.Render(&shown);
    EXPECT_EQ(BoundsOf(shown), (IntRect{3, 3, 4, 4}));
    EXPECT_EQ(At(4, 4), kBlack);
    EXPECT_EQ(hidden.dirty, 1);
  }
}

TEST_F(SmallScene, PicturesWithoutPixelsAreSkipped) {
  auto red = SolidPicture(4, 4, kPixelFormatOpaque24, kRed);
  auto unlocked = SolidPicture(4, 4, kPixelFormatOpaque24, kGreen);
  unlocked->Unlock();
  PixelBuffer never;  // no pixels at all
  never.width = 4;
  never.height = 4;
  never.format = kPixelFormatOpaque24;
  Layer& layer = Add(kLayerScreen);
  Place(layer, *red, 0, 0);
  Place(layer, *unlocked, 0, 0);
  Place(layer, never, 0, 0);
  scene.Render(&shown);
  EXPECT_EQ(At(1, 1), kRed);
}

TEST_F(SmallScene, BackdropFreezesTheViewAndNests) {
  auto red = SolidPicture(4, 4, kPixelFormatOpaque24, kRed);
  auto green = SolidPicture(4, 4, kPixelFormatOpaque24, kGreen);
  Layer& world = Add(kLayerWorld);
  Place(world, *red, 0, 0);
  scene.Render(&shown);
  scene.suspendCount = 5;
  scene.PushBackdrop();
  EXPECT_EQ(scene.suspendCount, 0);
  scene.suspendCount = 2;
  scene.PushBackdrop();
  EXPECT_EQ(scene.GetLayers().size(), 2u);  // one backdrop for both pushes
  Layer& dialog = Add(kLayerScreen);
  Place(dialog, *green, 10, 10);
  Place(world, *green, 20, 0);  // below the backdrop: not shown yet
  scene.suspendCount = 0;
  scene.Render(&shown);
  EXPECT_EQ(At(1, 1), kRed);
  EXPECT_EQ(At(11, 11), kGreen);
  EXPECT_EQ(At(21, 1), kBlack);
  scene.PopBackdrop();
  EXPECT_EQ(scene.suspendCount, 2);
  EXPECT_EQ(scene.backdropDepth, 1);
  scene.Render(&shown);
  EXPECT_EQ(At(21, 1), kBlack);
  scene.PopBackdrop();
  EXPECT_EQ(scene.suspendCount, 5);
  EXPECT_EQ(scene.GetLayers().size(), 2u);  // the backdrop is gone, the dialog stays
  scene.suspendCount = 0;
  scene.Render(&shown);
  EXPECT_EQ(BoundsOf(shown), (IntRect{0, 0, 32, 24}));
  EXPECT_EQ(At(21, 1), kGreen);
}

TEST_F(SmallScene, BackdropWithoutSpareBufferKeepsItsCounts) {
  auto red = SolidPicture(4, 4, kPixelFormatOpaque24, kRed);
  Place(Add(kLayerWorld), *red, 0, 0);
  // A back buffer of a shape no spare buffer can be made in.
  scene.GetBackBuffer()->format = 0x41;
  scene.suspendCount = 3;
  scene.PushBackdrop();
  EXPECT_EQ(scene.backdropDepth, 1);
  EXPECT_FALSE(scene.backdropLayer.added);
  EXPECT_EQ(scene.GetLayers().size(), 1u);
  scene.PopBackdrop();
  EXPECT_EQ(scene.backdropDepth, 0);
  EXPECT_EQ(scene.suspendCount, 3);
  scene.GetBackBuffer()->format = kPixelFormatOpaque24;
}

}  // namespace
