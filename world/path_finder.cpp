#include "world/path_finder.h"

#include <algorithm>
#include <cmath>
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

int32_t Saturate(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

int32_t SquaredDistance(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  const int64_t dx = int64_t{x1} - x0;
  const int64_t dy = int64_t{y1} - y0;
  return Saturate(dx * dx + dy * dy);
}

// The one path finder of the program.
struct PathFinderState {
  Map* map = nullptr;
  const MapSprite* mover = nullptr;
  int32_t costLimit = 0;
  // The open and the closed set.
  std::unique_ptr<PathNodeSet> sets;
  // The nodes of the running search.
  PathNodeStore nodes;
  // The nearest enterable search steps onto cells that cannot be entered.
  bool nearestSearch = false;
  bool searching = false;
  int32_t nextOrder = 0;
};
PathFinderState gFinder;

// Node sets of the map's size: kept while the size stays, none without a map.
void PrepareSets(Map* map) {
  gFinder.map = map;
  if (map == nullptr) {
    gFinder.sets.reset();
    return;
  }
  if (gFinder.sets != nullptr && gFinder.sets->GetWidth() == map->width && gFinder.sets->GetHeight() == map->height) {
    return;
  }
  gFinder.sets = std::make_unique<PathNodeSet>(map->width, map->height);
}

bool OnMap(const Map& map, int32_t x, int32_t y) { return x >= 0 && y >= 0 && x < map.width && y < map.height; }

PathNode* NewNode(int32_t x, int32_t y, int32_t g, int32_t h, PathNode* parent) {
  PathNode* node = gFinder.nodes.Make(x, y, g, h, parent);
  node->order = gFinder.nextOrder++;
  return node;
}

// Grows the search from n toward (gx, gy): new cells join the open set; a
// cell already open or closed is reached from n instead when that lowers its
// f (a closed one is not expanded again).
void Expand(PathNode* n, int32_t gx, int32_t gy, int32_t directions) {
  const Map& map = *gFinder.map;
  PathNodeSet& sets = *gFinder.sets;
  // Every neighbour costs the same.
  const int64_t g = int64_t{n->g} + kStepCost;
  if (g > gFinder.costLimit) return;
  for (int32_t i = 0; i < directions; ++i) {
    const int32_t nx = n->x + kDirections[static_cast<size_t>(i)].dx;
    const int32_t ny = n->y + kDirections[static_cast<size_t>(i)].dy;
    if (!OnMap(map, nx, ny)) continue;
    const int32_t h = SquaredDistance(nx, ny, gx, gy);
    const int32_t f = Saturate(g + h);
    // A cell holding a node could be entered when its node was made (the
    // start node's f is never lowered), so the sets are asked first.
    bool closed = false;
    if (PathNode* known = sets.Find(nx, ny, &closed)) {
      if (f < known->f) {
        known->parent = n;
        known->g = static_cast<int32_t>(g);
        known->f = f;
        if (!closed) sets.Lowered(known);
      }
      continue;
    }
    if (!gFinder.nearestSearch && !sets.CanEnter(map, nx, ny, gFinder.mover)) continue;
    sets.AddOpen(NewNode(nx, ny, static_cast<int32_t>(g), h, n));
  }
}

// The enterable cell nearest to (sx, sy) searching toward (tx, ty) through
// cells that cannot be entered. The found cell is copied out before the
// search's nodes go, all of them together (the node of the found cell may
// have been reached again from another node than the one that made it).
bool FindNearestEnterable(int32_t sx, int32_t sy, int32_t tx, int32_t ty, int32_t* rx, int32_t* ry) {
  PathNodeSet& sets = *gFinder.sets;
  gFinder.nearestSearch = true;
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
    Expand(n, tx, ty, static_cast<int32_t>(StepDirections::kEight));
  }
  sets.Clear();
  gFinder.nearestSearch = false;
  gFinder.nodes.Reset();
  return found;
}

// A four-direction search that may stop near its goal: n lies in the goal's
// row or column, next to it or, for a mover, within one cell of it counting
// the mover's collision circle.
bool ArrivedNear(const PathNode& n, int32_t gx, int32_t gy) {
  if (n.x != gx && n.y != gy) return false;
  if (std::max(std::abs(int64_t{gx} - n.x), std::abs(int64_t{gy} - n.y)) <= 1) return true;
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
      tilesPerRow_((static_cast<size_t>(width_) + 3) / 4),
      cells_(tilesPerRow_ * ((static_cast<size_t>(height_) + 3) / 4) * 16, 0) {}

void PathNodeSet::AddOpen(PathNode* node) {
  if (node == nullptr || !OnGrid(node->x, node->y)) return;
  nodes_.push_back(node);
  uint32_t& cell = cells_[IndexOf(node->x, node->y)];
  cell = (cell & kAnswerMask) | static_cast<uint32_t>(nodes_.size() << kNodeShift);
  heap_.push_back({node->f, node->order, node});
  std::push_heap(heap_.begin(), heap_.end(), After{});
  ++openCount_;
}

PathNode* PathNodeSet::PopLowest() {
  while (!heap_.empty()) {
    std::pop_heap(heap_.begin(), heap_.end(), After{});
    const Entry entry = heap_.back();
    heap_.pop_back();
    PathNode* node = entry.node;
    uint32_t& cell = cells_[IndexOf(node->x, node->y)];
    if ((cell & kClosed) != 0 || node->f != entry.f) continue;
    cell |= kClosed;
    --openCount_;
    return node;
  }
  return nullptr;
}

void PathNodeSet::Lowered(PathNode* node) {
  if (node == nullptr || !OnGrid(node->x, node->y) || (cells_[IndexOf(node->x, node->y)] & kClosed) != 0) return;
  heap_.push_back({node->f, node->order, node});
  std::push_heap(heap_.begin(), heap_.end(), After{});
}

bool PathNodeSet::AskMap(const Map& map, int32_t x, int32_t y, const MapSprite* mover, size_t index) {
  // The cheaper question first; both must hold.
  const bool canEnter = map.IsCellWalkable(x, y) && map.IsCellFree(x, y, mover);
  cells_[index] |= canEnter ? kCanEnter : kCannotEnter;
  asked_.push_back(index);
  return canEnter;
}

void PathNodeSet::Clear() {
  for (const PathNode* node : nodes_) cells_[IndexOf(node->x, node->y)] = 0;
  for (const size_t index : asked_) cells_[index] = 0;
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

void FreePathFinder() {
  PrepareSets(nullptr);
  gFinder.nodes = PathNodeStore();
  SpareBlocks().clear();
}

std::unique_ptr<Path> FindPath(Map* map, int32_t fromX, int32_t fromY, int32_t toX, int32_t toY,
                               int32_t costLimit, GoalMode goalMode, StepDirections directions,
                               const MapSprite* mover) {
  // The sets and the state serve one search at a time.
  if (gFinder.searching) return nullptr;
  if (fromX == toX && fromY == toY) return nullptr;
  PrepareSets(map);
  if (map == nullptr || !OnMap(*map, toX, toY)) return nullptr;
  const SearchScope scope;
  gFinder.mover = mover != nullptr && mover->GetCollisionRadius() > 0 ? mover : nullptr;
  gFinder.costLimit = costLimit;
  const int32_t stepCount = static_cast<int32_t>(directions) == 4 ? 4 : 8;

  int32_t gx = toX;
  int32_t gy = toY;
  if (!map->CanEnterCell(gx, gy, gFinder.mover)) {
    if (goalMode == GoalMode::kAcceptNearGoal) {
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
  const bool mayStopNear = goalMode == GoalMode::kAcceptNearGoal && stepCount == 4;
  while (!sets.IsEmpty()) {
    PathNode* n = sets.PopLowest();
    if (n->x == gx && n->y == gy) {
      goal = n;
      break;
    }
    if (mayStopNear && ArrivedNear(*n, gx, gy)) {
      goal = NewNode(gx, gy, n->g, n->h, n);
      sets.AddOpen(goal);
      break;
    }
    Expand(n, gx, gy, stepCount);
  }
  sets.Clear();
  if (goal == nullptr) {
    gFinder.nodes.Reset();
    return nullptr;
  }
  auto path = std::make_unique<Path>(std::move(gFinder.nodes));
  path->Reserve(static_cast<size_t>(goal->g) + 2);
  for (PathNode* node = goal; node != nullptr; node = node->parent) path->Push(node);
  path->PopNextStep();
  return path;
}
