#pragma once
// Running a format reader over bytes in a handle and reading back the world
// it made, and writers of PNG and JPEG fixtures through the libraries.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/graphics/plat_picture_load.h"
#include "platform/graphics/plat_world.h"
#include "tests/fixtures/jpeg_writer.h"

namespace kqtest {

using PictureReaderFn = PlatError (*)(PlatPictureSource*, PlatPort**, PlatPort**,
                                      PlatTransferMode*, PlatPictureInfo*);

// What a reader returned, with the world's pixels copied out.
struct ReadResult {
  PlatError error = 0;
  bool hasWorld = false, hasMask = false;
  PlatRect bounds{};
  uint32_t bytesPerPixel = 0;
  std::vector<uint8_t> pixels;  // rows without padding
  std::vector<uint8_t> mask;
  PlatColorTable colors{};
  PlatTransferMode mode{};
  PlatPictureInfo info{};
  int64_t width() const { return int64_t(bounds.right) - bounds.left; }
  int64_t height() const { return int64_t(bounds.bottom) - bounds.top; }
  // The bytes of the pixel at (x, y), least significant first, as a number.
  uint32_t Pixel(int64_t x, int64_t y) const;
  uint8_t Mask(int64_t x, int64_t y) const { return mask[size_t(y * width() + x)]; }
};

// Runs the reader with every output given (or without the mask output).
ReadResult ReadPicture(PictureReaderFn reader, const std::string& bytes, bool wantMask = true);

struct PngSpec {
  uint32_t width = 1, height = 1;
  int colorType = 0, depth = 8;
  bool interlaced = false;
  std::vector<std::string> rows;  // each row as libpng takes it
  std::vector<uint32_t> palette;  // 0xRRGGBB
  std::vector<uint8_t> alphas;    // tRNS of a palette
  bool phys = false;
  uint32_t physX = 0, physY = 0;
  int physUnit = 0;
  bool offs = false;
  int32_t offsX = 0, offsY = 0;
  int offsUnit = 0;
  double gamma = 0;  // written when above 0
  bool srgb = false;
  bool background = false;
  uint16_t backgroundValues[4] = {0, 0, 0, 0};  // index, red, green, blue (or grey in red)
};
std::string WritePng(const PngSpec& spec);

}  // namespace kqtest
