// Each step of the party runs the event of the cell it ends on, however fast
// the party walks: played headless through the engine's own frames on a map
// whose row of cells all hold one local event that counts its runs, the
// party walking along the row by the arrow key held as a player holds it
// and by a click, at speeds from half a cell to two cells a frame. The
// platform clock is the test's (40 ms a frame).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/rules/character.h"
#include "host/host_key_table.h"
#include "tests/fixtures/map_course.h"
#include "tests/fixtures/world_builder.h"
#include "world/map.h"

namespace kqtest {
namespace {

constexpr int32_t kWidth = 14;
constexpr int32_t kHeight = 7;
constexpr int32_t kRow = 3;
constexpr int32_t kStartX = 1;
constexpr uint16_t kVirtualRight = 0x27;


// Open ground; every cell of the party's row right of its start holds the
// local event "Step", which adds 1 to "steps".
MapSpec RowMap() {
  MapSpec map = RowEventMap(kWidth, kHeight, kRow, [](int32_t x) { return x > kStartX; }, "Step");
  LevelSpec main;
  main.name = "main";
  map.levels = {main};
  map.localEvents = {{"Step", EventSpec({ChangeGlobalAction("steps", 2, "1")})}};
  return map;
}

HarnessScenario RowScenario() {
  HarnessScenario scenario = MapLocationScenario("Row", {}, GrassAndHeroPictures(), "row.zma", RowMap());
  scenario.config.title = "Row::row-1";
  scenario.config.globals = {"steps"};
  return scenario;
}

int32_t StepRuns() { return GlobalNumber("steps"); }

class MapStepCourse : public MapCourse<::testing::TestWithParam<int16_t>> {
 protected:
  // Starts the engine on the row and enters it with the hero on
  // (kStartX, kRow) walking at the speed (pixels a frame).
  void Enter(int16_t speed) {
    ASSERT_NO_FATAL_FAILURE(StartCourse(RowScenario()));
    ASSERT_NO_FATAL_FAILURE(EnterAsNewHero("Row", kStartX, kRow, [speed](Character& hero) {
      hero.baseMaxStamina = 50;
      hero.baseSpeed = speed;
    }));
    ASSERT_EQ(gPlayer->speed, speed);
  }

  // Frames until the hero's sprite rests, at most 40.
  void Rest() {
    for (int32_t i = 0; i < 40 && !AtRest(); ++i) Frames(1);
    ASSERT_TRUE(AtRest());
  }
};

// The arrow key held for 120 ms, three frames, walks a step or more; each
// cell entered ran its event once, and frames of standing still run it no
// more.
TEST_P(MapStepCourse, EachStepByTheKeysRunsItsCellsEvent) {
  Enter(GetParam());
  const int32_t right = host::KeycodeFromVirtualKey(kVirtualRight);
  harness_.PushKey(right, true);
  Frames(3);
  harness_.PushKey(right, false);
  Rest();
  Frames(2);
  const int32_t steps = gPlayer->tileX - kStartX;
  EXPECT_EQ(gPlayer->tileY, kRow);
  EXPECT_GE(steps, 1);
  EXPECT_EQ(StepRuns(), steps);
  Frames(5);
  EXPECT_EQ(StepRuns(), steps) << "standing still runs nothing";

  // Held on, the key walks on along the row, every cell counted.
  harness_.PushKey(right, true);
  for (int32_t i = 0; i < 60 && gPlayer->tileX < kStartX + 6; ++i) Frames(1);
  harness_.PushKey(right, false);
  Rest();
  Frames(2);
  EXPECT_GE(gPlayer->tileX, kStartX + 6);
  EXPECT_EQ(StepRuns(), gPlayer->tileX - kStartX);
}

// A click five cells along walks there by path, every cell counted.
TEST_P(MapStepCourse, EachStepByAClickRunsItsCellsEvent) {
  Enter(GetParam());
  ClickCell(kStartX + 5, kRow);
  for (int32_t i = 0; i < 80 && !(gPlayer->tileX == kStartX + 5 && AtRest()); ++i) Frames(1);
  EXPECT_EQ(gPlayer->tileX, kStartX + 5);
  EXPECT_EQ(gPlayer->tileY, kRow);
  Frames(2);
  EXPECT_EQ(StepRuns(), 5);
}

// Half a cell a frame, just under a cell, a cell, more than a cell, two.
INSTANTIATE_TEST_SUITE_P(Speeds, MapStepCourse, ::testing::Values(int16_t{16}, int16_t{31}, int16_t{32},
                                                                  int16_t{40}, int16_t{64}));

}  // namespace
}  // namespace kqtest
