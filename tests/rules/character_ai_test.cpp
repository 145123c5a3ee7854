// The behaviour tick of non-player characters: the action interval and its
// bursts, the four behaviours, the goal events, and the walking action's
// choice between greedy steps and a path.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/data/text_utils.h"
#include "core/script/actual_position.h"
#include "core/script/event.h"
#include "tests/fixtures/data_stream_fixtures.h"
#include "tests/fixtures/event_builder.h"
#include "tests/fixtures/grid_map.h"
#include "tests/rules/walk_rules_support.h"
#include "world/map_sprite.h"
#include "world/path_finder.h"

namespace kqtest {
namespace {

using Cell = std::pair<int32_t, int32_t>;

std::vector<std::string> OpenField(int32_t w, int32_t h) {
  return std::vector<std::string>(static_cast<size_t>(h), std::string(static_cast<size_t>(w), '.'));
}

class CharacterAiTest : public WalkingTest {
 protected:
  // An event whose run logs the text (gRuleLog).
  const Event* LogEvent(const std::string& text) {
    auto stream = MemoryStreamOf(BuildEventBytes(EventSpec({LogAction(text)})));
    events_.push_back(std::make_unique<Event>(*stream));
    return events_.back().get();
  }
  Cell At(const Character& c) { return {c.tileX, c.tileY}; }

 private:
  std::vector<std::unique_ptr<Event>> events_;
};

// After each interval the character acts once, draws a burst and then acts
// again on that many ticks, each as soon as its sprite rests.
TEST_F(CharacterAiTest, ActsAfterEachIntervalThenInBursts) {
  MakeMap(OpenField(12, 12));
  Character& c = Walker(5, 5);
  c.SetHomeTile(5, 5);
  c.behaviour = 0;
  c.wanderRadius = 3;
  c.actionInterval = 1000;
  c.lastActionTime = 4000;
  // Diagonal directions only, so that no greedy step flips a coin: 8 (+1, +1),
  // the burst of 3, then 7 (-1, -1), 6 (+1, -1), 5 (-1, +1).
  SeedForDraws({{1, 8, 8}, {0, 3, 3}, {1, 8, 7}, {1, 8, 6}, {1, 8, 5}});
  c.UpdateAI(4999);
  EXPECT_EQ(At(c), Cell(5, 5)) << "the interval has not passed";
  c.UpdateAI(5000);
  EXPECT_EQ(At(c), Cell(6, 6));
  EXPECT_EQ(c.burstStepsLeft, 3);
  EXPECT_EQ(c.lastActionTime, 5000u);
  c.UpdateAI(5001);
  EXPECT_EQ(At(c), Cell(6, 6)) << "nothing while the step plays";
  const std::vector<Cell> burst = {{5, 5}, {6, 4}, {5, 5}};
  for (size_t i = 0; i < burst.size(); ++i) {
    Settle(c);
    c.FreeOccupiedTiles();
    c.UpdateAI(5002 + static_cast<uint32_t>(i));
    EXPECT_EQ(At(c), burst[i]) << i;
  }
  EXPECT_EQ(c.burstStepsLeft, 0);
  Settle(c);
  c.UpdateAI(5900);
  EXPECT_EQ(At(c), Cell(5, 5)) << "the burst is spent: the next act waits for the interval";
  c.stateFlags = Character::kStateFrozen;
  c.UpdateAI(9000);
  EXPECT_EQ(c.lastActionTime, 5004u) << "a frozen character does nothing";
}

TEST_F(CharacterAiTest, TheIntervalSurvivesAClockWrap) {
  MakeMap(OpenField(8, 8));
  Character& c = Walker(3, 3);
  c.behaviour = 99;  // does nothing but note its time
  c.actionInterval = 1000;
  c.lastActionTime = 0xFFFFFF00u;
  c.UpdateAI(0x000002E7u);  // 999 ms later, across the wrap
  EXPECT_EQ(c.lastActionTime, 0xFFFFFF00u);
  c.UpdateAI(0x000002E8u);
  EXPECT_EQ(c.lastActionTime, 0x000002E8u);
}

// Walking to the goal: slot 0 runs when a step ends next to the goal, slot
// 1 when the character stands on it; a tick that starts there runs nothing.
TEST_F(CharacterAiTest, GoalEventsRunNextToTheGoalAndOnIt) {
  const struct {
    Cell from;
    std::vector<std::string> log;
    Cell to;
  } rows[] = {
      {{6, 6}, {}, {6, 6}},
      {{4, 6}, {"beside"}, {5, 6}},
      {{5, 6}, {"on"}, {6, 6}},
  };
  for (const auto& row : rows) {
    map = MakeGridMap(OpenField(10, 10));
    Character& c = Walker(row.from.first, row.from.second);
    c.behaviour = 2;
    c.goalX = 6;
    c.goalY = 6;
    c.wanderCounter = 3;  // greedy steps, no coin: the goal lies on the same row
    c.events = {LogEvent("beside"), LogEvent("on")};
    gRuleLog.clear();
    const size_t depth = gActualPositionStack.size();
    c.UpdateAI(100000);
    EXPECT_EQ(gRuleLog, row.log) << row.from.first;
    EXPECT_EQ(At(c), row.to) << row.from.first;
    EXPECT_EQ(gActualPositionStack.size(), depth) << "the stack is balanced";
  }
}

TEST_F(CharacterAiTest, WanderingStaysInItsRadiusAndFourWaySpritesDrawFour) {
  MakeMap(OpenField(12, 12));
  Character& far = Walker(8, 5);
  far.SetHomeTile(5, 5);
  far.wanderRadius = 2;
  far.wanderCounter = 1;
  far.Wander();
  EXPECT_EQ(At(far), Cell(7, 5)) << "three cells from home it walks home";

  // A seed whose first draw of 1..8 is a diagonal while 1..4 gives 3 (right).
  const uint32_t seed = SeedWhere([](DrawReplay& r) {
    DrawReplay eight = r;
    return r.InRange(1, 4) == 3 && eight.InRange(1, 8) >= 5;
  });
  Character& four = Walker(3, 3, Directions::kFour);
  four.SetHomeTile(3, 3);
  four.wanderRadius = 1;
  SeedRandom(seed);
  four.Wander();
  EXPECT_EQ(At(four), Cell(4, 3));

  // A direction leading out of the radius keeps the character where it is.
  Character& edge = Walker(6, 6);
  edge.SetHomeTile(5, 5);
  edge.wanderRadius = 1;
  SeedForDraws({{1, 8, 8}});
  edge.Wander();
  EXPECT_EQ(At(edge), Cell(6, 6));
}

}  // namespace
}  // namespace kqtest
