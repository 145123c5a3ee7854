// One frame of the sample's largest map as the map location runs it, headless:
// Map::Update with 100 non-player characters walking (half wandering around
// their homes, half following the player) and one of them fighting the
// player, then the camera, Map::Draw and Scene::Render. Reported as shares of
// the 33.333 ms frame, the update alone and the whole frame, beside a plain
// copy of a 640 x 480 frame measured in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/frame_baseline.h"
#include "bench/paired_timing.h"
#include "core/data/data_archive.h"
#include "core/data/scenario_paths.h"
#include "core/data/text_utils.h"
#include "core/locations/location.h"
#include "core/records/record_lists.h"
#include "core/rules/character.h"
#include "core/saves/player_picture.h"
#include "core/script/retire_list.h"
#include "platform/runtime/plat_clock.h"
#include "presentation/graphics/pixel_buffer.h"
#include "presentation/graphics/region.h"
#include "presentation/graphics/scene.h"
#include "tests/fixtures/data_stream_fixtures.h"
#include "tests/fixtures/map_world_scope.h"
#include "tests/fixtures/record_builder.h"
#include "tests/fixtures/sample_scenario.h"
#include "world/image_slot.h"
#include "world/map.h"
#include "world/map_sprite.h"
#include "world/path_finder.h"

namespace {

constexpr int32_t kW = benchframe::kWidth;
constexpr int32_t kH = benchframe::kHeight;
constexpr int32_t kWalkers = 100;
constexpr int64_t kFrameStepMs = 33;
// Both fighters keep this much stamina, so the fight lasts the whole run.
constexpr int16_t kFighterStamina = 30000;

int64_t gNow = 1000000;
int64_t Counter() { return gNow; }
uint32_t Tick() { return static_cast<uint32_t>(gNow); }

// A sprite with a small picture of its own, on the centre of a cell.
MapSprite* CellSprite(const Map& map, int32_t x, int32_t y) {
  auto* picture = new PixelBuffer();
  picture->Allocate(16, 16, kPixelFormatOpaque24);
  auto* sprite = new MapSprite;
  sprite->SetImageSlot(new ImageSlot(picture, PictureOwnership::kOwned), SlotOwnership::kOwned);
  sprite->SetPosition(x * map.cellWidth + map.cellWidth / 2, y * map.cellHeight + map.cellHeight / 2);
  return sprite;
}

// The sample's map files, by name without the extension.
std::vector<std::string> SampleMapNames() {
  std::vector<std::string> names;
  for (const kqtest::FolderSpec& folder : kqtest::SampleFolders()) {
    if (folder.name != "maps") continue;
    for (const kqtest::MemberSpec& member : folder.members) names.push_back(member.name.substr(0, member.name.find('.')));
  }
  return names;
}

// The walkable cell nearest the map's centre, row by row outward.
bool CentreCell(const Map& map, int32_t* x, int32_t* y) {
  for (int32_t ring = 0; ring < std::max(map.width, map.height); ++ring) {
    for (int32_t dy = -ring; dy <= ring; ++dy) {
      for (int32_t dx = -ring; dx <= ring; ++dx) {
        const int32_t cx = map.width / 2 + dx;
        const int32_t cy = map.height / 2 + dy;
        if (map.IsCellWalkable(cx, cy)) {
          *x = cx;
          *y = cy;
          return true;
        }
      }
    }
  }
  return false;
}

struct SampleWorld {
  kqtest::MapWorldScope scope{
      std::make_unique<DataArchive>(kqtest::MemoryStreamOf(kqtest::BuildArchive(kqtest::SampleFolders()).bytes))};
  std::unique_ptr<Scene> scene;
  std::unique_ptr<Map> map;
  Character* foe = nullptr;
  bool ready = false;

  SampleWorld() {
    const PlatClockSources sources = {Counter, 1000, Tick};
    PlatSetClockSources(&sources);
    SeedRandom(7);
    InitPathFinder();
    auto place = kqtest::MemoryStreamOf(kqtest::BuildLocationBytes(kqtest::LocationSpec{}));
    place->SetPath("Locations/Defs/Bench Field");
    AddLocationFromStream(*place);
    SetCurrentLocation(FindLocationByName("Bench Field"));
    scene = std::make_unique<Scene>();
    scene->Create(kW, kH, 24, 0);
    CreatePlayer();
    SetPlayerPictureName("hero");

    // The largest of the sample's maps.
    for (const std::string& name : SampleMapNames()) {
      std::unique_ptr<Map> read = kqtest::ReadMapFile(GetMapPath(name));
      if (read == nullptr) continue;
      if (map == nullptr || int64_t{read->width} * read->height > int64_t{map->width} * map->height) {
        map = std::move(read);
      }
    }
    int32_t px = 0;
    int32_t py = 0;
    if (map == nullptr || !CentreCell(*map, &px, &py)) return;
    gCurrentMap = map.get();
    gPlayer->SetTilePosition(px, py);
    gPlayer->baseMaxStamina = kFighterStamina;
    gPlayer->RecomputeValues();
    gPlayer->stamina = kFighterStamina;
    kqtest::ShowMapWithPlayer(*map, kW, kH);

    for (int32_t i = 0; i <= kWalkers; ++i) {
      // The last one is the foe, within its engage range of the player.
      const bool isFoe = i == kWalkers;
      int32_t x = 0;
      int32_t y = 0;
      int32_t tries = 0;
      do {
        x = isFoe ? px + RandomInRange(-3, 3) : RandomInRange(1, map->width - 1);
        y = isFoe ? py + RandomInRange(-3, 3) : RandomInRange(1, map->height - 1);
      } while ((!map->IsCellWalkable(x, y) || (x == px && y == py)) && ++tries < 10000);
      auto* c = new Character();
      c->tileX = x;
      c->tileY = y;
      c->SetHomeTile(x, y);
      c->side = -1;
      c->baseMaxStamina = isFoe ? kFighterStamina : 10;
      c->baseEngageRange = isFoe ? 6 : -1;
      c->RecomputeValues();
      c->stamina = c->baseMaxStamina;
      c->speed = 4;
      c->behaviour = i % 2 == 0 ? 0 : 1;
      c->wanderRadius = 6;
      c->actionInterval = 400 + 10 * (i % 20);
      c->sprite = CellSprite(*map, x, y);
      map->characters.push_back(c);
      map->characterSprites.push_back(c->sprite);
      if (isFoe) foe = c;
    }
    ready = true;
  }
  ~SampleWorld() {
    map.reset();
    DeletePlayer();
    DrainRetired();
    scene.reset();
    SetCurrentLocation(nullptr);
    ClearAllRecordLists();
    FreePathFinder();
    PlatSetClockSources(nullptr);
  }
};

void BM_SampleMapFrameWithHundredWalkersAndAFight(benchmark::State& state) {
  SampleWorld world;
  if (!world.ready) {
    state.SkipWithError("the sample has no map to walk on");
    return;
  }
  Map& map = *world.map;
  Region shown;
  std::vector<uint8_t> from(static_cast<size_t>(kW) * kH * 3, 7), to(from.size());
  benchpair::PairedRatios pairs;
  double updateSeconds = 0.0;
  double frameSeconds = 0.0;
  int64_t fightFrames = 0;
  for (auto _ : state) {
    gNow += kFrameStepMs;
    // The fight goes on: neither side runs out of stamina.
    gPlayer->stamina = kFighterStamina;
    world.foe->stamina = kFighterStamina;
    double update = 0.0;
    const double frame = benchpair::PairedRatios::Time(1, [&] {
      update = benchpair::PairedRatios::Time(1, [&] { map.Update(); });
      map.ScrollCamera();
      map.Draw();
      world.scene->Render(&shown);
    });
    const double copy = benchpair::PairedRatios::Time(1, [&] { std::memcpy(to.data(), from.data(), to.size()); });
    pairs.Add(frame, copy);
    updateSeconds += update;
    frameSeconds += frame;
    if (!map.encounter.empty()) ++fightFrames;
    DrainRetired();
  }
  pairs.Report(state, "frame_copy_per_frame");
  const auto frames = static_cast<double>(state.iterations());
  const double budget = benchframe::kBudgetMs / 1000.0;
  state.counters["update_budget_fraction"] = updateSeconds / frames / budget;
  state.counters["frame_budget_fraction"] = frameSeconds / frames / budget;
  state.counters["frames_fighting"] = static_cast<double>(fightFrames) / frames;
  state.counters["map_cells"] = static_cast<double>(map.width) * map.height;
}
BENCHMARK(BM_SampleMapFrameWithHundredWalkersAndAFight)->Unit(benchmark::kMicrosecond)->Iterations(3000);

}  // namespace
