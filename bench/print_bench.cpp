// The engine's bounded print engine beside the C library's snprintf on the same
// formats. Each iteration times a batch of both; the counter "ratio" is our time
// over snprintf's (below 1 means ours is faster).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

#include "platform/runtime/plat_format.h"

namespace {

constexpr int kBatch = 64;

template <typename Call>
double TimeBatch(Call call) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kBatch; ++i) call(i);
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
}

template <typename Ours, typename Baseline>
void Compare(benchmark::State& state, Ours ours, Baseline baseline) {
  double oursNs = 0, baselineNs = 0;
  for (auto _ : state) {
    oursNs += TimeBatch(ours);
    baselineNs += TimeBatch(baseline);
  }
  const double calls = static_cast<double>(state.iterations()) * kBatch;
  state.counters["ours_ns"] = oursNs / calls;
  state.counters["snprintf_ns"] = baselineNs / calls;
  state.counters["ratio"] = baselineNs > 0 ? oursNs / baselineNs : 0;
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

BENCHMARK(BM_PrintDigits);
BENCHMARK(BM_PrintPadded);
BENCHMARK(BM_PrintText);

}  // namespace
