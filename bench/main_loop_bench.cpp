// One pass of the main loop, headless over the host's dummy video driver:
// with nothing to draw, and with the whole 640 x 480 screen redrawn. Counters
// give the pass as a fraction of the 33.333 ms frame budget and, each pass
// paired with a plain memcpy of the back buffer run just before it, the median
// of the pairs' time ratios (memcpy_over_pass).
#include <benchmark/benchmark.h>

#include "bench/frame_baseline.h"
#include "bench/paired_timing.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core/app/frame_clock.h"
#include "core/app/game_entry.h"
#include "core/app/game_state.h"
#include "core/app/input_state.h"
#include "core/app/main_loop.h"
#include "core/app/settings.h"
#include "host/host.h"
#include "platform/files/plat_files.h"
#include "platform/runtime/plat_runtime.h"
#include "presentation/graphics/blitter.h"
#include "presentation/graphics/picture_pool.h"
#include "presentation/graphics/pixel_ops.h"
#include "presentation/graphics/scene.h"

namespace {

constexpr int32_t kW = benchframe::kWidth, kH = benchframe::kHeight;

// The engine as start-up leaves it, without a scenario: the window, the
// scene, the input and an unpaced frame clock.
struct HeadlessEngine {
  std::unique_ptr<PixelBuffer> picture;
  bool ready = false;

  HeadlessEngine() {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (host::Init() != host::Status::kOk || PlatInitRuntime() != kPlatErrNone || PlatInitFiles() != kPlatErrNone) {
      return;
    }
    ResetSettings();
    SetScreenWidth(kW);
    SetScreenHeight(kH);
    SetColorDepth(24);
    SetScreenMode(kScreenModeWindowed);
    InitInput();
    InitFrameClock();
    PushFramePacing(false);
    BuildBlitTables();
    gGamePicturePool = CreatePicturePool(kPicturePoolKindGame);
    if (InitWindow() != 0) return;
    gGameState = kGameRunning;
    picture = std::make_unique<PixelBuffer>();
    picture->Allocate(kW, kH, kPixelFormatOpaque24);
    FillPixelRect(*picture, {0, 0, kW, kH}, PixelColor{90, 60, 30, 255});
    Layer* layer = gMainScene->GetLayer(gMainScene->AddLayer(kLayerScreen));
    layer->SetSourcePicture(picture.get());
    SpriteHandle handle = kNoSprite;
    layer->AddSprite(&handle, 0, 0);
    BeginMainLoop();
    MainLoopPass();  // the first frame draws everything once
    ready = true;
  }
  ~HeadlessEngine() {
    EndMainLoop();
    ShutdownGame();
    picture.reset();
    host::Shutdown();
  }
};

HeadlessEngine& Engine() {
  static HeadlessEngine engine;
  return engine;
}

void RunPasses(benchmark::State& state, bool redraw) {
  HeadlessEngine& engine = Engine();
  if (!engine.ready) {
    state.SkipWithError("no headless window");
    return;
  }
  std::vector<uint8_t> from(size_t{kW} * kH * 3, 7), to(from.size());
  benchpair::PairedRatios pairs;
  double passSeconds = 0.0;
  for (auto _ : state) {
    const double copy = benchpair::PairedRatios::Time(1, [&] {
      std::memcpy(to.data(), from.data(), to.size());
      benchmark::DoNotOptimize(to.data());
    });
    const double pass = benchpair::PairedRatios::Time(1, [&] {
      if (redraw) gMainScene->InvalidateAllLayers();
      benchmark::DoNotOptimize(MainLoopPass());
    });
    pairs.Add(pass, copy);
    passSeconds += pass;
    state.SetIterationTime(pass);
  }
  pairs.Report(state, "memcpy_over_pass");
  benchframe::ReportBudgetFraction(state, passSeconds);
}

void BM_MainLoopPassNothingToDraw(benchmark::State& state) { RunPasses(state, false); }
void BM_MainLoopPassFullRedraw(benchmark::State& state) { RunPasses(state, true); }

void BM_MemcpyBackBufferBaseline(benchmark::State& state) {
  std::vector<uint8_t> from(size_t{kW} * kH * 3, 7), to(from.size());
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(from.size()));
}

BENCHMARK(BM_MemcpyBackBufferBaseline);
BENCHMARK(BM_MainLoopPassNothingToDraw)->UseManualTime();
BENCHMARK(BM_MainLoopPassFullRedraw)->UseManualTime();

}  // namespace
