// A scene render of 200 sprites of 32 x 32 on a 640 x 480 view (over a ground
// of 32 x 32 tiles) after moving 10 of them, beside a full redraw of the same
// scene. The dirty-region render
// should cost a small fraction of the full one; the ratio counter says how
// small.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <random>
#include <vector>

#include "presentation/graphics/pixel_ops.h"
#include "presentation/graphics/scene.h"

namespace {

constexpr int32_t kW = 640, kH = 480;
constexpr int kSprites = 200;
constexpr int kMoved = 10;

struct BenchScene {
  Scene scene;
  std::unique_ptr<PixelBuffer> ground;
  std::vector<std::unique_ptr<PixelBuffer>> pictures;
  Layer* layer = nullptr;
  std::vector<SpriteHandle> sprites;
  std::mt19937 rng{7};
  Region shown;

  BenchScene() {
    scene.Create(kW, kH, 24, 0);
    // The ground is tiled in 32 x 32 cells, as a map draws it.
    ground = std::make_unique<PixelBuffer>();
    ground->Allocate(32, 32, kPixelFormatOpaque24);
    FillPixelRect(*ground, {0, 0, 32, 32}, PixelColor{40, 90, 30, 255});
    // Opaque and keyed pictures: alpha sprites of a world layer are redrawn in
    // every render by design and would measure that instead.
    const uint32_t formats[] = {kPixelFormatOpaque24, kPixelFormatKeyed24};
    for (uint32_t i = 0; i < 2; ++i) {
      auto p = std::make_unique<PixelBuffer>();
      p->Allocate(32, 32, formats[i]);
      FillPixelRect(*p, {0, 0, 32, 32}, PixelColor{static_cast<uint8_t>(60 * i), 120, 200, 255});
      FillPixelRect(*p, {8, 8, 16, 16}, PixelColor{255, 255, 255, 255});
      pictures.push_back(std::move(p));
    }
    Layer& back = *scene.GetLayer(scene.AddLayer(kLayerWorld));
    back.SetSourcePicture(ground.get());
    SpriteHandle h = kNoSprite;
    for (int32_t y = 0; y < kH; y += 32) {
      for (int32_t x = 0; x < kW; x += 32) back.AddSprite(&h, x, y);
    }
    layer = scene.GetLayer(scene.AddLayer(kLayerWorldSorted));
    for (int i = 0; i < kSprites; ++i) sprites.push_back(Add(i));
    scene.Render(&shown);
  }

  SpriteHandle Add(int i) {
    layer->SetSourcePicture(pictures[static_cast<size_t>(i) % pictures.size()].get());
    SpriteHandle h = kNoSprite;
    layer->AddSprite(&h, std::uniform_int_distribution<int>(0, kW - 32)(rng),
                     std::uniform_int_distribution<int>(0, kH - 32)(rng));
    return h;
  }

  void MoveSome() {
    for (int m = 0; m < kMoved; ++m) {
      const int i = std::uniform_int_distribution<int>(0, kSprites - 1)(rng);
      layer->RemoveSprite(sprites[static_cast<size_t>(i)]);
      sprites[static_cast<size_t>(i)] = Add(i);
    }
  }
};

void BM_SceneRenderMovedTen(benchmark::State& state) {
  BenchScene b;
  for (auto _ : state) {
    b.MoveSome();
    b.scene.Render(&b.shown);
    benchmark::ClobberMemory();
  }
}

void BM_SceneRenderFull(benchmark::State& state) {
  BenchScene b;
  for (auto _ : state) {
    b.MoveSome();
    b.scene.flags |= kSceneFullRedraw;
    b.scene.Render(&b.shown);
    benchmark::ClobberMemory();
  }
}

// Both renders in one run, timed by hand, so the ratio needs no second run.
void BM_SceneRenderRatio(benchmark::State& state) {
  BenchScene b;
  double incremental = 0.0, full = 0.0;
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    b.MoveSome();
    const auto t0 = Clock::now();
    b.scene.Render(&b.shown);
    const auto t1 = Clock::now();
    b.scene.flags |= kSceneFullRedraw;
    b.scene.Render(&b.shown);
    const auto t2 = Clock::now();
    incremental += std::chrono::duration<double>(t1 - t0).count();
    full += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  if (incremental > 0.0) state.counters["full_over_incremental"] = full / incremental;
}

}  // namespace

BENCHMARK(BM_SceneRenderMovedTen)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SceneRenderFull)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SceneRenderRatio)->UseManualTime()->Unit(benchmark::kMicrosecond);
