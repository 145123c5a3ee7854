#pragma once
// What the frame benchmarks measure against: the frame's budget at 30 frames
// a second, and one memcpy of a 640 x 480 24-bit back buffer timed in the
// same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

namespace benchframe {

inline constexpr int32_t kWidth = 640, kHeight = 480;
inline constexpr double kBudgetMs = 1000.0 / 30.0;

// Microseconds of one copy of the back buffer's bytes.
inline double MemcpyMicroseconds() {
  std::vector<uint8_t> from(size_t{kWidth} * kHeight * 3, 7), to(from.size());
  constexpr int kRounds = 200;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kRounds; ++i) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
  return spent.count() / kRounds;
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

}  // namespace benchframe
