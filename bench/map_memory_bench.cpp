// What a map of 1024 x 1024 cells holds in memory once read: one whose
// single run of cells names a one-action event, beside the same map whose
// run names none. Each iteration reads both from memory and measures the
// heap bytes in use while each map lives (glibc's allocator statistics);
// event_over_plain is the ratio of the two, held_event_mb and held_plain_mb
// the megabytes.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdint>
#include <memory>
#include <string>

#include "core/data/data_stream.h"
#include "core/data/scenario_paths.h"
#include "core/script/retire_list.h"
#include "platform/files/plat_files.h"
#include "presentation/graphics/picture_pool.h"
#include "tests/fixtures/data_stream_fixtures.h"
#include "tests/fixtures/event_builder.h"
#include "tests/fixtures/test_paths.h"
#include "tests/fixtures/world_builder.h"
#include "world/map.h"
#include "world/map_file.h"

namespace {

constexpr int16_t kSide = 1024;

std::string RunMap(const std::string& eventName) {
  kqtest::MapSpec spec = kqtest::FieldMapSpec(kSide, kSide);
  spec.cells = {kqtest::CellRun{1, eventName, -1}};
  return kqtest::BuildMapBytes(spec);
}

PixelBuffer* NoPicture(const std::string&, int* status) {
  *status = -1;
  return nullptr;
}

size_t HeapInUse() { return mallinfo2().uordblks; }

// The heap bytes the read map holds, the map still alive when measured.
double HeldByMap(const std::string& bytes) {
  const size_t before = HeapInUse();
  auto stream = kqtest::MemoryStreamOf(bytes);
  auto map = std::make_unique<Map>(*stream);
  map->BeginLoading();
  benchmark::DoNotOptimize(map->Read(*stream));
  const size_t held = HeapInUse() - before;
  map.reset();
  DrainRetired();
  return static_cast<double>(held);
}

void BM_MapRunEventMemoryBesidePlainMap(benchmark::State& state) {
  kqtest::TempDir dir;
  PlatInitFiles();
  SetScenarioFolders(dir.path(), false);
  kqtest::WriteFileBytes(dir.Join("Events/Defs/Count.zet"),
                         kqtest::BuildEventBytes(kqtest::EventSpec({kqtest::ChangeGlobalAction("steps", 2, "1")})));
  SetPictureLoader(NoPicture);
  PicturePool* pool = CreatePicturePool(kPicturePoolKindGame);
  gGamePicturePool = pool;
  gGroundPicturePool = CreatePicturePool(kPicturePoolKindGame);
  SelectPicturePool(pool);
  SetMapLoadingFrame([] { return 0; });
  const std::string plain = RunMap("");
  const std::string withEvent = RunMap("Count");
  double plainBytes = 0;
  double eventBytes = 0;
  for (auto _ : state) {
    plainBytes = HeldByMap(plain);
    eventBytes = HeldByMap(withEvent);
  }
  state.counters["held_plain_mb"] = plainBytes / (1024.0 * 1024.0);
  state.counters["held_event_mb"] = eventBytes / (1024.0 * 1024.0);
  state.counters["event_over_plain"] = plainBytes > 0 ? eventBytes / plainBytes : 0.0;
  SetMapLoadingFrame(nullptr);
  DeletePicturePool(gGroundPicturePool);
  DeletePicturePool(pool);
  gGamePicturePool = gGroundPicturePool = nullptr;
  SetPictureLoader(nullptr);
  SetScenarioFolders("", true);
}
BENCHMARK(BM_MapRunEventMemoryBesidePlainMap)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
