// The camera step: a fraction of the way per frame, clamped to the map, and
// the scroll given to the scene only when it changed.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "presentation/graphics/scene.h"
#include "tests/fixtures/data_stream_fixtures.h"
#include "tests/world/world_test_support.h"
#include "world/map.h"
#include "world/map_sprite.h"

namespace kqtest {
namespace {

class MapCameraTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    ASSERT_EQ(scene.Create(200, 100, 24, 0), 0);
    auto stream = MemoryStreamOf("");
    map = std::make_unique<Map>(*stream);
    map->width = 40;
    map->height = 20;
    map->cellWidth = map->cellHeight = 32;
    map->SetViewRect({0, 0, 200, 100});
  }
  void TearDown() override {
    map.reset();
    WorldTest::TearDown();
  }
  Scene scene;
  std::unique_ptr<Map> map;
};

TEST_F(MapCameraTest, ApproachesByAFractionOfTheRestAndStalls) {
  MapSprite target;
  target.SetPosition(100 + 100, 50);  // wanted scroll x = 200 - 100 = 100
  map->SetCameraTarget(&target, 4, 1);
  std::vector<int32_t> xs;
  for (int i = 0; i < 14; ++i) {
    map->ScrollCamera();
    xs.push_back(map->scrollX);
  }
  // 25, then 75/4 = 18, and so on until the truncated step is 0.
  EXPECT_EQ(xs, (std::vector<int32_t>{25, 43, 57, 67, 75, 81, 85, 88, 91, 93, 94, 95, 96, 97}));
  for (int i = 0; i < 5; ++i) map->ScrollCamera();
  EXPECT_EQ(map->scrollX, 97) << "less than the speed away: the step is 0";
  EXPECT_EQ(map->cameraSpeed, 4) << "only the player's target brings the speed back";
  EXPECT_EQ(scene.scrollX, 97) << "the scene has the last position";
}

TEST_F(MapCameraTest, ClampedToTheMapAndToZero) {
  MapSprite target;
  map->SetCameraTarget(&target, 1, 0);
  const struct {
    int32_t x, y;
    int32_t scrollX, scrollY;
  } rows[] = {
      {0, 0, 0, 0},
      {5000, 5000, 40 * 32 - 1 - 200, 20 * 32 - 1 - 100},
      {300, 200, 200, 150},
  };
  for (const auto& row : rows) {
    target.SetPosition(row.x, row.y);
    map->ScrollCamera();
    EXPECT_EQ(map->scrollX, row.scrollX);
    EXPECT_EQ(map->scrollY, row.scrollY);
  }
  // A map smaller than the view: the position ends negative and the scene
  // clamps it.
  map->width = 4;
  target.SetPosition(10, 10);
  map->ScrollCamera();
  EXPECT_EQ(map->scrollX, 4 * 32 - 1 - 200);
  EXPECT_EQ(scene.scrollX, 0);
}

TEST_F(MapCameraTest, DrawnOrBasePositionAndTheCameraQuery) {
  MapSprite target;
  target.offsetX = 30.0f;
  target.SetPosition(400, 300);
  map->SetCameraTarget(&target, 1, 0);
  int32_t x = 0, y = 0;
  map->GetCameraPosition(&x, &y);
  EXPECT_EQ(x, 430) << "the drawn position";
  map->SetCameraTarget(&target, 1, 1);
  map->GetCameraPosition(&x, &y);
  EXPECT_EQ(x, 400) << "the base position";
  EXPECT_EQ(y, 300);
}

}  // namespace
}  // namespace kqtest
