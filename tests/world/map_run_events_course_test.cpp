// A map of 1024 x 1024 cells whose one run of cells names one event: the
// cells hold that one event, and each still runs it as its own. Played
// headless through the engine's own frames, the party walking along a row by
// the arrow keys held as a player holds them; the platform clock is the
// test's (40 ms a frame).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/rules/character.h"
#include "host/host_key_table.h"
#include "tests/fixtures/event_builder.h"
#include "tests/fixtures/map_course.h"
#include "tests/fixtures/world_builder.h"
#include "world/map.h"

namespace kqtest {
namespace {

constexpr int16_t kSide = 1024;
constexpr int32_t kRow = 3;
constexpr uint16_t kVirtualLeft = 0x25;
constexpr uint16_t kVirtualRight = 0x27;


// "Count" adds 1 to "steps". "Swap" does too, then gives cell (3, 3) the
// event "Other", which adds 1 to "others".
HarnessScenario RunScenario(const std::string& runEvent) {
  MapSpec map = FieldMapSpec(kSide, kSide);
  map.groundPictures = {"grass.bmp"};
  map.cells = {CellRun{1, runEvent, -1}};
  HarnessScenario scenario = MapLocationScenario("Run", {}, GrassAndHeroPictures(), "run.zma", map);
  scenario.config.title = "Run::run-1";
  scenario.config.globals = {"steps", "others"};
  scenario.folders.push_back(EventDefsFolder({
      {"Count", EventSpec({ChangeGlobalAction("steps", 2, "1")})},
      {"Swap", EventSpec({ChangeGlobalAction("steps", 2, "1"),
                          ActionSpec{"", "Change cell", {"4", "4", "0", "0", "1", "", "", "Other"}}})},
      {"Other", EventSpec({ChangeGlobalAction("others", 2, "1")})},
  }));
  return scenario;
}

class MapRunEventsCourse : public MapCourse<> {
 protected:
  // Enters the map with the hero on (x, kRow).
  void Enter(const std::string& runEvent, int32_t x) {
    ASSERT_NO_FATAL_FAILURE(StartCourse(RunScenario(runEvent)));
    EnterAsNewHero("Run", x, kRow, [](Character& hero) {
      hero.baseMaxStamina = 50;
      hero.baseSpeed = 16;
    });
  }

  // Holds the arrow key until the hero has entered the cell of column x,
  // lets it go and waits for the hero to rest; the cells entered on the way.
  int32_t WalkPast(uint16_t virtualKey, int32_t x) {
    const int32_t from = gPlayer->tileX;
    const int32_t key = host::KeycodeFromVirtualKey(virtualKey);
    harness_.PushKey(key, true);
    for (int32_t i = 0; i < 100 && (virtualKey == kVirtualRight ? gPlayer->tileX < x : gPlayer->tileX > x); ++i) {
      Frames(1);
    }
    harness_.PushKey(key, false);
    for (int32_t i = 0; i < 40 && !AtRest(); ++i) Frames(1);
    Frames(2);
    return std::abs(gPlayer->tileX - from);
  }
};

// Every cell of the run holds the run's one event as its own, and every cell
// the hero enters runs it once.
TEST_F(MapRunEventsCourse, EveryCellOfTheRunHoldsItsOneEventAndRunsIt) {
  Enter("Count", 1);
  const Map& map = *gCurrentMap;
  ASSERT_EQ(map.events.size(), 1u);
  const Event* event = map.events.front().get();
  int64_t holding = 0;
  for (const auto& column : map.cells) {
    for (const MapCell& cell : column) holding += cell.event == event && cell.eventKind == CellEventKind::kOwn;
  }
  EXPECT_EQ(holding, int64_t{kSide} * kSide);

  const int32_t entered = WalkPast(kVirtualRight, 6);
  EXPECT_GE(entered, 5);
  EXPECT_EQ(gPlayer->tileY, kRow);
  EXPECT_EQ(GlobalNumber("steps"), entered);
  Frames(5);
  EXPECT_EQ(GlobalNumber("steps"), entered) << "standing still runs nothing";
}

// The run's event run for cell (3, 3) replaces that cell's event while it
// runs; the cells next to it keep theirs, and the replaced cell runs its new
// one when it is entered again.
TEST_F(MapRunEventsCourse, ACellThatReplacesItsEventLeavesItsNeighboursTheirs) {
  Enter("Swap", 2);
  const int32_t right = WalkPast(kVirtualRight, 5);
  ASSERT_GE(right, 3);
  EXPECT_EQ(GlobalNumber("steps"), right) << "every cell ran the run's event";
  EXPECT_EQ(GlobalNumber("others"), 0);
  EXPECT_NE(gCurrentMap->CellAt(3, kRow)->event, gCurrentMap->CellAt(4, kRow)->event);
  EXPECT_EQ(gCurrentMap->CellAt(2, kRow)->event, gCurrentMap->CellAt(4, kRow)->event);

  const int32_t left = WalkPast(kVirtualLeft, 2);
  ASSERT_GE(left, right);
  EXPECT_EQ(GlobalNumber("others"), 1) << "cell (3, 3) ran its new event";
  EXPECT_EQ(GlobalNumber("steps"), right + left - 1) << "every other cell still ran the run's event";
}

}  // namespace
}  // namespace kqtest
