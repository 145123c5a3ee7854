// The screen presenter (dummy video driver) for a whole 640 x 480 frame and
// for a 64 x 64 changed region, and a 40-character line of text drawn and
// rendered, each call paired with a plain memcpy of the same bytes run just
// before it; memcpy_over_call is the median of the pairs' time ratios.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/paired_timing.h"
#include "host/host.h"
#include "presentation/graphics/scene.h"
#include "presentation/window/game_window.h"
#include "presentation/window/screen_presenter.h"

namespace {

constexpr int32_t kW = 640, kH = 480;

// Each iteration copies `bytes` with memcpy, then runs the measured call.
template <typename Call>
void RunPaired(benchmark::State& state, size_t bytes, Call&& call) {
  std::vector<uint8_t> from(bytes, 7), to(bytes);
  benchpair::PairedRatios pairs;
  for (auto _ : state) {
    // Several copies per pair: a copy of a small rectangle is below the clock's grain.
    const double copy = benchpair::PairedRatios::Time(8, [&] {
      std::memcpy(to.data(), from.data(), bytes);
      benchmark::DoNotOptimize(to.data());
    });
    const double measured = benchpair::PairedRatios::Time(1, call);
    pairs.Add(measured, copy);
    state.SetIterationTime(measured);
  }
  pairs.Report(state, "memcpy_over_call");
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
    // The presenter sends whole rows: the baseline copies the same bytes, so
    // one untimed present finds how many rows go.
    const int rows = presenter.Present(picture, region);
    RunPaired(state, size_t(std::max(rows, 0)) * kW * 3,
              [&] { benchmark::DoNotOptimize(presenter.Present(picture, region)); });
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
  // Beside it: copying the line's rectangle of 3-byte pixels once.
  RunPaired(state, size_t(m.width) * size_t(m.height) * 3, [&] {
    scene.GetLayer(layer)->Clear();
    scene.DrawTextAt(10, 10, line);
    scene.Render(&out);
  });
}

}  // namespace

BENCHMARK(BM_ScreenPresentFullFrame)->UseManualTime();
BENCHMARK(BM_ScreenPresentBand64)->UseManualTime();
BENCHMARK(BM_SceneTextLine40)->UseManualTime();
