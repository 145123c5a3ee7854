// Reading a 256 x 256 map with 2000 sprites (Map::Read from memory, the
// map deleted afterwards), beside a plain walk of the same bytes through a
// DataStream.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "core/data/data_stream.h"
#include "core/data/movable_block.h"
#include "core/script/retire_list.h"
#include "presentation/graphics/picture_pool.h"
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

constexpr int kSide = 256;
constexpr int kSprites = 2000;

// Cells in runs of 16 alternating walkable and not; one level of sprites
// cycling over four stamps; a ground grid of one picture.
std::string BigMap() {
  std::string out;
  Put16(out, 1);
  Put16(out, 1);
  PutText(out, "grass.png");
  Put16(out, 4);
  for (const char* stamp : {"tree.png", "rock.png", "wall.png", "door.png"}) PutText(out, stamp);
  Put16(out, kSide);
  Put16(out, kSide);
  Put16(out, 32);
  Put16(out, 32);
  for (int i = 0; i < kSide * kSide / 16; ++i) {
    Put16(out, i % 2);
    PutText(out, "");
    Put16(out, 15);
  }
  Put16(out, 1);
  out.append(8, '\0');
  PutText(out, "objects");
  Put16(out, kSprites);
  for (int i = 0; i < kSprites; ++i) {
    Put16(out, (i * 37) % (kSide * 32));
    Put16(out, (i * 91) % (kSide * 32));
    Put16(out, i % 4 + 1);
    PutText(out, "");
  }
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

std::unique_ptr<DataStream> StreamOver(const std::string& bytes) {
  auto stream = std::make_unique<DataStream>();
  MovableBlock block(bytes.size());
  std::memcpy(block.Lock(), bytes.data(), bytes.size());
  block.Unlock();
  stream->AttachBlock(block, BlockOwnership::kTake);
  return stream;
}

PixelBuffer* NoPicture(const std::string&, int* status) {
  *status = -1;
  return nullptr;
}

int32_t NoStop() { return 0; }

void BM_MapRead(benchmark::State& state) {
  const std::string bytes = BigMap();
  SetPictureLoader(NoPicture);
  PicturePool* pool = CreatePicturePool(kPicturePoolKindGame);
  SelectPicturePool(pool);
  SetMapLoadingFrame(NoStop);
  for (auto _ : state) {
    auto stream = StreamOver(bytes);
    auto map = std::make_unique<Map>(*stream);
    map->BeginLoading();
    const int32_t result = map->Read(*stream);
    benchmark::DoNotOptimize(result);
    map.reset();
    DrainRetired();
  }
  SetMapLoadingFrame(nullptr);
  DeletePicturePool(pool);
  SetPictureLoader(nullptr);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_MapRead)->Unit(benchmark::kMillisecond);

// The same bytes read field by field in the map file's order, keeping nothing.
void BM_MapBytesWalk(benchmark::State& state) {
  const std::string bytes = BigMap();
  for (auto _ : state) {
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
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_MapBytesWalk)->Unit(benchmark::kMillisecond);

}  // namespace
