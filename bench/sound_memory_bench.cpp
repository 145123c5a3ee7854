// What loading a sound costs in memory at its peak, beside what the loaded
// sound keeps: a 1.5 MB 8-bit cue at the slowest rate taken (stretched 44.1
// times) and a 60 MiB 8-bit sound at 44.1 kHz, the largest sane one. The
// baseline holds and touches just the kept bytes, measured the same way, so
// peak_over_kept reads against the measurement's own overhead. The peak is
// the resident set's high-water mark over its level before the load (reset
// through /proc/self/clear_refs before each load).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/data/scenario_paths.h"
#include "host/host_audio.h"
#include "platform/files/plat_files.h"
#include "presentation/media/sound_effect.h"
#include "tests/fixtures/aiff_builder.h"

namespace {

struct SoundCase {
  const char* name;
  double rate;
  size_t sampleBytes;
};

// The cue's file is 1,500,054 bytes: 54 bytes of header and chunks.
const SoundCase kCases[] = {
    {"slow_cue", 1000.0, 1500000},
    {"largest_sound", 44100.0, size_t{60} << 20},
};

// A /proc/self/status field in bytes, or -1.
int64_t StatusBytes(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(field) + ":";
  while (std::getline(in, line)) {
    if (line.rfind(prefix, 0) == 0) return std::strtoll(line.c_str() + prefix.size(), nullptr, 10) * 1024;
  }
  return -1;
}

bool ResetPeak() {
  std::ofstream out("/proc/self/clear_refs");
  out << "5";
  out.flush();
  return static_cast<bool>(out);
}

// The largest rise of the resident set's high-water mark over its level
// before each iteration's load, which runs from a reset peak; what the load
// gives is held until the mark is read. A peak that cannot be reset, or a
// load that gives nothing (failed says what), ends the run with an error.
template <class Load>
int64_t PeakRise(benchmark::State& state, const char* failed, Load load) {
  int64_t peak = 0;
  for (auto _ : state) {
    if (!ResetPeak()) {
      state.SkipWithError("the peak cannot be reset");
      break;
    }
    const int64_t before = StatusBytes("VmRSS");
    const auto held = load();
    const int64_t high = StatusBytes("VmHWM");
    if (!held) {
      state.SkipWithError(failed);
      break;
    }
    peak = std::max(peak, high - before);
  }
  return peak;
}

// The kept bytes of a converted sound: 44.1 kHz 16-bit stereo.
uint64_t KeptBytes(const SoundCase& c) {
  return static_cast<uint64_t>(static_cast<double>(c.sampleBytes) * (host::kMixRate / c.rate)) * 4;
}

void Report(benchmark::State& state, int64_t peak, uint64_t kept) {
  state.counters["peak_mb"] = static_cast<double>(peak) / 1e6;
  state.counters["kept_mb"] = static_cast<double>(kept) / 1e6;
  state.counters["peak_over_kept"] = static_cast<double>(peak) / static_cast<double>(kept);
}

void BM_SoundLoadPeak(benchmark::State& state) {
  const SoundCase& c = kCases[state.range(0)];
  state.SetLabel(c.name);
  char folder[] = "/tmp/kq_sound_memory_XXXXXX";
  if (mkdtemp(folder) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::filesystem::path base(folder);
  std::filesystem::create_directories(base / "Sounds");
  {
    kqtest::AiffSpec spec;
    spec.bits = 8;
    spec.rate = c.rate;
    spec.samples = std::string(c.sampleBytes, '\0');
    for (size_t i = 0; i < spec.samples.size(); ++i) spec.samples[i] = static_cast<char>(i * 37 % 251);
    const std::string file = kqtest::BuildAiff(spec);
    std::ofstream out((base / "Sounds" / "cue.aiff").string(), std::ios::binary);
    out.write(file.data(), static_cast<std::streamsize>(file.size()));
  }
  // The host has one sound manager at a time: one that an earlier
  // benchmark's engine keeps open serves as well, and so do its files.
  const std::string baseBefore = gScenarioBaseFolder;
  host::SoundManager* const managerBefore = gSoundManager;
  const bool engineUp = managerBefore != nullptr;
  if (!engineUp) PlatInitFiles();
  gScenarioBaseFolder = base.string() + "/";
  auto manager = managerBefore == nullptr ? host::SoundManager::Open(host::AudioOutput::kManual) : nullptr;
  if (manager != nullptr) gSoundManager = manager.get();
  const int64_t peak = PeakRise(state, "the sound did not load",
                                [] { return std::unique_ptr<SoundEffect>(LoadSoundByName("cue")); });
  Report(state, peak, KeptBytes(c));
  gSoundManager = managerBefore;
  gScenarioBaseFolder = baseBefore;
  manager.reset();
  if (!engineUp) PlatShutdownFiles();
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
}
BENCHMARK(BM_SoundLoadPeak)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_SoundLoadPeakBaseline(benchmark::State& state) {
  const SoundCase& c = kCases[state.range(0)];
  state.SetLabel(c.name);
  const uint64_t kept = KeptBytes(c);
  const int64_t peak = PeakRise(state, "", [kept] {
    std::optional<std::vector<int16_t>> held(std::in_place, kept / sizeof(int16_t), 1);
    benchmark::DoNotOptimize(held->data());
    return held;
  });
  Report(state, peak, kept);
}
BENCHMARK(BM_SoundLoadPeakBaseline)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
