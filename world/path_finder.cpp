#include "world/path_finder.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "world/map.h"
#include "world/map_sprite.h"

namespace {

// Under AddressSanitizer nodes come from the heap, so that a node used after
// its search freed it is caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kRecycleNodes = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kRecycleNodes = false;
#else
constexpr bool kRecycleNodes = true;
#endif
#else
constexpr bool kRecycleNodes = true;
#endif

// Freed nodes kept for the next search, up to a bound.
struct FreeNode {
  FreeNode* next;
};
FreeNode* gFreeNodes = nullptr;
size_t gFreeNodeCount = 0;
constexpr size_t kMaxFreeNodes = 1 << 16;

void ReleaseFreeNodes() {
  while (gFreeNodes != nullptr) {
    FreeNode* next = gFreeNodes->next;
    ::operator delete(gFreeNodes);
    gFreeNodes = next;
  }
  gFreeNodeCount = 0;
}

// Nodes waiting to be destroyed while a subtree goes (a deep tree must not
// recurse).
std::vector<PathNode*>& DoomedNodes() {
  static std::vector<PathNode*> doomed;
  return doomed;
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
  std::unique_ptr<PathNodeSet> open;
  std::unique_ptr<PathNodeSet> closed;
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
    gFinder.open.reset();
    gFinder.closed.reset();
    return;
  }
  if (gFinder.open != nullptr && gFinder.open->GetWidth() == map->width && gFinder.open->GetHeight() == map->height) {
    return;
  }
  gFinder.open = std::make_unique<PathNodeSet>(map->width, map->height);
  gFinder.closed = std::make_unique<PathNodeSet>(map->width, map->height);
}

bool OnMap(const Map& map, int32_t x, int32_t y) { return x >= 0 && y >= 0 && x < map.width && y < map.height; }

PathNode* NewNode(int32_t x, int32_t y, int32_t g, int32_t h, PathNode* parent) {
  auto* node = new PathNode(x, y, g, h, parent);
  node->order = gFinder.nextOrder++;
  return node;
}

// Grows the search from n toward (gx, gy): new cells join the open set as
// n's children; a cell already open or closed is reached from n instead when
// that lowers its f (a closed one is not expanded again).
void Expand(PathNode* n, int32_t gx, int32_t gy, int32_t directions) {
  const Map& map = *gFinder.map;
  for (int32_t i = 0; i < directions; ++i) {
    const int32_t nx = n->x + kDirections[static_cast<size_t>(i)].dx;
    const int32_t ny = n->y + kDirections[static_cast<size_t>(i)].dy;
    if (!OnMap(map, nx, ny)) continue;
    if (!gFinder.nearestSearch && !map.CanEnterCell(nx, ny, gFinder.mover)) continue;
    const int64_t g = int64_t{n->g} + kStepCost;
    if (g > gFinder.costLimit) continue;
    const int32_t h = SquaredDistance(nx, ny, gx, gy);
    const int32_t f = Saturate(g + h);
    if (PathNode* closed = gFinder.closed->Find(nx, ny)) {
      if (f < closed->f) {
        closed->parent = n;
        closed->g = static_cast<int32_t>(g);
        closed->f = f;
      }
      continue;
    }
    if (PathNode* open = gFinder.open->Find(nx, ny)) {
      if (f < open->f) {
        open->parent = n;
        open->g = static_cast<int32_t>(g);
        open->f = f;
        gFinder.open->Lowered(open);
      }
      continue;
    }
    PathNode* child = NewNode(nx, ny, static_cast<int32_t>(g), h, n);
    gFinder.open->Add(child);
    n->children[static_cast<size_t>(i)] = child;
  }
}

void ClearSets() {
  gFinder.open->Clear();
  gFinder.closed->Clear();
}

// The enterable cell nearest to (sx, sy) searching toward (tx, ty) through
// cells that cannot be entered. The found cell is copied out before the
// whole tree goes: a node that an update re-parented is still a child of the
// node that created it, so the tree is freed as one.
bool FindNearestEnterable(int32_t sx, int32_t sy, int32_t tx, int32_t ty, int32_t* rx, int32_t* ry) {
  gFinder.nearestSearch = true;
  PathNode* start = NewNode(sx, sy, 0, SquaredDistance(sx, sy, tx, ty), nullptr);
  start->f = start->h;
  gFinder.open->Add(start);
  bool found = false;
  while (!gFinder.open->IsEmpty()) {
    PathNode* n = gFinder.open->PopLowest();
    if (gFinder.map->CanEnterCell(n->x, n->y, gFinder.mover)) {
      *rx = n->x;
      *ry = n->y;
      found = true;
      break;
    }
    Expand(n, tx, ty, static_cast<int32_t>(StepDirections::kEight));
    gFinder.closed->Add(n);
  }
  ClearSets();
  gFinder.nearestSearch = false;
  delete start;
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

PathNode::PathNode(int32_t cellX, int32_t cellY, int32_t cost, int32_t estimate, PathNode* from)
    : x(cellX), y(cellY), f(Saturate(int64_t{cost} + estimate)), g(cost), h(estimate), parent(from) {}

PathNode::~PathNode() {
  std::vector<PathNode*>& doomed = DoomedNodes();
  const size_t base = doomed.size();
  for (PathNode*& child : children) {
    if (child != nullptr) doomed.push_back(child);
    child = nullptr;
  }
  while (doomed.size() > base) {
    PathNode* node = doomed.back();
    doomed.pop_back();
    for (PathNode*& child : node->children) {
      if (child != nullptr) doomed.push_back(child);
      child = nullptr;
    }
    delete node;
  }
}

void* PathNode::operator new(std::size_t size) {
  if (kRecycleNodes && size == sizeof(PathNode) && gFreeNodes != nullptr) {
    FreeNode* node = gFreeNodes;
    gFreeNodes = node->next;
    --gFreeNodeCount;
    return node;
  }
  return ::operator new(std::max(size, sizeof(FreeNode)));
}

void PathNode::operator delete(void* memory) noexcept {
  if (memory == nullptr) return;
  if (kRecycleNodes && gFreeNodeCount < kMaxFreeNodes) {
    auto* node = static_cast<FreeNode*>(memory);
    node->next = gFreeNodes;
    gFreeNodes = node;
    ++gFreeNodeCount;
    return;
  }
  ::operator delete(memory);
}

PathNodeSet::PathNodeSet(int32_t width, int32_t height)
    : width_(std::max(width, 0)), height_(std::max(height, 0)),
      grid_(static_cast<size_t>(width_) * static_cast<size_t>(height_), nullptr) {}

void PathNodeSet::Add(PathNode* node) {
  if (node == nullptr || !OnGrid(node->x, node->y)) return;
  grid_[IndexOf(node->x, node->y)] = node;
  heap_.push_back({node->f, node->order, node});
  std::push_heap(heap_.begin(), heap_.end(), After);
  ++count_;
}

PathNode* PathNodeSet::Find(int32_t x, int32_t y) const { return OnGrid(x, y) ? grid_[IndexOf(x, y)] : nullptr; }

PathNode* PathNodeSet::PopLowest() {
  while (!heap_.empty()) {
    std::pop_heap(heap_.begin(), heap_.end(), After);
    const Entry entry = heap_.back();
    heap_.pop_back();
    PathNode* node = entry.node;
    PathNode*& cell = grid_[IndexOf(node->x, node->y)];
    if (cell != node || node->f != entry.f) continue;
    cell = nullptr;
    --count_;
    return node;
  }
  return nullptr;
}

void PathNodeSet::Lowered(PathNode* node) {
  if (node == nullptr || !OnGrid(node->x, node->y) || grid_[IndexOf(node->x, node->y)] != node) return;
  heap_.push_back({node->f, node->order, node});
  std::push_heap(heap_.begin(), heap_.end(), After);
}

void PathNodeSet::Clear() {
  for (const Entry& entry : heap_) grid_[IndexOf(entry.node->x, entry.node->y)] = nullptr;
  heap_.clear();
  count_ = 0;
}

Path::~Path() { delete root_; }

void Path::Push(PathNode* node) {
  root_ = node;
  steps_.push_back(node);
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
  ReleaseFreeNodes();
  std::vector<PathNode*>().swap(DoomedNodes());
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

  PathNode* start = NewNode(fromX, fromY, 0, SquaredDistance(fromX, fromY, gx, gy), nullptr);
  gFinder.open->Add(start);
  PathNode* goal = nullptr;
  const bool mayStopNear = goalMode == GoalMode::kAcceptNearGoal && stepCount == 4;
  while (!gFinder.open->IsEmpty()) {
    PathNode* n = gFinder.open->PopLowest();
    if (n->x == gx && n->y == gy) {
      goal = n;
      break;
    }
    if (mayStopNear && ArrivedNear(*n, gx, gy)) {
      goal = NewNode(gx, gy, n->g, n->h, n);
      goal->f = n->f;
      gFinder.open->Add(goal);
      n->children[0] = goal;
      break;
    }
    Expand(n, gx, gy, stepCount);
    gFinder.closed->Add(n);
  }
  ClearSets();
  if (goal == nullptr) {
    delete start;
    return nullptr;
  }
  auto path = std::make_unique<Path>();
  for (PathNode* node = goal; node != nullptr; node = node->parent) path->Push(node);
  path->PopNextStep();
  return path;
}
