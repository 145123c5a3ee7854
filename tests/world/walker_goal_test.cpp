// Walkers sent to a goal cell, played on the map's own frames: whatever its
// collision circle, a walker goes there one cell at a time and runs its goal
// events; a goal in row 0 or column 0, which no walker enters, is still
// reached next to, also around a wall; a way round a long wall that leads
// far from the goal is followed to its end, and so is one to a goal that
// cannot be entered.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "tests/fixtures/world_builder.h"
#include "tests/world/map_play_support.h"
#include "world/image_slot.h"
#include "world/map_sprite.h"

namespace kqtest {
namespace {

using Cell = std::pair<int32_t, int32_t>;

constexpr int32_t kFrameMs = 40;

// Walks whose collision circle of the radius lies on the sprite's base
// position: animation 0 in four directions, 1 in eight.
std::string WalkOfRadius(int16_t radius) {
  return BuildAnimationDefBytes(AnimationDefSpec(
      "walk", {"man.bmp"}, {PlainAnimation("walk4", 3, 0, 1), PlainAnimation("walk8", 0, 0, 1)},
      radius > 0 ? 1 : 0, 0, 0, radius));
}

std::string PictureOfRadius(int16_t radius) { return "walk" + std::to_string(radius) + ".zan"; }

enum class Ways : uint8_t { kFour, kEight };

class WalkerGoalTest : public MapPlayTest {
 protected:
  void SetUp() override {
    MapPlayTest::SetUp();
    // "walk.zan" stays for the player's sprite.
    Mount({PictureFile("man.bmp", 16, 16),
           {"walk.zan", WalkOfRadius(0)},
           {PictureOfRadius(0), WalkOfRadius(0)},
           {PictureOfRadius(16), WalkOfRadius(16)},
           {PictureOfRadius(32), WalkOfRadius(32)}});
  }

  // A character of the map on (x, y) walking to the goal (behaviour 2) at
  // once and again as soon as each step has played, two ticks a 16-pixel
  // cell, and never meeting the player; slot 0 logs "beside", slot 1 "on".
  Character& GoalWalker(int32_t x, int32_t y, Cell goal, int16_t radius, Ways ways) {
    Character& c = Npc(x, y);
    const int32_t cell = map->cellWidth;
    auto* sprite = new MapSprite;
    sprite->SetImageSlot(new ImageSlot("Pictures/" + PictureOfRadius(radius)), SlotOwnership::kOwned);
    sprite->SetAnimation(ways == Ways::kFour ? 0 : 1, PlayOnce::kNo);
    sprite->SetPosition(x * cell + cell / 2, y * cell + cell / 2);
    std::replace(map->characterSprites.begin(), map->characterSprites.end(), c.sprite, sprite);
    delete c.sprite;
    c.sprite = sprite;
    c.baseSpeed = 8;
    // No encounter with the player: the walker keeps its behaviour.
    c.baseEngageRange = 0;
    c.RecomputeValues();
    c.behaviour = 2;
    c.goalX = goal.first;
    c.goalY = goal.second;
    c.actionInterval = 0;
    c.wanderRadius = 0;
    c.events = {LogEvent("beside"), LogEvent("on")};
    return c;
  }

  // Plays frames of 40 ms until done() holds or the frames run out; every
  // cell the walker enters is recorded, and where it stood each time its
  // slot 0 ran.
  template <class Done>
  void Play(const Character& c, int32_t frames, Done done) {
    trail_ = {{c.tileX, c.tileY}};
    besideAt_.clear();
    ClearLog();
    uint32_t now = 200000;
    for (int32_t i = 0; i < frames && !done(); ++i) {
      now += kFrameMs;
      SetTestClock(now);
      const size_t logged = Log().size();
      map->Update();
      if (trail_.back() != Cell(c.tileX, c.tileY)) trail_.emplace_back(c.tileX, c.tileY);
      const std::vector<std::string> log = Log();
      for (size_t k = logged; k < log.size(); ++k) {
        if (log[k] == "beside") besideAt_.emplace_back(c.tileX, c.tileY);
      }
    }
  }

  // Every move of the trail is one cell to a cell that can be entered, none
  // in column 0 or row 0, and none diagonal for a four-direction walker.
  void ExpectSingleCellMoves(Ways ways) const {
    for (size_t i = 1; i < trail_.size(); ++i) {
      const auto [x0, y0] = trail_[i - 1];
      const auto [x1, y1] = trail_[i];
      SCOPED_TRACE(testing::Message() << "(" << x0 << "," << y0 << ") to (" << x1 << "," << y1 << ")");
      EXPECT_LE(std::max(std::abs(x1 - x0), std::abs(y1 - y0)), 1);
      if (ways == Ways::kFour) {
        EXPECT_TRUE(x1 == x0 || y1 == y0) << "no diagonal";
      }
      EXPECT_GE(x1, 1);
      EXPECT_GE(y1, 1);
      EXPECT_EQ(rows_[static_cast<size_t>(y1)][static_cast<size_t>(x1)], '.') << "a wall entered";
    }
  }

  Map& Make(std::vector<std::string> rows, int32_t cellSize) {
    rows_ = std::move(rows);
    // The player stands out of the way, in the bottom-right corner.
    return MakeMap(rows_, static_cast<int32_t>(rows_[0].size()) - 1, static_cast<int32_t>(rows_.size()) - 1,
                   cellSize);
  }

  std::vector<std::string> rows_;
  std::vector<Cell> trail_;
  std::vector<Cell> besideAt_;
};

// A four-direction walker five cells from its goal along a row, and one that
// must go round a wall just before the goal: the collision circle reaching
// the next cell (radius 32 on 32-pixel cells, 16 on 16-pixel cells) does
// not end the walk short of the goal.
TEST_F(WalkerGoalTest, AFourDirectionWalkerReachesItsGoalWhateverItsCircle) {
  const std::vector<std::string> open = {
      "............",
      "............",
      "............",
      "............",
      "............",
      "............",
  };
  const std::vector<std::string> walled = {
      "............",
      "............",
      "............",
      ".......#....",
      "............",
      "............",
  };
  for (const auto* rows : {&open, &walled}) {
    for (const int32_t cellSize : {16, 32}) {
      for (const int16_t radius : {0, 16, 32}) {
        SCOPED_TRACE(testing::Message() << (rows == &open ? "open" : "walled") << " row, cells of " << cellSize
                                        << ", radius " << radius);
        Make(*rows, cellSize);
        Character& c = GoalWalker(3, 3, {8, 3}, radius, Ways::kFour);
        Play(c, 300, [&] { return c.tileX == 8 && c.tileY == 3 && !c.IsSpriteInMotion(); });
        EXPECT_EQ(Cell(c.tileX, c.tileY), Cell(8, 3));
        ExpectSingleCellMoves(Ways::kFour);
        const std::vector<std::string> log = Log();
        if (log.empty()) {
          ADD_FAILURE() << "no goal event ran; the walker stands on (" << c.tileX << "," << c.tileY << ")";
          continue;
        }
        EXPECT_EQ(log.back(), "on") << "slot 1 ran on the goal";
        EXPECT_NE(std::find(log.begin(), log.end(), "beside"), log.end()) << "slot 0 ran next to it";
        if (rows == &open) {
          EXPECT_EQ(log, (std::vector<std::string>{"beside", "on"}));
          EXPECT_EQ(trail_.size(), 6u) << "straight along the row";
        }
      }
    }
  }
}

// Goals in row 0 and column 0 behind a wall: the walker goes round the wall
// and comes to stand next to the goal, where its slot 0 runs, without ever
// entering the border.
TEST_F(WalkerGoalTest, AGoalOnTheBorderIsReachedNextToAroundAWall) {
  const struct {
    const char* name;
    std::vector<std::string> rows;
    Cell from;
    Cell goal;
  } cases[] = {
      {"row 0",
       {
           "............",
           ".....#......",
           ".....#......",
           "............",
           "............",
       },
       {3, 1},
       {8, 0}},
      {"column 0",
       {
           "........",
           "..#.....",
           "..#.....",
           "..#.....",
           "........",
           "........",
       },
       {4, 2},
       {0, 2}},
      {"corner",
       {
           "........",
           "..#.....",
           "..#.....",
           "........",
           "........",
       },
       {4, 1},
       {0, 0}},
  };
  for (const auto& row : cases) {
    for (const Ways ways : {Ways::kEight, Ways::kFour}) {
      SCOPED_TRACE(testing::Message() << row.name << (ways == Ways::kFour ? ", four" : ", eight") << " directions");
      Make(row.rows, 32);
      Character& c = GoalWalker(row.from.first, row.from.second, row.goal, 0, ways);
      Play(c, 300, [&] { return !besideAt_.empty(); });
      if (besideAt_.empty()) {
        ADD_FAILURE() << "slot 0 never ran; the walker stands on (" << c.tileX << "," << c.tileY << ")";
        continue;
      }
      const auto [x, y] = besideAt_.front();
      EXPECT_EQ(std::max(std::abs(x - row.goal.first), std::abs(y - row.goal.second)), 1)
          << "slot 0 ran on (" << x << "," << y << ")";
      ExpectSingleCellMoves(ways);
    }
  }
}

// A walker sent round a long wall, past which its way leads more than eight
// cells from the goal: it follows the way it found to the goal (or next to a
// goal in row 0), on either side of a wall down from the top and on either
// side of a wall in from the left, in four and in eight directions, whatever
// its circle and the cells' size.
TEST_F(WalkerGoalTest, AWayRoundALongWallIsFollowedToTheGoal) {
  // A wall down column 9 from the top to row 10, open below it.
  std::vector<std::string> down(14, std::string(14, '.'));
  for (size_t y = 0; y <= 10; ++y) down[y][9] = '#';
  // A wall along row 9 from the left edge to column 10, open right of it.
  std::vector<std::string> across(14, std::string(14, '.'));
  for (size_t x = 0; x <= 10; ++x) across[9][x] = '#';
  // The wall down, with a goal on each side that cannot be entered.
  std::vector<std::string> walled = down;
  walled[2][11] = '#';
  walled[2][6] = '#';
  const struct {
    const char* name;
    const std::vector<std::string>* rows;
    Cell from;
    Cell goal;
  } cases[] = {
      {"right of a wall down", &down, {6, 6}, {11, 1}},
      {"left of a wall down", &down, {11, 6}, {6, 1}},
      {"right of a wall down, in row 0", &down, {6, 6}, {11, 0}},
      {"left of a wall down, in row 0", &down, {11, 6}, {6, 0}},
      {"below a wall across", &across, {6, 6}, {1, 11}},
      {"above a wall across", &across, {6, 12}, {1, 6}},
      {"right of a wall down, on a cell that cannot be entered", &walled, {6, 6}, {11, 2}},
      {"left of a wall down, on a cell that cannot be entered", &walled, {11, 6}, {6, 2}},
  };
  for (const auto& row : cases) {
    for (const Ways ways : {Ways::kFour, Ways::kEight}) {
      for (const int32_t cellSize : {16, 32}) {
        for (const int16_t radius : {0, 16, 32}) {
          SCOPED_TRACE(testing::Message() << row.name << (ways == Ways::kFour ? ", four" : ", eight")
                                          << " directions, cells of " << cellSize << ", radius " << radius);
          Make(*row.rows, cellSize);
          Character& c = GoalWalker(row.from.first, row.from.second, row.goal, radius, ways);
          // A goal that is never entered is reached next to: its slot 0 runs.
          const bool besideOnly = row.goal.second == 0 ||
                                (*row.rows)[static_cast<size_t>(row.goal.second)][static_cast<size_t>(row.goal.first)] == '#';
          Play(c, 1500, [&] {
            if (besideOnly) return !besideAt_.empty();
            return Cell(c.tileX, c.tileY) == row.goal && !c.IsSpriteInMotion();
          });
          ExpectSingleCellMoves(ways);
          if (besideOnly) {
            if (besideAt_.empty()) {
              ADD_FAILURE() << "slot 0 never ran; the walker stands on (" << c.tileX << "," << c.tileY << ") after "
                            << trail_.size() - 1 << " moves";
              continue;
            }
            const auto [x, y] = besideAt_.front();
            EXPECT_EQ(std::max(std::abs(x - row.goal.first), std::abs(y - row.goal.second)), 1)
                << "slot 0 ran on (" << x << "," << y << ")";
          } else {
            if (Cell(c.tileX, c.tileY) != row.goal || Log().empty()) {
              ADD_FAILURE() << "the walker stands on (" << c.tileX << "," << c.tileY << ") after "
                            << trail_.size() - 1 << " moves";
              continue;
            }
            EXPECT_EQ(Log().back(), "on") << "slot 1 ran on the goal";
          }
          // Round the wall and no farther: no cell is entered twice.
          std::vector<Cell> cells = trail_;
          std::sort(cells.begin(), cells.end());
          EXPECT_EQ(std::adjacent_find(cells.begin(), cells.end()), cells.end()) << "a cell entered twice";
        }
      }
    }
  }
}

// A crowd sent round the same long wall, four and eight directions mixed:
// however their ways cross and block one another, no two walkers ever stand
// on one cell, every move is one cell, and every walker gets across.
TEST_F(WalkerGoalTest, ACrowdRoundALongWallStaysOneWalkerACell) {
  std::vector<std::string> rows(14, std::string(14, '.'));
  for (size_t y = 0; y <= 10; ++y) rows[y][9] = '#';
  Make(rows, 16);
  std::vector<Character*> crowd;
  for (int32_t i = 0; i < 12; ++i) {
    const Cell from{2 + i % 6, 3 + i / 6 * 3};
    const Cell goal{10 + i % 3, 1 + i / 3};
    crowd.push_back(&GoalWalker(from.first, from.second, goal, 0, i % 2 == 0 ? Ways::kFour : Ways::kEight));
  }
  std::vector<Cell> before;
  for (const Character* c : crowd) before.emplace_back(c->tileX, c->tileY);
  uint32_t now = 200000;
  for (int32_t frame = 0; frame < 1500; ++frame) {
    now += kFrameMs;
    SetTestClock(now);
    map->Update();
    std::vector<Cell> cells;
    for (size_t k = 0; k < crowd.size(); ++k) {
      const Character& c = *crowd[k];
      const auto [x0, y0] = before[k];
      const int32_t dx = std::abs(c.tileX - x0);
      const int32_t dy = std::abs(c.tileY - y0);
      ASSERT_LE(std::max(dx, dy), 1) << "walker " << k << " jumped at frame " << frame;
      if (k % 2 == 0) {
        ASSERT_TRUE(dx == 0 || dy == 0) << "walker " << k << " went diagonally at frame " << frame;
      }
      ASSERT_EQ(rows_[static_cast<size_t>(c.tileY)][static_cast<size_t>(c.tileX)], '.') << "walker " << k;
      before[k] = {c.tileX, c.tileY};
      cells.emplace_back(c.tileX, c.tileY);
    }
    std::sort(cells.begin(), cells.end());
    ASSERT_EQ(std::adjacent_find(cells.begin(), cells.end()), cells.end()) << "two walkers on one cell at frame "
                                                                          << frame;
  }
  for (size_t k = 0; k < crowd.size(); ++k) EXPECT_GT(crowd[k]->tileX, 9) << "walker " << k << " got across";
}

}  // namespace
}  // namespace kqtest
