#pragma once
// Device contexts, bitmaps and windows as the graphics layer sees them: plain
// records over our own memory. A window is the host's window id; its client
// rectangle comes from a function the host registers, so that the platform
// needs nothing of the host. Every window draws in the screen's format, 32 bits
// per pixel with 8-bit red, green and blue.
#include <cstdint>

#include "platform/graphics/plat_rect.h"
#include "platform/graphics/plat_region.h"

using PlatWindowId = intptr_t;
// The value a drawing state records for a device context given by its caller.
inline constexpr PlatWindowId kPlatNoWindow = -1;
inline constexpr uint32_t kPlatScreenBitsPerPixel = 32;

// The host's answer to "what is the client rectangle of this window": false
// when it knows no such window.
using PlatClientRectProc = bool (*)(PlatWindowId window, PlatRect* client);
// Registers the host's function (null forgets it: then no window is known).
void PlatSetClientRectProc(PlatClientRectProc proc);
// The client rectangle of a window through the host's function.
bool PlatGetClientRect(PlatWindowId window, PlatRect* client);

// An RGBQUAD-style colour entry {blue, green, red, 0}.
struct PlatColorQuad {
  uint8_t blue;
  uint8_t green;
  uint8_t red;
  uint8_t reserved;
};

// A bitmap that a device context can hold: a DIB section (pixels shared with
// the buffer that made it) or a device bitmap (pixels of its own, in the same
// layout as the buffer that mirrors it).
struct PlatBitmap {
  uint8_t* bits;
  int32_t width;
  int32_t height;
  uint32_t bitsPerPixel;
  uint32_t rowBytes;
  uint32_t colorCount;
  bool ownsBits;
  PlatColorQuad colors[256];
};

enum class PlatDCKind : int32_t { kWindow = 1, kMemory = 2 };

struct PlatDCSavedState;

struct PlatDC {
  PlatDCKind kind;
  PlatWindowId window;    // window device contexts only
  uint32_t bitsPerPixel;  // of the device (the screen's, for windows and memory contexts made on them)
  PlatBitmap* bitmap;     // memory contexts: the bitmap selected in it (starts as its stock bitmap)
  PlatBitmap* stockBitmap;
  PlatRegion* clip;  // null: no clip region
  PlatDCSavedState* saved;  // stack of SaveDC states, newest first
  int32_t saveCount;
};

// The device context of a window (null when the host knows no such window);
// released with PlatReleaseDC.
PlatDC* PlatGetDC(PlatWindowId window);
void PlatReleaseDC(PlatDC* dc);
// A memory context compatible with a device context, holding a 1x1 stock bitmap.
PlatDC* PlatCreateCompatibleDC(const PlatDC* dc);
void PlatDeleteDC(PlatDC* dc);
// The device's bits per pixel (BITSPIXEL).
uint32_t PlatGetDeviceBitsPerPixel(const PlatDC* dc);
// Pushes the context's state (its clip region); returns its id from 1, 0 on failure.
int32_t PlatSaveDC(PlatDC* dc);
// Returns to the state saved under id (dropping newer ones); false when there is none.
bool PlatRestoreDC(PlatDC* dc, int32_t id);
// Sets (a copy of) the clip region, or removes it with null.
bool PlatSelectClipRegion(PlatDC* dc, const PlatRegion* region);
// -1 on failure, 0 when the context has no clip region, 1 when it copied it into out.
int32_t PlatGetClipRegion(const PlatDC* dc, PlatRegion* out);
// Selects a bitmap into a memory context; returns the one it replaces, or null.
PlatBitmap* PlatSelectBitmap(PlatDC* dc, PlatBitmap* bitmap);
// The colour entries of the DIB section selected in a memory context (at most
// max); 0 when it has none.
uint32_t PlatGetDIBColorTable(const PlatDC* dc, PlatColorQuad* out, uint32_t max);

// A zero-filled bitmap of its own memory; null on failure or for sizes the
// layer refuses.
PlatBitmap* PlatNewBitmap(int32_t width, int32_t height, uint32_t bitsPerPixel);
// A bitmap record over pixel memory owned by someone else (a DIB section).
PlatBitmap* PlatNewSectionBitmap(uint8_t* bits, int32_t width, int32_t height, uint32_t bitsPerPixel,
                                 uint32_t rowBytes);
void PlatDeleteBitmap(PlatBitmap* bitmap);
