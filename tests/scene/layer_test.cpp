/*
 * Puts layers through adding, sorting, clearing, scrolling and removal, and compares the draw
 * order, sort keys and dirty region with values worked out by hand. The fixture tests share a
 * scene with a 640 by 480 screen; helpers add a layer, place a sprite and read back the order or
 * the dirty box. Changes gather in the dirty region, so a test empties it just before the step it
 * measures. The last two tests build a layer without a scene: one hands it a region and rectangles
 * through global pointers, the other checks its sort against std::stable_sort.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

#include "presentation/graphics/scene.h"
#include "scene_pictures.h"

namespace {

using scene_test::SolidPicture;

constexpr PixelColor kRed{0, 0, 255, 255};

class LayerTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(scene.Create(640, 480, 24, 0), 0);
    for (int i = 0; i < 3; ++i) pictures.push_back(SolidPicture(32, 32, kPixelFormatOpaque24, kRed));
  }
  // Tests hold on to these references while adding further layers, so a layer has to keep its
  // address when the scene gains another one.
  Layer& Add(LayerMode mode) { return *scene.GetLayer(scene.AddLayer(mode)); }
  // The source picture must be set first, because an add without one places nothing. The sprite
  // refers to the picture by address, so the picture has to outlive its use by the layer.
  SpriteHandle Place(Layer& layer, const PixelBuffer& picture, int32_t x, int32_t y) {
    layer.SetSourcePicture(&picture);
    SpriteHandle h = kNoSprite;
    layer.AddSprite(&h, x, y);
    return h;
  }
  // The drawing order of the layer after the render's sort, as picture indices.
  std::vector<int> DrawOrder(Layer& layer) {
    scene.SortLayers();
    std::vector<int> order;
    for (const LayerSprite& s : layer.GetSprites()) {
      for (size_t i = 0; i < pictures.size(); ++i) {
        // Sprites are recognised by picture address; one showing a picture from outside the
        // fixture's list is left out of the result.
        if (s.picture == pictures[i].get()) order.push_back(static_cast<int>(i));
      }
    }
    return order;
  }
  // This is the bounding box, so separate dirty rectangles come back as one box that also covers
  // the gap between them.
  IntRect Dirty() const {
    IntRect b;
    scene.dirtyRegion.GetBounds(&b);
    return b;
  }

  Scene scene;
  std::vector<std::unique_ptr<PixelBuffer>> pictures;
};

// All three sprites have y 0 and height 32, so in the sorted layer their bottom edges tie at 32
// and the primary key cannot decide the order. The world layer draws the newest sprite first, the
// screen layer the oldest.
TEST_F(LayerTest, DrawOrderFollowsTheMode) {
  const struct {
    LayerMode mode;
    std::vector<int> order;
  } cases[] = {{kLayerScreen, {0, 1, 2}}, {kLayerWorld, {2, 1, 0}}, {kLayerWorldSorted, {0, 1, 2}}};
  for (const auto& c : cases) {
    Layer& layer = Add(c.mode);
    for (int i = 0; i < 3; ++i) Place(layer, *pictures[static_cast<size_t>(i)], 10 * i, 0);
    EXPECT_EQ(DrawOrder(layer), c.order) << int{c.mode};
  }
}

TEST_F(LayerTest, SortedLayerPaintsLowerBottomEdgesOnTop) {
  auto tall = SolidPicture(32, 48, kPixelFormatOpaque24, kRed);
  // Both insertion orders are tried, so a result that merely followed insertion would fail one of
  // them.
  for (bool tallFirst : {true, false}) {
    Layer& layer = Add(kLayerWorldSorted);
    if (tallFirst) Place(layer, *tall, 10, 10);
    Place(layer, *pictures[0], 10, 20);
    if (!tallFirst) Place(layer, *tall, 10, 10);
    scene.SortLayers();
    // Bottom 58 is drawn after bottom 52, whichever came first.
    EXPECT_EQ(layer.GetSprites().back().picture, tall.get());
    // The key is the bottom edge: y 10 plus height 48. The other sprite, though it starts lower,
    // ends at 20 + 32 = 52.
    EXPECT_EQ(layer.GetSprites().back().primaryKey, 58);
  }
}

TEST_F(LayerTest, SequenceNumbersRepeatAfterARemoval) {
  Layer& layer = Add(kLayerScreen);
  Place(layer, *pictures[0], 0, 0);
  const SpriteHandle middle = Place(layer, *pictures[1], 0, 0);
  Place(layer, *pictures[2], 0, 0);
  layer.RemoveSprite(middle);
  auto late = SolidPicture(4, 4, kPixelFormatOpaque24, kRed);
  const SpriteHandle lateHandle = Place(layer, *late, 0, 0);
  // The first three sprites have the keys 0, 1 and 2. After the removal two are left and the new
  // one gets 2, which the third sprite already holds.
  EXPECT_EQ(layer.FindSprite(lateHandle)->primaryKey, 2);
  scene.SortLayers();
  // Equal keys: the one added later is drawn first, under the older one.
  std::vector<const PixelBuffer*> order;
  for (const LayerSprite& s : layer.GetSprites()) order.push_back(s.picture);
  EXPECT_EQ(order, (std::vector<const PixelBuffer*>{pictures[0].get(), late.get(), pictures[2].get()}));
}

TEST_F(LayerTest, AddAndRemoveDirtyOnlyWhatIsOnScreen) {
  Layer& layer = Add(kLayerScreen);
  // The 32-pixel picture at x -32 ends at 0 and shows no column; at -31 it shows one, and then its
  // whole rectangle is recorded, not clipped to the screen. At 640 it starts just past the right
  // edge.
  const struct {
    int32_t x, y;
    IntRect dirty;
  } cases[] = {
      {10, 20, {10, 20, 32, 32}},
      {-32, 0, {0, 0, 0, 0}},   // touches the left edge only: not on screen
      {-31, 5, {-31, 5, 32, 32}},
      {640, 0, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    scene.dirtyRegion.MakeEmpty();
    const SpriteHandle h = Place(layer, *pictures[0], c.x, c.y);
    EXPECT_EQ(Dirty(), c.dirty) << c.x << "," << c.y;
    scene.dirtyRegion.MakeEmpty();
    // Reset so that the check below sees the removal's own mark. The layer is marked as changed
    // even where the sprite was off the screen and no area became dirty.
    layer.dirty = 0;
    layer.RemoveSprite(h);
    EXPECT_EQ(Dirty(), c.dirty) << c.x << "," << c.y;
    EXPECT_EQ(layer.dirty, 1);
  }
  // A world layer follows the view's origin.
  scene.SetViewRect({100, 50, 200, 200});
  scene.dirtyRegion.MakeEmpty();
  Place(Add(kLayerWorld), *pictures[0], 1, 2);
  EXPECT_EQ(Dirty(), (IntRect{101, 52, 32, 32}));
}

TEST_F(LayerTest, TranslucentRegionsAndExplicitBounds) {
  auto glass = SolidPicture(8, 8, kPixelFormatAlpha32, kRed);
  Layer& world = Add(kLayerWorld);
  Layer& screen = Add(kLayerScreen);
  Place(world, *glass, 5, 5);
  // The same translucent picture at the same place in both modes: the world layer records its area
  // as translucent, the screen layer does not.
  Place(screen, *glass, 5, 5);
  IntRect b;
  world.translucentRegion.GetBounds(&b);
  EXPECT_EQ(b, (IntRect{5, 5, 8, 8}));
  EXPECT_TRUE(screen.translucentRegion.IsEmpty());
  // Bounds count wherever they lie, even off the screen.
  scene.dirtyRegion.MakeEmpty();
  SpriteHandle h = kNoSprite;
  world.AddSpriteWithBounds(&h, 5, 5, {-100, -100, 10, 10});
  EXPECT_NE(h, kNoSprite);
  EXPECT_EQ(Dirty(), (IntRect{-100, -100, 10, 10}));
  EXPECT_TRUE(world.translucentRegion.IntersectsRect({-100, -100, 10, 10}));
}

TEST_F(LayerTest, DefaultRectanglesAndSourcePicture) {
  EXPECT_EQ(Add(kLayerWorld).rect, (IntRect{0, 0, 32767, 32767}));
  EXPECT_EQ(Add(kLayerScreen).rect, (IntRect{0, 0, 640, 480}));
  Layer& layer = Add(kLayerScreen);
  layer.SetSourcePicture(pictures[0].get());
  // A null picture is ignored and the earlier one stays set.
  layer.SetSourcePicture(nullptr);
  EXPECT_EQ(layer.GetSourcePicture(), pictures[0].get());
  Layer& empty = Add(kLayerScreen);
  // Starts at a value other than kNoSprite, to prove that a failed add overwrites the caller's
  // handle.
  SpriteHandle h = 123;
  empty.AddSprite(&h, 0, 0);
  EXPECT_EQ(h, kNoSprite);
  EXPECT_TRUE(empty.GetSprites().empty());
}

TEST_F(LayerTest, StaleHandlesAndRefsNameNothing) {
  Layer& a = Add(kLayerScreen);
  Layer& b = Add(kLayerScreen);
  const SpriteHandle inA = Place(a, *pictures[0], 0, 0);
  Place(b, *pictures[1], 0, 0);
  // A handle of another layer, a removed one, and the end do nothing.
  b.RemoveSprite(inA);
  EXPECT_EQ(b.GetSprites().size(), 1u);
  a.RemoveSprite(inA);
  a.RemoveSprite(inA);
  a.RemoveSprite(kNoSprite);
  EXPECT_TRUE(a.GetSprites().empty());

  LayerRef first = scene.AddLayer(kLayerWorld);
  LayerRef second = scene.AddLayer(kLayerWorld);
  // Removal clears the flag in the ref it is given, but this copy still looks valid, so the scene
  // itself has to recognise it as stale.
  LayerRef copy = first;
  scene.SetCurrentLayer(first);
  scene.RemoveLayer(first);
  EXPECT_FALSE(first.added);
  EXPECT_EQ(scene.GetLayer(copy), nullptr);  // never retargeted to the next layer
  EXPECT_EQ(scene.GetCurrentLayer(), nullptr);
  // Removing through the stale copy must leave the second layer alone.
  scene.RemoveLayer(copy);
  EXPECT_NE(scene.GetLayer(second), nullptr);
  scene.SetSourcePicture(pictures[0].get());  // no current layer: nothing happens
}

TEST_F(LayerTest, ClearInvalidatesAndEmptiesTheLayer) {
  Layer& layer = Add(kLayerScreen);
  Place(layer, *pictures[0], 10, 10);
  Place(layer, *pictures[1], 100, 100);
  scene.dirtyRegion.MakeEmpty();
  layer.dirty = 0;
  layer.Clear();
  // The box around both sprites: from 10 to 100 + 32 = 132 on each axis, so 122 wide and high.
  EXPECT_EQ(Dirty(), (IntRect{10, 10, 122, 122}));
  EXPECT_TRUE(layer.GetSprites().empty());
  // Clearing also drops the source picture, so one must be set again before the next add.
  EXPECT_EQ(layer.GetSourcePicture(), nullptr);
  EXPECT_EQ(layer.dirty, 1);
}

TEST_F(LayerTest, ScrollInvalidatesScreenLayersAtTheirOldPlace) {
  Layer& screen = Add(kLayerScreen);
  Place(screen, *pictures[0], 10, 10);
  scene.dirtyRegion.MakeEmpty();
  scene.SetScrollPosition(100, 0);
  EXPECT_EQ(Dirty(), (IntRect{10, 10, 32, 32}));
  EXPECT_EQ(scene.scrollDeltaX, -100);
  scene.SetScrollPosition(-5, 10);
  EXPECT_EQ(scene.scrollX, 0);
  EXPECT_EQ(scene.scrollY, 10);
  // The negative position was clamped to 0, and the deltas add up over calls as old minus new: 0 -
  // 100 = -100, then 100 - 0 = 100, which cancel out. Vertically 0 - 10 leaves -10.
  EXPECT_EQ(scene.scrollDeltaX, 0);
  EXPECT_EQ(scene.scrollDeltaY, -10);
  EXPECT_EQ(scene.screenRect, (IntRect{0, 10, 640, 480}));
}

TEST(SceneGlobals, LayersRecordIntoTheRegionAndRectanglesTheyAreGiven) {
  Region dirty;
  IntRect screen{0, 0, 100, 100};
  IntRect view{10, 20, 50, 50};
  SetSceneDirtyRegion(&dirty);
  SetSceneRects(&screen, &view);
  const auto picture = SolidPicture(8, 8, kPixelFormatOpaque24, kRed);
  {
    Layer layer(IntRect{0, 0, 32767, 32767}, kLayerWorld);
    layer.SetSourcePicture(picture.get());
    // The handle pointer may be null when the caller does not need the handle.
    layer.AddSprite(nullptr, 5, 5);
    IntRect bounds;
    dirty.GetBounds(&bounds);
    EXPECT_EQ(bounds, (IntRect{15, 25, 8, 8})) << "a world layer's origin is the view's";
    // The globals point at this test's locals and must not outlast them. They are reset while the
    // layer still holds its sprite, so its destructor runs with all three null.
    SetSceneDirtyRegion(nullptr);
    SetSceneRects(nullptr, nullptr);
  }
  EXPECT_EQ(gSceneDirtyRegion, nullptr);
  EXPECT_EQ(gSceneScreenRect, nullptr);
  EXPECT_EQ(gSceneViewRect, nullptr);
}

// The render's sort of a painter's-order layer equals a stable sort of the
// whole list, whatever was added and removed since the last one.
TEST(SceneGlobals, SortingAfterChangesIsAStableSortOfTheList) {
  std::vector<std::unique_ptr<PixelBuffer>> pictures;
  // Heights and positions are multiples of 8, so different pictures often share a bottom edge: 8 +
  // 16 and 0 + 24 are both 24.
  for (const int32_t side : {8, 16, 24}) pictures.push_back(SolidPicture(side, side, kPixelFormatOpaque24, kRed));
  Layer layer(IntRect{0, 0, 32767, 32767}, kLayerWorldSorted);
  std::vector<SpriteHandle> live;
  uint32_t seed = 5;
  // A fixed seed makes a failing round repeatable. The low 16 bits are dropped because they vary
  // least in such a generator. The argument must not be 0, which is why removals stop once no
  // handle is left.
  const auto next = [&](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  const auto keyOrder = [](const LayerSprite& a, const LayerSprite& b) {
    return a.primaryKey != b.primaryKey ? a.primaryKey < b.primaryKey : a.secondaryKey < b.secondaryKey;
  };
  for (int round = 0; round < 60; ++round) {
    // Up to 11 adds against up to 5 removals, so the list tends to grow and later rounds sort a
    // longer one.
    const uint32_t adds = next(12), removes = next(6);
    for (uint32_t i = 0; i < adds; ++i) {
      layer.SetSourcePicture(pictures[next(3)].get());
      SpriteHandle h = kNoSprite;
      // Few positions, so that equal keys are common.
      layer.AddSprite(&h, int32_t(next(4)) * 8, int32_t(next(4)) * 8);
      live.push_back(h);
    }
    for (uint32_t i = 0; i < removes && !live.empty(); ++i) {
      const size_t at = next(uint32_t(live.size()));
      layer.RemoveSprite(live[at]);
      live.erase(live.begin() + static_cast<std::ptrdiff_t>(at));
    }
    // Copied before the layer sorts, since the current list order is what decides between equal
    // keys.
    std::vector<LayerSprite> expected(layer.GetSprites().begin(), layer.GetSprites().end());
    std::stable_sort(expected.begin(), expected.end(), keyOrder);
    layer.SortSprites();
    std::vector<SpriteHandle> got, want;
    for (const LayerSprite& s : layer.GetSprites()) got.push_back(s.handle);
    for (const LayerSprite& s : expected) want.push_back(s.handle);
    // Handles are compared rather than keys, because swapped sprites with equal keys would
    // otherwise go unnoticed.
    ASSERT_EQ(got, want) << "round " << round;
    // Every handle still finds its own sprite.
    for (const SpriteHandle h : live) ASSERT_NE(layer.FindSprite(h), nullptr);
  }
}

}  // namespace
