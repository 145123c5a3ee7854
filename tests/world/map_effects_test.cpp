// Projectiles, effects and hot spots.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/script/action_table.h"
#include "core/script/event_action.h"
#include "presentation/graphics/scene.h"
#include "tests/fixtures/data_stream_fixtures.h"
#include "tests/fixtures/grid_map.h"
#include "tests/world/world_test_support.h"
#include "world/image_slot.h"
#include "world/map.h"
#include "world/map_sprite.h"

namespace kqtest {
namespace {

int gHotSpotRuns = 0;
void CountRun(const EventAction&) { ++gHotSpotRuns; }
constexpr int32_t kHookRow = 35;  // "T"

class MapEffectsTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    AnimationSpec dial;  // mode 2: one frame per direction around the circle
    dial.values[0] = 2;
    for (int16_t i = 0; i < 8; ++i) dial.frames.push_back(FrameSpec(static_cast<int16_t>(i % 2 + 1), 0, "", i, -i));
    AnimationSpec missing = dial;
    for (FrameSpec& f : missing.frames) f.picture = 9;
    Mount({PictureFile("arrow.bmp", 6, 2), PictureFile("b.bmp", 3, 3),
           {"eight.zan", BuildAnimationDefBytes(AnimationDefSpec("e", {"arrow.bmp"}, {PlainAnimation("a", 1, 0, 8)}))},
           {"four.zan", BuildAnimationDefBytes(AnimationDefSpec("f", {"arrow.bmp"}, {PlainAnimation("a", 3, 0, 4)}))},
           {"dial.zan",
            BuildAnimationDefBytes(AnimationDefSpec("d", {"arrow.bmp", "b.bmp"}, {dial}, 1, 2, 3, 4, 0))},
           {"nopic.zan", BuildAnimationDefBytes(AnimationDefSpec("n", {"arrow.bmp"}, {missing}))},
           {"empty.zan", BuildAnimationDefBytes(AnimationDefSpec("z", {"arrow.bmp"}, {PlainAnimation("a", 1, 0, 0)}))}},
          {{"click", EventSpec({{"", "T", std::vector<std::string>(10)}})}});
    auto stream = MemoryStreamOf("");
    map = std::make_unique<Map>(*stream);
    map->width = map->height = 20;
    map->cellWidth = map->cellHeight = 32;
    GiveThreeEmptyLevels(*map);
  }
  void TearDown() override {
    map.reset();
    WorldTest::TearDown();
  }
  MapSprite* Launched() { return map->effectSprites.empty() ? nullptr : map->effectSprites.back(); }
  std::unique_ptr<Map> map;
};

TEST_F(MapEffectsTest, CellsBecomeStartAndTargetPixels) {
  ImageSlot arrow("Pictures/arrow.bmp");
  map->LaunchProjectile(&arrow, 2, 3, 5, 4, 4, 3, {});
  MapSprite* p = Launched();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->baseX, 80.0f);
  EXPECT_EQ(p->baseY, 80.0f) << "half a cell above the start cell";
  // Toward (176, 128): 96 pixels along (96, 48).
  const double d = std::sqrt(96.0 * 96 + 48 * 48);
  EXPECT_FLOAT_EQ(p->remainingX, static_cast<float>(96 / d * 96));
  EXPECT_FLOAT_EQ(p->remainingY, static_cast<float>(48 / d * 96));
  map->LaunchProjectile(&arrow, 2, 3, 5, 6, 4, 3, {});
  const double d2 = std::sqrt(96.0 * 96 + 128 * 128);
  EXPECT_FLOAT_EQ(Launched()->remainingY, static_cast<float>(128 / d2 * 96)) << "target (176, 208)";
  EXPECT_FALSE(Launched()->OwnsImageSlot());
}

TEST_F(MapEffectsTest, FliesItsRangeWhateverTheTargetsDistance) {
  ImageSlot arrow("Pictures/arrow.bmp");
  ProjectileHit hit;
  hit.kind = 1;
  hit.damage = 7;
  hit.damageKind = 2;
  map->LaunchProjectileAt(&arrow, 100, 100, 120, 100, 0, 3, hit);
  MapSprite* p = Launched();
  EXPECT_EQ(p->remainingX, 96.0f);
  EXPECT_EQ(p->remainingY, 0.0f);
  EXPECT_EQ(p->stepX, 1.0f) << "speed 0 counts as 1";
  EXPECT_EQ(p->hitMode, 1);
  EXPECT_EQ(p->damage, 7);
  EXPECT_EQ(p->damageKind, 2);
  EXPECT_EQ(p->playing, 1);
}

TEST_F(MapEffectsTest, DirectionsByBearingAndMode) {
  const struct {
    const char* picture;
    int32_t dx, dy;
    int32_t direction;
  } rows[] = {
      {"eight.zan", 10, 0, 3},    // bearing 90
      {"eight.zan", 10, -17, 2},  // bearing about 30: nearest to up-right
      {"eight.zan", 0, -10, 1},   // straight up
      {"eight.zan", 0, 10, 5},    // straight down: 180
      {"eight.zan", -10, 0, 7},   // 270
      {"eight.zan", -1, -100, 1}, // just short of 360: nearest to up
      // Four directions pair the facings: up, right, down and left name the
      // first facing of their pair.
      {"four.zan", 0, -10, 1},
      {"four.zan", 10, 0, 3},
      {"four.zan", 0, 10, 5},
      {"four.zan", -10, 0, 7},
      {"four.zan", -1, -100, 1},  // just short of 360: nearest to up
      {"arrow.bmp", 10, 0, 100},  // a picture has no direction frames
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << row.picture << " " << row.dx << "," << row.dy);
    ImageSlot slot(std::string("Pictures/") + row.picture);
    map->LaunchProjectileAt(&slot, 200, 200, 200 + row.dx, 200 + row.dy, 2, 2, {});
    ASSERT_NE(Launched(), nullptr);
    EXPECT_EQ(Launched()->direction, row.direction);
    Launched()->DropImageSlot();
  }
}

// A four-direction projectile shows the side nearest its bearing, whole
// degree by whole degree around the circle and at bearings between them
// (the bearings halfway between two sides are left out: which side a
// projectile there shows hangs on the last bit of the arc tangent).
TEST_F(MapEffectsTest, AFourDirectionProjectileShowsItsNearestSide) {
  ImageSlot slot("Pictures/four.zan");
  auto launch = [&](double bearing) {
    const double radians = bearing * std::acos(-1.0) / 180.0;
    const auto dx = static_cast<int32_t>(std::lround(std::sin(radians) * 100000.0));
    const auto dy = static_cast<int32_t>(std::lround(-std::cos(radians) * 100000.0));
    map->LaunchProjectileAt(&slot, 0, 0, dx, dy, 2, 2, {});
    const int32_t direction = Launched() != nullptr ? Launched()->direction : -1;
    if (Launched() != nullptr) Launched()->DropImageSlot();
    return direction;
  };
  // Up, right, down, left: the first facing of each pair.
  constexpr int32_t kSides[4] = {1, 3, 5, 7};
  for (int32_t degrees = 0; degrees < 360; ++degrees) {
    if (degrees % 90 == 45) continue;
    EXPECT_EQ(launch(degrees), kSides[(degrees + 45) / 90 % 4]) << "bearing " << degrees;
  }
  const struct {
    double bearing;
    int32_t side;
  } between[] = {{260.5, 7}, {44.6, 1}, {45.4, 3}, {134.6, 3}, {225.4, 7}, {314.6, 7}, {315.4, 1}, {359.6, 1}};
  for (const auto& row : between) EXPECT_EQ(launch(row.bearing), row.side) << "bearing " << row.bearing;
}

// An eight-direction projectile shows the eighth nearest its bearing, whole
// degree by whole degree around the circle and at bearings near the middle
// of two; a shot from a spell's launch point at the next cell to the right
// flies a little downward (bearing 116.6) and shows down-right.
TEST_F(MapEffectsTest, AnEightDirectionProjectileShowsItsNearestSide) {
  ImageSlot slot("Pictures/eight.zan");
  auto shown = [&] {
    const int32_t direction = Launched() != nullptr ? Launched()->direction : -1;
    if (Launched() != nullptr) Launched()->DropImageSlot();
    return direction;
  };
  auto launch = [&](double bearing) {
    const double radians = bearing * std::acos(-1.0) / 180.0;
    const auto dx = static_cast<int32_t>(std::lround(std::sin(radians) * 100000.0));
    const auto dy = static_cast<int32_t>(std::lround(-std::cos(radians) * 100000.0));
    map->LaunchProjectileAt(&slot, 0, 0, dx, dy, 2, 2, {});
    return shown();
  };
  // Facings 1 to 8 clockwise from up.
  for (int32_t degrees = 0; degrees < 360; ++degrees) {
    EXPECT_EQ(launch(degrees), (2 * degrees + 45) / 90 % 8 + 1) << "bearing " << degrees;
  }
  const struct {
    double bearing;
    int32_t facing;
  } between[] = {{260.5, 7}, {216.9, 6}, {22.1, 1}, {22.9, 2}, {337.1, 8}, {337.9, 1}, {359.6, 1}, {112.9, 4}};
  for (const auto& row : between) EXPECT_EQ(launch(row.bearing), row.facing) << "bearing " << row.bearing;

  map->LaunchProjectile(&slot, 4, 4, 5, 4, 2, 2, {});
  EXPECT_EQ(shown(), 4) << "one cell to the right, down-right";
  map->LaunchProjectile(&slot, 4, 4, 3, 4, 2, 2, {});
  EXPECT_EQ(shown(), 6) << "one cell to the left, down-left";
  map->LaunchProjectile(&slot, 4, 4, 4, 1, 2, 2, {});
  EXPECT_EQ(shown(), 1) << "straight up";
}

TEST_F(MapEffectsTest, ModeTwoCopiesTheFrameOfItsBearing) {
  ImageSlot dial("Pictures/dial.zan");
  // Bearing 90 of 8 frames: k = 2, which shows picture 1 with offset (2, -2).
  map->LaunchProjectileAt(&dial, 0, 0, 50, 0, 2, 2, {});
  MapSprite* p = Launched();
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->OwnsImageSlot());
  ASSERT_NE(p->GetImageSlot()->GetPicture(), nullptr);
  EXPECT_EQ(p->GetImageSlot()->GetPicture()->width, 6);
  EXPECT_NE(p->GetImageSlot()->GetPicture(), dial.GetAnimation()->GetPicture(0)) << "a copy";
  EXPECT_EQ(p->ownOffsetX, 2);
  EXPECT_EQ(p->ownOffsetY, -2);
  EXPECT_EQ(p->GetCollisionRadius(), 4);
  // Bearing 337.5 and more rounds to frame 8, which wraps to the last frame.
  map->LaunchProjectileAt(&dial, 0, 0, -10, -100, 2, 2, {});
  EXPECT_EQ(Launched()->ownOffsetX, 7);

  const size_t before = map->effectSprites.size();
  ImageSlot nopic("Pictures/nopic.zan");
  map->LaunchProjectileAt(&nopic, 0, 0, 50, 0, 2, 2, {});
  ImageSlot empty("Pictures/empty.zan");
  ASSERT_NE(empty.GetAnimation(), nullptr) << "a definition whose animation has no frames";
  map->LaunchProjectileAt(&empty, 0, 0, 50, 0, 2, 2, {});
  map->LaunchProjectileAt(nullptr, 0, 0, 50, 0, 2, 2, {});
  ImageSlot none("Pictures/none.bmp");
  map->LaunchProjectileAt(&none, 0, 0, 50, 0, 2, 2, {});
  EXPECT_EQ(map->effectSprites.size(), before) << "nothing to show launches nothing";
}

TEST_F(MapEffectsTest, EffectsPlayOnceWithTheirHold) {
  ImageSlot arrow("Pictures/arrow.bmp");
  map->PlayEffect(&arrow, 40, 50, 3);
  MapSprite* e = Launched();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->baseX, 40.0f);
  EXPECT_EQ(e->holdTicks, 3);
  EXPECT_EQ(e->hitMode, 0);
  EXPECT_FALSE(e->OwnsImageSlot());
  map->PlayEffect(nullptr, 0, 0, 1);
  EXPECT_EQ(map->effectSprites.size(), 1u);
}

TEST_F(MapEffectsTest, HotSpotsRunTheFirstEventUnderThePointer) {
  Scene scene;
  ASSERT_EQ(scene.Create(400, 300, 24, 0), 0);
  map->viewRect = {16, 16, 300, 200};
  scene.SetScrollPosition(100, 0);
  ScopedActionHandler hook(kHookRow, CountRun);
  gHotSpotRuns = 0;
  map->AddSprite("arrow.bmp", 250, 50, "", 0, ":");
  map->AddSprite("arrow.bmp", 250, 50, "", 0, "click");
  map->AddSprite("arrow.bmp", 250, 50, "", 0, "click");
  // Window (166, 66) is map (250, 50).
  EXPECT_TRUE(map->ClickHotSpots(166, 66));
  EXPECT_EQ(gHotSpotRuns, 1) << "\":\" is passed over and only the first of two runs";
  EXPECT_TRUE(map->ClickHotSpots(166 + 6, 66 + 2)) << "the right and bottom edges count";
  EXPECT_FALSE(map->ClickHotSpots(166 + 7, 66));
  EXPECT_FALSE(map->ClickHotSpots(165, 66));
  EXPECT_EQ(gHotSpotRuns, 2);
}

}  // namespace
}  // namespace kqtest
