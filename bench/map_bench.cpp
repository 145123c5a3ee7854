// Reading a 256 x 256 map with 2000 sprites (Map::Read from memory, the
// map deleted afterwards), beside a plain walk of the same bytes through a
// DataStream; each read is paired with a walk run just before it, and
// walk_over_read is the median of the pairs' time ratios.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "bench/paired_timing.h"
#include "core/data/data_stream.h"
#include "core/script/retire_list.h"
#include "presentation/graphics/picture_pool.h"
#include "tests/fixtures/data_stream_fixtures.h"
#include "tests/fixtures/world_builder.h"
#include "world/map.h"
#include "world/map_file.h"

namespace {

constexpr int kSide = 256;
constexpr int kSprites = 2000;

// Cells in runs of 16 alternating walkable and not; one level of sprites
// cycling over four stamps; a ground grid of one picture.
std::string BigMap() {
  kqtest::MapSpec spec = kqtest::FieldMapSpec(kSide, kSide);
  spec.stamps = {"tree.png", "rock.png", "wall.png", "door.png"};
  spec.cells.clear();
  for (int i = 0; i < kSide * kSide / 16; ++i) spec.cells.push_back(kqtest::CellRun{static_cast<int16_t>(i % 2), "", 15});
  for (int i = 0; i < kSprites; ++i) {
    spec.levels[0].sprites.push_back(kqtest::SpriteSpec{static_cast<int16_t>((i * 37) % (kSide * 32)),
                                                        static_cast<int16_t>((i * 91) % (kSide * 32)),
                                                        static_cast<int16_t>(i % 4 + 1), ""});
  }
  return kqtest::BuildMapBytes(spec);
}

std::unique_ptr<DataStream> StreamOver(const std::string& bytes) { return kqtest::MemoryStreamOf(bytes); }

PixelBuffer* NoPicture(const std::string&, int* status) {
  *status = -1;
  return nullptr;
}

int32_t NoStop() { return 0; }

// The same bytes read field by field in the map file's order, keeping nothing.
void WalkMapBytes(const std::string& bytes) {
  auto stream = StreamOver(bytes);
  std::string text;
  int64_t sum = 0;
  sum += stream->ReadInt16();
  for (int g = stream->ReadInt16(); g > 0; --g) stream->ReadString(text);
  for (int s = stream->ReadInt16(); s > 0; --s) stream->ReadString(text);
  for (int i = 0; i < 4; ++i) sum += stream->ReadInt16();
  for (int i = 0; i < kSide * kSide / 16; ++i) {
    sum += stream->ReadInt16();
    stream->ReadString(text);
    sum += stream->ReadInt16();
  }
  sum += stream->ReadInt16();
  stream->Skip(8);
  stream->ReadString(text);
  for (int n = stream->ReadInt16(); n > 0; --n) {
    sum += stream->ReadInt16() + stream->ReadInt16() + stream->ReadInt16();
    stream->ReadString(text);
  }
  while (!stream->AtEnd()) sum += stream->ReadInt16();
  benchmark::DoNotOptimize(sum);
}

void BM_MapRead(benchmark::State& state) {
  const std::string bytes = BigMap();
  SetPictureLoader(NoPicture);
  PicturePool* pool = CreatePicturePool(kPicturePoolKindGame);
  SelectPicturePool(pool);
  SetMapLoadingFrame(NoStop);
  benchpair::PairedRatios pairs;
  for (auto _ : state) {
    const double walk = benchpair::PairedRatios::Time(1, [&] { WalkMapBytes(bytes); });
    const double read = benchpair::PairedRatios::Time(1, [&] {
      auto stream = StreamOver(bytes);
      auto map = std::make_unique<Map>(*stream);
      map->BeginLoading();
      const int32_t result = map->Read(*stream);
      benchmark::DoNotOptimize(result);
      map.reset();
      DrainRetired();
    });
    pairs.Add(read, walk);
    state.SetIterationTime(read);
  }
  pairs.Report(state, "walk_over_read");
  SetMapLoadingFrame(nullptr);
  DeletePicturePool(pool);
  SetPictureLoader(nullptr);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_MapRead)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_MapBytesWalk(benchmark::State& state) {
  const std::string bytes = BigMap();
  for (auto _ : state) WalkMapBytes(bytes);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_MapBytesWalk)->Unit(benchmark::kMillisecond);

}  // namespace
