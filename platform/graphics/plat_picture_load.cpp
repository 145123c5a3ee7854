/*
 * Gives picture readers what they share: bounded reading from the source, default results, a
 * description of a world's pixels, and storing decoded rows. A reader pulls bytes through
 * PlatReadPictureBytes, which advances the source, and hands finished rows to one of the two store
 * functions, chosen by the world's depth. Those write the image and, where a fitting mask world
 * exists, the row's alpha into the mask. They lock the worlds for the one row if the caller has
 * not, so a caller storing many rows can lock once around them.
 */
#include "platform/graphics/plat_picture_load.h"

#include <cstring>

#include "platform/graphics/plat_dib_buffer.h"
#include "platform/graphics/plat_port.h"
#include "platform/graphics/plat_world.h"

namespace {

// Locks the world (and mask) for a row store when the caller has not; returns
// false when it cannot.
struct RowLock {
  // Set only when this object took the lock itself, so the destructor leaves a caller's lock in
  // place.
  PlatPort* port = nullptr;
  PlatPort* maskPort = nullptr;
  bool ok = true;
  RowLock(PlatPort* p, PlatPort* m, PlatWorld* world, PlatWorld* mask) {
    // A base address serves as the sign of a locked world. If either world lacks one, both are
    // locked together.
    if (world->baseAddress && (!mask || mask->baseAddress)) return;
    ok = PlatLockWorldPixels(p, m, nullptr, nullptr) == kPlatErrNone;
    if (ok) {
      port = p;
      maskPort = m;
    }
  }
  ~RowLock() {
    if (port) PlatUnlockWorldPixels(port, maskPort);
  }
};

// The mask world to write, when it matches the image world's size.
PlatWorld* UsableMask(const PlatWorld* world, PlatWorld* mask) {
  // A mask larger than the image is accepted and filled from its top left; one that is smaller
  // either way is ignored, and the image is still stored.
  if (!mask || mask->bytesPerPixel != 1) return nullptr;
  const int64_t w = int64_t(world->bounds.right) - world->bounds.left;
  const int64_t h = int64_t(world->bounds.bottom) - world->bounds.top;
  if (int64_t(mask->bounds.right) - mask->bounds.left < w || int64_t(mask->bounds.bottom) - mask->bounds.top < h)
    return nullptr;
  return mask;
}

// Rows count from 0 at the top edge, whatever its coordinate: bounds from 10 to 20 accept rows 0
// to 9.
bool RowInside(const PlatWorld* world, int32_t row) {
  return row >= 0 && int64_t(row) < int64_t(world->bounds.bottom) - world->bounds.top;
}

// Writes the low byte first whatever the machine's byte order: 0x123456 in 3 bytes becomes 56 34
// 12.
void StoreValue(uint8_t* at, uint32_t value, uint32_t bytes) {
  for (uint32_t i = 0; i < bytes; ++i) at[i] = uint8_t(value >> (8 * i));
}

}  // namespace

void PlatInitTransferMode(PlatTransferMode* mode) {
  if (!mode) return;
  mode->mode = kPlatTransferCopy;
  mode->value = 0xFFFFFFFFu;
}

void PlatInitPictureInfo(PlatPictureInfo* info) {
  if (!info) return;
  std::memset(info, 0, sizeof(*info));
  info->background = PlatColor{0xFF, 0xFF, 0xFF, 0xFF};
}

PlatError PlatReadPictureBytes(PlatPictureSource* source, void* destination, uint32_t count) {
  if (count == 0) return kPlatErrNone;
  if (!source || !destination) return kPlatErrBadPicture;
  // Added in 64 bits because a 32-bit sum could wrap and pass: 4294967290 plus 10 would become 4.
  // A failed read copies nothing and leaves the position where it was.
  if (uint64_t(source->position) + count > source->size) return kPlatErrBadPicture;
  // The handle may have shrunk since the source was set up.
  if (uint64_t(source->position) + count > PlatHandleSize(source->data)) return kPlatErrBadPicture;
  std::memcpy(destination, PlatHandleData(source->data) + source->position, count);
  source->position += count;
  return kPlatErrNone;
}

bool PlatDescribePixels(PlatPort* port, PlatPort* maskPort, PlatPixelMapInfo* info) {
  if (!info) return false;
  std::memset(info, 0, sizeof(*info));
  PlatWorld* world = PlatWorldOf(port);
  if (!world) return false;
  info->bytesPerPixel = world->bytesPerPixel;
  info->bitsPerPixel = world->bitsPerPixel;
  info->rowBytes = world->rowBytes;
  info->bounds = world->bounds;
  info->baseAddress = world->baseAddress;
  info->dibBuffer = world->dibBuffer;
  info->port = port;
  std::memcpy(info->channelSizes, world->channelSizes, 4);
  std::memcpy(info->channelShifts, world->channelShifts, 4);
  std::memcpy(info->channelMasks, world->channelMasks, 4);
  std::memcpy(info->channelScales, world->channelScales, sizeof(info->channelScales));
  if (PlatWorld* mask = PlatMaskWorldOf(maskPort)) {
    info->maskRowBytes = mask->rowBytes;
    info->maskBaseAddress = mask->baseAddress;
  }
  if (PlatPortStateOf(port)) {
    info->dc = PlatGetPortDC(port);
    info->drawingPort = port;
  }
  if (world->bytesPerPixel == 1) {
    // Both tables point into the world or at what it holds, so the description must not outlive
    // the world.
    info->colorTable = &world->colorTable;
    info->inverseTable = world->inverseTable;
  }
  // False can also mean that the world exists but is not locked; the description is filled in all
  // the same.
  return world->lockCount != 0;
}

PlatRect* PlatGetWorldBounds(PlatPort* port, PlatRect* outRect) {
  if (!outRect) return nullptr;
  const PlatWorld* world = PlatWorldOf(port);
  *outRect = world ? world->bounds : PlatRect{0, 0, 0, 0};
  return outRect;
}

void PlatStoreIndexedRow(PlatPort* port, PlatPort* maskPort, int32_t row, const uint8_t* indices) {
  PlatWorld* world = PlatWorldOf(port);
  if (!world || !indices || world->bytesPerPixel != 1 || !RowInside(world, row)) return;
  PlatWorld* mask = UsableMask(world, PlatMaskWorldOf(maskPort));
  // Held until the function returns. The base addresses are read after this line because locking
  // may be what sets them.
  RowLock lock(port, mask ? maskPort : nullptr, world, mask);
  if (!lock.ok || !world->baseAddress) return;
  const int64_t width = int64_t(world->bounds.right) - world->bounds.left;
  uint8_t* out = world->baseAddress + int64_t(row) * world->rowBytes;
  std::memcpy(out, indices, size_t(width));
  if (mask && mask->baseAddress) {
    uint8_t* m = mask->baseAddress + int64_t(row) * mask->rowBytes;
    // The mask takes the alpha of the pixel's palette entry: an index whose entry has alpha 128
    // writes 128.
    for (int64_t x = 0; x < width; ++x) m[x] = world->colorTable.entries[indices[x]].alpha;
  }
}

void PlatStoreArgbRow(PlatPort* port, PlatPort* maskPort, int32_t row, const uint8_t* pixels) {
  PlatWorld* world = PlatWorldOf(port);
  if (!world || !pixels || world->bytesPerPixel < 2 || !RowInside(world, row)) return;
  PlatWorld* mask = UsableMask(world, PlatMaskWorldOf(maskPort));
  RowLock lock(port, mask ? maskPort : nullptr, world, mask);
  if (!lock.ok || !world->baseAddress) return;
  const uint8_t* sizes = world->channelSizes;
  const uint8_t* shifts = world->channelShifts;
  // The pixel's own alpha is not stored in the image, where the alpha bits are all set; it goes to
  // the mask alone.
  uint32_t opaque = sizes[0] ? uint32_t(world->channelMasks[0]) << shifts[0] : 0;
  // A 4-byte format without alpha keeps its unused top byte opaque, so that
  // readers of the pixel's fourth byte see an opaque picture.
  if (world->bytesPerPixel == 4 && sizes[0] == 0) opaque = 0xFF000000u;
  const uint32_t bytes = world->bytesPerPixel;
  const int64_t width = int64_t(world->bounds.right) - world->bounds.left;
  uint8_t* out = world->baseAddress + int64_t(row) * world->rowBytes;
  for (int64_t x = 0; x < width; ++x) {
    const uint8_t* p = pixels + 4 * x;
    // Each source pixel is four bytes in the order alpha, red, green, blue, and a channel keeps
    // its top bits. For 5-6-5 with shifts 11, 5 and 0, red 200, green 100 and blue 50 become 25,
    // 25 and 6, which combine to 0xCB26.
    const uint32_t value = (uint32_t(p[1]) >> (8 - sizes[1])) << shifts[1] |
                           (uint32_t(p[2]) >> (8 - sizes[2])) << shifts[2] |
                           (uint32_t(p[3]) >> (8 - sizes[3])) << shifts[3] | opaque;
    StoreValue(out + x * bytes, value, bytes);
  }
  if (mask && mask->baseAddress) {
    uint8_t* m = mask->baseAddress + int64_t(row) * mask->rowBytes;
    for (int64_t x = 0; x < width; ++x) m[x] = pixels[4 * x];
  }
}
