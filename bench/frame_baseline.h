#pragma once
// What the frame benchmarks measure against: the frame's budget at 30 frames
// a second, and one memcpy of a 640 x 480 24-bit back buffer timed in the
// same run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "bench/paired_timing.h"

namespace benchframe {

inline constexpr int32_t kWidth = 640, kHeight = 480;
inline constexpr double kBudgetMs = 1000.0 / 30.0;

// The mean of the measured seconds over the iterations, as a share of the
// frame's budget: how much of one frame the measured work takes.
inline void ReportBudgetFraction(benchmark::State& state, double measuredSeconds) {
  if (state.iterations() == 0) return;
  const double perIterationMs = measuredSeconds / static_cast<double>(state.iterations()) * 1000.0;
  state.counters["budget_fraction"] = perIterationMs / kBudgetMs;
}

// One memcpy of the back buffer's bytes per call: the baseline run beside each
// measured frame or step when the two are paired.
class BackBufferCopy {
 public:
  BackBufferCopy() : from_(size_t{kWidth} * kHeight * 3, 7), to_(from_.size()) {}
  void operator()() {
    std::memcpy(to_.data(), from_.data(), to_.size());
    benchmark::DoNotOptimize(to_.data());
  }

 private:
  std::vector<uint8_t> from_;
  std::vector<uint8_t> to_;
};

// Runs body once per iteration right after one back-buffer copy: the counter
// `ratioName` is the median of the pairs' copy-over-body ratios, and
// budget_fraction the body's mean share of the frame.
template <typename Body>
void TimeAgainstBackBufferCopy(benchmark::State& state, const char* ratioName, Body&& body) {
  BackBufferCopy copy;
  benchpair::PairedRatios pairs;
  double measuredSeconds = 0.0;
  for (auto _ : state) {
    const double baseline = benchpair::PairedRatios::Time(1, copy);
    const double seconds = benchpair::PairedRatios::Time(1, body);
    pairs.Add(seconds, baseline);
    measuredSeconds += seconds;
    state.SetIterationTime(seconds);
  }
  pairs.Report(state, ratioName);
  ReportBudgetFraction(state, measuredSeconds);
}

}  // namespace benchframe
