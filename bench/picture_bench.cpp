// Decoding a 1024 x 768 PNG and JPEG through our readers, into an offscreen
// world and on into a PixelBuffer as the game decodes pictures, beside the
// libraries alone decoding the same file into a plain buffer (libpng's
// simplified reader; libjpeg from memory into blue, green, red, X rows). The
// library runs beside our path in every iteration; the "ratio" counter is the
// median over those pairs of our time over the library's (the target is at
// most 1.15).
#include <benchmark/benchmark.h>
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <jpeglib.h>
#include <string>
#include <vector>

#include "platform/graphics/plat_graphics.h"
#include "platform/graphics/plat_picture_load.h"
#include "platform/graphics/plat_world.h"
#include "platform/memory/plat_memory.h"
#include "platform/pictures/plat_picture_readers.h"
#include "bench/paired_timing.h"
#include "presentation/graphics/picture_loading.h"
#include "presentation/graphics/pixel_buffer.h"
#include "tests/fixtures/jpeg_writer.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

// A picture with smooth areas and fine detail, as scenario backgrounds have.
std::vector<uint8_t> TestPixels() {
  std::vector<uint8_t> rgb(size_t(kWidth) * kHeight * 3);
  uint32_t noise = 12345;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      noise = noise * 1103515245u + 12345u;
      uint8_t* p = &rgb[(size_t(y) * kWidth + x) * 3];
      p[0] = uint8_t(x / 4 + ((noise >> 16) & 7));
      p[1] = uint8_t(y / 3);
      p[2] = uint8_t((x ^ y) & 0xFF);
    }
  return rgb;
}

const std::string& PngFile() {
  static const std::string file = [] {
    std::vector<uint8_t> rgb = TestPixels();
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = kWidth;
    image.height = kHeight;
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr);
    std::string out(size, '\0');
    png_image_write_to_memory(&image, out.data(), &size, 0, rgb.data(), 0, nullptr);
    out.resize(size);
    return out;
  }();
  return file;
}

const std::string& JpegFile() {
  static const std::string file = kqtest::WriteJpeg(kqtest::JpegSpec{kWidth, kHeight, 3, TestPixels(), 85});
  return file;
}

// The libraries alone, decoding the file into a plain buffer of 4-byte pixels.
void DecodeWithLibpng(const std::string& file, std::vector<uint8_t>& pixels) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  png_image_begin_read_from_memory(&image, file.data(), file.size());
  image.format = PNG_FORMAT_BGRA;
  png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
  benchmark::DoNotOptimize(pixels.data());
}

void DecodeWithLibjpeg(const std::string& file, std::vector<uint8_t>& pixels) {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr error;
  cinfo.err = jpeg_std_error(&error);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(file.data()), file.size());
  jpeg_read_header(&cinfo, TRUE);
  cinfo.out_color_space = JCS_EXT_BGRX;
  jpeg_start_decompress(&cinfo);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = &pixels[size_t(cinfo.output_scanline) * kWidth * 4];
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  benchmark::DoNotOptimize(pixels.data());
}

using Baseline = void (*)(const std::string&, std::vector<uint8_t>&);

double Seconds(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

// Each iteration runs the library alone and then our path on the same file,
// so that both see the same load on the machine; the reported time is ours
// alone, and the "ratio" counter is the median over the pairs of our time
// over the library's.
template <typename Body>
void MeasureBeside(benchmark::State& state, const std::string& file, Baseline baseline, Body body) {
  std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
  double ours = 0;
  std::vector<double> ratios;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    baseline(file, pixels);
    const auto middle = std::chrono::steady_clock::now();
    body();
    benchmark::ClobberMemory();
    const auto end = std::chrono::steady_clock::now();
    ours += Seconds(middle, end);
    if (Seconds(start, middle) > 0) ratios.push_back(Seconds(middle, end) / Seconds(start, middle));
    state.SetIterationTime(Seconds(middle, end));
  }
  state.counters["Mpixels/s"] = double(kWidth) * kHeight * double(state.iterations()) / ours / 1e6;
  if (!ratios.empty()) {
    std::sort(ratios.begin(), ratios.end());
    const size_t n = ratios.size();
    state.counters["ratio"] = n % 2 == 1 ? ratios[n / 2] : (ratios[n / 2 - 1] + ratios[n / 2]) / 2.0;
  }
}

void ReadWithOurReader(benchmark::State& state, const std::string& file,
                       PlatError (*reader)(PlatPictureSource*, PlatPort**, PlatPort**,
                                           PlatTransferMode*, PlatPictureInfo*),
                       Baseline baseline) {
  PlatInitGraphics();
  PlatHandle handle = PlatAllocHandle(file.size());
  std::memcpy(PlatHandleData(handle), file.data(), file.size());
  MeasureBeside(state, file, baseline, [&] {
    PlatPictureSource source{handle, PlatHandleSize(handle), 0};
    PlatPort* world = nullptr;
    PlatPort* mask = nullptr;
    if (reader(&source, &world, &mask, nullptr, nullptr) != kPlatErrNone) state.SkipWithError("read");
    benchmark::DoNotOptimize(world);
    PlatDisposeWorld(world);
    if (mask) PlatDisposeWorld(mask);
  });
  PlatFreeHandle(handle);
}

void DecodeIntoPixelBuffer(benchmark::State& state, const std::string& file, Baseline baseline) {
  PlatInitGraphics();
  PlatHandle handle = PlatAllocHandle(file.size());
  std::memcpy(PlatHandleData(handle), file.data(), file.size());
  MeasureBeside(state, file, baseline, [&] {
    PixelBuffer buffer;
    if (buffer.DecodePicture(handle) != 0) state.SkipWithError("decode");
    benchmark::DoNotOptimize(buffer.GetPixels());
  });
  PlatFreeHandle(handle);
}

// A 16-bit 5-6-5 world of the same size converted into a 4-byte PixelBuffer,
// as 16-bit pictures are, paired with a plain loop that widens each channel
// with a divide per pixel, the arithmetic the conversion must not do. Ours
// also makes its buffer each time, as loading a picture does. The counter
// divide_over_ours is the median of the pairs' time ratios (above 1: the
// conversion is faster than the dividing loop).
void BM_Picture16BitIntoPixelBuffer(benchmark::State& state) {
  PlatInitGraphics();
  const PlatRect bounds{0, 0, kWidth, kHeight};
  PlatPort* world = PlatNewWorld(&bounds, 0x565, &gPlatStandardPalette);
  if (world == nullptr) {
    state.SkipWithError("no 16-bit world");
    return;
  }
  PlatPixelMapInfo info;
  PlatLockWorldPixels(world, nullptr, &info, nullptr);
  uint32_t noise = 99;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth * 2; ++x) {
      noise = noise * 1103515245u + 12345u;
      info.baseAddress[y * info.rowBytes + x] = uint8_t(noise >> 16);
    }
  }
  std::vector<uint8_t> plain(size_t(kWidth) * kHeight * 4);
  // The channels' largest values come from the world's description, as a
  // reader of every layout takes them, so each widening is a real divide.
  uint32_t most[4], shift[4];
  for (int c = 0; c < 4; ++c) {
    most[c] = (1u << info.channelSizes[c]) - 1u;
    shift[c] = info.channelShifts[c];
  }
  const auto divideLoop = [&] {
    for (int y = 0; y < kHeight; ++y) {
      const uint8_t* in = info.baseAddress + y * info.rowBytes;
      uint8_t* out = plain.data() + size_t(y) * kWidth * 4;
      for (int x = 0; x < kWidth; ++x) {
        const uint32_t v = uint32_t(in[2 * x]) | uint32_t(in[2 * x + 1]) << 8;
        for (int c = 1; c < 4; ++c) out[4 * x + 3 - c] = uint8_t((v >> shift[c] & most[c]) * 255u / most[c]);
        out[4 * x + 3] = 255;
      }
    }
    benchmark::DoNotOptimize(plain.data());
  };
  benchpair::PairedRatios pairs;
  for (auto _ : state) {
    const double baseline = benchpair::PairedRatios::Time(1, divideLoop);
    const double ours = benchpair::PairedRatios::Time(1, [&] {
      PixelBuffer buffer;
      buffer.width = kWidth;
      buffer.height = kHeight;
      buffer.format = kPixelFormatAlpha32;
      if (buffer.StoreDecodedPixels(info) != 0) state.SkipWithError("convert");
      benchmark::DoNotOptimize(buffer.GetPixels());
    });
    pairs.Add(ours, baseline);
    state.SetIterationTime(ours);
  }
  pairs.Report(state, "divide_over_ours");
  PlatUnlockWorldPixels(world, nullptr);
  PlatDisposeWorld(world);
}

void BM_PngOurReader(benchmark::State& state) { ReadWithOurReader(state, PngFile(), PlatReadPng, DecodeWithLibpng); }
void BM_PngIntoPixelBuffer(benchmark::State& state) { DecodeIntoPixelBuffer(state, PngFile(), DecodeWithLibpng); }
void BM_JpegOurReader(benchmark::State& state) {
  ReadWithOurReader(state, JpegFile(), PlatReadJpeg, DecodeWithLibjpeg);
}
void BM_JpegIntoPixelBuffer(benchmark::State& state) { DecodeIntoPixelBuffer(state, JpegFile(), DecodeWithLibjpeg); }

BENCHMARK(BM_PngOurReader)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_PngIntoPixelBuffer)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_JpegOurReader)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_JpegIntoPixelBuffer)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_Picture16BitIntoPixelBuffer)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
