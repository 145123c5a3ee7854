// The path finder over maps drawn as text: exact ways (direction order, the
// earliest of equal f, walls, four and eight directions), the goals it
// replaces, the cost limit, the stop next to the goal of a four-direction
// walk, and invariants over seeded random grids.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <queue>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/rules/character.h"
#include "tests/fixtures/world_builder.h"
#include "tests/world/grid_map.h"
#include "tests/world/world_test_support.h"
#include "world/image_slot.h"
#include "world/map.h"
#include "world/map_sprite.h"
#include "world/path_finder.h"

namespace kqtest {
namespace {

using Rows = std::vector<std::string>;

constexpr int32_t kLimit = 35;

std::unique_ptr<Path> Search(GridMap& grid, GoalMode mode, StepDirections directions, int32_t limit = kLimit,
                             const MapSprite* mover = nullptr) {
  return FindPath(grid.map.get(), grid.startX, grid.startY, grid.goalX, grid.goalY, limit, mode, directions, mover);
}

struct WayCase {
  const char* name;
  Rows grid;
  StepDirections directions;
  GoalMode mode;
  Rows expected;  // the steps numbered in walking order
};

class PathFinderWayTest : public ::testing::TestWithParam<WayCase> {};

TEST_P(PathFinderWayTest, TakesTheExpectedWay) {
  const WayCase& c = GetParam();
  GridMap grid = GridMapOf(c.grid);
  std::unique_ptr<Path> path = Search(grid, c.mode, c.directions);
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(DrawPath(c.grid, *path), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Grids, PathFinderWayTest,
    ::testing::Values(
        WayCase{"StraightAlongARow",
                {".....", "S...G", "....."},
                StepDirections::kEight,
                GoalMode::kReachGoal,
                {".....", "S1234", "....."}},
        // The diagonal comes straight; four directions go right before down
        // (the earlier direction among equal f) and, later, take the cell
        // that joined the open set first.
        WayCase{"DiagonalWithEightDirections",
                {"S...", "....", "....", "...G"},
                StepDirections::kEight,
                GoalMode::kReachGoal,
                {"S...", ".1..", "..2.", "...3"}},
        WayCase{"StaircaseWithFourDirections",
                {"S...", "....", "....", "...G"},
                StepDirections::kFour,
                GoalMode::kReachGoal,
                {"S1..", ".23.", "..45", "...6"}},
        WayCase{"AroundAWall",
                {"S#G", ".#.", "..."},
                StepDirections::kEight,
                GoalMode::kReachGoal,
                {"S#4", "1#3", ".2."}},
        // A goal on a wall: the free cell that the ring search finds first
        // (its bottom row, left to right) against the enterable cell
        // nearest the start.
        WayCase{"WallGoalAcceptsTheRingsFreeCell",
                {".....", ".....", "..X..", ".....", "....S"},
                StepDirections::kEight,
                GoalMode::kAcceptNearGoal,
                {".....", ".....", "..X..", ".321.", "....S"}},
        WayCase{"WallGoalReachesTheCellNearestTheStart",
                {".....", ".....", "..X..", ".....", "....S"},
                StepDirections::kEight,
                GoalMode::kReachGoal,
                {".....", ".....", "..X..", "...1.", "....S"}}),
    [](const ::testing::TestParamInfo<WayCase>& info) { return std::string(info.param.name); });

class PathFinderTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    Mount({PictureFile("plain.bmp", 8, 8),
           {"sides.zan", BuildAnimationDefBytes(AnimationDefSpec("s", {"plain.bmp"},
                                                                 {PlainAnimation("walk", 3, 0, 4)}, 1, 0, 0, 6))}});
  }
  void TearDown() override {
    FreePathFinder();
    WorldTest::TearDown();
  }
  // A solid sprite whose own circle of radius r is centred on (x, y).
  static void Solid(Map& map, int32_t x, int32_t y, int32_t r) {
    auto* sprite = new MapSprite;
    sprite->SetImageSlot(new ImageSlot("Pictures/plain.bmp"), SlotOwnership::kOwned);
    sprite->ownRadius = r;
    sprite->SetPosition(x, y);
    map.eventSprites.push_back(sprite);
    map.solidSprites.push_back(sprite);
  }
  // A mover whose own collision circle has the radius and centre offset.
  static std::unique_ptr<MapSprite> Mover(int32_t radius, int32_t centerX) {
    auto mover = std::make_unique<MapSprite>();
    mover->SetImageSlot(new ImageSlot("Pictures/plain.bmp"), SlotOwnership::kOwned);
    mover->ownRadius = radius;
    mover->ownCenterX = centerX;
    return mover;
  }
};

TEST_F(PathFinderTest, GivesNoPathWhenThereIsNothingToSearch) {
  GridMap grid = GridMapOf({"S..", "...", "..G"});
  Map* map = grid.map.get();
  EXPECT_EQ(FindPath(map, 1, 1, 1, 1, kLimit, GoalMode::kReachGoal, StepDirections::kEight, nullptr), nullptr)
      << "start and goal the same cell";
  EXPECT_EQ(FindPath(map, 0, 0, 3, 1, kLimit, GoalMode::kReachGoal, StepDirections::kEight, nullptr), nullptr)
      << "goal right of the map";
  EXPECT_EQ(FindPath(map, 0, 0, 0, -1, kLimit, GoalMode::kAcceptNearGoal, StepDirections::kEight, nullptr), nullptr)
      << "goal above the map";
  EXPECT_EQ(FindPath(nullptr, 0, 0, 2, 2, kLimit, GoalMode::kReachGoal, StepDirections::kEight, nullptr), nullptr);
  EXPECT_EQ(FindPath(map, -5, 0, 2, 2, kLimit, GoalMode::kReachGoal, StepDirections::kEight, nullptr), nullptr)
      << "a start off the map never joins the open set";
  EXPECT_NE(FindPath(map, 0, 0, 2, 2, kLimit, GoalMode::kReachGoal, StepDirections::kEight, nullptr), nullptr);
}

TEST_F(PathFinderTest, GoalWalledOffGivesNoPath) {
  GridMap grid = GridMapOf({"S.#..", "..#.G", "..#.."});
  EXPECT_EQ(Search(grid, GoalMode::kReachGoal, StepDirections::kEight), nullptr);
}

TEST_F(PathFinderTest, ReplacementGoalOnTheStartGivesNoPath) {
  // The enterable cell nearest to the walled goal, searching toward the
  // start, is the start itself.
  GridMap grid = GridMapOf({"...", ".X.", "..S"});
  EXPECT_EQ(Search(grid, GoalMode::kReachGoal, StepDirections::kEight), nullptr);
}

TEST_F(PathFinderTest, NearestEnterableCellSurvivesItsNodeBeingReParented) {
  // The walker's own cell is not walkable (it stands there) and walls box it
  // in: the search from the walled goal toward it spreads around it, and the
  // node of the enterable cell it stops on was reached again more cheaply
  // from another node than the one that made it. Its cell is taken before
  // the search's nodes go (a freed node must not be read: the sanitizer
  // build catches it); no way leads out of the box.
  GridMap grid = GridMapOf({
      "#.####",
      "#..###",
      "######",
      "#.####",
      "###.##",
      "#X####",
      "######",
      "#####S",
  });
  grid.map->SetCellWalkable(grid.startX, grid.startY, 0);
  EXPECT_EQ(Search(grid, GoalMode::kReachGoal, StepDirections::kEight), nullptr);
  grid.map->SetCellWalkable(4, 6, 1);
  std::unique_ptr<Path> path = Search(grid, GoalMode::kReachGoal, StepDirections::kEight);
  ASSERT_NE(path, nullptr) << "an opening next to the walker is the nearest enterable cell";
  EXPECT_EQ(path->StepCount(), 1u);
  EXPECT_EQ(path->GetGoal()->x, 4);
  EXPECT_EQ(path->GetGoal()->y, 6);
}

TEST_F(PathFinderTest, AcceptingANearGoalLeavesTheGoalCellAsItWas) {
  // The goal is walkable (byte 7) but a solid sprite covers it: it is made
  // not walkable only while the free cell near it is sought.
  GridMap grid = GridMapOf({".....", ".....", "..G..", ".....", "....S"});
  grid.map->SetCellWalkable(2, 2, 7);
  Solid(*grid.map, 48, 48, 4);
  ASSERT_FALSE(grid.map->CanEnterCell(2, 2, nullptr));
  std::unique_ptr<Path> path = Search(grid, GoalMode::kAcceptNearGoal, StepDirections::kEight);
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(path->GetGoal()->x, 1);
  EXPECT_EQ(path->GetGoal()->y, 3);
  EXPECT_EQ(grid.map->CellAt(2, 2)->walkable, 7);
}

TEST_F(PathFinderTest, CostLimitBoundsTheWay) {
  // Forty steps along a corridor that winds around two walls.
  const Rows rows = {
      "S...................",
      "###################.",
      "G...................",
  };
  GridMap grid = GridMapOf(rows);
  struct {
    StepDirections directions;
    int32_t limit;
    size_t steps;  // 0: no path
  } const cases[] = {
      {StepDirections::kFour, 40, 40},
      {StepDirections::kFour, 39, 0},
      {StepDirections::kFour, kLimit, 0},
      {StepDirections::kEight, 38, 38},  // the diagonals cut two corners
      {StepDirections::kEight, 37, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << static_cast<int>(c.directions) << " directions, limit " << c.limit);
    std::unique_ptr<Path> path = Search(grid, GoalMode::kReachGoal, c.directions, c.limit);
    if (c.steps == 0) {
      EXPECT_EQ(path, nullptr);
    } else {
      ASSERT_NE(path, nullptr);
      EXPECT_EQ(path->StepCount(), c.steps);
    }
  }
}

TEST_F(PathFinderTest, StepsComeOffTheTopGoalLast) {
  GridMap grid = GridMapOf({"S..G"});
  std::unique_ptr<Path> path = Search(grid, GoalMode::kReachGoal, StepDirections::kEight);
  ASSERT_NE(path, nullptr);
  ASSERT_FALSE(path->IsEmpty());
  const PathNode* goal = path->GetGoal();
  EXPECT_EQ(goal->x, 3);
  for (int32_t expected = 1; expected <= 3; ++expected) {
    EXPECT_EQ(path->GetGoal(), goal);
    const PathNode* step = path->PopNextStep();
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->x, expected);
  }
  EXPECT_TRUE(path->IsEmpty());
  EXPECT_EQ(path->GetGoal(), nullptr);
  EXPECT_EQ(path->PopNextStep(), nullptr);
  path->RemoveFirst();

  path = Search(grid, GoalMode::kReachGoal, StepDirections::kEight);
  path->RemoveFirst();
  EXPECT_EQ(path->StepCount(), 2u);
  EXPECT_EQ(path->GetGoal()->x, 2) << "the goal dropped, the step before it is last";
}

struct NearStopCase {
  int32_t radius;  // 0: no mover
  int32_t centerX;
  int32_t lastBeforeGoal;
};

TEST_F(PathFinderTest, FourDirectionWalkStopsNearTheGoalCountingTheMoversCircle) {
  // A corridor of 32-pixel cells from (0, 0) to (5, 0): the walk stops on the
  // first cell of the row within one cell of the goal, the mover's circle
  // and centre counted, and the goal is still the path's last step.
  const NearStopCase cases[] = {
      {0, 0, 4},    // next to the goal
      {40, 0, 3},   // (64 - 40) / 32 rounds up to 1
      {40, 16, 3},  // |64 - 16| - 40 = 8
      {40, -16, 4}, // |64 + 16| - 40 = 40: two cells
      {72, 0, 2},   // 96 - 72 = 24
  };
  for (const NearStopCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "radius " << c.radius << " centre " << c.centerX);
    GridMap grid = GridMapOf({"S....G"});
    std::unique_ptr<MapSprite> mover = c.radius > 0 ? Mover(c.radius, c.centerX) : nullptr;
    std::unique_ptr<Path> path = Search(grid, GoalMode::kAcceptNearGoal, StepDirections::kFour, kLimit, mover.get());
    ASSERT_NE(path, nullptr);
    ASSERT_GE(path->StepCount(), 2u);
    EXPECT_EQ(path->GetGoal()->x, 5);
    EXPECT_EQ(path->Steps()[1]->x, c.lastBeforeGoal);
    EXPECT_EQ(path->StepCount(), static_cast<size_t>(c.lastBeforeGoal) + 1);
  }
}

// A walker's search stops only next to the goal whatever the mover's
// circle, so that each step of its way is one cell.
TEST_F(PathFinderTest, AWalkersFourDirectionWalkStopsNextToTheGoal) {
  for (const NearStopCase& c : {NearStopCase{0, 0, 4}, NearStopCase{40, 0, 4}, NearStopCase{72, 0, 4}}) {
    SCOPED_TRACE(::testing::Message() << "radius " << c.radius);
    GridMap grid = GridMapOf({"S....G"});
    std::unique_ptr<MapSprite> mover = c.radius > 0 ? Mover(c.radius, c.centerX) : nullptr;
    std::unique_ptr<Path> path =
        Search(grid, GoalMode::kAcceptGoalNeighbour, StepDirections::kFour, kLimit, mover.get());
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(DrawPath({"S....G"}, *path), Rows({"S12345"}));
  }
}

// A search that ends on a goal it can enter makes every step one cell,
// whatever the mover's circle; toward a goal it cannot enter it stops where
// a search that accepts a near goal stops.
TEST_F(PathFinderTest, AFourDirectionWalkEndsOnAGoalItCanEnter) {
  for (const NearStopCase& c : {NearStopCase{0, 0, 4}, NearStopCase{40, 16, 4}, NearStopCase{72, 0, 4}}) {
    SCOPED_TRACE(::testing::Message() << "radius " << c.radius);
    GridMap open = GridMapOf({"S....G"});
    std::unique_ptr<MapSprite> mover = c.radius > 0 ? Mover(c.radius, c.centerX) : nullptr;
    std::unique_ptr<Path> path = Search(open, GoalMode::kEnterGoalOrNear, StepDirections::kFour, kLimit, mover.get());
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(DrawPath({"S....G"}, *path), Rows({"S12345"}));

    GridMap blocked = GridMapOf({"S.....", "......", ".....#"});
    blocked.goalX = 5;
    blocked.goalY = 2;
    std::unique_ptr<Path> near = Search(blocked, GoalMode::kEnterGoalOrNear, StepDirections::kFour, kLimit, mover.get());
    std::unique_ptr<Path> accepted =
        Search(blocked, GoalMode::kAcceptNearGoal, StepDirections::kFour, kLimit, mover.get());
    ASSERT_NE(near, nullptr);
    ASSERT_NE(accepted, nullptr);
    std::vector<std::pair<int32_t, int32_t>> a;
    std::vector<std::pair<int32_t, int32_t>> b;
    for (const PathNode* n : near->Steps()) a.emplace_back(n->x, n->y);
    for (const PathNode* n : accepted->Steps()) b.emplace_back(n->x, n->y);
    EXPECT_EQ(a, b);
  }
}

// A way that keeps off column 0 and row 0 ends next to a goal lying in them,
// in four and in eight directions, the goal still its last entry.
TEST_F(PathFinderTest, AWayOffTheBorderEndsNextToAGoalOnIt) {
  const struct {
    Rows grid;
    StepDirections directions;
    Rows expected;
  } cases[] = {
      {{"......G.", ".S..#...", "....#...", "........"},
       StepDirections::kEight,
       {"......6.", ".S1.#.5.", "...2#4..", "....3..."}},
      {{"G.....", "..#...", "..#S..", "......"}, StepDirections::kFour, {"6.....", ".5#...", ".4#S..", ".321.."}},
  };
  for (const auto& c : cases) {
    GridMap grid = GridMapOf(c.grid);
    std::unique_ptr<Path> path = FindPath(grid.map.get(), grid.startX, grid.startY, grid.goalX, grid.goalY, kLimit,
                                          GoalMode::kAcceptGoalNeighbour, c.directions, nullptr, BorderCells::kAvoid);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(DrawPath(c.grid, *path), c.expected);
  }
}

TEST_F(PathFinderTest, EightDirectionWalkMustReachTheGoalItself) {
  GridMap grid = GridMapOf({"S....G"});
  std::unique_ptr<MapSprite> mover = Mover(72, 0);
  std::unique_ptr<Path> path = Search(grid, GoalMode::kAcceptNearGoal, StepDirections::kEight, kLimit, mover.get());
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(path->StepCount(), 5u);
}

TEST_F(PathFinderTest, SolidSpritesBlockTheWayForTheMover) {
  // A solid sprite on the centre of cell (1, 0) blocks cell (2, 1), whose
  // probe point is the centre of the cell up and left of it.
  GridMap grid = GridMapOf({".....", "S...G", "....."});
  Solid(*grid.map, 48, 16, 20);
  std::unique_ptr<MapSprite> mover = Mover(10, 0);
  ASSERT_FALSE(grid.map->CanEnterCell(2, 1, mover.get()));
  std::unique_ptr<Path> path = Search(grid, GoalMode::kReachGoal, StepDirections::kEight, kLimit, mover.get());
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(path->StepCount(), 4u);
  for (const PathNode* step : path->Steps()) {
    EXPECT_TRUE(grid.map->CanEnterCell(step->x, step->y, mover.get())) << step->x << "," << step->y;
  }
}

TEST_F(PathFinderTest, CharacterWalksFourWaysWhileItsSpritePlaysAFourDirectionAnimation) {
  GridMap grid = GridMapOf({"S...", "....", "....", "...G"});
  Character walker;
  auto steps = [&] {
    std::unique_ptr<Path> path =
        walker.FindPath(grid.map.get(), grid.startX, grid.startY, grid.goalX, grid.goalY, kLimit, GoalMode::kReachGoal);
    return path != nullptr ? path->StepCount() : 0u;
  };
  EXPECT_EQ(steps(), 3u) << "no sprite: eight directions";
  auto sprite = std::make_unique<MapSprite>();
  sprite->SetImageSlot(new ImageSlot("Pictures/sides.zan"), SlotOwnership::kOwned);
  walker.sprite = sprite.get();
  EXPECT_EQ(steps(), 3u) << "no animation current yet";
  sprite->SetAnimation(0, PlayOnce::kNo);
  ASSERT_EQ(sprite->GetAnimationMode(), 3);
  EXPECT_EQ(steps(), 6u);
  walker.sprite = nullptr;
}

// Steps of the shortest way on the grid, or -1 (breadth first).
int32_t ShortestSteps(const Map& map, int32_t sx, int32_t sy, int32_t gx, int32_t gy, int32_t directions) {
  static const int32_t dx[] = {0, -1, 1, 0, 1, -1, 1, -1};
  static const int32_t dy[] = {-1, 0, 0, 1, 1, -1, -1, 1};
  std::vector<int32_t> dist(static_cast<size_t>(map.width * map.height), -1);
  std::queue<std::pair<int32_t, int32_t>> queue;
  dist[static_cast<size_t>(sy * map.width + sx)] = 0;
  queue.push({sx, sy});
  while (!queue.empty()) {
    auto [x, y] = queue.front();
    queue.pop();
    if (x == gx && y == gy) return dist[static_cast<size_t>(y * map.width + x)];
    for (int32_t i = 0; i < directions; ++i) {
      const int32_t nx = x + dx[i];
      const int32_t ny = y + dy[i];
      if (!map.IsCellWalkable(nx, ny) || dist[static_cast<size_t>(ny * map.width + nx)] >= 0) continue;
      dist[static_cast<size_t>(ny * map.width + nx)] = dist[static_cast<size_t>(y * map.width + x)] + 1;
      queue.push({nx, ny});
    }
  }
  return -1;
}

TEST_F(PathFinderTest, RandomGridsGiveWalkableAdjacentStepsWithinTheLimit) {
  std::mt19937 random(20261219);
  for (int32_t round = 0; round < 400; ++round) {
    // Sizes change from round to round, so the node sets are made again.
    const int32_t width = 4 + static_cast<int32_t>(random() % 12);
    const int32_t height = 4 + static_cast<int32_t>(random() % 12);
    Rows rows(static_cast<size_t>(height), std::string(static_cast<size_t>(width), '.'));
    for (std::string& row : rows) {
      for (char& c : row) c = random() % 100 < 30 ? '#' : '.';
    }
    GridMap grid = GridMapOf(rows);
    const int32_t sx = static_cast<int32_t>(random() % static_cast<uint32_t>(width));
    const int32_t sy = static_cast<int32_t>(random() % static_cast<uint32_t>(height));
    const int32_t gx = static_cast<int32_t>(random() % static_cast<uint32_t>(width));
    const int32_t gy = static_cast<int32_t>(random() % static_cast<uint32_t>(height));
    grid.map->SetCellWalkable(sx, sy, 1);
    grid.map->SetCellWalkable(gx, gy, 1);
    const StepDirections directions = round % 2 == 0 ? StepDirections::kEight : StepDirections::kFour;
    const int32_t n = static_cast<int32_t>(directions);
    const int32_t limit = 3 + static_cast<int32_t>(random() % 20);
    SCOPED_TRACE(::testing::Message() << "round " << round);
    std::unique_ptr<Path> path =
        FindPath(grid.map.get(), sx, sy, gx, gy, limit, GoalMode::kReachGoal, directions, nullptr);
    const int32_t shortest = ShortestSteps(*grid.map, sx, sy, gx, gy, n);
    if (shortest < 0 || (sx == gx && sy == gy)) {
      EXPECT_EQ(path, nullptr);
      continue;
    }
    // A reachable goal may still be missed: the limit holds for the g of
    // the search, which updates do not pass on to a node's children.
    if (path == nullptr) continue;
    ASSERT_FALSE(path->IsEmpty());
    EXPECT_EQ(path->GetGoal()->x, gx);
    EXPECT_EQ(path->GetGoal()->y, gy);
    EXPECT_LE(static_cast<int32_t>(path->StepCount()), limit);
    EXPECT_GE(static_cast<int32_t>(path->StepCount()), shortest);
    int32_t x = sx;
    int32_t y = sy;
    for (auto it = path->Steps().rbegin(); it != path->Steps().rend(); ++it) {
      const int32_t ax = std::abs((*it)->x - x);
      const int32_t ay = std::abs((*it)->y - y);
      EXPECT_TRUE(n == 8 ? (ax <= 1 && ay <= 1 && ax + ay > 0) : ax + ay == 1);
      EXPECT_TRUE(grid.map->IsCellWalkable((*it)->x, (*it)->y));
      x = (*it)->x;
      y = (*it)->y;
    }
  }
}

// The way a plain A* with the finder's rules takes, first step first (none
// when it finds nothing): the lowest (f, first insertion) is taken first, a
// stale entry is skipped, a known node reached more cheaply changes parent
// (a closed one is not expanded again), g stays within the limit.
std::vector<std::pair<int32_t, int32_t>> ReferenceWay(const Map& map, int32_t sx, int32_t sy, int32_t gx, int32_t gy,
                                                      int32_t limit, int32_t directions) {
  static const int32_t dx[] = {0, -1, 1, 0, 1, -1, 1, -1};
  static const int32_t dy[] = {-1, 0, 0, 1, 1, -1, -1, 1};
  struct Node {
    int32_t x, y, g, f, order;
    bool closed;
    int32_t parent;
  };
  using Entry = std::tuple<int32_t, int32_t, int32_t>;  // f, order, node
  std::vector<Node> nodes;
  std::vector<int32_t> at(static_cast<size_t>(map.width * map.height), -1);
  std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
  auto h = [&](int32_t x, int32_t y) { return (gx - x) * (gx - x) + (gy - y) * (gy - y); };
  auto add = [&](int32_t x, int32_t y, int32_t g, int32_t parent) {
    const int32_t index = static_cast<int32_t>(nodes.size());
    nodes.push_back({x, y, g, g + h(x, y), index, false, parent});
    at[static_cast<size_t>(y * map.width + x)] = index;
    open.push({nodes.back().f, index, index});
  };
  add(sx, sy, 0, -1);
  while (!open.empty()) {
    const auto [f, order, index] = open.top();
    open.pop();
    if (nodes[static_cast<size_t>(index)].closed || nodes[static_cast<size_t>(index)].f != f) continue;
    nodes[static_cast<size_t>(index)].closed = true;
    const Node n = nodes[static_cast<size_t>(index)];
    if (n.x == gx && n.y == gy) {
      std::vector<std::pair<int32_t, int32_t>> way;
      for (int32_t i = index; nodes[static_cast<size_t>(i)].parent >= 0; i = nodes[static_cast<size_t>(i)].parent) {
        way.insert(way.begin(), {nodes[static_cast<size_t>(i)].x, nodes[static_cast<size_t>(i)].y});
      }
      return way;
    }
    if (n.g + 1 > limit) continue;
    for (int32_t i = 0; i < directions; ++i) {
      const int32_t nx = n.x + dx[i];
      const int32_t ny = n.y + dy[i];
      if (!map.IsCellWalkable(nx, ny)) continue;
      const int32_t known = at[static_cast<size_t>(ny * map.width + nx)];
      if (known < 0) {
        add(nx, ny, n.g + 1, index);
        continue;
      }
      Node& k = nodes[static_cast<size_t>(known)];
      const int32_t lowered = n.g + 1 + h(nx, ny);
      if (lowered >= k.f) continue;
      k.parent = index;
      k.g = n.g + 1;
      k.f = lowered;
      if (!k.closed) open.push({k.f, k.order, known});
    }
  }
  return {};
}

TEST_F(PathFinderTest, RandomGridsGiveTheReferenceSearchsWayStepForStep) {
  // Larger grids than above, so that nodes are reached again and the open
  // set holds many equal f: the same cells in the same order, not only the
  // same number of steps.
  std::mt19937 random(1219);
  for (int32_t round = 0; round < 300; ++round) {
    const int32_t width = 8 + static_cast<int32_t>(random() % 40);
    const int32_t height = 8 + static_cast<int32_t>(random() % 40);
    const uint32_t walls = 10 + random() % 35;
    Rows rows(static_cast<size_t>(height), std::string(static_cast<size_t>(width), '.'));
    for (std::string& row : rows) {
      for (char& c : row) c = random() % 100 < walls ? '#' : '.';
    }
    GridMap grid = GridMapOf(rows);
    const int32_t sx = static_cast<int32_t>(random() % static_cast<uint32_t>(width));
    const int32_t sy = static_cast<int32_t>(random() % static_cast<uint32_t>(height));
    const int32_t gx = static_cast<int32_t>(random() % static_cast<uint32_t>(width));
    const int32_t gy = static_cast<int32_t>(random() % static_cast<uint32_t>(height));
    if (sx == gx && sy == gy) continue;
    grid.map->SetCellWalkable(sx, sy, 1);
    grid.map->SetCellWalkable(gx, gy, 1);
    const StepDirections directions = round % 3 == 0 ? StepDirections::kFour : StepDirections::kEight;
    const int32_t limit = 10 + static_cast<int32_t>(random() % 60);
    SCOPED_TRACE(::testing::Message() << "round " << round);
    const auto expected = ReferenceWay(*grid.map, sx, sy, gx, gy, limit, static_cast<int32_t>(directions));
    std::unique_ptr<Path> path =
        FindPath(grid.map.get(), sx, sy, gx, gy, limit, GoalMode::kReachGoal, directions, nullptr);
    std::vector<std::pair<int32_t, int32_t>> way;
    if (path != nullptr) {
      for (auto it = path->Steps().rbegin(); it != path->Steps().rend(); ++it) way.emplace_back((*it)->x, (*it)->y);
    }
    EXPECT_EQ(way, expected);
  }
}

TEST_F(PathFinderTest, SearchesFollowWalkabilityChangesAndEachMapsOwnCells) {
  // The finder keeps its own copy of which cells are walkable: a change made
  // through the map after a search counts at the next one, and a second map
  // of the same size is searched over its own cells.
  GridMap open = GridMapOf({"S...G"});
  GridMap walled = GridMapOf({"S.#.G"});
  auto steps = [](GridMap& grid) {
    std::unique_ptr<Path> path = Search(grid, GoalMode::kReachGoal, StepDirections::kEight);
    return path != nullptr ? static_cast<int32_t>(path->StepCount()) : -1;
  };
  EXPECT_EQ(steps(open), 4);
  EXPECT_EQ(steps(walled), -1);
  EXPECT_EQ(steps(open), 4);
  open.map->SetCellWalkable(2, 0, 0);
  EXPECT_EQ(steps(open), -1) << "a cell walled after a search";
  walled.map->SetCellWalkable(2, 0, 5);
  EXPECT_EQ(steps(walled), 4) << "a wall taken away on the other map";
  open.map->SetCellWalkable(2, 0, 1);
  EXPECT_EQ(steps(open), 4);
}

TEST_F(PathFinderTest, SearchesRunAgainAfterTheFinderIsFreed) {
  GridMap grid = GridMapOf({"S...", "....", "...G"});
  ASSERT_NE(Search(grid, GoalMode::kReachGoal, StepDirections::kEight), nullptr);
  FreePathFinder();
  InitPathFinder();
  std::unique_ptr<Path> path = Search(grid, GoalMode::kReachGoal, StepDirections::kEight);
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(path->StepCount(), 3u);
}

}  // namespace
}  // namespace kqtest
