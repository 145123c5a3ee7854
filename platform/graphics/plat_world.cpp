/*
 * Creates pixel worlds, hands out their memory or their DC, and replaces their contents on resize.
 * Locking pins the world, which may first rebuild it, and publishes the buffer's bits as
 * baseAddress until the last unpin. Two flags in the world record whether memory or GDI wrote
 * last; PlatLockWorldPixels and PlatGetPortDC read them to decide when the buffer must be
 * synchronised. Resizing builds a complete second world and swaps records, so port pointers held
 * elsewhere stay valid. The inverse colour tables share a one-entry cache behind a mutex.
 */
#include "platform/graphics/plat_world.h"

#include <atomic>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <utility>

#include "platform/graphics/plat_copy_world.h"
#include "platform/graphics/plat_dib_buffer.h"
#include "platform/graphics/plat_graphics.h"
#include "platform/graphics/plat_picture_load.h"
#include "platform/graphics/plat_pixel_format.h"

namespace {

uint32_t gPlatNextColorSeed = 34954;

// A delta of -1 becomes 0xFFFFFFFF, and unsigned wraparound makes adding it a subtraction. Nothing
// stops the count passing below zero, so callers test it first.
void AddLock(PlatWorld* world, int32_t delta) {
  std::atomic_ref<uint32_t>(world->lockCount).fetch_add(uint32_t(delta));
}

// The cast is needed because atomic_ref is given a non-const object; the load changes nothing.
uint32_t LockCount(const PlatWorld* world) {
  return std::atomic_ref<uint32_t>(const_cast<PlatWorld*>(world)->lockCount).load();
}

// Depth follows from the storage size, so a format held in two bytes counts as 16 bits however
// many its channels use.
bool SetChannels(PlatWorld* world, PlatPixelFormat format) {
  const int32_t bytes = PlatDecodePixelFormat(format, world->channelSizes, world->channelShifts,
                                              world->channelMasks, world->channelScales);
  if (bytes < 0) return false;
  world->bytesPerPixel = uint32_t(bytes);
  world->bitsPerPixel = uint32_t(bytes) * 8;
  return true;
}

}  // namespace

// Each 8-bit world draws a new number, even for equal colours, while deeper worlds with the same
// channel sizes share one code.
uint32_t PlatNewColorSeed(const PlatWorld* world) {
  if (world->bitsPerPixel != 8) return PlatChannelNibbleCode(world->channelSizes);
  return gPlatNextColorSeed++;
}

namespace {

// Tries each palette entry for each of the 4096 colours, over a million comparisons with 256
// entries, which is why the result is cached.
void SearchInverseTable(uint8_t inverse[4096], const PlatColorTable* table, uint32_t count) {
  for (int index = 0; index < 4096; ++index) {
    // Multiplying by 17 spreads a nibble over 0 to 255: index 0xF80 stands for red 255, green 136,
    // blue 0.
    const int r = 17 * ((index >> 8) & 15);
    const int g = 17 * ((index >> 4) & 15);
    const int b = 17 * (index & 15);
    int best = 0;
    int bestDistance = -1;
    for (uint32_t i = 0; i < count; ++i) {
      const PlatColor& c = table->entries[i];
      const int dr = c.red - r, dg = c.green - g, db = c.blue - b;
      const int distance = dr * dr + dg * dg + db * db;
      // The strict comparison lets the lowest index win among equally near entries.
      if (bestDistance < 0 || distance < bestDistance) {
        bestDistance = distance;
        best = int(i);
      }
    }
    inverse[index] = uint8_t(best);
  }
}

// The last table searched and its answer: mask worlds (the grey palette) and
// worlds of one picture's colours are made again and again with equal tables.
std::mutex gInverseCacheLock;
// The cached table, its answer and the valid flag are touched only while gInverseCacheLock is
// held.
PlatColorTable gInverseCacheTable{};
uint8_t gInverseCache[4096];
bool gInverseCacheValid = false;

}  // namespace

// Without colours every entry maps to index 0, and the cache is left alone.
void PlatBuildInverseTable(uint8_t inverse[4096], const PlatColorTable* table) {
  const uint32_t count = table ? (table->count > 256 ? 256 : table->count) : 0;
  if (count == 0) {
    std::memset(inverse, 0, 4096);
    return;
  }
  // Covers the fields ahead of the entries and the entries in use, so leftovers beyond the count
  // cannot cause a miss.
  const size_t bytes = offsetof(PlatColorTable, entries) + count * sizeof(PlatColor);
  std::lock_guard<std::mutex> hold(gInverseCacheLock);
  if (!gInverseCacheValid || gInverseCacheTable.count != count ||
      std::memcmp(&gInverseCacheTable, table, bytes) != 0) {
    SearchInverseTable(gInverseCache, table, count);
    std::memcpy(&gInverseCacheTable, table, bytes);
    gInverseCacheValid = true;
  }
  // Copied out under the lock, since another thread could otherwise refill the cache midway.
  std::memcpy(inverse, gInverseCache, 4096);
}

// Returns null for a missing or disallowed size, an undecodable format, or a one-byte format
// without colours. Once the port exists, each failure path disposes it.
PlatPort* PlatNewWorld(const PlatRect* bounds, PlatPixelFormat format, const PlatColorTable* colors) {
  if (!bounds) return nullptr;
  if (!PlatPictureSizeAllowed(int64_t(bounds->right) - bounds->left, int64_t(bounds->bottom) - bounds->top))
    return nullptr;
  PlatWorld* world = nullptr;
  PlatPort* port = PlatNewPort(nullptr, nullptr, &world);
  if (!port) return nullptr;
  if (!SetChannels(world, format) || (world->bytesPerPixel == 1 && !colors)) {
    PlatDisposePort(port);
    return nullptr;
  }
  world->flags = 0;
  world->bounds = *bounds;
  world->lockCount = 0;

  PlatRect clamped;
  PlatClampRectForGdi(&clamped, bounds);
  PlatColorQuad quads[256];
  const PlatColorQuad* entries = nullptr;
  if (colors && colors->count != 0) {
    // Clears the whole array so that entries beyond the palette's count are defined.
    std::memset(quads, 0, sizeof(quads));
    PlatColorTableToQuads(quads, nullptr, colors);
    entries = quads;
  }
  world->dibBuffer = PlatNewDIBBuffer(nullptr, &clamped, world->bitsPerPixel, entries, false);
  if (!world->dibBuffer) {
    PlatDisposePort(port);
    return nullptr;
  }
  world->rowBytes = PlatPaddedRowBytes(int64_t(bounds->right) - bounds->left, world->bitsPerPixel);
  world->baseAddress = nullptr;
  world->window = kPlatNoWindow;
  if (world->bytesPerPixel == 1) {
    world->colorTable = *colors;
    if (world->colorTable.count > 256) world->colorTable.count = 256;
    PlatBuildInverseTable(world->inverseTable, &world->colorTable);
  } else {
    world->colorTable.count = 0;
  }
  // Recognised by address, not content: a copy of the grey palette gets an ordinary new seed.
  world->colorSeed = colors == &gPlatGreyPalette ? kPlatGreyColorSeed : PlatNewColorSeed(world);
  return port;
}

PlatError PlatDisposeWorld(PlatPort* port) {
  PlatDisposePort(port);
  return kPlatErrNone;
}

// The memory DC is only forgotten here, because it belongs to the buffer just disposed.
void PlatReleaseWorldPixels(PlatWorld* world) {
  if (!world) return;
  PlatDisposeDIBBuffer(world->dibBuffer);
  world->dibBuffer = nullptr;
  world->window = kPlatNoWindow;
  world->memoryDC = nullptr;
  world->baseAddress = nullptr;
}

PlatError PlatPinWorld(PlatPort* port, PlatPort* maskPort, bool* outChanged) {
  if (outChanged) *outChanged = false;
  // The device-bitmap flush before touching memory has nothing to wait for:
  // every bitmap here is plain memory written synchronously.
  if (!PlatWorldOf(port)) return kPlatErrGraphics;
  // Only the first pin may rebuild; later ones must keep the buffer whose address is already in
  // use.
  if (LockCount(PlatWorldOf(port)) == 0) {
    const PlatError err = PlatRebuildWindowWorld(port, outChanged);
    if (err != kPlatErrNone) return err;
  }
  PlatWorld* world = PlatWorldOf(port);  // a rebuild keeps the port but swaps the record's contents
  if (!world->dibBuffer) return kPlatErrGraphics;
  AddLock(world, 1);
  world->baseAddress = world->dibBuffer->bits;
  // A mask is optional, and one without a buffer is passed over without an error.
  if (PlatWorld* mask = PlatMaskWorldOf(maskPort)) {
    if (mask->dibBuffer) {
      AddLock(mask, 1);
      mask->baseAddress = mask->dibBuffer->bits;
    }
  }
  return kPlatErrNone;
}

// Unpinning a world that is not pinned does nothing. The address is withdrawn only when the count
// returns to zero.
PlatError PlatUnpinWorld(PlatPort* port, PlatPort* maskPort) {
  if (PlatWorld* mask = PlatMaskWorldOf(maskPort)) {
    if (LockCount(mask) != 0) {
      AddLock(mask, -1);
      if (LockCount(mask) == 0) mask->baseAddress = nullptr;
    }
  }
  if (PlatWorld* world = PlatWorldOf(port)) {
    if (LockCount(world) != 0) {
      AddLock(world, -1);
      if (LockCount(world) == 0) world->baseAddress = nullptr;
    }
  }
  return kPlatErrNone;
}

PlatError PlatLockWorldPixels(PlatPort* port, PlatPort* maskPort, PlatPixelMapInfo* info, bool* outChanged) {
  if (info) std::memset(info, 0, sizeof(*info));
  const PlatError err = PlatPinWorld(port, maskPort, outChanged);
  if (err != kPlatErrNone) return err;
  PlatWorld* world = PlatWorldOf(port);
  // Comes after the pin, which may have exchanged the buffer and flags. GDI's drawing has to reach
  // memory before the caller reads it.
  if (world->flags & kPlatWorldGdiNewer) {
    const PlatError sync = PlatSyncDIBBuffer(world->dibBuffer, false);
    if (sync != kPlatErrNone) return sync;
    world->flags &= ~kPlatWorldGdiNewer;
  }
  // Set at lock time already, because writes through the returned address cannot be observed.
  world->flags |= kPlatWorldMemoryNewer;
  if (info) PlatDescribePixels(port, maskPort, info);
  return kPlatErrNone;
}

PlatError PlatUnlockWorldPixels(PlatPort* port, PlatPort* maskPort) {
  // Set again because PlatGetPortDC clears the flag during a lock, and the holder may have written
  // since.
  if (PlatWorld* world = PlatWorldOf(port)) world->flags |= kPlatWorldMemoryNewer;
  return PlatUnpinWorld(port, maskPort);
}

PlatDC* PlatGetPortDC(PlatPort* port) {
  PlatPortState* state = PlatPortStateOf(port);
  if (!state) return nullptr;
  if (PlatWorld* world = PlatWorldOf(port)) {
    const bool locked = LockCount(world) != 0;
    // While locked, memory can change at any moment, so it is synchronised even with the flag
    // clear. If that fails the flags stay and the DC is still returned.
    if (locked || (world->flags & kPlatWorldMemoryNewer)) {
      if (PlatSyncDIBBuffer(world->dibBuffer, true) == kPlatErrNone) {
        world->flags &= ~kPlatWorldMemoryNewer;
        world->flags |= kPlatWorldGdiNewer;
      }
    } else {
      // Whoever asks for the DC is assumed to draw with it.
      world->flags |= kPlatWorldGdiNewer;
    }
  }
  return state->dc;
}

// Pixels change owner by exchanging pointers, not by copying. The lock counts travel along, and
// PlatResizeWorld therefore refuses locked worlds.
void PlatSwapWorldRecords(PlatPort* a, PlatPort* b) {
  PlatWorld* x = PlatWorldOf(a);
  PlatWorld* y = PlatWorldOf(b);
  if (!x || !y || x == y) return;
  std::swap(x->bytesPerPixel, y->bytesPerPixel);
  std::swap(x->bitsPerPixel, y->bitsPerPixel);
  std::swap(x->flags, y->flags);
  std::swap(x->lockCount, y->lockCount);
  std::swap(x->colorSeed, y->colorSeed);
  for (int c = 0; c < 4; ++c) {
    std::swap(x->channelSizes[c], y->channelSizes[c]);
    std::swap(x->channelShifts[c], y->channelShifts[c]);
    std::swap(x->channelMasks[c], y->channelMasks[c]);
    std::swap(x->channelScales[c], y->channelScales[c]);
  }
  std::swap(x->bounds, y->bounds);
  std::swap(x->rowBytes, y->rowBytes);
  std::swap(x->baseAddress, y->baseAddress);
  std::swap(x->dibBuffer, y->dibBuffer);
  std::swap(x->window, y->window);
  std::swap(x->memoryDC, y->memoryDC);
}

PlatError PlatResizeWorld(PlatPort* port, PlatPort* maskPort, const PlatRect* newBounds) {
  PlatWorld* world = PlatWorldOf(port);
  PlatWorld* mask = PlatMaskWorldOf(maskPort);
  if (!world || !newBounds) return kPlatErrNoMemory;
  if (LockCount(world) != 0 || (mask && LockCount(mask) != 0)) return kPlatErrWorldLocked;
  const int64_t newWidth = int64_t(newBounds->right) - newBounds->left;
  const int64_t newHeight = int64_t(newBounds->bottom) - newBounds->top;
  // Only the origin moves here, as from 0..100 to 10..110, so the pixels stay in place.
  if (newWidth == int64_t(world->bounds.right) - world->bounds.left &&
      newHeight == int64_t(world->bounds.bottom) - world->bounds.top) {
    world->bounds = *newBounds;
    if (mask) mask->bounds = *newBounds;  // a mask world keeps its image world's bounds
    return kPlatErrNone;
  }

  // Derived from the channel sizes rather than the depth, so the new world keeps the same layout.
  const PlatPixelFormat format = world->bytesPerPixel == 1 ? 8 : PlatChannelNibbleCode(world->channelSizes);
  PlatPort* fresh = PlatNewWorld(newBounds, format, world->bytesPerPixel == 1 ? &world->colorTable : nullptr);
  if (!fresh) return kPlatErrNoMemory;
  PlatError err = PlatCopyWorldPixels(fresh, nullptr, 0, port, nullptr, nullptr, nullptr);
  PlatPort* freshMask = nullptr;
  if (err == kPlatErrNone && mask) {
    freshMask = PlatNewWorld(newBounds, 8, &gPlatGreyPalette);
    err = freshMask ? PlatCopyWorldPixels(freshMask, nullptr, 0, maskPort, nullptr, nullptr, nullptr)
                    : kPlatErrNoMemory;
  }
  // Both copies are made before either is swapped, so a failure leaves the
  // picture and its mask as they were, with matching bounds.
  if (err == kPlatErrNone) {
    PlatSwapWorldRecords(port, fresh);
    if (mask) PlatSwapWorldRecords(maskPort, freshMask);
  }
  // Holds the old pixels after a swap and the unused new ones after a failure; either way they are
  // no longer needed.
  PlatDisposeWorld(fresh);
  if (freshMask) PlatDisposeWorld(freshMask);
  return err;
}
