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
// next cell to enter on top. The path owns every node of its search (all
// the nodes the search made, not only the cells of the way), kept together
// in one store that goes with the path; a search that finds nothing lets its
// nodes go at once, so no node outlives its search or is freed apart from it.
//
// The two node sets are sized to the map and kept between searches while
// the map's size stays, with a copy of which of the map's cells are walkable
// (taken at the first search of a map, then kept up by SetCellWalkable), so
// that a search reads one word per cell; one search runs at a time (main
// thread only).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class Map;
class MapSprite;

// One search node. parent is the node it is best reached from now (an
// update may change it); null for the start.
struct PathNode {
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
};

// The nodes of one search, made in blocks and freed together.
class PathNodeStore {
 public:
  PathNodeStore() = default;
  ~PathNodeStore();
  PathNodeStore(PathNodeStore&& other) noexcept;
  PathNodeStore& operator=(PathNodeStore&& other) noexcept;
  PathNodeStore(const PathNodeStore&) = delete;
  PathNodeStore& operator=(const PathNodeStore&) = delete;

  PathNode* Make(int32_t x, int32_t y, int32_t g, int32_t h, PathNode* parent);
  // Lets every node go; the store may make nodes again.
  void Reset();
  size_t Count() const { return count_; }

 private:
  std::vector<std::unique_ptr<PathNode[]>> blocks_;
  size_t count_ = 0;
};

// The open and the closed set of a search over one grid of the map's size:
// for each cell the node made for it (open or closed) and what the map said
// of entering it, and the open nodes in their order of choice. The sets are
// kept between searches while the map's size stays.
class PathNodeSet {
 public:
  PathNodeSet(int32_t width, int32_t height);
  PathNodeSet(const PathNodeSet&) = delete;
  PathNodeSet& operator=(const PathNodeSet&) = delete;

  // The node joins the open set; a node whose cell lies outside the grid is
  // not added.
  void AddOpen(PathNode* node);
  // The node of the cell, open or closed (*closed tells which), or null.
  PathNode* Find(int32_t x, int32_t y, bool* closed) const {
    if (!OnGrid(x, y)) return nullptr;
    const uint32_t cell = cells_[IndexOf(x, y)];
    if (NodeNumber(cell) == 0) return nullptr;
    *closed = (cell & kClosed) != 0;
    return NodeOf(cell);
  }
  // The open node of lowest f, the earliest added among equals; it moves to
  // the closed set. Null when no node is open.
  PathNode* PopLowest();
  // An open node's f went down.
  void Lowered(PathNode* node);
  // No node is open.
  bool IsEmpty() const { return openCount_ == 0; }
  // Map::CanEnterCell for a cell of the grid: the cell's walkability from
  // the sets' copy, then, when the map has solid sprites, whether the mover
  // fits, asked of the map once per cell until the sets are cleared (the map
  // does not change while a search runs).
  bool CanEnter(const Map& map, int32_t x, int32_t y, const MapSprite* mover) {
    if (!OnGrid(x, y)) return false;
    const size_t index = IndexOf(x, y);
    return CanEnterAt(map, x, y, mover, index, cells_[index]);
  }
  // Forgets every node and answer without destroying the nodes; the copy of
  // the walkable cells stays.
  void Clear();
  // Copies which cells the map says are walkable (the sets' size is the
  // map's), and follows one cell's change.
  void TakeWalkable(const Map& map);
  void SetWalkable(int32_t x, int32_t y, bool walkable);
  int32_t GetWidth() const { return width_; }
  int32_t GetHeight() const { return height_; }

  // The search's inner loop works on cells by index (row by row) and on
  // their words, to look each neighbour up once.
  bool OnGrid(int32_t x, int32_t y) const {
    return static_cast<uint32_t>(x) < static_cast<uint32_t>(width_) &&
           static_cast<uint32_t>(y) < static_cast<uint32_t>(height_);
  }
  size_t IndexOf(int32_t x, int32_t y) const {
    return static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x);
  }
  uint32_t WordAt(size_t index) const { return cells_[index]; }
  static bool HoldsNode(uint32_t word) { return NodeNumber(word) != 0; }
  static bool IsClosed(uint32_t word) { return (word & kClosed) != 0; }
  PathNode* NodeOf(uint32_t word) const { return nodes_[NodeNumber(word) - 1]; }
  // The cell's answer from its word, asking the map about solid sprites
  // when it has some and this cell was not asked yet.
  bool CanEnterAt(const Map& map, int32_t x, int32_t y, const MapSprite* mover, size_t index, uint32_t word) {
    if ((word & kWalkable) == 0) return false;
    if (!solidSpritesOnMap_) return true;
    const uint32_t answer = word & kAnswerMask;
    if (answer == 0) return AskMap(map, x, y, mover, index);
    return answer == kFits;
  }
  // Whether the map of the coming search has solid sprites.
  void SetSolidSpritesOnMap(bool any) { solidSpritesOnMap_ = any; }

 private:
  // A cell's word: whether the mover fits among the solid sprites in the
  // low two bits (0 not asked, 1 it fits, 2 not), the closed bit, the
  // walkable bit (the copy of the map's cell, kept across searches), and
  // above them the number of its node (its index in nodes_ plus 1; 0 for
  // none).
  static constexpr uint32_t kAnswerMask = 3;
  static constexpr uint32_t kFits = 1;
  static constexpr uint32_t kDoesNotFit = 2;
  static constexpr uint32_t kClosed = 4;
  static constexpr uint32_t kWalkable = 8;
  static constexpr uint32_t kNodeShift = 4;
  // The most nodes a word can number; a search that would make more stops
  // adding (the map reader's cell bound keeps every real map far below).
  static constexpr size_t kMaxNodes = (size_t{1} << (32 - kNodeShift)) - 1;
  static uint32_t NodeNumber(uint32_t word) { return word >> kNodeShift; }
  // An open entry: f above (its sign bit flipped, so that unsigned order is
  // f's order), the node's index in nodes_ below, so that one comparison
  // orders by (f, first insertion).
  static uint64_t EntryOf(int32_t f, size_t index) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(f) ^ 0x80000000u) << 32) | static_cast<uint32_t>(index);
  }
  static int32_t EntryF(uint64_t entry) { return static_cast<int32_t>(static_cast<uint32_t>(entry >> 32) ^ 0x80000000u); }
  bool AskMap(const Map& map, int32_t x, int32_t y, const MapSprite* mover, size_t index);
  void PushEntry(uint64_t entry);

  int32_t width_;
  int32_t height_;
  std::vector<uint32_t> cells_;
  // The nodes added, in order.
  std::vector<PathNode*> nodes_;
  // The cells the map was asked about.
  std::vector<size_t> asked_;
  // The open entries as a binary heap, lowest first. A node whose f went
  // down has an entry for each f it had; only the one of its present f
  // counts while it is open (f only ever goes down, so the others differ).
  std::vector<uint64_t> heap_;
  size_t openCount_ = 0;
  bool solidSpritesOnMap_ = false;
};

// A found way: the goal first, the next cell to enter last (the start cell
// is not in it). The path owns the nodes of its search.
class Path {
 public:
  explicit Path(PathNodeStore nodes) : nodes_(std::move(nodes)) {}
  Path(const Path&) = delete;
  Path& operator=(const Path&) = delete;

  // The node (one of the path's own) becomes the last step.
  void Push(PathNode* node) { steps_.push_back(node); }
  void Reserve(size_t steps) { steps_.reserve(steps); }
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
  // The cell the way was searched for, which is not its goal when that cell
  // could not be entered and a free cell near it was walked to instead.
  void SetAskedGoal(int32_t x, int32_t y) {
    askedX_ = x;
    askedY_ = y;
  }
  bool WasAskedFor(int32_t x, int32_t y) const { return !steps_.empty() && askedX_ == x && askedY_ == y; }

 private:
  PathNodeStore nodes_;
  std::vector<PathNode*> steps_;
  int32_t askedX_ = -1;
  int32_t askedY_ = -1;
};

// Whether a search may end near a goal it cannot enter: kAcceptNearGoal
// walks toward the nearest free cell around it (and lets a four-direction
// search stop in the goal's row or column once the mover's collision circle
// reaches within one cell of it, which may leave the goal two or more cells
// ahead); kAcceptGoalNeighbour is the same but its four-direction search
// stops only next to the goal, so that every step of the way is one cell, as
// a walker that moves a cell at a time needs; kEnterGoalOrNear ends on the
// goal when the mover can enter it (as kAcceptGoalNeighbour: a player's
// click on a cell of its row or column is walked to all the way, whatever
// its circle) and is kAcceptNearGoal when it cannot; kReachGoal walks to the
// nearest enterable cell found from the goal back toward the start.
enum class GoalMode : uint8_t { kReachGoal, kAcceptNearGoal, kAcceptGoalNeighbour, kEnterGoalOrNear };
// The neighbours a search steps to: the first four directions (up, left,
// right, down) or all eight.
enum class StepDirections : uint8_t { kFour = 4, kEight = 8 };
// Whether a way may lead through column 0 and row 0: a non-player walker's
// one-cell moves never enter them, so its ways go around them, and a way to
// a goal lying in them ends on a cell next to it.
enum class BorderCells : uint8_t { kEnter, kAvoid };

// Prepares the path finder at start-up: no map, no node sets.
void InitPathFinder();
// Map::SetCellWalkable changed a cell of the map: the path finder's copy of
// the map's walkable cells follows it.
void NoteCellWalkability(const Map* map, int32_t x, int32_t y, uint8_t value);
// Destroys both node sets and forgets the map (shutdown, and a map going).
void FreePathFinder();

// A way from (fromX, fromY) to (toX, toY) over the map's cells within
// costLimit steps, or null: the start is the goal, the goal is off the map,
// no way is found, the replacement goal is the start, or a search is already
// running. The mover counts only when its collision radius is above 0.
std::unique_ptr<Path> FindPath(Map* map, int32_t fromX, int32_t fromY, int32_t toX, int32_t toY,
                               int32_t costLimit, GoalMode goalMode, StepDirections directions,
                               const MapSprite* mover, BorderCells border = BorderCells::kEnter);
