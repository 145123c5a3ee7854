// Decoding a 1024 x 768 PNG and JPEG through our readers, into an offscreen
// world and on into a PixelBuffer as the game decodes pictures, beside the
// libraries alone decoding the same file into a plain buffer (libpng's
// simplified reader; libjpeg from memory into blue, green, red, X rows). Each
// baseline runs before the readers compared with it; the "ratio" counter is
// our time over the baseline's (the target is at most 1.15).
#include <benchmark/benchmark.h>
#include <png.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <jpeglib.h>
#include <map>
#include <string>
#include <vector>

#include "platform/graphics/plat_graphics.h"
#include "platform/graphics/plat_picture_load.h"
#include "platform/graphics/plat_world.h"
#include "platform/memory/plat_memory.h"
#include "platform/pictures/plat_picture_readers.h"
#include "presentation/graphics/picture_loading.h"
#include "presentation/graphics/pixel_buffer.h"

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
  static const std::string file = [] {
    std::vector<uint8_t> rgb = TestPixels();
    jpeg_compress_struct cinfo;
    jpeg_error_mgr error;
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = kWidth;
    cinfo.image_height = kHeight;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 85, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
      JSAMPROW row = &rgb[size_t(cinfo.next_scanline) * kWidth * 3];
      jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    std::string out(reinterpret_cast<char*>(buffer), size);
    jpeg_destroy_compress(&cinfo);
    free(buffer);
    return out;
  }();
  return file;
}

std::map<std::string, double>& BaselineSeconds() {
  static std::map<std::string, double> seconds;
  return seconds;
}

// Runs the body and reports its time per picture; a baseline records it,
// a reader reports the ratio to the named baseline.
template <typename Body>
void Measure(benchmark::State& state, const char* baseline, const char* comparedWith, Body body) {
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    body();
    benchmark::ClobberMemory();
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                   double(state.iterations());
  state.counters["Mpixels/s"] = double(kWidth) * kHeight / seconds / 1e6;
  if (baseline) BaselineSeconds()[baseline] = seconds;
  if (comparedWith && BaselineSeconds().count(comparedWith))
    state.counters["ratio"] = seconds / BaselineSeconds()[comparedWith];
}

void ReadWithOurReader(benchmark::State& state, const std::string& file,
                       PlatError (*reader)(PlatPictureSource*, PlatPort**, PlatPort**,
                                           PlatTransferMode*, PlatPictureInfo*),
                       const char* comparedWith) {
  PlatInitGraphics();
  PlatHandle handle = PlatAllocHandle(file.size());
  std::memcpy(PlatHandleData(handle), file.data(), file.size());
  Measure(state, nullptr, comparedWith, [&] {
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

void DecodeIntoPixelBuffer(benchmark::State& state, const std::string& file, const char* comparedWith) {
  PlatInitGraphics();
  PlatHandle handle = PlatAllocHandle(file.size());
  std::memcpy(PlatHandleData(handle), file.data(), file.size());
  Measure(state, nullptr, comparedWith, [&] {
    PixelBuffer buffer;
    if (buffer.DecodePicture(handle) != 0) state.SkipWithError("decode");
    benchmark::DoNotOptimize(buffer.GetPixels());
  });
  PlatFreeHandle(handle);
}

void BM_PngLibpngSimplified(benchmark::State& state) {
  const std::string& file = PngFile();
  std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
  Measure(state, "png", nullptr, [&] {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    png_image_begin_read_from_memory(&image, file.data(), file.size());
    image.format = PNG_FORMAT_BGRA;
    png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
    benchmark::DoNotOptimize(pixels.data());
  });
}

void BM_PngOurReader(benchmark::State& state) {
  ReadWithOurReader(state, PngFile(), PlatReadPng, "png");
}

void BM_PngIntoPixelBuffer(benchmark::State& state) { DecodeIntoPixelBuffer(state, PngFile(), "png"); }

void BM_JpegLibjpeg(benchmark::State& state) {
  const std::string& file = JpegFile();
  std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
  Measure(state, "jpeg", nullptr, [&] {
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
  });
}

void BM_JpegOurReader(benchmark::State& state) {
  ReadWithOurReader(state, JpegFile(), PlatReadJpeg, "jpeg");
}

void BM_JpegIntoPixelBuffer(benchmark::State& state) { DecodeIntoPixelBuffer(state, JpegFile(), "jpeg"); }

BENCHMARK(BM_PngLibpngSimplified)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngOurReader)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngIntoPixelBuffer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegLibjpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegOurReader)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegIntoPixelBuffer)->Unit(benchmark::kMillisecond);

}  // namespace
