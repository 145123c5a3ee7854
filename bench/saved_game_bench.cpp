// Writing and opening a saved game, each beside zlib's own compress or
// uncompress of the same image: the sample's game (a new game begun from its
// title, as the player begins it) and a large game (1000 carried items, 200
// explored areas of 128 x 128 cells).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/paired_timing.h"
#include "core/app/game_state.h"
#include "core/app/settings.h"
#include "core/data/data_stream.h"
#include "core/data/scenario_paths.h"
#include "core/locations/location.h"
#include "core/locations/location_return.h"
#include "core/records/item.h"
#include "core/records/record_lists.h"
#include "core/rules/character.h"
#include "core/saves/player_picture.h"
#include "core/saves/saved_game.h"
#include "core/saves/staged_game.h"
#include "core/script/global_variables.h"
#include "core/script/retire_list.h"
#include "platform/files/plat_files.h"
#include "tests/fixtures/data_stream_fixtures.h"
#include "tests/fixtures/engine_harness.h"
#include "tests/fixtures/record_builder.h"
#include "tests/fixtures/sample_course.h"
#include "tests/fixtures/test_paths.h"
#include "world/explored_area.h"

namespace {

// The version-12 image of the game in progress.
std::string SavedImage() {
  DataStream image;
  MovableBlock block(512);
  image.AttachBlock(block, BlockOwnership::kTake);
  if (WriteSavedImageV12(image) != 0) return {};
  // The block may be larger than what was written: the image ends where
  // the writing stopped.
  const uint32_t length = image.GetPosition();
  MovableBlock* written = image.GetBlock();
  if (written == nullptr || written->GetSize() < length) return {};
  return std::string(static_cast<const char*>(written->Lock()), length);
}

struct LargeGame {
  kqtest::TempDir dir;
  std::string path;
  std::string image;  // the version-12 image of the game
};

LargeGame& Game() {
  static LargeGame* game = [] {
    auto* g = new LargeGame();
    PlatInitFiles();
    SetScenarioFolders(g->dir.path(), false);
    SetScenarioId("bench");
    SetDefaultPlayerPictureName("hero");
    kqtest::WriteFileBytes(g->dir.Join("Pictures/hero"), "x");
    kqtest::ItemSpec gem;
    gem.type = 7;
    auto item = kqtest::MemoryStreamOf(kqtest::BuildItemBytes(gem));
    item->SetPath("Items/Gem");
    AddItemFromStream(*item);
    auto town = kqtest::MemoryStreamOf(kqtest::BuildLocationBytes(kqtest::LocationSpec{}));
    town->SetPath("Locations/Defs/Town");
    AddLocationFromStream(*town);
    gGameState |= kGameRunning;
    CreatePlayer();
    gPlayer->SetName("Bench");
    SetPlayerPictureName("hero");
    for (int i = 0; i < 1000; ++i) gPlayer->AddItemCopy(FindItemByName("Gem"))->charges = static_cast<int16_t>(i);
    for (int i = 0; i < 200; ++i) {
      ExploredArea* area = GetExploredArea("map" + std::to_string(i), 128, 128);
      area->Reveal(i % 128, (i * 7) % 128, 128, 128);
      area->MarkItemTaken(i);
    }
    SetCurrentLocation(FindLocationByName("Town"));
    SetGameInProgress(true);
    g->path = g->dir.Join("large.qeb");
    g->image = SavedImage();
    return g;
  }();
  return *game;
}

// The sample's own game: the sample started headless as the player starts
// it, a new game begun from its title as the sample's course begins it, so
// the player, the records, the places and the globals are the sample's.
struct SampleGame {
  kqtest::EngineHarness harness;
  std::string path;
  std::string image;  // the version-12 image of the game
  bool ready = false;

  SampleGame() {
    harness.WriteSample();
    if (harness.Start() != 0) return;
    harness.RunFrames(2);
    kqtest::StartNewSampleGame(harness);
    if (!IsGameInProgress() || gPlayer == nullptr) return;
    path = harness.Folder() + "/sample.qeb";
    image = SavedImage();
    ready = !image.empty();
  }
  ~SampleGame() { harness.Finish(); }
};

std::string Compressed(const std::string& image) {
  uLongf size = compressBound(static_cast<uLong>(image.size()));
  std::string out(size, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(image.data()),
           static_cast<uLong>(image.size()));
  out.resize(size);
  return out;
}

// Times writing the game to path, each write beside compress of its image.
void TimeWritesBesideCompress(benchmark::State& state, const std::string& path, const std::string& image) {
  benchpair::PairedRatios ratios;
  for (auto _ : state) {
    const double measured = benchpair::PairedRatios::Time(1, [&] {
      DataStream stream(path);
      benchmark::DoNotOptimize(WriteSavedGame(stream));
    });
    const double baseline = benchpair::PairedRatios::Time(1, [&] { benchmark::DoNotOptimize(Compressed(image)); });
    ratios.Add(measured, baseline);
  }
  ratios.Report(state, "compress_per_write");
  state.counters["image_bytes"] = static_cast<double>(image.size());
}

// Saves the game to path once, then times opening it, each open (with what
// settle puts back afterwards) beside uncompress of the compressed image.
template <typename Settle>
void TimeOpensBesideUncompress(benchmark::State& state, const std::string& path, const std::string& image,
                               Settle settle) {
  {
    DataStream stream(path);
    WriteSavedGame(stream);
  }
  const std::string packed = Compressed(image);
  std::vector<uint8_t> out(image.size());
  benchpair::PairedRatios ratios;
  for (auto _ : state) {
    const double measured = benchpair::PairedRatios::Time(1, [&] {
      DataStream stream(path);
      benchmark::DoNotOptimize(OpenSavedGame(stream));
      settle();
      DrainRetired();
    });
    const double baseline = benchpair::PairedRatios::Time(1, [&] {
      uLongf size = static_cast<uLongf>(out.size());
      benchmark::DoNotOptimize(uncompress(out.data(), &size, reinterpret_cast<const Bytef*>(packed.data()),
                                          static_cast<uLong>(packed.size())));
    });
    ratios.Add(measured, baseline);
  }
  ratios.Report(state, "uncompress_per_open");
  state.counters["image_bytes"] = static_cast<double>(image.size());
}

void BM_WriteSavedGameBesideCompress(benchmark::State& state) {
  LargeGame& g = Game();
  TimeWritesBesideCompress(state, g.path, g.image);
}
BENCHMARK(BM_WriteSavedGameBesideCompress)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_OpenSavedGameBesideUncompress(benchmark::State& state) {
  LargeGame& g = Game();
  TimeOpensBesideUncompress(state, g.path, g.image, [] { SetCurrentLocation(FindLocationByName("Town")); });
}
BENCHMARK(BM_OpenSavedGameBesideUncompress)->Unit(benchmark::kMillisecond)->Iterations(20);

// A long journal (800 entries of 65,535 bytes: a 50 MB image) written into
// the memory stream of a save, beside writing the same bytes to a file. The
// memory stream's room doubles as it grows, so the image costs about what
// its bytes cost to write out.
void BM_LongJournalImageBesideFileWrite(benchmark::State& state) {
  LargeGame& g = Game();
  std::vector<std::string> kept = gPlayer->entryList;
  gPlayer->entryList.clear();
  for (int i = 0; i < 800; ++i) gPlayer->entryList.emplace_back(65535, static_cast<char>('a' + i % 26));
  const std::string image = SavedImage();
  const std::string path = g.dir.Join("journal.bytes");
  benchpair::PairedRatios ratios;
  for (auto _ : state) {
    const double measured = benchpair::PairedRatios::Time(1, [&] {
      DataStream stream;
      MovableBlock block(512);  // the first block of a save
      stream.AttachBlock(block, BlockOwnership::kTake);
      benchmark::DoNotOptimize(WriteSavedImageV12(stream));
    });
    const double baseline =
        benchpair::PairedRatios::Time(1, [&] { benchmark::DoNotOptimize(kqtest::WriteFileBytes(path, image)); });
    ratios.Add(measured, baseline);
  }
  ratios.Report(state, "file_write_per_image");
  state.counters["image_bytes"] = static_cast<double>(image.size());
  gPlayer->entryList = std::move(kept);
}
BENCHMARK(BM_LongJournalImageBesideFileWrite)->Unit(benchmark::kMillisecond)->Iterations(5);

// The sample's game last: its run starts and shuts down the whole engine.
void BM_WriteSampleSavedGameBesideCompress(benchmark::State& state) {
  SampleGame g;
  if (!g.ready) {
    state.SkipWithError("the sample's new game did not begin");
    return;
  }
  TimeWritesBesideCompress(state, g.path, g.image);
}
BENCHMARK(BM_WriteSampleSavedGameBesideCompress)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_OpenSampleSavedGameBesideUncompress(benchmark::State& state) {
  SampleGame g;
  if (!g.ready) {
    state.SkipWithError("the sample's new game did not begin");
    return;
  }
  TimeOpensBesideUncompress(state, g.path, g.image, [] {});
}
BENCHMARK(BM_OpenSampleSavedGameBesideUncompress)->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace

