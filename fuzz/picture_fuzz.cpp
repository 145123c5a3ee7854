// Decodes untrusted bytes through picture recognition and the reader it
// picks. Bad data must be refused cleanly: an error with no world, or a world
// whose rows can all be read while it is locked.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/graphics/plat_graphics.h"
#include "platform/graphics/plat_picture_load.h"
#include "platform/graphics/plat_world.h"
#include "platform/memory/plat_memory.h"

namespace {

// Touches the first and the last byte of every row of the world and its mask,
// and every byte of the first and the last rows, so that a world smaller than
// its description shows up under the sanitizers. (Every byte of a world of
// tens of megapixels made from a few bytes would take longer than the
// fuzzer's time limit.)
uint32_t ReadAll(PlatPort* world, PlatPort* mask) {
  PlatPixelMapInfo info;
  if (PlatLockWorldPixels(world, mask, &info, nullptr)) std::abort();
  uint32_t sum = 0;
  int64_t width = int64_t(info.bounds.right) - info.bounds.left;
  int64_t height = int64_t(info.bounds.bottom) - info.bounds.top;
  const int64_t rowBytes = width * info.bytesPerPixel;
  for (int64_t y = 0; y < height && width > 0; ++y) {
    const uint8_t* row = info.baseAddress + y * info.rowBytes;
    const uint8_t* maskRow = mask ? info.maskBaseAddress + y * info.maskRowBytes : nullptr;
    if (y == 0 || y == height - 1) {
      for (int64_t x = 0; x < rowBytes; ++x) sum += row[x];
      for (int64_t x = 0; maskRow && x < width; ++x) sum += maskRow[x];
    } else {
      sum += row[0] + row[rowBytes - 1];
      if (maskRow) sum += maskRow[0] + maskRow[width - 1];
    }
  }
  PlatUnlockWorldPixels(world, mask);
  return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = PlatInitGraphics() == kPlatErrNone;
  if (!started || size > (1u << 20)) return 0;
  PlatHandle handle = PlatAllocHandle(size);
  if (!handle) return 0;
  if (size) std::memcpy(PlatHandleData(handle), data, size);
  static volatile uint32_t sink = 0;
  PlatPort* world = nullptr;
  PlatPort* mask = nullptr;
  PlatTransferMode mode;
  PlatPictureInfo info;
  PlatError error = PlatLoadPicture(handle, &world, &mask, &mode, &info);
  if (error != kPlatErrNone) {
    if (world || mask) std::abort();
  } else {
    if (!world) std::abort();
    sink = sink + ReadAll(world, mask);
    PlatDisposeWorld(world);
    if (mask) PlatDisposeWorld(mask);
  }
  PlatFreeHandle(handle);
  return 0;
}
