// Entering a map location of a 128 x 128 map (its file opened from the
// scenario folder, the map read, the player placed, the view set up; left
// again afterwards) beside Map::Read of the same bytes from memory.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "bench/paired_timing.h"
#include "core/data/data_stream.h"
#include "core/data/movable_block.h"
#include "core/data/scenario_paths.h"
#include "core/locations/location.h"
#include "core/locations/map_location.h"
#include "core/records/record_lists.h"
#include "core/rules/character.h"
#include "core/script/retire_list.h"
#include "platform/files/plat_files.h"
#include "presentation/graphics/picture_pool.h"
#include "tests/fixtures/test_paths.h"
#include "world/map.h"
#include "world/map_file.h"

namespace {

void Put16(std::string& s, int32_t v) {
  s.push_back(static_cast<char>(v >> 8));
  s.push_back(static_cast<char>(v));
}
void PutText(std::string& s, std::string_view t) {
  s.push_back(static_cast<char>(t.size()));
  s.append(t);
}

constexpr int kSide = 128;

// Cells in runs of 16, one level without sprites, no ground grid.
std::string FieldMap() {
  std::string out;
  Put16(out, 1);
  Put16(out, 1);
  PutText(out, "grass.png");
  Put16(out, 0);
  Put16(out, kSide);
  Put16(out, kSide);
  Put16(out, 32);
  Put16(out, 32);
  for (int i = 0; i < kSide * kSide / 16; ++i) {
    Put16(out, 1);
    PutText(out, "");
    Put16(out, 15);
  }
  Put16(out, 1);
  out.append(8, '\0');
  PutText(out, "objects");
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, kSide);
  Put16(out, kSide);
  Put16(out, 32);
  Put16(out, 32);
  Put16(out, 1);
  Put16(out, -1);
  Put16(out, 0);
  return out;
}

// A map location record with no sounds, keys, layout, exits or events.
std::string FieldLocation() {
  std::string out;
  Put16(out, 10);
  for (int i = 0; i < 4; ++i) Put16(out, 0);
  PutText(out, "");
  for (int i = 0; i < 3; ++i) {
    PutText(out, "");
    Put16(out, 0);
  }
  for (int i = 0; i < 3; ++i) Put16(out, 0);  // global keys, hot keys, layout
  for (int i = 0; i < 6; ++i) PutText(out, "");  // four exits, entry event, extra
  for (int i = 0; i < 3; ++i) Put16(out, 0);  // an empty inline event
  return out;
}

std::unique_ptr<DataStream> StreamOver(const std::string& bytes) {
  auto stream = std::make_unique<DataStream>();
  MovableBlock block(bytes.size());
  std::memcpy(block.Lock(), bytes.data(), bytes.size());
  block.Unlock();
  stream->AttachBlock(block, BlockOwnership::kTake);
  return stream;
}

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
