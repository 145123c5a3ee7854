#pragma once
// The path finder: an A* search over the cells of a map from one cell to
// another for a mover (a character's sprite), over eight (or four) neighbour
// directions of cost 1 each, with the squared distance to the goal as the
// estimate. The estimate makes the search close to greedy; which of several
// equal ways comes out is fixed by the order of the directions and by the
// open set's choice, the lowest f and, among equal f, the node that joined
// first.
//
// A found way is a Path: a stack of cells, the goal at the bottom and the
// next cell to enter on top. The path owns every node of its search (the
// whole tree grown from the start node, not only the cells of the way).
//
// The two node sets are sized to the map and kept between searches while
// the map's size stays; one search runs at a time (main thread only).
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class Map;
class MapSprite;

// One search node. The nodes of a search form a tree rooted at the start
// node through children (each node is the child of the node that created
// it); destroying a node destroys its subtree. parent is the node it is best
// reached from now, which an update may change without moving the node in
// the tree.
struct PathNode {
  PathNode(int32_t cellX, int32_t cellY, int32_t cost, int32_t estimate, PathNode* from);
  ~PathNode();
  PathNode(const PathNode&) = delete;
  PathNode& operator=(const PathNode&) = delete;

  // Nodes are recycled between searches rather than handed back to the heap.
  static void* operator new(std::size_t size);
  static void operator delete(void* memory) noexcept;

  int32_t x = 0;
  int32_t y = 0;
  // g + h.
  int32_t f = 0;
  // When the node first joined the open set, counted within its search:
  // among nodes of equal f the lowest is taken first.
  int32_t order = 0;
  // Steps from the start.
  int32_t g = 0;
  // The squared distance to the goal.
  int32_t h = 0;
  PathNode* parent = nullptr;
  std::array<PathNode*, 8> children{};
};

// The open or the closed set of a search: the nodes by cell (a grid of the
// map's size) and, for the open set, their order of choice.
class PathNodeSet {
 public:
  PathNodeSet(int32_t width, int32_t height);
  PathNodeSet(const PathNodeSet&) = delete;
  PathNodeSet& operator=(const PathNodeSet&) = delete;

  // A node whose cell lies outside the grid is not added.
  void Add(PathNode* node);
  PathNode* Find(int32_t x, int32_t y) const;
  // The node of lowest f, the earliest added among equals, taken out of the
  // set; null when the set is empty.
  PathNode* PopLowest();
  // The node's f went down while it was in the set.
  void Lowered(PathNode* node);
  bool IsEmpty() const { return count_ == 0; }
  // Empties the set without destroying its nodes.
  void Clear();
  int32_t GetWidth() const { return width_; }
  int32_t GetHeight() const { return height_; }

 private:
  struct Entry {
    int32_t f;
    int32_t order;
    PathNode* node;
  };
  // Orders the heap so that its front is the lowest (f, order).
  static bool After(const Entry& a, const Entry& b) {
    return a.f != b.f ? a.f > b.f : a.order > b.order;
  }
  size_t IndexOf(int32_t x, int32_t y) const {
    return static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x);
  }
  bool OnGrid(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

  int32_t width_;
  int32_t height_;
  std::vector<PathNode*> grid_;
  // A node whose f went down has an entry for each f it had; only the entry
  // of its present f, while the node is in the grid, counts.
  std::vector<Entry> heap_;
  size_t count_ = 0;
};

// A found way: the goal first, the next cell to enter last (the start cell
// is not in it). Destroying the path destroys the tree under its root.
class Path {
 public:
  Path() = default;
  ~Path();
  Path(const Path&) = delete;
  Path& operator=(const Path&) = delete;

  // The node becomes the root and the last step.
  void Push(PathNode* node);
  bool IsEmpty() const { return steps_.empty(); }
  // The goal, or null when no step is left.
  PathNode* GetGoal() const { return steps_.empty() ? nullptr : steps_.front(); }
  // Drops the goal when there is one.
  void RemoveFirst();
  // Takes off and returns the next cell to enter (still owned by the path),
  // or null.
  PathNode* PopNextStep();
  size_t StepCount() const { return steps_.size(); }
  // The steps left, goal first.
  const std::vector<PathNode*>& Steps() const { return steps_; }

 private:
  PathNode* root_ = nullptr;
  std::vector<PathNode*> steps_;
};

// Whether a search may end near a goal it cannot enter: kAcceptNearGoal
// walks toward the nearest free cell around it (and lets a four-direction
// search stop next to the goal in its row or column); kReachGoal walks to
// the nearest enterable cell found from the goal back toward the start.
enum class GoalMode : uint8_t { kReachGoal, kAcceptNearGoal };
// The neighbours a search steps to: the first four directions (up, left,
// right, down) or all eight.
enum class StepDirections : uint8_t { kFour = 4, kEight = 8 };

// Prepares the path finder at start-up: no map, no node sets.
void InitPathFinder();
// Destroys both node sets and forgets the map (shutdown, and a map going).
void FreePathFinder();

// A way from (fromX, fromY) to (toX, toY) over the map's cells within
// costLimit steps, or null: the start is the goal, the goal is off the map,
// no way is found, the replacement goal is the start, or a search is already
// running. The mover counts only when its collision radius is above 0.
std::unique_ptr<Path> FindPath(Map* map, int32_t fromX, int32_t fromY, int32_t toX, int32_t toY,
                               int32_t costLimit, GoalMode goalMode, StepDirections directions,
                               const MapSprite* mover);
