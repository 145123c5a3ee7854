// The 66 row converters against one slow reference written from the rules of
// the conversion (read, widen, blend, write, step), over random small worlds
// of every pixel format; and a few worked values.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "platform/graphics/plat_graphics.h"
#include "platform/graphics/plat_row_converters.h"
#include "platform/graphics/plat_world.h"
#include "tests/worlds/world_helpers.h"

namespace {

using kqtest::MakeWorld;
using kqtest::WorldPtr;

// How a destination pixel finds its source pixel: at the same position, in a source repeated like
// tiles, or in a source stretched or shrunk to the destination's size.
enum class Geo { kSame, kRepeat, kScaled };

// What a converter's index stands for, taken apart so that the reference can follow the rules
// without knowing the order of the table.
struct Slot {
  int mode;
  Geo geo;
  int member;    // modes 1 to 5
  int sameClass; // mode 0: 0 general, 1 coverage as alpha, 2 to 6 byte copies
};

// Indices 0 to 20 are mode 0, seven classes for each geometry. 21 to 50 are modes 1 to 5, each
// with three members unscaled and then three scaled. 51 to 65 are the same modes with a repeated
// source. Slot 47 has k = 26, which gives mode 26 / 6 + 1 = 5, unscaled, member 2.
Slot DecodeSlot(int slot) {
  if (slot < 21) return Slot{0, slot < 7 ? Geo::kSame : slot < 14 ? Geo::kRepeat : Geo::kScaled, 0, slot % 7};
  if (slot < 51) {
    const int k = slot - 21;
    return Slot{k / 6 + 1, (k % 6) >= 3 ? Geo::kScaled : Geo::kSame, k % 3, 0};
  }
  const int k = slot - 51;
  return Slot{k / 3 + 1, Geo::kRepeat, k % 3, 0};
}

// Pixel layout of a world in the form the reference needs; both arrays run alpha, red, green,
// blue. It keeps a pointer to the world, which must stay alive while it is used.
struct Desc {
  uint32_t bytes;
  uint8_t size[4], shift[4];
  const PlatWorld* world;
};

Desc Describe(const PlatWorld* w) {
  Desc d{w->bytesPerPixel, {}, {}, w};
  std::memcpy(d.size, w->channelSizes, 4);
  std::memcpy(d.shift, w->channelShifts, 4);
  return d;
}

// Returns a pixel as one number. An indexed pixel is looked up and packed with alpha in the lowest
// byte and blue in the highest, and the channel shifts of an indexed world must match that
// packing. Other pixels are read low byte first.
uint32_t ReadPixel(const Desc& d, const uint8_t* p) {
  if (d.bytes == 1) {
    const PlatColor& c = d.world->colorTable.entries[*p];
    // Blue is made unsigned before the shift, since a value of 128 or more moved up by 24 bits
    // would not fit a signed int.
    return c.alpha | c.red << 8 | c.green << 16 | uint32_t(c.blue) << 24;
  }
  uint32_t v = 0;
  for (uint32_t i = 0; i < d.bytes; ++i) v |= uint32_t(p[i]) << (8 * i);
  return v;
}

// Widening by the scale floor(65535 / (2^n - 1)), as the format table gives it.
uint32_t Widen(const Desc& d, uint32_t v, int c) {
  const int n = d.size[c];
  if (n == 0) return 0;
  const uint32_t raw = (uint64_t(v) >> d.shift[c]) & ((1u << n) - 1);
  // The scale is rounded down before it is multiplied, so results can differ from v x 255 / 31. A
  // 5-bit 16 gives 16 x 2114 >> 8 = 132, where the exact formula gives 131; 31 still gives 255.
  return raw * (65535u / ((1u << n) - 1)) >> 8;
}

// The reverse of widening: keeps the top n bits of an 8-bit value and moves them into place. 200
// in a 5-bit channel becomes 200 >> 3 = 25. A channel the format lacks adds nothing.
uint32_t Put(const Desc& d, uint32_t v8, int c) {
  const int n = d.size[c];
  if (n == 0) return 0;
  return uint32_t((uint64_t(v8 >> (8 - n)) << d.shift[c]) & 0xFFFFFFFFu);
}

// Computes one destination pixel in place: a raw copy or a skipped key ends it early, otherwise
// the source is widened, blended in modes 1 to 4, and written in the destination's format. d must
// still hold the old pixel, because blending reads it.
void ReferencePixel(const Slot& slot, const Desc& dst, const Desc& src, uint8_t* d, const uint8_t* s, int m,
                    uint32_t value) {
  // Byte copies do no conversion, so alpha bits and palette indices arrive unchanged.
  if (slot.mode == 0 && slot.sameClass >= 2) {
    std::memcpy(d, s, src.bytes);
    return;
  }
  const uint32_t sv = ReadPixel(src, s);
  if (slot.mode == 5) {
    // An indexed source is compared by its index and not by its colour. Other sources compare
    // their low 24 bits, so a fourth byte does not affect the match.
    if (src.bytes == 1 ? *s == value : (sv & 0xFFFFFF) == value) return;
  }
  int r = int(Widen(src, sv, 1)), g = int(Widen(src, sv, 2)), b = int(Widen(src, sv, 3));
  // Modes 0 and 5 leave this at 0, so the reference writes full alpha for them whichever member is
  // tested.
  int alphaKind = 0;  // 0 opaque, 1 kept, 2 weight
  int weightByte = 0, kept = 0;
  if (slot.mode >= 1 && slot.mode <= 4) {
    const int level = int(value & 0xFF);
    int w;
    // Adding the top bit stretches 0 to 255 into 0 to 256, so a mask of 255 gives exactly the
    // source; 127 stays 127 and 128 becomes 129. Mode 3 uses its level unstretched, so level 255
    // stays just short of the source: 0 blended toward 200 gives 199.
    if (slot.mode == 1) { weightByte = m; w = m + (m >> 7); }
    else if (slot.mode == 2) { const int a = int(Widen(src, sv, 0)); weightByte = a; w = a + (a >> 7); }
    else if (slot.mode == 3) { weightByte = level; w = level; }
    else { const int c = ((level + (level >> 7)) * (m + (m >> 7))) >> 8; weightByte = c; w = c + (c >> 7); }
    const uint32_t dv = ReadPixel(dst, d);
    const int dr = int(Widen(dst, dv, 1)), dg = int(Widen(dst, dv, 2)), dbl = int(Widen(dst, dv, 3));
    kept = int(Widen(dst, dv, 0));
    // The division rounds toward zero, so small steps vanish in both directions: from 10 to 9 at
    // weight 200 is -200 / 256 = 0, and the pixel stays 10. A shift would round down and give 9.
    r = dr + int16_t(r - dr) * w / 256;
    g = dg + int16_t(g - dg) * w / 256;
    b = dbl + int16_t(b - dbl) * w / 256;
    alphaKind = slot.member;
  }
  // An indexed destination takes its index from a table with 4 bits for each channel, and nothing
  // is stored for alpha.
  if (dst.bytes == 1) {
    *d = dst.world->inverseTable[(r >> 4) << 8 | (g >> 4) << 4 | (b >> 4)];
    return;
  }
  uint32_t alpha = 0;
  if (dst.size[0]) {
    // Opaque means that all bits of the alpha channel are set, whatever its size.
    if (alphaKind == 0) alpha = ((1u << dst.size[0]) - 1) << dst.shift[0];
    else alpha = Put(dst, uint32_t(alphaKind == 1 ? kept : weightByte), 0);
  }
  const uint32_t out = Put(dst, uint32_t(r), 1) | Put(dst, uint32_t(g), 2) | Put(dst, uint32_t(b), 3) | alpha;
  for (uint32_t i = 0; i < dst.bytes; ++i) d[i] = uint8_t(out >> (8 * i));
}

struct Case {
  PlatPixelFormat dstFormat, srcFormat;
  int dstW, dstH, srcW, srcH;  // extents of the geometry
  int phaseX, phaseY;
};

// Fills the world with random bytes, row padding included. Its ASSERT leaves this function alone,
// so the calling test goes on after a failed lock.
void Fill(PlatPort* port, std::mt19937& rng) {
  PlatPixelMapInfo info;
  ASSERT_EQ(PlatLockWorldPixels(port, nullptr, &info, nullptr), kPlatErrNone);
  const int h = info.bounds.bottom - info.bounds.top;
  for (size_t i = 0; i < size_t(info.rowBytes) * h; ++i) info.baseAddress[i] = uint8_t(rng());
  // Mostly white and mostly black pixels make key colours and extremes likely.
  if (rng() % 2) std::memset(info.baseAddress, 0xFF, info.bytesPerPixel);
  PlatUnlockWorldPixels(port, nullptr);
}

TEST(RowConverters, EverySlotMatchesTheReference) {
  const PlatPixelFormat formats[] = {8, 15, 16, 24, 32, 0x1555, 0x4444, 0x8888, 0x80004444, 0x80008888};
  // The seed is fixed, so the slot and trial named in a failure lead to the same data on the next
  // run.
  std::mt19937 rng(1234);
  PlatColorTable colorsA = gPlatStandardPalette, colorsB = gPlatStandardPalette;
  for (int i = 0; i < 256; ++i) {
    colorsA.entries[i] = {uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), uint8_t(rng())};
    colorsB.entries[i] = {uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), uint8_t(rng())};
  }
  for (int slotIndex = 0; slotIndex < kPlatRowConverterCount; ++slotIndex) {
    const Slot slot = DecodeSlot(slotIndex);
    // Each converter gets twelve random pairs of formats and sizes. The sizes are small so that
    // single pixels, single rows and repeats of a tiny source come up often.
    for (int trial = 0; trial < 12; ++trial) {
      PlatPixelFormat df = formats[rng() % std::size(formats)];
      PlatPixelFormat sf = formats[rng() % std::size(formats)];
      if (slot.mode == 0 && slot.sameClass >= 2) {
        // Byte copies need the same format on both sides: class 2 is 8-bit, 3 and 4 are 16-bit, 5
        // is 24-bit and 6 is 32-bit. The first two entries just fill the places of classes that
        // are not copies.
        const PlatPixelFormat byClass[] = {0, 0, 8, 16, 16, 24, 32};
        df = sf = byClass[slot.sameClass];
      }
      const int dstW = 1 + int(rng() % 7), dstH = 1 + int(rng() % 5);
      // Unscaled converters read the source at the destination's coordinates, so both must have
      // the same size; the other geometries draw their own.
      int srcW = dstW, srcH = dstH;
      if (slot.geo != Geo::kSame) {
        srcW = 1 + int(rng() % 9);
        srcH = 1 + int(rng() % 6);
      }
      const PlatColorTable* dcol = trial % 3 == 0 ? &colorsA : &gPlatStandardPalette;
      WorldPtr dst = MakeWorld(dstW, dstH, df, dcol);
      // A byte copy moves raw indices, so both worlds are given the same colour table. Other
      // converters get different tables, which exposes a mix-up of the two.
      WorldPtr src = MakeWorld(srcW, srcH, sf, (slot.sameClass >= 2 ? dcol : &colorsB));
      // The mask has the size of the source, since it is read at source coordinates.
      WorldPtr mask = MakeWorld(srcW, srcH, 8, &gPlatGreyPalette);
      ASSERT_TRUE(dst && src && mask);
      Fill(dst.get(), rng);
      Fill(src.get(), rng);
      Fill(mask.get(), rng);
      PlatPixelMapInfo di, si, mi;
      ASSERT_EQ(PlatLockWorldPixels(dst.get(), nullptr, &di, nullptr), kPlatErrNone);
      ASSERT_EQ(PlatLockWorldPixels(src.get(), nullptr, &si, nullptr), kPlatErrNone);
      ASSERT_EQ(PlatLockWorldPixels(mask.get(), nullptr, &mi, nullptr), kPlatErrNone);
      const PlatWorld* dw = PlatWorldOf(dst.get());
      const PlatWorld* sw = PlatWorldOf(src.get());
      const PlatWorld* mw = PlatWorldOf(mask.get());
      const Desc dd = Describe(dw), sd = Describe(sw);

      uint32_t value = 0;
      if (slot.mode == 3 || slot.mode == 4) value = rng() % 256;
      // The key is taken from the first source pixel, so a mode 5 trial has a pixel in its source
      // that matches; a random key would hardly ever do so.
      if (slot.mode == 5) value = sw->bytesPerPixel == 1 ? si.baseAddress[0] : ReadPixel(sd, si.baseAddress) & 0xFFFFFF;
      PlatRowGeometry geo{};
      geo.destinationWidth = dstW;
      geo.destinationHeight = dstH;
      geo.sourceWidth = srcW;
      geo.sourceHeight = srcH;
      int offX = 0, offY = 0;
      if (slot.geo == Geo::kScaled) {
        // The start error is added before the division by the destination width, and the loop
        // below lowers it until the last pixel stays inside. From width 2 to 7, a start of 6 gives
        // 6 + 6 x 2 = 18, not below 14, so it drops to 1, and 13 / 7 reads column 1.
        geo.horizontalStart = int(rng() % dstW);
        geo.verticalStart = int(rng() % dstH);
        // Keep every read within the source for the random start errors.
        while (geo.horizontalStart + (int64_t(dstW) - 1) * srcW >= int64_t(srcW) * dstW) --geo.horizontalStart;
        while (geo.verticalStart + (int64_t(dstH) - 1) * srcH >= int64_t(srcH) * dstH) --geo.verticalStart;
      } else if (slot.geo == Geo::kRepeat) {
        geo.horizontalStart = offX = int(rng() % srcW);
        geo.verticalStart = offY = int(rng() % srcH);
      }

      // Copied before the converter runs, because it overwrites the destination that the reference
      // must blend with.
      std::vector<uint8_t> expected(di.baseAddress, di.baseAddress + size_t(di.rowBytes) * dstH);
      for (int y = 0; y < dstH; ++y) {
        for (int x = 0; x < dstW; ++x) {
          int sx = x, sy = y;
          if (slot.geo == Geo::kScaled) {
            sx = int((geo.horizontalStart + int64_t(x) * srcW) / dstW);
            sy = int((geo.verticalStart + int64_t(y) * srcH) / dstH);
          } else if (slot.geo == Geo::kRepeat) {
            // The remainder wraps the position at the source's edge: offset 2 in a source of width
            // 3 reads columns 2, 0, 1, 2 and so on.
            sx = (offX + x) % srcW;
            sy = (offY + y) % srcH;
          }
          ReferencePixel(slot, dd, sd, expected.data() + y * di.rowBytes + x * dd.bytes,
                         si.baseAddress + sy * si.rowBytes + sx * sd.bytes,
                         mi.baseAddress[sy * mi.rowBytes + sx], value);
        }
      }
      // For a repeated source the pointers already stand on the first pixel to read, and the
      // geometry holds the same offsets so that the converter knows where to wrap. In the other
      // geometries both offsets are 0.
      const uint8_t* sp = si.baseAddress + offY * si.rowBytes + offX * sd.bytes;
      const uint8_t* mp = mi.baseAddress + offY * mi.rowBytes + offX;
      // Colour and inverse tables are passed just for indexed worlds and are null otherwise.
      gPlatRowConverters[slotIndex](dw, sw, mw, di.baseAddress, sp, mp, dstH, dstW, &geo,
                                    dw->bytesPerPixel == 1 ? dw->colorTable.entries : nullptr,
                                    dw->bytesPerPixel == 1 ? dw->inverseTable : nullptr,
                                    sw->bytesPerPixel == 1 ? sw->colorTable.entries : nullptr, value);
      for (int y = 0; y < dstH; ++y) {
        // Each row is compared without its padding, so what a converter does to the bytes after
        // the last pixel is not tested.
        ASSERT_EQ(0, std::memcmp(expected.data() + y * di.rowBytes, di.baseAddress + y * di.rowBytes, size_t(dstW) * dd.bytes))
            << "slot " << slotIndex << " trial " << trial << " row " << y << " dst " << std::hex << df << " src " << sf;
      }
      PlatUnlockWorldPixels(dst.get(), nullptr);
      PlatUnlockWorldPixels(src.get(), nullptr);
      PlatUnlockWorldPixels(mask.get(), nullptr);
    }
  }
}

// One pixel through one converter: destination 0x8888 {a, r, g, b} from a
// source pixel, with a mask byte and a value.
struct WorkedCase {
  const char* what;
  // Index into the converter table. All cases use unscaled slots: 21 to 23 are the three members
  // of mode 1, 27 is mode 2, 33 is mode 3, and 45 and 47 are mode 5.
  int slot;
  PlatPixelFormat srcFormat;
  std::vector<uint8_t> srcPixel;  // bytes in memory
  uint8_t mask;
  uint32_t value;
  uint8_t dstBefore[4];  // bytes b, g, r, a
  uint8_t dstAfter[4];
};

TEST(RowConverters, WorkedValues) {
  // Mask 128 and level 128 use different weights and still agree here: 200 x 129 / 256 and 200 x
  // 128 / 256 both round down to 100.
  const WorkedCase cases[] = {
      {"mode 1, mask 255 writes the source", 21, 0x8888, {30, 20, 10, 255}, 255, 0, {0, 0, 0, 9}, {30, 20, 10, 255}},
      {"mode 1, mask 0 keeps the destination", 21, 0x8888, {30, 20, 10, 255}, 0, 0, {1, 2, 3, 9}, {1, 2, 3, 255}},
      {"mode 1, mask 128 weighs 129", 21, 0x8888, {0, 0, 200, 255}, 128, 0, {0, 0, 0, 9}, {0, 0, 100, 255}},
      {"mode 3, level 128 weighs 128", 33, 0x8888, {0, 0, 200, 255}, 0, 128, {0, 0, 0, 9}, {0, 0, 100, 255}},
      {"blending toward a darker source rounds to the destination", 33, 0x8888, {9, 9, 9, 0}, 0, 200,
       {10, 10, 10, 0}, {10, 10, 10, 255}},
      {"555 red 31 widens to 255", 0, 15, {0x00, 0x7C}, 0, 0, {0, 0, 0, 0}, {0, 0, 255, 255}},
      {"565 green 63 widens to 255", 0, 16, {0xE0, 0x07}, 0, 0, {0, 0, 0, 0}, {0, 255, 0, 255}},
      {"member 1 keeps the destination alpha", 22, 0x8888, {30, 20, 10, 0}, 255, 0, {0, 0, 0, 77}, {30, 20, 10, 77}},
      {"member 2 in mode 1 stores the mask byte", 23, 0x8888, {30, 20, 10, 0}, 255, 0, {0, 0, 0, 77}, {30, 20, 10, 255}},
      {"member 2 stores a partial mask byte", 23, 0x8888, {0, 0, 0, 0}, 64, 0, {0, 0, 0, 0}, {0, 0, 0, 64}},
      {"mode 2 without source alpha changes nothing", 27, 24, {30, 20, 10}, 0, 0, {1, 2, 3, 4}, {1, 2, 3, 255}},
      {"mode 5 skips the key", 45, 24, {0x33, 0x22, 0x11}, 0, 0x112233, {1, 2, 3, 4}, {1, 2, 3, 4}},
      {"mode 5 copies other colours opaque", 47, 24, {0x34, 0x22, 0x11}, 0, 0x112233, {1, 2, 3, 4}, {0x34, 0x22, 0x11, 255}},
  };
  for (const WorkedCase& c : cases) {
    WorldPtr dst = MakeWorld(1, 1, 0x8888);
    WorldPtr src = MakeWorld(1, 1, c.srcFormat);
    PlatPixelMapInfo di, si;
    ASSERT_EQ(PlatLockWorldPixels(dst.get(), nullptr, &di, nullptr), kPlatErrNone);
    ASSERT_EQ(PlatLockWorldPixels(src.get(), nullptr, &si, nullptr), kPlatErrNone);
    // The old pixel must be in place before the call, as the blending modes and the kept alpha
    // read it.
    std::memcpy(di.baseAddress, c.dstBefore, 4);
    std::memcpy(si.baseAddress, c.srcPixel.data(), c.srcPixel.size());
    PlatRowGeometry geo{0, 0, 1, 1, 1, 1};
    // The mask is passed as a plain pointer to one byte, without a mask world. No table is needed
    // because neither world is indexed.
    gPlatRowConverters[c.slot](PlatWorldOf(dst.get()), PlatWorldOf(src.get()), nullptr, di.baseAddress,
                               si.baseAddress, &c.mask, 1, 1, &geo, nullptr, nullptr, nullptr, c.value);
    EXPECT_EQ(std::vector<uint8_t>(di.baseAddress, di.baseAddress + 4), std::vector<uint8_t>(c.dstAfter, c.dstAfter + 4))
        << c.what;
    PlatUnlockWorldPixels(dst.get(), nullptr);
    PlatUnlockWorldPixels(src.get(), nullptr);
  }
}

TEST(RowConverters, IndexedDestinationUsesTheFourBitGrid) {
  // (0x18, 0x18, 0x18) falls in grid cell 1, whose colour (0x11, 0x11, 0x11)
  // is the standard palette's grey 254, though 0x22 grey (253) is no nearer to
  // the exact colour: the grid decides, not the colour.
  WorldPtr dst = MakeWorld(1, 1, 8, &gPlatStandardPalette);
  WorldPtr src = MakeWorld(1, 1, 24);
  PlatPixelMapInfo di, si;
  ASSERT_EQ(PlatLockWorldPixels(dst.get(), nullptr, &di, nullptr), kPlatErrNone);
  ASSERT_EQ(PlatLockWorldPixels(src.get(), nullptr, &si, nullptr), kPlatErrNone);
  // Each channel is 0x1F, the top of its cell, and 0x1F >> 4 is 1. The lookup index is 0x111, the
  // same as for any grey from 0x10 to 0x1F.
  std::memset(si.baseAddress, 0x1F, 3);
  PlatRowGeometry geo{0, 0, 1, 1, 1, 1};
  // Slot 0 is the general conversion of mode 0, which uses no mask, so both mask arguments are
  // null. The destination is indexed and needs its colours and its inverse table.
  gPlatRowConverters[0](PlatWorldOf(dst.get()), PlatWorldOf(src.get()), nullptr, di.baseAddress, si.baseAddress,
                        nullptr, 1, 1, &geo, PlatWorldOf(dst.get())->colorTable.entries,
                        PlatWorldOf(dst.get())->inverseTable, nullptr, 0);
  EXPECT_EQ(di.baseAddress[0], 254);
  PlatUnlockWorldPixels(dst.get(), nullptr);
  PlatUnlockWorldPixels(src.get(), nullptr);
}

}  // namespace
