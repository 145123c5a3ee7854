// One scrolling frame of the sample map with 200 sprites more (the camera
// following the player across the map, Map::Draw, Scene::Render), paired
// with a plain copy of a whole 640 x 480 frame in the same run; the frame's
// share of the 33.333 ms budget is reported too.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "core/data/data_archive.h"
#include "core/data/scenario_paths.h"
#include "core/rules/character.h"
#include "core/saves/player_picture.h"
#include "core/script/retire_list.h"
#include "presentation/graphics/region.h"
#include "presentation/graphics/scene.h"
#include "tests/fixtures/data_stream_fixtures.h"
#include "tests/fixtures/map_world_scope.h"
#include "tests/fixtures/sample_scenario.h"
#include "tests/fixtures/sample_world.h"
#include "world/map.h"
#include "world/map_sprite.h"

#include "bench/paired_timing.h"

namespace {

constexpr int32_t kW = 640;
constexpr int32_t kH = 480;
constexpr double kFrameBudgetSeconds = 1.0 / 30.0;
constexpr int32_t kExtraSprites = 200;

void BM_SampleMapScrollingFrame(benchmark::State& state) {
  kqtest::MapWorldScope world(
      std::make_unique<DataArchive>(kqtest::MemoryStreamOf(kqtest::BuildArchive(kqtest::SampleFolders()).bytes)));
  {
    // The inner block ends before world goes out of scope, so the scene is destroyed while the
    // archive behind the map still stands.
    Scene scene;
    scene.Create(kW, kH, 24, 0);
    CreatePlayer();
    gPlayer->SetTilePosition(kqtest::kForestStartX, kqtest::kForestStartY);
    SetPlayerPictureName("hero");
    std::unique_ptr<Map> map = kqtest::ReadMapFile(GetMapPath("Forest"));
    if (map == nullptr) {
      state.SkipWithError("the sample map does not load");
      DeletePlayer();
      return;
    }
    kqtest::ShowMapWithPlayer(*map, kW, kH);
    // Even i adds a tree and odd i a torch; the strides wrap at the map's pixel size, and the
    // fifth argument cycles through -1, 0 and 1.
    for (int32_t i = 0; i < kExtraSprites; ++i) {
      map->AddSprite(i % 2 == 0 ? "tree.bmp" : "torch.zan", (i * 197) % (kqtest::kForestWidth * 32),
                     (i * 83) % (kqtest::kForestHeight * 32), "", i % 3 - 1, "");
    }
    MapSprite* player = PlayerSprite();
    Region shown;
    // Both buffers, 921600 bytes each, are written here, so first-touch page faults stay out of
    // the timed copies.
    std::vector<uint8_t> from(static_cast<size_t>(kW) * kH * 3, 7), to(from.size());
    benchpair::PairedRatios pairs;
    int32_t x = 320;
    int32_t dx = 6;
    double frameSeconds = 0.0;
    for (auto _ : state) {
      const double frame = benchpair::PairedRatios::Time(1, [&] {
        // The player turns one step past either bound and the next step brings it back: 320 goes
        // to 314, dx becomes 6, then 320 again. As y is 300 + x / 8, the path slopes down one
        // pixel for every eight across.
        x += dx;
        if (x < 320 || x > kqtest::kForestWidth * 32 - 320) dx = -dx;
        player->SetPosition(x, 300 + x / 8);
        for (MapSprite* sprite : map->animatedSprites) sprite->Tick();
        map->ScrollCamera();
        map->Draw();
        scene.Render(&shown);
      });
      // Time gives the seconds of one call, so eight copies steady the figure without scaling it.
      const double copy = benchpair::PairedRatios::Time(8, [&] { std::memcpy(to.data(), from.data(), to.size()); });
      pairs.Add(frame, copy);
      frameSeconds += frame;
      state.SetIterationTime(frame);
    }
    pairs.Report(state, "frame_copy_per_frame");
    // Guards the division when no iteration ran; a mean frame of 3.333 ms would report 0.1.
    if (state.iterations() > 0) {
      state.counters["budget_fraction"] = frameSeconds / static_cast<double>(state.iterations()) / kFrameBudgetSeconds;
    }
    // Reset by hand because the map would otherwise outlive the player and the final drain.
    map.reset();
    DeletePlayer();
    DrainRetired();
  }
}
BENCHMARK(BM_SampleMapScrollingFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
