#pragma once
// The blitter's switchboard: pixel layouts, the lookup tables that replace
// divisions, and the routine tables keyed by pixel formats. A caller builds a
// key from the formats of its buffers, takes the routine and calls it once per
// rectangle; it never tests formats itself.
//
// Every table is compile-time data, valid from program load to exit, so no
// routine can run through an empty entry or read a freed table.
#include <array>
#include <bit>
#include <cstdint>

#include "presentation/graphics/int_rect.h"

static_assert(std::endian::native == std::endian::little,
              "2- and 4-byte pixels are stored as little-endian values");

class PixelBuffer;
class BitMask;

// A colour: four bytes in the 4-byte pixel order (blue, green, red, alpha; 255 opaque).
struct PixelColor {
  uint8_t blue = 0;
  uint8_t green = 0;
  uint8_t red = 0;
  uint8_t alpha = 0;
  friend bool operator==(const PixelColor&, const PixelColor&) = default;
};

// A pixel position in a buffer.
struct PixelPoint {
  int32_t x = 0;
  int32_t y = 0;
  friend bool operator==(const PixelPoint&, const PixelPoint&) = default;
};

// Bits of the pixel-format word.
inline constexpr uint32_t kPixelSizeMask = 7;        // bytes per pixel
inline constexpr uint32_t kPixelFormatCarried = 8;   // carried in copy keys, chooses nothing
inline constexpr uint32_t kPixelFormatAlpha = 0x10;  // byte 3 of a 4-byte pixel is its opacity
inline constexpr uint32_t kPixelFormatKey = 0x20;    // white (or the size's key value) is transparent
inline constexpr uint32_t kPixelFormatPicture = 0x40;

// Shifts and masks that build the dispatch keys.
inline constexpr uint32_t kBlitDestShift = 6;
inline constexpr uint32_t kBlitDestKeyMask = 0x0F;
inline constexpr uint32_t kBlitSourceKeyMask = 0x3F;
inline constexpr uint32_t kBlitTableSize = 1024;
inline constexpr uint32_t kPixelSizeTableSize = 8;

// The key components derived from the format constants, for code that
// composes keys from parts rather than from whole formats.
struct BlitFormatKeys {
  std::array<uint32_t, 5> sourceBytes;  // index 1..4: bytes per pixel as a source part
  std::array<uint32_t, 5> destBytes;    // index 1..4: bytes per pixel as a destination part
  uint32_t destCarried;                 // bit 3 of the destination, in key position
  uint32_t carried;
  uint32_t alpha;
  uint32_t key;
};
constexpr BlitFormatKeys InitBlitFormatKeys() {
  BlitFormatKeys k{};
  for (uint32_t b = 1; b <= 4; ++b) {
    k.sourceBytes[b] = b;
    k.destBytes[b] = b << kBlitDestShift;
  }
  k.destCarried = kPixelFormatCarried << kBlitDestShift;
  k.carried = kPixelFormatCarried;
  k.alpha = kPixelFormatAlpha;
  k.key = kPixelFormatKey;
  return k;
}
inline constexpr BlitFormatKeys kBlitFormatKeys = InitBlitFormatKeys();

constexpr uint32_t PixelBlitKey(uint32_t destFormat, uint32_t sourceFormat) {
  return ((destFormat & kBlitDestKeyMask) << kBlitDestShift) | (sourceFormat & kBlitSourceKeyMask);
}
constexpr uint32_t PixelConvertKey(uint32_t destFormat, uint32_t sourceBytesPerPixel) {
  return ((destFormat & kPixelSizeMask) << kBlitDestShift) | (sourceBytesPerPixel & kPixelSizeMask);
}

// How a copy treats the source's transparency.
enum class PixelCopyClass : uint8_t { kPlain, kKeyed, kAlpha };

// The class that a source format selects: alpha needs 4 bytes and the alpha
// bit; keyed is the key bit without the alpha bit; everything else is plain.
constexpr PixelCopyClass ClassifyPixelCopy(uint32_t sourceFormat) {
  if ((sourceFormat & kPixelSizeMask) == 4 && (sourceFormat & kPixelFormatAlpha) != 0) {
    return PixelCopyClass::kAlpha;
  }
  if ((sourceFormat & kPixelFormatKey) != 0 && (sourceFormat & kPixelFormatAlpha) == 0) {
    return PixelCopyClass::kKeyed;
  }
  return PixelCopyClass::kPlain;
}

// Routine kinds. A copy routine copies the source rectangle so that its
// top-left lands on the point; the caller clips both rectangles first.
using PixelCopyRoutine = void (*)(PixelBuffer& dest, PixelPoint at, const PixelBuffer& source,
                                  const IntRect& rect);
// A conversion changes the pixel size of a block of rows and ignores transparency.
using PixelConvertRoutine = void (*)(uint8_t* dest, const uint8_t* source, uint32_t destRowBytes,
                                     uint32_t sourceRowBytes, int32_t width, int32_t height);

// The part of a ring's rectangle that is drawn: column and row offsets from
// the rectangle's centre (the first offset and how many follow).
struct RingSpan {
  int32_t firstColumn;
  int32_t columns;
  int32_t firstRow;
  int32_t rows;
};
enum class RingThickness : uint8_t { kThin, kThick };

using PixelFillRoutine = void (*)(uint8_t* first, const PixelColor& colour, uint32_t rowBytes,
                                  int32_t width, int32_t height);
using PixelPlotRoutine = void (*)(uint8_t* pixel, const PixelColor& colour);
using PixelDimRoutine = void (*)(uint8_t* first, uint8_t factor, uint32_t rowBytes, int32_t width,
                                 int32_t height);
using PixelRingRoutine = void (*)(uint8_t* first, const PixelColor& colour, uint32_t rowBytes,
                                  const RingSpan& span, int32_t xRadiusLess1,
                                  int32_t yRadiusLess1, RingThickness thickness);
using PixelApplyMaskRoutine = void (*)(uint8_t* first, uint32_t rowBytes, const BitMask& mask,
                                       int32_t width, int32_t height);
using PixelReadRoutine = void (*)(PixelColor& dest, const uint8_t* pixel);
using PixelMaskFromRoutine = void (*)(BitMask& mask, const PixelColor& colour,
                                      const uint8_t* first, uint32_t rowBytes, int32_t width,
                                      int32_t height);

// Lookup tables: entry a * 256 + b of the product table is floor(a * b / 255);
// the expansion tables widen 5- and 6-bit channels to 8 bits (truncating).
extern const std::array<uint8_t, 65536> gProductTable;
extern const std::array<uint8_t, 32> gExpand5Table;
extern const std::array<uint8_t, 64> gExpand6Table;

// Dispatch tables. Unsupported keys hold routines that do nothing.
extern const std::array<PixelCopyRoutine, kBlitTableSize> gPixelBlitTable;
extern const std::array<PixelConvertRoutine, kBlitTableSize> gPixelConvertTable;
extern const std::array<PixelFillRoutine, kPixelSizeTableSize> gFillRoutines;
extern const std::array<PixelPlotRoutine, kPixelSizeTableSize> gPlotRoutines;
extern const std::array<PixelDimRoutine, kPixelSizeTableSize> gDimRoutines;
extern const std::array<PixelRingRoutine, kPixelSizeTableSize> gRingRoutines;
extern const std::array<PixelReadRoutine, kPixelSizeTableSize> gReadPixelRoutines;
extern const std::array<PixelApplyMaskRoutine, kPixelSizeTableSize> gApplyMaskRoutines;
extern const std::array<PixelMaskFromRoutine, kPixelSizeTableSize> gMaskFromPixelsRoutines;

// Start-up and shutdown points of the blitter. The tables are compile-time
// data, so there is nothing left to compute or free; the calls stay so that
// start-up and shutdown keep their order of steps.
void BuildBlitTables();
void FreeBlitTables();

// Packing a colour into 5-6-5: the top 5, 6 and 5 bits of red, green, blue.
constexpr uint16_t PackPixel565(uint32_t red, uint32_t green, uint32_t blue) {
  return static_cast<uint16_t>(((red << 8) & 0xF800) | ((green << 3) & 0x07E0) | (blue >> 3));
}
constexpr uint16_t PackColor565(const PixelColor& c) { return PackPixel565(c.red, c.green, c.blue); }
