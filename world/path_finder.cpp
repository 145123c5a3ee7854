#include "world/path_finder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>

#include "world/map.h"
#include "world/map_sprite.h"

namespace {

// Under AddressSanitizer node blocks go back to the heap, so that a node
// used after its search let it go is caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kRecycleBlocks = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kRecycleBlocks = false;
#else
constexpr bool kRecycleBlocks = true;
#endif
#else
constexpr bool kRecycleBlocks = true;
#endif

constexpr size_t kBlockNodes = 256;
// Blocks let go by stores, kept for the next searches up to a bound.
constexpr size_t kMaxSpareBlocks = 64;
std::vector<std::unique_ptr<PathNode[]>>& SpareBlocks() {
  static std::vector<std::unique_ptr<PathNode[]>> spare;
  return spare;
}

void GiveBack(std::vector<std::unique_ptr<PathNode[]>>& blocks) {
  std::vector<std::unique_ptr<PathNode[]>>& spare = SpareBlocks();
  for (auto& block : blocks) {
    if (kRecycleBlocks && spare.size() < kMaxSpareBlocks) spare.push_back(std::move(block));
  }
  blocks.clear();
}

struct Direction {
  int32_t dx;
  int32_t dy;
};
// Up, left, right, down, then the diagonals; a four-direction search uses the
// first four. Each step costs 1.
constexpr std::array<Direction, 8> kDirections = {{{0, -1}, {-1, 0}, {1, 0}, {0, 1}, {1, 1}, {-1, -1}, {1, -1}, {-1, 1}}};
constexpr int32_t kStepCost = 1;

// How near a four-direction search's goal counts as arrived: next to it, or
// within one cell of it counting the mover's collision circle.
enum class NearGoalReach : uint8_t { kNextCell, kMoversCircle };

int32_t Saturate(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// A sum of non-negative parts, kept within int32.
int32_t SaturateAbove(int64_t value) {
  return static_cast<int32_t>(std::min<int64_t>(value, std::numeric_limits<int32_t>::max()));
}

int32_t SquaredDistance(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  const int64_t dx = int64_t{x1} - x0;
  const int64_t dy = int64_t{y1} - y0;
  return SaturateAbove(dx * dx + dy * dy);
}

// Whether the map's cell is walkable (the grid's own bounds checked too).
bool MapCellWalkable(const Map& map, int32_t x, int32_t y) {
  const auto column = static_cast<size_t>(x);
  if (column >= map.cells.size()) return false;
  const std::vector<MapCell>& cells = map.cells[column];
  const auto row = static_cast<size_t>(y);
  return row < cells.size() && cells[row].walkable != 0;
}

// The neighbours' offsets in a row-by-row grid of the given width.
std::array<ptrdiff_t, 8> NeighbourOffsets(int32_t width) {
  std::array<ptrdiff_t, 8> offsets{};
  for (size_t i = 0; i < kDirections.size(); ++i) {
    offsets[i] = static_cast<ptrdiff_t>(kDirections[i].dy) * width + kDirections[i].dx;
  }
  return offsets;
}

// The one path finder of the program.
struct PathFinderState {
  Map* map = nullptr;
  const MapSprite* mover = nullptr;
  int32_t costLimit = 0;
  BorderCells border = BorderCells::kEnter;
  // The open and the closed set.
  std::unique_ptr<PathNodeSet> sets;
  // The nodes of the running search.
  PathNodeStore nodes;
  // The map whose walkable cells the sets hold.
  const Map* walkableOf = nullptr;
  // The neighbours' offsets in the sets' grid.
  std::array<ptrdiff_t, 8> offsets{};
  bool searching = false;
  int32_t nextOrder = 0;
};
PathFinderState gFinder;

// Node sets of the map's size: kept while the size stays, none without a map;
// they hold a copy of the map's walkable cells, taken when the map changes
// and kept up by NoteCellWalkability.
void PrepareSets(Map* map) {
  gFinder.map = map;
  if (map == nullptr) {
    gFinder.sets.reset();
    gFinder.walkableOf = nullptr;
    return;
  }
  if (gFinder.sets == nullptr || gFinder.sets->GetWidth() != map->width || gFinder.sets->GetHeight() != map->height) {
    gFinder.sets = std::make_unique<PathNodeSet>(map->width, map->height);
    gFinder.offsets = NeighbourOffsets(gFinder.sets->GetWidth());
    gFinder.walkableOf = nullptr;
  }
  if (gFinder.walkableOf != map) {
    gFinder.sets->TakeWalkable(*map);
    gFinder.walkableOf = map;
  }
}

bool OnMap(const Map& map, int32_t x, int32_t y) { return x >= 0 && y >= 0 && x < map.width && y < map.height; }

PathNode* NewNode(int32_t x, int32_t y, int32_t g, int32_t h, PathNode* parent) {
  PathNode* node = gFinder.nodes.Make(x, y, g, h, parent);
  node->order = gFinder.nextOrder++;
  return node;
}

// Grows the search from n toward (gx, gy) over the first kSteps directions:
// new cells join the open set (any cell when kAnyCell, else those the map
// lets the mover enter); a cell already open or closed is reached from n
// instead when that lowers its f (a closed one is not expanded again).
template <int32_t kSteps, bool kAnyCell>
void Expand(PathNode* n, int32_t gx, int32_t gy) {
  const Map& map = *gFinder.map;
  PathNodeSet& sets = *gFinder.sets;
  // Every neighbour costs the same.
  const int64_t g = int64_t{n->g} + kStepCost;
  if (g > gFinder.costLimit) return;
  const size_t here = sets.IndexOf(n->x, n->y);
  for (int32_t i = 0; i < kSteps; ++i) {
    const int32_t nx = n->x + kDirections[static_cast<size_t>(i)].dx;
    const int32_t ny = n->y + kDirections[static_cast<size_t>(i)].dy;
    if (!sets.OnGrid(nx, ny)) continue;
    if (!kAnyCell && gFinder.border == BorderCells::kAvoid && (nx == 0 || ny == 0)) continue;
    const size_t index = static_cast<size_t>(static_cast<ptrdiff_t>(here) + gFinder.offsets[static_cast<size_t>(i)]);
    const uint32_t word = sets.WordAt(index);
    // A cell holding a node could be entered when its node was made (the
    // start node's f is never lowered), so the sets are asked first.
    if (PathNodeSet::HoldsNode(word)) {
      PathNode* known = sets.NodeOf(word);
      const int32_t f = SaturateAbove(g + known->h);
      if (f < known->f) {
        known->parent = n;
        known->g = static_cast<int32_t>(g);
        known->f = f;
        if (!PathNodeSet::IsClosed(word)) sets.Lowered(known);
      }
      continue;
    }
    if (!kAnyCell && !sets.CanEnterAt(map, nx, ny, gFinder.mover, index, word)) continue;
    sets.AddOpen(NewNode(nx, ny, static_cast<int32_t>(g), SquaredDistance(nx, ny, gx, gy), n));
  }
}

// The enterable cell nearest to (sx, sy) searching toward (tx, ty) through
// cells that cannot be entered. The found cell is copied out before the
// search's nodes go, all of them together (the node of the found cell may
// have been reached again from another node than the one that made it).
bool FindNearestEnterable(int32_t sx, int32_t sy, int32_t tx, int32_t ty, int32_t* rx, int32_t* ry) {
  PathNodeSet& sets = *gFinder.sets;
  sets.AddOpen(NewNode(sx, sy, 0, SquaredDistance(sx, sy, tx, ty), nullptr));
  bool found = false;
  while (!sets.IsEmpty()) {
    PathNode* n = sets.PopLowest();
    if (sets.CanEnter(*gFinder.map, n->x, n->y, gFinder.mover)) {
      *rx = n->x;
      *ry = n->y;
      found = true;
      break;
    }
    Expand<8, true>(n, tx, ty);
  }
  sets.Clear();
  gFinder.nodes.Reset();
  return found;
}

int64_t CellsApart(const PathNode& n, int32_t gx, int32_t gy) {
  return std::max(std::abs(int64_t{gx} - n.x), std::abs(int64_t{gy} - n.y));
}

// A four-direction search that may stop near its goal: n lies in the goal's
// row or column, next to it or, when the reach counts the mover's circle,
// within one cell of it counting the mover's collision circle.
bool ArrivedNear(const PathNode& n, int32_t gx, int32_t gy, NearGoalReach reach) {
  if (n.x != gx && n.y != gy) return false;
  if (CellsApart(n, gx, gy) <= 1) return true;
  if (reach == NearGoalReach::kNextCell) return false;
  const MapSprite* mover = gFinder.mover;
  const Map& map = *gFinder.map;
  if (mover == nullptr || map.cellWidth <= 0) return false;
  int32_t cx = 0;
  int32_t cy = 0;
  mover->GetCollisionCenter(&cx, &cy);
  const int64_t across = std::abs((int64_t{gx} - n.x) * map.cellWidth - cx);
  const int64_t down = std::abs((int64_t{gy} - n.y) * map.cellHeight - cy);
  const int64_t gap = std::max(across, down) - mover->GetCollisionRadius();
  return std::ceil(static_cast<double>(gap) / static_cast<double>(map.cellWidth)) <= 1.0;
}

// Marks the path finder busy for one search and empties the sets after it.
class SearchScope {
 public:
  SearchScope() {
    gFinder.searching = true;
    gFinder.nextOrder = 0;
  }
  ~SearchScope() {
    gFinder.searching = false;
    gFinder.mover = nullptr;
    gFinder.border = BorderCells::kEnter;
  }
  SearchScope(const SearchScope&) = delete;
  SearchScope& operator=(const SearchScope&) = delete;
};

}  // namespace

PathNodeStore::~PathNodeStore() { GiveBack(blocks_); }

PathNodeStore::PathNodeStore(PathNodeStore&& other) noexcept
    : blocks_(std::move(other.blocks_)), count_(other.count_) {
  other.blocks_.clear();
  other.count_ = 0;
}

PathNodeStore& PathNodeStore::operator=(PathNodeStore&& other) noexcept {
  if (this != &other) {
    GiveBack(blocks_);
    blocks_ = std::move(other.blocks_);
    count_ = other.count_;
    other.blocks_.clear();
    other.count_ = 0;
  }
  return *this;
}

PathNode* PathNodeStore::Make(int32_t x, int32_t y, int32_t g, int32_t h, PathNode* parent) {
  const size_t slot = count_ % kBlockNodes;
  if (slot == 0 && count_ / kBlockNodes >= blocks_.size()) {
    std::vector<std::unique_ptr<PathNode[]>>& spare = SpareBlocks();
    if (!spare.empty()) {
      blocks_.push_back(std::move(spare.back()));
      spare.pop_back();
    } else {
      blocks_.push_back(std::make_unique<PathNode[]>(kBlockNodes));
    }
  }
  PathNode& node = blocks_[count_ / kBlockNodes][slot];
  ++count_;
  node.x = x;
  node.y = y;
  node.g = g;
  node.h = h;
  node.f = Saturate(int64_t{g} + h);
  node.order = 0;
  node.parent = parent;
  return &node;
}

void PathNodeStore::Reset() {
  count_ = 0;
  // Under the sanitizer every node goes back to the heap at once.
  if (!kRecycleBlocks) GiveBack(blocks_);
}

PathNodeSet::PathNodeSet(int32_t width, int32_t height)
    : width_(std::max(width, 0)), height_(std::max(height, 0)),
      cells_(static_cast<size_t>(width_) * static_cast<size_t>(height_), 0) {}

void PathNodeSet::PushEntry(uint64_t entry) {
  heap_.push_back(entry);
  std::push_heap(heap_.begin(), heap_.end(), std::greater<uint64_t>{});
}

void PathNodeSet::AddOpen(PathNode* node) {
  if (node == nullptr || !OnGrid(node->x, node->y) || nodes_.size() >= kMaxNodes) return;
  const size_t index = nodes_.size();
  nodes_.push_back(node);
  uint32_t& cell = cells_[IndexOf(node->x, node->y)];
  cell = (cell & (kAnswerMask | kWalkable)) | static_cast<uint32_t>(nodes_.size() << kNodeShift);
  PushEntry(EntryOf(node->f, index));
  ++openCount_;
}

PathNode* PathNodeSet::PopLowest() {
  while (!heap_.empty()) {
    std::pop_heap(heap_.begin(), heap_.end(), std::greater<uint64_t>{});
    const uint64_t entry = heap_.back();
    heap_.pop_back();
    PathNode* node = nodes_[static_cast<uint32_t>(entry)];
    uint32_t& cell = cells_[IndexOf(node->x, node->y)];
    if ((cell & kClosed) != 0 || node->f != EntryF(entry)) continue;
    cell |= kClosed;
    --openCount_;
    return node;
  }
  return nullptr;
}

void PathNodeSet::Lowered(PathNode* node) {
  if (node == nullptr || !OnGrid(node->x, node->y)) return;
  const uint32_t cell = cells_[IndexOf(node->x, node->y)];
  if ((cell & kClosed) != 0 || NodeNumber(cell) == 0 || nodes_[NodeNumber(cell) - 1] != node) return;
  PushEntry(EntryOf(node->f, NodeNumber(cell) - 1));
}

bool PathNodeSet::AskMap(const Map& map, int32_t x, int32_t y, const MapSprite* mover, size_t index) {
  const bool fits = map.IsCellFree(x, y, mover);
  cells_[index] |= fits ? kFits : kDoesNotFit;
  asked_.push_back(index);
  return fits;
}

void PathNodeSet::TakeWalkable(const Map& map) {
  for (int32_t x = 0; x < width_; ++x) {
    for (int32_t y = 0; y < height_; ++y) SetWalkable(x, y, MapCellWalkable(map, x, y));
  }
}

void PathNodeSet::SetWalkable(int32_t x, int32_t y, bool walkable) {
  if (!OnGrid(x, y)) return;
  uint32_t& cell = cells_[IndexOf(x, y)];
  cell = walkable ? cell | kWalkable : cell & ~kWalkable;
}

void PathNodeSet::Clear() {
  for (const PathNode* node : nodes_) cells_[IndexOf(node->x, node->y)] &= kWalkable;
  for (const size_t index : asked_) cells_[index] &= kWalkable;
  nodes_.clear();
  asked_.clear();
  heap_.clear();
  openCount_ = 0;
}

void Path::RemoveFirst() {
  if (!steps_.empty()) steps_.erase(steps_.begin());
}

PathNode* Path::PopNextStep() {
  if (steps_.empty()) return nullptr;
  PathNode* next = steps_.back();
  steps_.pop_back();
  return next;
}

void InitPathFinder() {
  gFinder = PathFinderState{};
}

void NoteCellWalkability(const Map* map, int32_t x, int32_t y, uint8_t value) {
  if (map == nullptr || map != gFinder.walkableOf || gFinder.sets == nullptr) return;
  gFinder.sets->SetWalkable(x, y, value != 0);
}

void FreePathFinder() {
  PrepareSets(nullptr);
  gFinder.nodes = PathNodeStore();
  SpareBlocks().clear();
}

std::unique_ptr<Path> FindPath(Map* map, int32_t fromX, int32_t fromY, int32_t toX, int32_t toY,
                               int32_t costLimit, GoalMode goalMode, StepDirections directions,
                               const MapSprite* mover, BorderCells border) {
  // The sets and the state serve one search at a time.
  if (gFinder.searching) return nullptr;
  if (fromX == toX && fromY == toY) return nullptr;
  PrepareSets(map);
  if (map == nullptr || !OnMap(*map, toX, toY)) return nullptr;
  const SearchScope scope;
  gFinder.mover = mover != nullptr && mover->GetCollisionRadius() > 0 ? mover : nullptr;
  gFinder.sets->SetSolidSpritesOnMap(!map->solidSprites.empty());
  gFinder.costLimit = costLimit;
  gFinder.border = border;
  const int32_t stepCount = static_cast<int32_t>(directions) == 4 ? 4 : 8;

  int32_t gx = toX;
  int32_t gy = toY;
  const bool goalEnterable = map->CanEnterCell(gx, gy, gFinder.mover);
  if (!goalEnterable) {
    if (goalMode != GoalMode::kReachGoal) {
      // The goal's own cell must not count as the free cell near it.
      const MapCell* cell = map->CellAt(toX, toY);
      const uint8_t walkable = cell != nullptr ? cell->walkable : 0;
      map->SetCellWalkable(toX, toY, 0);
      map->FindNearestFreeCell(&gx, &gy, gFinder.mover);
      if (walkable != 0) map->SetCellWalkable(toX, toY, walkable);
    } else if (!FindNearestEnterable(toX, toY, fromX, fromY, &gx, &gy)) {
      return nullptr;
    }
    if (gx == fromX && gy == fromY) return nullptr;
  }

  PathNodeSet& sets = *gFinder.sets;
  sets.AddOpen(NewNode(fromX, fromY, 0, SquaredDistance(fromX, fromY, gx, gy), nullptr));
  PathNode* goal = nullptr;
  const bool mayStopNear = goalMode != GoalMode::kReachGoal && stepCount == 4;
  const bool endsOnGoal =
      goalMode == GoalMode::kAcceptGoalNeighbour || (goalMode == GoalMode::kEnterGoalOrNear && goalEnterable);
  const NearGoalReach reach = endsOnGoal ? NearGoalReach::kNextCell : NearGoalReach::kMoversCircle;
  // A goal in column 0 or row 0 of a way that keeps off them is never
  // entered: the way ends next to it, the goal still its last entry.
  const bool goalOnAvoidedBorder = border == BorderCells::kAvoid && (gx == 0 || gy == 0);
  while (!sets.IsEmpty()) {
    PathNode* n = sets.PopLowest();
    if (n->x == gx && n->y == gy) {
      goal = n;
      break;
    }
    if ((mayStopNear && ArrivedNear(*n, gx, gy, reach)) || (goalOnAvoidedBorder && CellsApart(*n, gx, gy) <= 1)) {
      goal = NewNode(gx, gy, n->g, n->h, n);
      sets.AddOpen(goal);
      break;
    }
    if (stepCount == 4) {
      Expand<4, false>(n, gx, gy);
    } else {
      Expand<8, false>(n, gx, gy);
    }
  }
  sets.Clear();
  if (goal == nullptr) {
    gFinder.nodes.Reset();
    return nullptr;
  }
  auto path = std::make_unique<Path>(std::move(gFinder.nodes));
  path->SetAskedGoal(toX, toY);
  path->Reserve(static_cast<size_t>(goal->g) + 2);
  for (PathNode* node = goal; node != nullptr; node = node->parent) path->Push(node);
  path->PopNextStep();
  return path;
}
