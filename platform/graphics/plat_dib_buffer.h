#pragma once
// The pixel memory of every offscreen world: a top-down device-independent
// bitmap description plus the pixels, and, where a device context is
// involved, a bitmap selected into a memory context. Three kinds follow from
// how a buffer is made: a DIB section (the memory context's bitmap shares the
// pixels), a device bitmap with a separate copy of the pixels (the two kept in
// step by PlatSyncDIBBuffer), and plain memory without a context.
#include <cstdint>

#include "platform/graphics/plat_color_table.h"
#include "platform/graphics/plat_device_context.h"
#include "platform/graphics/plat_rect.h"
#include "platform/runtime/plat_error.h"

struct PlatPort;

inline constexpr uint32_t kPlatCompressionRgb = 0;
inline constexpr uint32_t kPlatCompressionBitFields = 3;

// The description of a device-independent bitmap (the BITMAPINFOHEADER layout).
struct PlatBitmapInfoHeader {
  uint32_t size;  // 40
  int32_t width;
  int32_t height;  // negative: rows run top-down
  uint16_t planes;
  uint16_t bitCount;
  uint32_t compression;
  uint32_t sizeImage;
  int32_t xPelsPerMeter;
  int32_t yPelsPerMeter;
  uint32_t clrUsed;
  uint32_t clrImportant;
};

struct PlatDIBBuffer {
  PlatDC* memoryDC;          // null for plain memory
  PlatBitmap* savedBitmap;   // what the memory context held before this buffer's bitmap
  uint8_t* bits;             // the pixel memory, zero-filled when made
  PlatBitmapInfoHeader header;
  PlatColorQuad colors[256];  // 8 bits or fewer
  uint32_t masks[3];          // red, green, blue, with bit-field compression
  PlatBitmap* bitmap;         // the context's bitmap: the section, or the device bitmap
  uint8_t isSection;
};

// A new buffer for the rectangle's width and height in the format, or null on
// failure (also for sides outside 1..16384 or more than 64 Mpixels). Colours
// (for 8 bits or fewer) come from the context's DIB colour table, else the
// given entries, else the standard palette.
PlatDIBBuffer* PlatNewDIBBuffer(PlatDC* dc, const PlatRect* rect, PlatPixelFormat format,
                                const PlatColorQuad* colors, bool allowCompatibleBitmap);
void PlatDisposeDIBBuffer(PlatDIBBuffer* buffer);
// For a buffer with a device bitmap: copies all rows from memory to the bitmap
// (toGdi) or back. Nothing to do for sections and plain memory. Returns 0 or
// kPlatErrGraphics.
PlatError PlatSyncDIBBuffer(PlatDIBBuffer* buffer, bool toGdi);
// Bytes of the buffer's rows (4-byte padded) and its height.
uint32_t PlatDIBRowBytes(const PlatDIBBuffer* buffer);
int32_t PlatDIBHeight(const PlatDIBBuffer* buffer);

// The pixel format a description (and its three masks, with bit-field
// compression) describes: the bit count, or for 16 and 32 bits with bit fields
// the nibble code of the masks' set-bit counts.
PlatPixelFormat PlatPixelFormatOfBitmapInfo(const PlatBitmapInfoHeader* header, const uint32_t masks[3]);
// The pixel format of a device context's bitmaps, or 0.
PlatPixelFormat PlatPixelFormatOfDC(const PlatDC* dc);

void PlatColorTableToQuads(PlatColorQuad* quads, uint32_t* outCount, const PlatColorTable* table);
void PlatQuadsToColorTable(PlatColorTable* table, const PlatColorQuad* quads, uint32_t count);
void PlatBuildInverseTableFromQuads(uint8_t inverse[4096], const PlatColorQuad* quads, uint32_t count);

// A new port with a drawing state and a world mirroring the window: the given
// rectangle, or the window's client rectangle; null on failure.
PlatPort* PlatNewWindowWorldForRect(PlatWindowId window, const PlatRect* rect);
