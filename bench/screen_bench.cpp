// The screen presenter (dummy video driver) for a whole 640 x 480 frame and
// for a 64 x 64 changed region, and a 40-character line of text drawn and
// rendered, each beside a plain memcpy of the same bytes in the same run.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "host/host.h"
#include "presentation/graphics/scene.h"
#include "presentation/window/game_window.h"
#include "presentation/window/screen_presenter.h"

namespace {

constexpr int32_t kW = 640, kH = 480;

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Seconds per memcpy of the bytes, measured here so the ratio shares the run.
double MemcpySeconds(size_t bytes) {
  std::vector<uint8_t> from(bytes, 7), to(bytes);
  constexpr int kCopies = 2000;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kCopies; ++i) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::ClobberMemory();
  }
  return Seconds(std::chrono::steady_clock::now() - start) / kCopies;
}

void Report(benchmark::State& state, double perCall, size_t bytes) {
  const double perCopy = MemcpySeconds(bytes);
  state.counters["x_memcpy"] = perCopy > 0 ? perCall / perCopy : 0;
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

void PresentRegion(benchmark::State& state, IntRect box) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  if (host::Init() != host::Status::kOk) {
    state.SkipWithError("no dummy display");
    return;
  }
  {
    GameWindow window(kW, kH, 24, FullscreenMode::kWindowed, MenuBarMode::kHidden, "bench", NativeHandles{});
    if (window.Create(FullscreenMode::kWindowed) != kGameWindowOk) {
      state.SkipWithError("no window");
      host::Shutdown();
      return;
    }
    ScreenPresenter presenter(&window, kW, kH);
    PixelBuffer picture;
    picture.Allocate(kW, kH, kPixelFormatOpaque24);
    for (int32_t i = 0; i < kW * kH * 3; ++i) picture.pixels[i] = static_cast<uint8_t>(i * 13);
    Region region;
    region.SetToRect(box);
    int rows = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) benchmark::DoNotOptimize(rows = presenter.Present(picture, region));
    const double perCall = Seconds(std::chrono::steady_clock::now() - start) / double(state.iterations());
    // The presenter sends whole rows: the baseline copies the same bytes.
    Report(state, perCall, size_t(std::max(rows, 0)) * kW * 3);
  }
  host::Shutdown();
}

void BM_ScreenPresentFullFrame(benchmark::State& s) { PresentRegion(s, {0, 0, kW, kH}); }
void BM_ScreenPresentBand64(benchmark::State& s) { PresentRegion(s, {200, 200, 64, 64}); }

void BM_SceneTextLine40(benchmark::State& state) {
  Scene scene;
  scene.Create(kW, kH, 24, 0);
  scene.currentFont = scene.GetFont(scene.AddFont("", 14, {0, 0, 0, 255}, 0));
  const LayerRef layer = scene.AddLayer(kLayerScreen);
  scene.SetCurrentLayer(layer);
  const char* line = "The quick brown fox jumps over a lazy do";  // 40 characters
  IntRect m;
  scene.MeasureText(0, 0, line, &m);
  Region out;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    scene.GetLayer(layer)->Clear();
    scene.DrawTextAt(10, 10, line);
    scene.Render(&out);
    benchmark::ClobberMemory();
  }
  const double perCall = Seconds(std::chrono::steady_clock::now() - start) / double(state.iterations());
  // Beside it: copying the line's rectangle of 3-byte pixels once.
  Report(state, perCall, size_t(m.width) * size_t(m.height) * 3);
}

}  // namespace

BENCHMARK(BM_ScreenPresentFullFrame);
BENCHMARK(BM_ScreenPresentBand64);
BENCHMARK(BM_SceneTextLine40);
