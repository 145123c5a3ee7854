// Each step of the party runs the event of the cell it ends on, however fast
// the party walks: played headless through the engine's own frames on a map
// whose row of cells all hold one local event that counts its runs, the
// party walking along the row by the arrow key held as a player holds it
// and by a click, at speeds from half a cell to two cells a frame. The
// platform clock is the test's (40 ms a frame).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/data/text_utils.h"
#include "core/locations/location.h"
#include "core/records/record_lists.h"
#include "core/rules/character.h"
#include "core/saves/player_picture.h"
#include "core/script/game_queries.h"
#include "core/script/global_variables.h"
#include "host/host_key_table.h"
#include "host/host_test_hooks.h"
#include "host/host_view_layout.h"
#include "host/host_window.h"
#include "tests/fixtures/engine_harness.h"
#include "tests/fixtures/fake_frame_clock.h"
#include "tests/fixtures/record_builder.h"
#include "tests/fixtures/world_builder.h"
#include "world/map.h"

namespace kqtest {
namespace {

constexpr int32_t kWidth = 14;
constexpr int32_t kHeight = 7;
constexpr int32_t kRow = 3;
constexpr int32_t kStartX = 1;
constexpr int32_t kCell = 32;
constexpr uint16_t kVirtualRight = 0x27;


// Open ground; every cell of the party's row right of its start holds the
// local event "Step", which adds 1 to "steps".
MapSpec RowMap() {
  MapSpec map;
  map.groundPictures = {"grass.bmp"};
  map.width = kWidth;
  map.height = kHeight;
  for (int32_t x = 0; x < kWidth; ++x) {
    if (x > kStartX) {
      map.cells.push_back({1, "", kRow - 1});
      map.cells.push_back({1, "Local:Step", 0});
      map.cells.push_back({1, "", kHeight - kRow - 2});
    } else {
      map.cells.push_back({1, "", kHeight - 1});
    }
  }
  LevelSpec main;
  main.name = "main";
  map.levels = {main};
  map.localEvents = {{"Step", EventSpec({ChangeGlobalAction("steps", 2, "1")})}};
  map.hasGround = true;
  map.groundColumns = kWidth;
  map.groundRows = kHeight;
  for (int32_t x = 0; x < kWidth; ++x) map.ground.push_back({1, kHeight - 1});
  return map;
}

HarnessScenario RowScenario() {
  HarnessScenario scenario;
  scenario.config.title = "Row::row-1";
  scenario.config.globals = {"steps"};
  RecordSet records;
  LocationSpec row;
  row.kind = 10;
  records.locations = {{"Row", row}};
  scenario.folders = RecordFolders(records);
  scenario.folders.push_back(FolderSpec{
      "pictures",
      {MemberSpec{"grass.bmp", BuildBitmapPicture(32, 32, 60, 130, 50)},
       MemberSpec{"hero.bmp", BuildBitmapPicture(20, 28, 40, 60, 200)},
       MemberSpec{"hero.zan", BuildAnimationDefBytes(AnimationDefSpec(
                                  "hero", {"hero.bmp"},
                                  {PlainAnimation("stand", 0, 0, 1), PlainAnimation("strike", 0, 0, 1),
                                   PlainAnimation("block", 0, 0, 1), PlainAnimation("attack", 0, 0, 1)}))}}});
  scenario.folders.push_back(FolderSpec{"maps", {MemberSpec{"row.zma", BuildMapBytes(RowMap())}}});
  return scenario;
}

int32_t StepRuns() {
  const GlobalVariable* variable = FindGlobalVariable("steps");
  return variable != nullptr ? ParseInteger(variable->value) : -1;
}

class MapStepCourse : public ::testing::TestWithParam<int16_t> {
 protected:
  void TearDown() override {
    harness_.Finish();
    clock_.Stop();
  }

  // Starts the engine on the row and enters it with the hero on
  // (kStartX, kRow) walking at the speed (pixels a frame).
  void Enter(int16_t speed) {
    harness_.WriteScenario(RowScenario());
    ASSERT_EQ(harness_.Start(), 0);
    clock_.Start();
    harness_.AtFrame(1, [speed] {
      CreatePlayer();
      Character& hero = *gPlayer;
      hero.baseMaxStamina = 50;
      hero.baseSpeed = speed;
      hero.RecomputeValues();
      hero.stamina = 50;
      SetPlayerPictureName("hero.zan");
      SetGameInProgress(true);
      hero.SetTilePosition(kStartX, kRow);
      if (Location* row = FindLocationByName("Row")) row->Enter();
    });
    Frames(2);
    ASSERT_NE(gCurrentMap, nullptr);
    ASSERT_EQ(gPlayer->speed, speed);
  }

  bool Frames(int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
      clock_.Advance(40);
      if (harness_.RunFrames(1) != 1) return false;
    }
    return true;
  }

  bool AtRest() const { return gPlayer != nullptr && !gPlayer->IsSpriteInMotion(); }

  // Frames until the hero's sprite rests, at most 40.
  void Rest() {
    for (int32_t i = 0; i < 40 && !AtRest(); ++i) Frames(1);
    ASSERT_TRUE(AtRest());
  }

  // The left button goes down over the cell and up two frames later.
  void ClickCell(int32_t x, int32_t y) {
    const host::ViewLayout layout = host::GetViewLayout(harness_.Window());
    const host::Rect view = host::ViewRectInWindow(layout);
    const int32_t scale = layout.viewWidth > 0 ? view.width / layout.viewWidth : 1;
    const int32_t wx = view.x + (x * kCell + kCell / 2) * scale;
    const int32_t wy = view.y + (y * kCell + kCell / 2) * scale;
    host::test::PushMouseMotion(harness_.Window(), wx, wy);
    host::test::PushMouseButton(harness_.Window(), 1, true, 1, wx, wy);
    Frames(2);
    host::test::PushMouseButton(harness_.Window(), 1, false, 1, wx, wy);
  }

  EngineHarness harness_;
  FakeFrameClock clock_;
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
