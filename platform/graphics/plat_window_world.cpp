// Window worlds: a world of the screen's pixel format that mirrors a window's
// client area and draws into its own memory context; and the check at a
// world's first lock that remakes a world whose buffer or window changed.
#include <cstring>

#include "platform/graphics/plat_dib_buffer.h"
#include "platform/graphics/plat_pixel_format.h"
#include "platform/graphics/plat_world.h"

namespace {

// Widened before subtracting, because the difference of two 32-bit edges may not fit in 32 bits.
int64_t Width(const PlatRect& r) { return int64_t(r.right) - r.left; }
int64_t Height(const PlatRect& r) { return int64_t(r.bottom) - r.top; }

// Compares the world's depth and size with its buffer's header and, when they differ, builds a new
// world to the header's values and swaps it in. outChanged is only ever set to true here;
// PlatPinWorld clears it beforehand.
PlatError RebuildPlainWorld(PlatPort* port, bool* outChanged) {
  PlatWorld* world = PlatWorldOf(port);
  const PlatDIBBuffer* buffer = world->dibBuffer;
  if (!buffer) return kPlatErrGraphics;
  const int64_t width = buffer->header.width;
  const int64_t height = PlatDIBHeight(buffer);
  if (world->bitsPerPixel == buffer->header.bitCount && Width(world->bounds) == width &&
      Height(world->bounds) == height)
    return kPlatErrNone;
  PlatColorTable colors{};
  if (buffer->header.bitCount <= 8) {
    uint32_t count = buffer->header.clrUsed;
    // A count of 0 means a full palette, so 8 bits give 1 << 8 = 256 entries; the upper limit
    // keeps within the colour table.
    if (count == 0 || count > 256) count = 1u << buffer->header.bitCount;
    PlatQuadsToColorTable(&colors, buffer->colors, count);
  }
  const PlatRect bounds{0, 0, int32_t(width), int32_t(height)};
  PlatPort* fresh = PlatNewWorld(&bounds, buffer->header.bitCount, buffer->header.bitCount <= 8 ? &colors : nullptr);
  if (!fresh) return kPlatErrNoMemory;
  // After the swap fresh holds the former buffer, so disposing it frees that one while the
  // caller's port pointer stays valid.
  PlatSwapWorldRecords(port, fresh);
  PlatDisposeWorld(fresh);
  if (outChanged) *outChanged = true;
  return kPlatErrNone;
}

}  // namespace

// Uses the given rectangle, or the window's client area when rect is null. Each stage runs only
// while ok holds, so success and failure share one exit that gives back the window's DC.
PlatPort* PlatNewWindowWorldForRect(PlatWindowId window, const PlatRect* rect) {
  PlatPortState* state = nullptr;
  PlatWorld* world = nullptr;
  PlatPort* port = PlatNewPort(&state, nullptr, &world);
  if (!port) return nullptr;
  PlatDC* windowDC = PlatGetDC(window);
  bool ok = windowDC != nullptr;
  PlatRect bounds{};
  if (ok) {
    if (rect) PlatClampRectForGdi(&bounds, rect);
    else ok = PlatGetClientRect(window, &bounds);
  }
  PlatPixelFormat format = ok ? PlatPixelFormatOfDC(windowDC) : 0;
  // A 5-6-5 screen gets a 5-5-5 world. The change comes before decoding, so the channel fields and
  // the buffer follow the same format.
  if (format == 0x565) format = 0x555;
  ok = ok && format != 0 && PlatDecodePixelFormat(format, world->channelSizes, world->channelShifts,
                                                  world->channelMasks, world->channelScales) > 0;
  if (ok) {
    world->bytesPerPixel = uint32_t(PlatDecodePixelFormat(format, nullptr, nullptr, nullptr, nullptr));
    world->bitsPerPixel = world->bytesPerPixel * 8;
    world->flags = kPlatWorldIsWindow;
    world->bounds = bounds;
    world->lockCount = 0;
    world->dibBuffer = PlatNewDIBBuffer(windowDC, &bounds, format, nullptr, true);
    ok = world->dibBuffer != nullptr;
  }
  if (ok) {
    world->window = window;
    // Borrowed from the buffer, which must therefore outlive its use.
    world->memoryDC = world->dibBuffer->memoryDC;
    world->rowBytes = PlatPaddedRowBytes(Width(bounds), world->bitsPerPixel);
    world->baseAddress = nullptr;
    if (world->bitsPerPixel <= 8) {
      PlatColorQuad quads[256];
      // The palette comes from the buffer's own DC; without entries the world could not map
      // colours, so creation fails.
      const uint32_t count = PlatGetDIBColorTable(world->memoryDC, quads, 256);
      ok = count != 0;
      if (ok) {
        world->dibBuffer->header.clrUsed = count;
        PlatQuadsToColorTable(&world->colorTable, quads, count);
        PlatBuildInverseTableFromQuads(world->inverseTable, quads, count);
      }
    } else {
      world->colorTable.count = 0;
    }
  }
  if (ok) {
    // Needs bitsPerPixel and the channel sizes, which are set above.
    world->colorSeed = PlatNewColorSeed(world);
    ok = PlatAttachPortDC(state, kPlatNoWindow, world->memoryDC, false) == kPlatErrNone;
  }
  if (windowDC) PlatReleaseDC(windowDC);
  if (!ok) {
    PlatDisposePort(port);
    return nullptr;
  }
  return port;
}

// Called by PlatPinWorld while the lock count is zero, since a rebuild replaces the pixels that a
// lock holder would be pointing at.
PlatError PlatRebuildWindowWorld(PlatPort* port, bool* outChanged) {
  PlatWorld* world = PlatWorldOf(port);
  if (!world) return kPlatErrGraphics;
  if (!(world->flags & kPlatWorldIsWindow)) return RebuildPlainWorld(port, outChanged);

  PlatDC* windowDC = PlatGetDC(world->window);
  if (!windowDC) return kPlatErrGraphics;
  PlatRect client;
  PlatGetClientRect(world->window, &client);
  const PlatDIBBuffer* buffer = world->dibBuffer;
  // The null test on buffer must stay ahead of the header comparisons, which read through it.
  bool changed = world->bitsPerPixel != PlatGetDeviceBitsPerPixel(windowDC) ||
                 !PlatRectsEqual(&world->bounds, &client) ||
                 world->bitsPerPixel != PlatGetDeviceBitsPerPixel(world->memoryDC) || !buffer ||
                 buffer->header.bitCount != world->bitsPerPixel || buffer->header.width != Width(client) ||
                 PlatDIBHeight(buffer) != Height(client);
  PlatReleaseDC(windowDC);
  // A minimised window reports an empty client area: the old world stays
  // until the window has a size again.
  if (Width(client) <= 0 || Height(client) <= 0) changed = false;
  if (!changed) return kPlatErrNone;
  // A null rectangle makes the new world follow the current client area, whatever rectangle the
  // old one was made for.
  PlatPort* fresh = PlatNewWindowWorldForRect(world->window, nullptr);
  if (!fresh) return kPlatErrNoMemory;
  PlatSwapPorts(port, fresh);
  PlatDisposePort(fresh);
  if (outChanged) *outChanged = true;
  return kPlatErrNone;
}
