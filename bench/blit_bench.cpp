// Full-screen composition through the blitter beside pixman's nearest
// operations and memcpy of the same bytes. Each baseline runs just before the
// routines it is compared with; the counters give megapixels per second and
// the ratio of our rate to the baseline's (above 1 means faster). The
// baselines' names start with Blit too, so that a filter on Blit keeps them.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <chrono>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/paired_timing.h"
#include "presentation/graphics/blitter.h"
#include "presentation/graphics/pixel_buffer.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr double kPixels = static_cast<double>(kWidth) * kHeight;

// Rates of the baselines measured so far in this run, by name.
std::map<std::string, double>& BaselineRates() {
  static std::map<std::string, double> rates;
  return rates;
}

// Runs the body for the benchmark's iterations and reports its rate; as a
// baseline it records the rate, otherwise it reports the ratios to the named
// baselines that have run.
template <typename Body>
void Measure(benchmark::State& state, const char* baseline, const std::vector<const char*>& compareWith,
             Body body) {
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    body();
    benchmark::ClobberMemory();
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double mpix = kPixels * static_cast<double>(state.iterations()) / seconds / 1e6;
  state.counters["Mpix/s"] = mpix;
  if (baseline != nullptr) BaselineRates()[baseline] = mpix;
  for (const char* name : compareWith) {
    const auto it = BaselineRates().find(name);
    if (it != BaselineRates().end()) state.counters[std::string("x_") + name] = mpix / it->second;
  }
}

// A picture of random colours; alpha pictures get every alpha value, keyed
// pictures about a third of white pixels.
void FillPicture(PixelBuffer& picture, uint32_t format) {
  picture.Allocate(kWidth, kHeight, format);
  std::mt19937 random(1234);
  const uint32_t bytes = format & 7;
  for (int i = 0; i < kWidth * kHeight; ++i) {
    uint8_t* p = picture.pixels + static_cast<size_t>(i) * bytes;
    const uint32_t v = random();
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    if (bytes == 4) p[3] = static_cast<uint8_t>(v >> 24);
    if (format == kPixelFormatKeyed24 && (v >> 24) % 3 == 0) p[0] = p[1] = p[2] = 255;
  }
}

struct PixmanPair {
  std::vector<uint32_t> sourceBits;
  std::vector<uint8_t> destBits;
  pixman_image_t* source = nullptr;
  pixman_image_t* dest = nullptr;
  PixmanPair(pixman_format_code_t sourceFormat, pixman_format_code_t destFormat, int destBytes) {
    sourceBits.resize(static_cast<size_t>(kWidth) * kHeight);
    destBits.resize(static_cast<size_t>(kWidth) * kHeight * destBytes + 16, 0x40);
    std::mt19937 random(1234);
    for (auto& v : sourceBits) {
      // Premultiplied, as pixman's OVER expects: no channel above alpha.
      const uint32_t r = random();
      const uint32_t a = r >> 24;
      uint32_t out = a << 24;
      for (int shift = 0; shift < 24; shift += 8) out |= (((r >> shift) & 0xFF) * a / 255) << shift;
      v = out;
    }
    source = pixman_image_create_bits(sourceFormat, kWidth, kHeight, sourceBits.data(), kWidth * 4);
    dest = pixman_image_create_bits(destFormat, kWidth, kHeight, reinterpret_cast<uint32_t*>(destBits.data()),
                                    kWidth * destBytes);
  }
  ~PixmanPair() {
    pixman_image_unref(source);
    pixman_image_unref(dest);
  }
  void Composite(pixman_op_t op) {
    pixman_image_composite32(op, source, nullptr, dest, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
  }
};

void BM_BlitBaselineMemcpy24(benchmark::State& state) {
  std::vector<uint8_t> from(static_cast<size_t>(kWidth) * kHeight * 3, 7);
  std::vector<uint8_t> to(from.size());
  Measure(state, "memcpy", {}, [&] { std::memcpy(to.data(), from.data(), from.size()); });
}

void BM_BlitBaselinePixmanOverOnX888(benchmark::State& state) {
  PixmanPair pair(PIXMAN_a8r8g8b8, PIXMAN_x8r8g8b8, 4);
  Measure(state, "pixman_over_x888", {}, [&] { pair.Composite(PIXMAN_OP_OVER); });
}

void BM_BlitBaselinePixmanOverOn888(benchmark::State& state) {
  PixmanPair pair(PIXMAN_a8r8g8b8, PIXMAN_r8g8b8, 3);
  Measure(state, "pixman_over_888", {}, [&] { pair.Composite(PIXMAN_OP_OVER); });
}

void BM_BlitBaselinePixmanSrc888(benchmark::State& state) {
  std::vector<uint8_t> from(static_cast<size_t>(kWidth) * kHeight * 3 + 16, 7);
  std::vector<uint8_t> to(from.size());
  pixman_image_t* source = pixman_image_create_bits(PIXMAN_r8g8b8, kWidth, kHeight,
                                                    reinterpret_cast<uint32_t*>(from.data()), kWidth * 3);
  pixman_image_t* dest = pixman_image_create_bits(PIXMAN_r8g8b8, kWidth, kHeight,
                                                  reinterpret_cast<uint32_t*>(to.data()), kWidth * 3);
  Measure(state, "pixman_src_888", {}, [&] {
    pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, dest, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
  });
  pixman_image_unref(source);
  pixman_image_unref(dest);
}

// Our copy of a whole picture of the format onto the 24-bit back buffer.
void CompositeOnBackBuffer(benchmark::State& state, uint32_t pictureFormat,
                           const std::vector<const char*>& compareWith) {
  PixelBuffer back;
  back.Allocate(kWidth, kHeight, kPixelFormatOpaque24);
  PixelBuffer picture;
  FillPicture(picture, pictureFormat);
  const PixelCopyRoutine copy = gPixelBlitTable[PixelBlitKey(back.format, picture.format)];
  Measure(state, nullptr, compareWith,
          [&] { copy(back, PixelPoint{0, 0}, picture, IntRect{0, 0, kWidth, kHeight}); });
}

void BM_BlitAlphaOnBackBuffer(benchmark::State& state) {
  CompositeOnBackBuffer(state, kPixelFormatAlpha32, {"pixman_over_x888", "pixman_over_888"});
}

// The same alpha composition paired with pixman's OVER onto x888, pair by
// pair, so that a busier moment of the machine moves both alike: the counter
// x_pixman_over_x888 is the median of the pairs' ratios (above 1: ours is
// faster).
void BM_BlitAlphaOnBackBufferPaired(benchmark::State& state) {
  PixmanPair pair(PIXMAN_a8r8g8b8, PIXMAN_x8r8g8b8, 4);
  PixelBuffer back;
  back.Allocate(kWidth, kHeight, kPixelFormatOpaque24);
  PixelBuffer picture;
  FillPicture(picture, kPixelFormatAlpha32);
  const PixelCopyRoutine copy = gPixelBlitTable[PixelBlitKey(back.format, picture.format)];
  benchpair::PairedRatios pairs;
  for (auto _ : state) {
    const double baseline = benchpair::PairedRatios::Time(4, [&] { pair.Composite(PIXMAN_OP_OVER); });
    const double ours = benchpair::PairedRatios::Time(
        4, [&] { copy(back, PixelPoint{0, 0}, picture, IntRect{0, 0, kWidth, kHeight}); });
    pairs.Add(ours, baseline);
    state.SetIterationTime(ours);
  }
  pairs.Report(state, "x_pixman_over_x888");
}

void BM_BlitKeyedOnBackBuffer(benchmark::State& state) {
  CompositeOnBackBuffer(state, kPixelFormatKeyed24, {"pixman_over_x888", "pixman_over_888", "memcpy"});
}

void BM_BlitOpaqueOnBackBuffer(benchmark::State& state) {
  CompositeOnBackBuffer(state, kPixelFormatOpaque24, {"pixman_src_888", "memcpy"});
}

// The copy the scene really makes: a 64 x 64 sprite onto the 640 x 480 back
// buffer, row by row at a different place each time, paired with one memmove
// of the bytes it writes (what the full-width copy above comes down to). The
// counter memmove_over_ours is the median of the pairs' time ratios.
void SpriteOnBackBuffer(benchmark::State& state, uint32_t format) {
  constexpr int kSide = 64;
  PixelBuffer back;
  back.Allocate(kWidth, kHeight, kPixelFormatOpaque24);
  PixelBuffer sprite;
  sprite.Allocate(kSide, kSide, format);
  std::mt19937 random(99);
  for (uint32_t i = 0; i < sprite.rowBytes * kSide; ++i) sprite.pixels[i] = static_cast<uint8_t>(random());
  // The baseline's two blocks lie in one buffer, 1 KiB off a multiple of 4 KiB
  // apart, so that their placement by the allocator cannot slow the copy.
  const size_t bytes = static_cast<size_t>(kSide) * kSide * 3;
  std::vector<uint8_t> blocks(2 * bytes + 5120, 7);
  uint8_t* const from = blocks.data();
  uint8_t* const to = blocks.data() + bytes + 5120;
  const PixelCopyRoutine copy = gPixelBlitTable[PixelBlitKey(back.format, sprite.format)];
  benchpair::PairedRatios pairs;
  int32_t n = 0;
  for (auto _ : state) {
    const PixelPoint at{(n * 37) % (kWidth - kSide), (n * 53) % (kHeight - kSide)};
    ++n;
    const double baseline =
        benchpair::PairedRatios::Time(16, [&] { std::memmove(to, from, bytes); });
    const double ours =
        benchpair::PairedRatios::Time(16, [&] { copy(back, at, sprite, IntRect{0, 0, kSide, kSide}); });
    pairs.Add(ours, baseline);
    state.SetIterationTime(ours);
  }
  pairs.Report(state, "memmove_over_ours");
}

void BM_BlitSprite64OpaqueRows(benchmark::State& state) { SpriteOnBackBuffer(state, kPixelFormatOpaque24); }
void BM_BlitSprite64AlphaRows(benchmark::State& state) { SpriteOnBackBuffer(state, kPixelFormatAlpha32); }

}  // namespace

BENCHMARK(BM_BlitSprite64OpaqueRows)->UseManualTime()->Iterations(20000);
BENCHMARK(BM_BlitSprite64AlphaRows)->UseManualTime()->Iterations(20000);
BENCHMARK(BM_BlitBaselineMemcpy24);
BENCHMARK(BM_BlitBaselinePixmanOverOnX888);
BENCHMARK(BM_BlitBaselinePixmanOverOn888);
BENCHMARK(BM_BlitBaselinePixmanSrc888);
BENCHMARK(BM_BlitAlphaOnBackBuffer);
BENCHMARK(BM_BlitAlphaOnBackBufferPaired)->UseManualTime()->Iterations(500);
BENCHMARK(BM_BlitKeyedOnBackBuffer);
BENCHMARK(BM_BlitOpaqueOnBackBuffer);
