// A loose-file scenario's data file loaded as an event call loads it
// (OpenDataFile: the name found on disk beneath the confined scenario
// folder, the file read whole, CloseDataFile), beside the same file opened
// by its disk name, sized, read with one pread and closed. Twice: with the
// data naming its files as the disk spells them, and with names whose case
// differs from the disk's in every component (a scenario made where names
// ignore case). The counter open_over_loose is the median ratio of the
// pairs; above 0.1 the loose load costs less than ten plain opens.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "bench/paired_timing.h"
#include "core/data/data_files.h"
#include "core/data/scenario_paths.h"
#include "platform/files/plat_files.h"
#include "tests/fixtures/test_paths.h"

namespace {

// open, fstat, pread and close of a file by its full name.
void OpenByName(const std::string& path, std::string& buffer) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st;
  if (::fstat(fd, &st) == 0) {
    buffer.resize(static_cast<size_t>(st.st_size));
    benchmark::DoNotOptimize(::pread(fd, buffer.data(), buffer.size(), 0));
  }
  ::close(fd);
}

// diskName: the file as it lies on disk under the scenario's data folder;
// dataName: the name the scenario's data gives the event.
void LooseLoad(benchmark::State& state, const char* diskName, const char* dataName) {
  PlatInitFiles();
  kqtest::TempDir tmp;
  const std::string data = tmp.Join("Scenario/Data");
  const std::string file = data + "/" + diskName;
  if (tmp.path().find('.') != std::string::npos || !kqtest::WriteFileBytes(file, std::string(600, 'e'))) {
    state.SkipWithError("no scenario");
    return;
  }
  SetScenarioData(data, false);
  const std::string path = GetEventDefPath(dataName);
  DataStream* probe = OpenDataFile(path);
  if (probe == nullptr) {
    state.SkipWithError("the loose file does not load");
    SetScenarioData("", false);
    PlatShutdownFiles();
    return;
  }
  CloseDataFile(probe);
  std::string buffer;
  benchpair::PairedRatios pairs;
  // An iteration's time is that of kLoads loads; the counters are per load.
  constexpr int kLoads = 10;
  for (auto _ : state) {
    const double baseline = benchpair::PairedRatios::Time(kLoads, [&] { OpenByName(file, buffer); });
    const double ours = benchpair::PairedRatios::Time(kLoads, [&] {
      DataStream* stream = OpenDataFile(path);
      benchmark::DoNotOptimize(stream);
      CloseDataFile(stream);
    });
    pairs.Add(ours, baseline);
    state.SetIterationTime(ours * kLoads);
  }
  pairs.Report(state, "open_over_loose");
  SetScenarioData("", false);
  PlatShutdownFiles();
}

void BM_LooseFileLoadBesideOpenByName(benchmark::State& state) {
  LooseLoad(state, "Events/Defs/Greeting.zet", "Greeting");
}
BENCHMARK(BM_LooseFileLoadBesideOpenByName)->UseManualTime();

void BM_LooseFileLoadOfOtherCaseBesideOpenByName(benchmark::State& state) {
  LooseLoad(state, "events/defs/greeting.ZET", "GREETING.zet");
}
BENCHMARK(BM_LooseFileLoadOfOtherCaseBesideOpenByName)->UseManualTime();

}  // namespace
