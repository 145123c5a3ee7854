// The sample scenario idle in its window for 5 s, started and run as the game
// runs it, on two screens: the title (argument 0) and the village map just
// after a new game began (argument 1; its torches animate and its villagers
// walk). Counters: the process's CPU time over those 5 s as a share of one
// core (the clock-check timer's thread included), beside the spread of the
// frames' start times around their 33.333 ms period, the baseline every frame
// is paced to; beside it, in the same run, a loop that only sleeps to each
// frame start (BM_IdleBaselineAbsoluteSleep). Run it alone
// (--benchmark_filter=Idle) under a desktop or xvfb-run to see the real
// window; the host's dummy driver works too.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>

#include <cerrno>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "core/app/game_entry.h"
#include "core/app/main_loop.h"
#include "core/script/global_variables.h"
#include "tests/fixtures/engine_harness.h"
#include "tests/fixtures/sample_course.h"
#include "world/map.h"

namespace {

constexpr double kPeriodMs = 1000.0 / 30.0;
constexpr double kRunSeconds = 5.0;

double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// A folder whose "kq.cfg" names the sample's archive by its full path.
std::string StartFolder() {
  char pattern[] = "/tmp/kq_idle_XXXXXX";
  if (mkdtemp(pattern) == nullptr) return {};
  const std::string folder = std::string(pattern) + "/";
  std::ofstream(folder + "kq.cfg") << "-f -p" << KQ_SAMPLE_DIR << "Data/Data001.dat";
  return folder;
}

// The counters of one 5 s run: the CPU share of one core and the spread of
// the frames' start times around the period. False when no frame ran.
bool ReportFrames(benchmark::State& state, const std::vector<double>& starts, double cpuShare) {
  std::vector<double> gaps;
  for (size_t i = 1; i < starts.size(); ++i) gaps.push_back(starts[i] - starts[i - 1]);
  if (gaps.empty()) {
    state.SkipWithError("no frames ran");
    return false;
  }
  double sum = 0.0, squares = 0.0;
  for (const double g : gaps) {
    sum += g;
    squares += (g - kPeriodMs) * (g - kPeriodMs);
  }
  std::sort(gaps.begin(), gaps.end());
  state.counters["cpu_share_of_one_core"] = cpuShare;
  state.counters["frames"] = static_cast<double>(starts.size());
  state.counters["frame_ms_mean"] = sum / static_cast<double>(gaps.size());
  state.counters["frame_ms_rms_off_period"] = std::sqrt(squares / static_cast<double>(gaps.size()));
  state.counters["frame_ms_min"] = gaps.front();
  state.counters["frame_ms_p99"] = gaps[gaps.size() * 99 / 100];
  state.counters["frame_ms_max"] = gaps.back();
  return true;
}

// The baseline beside it: a loop that does no work and sleeps to each
// 33.333 ms frame start with an absolute-time sleep, which bounds what a
// paced idle frame can cost and how closely it can keep the period.
void BM_IdleBaselineAbsoluteSleep(benchmark::State& state) {
  for (auto _ : state) {
    using Clock = std::chrono::steady_clock;
    std::vector<double> starts;
    const double cpuBefore = ProcessCpuSeconds();
    const Clock::time_point begin = Clock::now();
    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    for (int frame = 1;; ++frame) {
      const double at = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
      if (at >= kRunSeconds * 1000.0) break;
      starts.push_back(at);
      const int64_t ns = int64_t{next.tv_nsec} + 33333333 + (frame % 3 == 0 ? 1 : 0);
      next.tv_sec += ns / 1000000000;
      next.tv_nsec = ns % 1000000000;
      while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr) == EINTR) {
      }
    }
    const double wall = std::chrono::duration<double>(Clock::now() - begin).count();
    if (!ReportFrames(state, starts, (ProcessCpuSeconds() - cpuBefore) / wall)) break;
  }
}

// Runs the main loop as the game does for 5 s and reports it; false when the
// loop ended early or no frame ran.
bool RunIdleFiveSeconds(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  std::vector<double> starts;
  const double cpuBefore = ProcessCpuSeconds();
  const Clock::time_point begin = Clock::now();
  bool running = true;
  for (;;) {
    const double at = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
    if (at >= kRunSeconds * 1000.0) break;
    starts.push_back(at);
    if (!MainLoopPass()) {
      running = false;
      break;
    }
  }
  const double wall = std::chrono::duration<double>(Clock::now() - begin).count();
  const double cpu = ProcessCpuSeconds() - cpuBefore;
  if (!running) {
    state.SkipWithError("the main loop ended");
    return false;
  }
  return ReportFrames(state, starts, cpu / wall);
}

void IdleOnTitle(benchmark::State& state) {
  const std::string folder = StartFolder();
  for (auto _ : state) {
    if (folder.empty() || StartEngine(GameStart{folder}) != 0) {
      state.SkipWithError("the sample does not start (build the sample_scenario target)");
      break;
    }
    BeginMainLoop();
    MainLoopPass();  // the first frame draws everything
    const bool ran = RunIdleFiveSeconds(state);
    EndMainLoop();
    FinishEngine();
    if (!ran) break;
  }
  std::remove((folder + "kq.cfg").c_str());
  std::remove(folder.c_str());
}

// A new game of the sample, begun through its screens as a player answers
// them, stands in the village with nothing pressed.
void IdleInTheVillage(benchmark::State& state) {
  for (auto _ : state) {
    kqtest::EngineHarness harness;
    harness.WriteSample();
    if (harness.Start() != 0) {
      state.SkipWithError("the sample does not start");
      break;
    }
    harness.RunFrames(2);
    kqtest::StartNewSampleGame(harness);
    if (!IsGameInProgress() || gCurrentMap == nullptr) {
      state.SkipWithError("the new game did not reach the village");
      break;
    }
    // The screens' frames ran unpaced: the village's first frames are paced
    // again before the measured ones.
    harness.RunFrames(10);
    const bool ran = RunIdleFiveSeconds(state);
    harness.Finish();
    if (!ran) break;
  }
}

void BM_IdleSampleFiveSeconds(benchmark::State& state) {
  if (state.range(0) == 0) {
    IdleOnTitle(state);
  } else {
    IdleInTheVillage(state);
  }
}

}  // namespace

BENCHMARK(BM_IdleBaselineAbsoluteSleep)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_IdleSampleFiveSeconds)->ArgName("village")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
