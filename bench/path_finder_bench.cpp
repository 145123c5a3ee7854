// FindPath on a 256 x 256 map of seeded walls over 1000 start and goal pairs
// 5 to 30 steps apart, beside a textbook A* with the same rules (eight
// directions of cost 1, the squared distance as the estimate, limit 35, the
// lowest (f, first insertion) taken first, closed nodes updated but not
// reopened) built the usual way: a std::priority_queue with stale entries
// skipped, a std::unordered_map of the nodes by cell and a heap allocation
// per node. Both must find ways of the same number of steps for every pair.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <queue>
#include <random>
#include <unordered_map>
#include <vector>

#include "bench/paired_timing.h"
#include "core/data/data_stream.h"
#include "core/data/movable_block.h"
#include "world/map.h"
#include "world/path_finder.h"

namespace {

constexpr int32_t kSide = 256;
constexpr int32_t kPairs = 1000;
constexpr int32_t kLimit = 35;

struct Pair {
  int32_t fromX, fromY, toX, toY;
};

// A map with about a quarter of its cells walled, and pairs of walkable
// cells 5 to 30 cells apart.
std::unique_ptr<Map> WalledMap(std::vector<Pair>* pairs) {
  DataStream stream;
  MovableBlock block(1);
  block.Unlock();
  stream.AttachBlock(block, BlockOwnership::kTake);
  auto map = std::make_unique<Map>(stream);
  map->width = map->height = kSide;
  map->cellWidth = map->cellHeight = 32;
  map->solidMargin = 16;
  map->cells.assign(kSide, std::vector<MapCell>(kSide));
  std::mt19937 random(4242);
  for (auto& column : map->cells) {
    for (MapCell& cell : column) cell.walkable = random() % 4 == 0 ? 0 : 1;
  }
  std::uniform_int_distribution<int32_t> cell(0, kSide - 1);
  std::uniform_int_distribution<int32_t> offset(-30, 30);
  while (static_cast<int32_t>(pairs->size()) < kPairs) {
    const Pair p{cell(random), cell(random), 0, 0};
    const int32_t dx = offset(random);
    const int32_t dy = offset(random);
    if (std::max(std::abs(dx), std::abs(dy)) < 5) continue;
    const Pair q{p.fromX, p.fromY, p.fromX + dx, p.fromY + dy};
    if (!map->IsCellWalkable(q.fromX, q.fromY) || !map->IsCellWalkable(q.toX, q.toY)) continue;
    pairs->push_back(q);
  }
  return map;
}

// The textbook search; the number of steps of the way found, or -1.
int32_t TextbookSteps(const Map& map, const Pair& p) {
  static constexpr std::array<std::array<int32_t, 2>, 8> kSteps = {
      {{0, -1}, {-1, 0}, {1, 0}, {0, 1}, {1, 1}, {-1, -1}, {1, -1}, {-1, 1}}};
  struct Node {
    int32_t x, y, g, f, order;
    bool closed;
    Node* parent;
  };
  struct Entry {
    int32_t f;
    int32_t order;
    Node* node;
    bool operator>(const Entry& other) const { return f != other.f ? f > other.f : order > other.order; }
  };
  auto estimate = [&](int32_t x, int32_t y) { return (p.toX - x) * (p.toX - x) + (p.toY - y) * (p.toY - y); };
  std::vector<std::unique_ptr<Node>> owned;
  std::unordered_map<int64_t, Node*> byCell;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
  int32_t order = 0;
  auto key = [](int32_t x, int32_t y) { return (int64_t{x} << 32) | static_cast<uint32_t>(y); };
  owned.push_back(std::make_unique<Node>(Node{p.fromX, p.fromY, 0, estimate(p.fromX, p.fromY), order++, false, nullptr}));
  byCell[key(p.fromX, p.fromY)] = owned.back().get();
  open.push({owned.back()->f, owned.back()->order, owned.back().get()});
  while (!open.empty()) {
    const Entry top = open.top();
    open.pop();
    Node* n = top.node;
    if (n->closed || n->f != top.f) continue;
    if (n->x == p.toX && n->y == p.toY) {
      int32_t steps = 0;
      for (const Node* at = n; at->parent != nullptr; at = at->parent) ++steps;
      return steps;
    }
    n->closed = true;
    for (const auto& step : kSteps) {
      const int32_t nx = n->x + step[0];
      const int32_t ny = n->y + step[1];
      if (nx < 0 || ny < 0 || nx >= map.width || ny >= map.height) continue;
      if (!map.CanEnterCell(nx, ny, nullptr)) continue;
      const int32_t g = n->g + 1;
      if (g > kLimit) continue;
      const int32_t f = g + estimate(nx, ny);
      auto found = byCell.find(key(nx, ny));
      if (found != byCell.end()) {
        Node* known = found->second;
        if (f < known->f) {
          known->parent = n;
          known->g = g;
          known->f = f;
          if (!known->closed) open.push({f, known->order, known});
        }
        continue;
      }
      owned.push_back(std::make_unique<Node>(Node{nx, ny, g, f, order++, false, n}));
      byCell.emplace(key(nx, ny), owned.back().get());
      open.push({f, owned.back()->order, owned.back().get()});
    }
  }
  return -1;
}

int32_t OurSteps(Map& map, const Pair& p) {
  std::unique_ptr<Path> path =
      FindPath(&map, p.fromX, p.fromY, p.toX, p.toY, kLimit, GoalMode::kReachGoal, StepDirections::kEight, nullptr);
  return path != nullptr ? static_cast<int32_t>(path->StepCount()) : -1;
}

void BM_FindPathBesideTextbookAStar(benchmark::State& state) {
  std::vector<Pair> pairs;
  std::unique_ptr<Map> map = WalledMap(&pairs);
  InitPathFinder();
  for (const Pair& p : pairs) {
    if (OurSteps(*map, p) != TextbookSteps(*map, p)) {
      state.SkipWithError("a way's cost differs from the textbook search");
      break;
    }
  }
  benchpair::PairedRatios ratios;
  for (auto _ : state) {
    int64_t sum = 0;
    const double textbook = benchpair::PairedRatios::Time(1, [&] {
      for (const Pair& p : pairs) sum += TextbookSteps(*map, p);
    });
    const double ours = benchpair::PairedRatios::Time(1, [&] {
      for (const Pair& p : pairs) sum += OurSteps(*map, p);
    });
    benchmark::DoNotOptimize(sum);
    ratios.Add(ours, textbook);
  }
  ratios.Report(state, "textbook_over_ours");
  map.reset();
  FreePathFinder();
}
BENCHMARK(BM_FindPathBesideTextbookAStar)->Unit(benchmark::kMillisecond);

}  // namespace
