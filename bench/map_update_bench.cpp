// One frame of the map's logic (Map::Update) on a 256 x 256 map with 100
// non-player characters, half wandering around their homes and half
// following the player, headless: its share of the 33.333 ms frame, beside
// the same frames' sprite ticks alone as the baseline.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/data/text_utils.h"
#include "core/locations/location.h"
#include "core/records/record_lists.h"
#include "core/rules/character.h"
#include "core/script/retire_list.h"
#include "platform/runtime/plat_clock.h"
#include "presentation/graphics/pixel_buffer.h"
#include "tests/fixtures/data_stream_fixtures.h"
#include "tests/fixtures/grid_map.h"
#include "tests/fixtures/record_builder.h"
#include "world/image_slot.h"
#include "world/map.h"
#include "world/map_sprite.h"
#include "world/path_finder.h"

namespace {

constexpr int32_t kSide = 256;
constexpr int32_t kCharacters = 100;
constexpr double kFrameMs = 1000.0 / 30.0;
constexpr int64_t kFrameStepMs = 33;

// Simulated time in milliseconds, which stands still except where a benchmark loop adds
// kFrameStepMs. It is never reset, so a second benchmark in the same run starts from the time the
// first one reached.
int64_t gNow = 1000000;
int64_t Counter() { return gNow; }
uint32_t Tick() { return static_cast<uint32_t>(gNow); }

// A sprite with a small picture of its own, on the centre of a cell.
MapSprite* CellSprite(int32_t x, int32_t y) {
  // The slot is created as owner of the picture and the sprite as owner of the slot, so neither is
  // freed here. Cells are 32 pixels wide: cell 3 puts the centre at 3 * 32 + 16 = 112.
  auto* picture = new PixelBuffer();
  picture->Allocate(16, 16, kPixelFormatOpaque24);
  auto* sprite = new MapSprite;
  sprite->SetImageSlot(new ImageSlot(picture, PictureOwnership::kOwned), SlotOwnership::kOwned);
  sprite->SetPosition(x * 32 + 16, y * 32 + 16);
  return sprite;
}

struct World {
  World() {
    const PlatClockSources sources = {Counter, 1000, Tick};
    PlatSetClockSources(&sources);
    // The fixed seed comes before the first random draw, so each World gets the same walls and
    // starting cells and the two benchmarks stay comparable.
    SeedRandom(7);
    InitPathFinder();
    kqtest::LocationSpec spec;
    auto stream = kqtest::MemoryStreamOf(kqtest::BuildLocationBytes(spec));
    stream->SetPath("Locations/Defs/Field");
    AddLocationFromStream(*stream);
    SetCurrentLocation(FindLocationByName("Field"));

    // Walls in short seeded runs, one cell in 16 or so.
    std::vector<std::string> rows(kSide, std::string(kSide, '.'));
    // 256 * 256 / 64 = 1024 runs of 4 cells make at most 4096 walls, fewer where runs overlap. The
    // x limit leaves room for the whole run: 250 + 3 = 253 is still inside the row.
    for (int32_t i = 0; i < kSide * kSide / 64; ++i) {
      const int32_t x = RandomInRange(2, kSide - 6);
      const int32_t y = RandomInRange(2, kSide - 3);
      for (int32_t k = 0; k < 4; ++k) rows[static_cast<size_t>(y)][static_cast<size_t>(x + k)] = '#';
    }
    map = kqtest::MakeGridMap(rows);
    map->viewRect = IntRect{0, 0, 640, 480};

    CreatePlayer();
    gPlayer->tileX = gPlayer->tileY = kSide / 2;
    rows[kSide / 2][kSide / 2] = '.';
    // A random run may have walled the player's cell, 128, 128, so it is opened in the map already
    // built.
    map->SetCellWalkable(kSide / 2, kSide / 2, 1);
    gPlayer->sprite = CellSprite(gPlayer->tileX, gPlayer->tileY);
    gPlayer->stamina = gPlayer->maxStamina = 50;

    for (int32_t i = 0; i < kCharacters; ++i) {
      auto* c = new Character();
      int32_t x = 0;
      int32_t y = 0;
      // Draws again until the cell is walkable. Characters may share a cell.
      do {
        x = RandomInRange(8, kSide - 8);
        y = RandomInRange(8, kSide - 8);
      } while (!map->IsCellWalkable(x, y));
      c->tileX = x;
      c->tileY = y;
      c->SetHomeTile(x, y);
      c->side = -1;
      c->baseMaxStamina = 10;
      // Nobody starts an encounter.
      c->baseEngageRange = -1;
      c->RecomputeValues();
      c->stamina = 10;
      c->speed = 4;
      c->behaviour = i % 2 == 0 ? 0 : 1;
      c->wanderRadius = 6;
      // Intervals run from 400 to 590 in steps of 10 and repeat after 20 characters, so five share
      // each value.
      c->actionInterval = 400 + 10 * (i % 20);
      c->sprite = CellSprite(x, y);
      map->characters.push_back(c);
      map->characterSprites.push_back(c->sprite);
    }
  }
  ~World() {
    // The map goes first, while the player, the location and the path finder it was set up with
    // still exist.
    map.reset();
    DeletePlayer();
    DrainRetired();
    SetCurrentLocation(nullptr);
    ClearAllRecordLists();
    FreePathFinder();
    PlatSetClockSources(nullptr);
  }
  std::unique_ptr<Map> map;
};

void BM_MapUpdate(benchmark::State& state) {
  World world;
  Map& map = *world.map;
  double total = 0.0;
  int64_t frames = 0;
  for (auto _ : state) {
    gNow += kFrameStepMs;
    const auto start = std::chrono::steady_clock::now();
    map.Update();
    // Only Update counts towards update_ms; draining the retired objects falls outside this sum.
    total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    ++frames;
    DrainRetired();
  }
  const double perFrame = frames > 0 ? total / static_cast<double>(frames) : 0.0;
  state.counters["update_ms"] = perFrame;
  // For example, 3.333 ms per frame gives 0.1, a tenth of the frame.
  state.counters["budget_fraction"] = perFrame / kFrameMs;
}
BENCHMARK(BM_MapUpdate)->Unit(benchmark::kMicrosecond)->Iterations(3000);

// The baseline: the same map's sprite ticks and nothing else.
void BM_MapSpriteTicksOnly(benchmark::State& state) {
  World world;
  Map& map = *world.map;
  for (auto _ : state) {
    gNow += kFrameStepMs;
    map.TickCharacterSprites();
  }
}
// The same 3000 steps as BM_MapUpdate, 99 s of simulated time.
BENCHMARK(BM_MapSpriteTicksOnly)->Unit(benchmark::kMicrosecond)->Iterations(3000);

}  // namespace
