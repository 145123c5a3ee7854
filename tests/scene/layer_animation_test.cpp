#include <gtest/gtest.h>

#include "presentation/graphics/scene.h"
#include "scene_pictures.h"

namespace {

using scene_test::SolidPicture;

constexpr PixelColor kRed{0, 0, 255, 255};

class AnimationTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(scene.Create(640, 480, 24, 0), 0);
    picture = SolidPicture(8, 8, kPixelFormatOpaque24, kRed);
  }
  Layer& Add(LayerMode mode) { return *scene.GetLayer(scene.AddLayer(mode)); }
  void AddSprite(Layer& layer, int32_t x, int32_t y, const PixelBuffer* p = nullptr) {
    layer.SetSourcePicture(p != nullptr ? p : picture.get());
    SpriteHandle h = 1;
    layer.AddSprite(&h, x, y);
    last = h;
  }
  Scene scene;
  std::unique_ptr<PixelBuffer> picture;
  SpriteHandle last = kNoSprite;
};

struct MotionCase {
  int32_t dx, dy;
  float speed;
  IntPoint start;
  std::vector<IntPoint> positions;  // one per step; removal at the next
};

TEST_F(AnimationTest, MotionsFollowTheirFramesAndEnd) {
  std::vector<IntPoint> rise;
  for (int i = 0; i <= 20; ++i) rise.push_back({5, 100 - 2 * i});
  const MotionCase cases[] = {
      {0, -40, 2.0f, {5, 100}, rise},
      {3, 4, 2.0f, {10, 10}, {{10, 10}, {11, 11}, {12, 13}}},
      // Truncation toward zero, not down: -3 + 1.2 is -1.8, shown at -1.
      {3, 4, 2.0f, {-3, -3}, {{-3, -3}, {-1, -1}, {0, 0}}},
      // No distance: shown once at the start.
      {0, 0, 2.0f, {7, 7}, {{7, 7}}},
      // A speed at or below 0 makes no endless motion: 0 frames.
      {30, 0, 0.0f, {7, 7}, {{7, 7}}},
      {30, 0, -1.0f, {7, 7}, {{7, 7}}},
  };
  for (const MotionCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy << " at " << c.speed);
    LayerRef ref = scene.AddLayer(kLayerWorld);
    Layer& layer = *scene.GetLayer(ref);
    layer.StartMove(c.dx, c.dy, c.speed);
    AddSprite(layer, c.start.x, c.start.y);
    EXPECT_EQ(last, kNoSprite);
    layer.StopMove();
    EXPECT_TRUE(layer.GetSprites().empty());
    EXPECT_EQ(layer.GetMotions().front().frames, c.positions.size() - 1);
    for (const IntPoint& p : c.positions) {
      scene.AnimateLayers();
      ASSERT_EQ(layer.GetSprites().size(), 1u);
      EXPECT_EQ(layer.GetSprites().front().x, p.x);
      EXPECT_EQ(layer.GetSprites().front().y, p.y);
    }
    scene.AnimateLayers();
    EXPECT_TRUE(layer.GetSprites().empty());
    EXPECT_TRUE(layer.GetMotions().empty());
    scene.RemoveLayer(ref);
  }
}

// The longest distances: the squares are summed without overflow and the
// motion starts at its place like any other.
TEST_F(AnimationTest, MotionsOverTheLongestDistances) {
  for (int32_t d : {INT32_MIN, INT32_MAX}) {
    SCOPED_TRACE(d);
    LayerRef ref = scene.AddLayer(kLayerWorld);
    Layer& layer = *scene.GetLayer(ref);
    layer.StartMove(d, d, 1024.0f);
    AddSprite(layer, 5, 5);
    layer.StopMove();
    EXPECT_EQ(layer.GetMotions().front().frames, 2965820u);  // 2^31.5 / 1024 in floats
    scene.AnimateLayers();
    ASSERT_EQ(layer.GetSprites().size(), 1u);
    EXPECT_EQ(layer.GetSprites().front().x, 5);
    scene.RemoveLayer(ref);
  }
}

TEST_F(AnimationTest, SpritesOfOneMotionMoveTogetherAndKeepTheirKeys) {
  Layer& layer = Add(kLayerWorldSorted);
  layer.StartMove(0, -10, 2.0f);
  AddSprite(layer, 0, 100);
  AddSprite(layer, 20, 100);
  layer.StopMove();
  AddSprite(layer, 40, 100);  // placed normally
  EXPECT_NE(last, kNoSprite);
  scene.AnimateLayers();
  scene.AnimateLayers();
  int moved = 0;
  for (const LayerSprite& s : layer.GetSprites()) {
    if (s.x == 40) {
      EXPECT_EQ(s.y, 100);
      continue;
    }
    EXPECT_EQ(s.y, 98);
    EXPECT_EQ(s.primaryKey, 108);  // the bottom edge of the starting place
    ++moved;
  }
  EXPECT_EQ(moved, 2);
}

TEST_F(AnimationTest, MotionDirtiesOnlyWhatMoved) {
  Layer& layer = Add(kLayerWorld);
  layer.StartMove(0, 3, 2.0f);  // f = 1.5: steps of 2 shown at 0, 2
  AddSprite(layer, 10, 10);
  layer.StopMove();
  scene.AnimateLayers();
  scene.dirtyRegion.MakeEmpty();
  scene.AnimateLayers();
  IntRect b;
  scene.dirtyRegion.GetBounds(&b);
  EXPECT_EQ(b, (IntRect{10, 10, 8, 10}));  // old and new places
}

TEST_F(AnimationTest, FadesScaleTheCopiesAlphaAndEnd) {
  auto glass = SolidPicture(4, 4, kPixelFormatAlpha32, PixelColor{10, 20, 30, 255});
  const int64_t bytesBefore = gPixelBufferBytes;
  Layer& layer = Add(kLayerWorld);
  layer.StartFade(4);
  AddSprite(layer, 3, 3, glass.get());
  layer.StopFade();
  EXPECT_EQ(last, kNoSprite);
  for (int expected : {255, 191, 127, 63}) {
    scene.AnimateLayers();
    ASSERT_EQ(layer.GetSprites().size(), 1u);
    const PixelBuffer& copy = *layer.GetSprites().front().picture;
    EXPECT_NE(&copy, glass.get());
    EXPECT_EQ(scene_test::PixelAt(copy, 1, 1).alpha, expected);
    EXPECT_EQ(scene_test::PixelAt(copy, 1, 1).red, 30);
  }
  EXPECT_EQ(scene_test::PixelAt(*glass, 1, 1).alpha, 255);  // the source is untouched
  scene.AnimateLayers();
  EXPECT_TRUE(layer.GetSprites().empty());
  EXPECT_TRUE(layer.GetFades().empty());
  EXPECT_EQ(gPixelBufferBytes, bytesBefore);  // the copies are freed
}

// Every step copies the source afresh: a half-transparent pixel shows the
// same blended colour in each step, only its opacity falls.
TEST_F(AnimationTest, FadeStepsRecopyHalfTransparentPixelsUnchanged) {
  auto glass = SolidPicture(4, 4, kPixelFormatAlpha32, PixelColor{200, 100, 50, 128});
  Layer& layer = Add(kLayerWorld);
  layer.StartFade(4);
  AddSprite(layer, 0, 0, glass.get());
  layer.StopFade();
  // The copy blends the source over zero: P[128][c], made opaque, then scaled.
  for (int expected : {255, 191, 127, 63}) {
    scene.AnimateLayers();
    ASSERT_EQ(layer.GetSprites().size(), 1u);
    const PixelColor c = scene_test::PixelAt(*layer.GetSprites().front().picture, 2, 2);
    EXPECT_EQ(c, (PixelColor{100, 50, 25, static_cast<uint8_t>(expected)}));
  }
}

TEST_F(AnimationTest, FadeOfNoFramesAndBoundsLargerThanThePicture) {
  Layer& layer = Add(kLayerScreen);
  layer.StartFade(0);
  AddSprite(layer, 0, 0);
  layer.StopFade();
  scene.AnimateLayers();
  EXPECT_TRUE(layer.GetSprites().empty());
  EXPECT_TRUE(layer.GetFades().empty());

  // The copy is clamped to the picture instead of reading past it.
  layer.StartFade(2);
  layer.SetSourcePicture(picture.get());
  SpriteHandle h = kNoSprite;
  layer.AddSpriteWithBounds(&h, 0, 0, {0, 0, 100, 3});
  layer.StopFade();
  scene.AnimateLayers();
  ASSERT_EQ(layer.GetSprites().size(), 1u);
  EXPECT_EQ(layer.GetSprites().front().picture->width, 8);
  EXPECT_EQ(layer.GetSprites().front().picture->height, 3);
}

TEST_F(AnimationTest, RemovedAnimationSpritesAreForgotten) {
  auto glass = SolidPicture(4, 4, kPixelFormatAlpha32, kRed);
  Layer& layer = Add(kLayerWorld);
  layer.StartMove(0, -20, 2.0f);
  AddSprite(layer, 50, 50);
  layer.StopMove();
  layer.StartFade(5);
  AddSprite(layer, 60, 60, glass.get());
  layer.StopFade();
  scene.AnimateLayers();
  ASSERT_EQ(layer.GetSprites().size(), 2u);
  // Someone removes the animated sprites behind the animations' backs.
  layer.RemoveSprite(layer.GetSprites().front().handle);
  layer.Clear();
  for (int i = 0; i < 30; ++i) scene.AnimateLayers();
  EXPECT_TRUE(layer.GetSprites().empty());
  EXPECT_TRUE(layer.GetMotions().empty());
  EXPECT_TRUE(layer.GetFades().empty());
  // A layer removed with animations still running frees everything.
  LayerRef ref = scene.AddLayer(kLayerWorld);
  Layer& doomed = *scene.GetLayer(ref);
  doomed.StartFade(5);
  AddSprite(doomed, 1, 1, glass.get());
  doomed.StopFade();
  scene.AnimateLayers();
  scene.RemoveLayer(ref);
  scene.AnimateLayers();
}

}  // namespace
