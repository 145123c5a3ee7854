// Entering a map location of a 128 x 128 map (its file opened from the
// scenario folder, the map read, the player placed, the view set up; left
// again afterwards) beside Map::Read of the same bytes from memory.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "bench/paired_timing.h"
#include "core/data/data_stream.h"
#include "core/data/scenario_paths.h"
#include "core/locations/location.h"
#include "core/locations/map_location.h"
#include "core/records/record_lists.h"
#include "core/rules/character.h"
#include "core/script/retire_list.h"
#include "platform/files/plat_files.h"
#include "presentation/graphics/picture_pool.h"
#include "tests/fixtures/data_stream_fixtures.h"
#include "tests/fixtures/record_builder.h"
#include "tests/fixtures/test_paths.h"
#include "tests/fixtures/world_builder.h"
#include "world/map.h"
#include "world/map_file.h"

namespace {

constexpr int kSide = 128;

// Every cell walkable, in runs of 16; one level without sprites.
std::string FieldMap() {
  kqtest::MapSpec spec = kqtest::FieldMapSpec(kSide, kSide);
  spec.cells.assign(kSide * kSide / 16, kqtest::CellRun{1, "", 15});
  return kqtest::BuildMapBytes(spec);
}

// A map location record with no sounds, keys, layout, exits or events.
std::string FieldLocation() {
  kqtest::LocationSpec spec;
  spec.kind = 10;
  return kqtest::BuildLocationBytes(spec);
}

std::unique_ptr<DataStream> StreamOver(const std::string& bytes) { return kqtest::MemoryStreamOf(bytes); }

void BM_MapLocationEnterBesideMapRead(benchmark::State& state) {
  kqtest::TempDir dir;
  PlatInitFiles();
  SetScenarioFolders(dir.path(), false);
  const std::string bytes = FieldMap();
  kqtest::WriteFileBytes(dir.Join("Maps/Field.zma"), bytes);
  auto record = StreamOver(FieldLocation());
  record->SetPath("Locations/Defs/Field");
  AddLocationFromStream(*record);
  Location* field = FindLocationByName("Field");
  gGamePicturePool = CreatePicturePool(kPicturePoolKindGame);
  gGroundPicturePool = CreatePicturePool(kPicturePoolKindGame);
  SelectPicturePool(gGamePicturePool);
  SetMapLoadingFrame([] { return 0; });
  CreatePlayer();
  gPlayer->SetTilePosition(3, 3);
  benchpair::PairedRatios ratios;
  for (auto _ : state) {
    const double measured = benchpair::PairedRatios::Time(1, [&] {
      benchmark::DoNotOptimize(field->Enter());
      field->Leave();
      DrainRetired();
    });
    const double baseline = benchpair::PairedRatios::Time(1, [&] {
      auto stream = StreamOver(bytes);
      auto map = std::make_unique<Map>(*stream);
      benchmark::DoNotOptimize(map->Read(*stream));
    });
    ratios.Add(measured, baseline);
  }
  ratios.Report(state, "read_per_enter");
  SetCurrentLocation(nullptr);
  DeletePlayer();
  DrainRetired();
  ClearAllRecordLists();
  SetMapLoadingFrame(nullptr);
  DeletePicturePool(gGamePicturePool);
  DeletePicturePool(gGroundPicturePool);
  gGamePicturePool = gGroundPicturePool = nullptr;
  SetScenarioFolders("", true);
}
BENCHMARK(BM_MapLocationEnterBesideMapRead)->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace
