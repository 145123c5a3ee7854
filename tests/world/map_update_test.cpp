// The map's frame: the order of its steps, the stop after an event that
// moves the party, the stepped events, the timers, and the encounter's
// course.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/locations/location.h"
#include "core/records/record_lists.h"
#include "core/rules/rule_time.h"
#include "core/script/actual_position.h"
#include "core/script/global_variables.h"
#include "presentation/graphics/pause_snapshot.h"
#include "tests/world/map_play_support.h"
#include "world/explored_area.h"
#include "world/map_sprite.h"

namespace kqtest {
namespace {

std::vector<std::string> Field(int32_t w, int32_t h) {
  return std::vector<std::string>(static_cast<size_t>(h), std::string(static_cast<size_t>(w), '.'));
}

using MapUpdateTest = MapPlayTest;

TEST(ElapsedTime, IsTheSizeOfTheSignedDifference) {
  EXPECT_EQ(ElapsedMilliseconds(1200, 0), 1200u);
  EXPECT_EQ(ElapsedMilliseconds(0, 1200), 1200u);
  EXPECT_EQ(ElapsedMilliseconds(0x000004AFu, 0xFFFFFFFFu), 1200u) << "across the wrap";
  EXPECT_EQ(ElapsedMilliseconds(0x80000000u, 0), 0x80000000u);
}

TEST_F(MapUpdateTest, APausedFrameDoesNothing) {
  MakeMap(Field(8, 8), 3, 3);
  Character& npc = Npc(5, 5);
  npc.behaviour = 0;
  npc.wanderRadius = 3;
  npc.SetHomeTile(5, 5);
  SetGamePaused(true);
  SetTestClock(200000);
  map->Update();
  SetGamePaused(false);
  EXPECT_EQ(map->lastUpdateTime, 0u);
  EXPECT_EQ(npc.lastActionTime, 0u);
  EXPECT_EQ(npc.tileX, 5);
}

TEST_F(MapUpdateTest, TimersShiftByTheTimeSinceTheLastUpdate) {
  MakeMap(Field(8, 8), 3, 3);
  Character& a = Npc(5, 5);
  a.lastActionTime = 10;
  SetTestClock(100000);
  map->lastUpdateTime = 99000;
  ShiftCharacterTimers();
  ShiftCharacterTimers();
  EXPECT_EQ(a.lastActionTime, 2010u) << "twice without an update shifts twice";
  EXPECT_EQ(map->lastUpdateTime, 99000u);
  a.lastActionTime = 0xFFFFFF00u;
  ShiftCharacterTimers();
  EXPECT_EQ(a.lastActionTime, 0x000002E8u) << "the sum wraps";
}

// The event of the cell a step enters runs once, when the step ends, and
// again at the next step onto a cell holding it; an event that may not run
// during encounters is left out then and not run later either.
TEST_F(MapUpdateTest, SteppedEventsRunOnceWhenTheStepEnds) {
  MakeMap(Field(10, 6), 2, 2);
  const Event* shared = LogEvent("shared");
  map->cells[3][2].event = const_cast<Event*>(shared);
  map->cells[4][2].event = const_cast<Event*>(shared);
  map->StepPlayer(3);
  map->Update();
  EXPECT_TRUE(Log().empty()) << "half way";
  EXPECT_EQ(map->steppedEvents, (std::vector<SteppedEvent>{{const_cast<Event*>(shared), 3, 2}}));
  map->Update();
  EXPECT_EQ(Log(), (std::vector<std::string>{"shared"})) << "the step has ended";
  map->Update();
  EXPECT_TRUE(map->steppedEvents.empty()) << "emptied at the next update";
  map->StepPlayer(3);
  map->Update();
  map->Update();
  EXPECT_EQ(Log(), (std::vector<std::string>{"shared", "shared"}));

  map->cells[5][2].event = const_cast<Event*>(LogEvent("calm"));
  SetEncounterInProgress(true);
  map->StepPlayer(3);
  map->Update();
  map->Update();
  SetEncounterInProgress(false);
  map->Update();
  map->Update();
  EXPECT_EQ(Log().size(), 2u) << "not during an encounter, nor later";
}

// Of the cells a step passed, those sharing a local event run it once; the
// cells of a run holding their run's event run it each for its own cell.
TEST_F(MapUpdateTest, ASharedLocalEventRunsOnceAStepARunsEventOnceACell) {
  for (const CellEventKind kind : {CellEventKind::kSharedByName, CellEventKind::kOwn}) {
    SCOPED_TRACE(kind == CellEventKind::kOwn ? "own" : "shared by name");
    MakeMap(Field(10, 6), 3, 2);
    ClearLog();
    Event* event = const_cast<Event*>(LogEvent("at &&ActualX"));
    for (const int32_t x : {3, 4}) map->cells[static_cast<size_t>(x)][2] = MapCell{1, kind, event};
    // The step onto (3, 2) collected its event and goes on onto (4, 2).
    map->steppedEvents = {SteppedEvent{event, 3, 2}};
    map->StepPlayer(3);
    map->Update();
    map->Update();
    // "ActualX" names the cell counted from 0, plus 2.
    if (kind == CellEventKind::kOwn) {
      EXPECT_EQ(Log(), (std::vector<std::string>{"at 5", "at 6"}));
    } else {
      EXPECT_EQ(Log(), (std::vector<std::string>{"at 5"}));
    }
  }
}

// One step onto a cell runs its event once. What the player does there
// afterwards plays animations but is no step (turning on the spot, a swing),
// and being put on the cell (by an opened game, or an event) is none either.
TEST_F(MapUpdateTest, ACellsEventRunsOncePerStepOntoIt) {
  enum class Then : uint8_t { kNothing, kTurnThrice, kSwing };
  const struct {
    const char* what;
    bool step;
    Then then;
    size_t runs;
  } rows[] = {
      {"a step", true, Then::kNothing, 1},
      {"a step, then three turns on the spot", true, Then::kTurnThrice, 1},
      {"a step, then a swing", true, Then::kSwing, 1},
      {"put on the cell, then three turns", false, Then::kTurnThrice, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    MakeMap(Field(10, 6), 2, 2);
    map->cells[3][2].event = const_cast<Event*>(LogEvent("cell"));
    ClearLog();
    if (row.step) {
      map->StepPlayer(3);
    } else {
      // As an opened game or the map's Enter places the party.
      Player().SetTilePosition(3, 2);
      map->SnapPlayerSprite();
      Player().SetFacing(3, FacingTurn::kTurnSprite);
    }
    for (int32_t frame = 1; frame <= 40; ++frame) {
      if (row.then == Then::kTurnThrice && frame % 8 == 0 && frame <= 24) {
        Player().SetFacing(frame % 16 == 0 ? 1 : 5, FacingTurn::kTurnSprite);
      }
      if (row.then == Then::kSwing && frame == 8) Player().sprite->SetAnimation(0, PlayOnce::kRemember);
      map->Update();
    }
    EXPECT_EQ(Log().size(), row.runs);
    EXPECT_EQ(Player().tileX, 3);
  }
}

// A cell's event runs for its cell: "ActualX" and "ActualY" name it as a
// character's event names its own cell (the cell counted from 0, plus 2), at
// every step, whatever an earlier event read.
TEST_F(MapUpdateTest, ACellsEventReadsItsOwnCell) {
  MakeMap(Field(10, 6), 2, 2);
  map->cells[3][2].event = const_cast<Event*>(LogEvent("&&ActualX,&&ActualY"));
  map->cells[4][3].event = const_cast<Event*>(LogEvent("&&ActualX,&&ActualY"));
  map->StepPlayer(3);
  for (int32_t frame = 0; frame < 3; ++frame) map->Update();
  map->StepPlayer(4);
  for (int32_t frame = 0; frame < 3; ++frame) map->Update();
  EXPECT_EQ(Log(), (std::vector<std::string>{"5,4", "6,5"}));
  EXPECT_TRUE(gActualPositionStack.empty()) << "each run pops what it pushed";
}

// An event that moves the party ends the frame where it ran: nothing after
// it runs (the player's sprite is not ticked, no area is revealed).
TEST_F(MapUpdateTest, AnEventThatMovesThePartyEndsTheFrame) {
  enum Where { kBehaviour, kStepped };
  for (Where where : {kBehaviour, kStepped}) {
    MakeMap(Field(10, 8), 2, 2);
    Character& npc = Npc(6, 5);
    npc.baseEngageRange = -1;
    npc.RecomputeValues();
    npc.behaviour = 2;
    npc.goalX = 7;
    npc.goalY = 5;
    npc.events = {nullptr, where == kBehaviour ? LeaveEvent("goal") : LogEvent("goal")};
    map->cells[3][2].event = const_cast<Event*>(where == kStepped ? LeaveEvent("cell") : LogEvent("cell"));
    map->StepPlayer(3);
    gExploredAreas.clear();
    ClearLog();
    map->Update();
    if (where == kBehaviour) {
      EXPECT_EQ(Log(), (std::vector<std::string>{"goal"}));
      EXPECT_EQ(Player().sprite->remainingX, 32.0f) << "the player's sprite was not ticked";
    } else {
      EXPECT_EQ(Log(), (std::vector<std::string>{"goal"}));
      gExploredAreas.clear();
      map->Update();
      EXPECT_EQ(Log(), (std::vector<std::string>{"goal", "cell"}));
    }
    EXPECT_TRUE(gExploredAreas.empty()) << where << ": nothing revealed after the party left";
    SetCurrentLocation(FindLocationByName("Here"));
  }
}

}  // namespace
}  // namespace kqtest
