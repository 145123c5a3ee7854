// Presenting through the host beside a plain memcpy of the same bytes, for a
// whole 640 × 480 frame and for a 64 × 64 changed band: on the dummy video
// driver, and on a real X server when one is reachable (run the benchmarks
// under `xvfb-run -a`; without a display the X11 ones are skipped). Each
// present is paired with a memcpy of the same rows run just before it; the
// counter memcpy_over_present is the median of the pairs' time ratios. The
// presents alternate between two frames that differ in every pixel: the host
// takes only pixels that differ from what the window shows.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstring>
#include <optional>
#include <vector>

#include "bench/paired_timing.h"
#include "host/host.h"

namespace {

constexpr int32_t kW = 640, kH = 480;

enum class Driver { kDummy, kX11 };

struct HostSession {
  host::WindowId window = host::kNoWindow;
  bool ok = false;
  explicit HostSession(Driver driver) {
    if (driver == Driver::kX11) {
      const char* display = getenv("DISPLAY");
      if (!display || !*display) return;
      setenv("SDL_VIDEODRIVER", "x11", 1);
    } else {
      setenv("SDL_VIDEODRIVER", "dummy", 1);
    }
    host::WindowSpec spec{kW, kH, 1, "bench", false};
    ok = host::Init() == host::Status::kOk && host::CreateWindow(spec, window) == host::Status::kOk;
    if (ok && driver == Driver::kX11) host::ShowWindow(window);
  }
  ~HostSession() { host::Shutdown(); }
};

std::vector<uint8_t> Frame(uint8_t seed = 0) {
  std::vector<uint8_t> f(static_cast<size_t>(kW) * kH * 3);
  for (size_t i = 0; i < f.size(); ++i) f[i] = static_cast<uint8_t>(i * 13 + seed);
  return f;
}

// Copies the rectangle's rows from one frame into another.
void CopyRows(const std::vector<uint8_t>& from, std::vector<uint8_t>& to, host::Rect rect) {
  for (int32_t y = rect.y; y < rect.y + rect.height; ++y) {
    const size_t at = (static_cast<size_t>(y) * kW + rect.x) * 3;
    std::memcpy(to.data() + at, from.data() + at, static_cast<size_t>(rect.width) * 3);
  }
}

// The X server session is opened once and kept to the end of the run: the
// benchmark library calls each benchmark several times, and a desktop
// connection per call would time connecting rather than presenting.
HostSession& X11Session() {
  static HostSession session(Driver::kX11);
  return session;
}

void PresentRect(benchmark::State& state, host::Rect rect, Driver driver = Driver::kDummy) {
  std::optional<HostSession> dummy;
  if (driver == Driver::kDummy) dummy.emplace(Driver::kDummy);
  HostSession& session = dummy ? *dummy : X11Session();
  if (!session.ok) {
    state.SkipWithError(driver == Driver::kX11 ? "no X display (run under xvfb-run -a)" : "no dummy display");
    return;
  }
  const std::vector<uint8_t> frames[2] = {Frame(0), Frame(1)};
  std::vector<uint8_t> target(frames[0].size());
  benchpair::PairedRatios pairs;
  size_t next = 0;
  for (auto _ : state) {
    const auto& frame = frames[next];
    next ^= 1;
    const double copy = benchpair::PairedRatios::Time(1, [&] { CopyRows(frame, target, rect); });
    const double present = benchpair::PairedRatios::Time(
        1, [&] { benchmark::DoNotOptimize(host::Present(session.window, frame.data(), {&rect, 1})); });
    pairs.Add(present, copy);
    state.SetIterationTime(present);
  }
  pairs.Report(state, "memcpy_over_present");
  state.SetBytesProcessed(int64_t(state.iterations()) * rect.width * rect.height * 3);
}

void CopyRect(benchmark::State& state, host::Rect rect) {
  const auto frame = Frame();
  std::vector<uint8_t> target(frame.size());
  for (auto _ : state) {
    CopyRows(frame, target, rect);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * rect.width * rect.height * 3);
}

void BM_HostPresentFullFrame(benchmark::State& s) { PresentRect(s, {0, 0, kW, kH}); }
void BM_MemcpyFullFrame(benchmark::State& s) { CopyRect(s, {0, 0, kW, kH}); }
void BM_HostPresentBand64(benchmark::State& s) { PresentRect(s, {200, 200, 64, 64}); }
void BM_MemcpyBand64(benchmark::State& s) { CopyRect(s, {200, 200, 64, 64}); }

void BM_HostPresentFullFrameX11(benchmark::State& s) { PresentRect(s, {0, 0, kW, kH}, Driver::kX11); }
void BM_HostPresentBand64X11(benchmark::State& s) { PresentRect(s, {200, 200, 64, 64}, Driver::kX11); }

BENCHMARK(BM_MemcpyFullFrame);
BENCHMARK(BM_HostPresentFullFrame)->UseManualTime();
BENCHMARK(BM_MemcpyBand64);
BENCHMARK(BM_HostPresentBand64)->UseManualTime();
// Last: once the X server session is open it stays open.
BENCHMARK(BM_HostPresentFullFrameX11)->UseManualTime();
BENCHMARK(BM_HostPresentBand64X11)->UseManualTime();

}  // namespace
