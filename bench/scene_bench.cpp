// A scene render of 200 sprites of 32 x 32 on a 640 x 480 view (over a ground
// of 32 x 32 tiles) after moving some of them, beside a full redraw of the
// same scene. The render of the dirty region should cost a fraction of the
// full one that grows with the dirty share.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <vector>

#include "bench/paired_timing.h"
#include "platform/graphics/plat_region.h"
#include "presentation/graphics/pixel_ops.h"
#include "presentation/graphics/render_dirty_region.h"
#include "presentation/graphics/scene.h"

namespace {

constexpr int32_t kW = 640, kH = 480;
constexpr int kSprites = 200;

struct BenchScene {
  Scene scene;
  std::unique_ptr<PixelBuffer> ground;
  std::vector<std::unique_ptr<PixelBuffer>> pictures;
  Layer* layer = nullptr;
  std::vector<SpriteHandle> sprites;
  std::mt19937 rng{7};
  Region shown;
  Region screen;  // the screen rectangle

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
    screen.SetToRect(IntRect{0, 0, kW, kH});
  }

  SpriteHandle Add(int i) {
    layer->SetSourcePicture(pictures[static_cast<size_t>(i) % pictures.size()].get());
    SpriteHandle h = kNoSprite;
    layer->AddSprite(&h, std::uniform_int_distribution<int>(0, kW - 32)(rng),
                     std::uniform_int_distribution<int>(0, kH - 32)(rng));
    return h;
  }

  void MoveSome(int moved) {
    for (int m = 0; m < moved; ++m) {
      const int i = std::uniform_int_distribution<int>(0, kSprites - 1)(rng);
      layer->RemoveSprite(sprites[static_cast<size_t>(i)]);
      sprites[static_cast<size_t>(i)] = Add(i);
    }
  }
};

// Sprites moved per frame for a dirty share of the screen: each move dirties
// its old and its new 32 x 32 place.
int MovesFor(int percent) { return std::max(1, (percent * kW * kH / 100 + 1024) / 2048); }

double RegionArea(const Region& region) {
  double area = 0.0;
  const int32_t count = PlatCountRegionRects(region.GetHandle());
  for (int32_t i = 0; i < count; ++i) {
    PlatRect r{};
    if (PlatGetRegionRect(region.GetHandle(), i, &r)) area += double(r.right - r.left) * double(r.bottom - r.top);
  }
  return area;
}

// The render of the changes of one frame beside a full redraw of the next
// frame, which changes as much, pair by pair; the argument is the share of the
// screen a frame changes, in percent (100: every pixel is dirty, without the
// full redraw flag). The counter full_over_incremental is the median of the pairs'
// ratios (at or above 1 at every share: an incremental render never costs
// more than a full one); dirty_percent the measured share, dirty_pieces the
// pieces the changes cut the region into, drawn_as_box the share of frames
// whose region is drawn as its bounding box. Where the region is drawn whole
// (50 and 100) both renders do the same work and the ratio is 1 within the
// run's spread.
void BM_SceneRenderPaired(benchmark::State& state) {
  const int percent = static_cast<int>(state.range(0));
  BenchScene b;
  benchpair::PairedRatios pairs;
  double dirty = 0.0;
  RenderDirtyRegion pieces;
  RenderDirtyRegion drawn;
  double pieceCount = 0.0;
  double boxed = 0.0;
  // One frame's changes: some sprites moved, or every pixel dirtied.
  const auto change = [&] {
    if (percent >= 100) {
      b.scene.dirtyRegion.AddRect(IntRect{0, 0, kW, kH});
    } else {
      b.MoveSome(MovesFor(percent));
    }
  };
  // One frame rendered from its changes; the dirty part of the screen is kept
  // for the counters, looked at after the render so that no render runs
  // straight after work of the benchmark's own.
  const auto incrementalFrame = [&] {
    change();
    Region changed;
    changed.CopyFrom(b.screen);
    b.scene.dirtyRegion.IntersectInto(changed);
    const double seconds = benchpair::PairedRatios::Time(1, [&] { b.scene.Render(&b.shown); });
    dirty += RegionArea(changed);
    pieces.Reset(changed);
    pieceCount += static_cast<double>(pieces.PieceCount());
    drawn.Reset(changed, RegionCut::kBoxWhenCheaper);
    boxed += pieces.PieceCount() > 1 && drawn.PieceCount() == 1 ? 1.0 : 0.0;
    return seconds;
  };
  // The full redraw gets a frame of its own with as many moves, so that it
  // too sorts the sprites that moved, as it would in the game.
  const auto fullFrame = [&] {
    change();
    return benchpair::PairedRatios::Time(1, [&] {
      b.scene.flags |= kSceneFullRedraw;
      b.scene.Render(&b.shown);
    });
  };
  bool fullFirst = false;
  for (auto _ : state) {
    // The two take turns at going first, so that neither gains from its place.
    double incremental = 0.0, full = 0.0;
    if (fullFirst) {
      full = fullFrame();
      incremental = incrementalFrame();
    } else {
      incremental = incrementalFrame();
      full = fullFrame();
    }
    fullFirst = !fullFirst;
    pairs.Add(incremental, full);
    state.SetIterationTime(incremental);
  }
  pairs.Report(state, "full_over_incremental");
  state.counters["dirty_percent"] = 100.0 * dirty / static_cast<double>(state.iterations()) / (double(kW) * kH);
  state.counters["dirty_pieces"] = pieceCount / static_cast<double>(state.iterations());
  state.counters["drawn_as_box"] = boxed / static_cast<double>(state.iterations());
}

}  // namespace

BENCHMARK(BM_SceneRenderPaired)->Arg(1)->Arg(7)->Arg(21)->Arg(50)->Arg(100)->UseManualTime()->Unit(benchmark::kMicrosecond);
