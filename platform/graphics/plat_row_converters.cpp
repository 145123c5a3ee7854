/*
 * Moves blocks of pixels from one world to another, with a template instance per table slot, so
 * that geometry, mode and alpha treatment are settled at compile time. Convert describes both
 * worlds in a Context and hands Walk a lambda; Walk finds the source and mask addresses of each
 * pixel and calls ConvertPixel through it. ConvertPixel widens the source to 8-bit channels and
 * mixes it with the destination where the mode asks, and Store packs the result. Mode 0 between
 * equal formats bypasses all that through CopySame. Nothing mutable outlives a call.
 */
#include "platform/graphics/plat_row_converters.h"

#include <cstring>

#include "platform/graphics/plat_graphics.h"
#include "platform/graphics/plat_world.h"

namespace {

enum class Geometry { kSame, kRepeat, kScaled };

// What a converter needs of a world's pixel description, gathered once per call.
struct Side {
  // One byte per pixel marks an indexed world; the routines below test this for palette handling.
  uint32_t bytes;
  // In the four-element arrays index 0 is alpha, followed by red, green and blue.
  uint8_t sizes[4];
  uint8_t shifts[4];
  uint8_t masks[4];
  // Scales count in 1/256, so 256 would leave a field's value as it is.
  uint16_t scales[4];
  const PlatColor* colors;
};

Side DescribeSide(const PlatWorld* world, const PlatColor* colors) {
  Side side{};
  side.bytes = world->bytesPerPixel;
  std::memcpy(side.sizes, world->channelSizes, 4);
  std::memcpy(side.shifts, world->channelShifts, 4);
  std::memcpy(side.masks, world->channelMasks, 4);
  std::memcpy(side.scales, world->channelScales, sizeof(side.scales));
  // An indexed world handed over without its colours reads as grey levels.
  side.colors = colors ? colors : gPlatGreyPalette.entries;
  return side;
}

// An indexed pixel is replaced by its palette colour, so the channel shifts and masks apply to
// that colour and not to the index. Wider pixels are put together low byte first, which needs no
// alignment.
inline uint32_t ReadValue(const uint8_t* p, const Side& side) {
  switch (side.bytes) {
    case 1: return PlatColorValue(side.colors[*p]);
    case 2: return uint32_t(p[0]) | uint32_t(p[1]) << 8;
    case 3: return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    default: return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  }
}

// A shift of 32 or more would be undefined in C++, so such a channel reads as 0.
inline uint32_t Channel(uint32_t value, const Side& side, int c) {
  const uint8_t shift = side.shifts[c];
  const uint32_t raw = shift >= 32 ? 0 : (value >> shift) & side.masks[c];
  return (raw * side.scales[c]) >> 8;
}

inline void WriteValue(uint8_t* p, uint32_t value, uint32_t bytes) {
  p[0] = uint8_t(value);
  if (bytes > 1) p[1] = uint8_t(value >> 8);
  if (bytes > 2) p[2] = uint8_t(value >> 16);
  if (bytes > 3) p[3] = uint8_t(value >> 24);
}

// Keeps the top bits of an 8-bit value: 200 for a 5-bit channel at shift 10 becomes 25, stored as
// 25 << 10. A channel the format lacks contributes no bits.
inline uint32_t Narrow(uint32_t v8, const Side& side, int c) {
  const uint8_t size = side.sizes[c];
  const uint8_t shift = side.shifts[c];
  if (size == 0 || shift >= 32) return 0;
  return (v8 >> (8 - size)) << shift;
}

// Weight 0 gives d and weight 256 gives s exactly. The division truncates toward zero, so small
// differences vanish on both sides: d 1, s 0, w 128 gives -128 / 256 = 0 and the pixel stays 1.
inline int32_t Blend(int32_t d, int32_t s, int32_t w) { return d + (int32_t(int16_t(s - d)) * w) / 256; }

struct Context {
  Side dst;
  Side src;
  const uint8_t* inverse;
  // The call's raw argument: mode 5 compares pixels with it, while modes 3 and 4 use its low byte,
  // held in level.
  uint32_t value;
  uint8_t level;
};

// Writes the colour into the destination pixel, with the alpha the member asks for.
template <int Member>
inline void Store(uint8_t* d, const Context& ctx, uint32_t r, uint32_t g, uint32_t b, uint32_t keptAlpha,
                  uint32_t weightByte) {
  // An indexed destination has no alpha to store; the top four bits of each channel form the table
  // index, so r 0x12, g 0x34, b 0x56 looks up entry 0x135.
  if (ctx.dst.bytes == 1) {
    *d = ctx.inverse[(r >> 4) << 8 | (g >> 4) << 4 | (b >> 4)];
    return;
  }
  // Member 0 sets the alpha bits to full, member 1 keeps the destination's own alpha, and member 2
  // stores the weight that was used for the blend.
  uint32_t alpha;
  if constexpr (Member == 0) {
    alpha = ctx.dst.sizes[0] ? uint32_t(ctx.dst.masks[0]) << ctx.dst.shifts[0] : 0;
  } else if constexpr (Member == 1) {
    alpha = Narrow(keptAlpha, ctx.dst, 0);
  } else {
    alpha = Narrow(weightByte, ctx.dst, 0);
  }
  WriteValue(d, Narrow(r, ctx.dst, 1) | Narrow(g, ctx.dst, 2) | Narrow(b, ctx.dst, 3) | alpha, ctx.dst.bytes);
}

template <int Mode, int Member>
inline void ConvertPixel(uint8_t* d, const uint8_t* s, uint32_t m, const Context& ctx) {
  const uint32_t sv = ReadValue(s, ctx.src);
  if constexpr (Mode == 5) {
    // The key is a palette index for an indexed source, otherwise the low 24 bits of the stored
    // pixel before any widening. A match leaves the destination untouched.
    const bool key = ctx.src.bytes == 1 ? uint32_t(*s) == ctx.value : (sv & 0xFFFFFFu) == ctx.value;
    if (key) return;
  }
  const uint32_t sr = Channel(sv, ctx.src, 1), sg = Channel(sv, ctx.src, 2), sb = Channel(sv, ctx.src, 3);
  if constexpr (Mode == 0 || Mode == 5) {
    // These modes ignore Member, so the three mode 5 entries of each geometry behave alike.
    Store<0>(d, ctx, sr, sg, sb, 0, 0);
  } else {
    uint32_t weightByte;
    if constexpr (Mode == 1) {
      weightByte = m;
    } else if constexpr (Mode == 2) {
      weightByte = Channel(sv, ctx.src, 0);
    } else if constexpr (Mode == 3) {
      weightByte = ctx.level;
    } else {
      weightByte = ((uint32_t(ctx.level) + (ctx.level >> 7)) * (m + (m >> 7))) >> 8;
    }
    // Raises a weight byte of 255 to 256, so that full weight reproduces the source exactly
    // despite the division by 256; 127 and below stay as they are. Mode 3 takes its level
    // unadjusted.
    const int32_t w = Mode == 3 ? int32_t(weightByte) : int32_t(weightByte + (weightByte >> 7));
    const uint32_t dv = ReadValue(d, ctx.dst);
    const uint32_t r = uint32_t(Blend(int32_t(Channel(dv, ctx.dst, 1)), int32_t(sr), w));
    const uint32_t g = uint32_t(Blend(int32_t(Channel(dv, ctx.dst, 2)), int32_t(sg), w));
    const uint32_t b = uint32_t(Blend(int32_t(Channel(dv, ctx.dst, 3)), int32_t(sb), w));
    Store<Member>(d, ctx, r, g, b, Channel(dv, ctx.dst, 0), weightByte);
  }
}

// Walks the rows of one call in its geometry, handing each destination pixel
// with its source pixel and mask byte (255 without a mask) to the pixel step.
template <Geometry G, typename Step>
inline void Walk(const PlatWorld* dstWorld, const PlatWorld* srcWorld, const PlatWorld* maskWorld, uint8_t* dp,
                 const uint8_t* sp, const uint8_t* mp, int32_t rows, int32_t width, const PlatRowGeometry* geo,
                 uint32_t dstBytes, uint32_t srcBytes, Step step) {
  // Offsets are computed in 64 bits so that a row number times the row size cannot overflow.
  const int64_t dstRow = dstWorld->rowBytes;
  const int64_t srcRow = srcWorld->rowBytes;
  const int64_t maskRow = maskWorld ? maskWorld->rowBytes : srcWorld->rowBytes;
  if constexpr (G == Geometry::kSame) {
    for (int32_t y = 0; y < rows; ++y) {
      uint8_t* d = dp + y * dstRow;
      const uint8_t* s = sp + y * srcRow;
      const uint8_t* m = mp ? mp + y * maskRow : nullptr;
      for (int32_t x = 0; x < width; ++x) step(d + x * int64_t(dstBytes), s + x * int64_t(srcBytes), m ? m[x] : 255u);
    }
  } else if constexpr (G == Geometry::kScaled) {
    // Error-term stepping: each destination pixel adds the source extent, and each full
    // destination extent reached moves one source pixel on. Doubling a width of 2 to 4 from start
    // 0 reads columns 0, 0, 1, 1. An extent below 1 becomes 1 to avoid dividing by zero.
    const int64_t dstW = geo->destinationWidth > 0 ? geo->destinationWidth : 1;
    const int64_t dstH = geo->destinationHeight > 0 ? geo->destinationHeight : 1;
    const int64_t srcW = geo->sourceWidth, srcH = geo->sourceHeight;
    int64_t vterm = geo->verticalStart;
    int64_t srcOffset = 0, maskOffset = 0;
    for (int32_t y = 0; y < rows; ++y) {
      uint8_t* d = dp + y * dstRow;
      // The horizontal error restarts on each row, whereas the vertical one carries over from row
      // to row.
      int64_t hterm = geo->horizontalStart;
      int64_t sx = 0;
      for (int32_t x = 0; x < width; ++x) {
        step(d + x * int64_t(dstBytes), sp + srcOffset + sx * srcBytes, mp ? mp[maskOffset + sx] : 255u);
        hterm += srcW;
        if (hterm >= dstW) {  // one division instead of a loop per skipped pixel
          sx += hterm / dstW;
          hterm %= dstW;
        }
      }
      vterm += srcH;
      if (vterm >= dstH) {
        srcOffset += (vterm / dstH) * srcRow;
        maskOffset += (vterm / dstH) * maskRow;
        vterm %= dstH;
      }
    }
  } else {
    const int64_t srcW = geo->sourceWidth > 0 ? geo->sourceWidth : 1;
    const int64_t srcH = geo->sourceHeight > 0 ? geo->sourceHeight : 1;
    // The second modulo brings negative starts into range: -1 with a width of 4 gives phase 3.
    const int64_t phaseX = ((geo->horizontalStart % srcW) + srcW) % srcW;
    int64_t phaseY = ((geo->verticalStart % srcH) + srcH) % srcH;
    // The given addresses are those of the pixel at the phases; rows wrap to
    // the source's first row and columns to the row's start.
    const int64_t firstRow = -phaseY * srcRow, firstMaskRow = -phaseY * maskRow;
    // Steps back from the given pixel to the start of its row, since col counts from that start.
    int64_t srcOffset = -phaseX * srcBytes, maskOffset = -phaseX;
    for (int32_t y = 0; y < rows; ++y) {
      uint8_t* d = dp + y * dstRow;
      int64_t col = phaseX;
      for (int32_t x = 0; x < width; ++x) {
        step(d + x * int64_t(dstBytes), sp + srcOffset + col * srcBytes, mp ? mp[maskOffset + col] : 255u);
        if (++col == srcW) col = 0;
      }
      // With height 4 and phase 2 the rows read are 2, 3, 0, 1. The wrap goes back to firstRow,
      // which had to be computed before phaseY began to move.
      if (++phaseY == srcH) {
        phaseY = 0;
        srcOffset = firstRow - phaseX * srcBytes;
        maskOffset = firstMaskRow - phaseX;
      } else {
        srcOffset += srcRow;
        maskOffset += maskRow;
      }
    }
  }
}

template <Geometry G, int Mode, int Member>
void Convert(const PlatWorld* destination, const PlatWorld* source, const PlatWorld* mask, uint8_t* dp,
             const uint8_t* sp, const uint8_t* mp, int32_t rows, int32_t width, const PlatRowGeometry* geometry,
             const PlatColor* destinationColors, const uint8_t* destinationInverse, const PlatColor* sourceColors,
             uint32_t value) {
  Context ctx;
  ctx.dst = DescribeSide(destination, destinationColors);
  ctx.src = DescribeSide(source, sourceColors);
  // A table passed by the caller takes precedence over the destination world's own.
  ctx.inverse = destinationInverse ? destinationInverse : destination->inverseTable;
  ctx.value = value;
  ctx.level = uint8_t(value);
  Walk<G>(destination, source, mask, dp, sp, mp, rows, width, geometry, ctx.dst.bytes, ctx.src.bytes,
          [&ctx](uint8_t* d, const uint8_t* s, uint32_t m) { ConvertPixel<Mode, Member>(d, s, m, ctx); });
}

// Same format and colours: each pixel's bytes move unchanged.
template <Geometry G, uint32_t Bytes>
void CopySame(const PlatWorld* destination, const PlatWorld* source, const PlatWorld* mask, uint8_t* dp,
              const uint8_t* sp, const uint8_t* mp, int32_t rows, int32_t width, const PlatRowGeometry* geometry,
              const PlatColor*, const uint8_t*, const PlatColor*, uint32_t) {
  if constexpr (G == Geometry::kSame) {
    // memmove allows source and destination to overlap within a row. The unnamed parameters are
    // there only to match the table's function type.
    for (int32_t y = 0; y < rows; ++y)
      std::memmove(dp + y * int64_t(destination->rowBytes), sp + y * int64_t(source->rowBytes),
                   size_t(width) * Bytes);
    (void)mask;
    (void)mp;
    (void)geometry;
  } else {
    Walk<G>(destination, source, mask, dp, sp, mp, rows, width, geometry, Bytes, Bytes,
            [](uint8_t* d, const uint8_t* s, uint32_t) { std::memcpy(d, s, Bytes); });
  }
}

// Indexed by PlatSameFormatClass: 0 and 1 take the general conversion, 2 to 6 the byte copies.
// Classes 3 and 4 share the two-byte copy.
template <Geometry G>
constexpr PlatRowConverter kModeZero[7] = {
    Convert<G, 0, 0>,   Convert<G, 0, 0>,   CopySame<G, 1>, CopySame<G, 2>,
    CopySame<G, 2>,     CopySame<G, 3>,     CopySame<G, 4>,
};

}  // namespace

// Class 0 leads to the general conversion, so an unlisted depth is still converted pixel by pixel.
int PlatSameFormatClass(uint32_t bitsPerPixel) {
  switch (bitsPerPixel) {
    case 8: return 2;
    case 15: return 3;
    case 16: return 4;
    case 24: return 5;
    case 32: return 6;
    default: return 0;
  }
}

#define KQ_BLEND_GROUP(G, MODE) Convert<G, MODE, 0>, Convert<G, MODE, 1>, Convert<G, MODE, 2>

// The order must agree with the slot formulas in the header. Mode 3, scaled, member 1 is 21 + 6 *
// 2 + 3 + 1 = 37; mode 4, repeating, member 2 is 51 + 3 * 3 + 2 = 62.
const PlatRowConverter gPlatRowConverters[kPlatRowConverterCount] = {
    // 0-6 mode 0 same size, 7-13 repeating, 14-20 scaled
    kModeZero<Geometry::kSame>[0], kModeZero<Geometry::kSame>[1], kModeZero<Geometry::kSame>[2],
    kModeZero<Geometry::kSame>[3], kModeZero<Geometry::kSame>[4], kModeZero<Geometry::kSame>[5],
    kModeZero<Geometry::kSame>[6], kModeZero<Geometry::kRepeat>[0], kModeZero<Geometry::kRepeat>[1],
    kModeZero<Geometry::kRepeat>[2], kModeZero<Geometry::kRepeat>[3], kModeZero<Geometry::kRepeat>[4],
    kModeZero<Geometry::kRepeat>[5], kModeZero<Geometry::kRepeat>[6], kModeZero<Geometry::kScaled>[0],
    kModeZero<Geometry::kScaled>[1], kModeZero<Geometry::kScaled>[2], kModeZero<Geometry::kScaled>[3],
    kModeZero<Geometry::kScaled>[4], kModeZero<Geometry::kScaled>[5], kModeZero<Geometry::kScaled>[6],
    // 21-50 modes 1 to 5: same size, then scaled, members 0, 1, 2
    KQ_BLEND_GROUP(Geometry::kSame, 1), KQ_BLEND_GROUP(Geometry::kScaled, 1),
    KQ_BLEND_GROUP(Geometry::kSame, 2), KQ_BLEND_GROUP(Geometry::kScaled, 2),
    KQ_BLEND_GROUP(Geometry::kSame, 3), KQ_BLEND_GROUP(Geometry::kScaled, 3),
    KQ_BLEND_GROUP(Geometry::kSame, 4), KQ_BLEND_GROUP(Geometry::kScaled, 4),
    KQ_BLEND_GROUP(Geometry::kSame, 5), KQ_BLEND_GROUP(Geometry::kScaled, 5),
    // 51-65 modes 1 to 5 with a repeating source
    KQ_BLEND_GROUP(Geometry::kRepeat, 1), KQ_BLEND_GROUP(Geometry::kRepeat, 2),
    KQ_BLEND_GROUP(Geometry::kRepeat, 3), KQ_BLEND_GROUP(Geometry::kRepeat, 4),
    KQ_BLEND_GROUP(Geometry::kRepeat, 5),
};

#undef KQ_BLEND_GROUP
