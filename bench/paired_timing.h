#pragma once
// Timing of a measured operation paired with its baseline: each iteration
// runs the baseline and the measured operation back to back, and the result
// is the median of the per-pair ratios, so that a slower or faster moment of
// the machine moves both sides of a pair alike.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace benchpair {

class PairedRatios {
 public:
  using Clock = std::chrono::steady_clock;

  // Seconds of one call of body, run `repeat` times in a row.
  template <typename Body>
  static double Time(int repeat, Body&& body) {
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < repeat; ++i) {
      body();
      benchmark::ClobberMemory();
    }
    return std::chrono::duration<double>(Clock::now() - start).count() / repeat;
  }

  // One pair: seconds of the measured operation and of its baseline.
  void Add(double measured, double baseline) {
    if (measured > 0.0 && baseline > 0.0) ratios_.push_back(baseline / measured);
    measuredTotal_ += measured;
    baselineTotal_ += baseline;
    ++pairs_;
  }

  // Counters: the median of baseline / measured over the pairs (above 1: the
  // measured operation is faster), and both sides' mean times in microseconds.
  void Report(benchmark::State& state, const std::string& ratioName) {
    if (ratios_.empty()) return;
    std::vector<double> sorted = ratios_;
    std::sort(sorted.begin(), sorted.end());
    const size_t n = sorted.size();
    const double median = n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2.0;
    state.counters[ratioName] = median;
    state.counters["measured_us"] = measuredTotal_ / static_cast<double>(pairs_) * 1e6;
    state.counters["baseline_us"] = baselineTotal_ / static_cast<double>(pairs_) * 1e6;
  }

 private:
  std::vector<double> ratios_;
  double measuredTotal_ = 0.0;
  double baselineTotal_ = 0.0;
  size_t pairs_ = 0;
};

}  // namespace benchpair
