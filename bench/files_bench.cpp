// Listing a folder of 1000 files item by item through the file layer (sorted,
// cached listing, one record per index), paired with a plain readdir, stat and
// sort of the same folder.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <limits.h>

#include "bench/paired_timing.h"
#include "platform/files/plat_files.h"
#include "tests/fixtures/test_paths.h"

namespace {

constexpr int kFiles = 1000;

// Made once and removed at exit; kept on the heap so that it outlives the
// clean-up handler.
const std::string& Folder() {
  static const std::string* folder = [] {
    char pattern[] = "/tmp/kq-files-bench-XXXXXX";
    auto* made = new std::string(::mkdtemp(pattern) ? pattern : "");
    for (int i = 0; !made->empty() && i < kFiles; ++i) {
      std::string path = *made + "/File" + std::to_string(i) + ".dat";
      if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fputs("x", f);
        std::fclose(f);
      }
    }
    return made;
  }();
  static const int cleanup = std::atexit([] {
    if (folder->empty()) return;
    for (int i = 0; i < kFiles; ++i) ::unlink((*folder + "/File" + std::to_string(i) + ".dat").c_str());
    ::rmdir(folder->c_str());
  });
  (void)cleanup;
  return *folder;
}

// The plain listing: readdir, sort and a stat of every name.
void ReaddirStatSort() {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(Folder().c_str())) {
    while (dirent* e = ::readdir(d)) {
      if (e->d_name[0] != '.') names.emplace_back(e->d_name);
    }
    ::closedir(d);
  }
  std::sort(names.begin(), names.end());
  struct stat st;
  for (const std::string& name : names) benchmark::DoNotOptimize(::stat((Folder() + "/" + name).c_str(), &st));
}

// Each iteration runs the plain listing, then the file layer's listing of the
// same folder; the counter plain_over_ours is the median of the pairs' time
// ratios.
void BM_FileLayerIndexedListing(benchmark::State& state) {
  PlatInitFiles();
  PlatDirRef dir = 0;
  if (Folder().empty() || PlatOpenDirRef(kPlatDirProgram, Folder().c_str(), &dir) != kPlatErrNone) {
    state.SkipWithError("no folder");
    return;
  }
  PlatFileInfo info;
  benchpair::PairedRatios pairs;
  for (auto _ : state) {
    const double baseline = benchpair::PairedRatios::Time(1, ReaddirStatSort);
    const double ours = benchpair::PairedRatios::Time(1, [&] {
      uint32_t n = 0;
      while (PlatGetIndexedFileInfo(dir, n, &info, PlatArchiveView::kAsFile) == kPlatErrNone) ++n;
      benchmark::DoNotOptimize(n);
    });
    pairs.Add(ours, baseline);
    state.SetIterationTime(ours);
  }
  pairs.Report(state, "plain_over_ours");
  state.SetItemsProcessed(state.iterations() * kFiles);
  PlatCloseDirRef(dir);
  PlatShutdownFiles();
}
BENCHMARK(BM_FileLayerIndexedListing)->Unit(benchmark::kMillisecond)->UseManualTime();

// One access of a loose-file scenario's event file as an event call makes it
// (the path's names matched on disk, the file opened beneath the confined
// scenario folder, read whole, closed), beside the same access in the form
// it replaced, which checked where the path and its folder lead with a
// realpath of each before the open. The counter realpath_over_ours is the
// median ratio of the pairs.
void BM_LooseEventFileBesideRealpathCheck(benchmark::State& state) {
  PlatInitFiles();
  kqtest::TempDir tmp;
  const std::string scenario = tmp.Join("Scenario");
  const std::string file = scenario + "/Data/Events/Defs/Greeting.zet";
  if (!kqtest::WriteFileBytes(file, std::string(600, 'e'))) {
    state.SkipWithError("no scenario");
    return;
  }
  PlatAddConfinedFolder(PlatConfinedOwner::kScenario, kPlatDirProgram, scenario.c_str(), PlatConfinement::kFolder);
  PlatDirRef dir = 0;
  if (PlatOpenDirRef(kPlatDirProgram, (scenario + "/Data").c_str(), &dir) != kPlatErrNone) {
    state.SkipWithError("no folder");
    return;
  }
  benchpair::PairedRatios pairs;
  for (auto _ : state) {
    auto access = [&] {
      PlatHandle handle = nullptr;
      PlatReadFileToHandle(dir, "Events/Defs/Greeting.zet", 1 << 20, PlatHandleKind::kNormal, &handle);
      benchmark::DoNotOptimize(handle);
      if (handle) PlatFreeHandle(handle);
    };
    const double baseline = benchpair::PairedRatios::Time(100, [&] {
      char resolved[PATH_MAX];
      char folder[PATH_MAX];
      benchmark::DoNotOptimize(::realpath(file.c_str(), resolved));
      benchmark::DoNotOptimize(::realpath(scenario.c_str(), folder));
      access();
    });
    const double ours = benchpair::PairedRatios::Time(100, access);
    pairs.Add(ours, baseline);
    state.SetIterationTime(ours);
  }
  pairs.Report(state, "realpath_over_ours");
  PlatCloseDirRef(dir);
  PlatShutdownFiles();
}
BENCHMARK(BM_LooseEventFileBesideRealpathCheck)->UseManualTime();

}  // namespace
