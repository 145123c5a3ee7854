// Start-up to the first frame (StartEngine and the first main-loop pass,
// headless, in the main thread's CPU time) of the sample scenario with 1000, 2000 and 5000 records more of
// mixed kinds and 200 events, beside the sample alone: the cost per added
// record at each size (equal figures mean the cost grows linearly), and the
// 5000-record start beside reading the same archive's bytes through a
// DataStream alone (also as the median of each iteration's paired ratio);
// and the record files' reading alone at the same sizes.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/paired_timing.h"
#include "core/app/game_entry.h"
#include "core/app/game_state.h"
#include "core/app/main_loop.h"
#include "core/app/scenario_files.h"
#include "core/data/data_archive.h"
#include "core/data/data_files.h"
#include "core/data/data_stream.h"
#include "core/records/item.h"
#include "core/records/record_lists.h"
#include "platform/files/plat_files.h"
#include "tests/fixtures/config_builder.h"
#include "tests/fixtures/data_stream_fixtures.h"
#include "tests/fixtures/event_builder.h"
#include "tests/fixtures/record_builder.h"
#include "tests/fixtures/sample_records.h"
#include "tests/fixtures/sample_scenario.h"
#include "tests/fixtures/test_paths.h"

namespace {

constexpr std::array<int32_t, 4> kRecordCounts = {0, 1000, 2000, 5000};
constexpr int32_t kEvents = 200;

// Records of every kind in a fixed mix (per 20: 6 items, 5 spells, 3 NPC
// definitions, 3 locations, one race, one class, one skill table), plus the
// events when any record is asked for.
kqtest::RecordSet ExtraRecords(int32_t count) {
  kqtest::RecordSet set;
  for (int32_t i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    switch (i % 20) {
      case 0: case 1: case 2: case 3: case 4: case 5: {
        kqtest::ItemSpec item;
        item.type = static_cast<int16_t>(1 + i % 9);
        item.triggers.assign(static_cast<size_t>(Item::GetTriggerCount(item.type)), kqtest::EmptyTrigger());
        item.description = "Bench item number " + n;
        set.items.emplace_back("benchitem" + n, item);
        break;
      }
      case 6: case 7: case 8: case 9: case 10: {
        kqtest::SpellSpec spell;
        spell.description = "Bench spell number " + n;
        spell.events.resize(2);
        set.spells.emplace_back("benchspell" + n, spell);
        break;
      }
      case 11: case 12: case 13: {
        kqtest::NpcSpec npc;
        npc.items = {"benchitem0", "benchitem1"};
        set.npcs.emplace_back("benchnpc" + n, npc);
        break;
      }
      case 14: case 15: case 16: {
        kqtest::LocationSpec location;
        location.kind = static_cast<int16_t>(i % 2 == 0 ? 0 : 10);
        set.locations.emplace_back("benchplace" + n, location);
        break;
      }
      case 17:
        set.races.emplace_back("benchrace" + n, kqtest::RaceSpec{"Bench race " + n, {}});
        break;
      case 18: {
        kqtest::ClassSpec spec;
        spec.description = "Bench class " + n;
        set.classes.emplace_back("benchclass" + n, spec);
        break;
      }
      default:
        set.skillTables.emplace_back("benchtable" + n, kqtest::SkillTableSpec{});
        break;
    }
  }
  if (count > 0) {
    for (int32_t i = 0; i < kEvents; ++i) {
      const std::string n = std::to_string(i);
      set.events.push_back(
          {"benchevent" + n, kqtest::EventSpec({kqtest::ChangeGlobalAction("bench" + n, 1, "1"), kqtest::EndAction()})});
    }
  }
  return set;
}

// The sample's folders with the extra records' members added to the folders
// of their kinds.
std::vector<kqtest::FolderSpec> EnlargedSample(int32_t count) {
  std::vector<kqtest::FolderSpec> folders = kqtest::SampleFolders();
  for (kqtest::FolderSpec& extra : kqtest::RecordFolders(ExtraRecords(count))) {
    auto same = std::find_if(folders.begin(), folders.end(),
                             [&](const kqtest::FolderSpec& f) { return f.name == extra.name; });
    if (same == folders.end()) {
      folders.push_back(std::move(extra));
    } else {
      for (kqtest::MemberSpec& member : extra.members) same->members.push_back(std::move(member));
    }
  }
  return folders;
}

// One scenario folder: the archive, the sample's plugin and media, "kq.cfg".
struct ScenarioFolder {
  kqtest::TempDir dir;
  std::string archive;
  bool written = false;

  explicit ScenarioFolder(int32_t count) : archive(dir.Join("Data/Data001.dat")) {
    written = kqtest::WriteArchive(archive, EnlargedSample(count)) &&
              kqtest::WritePlugin(dir.Join("Plugins"), kqtest::SamplePlugin()) &&
              kqtest::WriteSampleMedia(dir.path()) &&
              kqtest::WriteFileBytes(dir.Join("kq.cfg"), kqtest::BuildStartupConfigBytes("-f -p" + archive + "\n"));
  }
};

// The main thread's CPU time: start-up reads the scenario on it, and on a
// loaded machine the wall clock mostly counts other processes' turns.
double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The main thread's seconds from the start-up's beginning to the end of the
// first frame, or a negative value when the scenario does not start. Shutting down is not
// counted.
double StartToFirstFrame(const ScenarioFolder& folder) {
  const double start = ThreadSeconds();
  if (StartEngine(GameStart{folder.dir.path() + "/"}) != 0) return -1.0;
  BeginMainLoop();
  MainLoopPass();
  const double seconds = ThreadSeconds() - start;
  EndMainLoop();
  gExitCode = 0;
  FinishEngine();
  return seconds;
}

// The archive's bytes read through a DataStream; negative when it fails.
double TimeRead(const ScenarioFolder& folder) {
  const double start = ThreadSeconds();
  DataStream stream(DataStream::InFolder{}, folder.dir.path() + "/", "Data/Data001.dat");
  if (stream.Open(kStreamModeRead) != 0) return -1.0;
  std::vector<uint8_t> bytes(stream.GetLength());
  const int32_t error = stream.ReadBytes(bytes);
  stream.Close();
  benchmark::DoNotOptimize(bytes.data());
  const double seconds = ThreadSeconds() - start;
  return error == 0 && !bytes.empty() ? seconds : -1.0;
}

// The baseline: the archive's bytes read through a DataStream and nothing
// else (the file layer, which shutdown closed, is started untimed).
double ReadThroughDataStream(const ScenarioFolder& folder) {
  if (PlatInitFiles() != kPlatErrNone) return -1.0;
  const double seconds = TimeRead(folder);
  PlatShutdownFiles();
  return seconds;
}

void BM_StartUpGrowingWithRecords(benchmark::State& state) {
  // The player's preferences go into a folder of the run's own.
  kqtest::TempDir home;
  setenv("XDG_CONFIG_HOME", home.Join("config").c_str(), 1);
  setenv("XDG_DATA_HOME", home.Join("data").c_str(), 1);
  std::vector<std::unique_ptr<ScenarioFolder>> folders;
  for (const int32_t count : kRecordCounts) {
    folders.push_back(std::make_unique<ScenarioFolder>(count));
    if (!folders.back()->written) {
      state.SkipWithError("the scenario could not be written");
      return;
    }
  }
  std::array<std::vector<double>, kRecordCounts.size()> starts;
  std::vector<double> reads;
  // Each iteration's 5000-record start paired with the read that follows it.
  benchpair::PairedRatios pairs;
  for (auto _ : state) {
    for (size_t i = 0; i < kRecordCounts.size(); ++i) {
      const double seconds = StartToFirstFrame(*folders[i]);
      if (seconds < 0.0) {
        state.SkipWithError("the scenario does not start");
        return;
      }
      starts[i].push_back(seconds);
    }
    const double read = ReadThroughDataStream(*folders.back());
    if (read <= 0.0) {
      state.SkipWithError("the archive cannot be read through a DataStream");
      return;
    }
    reads.push_back(read);
    pairs.Add(starts.back().back(), read);
  }
  pairs.Report(state, "read_over_start_5000");
  // The fastest of the runs: what a start costs when nothing else takes the
  // core or its caches; the slower runs differ by more than the records cost.
  const auto fastest = [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); };
  const double alone = fastest(starts[0]);
  state.counters["start_ms_sample_alone"] = alone * 1e3;
  std::array<double, kRecordCounts.size()> perRecord{};
  for (size_t i = 1; i < kRecordCounts.size(); ++i) {
    const std::string n = std::to_string(kRecordCounts[i]);
    state.counters["start_ms_" + n] = fastest(starts[i]) * 1e3;
    perRecord[i] = (fastest(starts[i]) - alone) / kRecordCounts[i];
    state.counters["us_per_added_record_" + n] = perRecord[i] * 1e6;
  }
  // About 1 when the cost grows linearly; above 1: the last records cost
  // more each than the first ones.
  if (perRecord[1] > 0.0) state.counters["per_record_5000_over_1000"] = perRecord.back() / perRecord[1];
  if (perRecord[2] > 0.0) state.counters["per_record_5000_over_2000"] = perRecord.back() / perRecord[2];
  state.counters["read_ms_5000"] = fastest(reads) * 1e3;
  state.counters["start_over_read_5000"] = fastest(starts.back()) / fastest(reads);
}
BENCHMARK(BM_StartUpGrowingWithRecords)->Unit(benchmark::kMillisecond)->Iterations(15);

// The part of start-up that grows with the records, alone: the scenario's
// record files read from the same enlarged archives (mounted from memory),
// without the window, the fonts and the first frame that every start pays
// the same. The fastest of several reads at each size, in the main thread's
// CPU time; per-record costs as above.
void BM_RecordsReadGrowingWithRecords(benchmark::State& state) {
  std::array<std::string, kRecordCounts.size()> archives;
  for (size_t i = 0; i < kRecordCounts.size(); ++i) {
    archives[i] = kqtest::BuildArchive(EnlargedSample(kRecordCounts[i])).bytes;
  }
  std::array<double, kRecordCounts.size()> fastest;
  fastest.fill(1e9);
  for (auto _ : state) {
    for (size_t i = 0; i < kRecordCounts.size(); ++i) {
      SetScenarioArchive(std::make_unique<DataArchive>(kqtest::MemoryStreamOf(archives[i])));
      const double start = ThreadSeconds();
      ReadScenarioFiles(LoadProgress::kHidden);
      fastest[i] = std::min(fastest[i], ThreadSeconds() - start);
      ClearAllRecordLists();
      RemoveScenarioArchive();
    }
  }
  state.counters["read_ms_sample_alone"] = fastest[0] * 1e3;
  std::array<double, kRecordCounts.size()> perRecord{};
  for (size_t i = 1; i < kRecordCounts.size(); ++i) {
    const std::string n = std::to_string(kRecordCounts[i]);
    state.counters["read_ms_" + n] = fastest[i] * 1e3;
    perRecord[i] = (fastest[i] - fastest[0]) / kRecordCounts[i];
    state.counters["us_per_added_record_" + n] = perRecord[i] * 1e6;
  }
  if (perRecord[1] > 0.0) state.counters["per_record_5000_over_1000"] = perRecord.back() / perRecord[1];
  if (perRecord[2] > 0.0) state.counters["per_record_5000_over_2000"] = perRecord.back() / perRecord[2];
}
BENCHMARK(BM_RecordsReadGrowingWithRecords)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
