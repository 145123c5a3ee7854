#pragma once
// Offscreen worlds: a rectangle of pixels in one pixel format, with a colour
// table and an inverse colour table for indexed pixels, and a lock count that
// says when the pixel memory may be addressed. Every operation names a world
// by the address of its port.
#include <cstdint>

#include "platform/graphics/plat_color_table.h"
#include "platform/graphics/plat_device_context.h"
#include "platform/graphics/plat_picture_load.h"
#include "platform/graphics/plat_port.h"
#include "platform/graphics/plat_rect.h"
#include "platform/runtime/plat_error.h"

struct PlatDIBBuffer;

// World flags.
inline constexpr uint32_t kPlatWorldIsWindow = 1;      // bounds follow a window's client area
inline constexpr uint32_t kPlatWorldGdiNewer = 16;     // the device bitmap may hold newer pixels
inline constexpr uint32_t kPlatWorldMemoryNewer = 32;  // memory may hold newer pixels

struct PlatWorld {
  PlatOwnerLinks owner;
  uint32_t bytesPerPixel;
  uint32_t bitsPerPixel;  // always 8 x bytesPerPixel (a 15-bit world says 16)
  uint32_t flags;
  uint32_t lockCount;  // changed only atomically
  // Equal seeds and bits per pixel mean the same format and colours.
  uint32_t colorSeed;
  uint8_t channelSizes[4];  // alpha, red, green, blue
  uint8_t channelShifts[4];
  uint8_t channelMasks[4];
  uint16_t channelScales[4];
  PlatRect bounds;    // right and bottom exclusive
  uint32_t rowBytes;  // padded to 4 bytes; the first row is the top one
  uint8_t* baseAddress;  // the top-left pixel while locked, else null
  PlatDIBBuffer* dibBuffer;
  PlatWindowId window;  // window worlds
  PlatDC* memoryDC;     // window worlds
  PlatColorTable colorTable;  // 1-byte worlds (count 0 otherwise)
  uint8_t inverseTable[4096];  // entry r << 8 | g << 4 | b: the nearest entry to (17r, 17g, 17b)
};

// A new world-only port, unlocked, its pixels zero-filled; null when memory or
// the format fails, or when a side is below 1 or above 16384 pixels or the
// area above 64 Mpixels. Format 8 needs the colour table (it is copied).
PlatPort* PlatNewWorld(const PlatRect* bounds, PlatPixelFormat format, const PlatColorTable* colors);
// Releases the pixels and frees the port, whatever the lock count. Returns 0.
PlatError PlatDisposeWorld(PlatPort* port);
// Disposes the world's buffer and clears its buffer, window, context and base.
void PlatReleaseWorldPixels(PlatWorld* world);
// The seed for a world whose channels are set: the nibble code for direct
// colour, else the next value of a counter that starts at 34954.
uint32_t PlatNewColorSeed(const PlatWorld* world);
// The 4096-entry inverse table of a colour table: first nearest entry wins.
void PlatBuildInverseTable(uint8_t inverse[4096], const PlatColorTable* table);

// Locks the world (and the mask world, which may be null) and makes the memory
// copy current; fills the info when given; sets *outChanged (when given) when
// the world had to be rebuilt. Returns 0, kPlatErrGraphics, kPlatErrNoMemory
// or the rebuild's error.
PlatError PlatLockWorldPixels(PlatPort* port, PlatPort* maskPort, PlatPixelMapInfo* info, bool* outChanged);
// Marks memory as the newer copy and releases one lock of each. Returns 0.
PlatError PlatUnlockWorldPixels(PlatPort* port, PlatPort* maskPort);
PlatError PlatPinWorld(PlatPort* port, PlatPort* maskPort, bool* outChanged);
PlatError PlatUnpinWorld(PlatPort* port, PlatPort* maskPort);
// The device context of a port with a drawing state, after bringing its
// world's device bitmap up to date.
PlatDC* PlatGetPortDC(PlatPort* port);

// New bounds for a world and its mask world (null allowed), scaling the
// picture when the size changes. Returns 0, kPlatErrWorldLocked while either is
// locked, kPlatErrNoMemory (also for sizes a new world refuses) or the copy's
// error; on failure nothing changes.
PlatError PlatResizeWorld(PlatPort* port, PlatPort* maskPort, const PlatRect* newBounds);
// Exchanges everything of two world records but their owner links, colour
// tables and inverse tables.
void PlatSwapWorldRecords(PlatPort* a, PlatPort* b);
// The check at a world's first lock: remakes the world when its buffer (or,
// for a window world, its window) no longer matches it.
PlatError PlatRebuildWindowWorld(PlatPort* port, bool* outChanged);
