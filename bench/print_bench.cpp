// The engine's bounded print engine beside the C library's snprintf on the same
// formats. Each iteration times a batch of snprintf, then a batch of ours; the
// counter snprintf_over_ours is the median of the pairs' time ratios (above 1
// means ours is faster).
#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench/paired_timing.h"
#include "platform/runtime/plat_format.h"

namespace {

constexpr int kBatch = 64;

template <typename Call>
double TimeBatch(Call call) {
  int i = 0;
  return benchpair::PairedRatios::Time(kBatch, [&] { call(i++); });
}

template <typename Ours, typename Baseline>
void Compare(benchmark::State& state, Ours ours, Baseline baseline) {
  benchpair::PairedRatios pairs;
  for (auto _ : state) {
    const double baselineSeconds = TimeBatch(baseline);
    const double oursSeconds = TimeBatch(ours);
    pairs.Add(oursSeconds, baselineSeconds);
    state.SetIterationTime(oursSeconds * kBatch);
  }
  pairs.Report(state, "snprintf_over_ours");
}

char gBuffer[128];

void BM_PrintDigits(benchmark::State& state) {
  const char* format = "%d/%u/%x";
  Compare(
      state,
      [&](int i) {
        PlatFormatString(gBuffer, sizeof gBuffer, format, i, i * 7, i * 13);
        benchmark::DoNotOptimize(gBuffer);
      },
      [&](int i) {
        std::snprintf(gBuffer, sizeof gBuffer, format, i, i * 7, i * 13);
        benchmark::DoNotOptimize(gBuffer);
      });
}

void BM_PrintPadded(benchmark::State& state) {
  // Formats on which both engines agree: zero padding and left-justified text.
  const char* format = "%08d|%5u|%-5s";
  Compare(
      state,
      [&](int i) {
        PlatFormatString(gBuffer, sizeof gBuffer, format, i, i, "ab");
        benchmark::DoNotOptimize(gBuffer);
      },
      [&](int i) {
        std::snprintf(gBuffer, sizeof gBuffer, format, i, i, "ab");
        benchmark::DoNotOptimize(gBuffer);
      });
}

void BM_PrintText(benchmark::State& state) {
  const char* format = "%s: %s (%-8.3s)";
  Compare(
      state,
      [&](int) {
        PlatFormatString(gBuffer, sizeof gBuffer, format, "name", "a longer value", "abcdef");
        benchmark::DoNotOptimize(gBuffer);
      },
      [&](int) {
        std::snprintf(gBuffer, sizeof gBuffer, format, "name", "a longer value", "abcdef");
        benchmark::DoNotOptimize(gBuffer);
      });
}

BENCHMARK(BM_PrintDigits)->UseManualTime();
BENCHMARK(BM_PrintPadded)->UseManualTime();
BENCHMARK(BM_PrintText)->UseManualTime();

}  // namespace
