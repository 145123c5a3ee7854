// One-cell moves, the cells a walker holds, and the greedy step around
// obstacles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "core/data/text_utils.h"
#include "tests/fixtures/grid_map.h"
#include "tests/rules/walk_rules_support.h"
#include "world/map_sprite.h"

namespace kqtest {
namespace {

using Cells = std::vector<std::pair<int32_t, int32_t>>;

TEST_F(WalkingTest, MovesRefuseTheFirstColumnAndRowTheMapsEndAndFourWayDiagonals) {
  MakeMap({"......", "......", "......", "......", "......"});
  const struct {
    int32_t x, y;
    Directions directions;
    bool moves;
    int32_t facing;
  } rows[] = {
      {0, 2, Directions::kEight, false, 0},  // column 0 is never entered
      {2, 0, Directions::kEight, false, 0},  // nor row 0
      {4, 2, Directions::kEight, false, 0},  // one motion covers one cell, not two
      {2, 4, Directions::kEight, false, 0},
      {6, 2, Directions::kEight, false, 0},  // x at the width
      {2, 5, Directions::kEight, false, 0},  // y at the height
      {3, 3, Directions::kFour, false, 0},   // a four-way sprite never steps diagonally
      {3, 2, Directions::kFour, true, 3},
      {1, 1, Directions::kEight, true, 8},
      {3, 1, Directions::kEight, true, 2},
      {1, 3, Directions::kEight, true, 6},
      {3, 3, Directions::kEight, true, 4},
      {2, 1, Directions::kEight, true, 1},
      {2, 3, Directions::kEight, true, 5},
      {1, 2, Directions::kEight, true, 7},
      {2, 2, Directions::kEight, true, 5},  // a move onto the own cell faces down
  };
  for (const auto& row : rows) {
    map = MakeGridMap({"......", "......", "......", "......", "......"});
    Character& c = Walker(2, 2, row.directions);
    c.facing = 1;
    c.stepsLeft = 1;
    c.speed = 4;
    c.MoveToTile(row.x, row.y);
    const std::string at = std::to_string(row.x) + "," + std::to_string(row.y);
    if (!row.moves) {
      EXPECT_EQ(c.tileX, 2) << at;
      EXPECT_EQ(c.stepsLeft, 1) << at;
      EXPECT_TRUE(c.occupiedCells.empty()) << at;
      EXPECT_EQ(c.sprite->playing, 0) << at;
      continue;
    }
    EXPECT_EQ(std::make_pair(c.tileX, c.tileY), std::make_pair(row.x, row.y)) << at;
    EXPECT_EQ(c.facing, row.facing) << at;
    EXPECT_EQ(c.stepsLeft, 0) << at;
    EXPECT_EQ(c.occupiedCells, (Cells{{2, 2}, {row.x, row.y}})) << at;
    EXPECT_FALSE(map->IsCellWalkable(2, 2)) << at;
    EXPECT_FALSE(map->IsCellWalkable(row.x, row.y)) << at;
    // The sprite walks the whole cell at the character's speed per tick.
    EXPECT_EQ(c.sprite->playing, 1) << at;
    EXPECT_EQ(c.sprite->remainingX, (row.x - 2) * 32.0f) << at;
    EXPECT_EQ(c.sprite->remainingY, (row.y - 2) * 32.0f) << at;
    EXPECT_EQ(c.sprite->stepX, static_cast<float>(((row.x > 2) - (row.x < 2)) * 4)) << at;
    EXPECT_EQ(c.sprite->stepY, static_cast<float>(((row.y > 2) - (row.y < 2)) * 4)) << at;
    EXPECT_EQ(c.sprite->direction, row.facing) << at;
  }
}

TEST_F(WalkingTest, ASlowCharacterStepsOnePixelAndFreeingKeepsTheOwnCell) {
  MakeMap({"......", "......", "......", "......"});
  Character& c = Walker(2, 2);
  c.speed = 0;
  c.MoveToTile(3, 2);
  EXPECT_EQ(c.sprite->stepX, 1.0f);
  EXPECT_EQ(c.sprite->stepY, 0.0f);
  c.MoveToTile(3, 3);
  EXPECT_EQ(c.occupiedCells, (Cells{{2, 2}, {3, 2}, {3, 2}, {3, 3}}));
  c.FreeOccupiedTiles();
  EXPECT_TRUE(c.occupiedCells.empty());
  EXPECT_EQ(DrawWalkable(*map), (std::vector<std::string>{"......", "......", "......", "...#.."}));
}

// A cell a walker held that another character has come to stand on stays
// held when the walker lets its cells go.
TEST_F(WalkingTest, FreeingLeavesTheCellsOthersStandOn) {
  MakeMap({"......", "......", "......", "......"});
  Character& a = MapWalker(2, 2);
  a.OccupyTile(2, 2);
  a.OccupyTile(3, 2);
  a.OccupyTile(2, 1);
  MapWalker(3, 2).OccupyTile(3, 2);
  a.FreeOccupiedTiles();
  EXPECT_EQ(DrawWalkable(*map), (std::vector<std::string>{"......", "......", "..##..", "......"}));
}

// A walker's way never leads through column 0 or row 0, which its moves
// never enter, and every move takes it to a neighbouring cell: here the short
// way round the wall runs along row 0, the walker takes the long one.
TEST_F(WalkingTest, AWalkerGoesRoundByCellsItCanEnterOneAtATime) {
  const std::vector<std::string> rows = {"......", "..#...", "..#...", "..#...", "..#...", "......"};
  MakeMap(rows);
  Character& c = MapWalker(1, 2);
  c.speed = 4;
  bool arrived = false;
  for (int32_t walk = 0; walk < 20 && !arrived; ++walk) {
    const int32_t fromX = c.tileX;
    const int32_t fromY = c.tileY;
    arrived = c.WalkTowardTile(3, 2, 1);
    SCOPED_TRACE(testing::Message() << "walk " << walk << " from " << fromX << "," << fromY);
    EXPECT_LE(std::max(std::abs(c.tileX - fromX), std::abs(c.tileY - fromY)), 1);
    EXPECT_GE(c.tileX, 1);
    EXPECT_GE(c.tileY, 1);
    EXPECT_EQ(rows[static_cast<size_t>(c.tileY)][static_cast<size_t>(c.tileX)], '.');
    Settle(c);
    c.FreeOccupiedTiles();
  }
  EXPECT_TRUE(arrived) << c.tileX << "," << c.tileY;
}

TEST_F(WalkingTest, MovesWithoutAMapChangeNothing) {
  Character c;
  c.tileX = c.tileY = 3;
  c.stepsLeft = 1;
  c.MoveToTile(4, 4);
  c.OccupyTile(4, 4);
  EXPECT_EQ(c.tileX, 3);
  EXPECT_EQ(c.stepsLeft, 1);
  EXPECT_FALSE(c.StepTowardDirect(8, 8, 1));
}

// The candidates in order: the straight way, then around it; a zero sign
// turns into a coin flip (true: +1) before the others are formed, and the
// cell stepped into last is never taken again at once.
TEST_F(WalkingTest, GreedyStepsGoAroundObstaclesInTheirOrder) {
  const struct {
    std::vector<std::string> rows;
    int32_t goalX, goalY;
    std::vector<bool> flips;  // coin flips in order
    int32_t lastX, lastY;
    int32_t toX, toY;
    const char* why;
  } rows[] = {
      {{"......", "......", "......", "......", "......"}, 5, 4, {}, 0, 0, 3, 3, "straight, diagonal"},
      {{"......", "......", "......", "...#..", "......"}, 5, 4, {}, 0, 0, 3, 2, "x alone"},
      {{"......", "......", "...#..", "...#..", "......"}, 5, 4, {}, 0, 0, 2, 3, "y alone"},
      {{"......", "..##..", "...#..", "..##..", "......"}, 5, 4, {}, 0, 0, 1, 3, "back in x, on in y"},
      {{"......", "......", "......", "......", "......"}, 5, 4, {}, 3, 3, 3, 2, "not the last cell"},
      {{"......", "......", "......", "......", "......"}, 5, 2, {true}, 0, 0, 3, 2, "straight right"},
      {{"......", "......", "...#..", "......", "......"}, 5, 2, {true}, 0, 0, 3, 3, "flip true: +1"},
      {{"......", "......", "...#..", "......", "......"}, 5, 2, {false}, 0, 0, 3, 1, "flip false: -1"},
  };
  for (const auto& row : rows) {
    map = MakeGridMap(row.rows);
    Character& c = Walker(2, 2);
    c.OccupyTile(2, 2);
    c.stepsLeft = 1;
    c.lastStepGoalX = row.lastX;
    c.lastStepGoalY = row.lastY;
    const std::vector<bool> flips = row.flips;
    SeedWhere([&](DrawReplay& replay) {
      for (bool flip : flips) {
        if (((replay.InRange(0, 32767) & 1) == 0) != flip) return false;
      }
      return true;
    });
    c.StepTowardDirect(row.goalX, row.goalY, 1);
    EXPECT_EQ(std::make_pair(c.tileX, c.tileY), std::make_pair(row.toX, row.toY)) << row.why;
    EXPECT_EQ(std::make_pair(c.lastStepGoalX, c.lastStepGoalY), std::make_pair(row.toX, row.toY)) << row.why;
  }
}

TEST_F(WalkingTest, GreedyStepsEndNextToTheGoalOrWhenBoxedIn) {
  MakeMap({"......", "......", "......", "......", "......", "......", "......"});
  Character& c = Walker(1, 1);
  c.sprite = nullptr;  // without a sprite nothing is in motion: the loop goes on
  c.stepsLeft = 10;
  EXPECT_TRUE(c.StepTowardDirect(5, 5, 10));
  EXPECT_EQ(std::make_pair(c.tileX, c.tileY), std::make_pair(4, 4)) << "it stops next to the goal";
  EXPECT_EQ(c.stepsLeft, 7);

  map = MakeGridMap({"#####", "#...#", "#####"});
  Character& boxed = Walker(2, 1);
  boxed.OccupyTile(2, 1);
  boxed.lastStepGoalX = 3;
  boxed.lastStepGoalY = 1;
  boxed.stepsLeft = 3;
  map->SetCellWalkable(1, 1, 0);
  EXPECT_FALSE(boxed.StepTowardDirect(4, 1, 5));
  EXPECT_EQ(boxed.stepsLeft, 0) << "no candidate: no steps left";
  EXPECT_EQ(boxed.tileX, 2);

  // A moving sprite ends the walk after one step, whatever the budget.
  map = MakeGridMap({"......", "......", "......", "......", "......", "......"});
  Character& w = Walker(1, 1);
  w.stepsLeft = 5;
  EXPECT_FALSE(w.StepTowardDirect(5, 5, 5));
  EXPECT_EQ(std::make_pair(w.tileX, w.tileY), std::make_pair(2, 2));
}

}  // namespace
}  // namespace kqtest
