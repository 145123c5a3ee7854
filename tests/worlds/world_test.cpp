// Offscreen worlds: palettes, pixel formats, making, locking, resizing, and
// the row stores and descriptions the picture readers use.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/graphics/plat_dib_buffer.h"
#include "platform/graphics/plat_graphics.h"
#include "platform/graphics/plat_picture_load.h"
#include "platform/graphics/plat_pixel_format.h"
#include "platform/graphics/plat_world.h"
#include "tests/worlds/world_helpers.h"

namespace {

using kqtest::WorldPtr;
using kqtest::MakeWorld;

bool SameColor(const PlatColor& c, uint8_t a, uint8_t r, uint8_t g, uint8_t b) {
  return c.alpha == a && c.red == r && c.green == g && c.blue == b;
}

// Initialising twice must succeed, and a single shutdown still takes the DIB sections away, so the
// calls are not counted in pairs. The test ends by initialising again, since the other tests in
// this file make no such call themselves.
TEST(Palettes, StandardAndGreyEntries) {
  ASSERT_EQ(PlatInitGraphics(), kPlatErrNone);
  ASSERT_EQ(PlatInitGraphics(), kPlatErrNone);
  const PlatColor* e = gPlatStandardPalette.entries;
  EXPECT_EQ(gPlatStandardPalette.count, 256u);
  EXPECT_TRUE(SameColor(e[0], 255, 0xFF, 0xFF, 0xFF));
  // The colour cube steps each channel down through FF, CC, 99, 66, 33, 0, at index 36 * red step
  // + 6 * green step + blue step. Entry 214 is 36 * 5 + 6 * 5 + 4, so red and green are 0 and blue
  // is 33.
  EXPECT_TRUE(SameColor(e[214], 255, 0, 0, 0x33));
  // The cube's last place, 215, would be black, but the red ramp starts there instead. Red, green,
  // blue and grey ramps of ten entries each follow, from EE down to 11, and black moves to 255.
  EXPECT_TRUE(SameColor(e[215], 255, 0xEE, 0, 0));
  EXPECT_TRUE(SameColor(e[216], 255, 0xDD, 0, 0));
  EXPECT_TRUE(SameColor(e[224], 255, 0x11, 0, 0));
  EXPECT_TRUE(SameColor(e[225], 255, 0, 0xEE, 0));
  EXPECT_TRUE(SameColor(e[235], 255, 0, 0, 0xEE));
  EXPECT_TRUE(SameColor(e[245], 255, 0xEE, 0xEE, 0xEE));
  EXPECT_TRUE(SameColor(e[254], 255, 0x11, 0x11, 0x11));
  EXPECT_TRUE(SameColor(e[255], 255, 0, 0, 0));
  // Steps 1, 2 and 3 give index 51 and the colour CC, 99, 66, which shows that red varies slowest
  // and blue fastest.
  EXPECT_TRUE(SameColor(e[36 * 1 + 6 * 2 + 3], 255, 0xCC, 0x99, 0x66));
  // Black may stand at index 255 alone; a second black lower down would make the index for black
  // ambiguous.
  for (int i = 0; i < 255; ++i) EXPECT_FALSE(SameColor(e[i], 255, 0, 0, 0)) << i;
  EXPECT_TRUE(SameColor(gPlatGreyPalette.entries[128], 255, 128, 128, 128));
  PlatShutdownGraphics();
  EXPECT_FALSE(PlatHasDIBSections());
  ASSERT_EQ(PlatInitGraphics(), kPlatErrNone);
  EXPECT_TRUE(PlatHasDIBSections());
}

TEST(PixelFormats, DecodeTable) {
  // The four-element arrays run alpha, red, green, blue. A scale widens a channel to 16 bits and
  // is 65535 divided by the channel's largest value, rounded down: 65535 / 31 = 2114 for five
  // bits, 65535 / 63 = 1040 for six, and 0 for a channel that is absent.
  struct Row {
    PlatPixelFormat code;
    int32_t bytes;
    uint8_t sizes[4];
    uint8_t shifts[4];
    uint16_t scales[4];
  };
  // Codes 32 and 0x8888 both take 4 bytes, but only the second has an alpha channel. The two codes
  // with the top bit set do not share one layout: 0x80004444 puts alpha in the lowest bits, while
  // 0x80008888 keeps it at bit 24 and swaps red with blue.
  const Row rows[] = {
      {8, 1, {8, 8, 8, 8}, {0, 8, 16, 24}, {257, 257, 257, 257}},
      {15, 2, {0, 5, 5, 5}, {15, 10, 5, 0}, {0, 2114, 2114, 2114}},
      {16, 2, {0, 5, 6, 5}, {16, 11, 5, 0}, {0, 2114, 1040, 2114}},
      {24, 3, {0, 8, 8, 8}, {24, 16, 8, 0}, {0, 257, 257, 257}},
      {32, 4, {0, 8, 8, 8}, {24, 16, 8, 0}, {0, 257, 257, 257}},
      {0x555, 2, {0, 5, 5, 5}, {15, 10, 5, 0}, {0, 2114, 2114, 2114}},
      {0x565, 2, {0, 5, 6, 5}, {16, 11, 5, 0}, {0, 2114, 1040, 2114}},
      {0x1555, 2, {1, 5, 5, 5}, {15, 10, 5, 0}, {65535, 2114, 2114, 2114}},
      {0x4444, 2, {4, 4, 4, 4}, {12, 8, 4, 0}, {4369, 4369, 4369, 4369}},
      {0x888, 3, {0, 8, 8, 8}, {24, 16, 8, 0}, {0, 257, 257, 257}},
      {0x8888, 4, {8, 8, 8, 8}, {24, 16, 8, 0}, {257, 257, 257, 257}},
      {0x80004444, 2, {4, 4, 4, 4}, {0, 12, 8, 4}, {4369, 4369, 4369, 4369}},
      {0x80008888, 4, {8, 8, 8, 8}, {24, 0, 8, 16}, {257, 257, 257, 257}},
  };
  for (const Row& row : rows) {
    uint8_t sizes[4], shifts[4], masks[4];
    uint16_t scales[4];
    ASSERT_EQ(PlatDecodePixelFormat(row.code, sizes, shifts, masks, scales), row.bytes) << std::hex << row.code;
    for (int c = 0; c < 4; ++c) {
      EXPECT_EQ(sizes[c], row.sizes[c]) << std::hex << row.code << " channel " << c;
      EXPECT_EQ(shifts[c], row.shifts[c]) << std::hex << row.code << " channel " << c;
      // The mask is unshifted and follows from the size: 5 bits give 31, 8 bits give 255, and an
      // absent channel gives 0.
      EXPECT_EQ(masks[c], uint8_t((1u << row.sizes[c]) - 1)) << std::hex << row.code;
      EXPECT_EQ(scales[c], row.scales[c]) << std::hex << row.code << " channel " << c;
    }
  }
  // A refused code returns -1. The output pointers are null here, so the refusal must not write
  // through them.
  for (PlatPixelFormat bad : {0u, 1u, 4u, 12u, 0x444u, 0x8565u, 0x80000888u})
    EXPECT_EQ(PlatDecodePixelFormat(bad, nullptr, nullptr, nullptr, nullptr), -1) << std::hex << bad;
}

TEST(Worlds, GeometrySeedsAndZeroFill) {
  struct Row {
    int32_t width;
    PlatPixelFormat format;
    uint32_t bits;
    uint32_t rowBytes;
  };
  // Rows are padded to a multiple of 4 bytes: 101 pixels of 3 bytes make 303, stored as 304, and 3
  // pixels of 2 bytes make 6, stored as 8. Format 15 reports 16 bits per pixel because its pixels
  // fill two whole bytes.
  const Row rows[] = {{100, 24, 24, 300}, {101, 24, 24, 304}, {3, 8, 8, 4}, {3, 15, 16, 8}, {1, 32, 32, 4}};
  for (const Row& row : rows) {
    WorldPtr w = MakeWorld(row.width, 3, row.format, &gPlatStandardPalette);
    ASSERT_TRUE(w) << row.width;
    EXPECT_EQ(PlatWorldOf(w.get())->bitsPerPixel, row.bits);
    EXPECT_EQ(PlatWorldOf(w.get())->rowBytes, row.rowBytes);
    PlatPixelMapInfo info;
    ASSERT_EQ(PlatLockWorldPixels(w.get(), nullptr, &info, nullptr), kPlatErrNone);
    // The buffer spans whole rows of rowBytes, so the comparison covers the padding at the row
    // ends as well as the pixels.
    std::vector<uint8_t> zero(size_t(info.rowBytes) * 3, 0);
    EXPECT_EQ(std::memcmp(info.baseAddress, zero.data(), zero.size()), 0);
    PlatUnlockWorldPixels(w.get(), nullptr);
  }

  // Worlds made from an ordinary colour table take consecutive seeds of 34954 or more, even when
  // two of them share the same table. Grey worlds share the fixed seed 34953, just below that
  // range.
  PlatColorTable colors = gPlatStandardPalette;
  WorldPtr a = MakeWorld(2, 2, 8, &colors), b = MakeWorld(2, 2, 8, &colors);
  EXPECT_EQ(PlatWorldOf(b.get())->colorSeed, PlatWorldOf(a.get())->colorSeed + 1);
  EXPECT_GE(PlatWorldOf(a.get())->colorSeed, 34954u);
  WorldPtr m1 = MakeWorld(2, 2, 8, &gPlatGreyPalette), m2 = MakeWorld(2, 2, 8, &gPlatGreyPalette);
  EXPECT_EQ(PlatWorldOf(m1.get())->colorSeed, 34953u);
  EXPECT_EQ(PlatWorldOf(m2.get())->colorSeed, 34953u);
  // A direct world's seed is its format code, with the short codes 16 and 15 written out as 0x565
  // and 0x555. The temporary world lives until the end of the statement, so the seed is read
  // before it is disposed.
  EXPECT_EQ(PlatWorldOf(MakeWorld(2, 2, 16).get())->colorSeed, 0x0565u);
  EXPECT_EQ(PlatWorldOf(MakeWorld(2, 2, 15).get())->colorSeed, 0x0555u);
  EXPECT_EQ(PlatWorldOf(MakeWorld(2, 2, 0x8888).get())->colorSeed, 0x8888u);
}

TEST(Worlds, RefusedSizesAndFormats) {
  struct Row {
    PlatRect bounds;
    PlatPixelFormat format;
  };
  // The refusals cover empty and reversed bounds, a side over 16384, an area too large though both
  // sides are near or under the limit (16384 * 4097), and unknown formats. The width from
  // INT32_MIN to INT32_MAX does not fit in 32 signed bits, so it must be refused without relying
  // on a wrapped difference.
  const Row rows[] = {
      {{0, 0, 0, 10}, 32},          {{0, 0, 10, 0}, 32},       {{5, 0, 4, 10}, 32},
      {{0, 0, 16385, 1}, 32},       {{0, 0, 1, 16385}, 32},    {{0, 0, 16384, 4097}, 32},
      {{-20000, 0, 20000, 1}, 24},  {{0, 0, 33000, 10}, 24},   {{INT32_MIN, 0, INT32_MAX, 1}, 8},
      {{0, 0, 10, 10}, 12},         {{0, 0, 10, 10}, 0x444},
  };
  for (const Row& row : rows) {
    PlatPort* port = PlatNewWorld(&row.bounds, row.format, &gPlatStandardPalette);
    EXPECT_EQ(port, nullptr) << row.bounds.left << "," << row.bounds.right << " fmt " << row.format;
    // EXPECT lets the loop go on after a failure, so a world that was made against expectation
    // still has to be disposed here.
    PlatDisposeWorld(port);
  }
  const PlatRect ok{0, 0, 10, 10};
  EXPECT_EQ(PlatNewWorld(&ok, 8, nullptr), nullptr) << "an indexed world needs its colours";
  // The accepted edge: 16384 * 4096 is 67108864 pixels, one row fewer than the refused 16384 *
  // 4097 above.
  const PlatRect largestBounds{0, 0, 16384, 4096};
  PlatPort* largest = PlatNewWorld(&largestBounds, 8, &gPlatGreyPalette);
  EXPECT_NE(largest, nullptr);
  PlatDisposeWorld(largest);
}

// The picture world is locked twice and the mask once, to show that each world keeps its own
// count. A base address is there only while its world's count is above zero.
TEST(Worlds, LockCounting) {
  WorldPtr w = MakeWorld(4, 4, 32);
  WorldPtr m = MakeWorld(4, 4, 8, &gPlatGreyPalette);
  EXPECT_EQ(PlatWorldOf(w.get())->baseAddress, nullptr);
  PlatPixelMapInfo info;
  // Describing does not lock. With both worlds unlocked it returns false, and it must still set
  // the base address to null, because info was never initialised.
  EXPECT_FALSE(PlatDescribePixels(w.get(), m.get(), &info));
  EXPECT_EQ(info.baseAddress, nullptr);
  ASSERT_EQ(PlatLockWorldPixels(w.get(), m.get(), nullptr, nullptr), kPlatErrNone);
  ASSERT_EQ(PlatLockWorldPixels(w.get(), nullptr, &info, nullptr), kPlatErrNone);
  EXPECT_NE(info.baseAddress, nullptr);
  EXPECT_EQ(info.maskBaseAddress, nullptr);
  EXPECT_EQ(PlatWorldOf(w.get())->lockCount, 2u);
  // This takes the picture's count from 2 to 1, so both worlds keep their addresses and can still
  // be described. The unlock naming both worlds below then brings both counts to zero.
  PlatUnlockWorldPixels(w.get(), nullptr);
  EXPECT_NE(PlatWorldOf(w.get())->baseAddress, nullptr);
  EXPECT_NE(PlatWorldOf(m.get())->baseAddress, nullptr);
  EXPECT_TRUE(PlatDescribePixels(w.get(), m.get(), &info));
  EXPECT_EQ(info.maskRowBytes, 4u);
  EXPECT_EQ(info.colorTable, nullptr);
  PlatUnlockWorldPixels(w.get(), m.get());
  EXPECT_EQ(PlatWorldOf(w.get())->baseAddress, nullptr);
  EXPECT_EQ(PlatWorldOf(m.get())->baseAddress, nullptr);
  // An unbalanced unlock leaves the count at zero rather than wrapping.
  PlatUnlockWorldPixels(w.get(), m.get());
  EXPECT_EQ(PlatWorldOf(w.get())->lockCount, 0u);
}

TEST(Worlds, InverseTable) {
  // The table has one entry for each combination of 4-bit red, green and blue, indexed red << 8 |
  // green << 4 | blue, hence 16 * 16 * 16 = 4096.
  uint8_t inverse[4096];
  PlatBuildInverseTable(inverse, &gPlatGreyPalette);
  // A 4-bit level v stands for the 8-bit level 17 * v, so 10 becomes 170 (0xAA), and in the grey
  // palette that level is also the index.
  for (int v = 0; v < 16; ++v) EXPECT_EQ(inverse[v << 8 | v << 4 | v], 17 * v);
  PlatColorTable table = gPlatStandardPalette;
  // Entry 9 becomes a duplicate of entry 5. Equal colours must resolve to the lower index, so 9
  // may not appear anywhere in the table.
  table.entries[9] = table.entries[5];
  PlatBuildInverseTable(inverse, &table);
  for (int i = 0; i < 4096; ++i) EXPECT_NE(inverse[i], 9) << i;
  // With no colours to choose from, every entry has to be written as 0; the array still holds the
  // previous table when the call is made.
  PlatColorTable empty{};
  PlatBuildInverseTable(inverse, &empty);
  for (int i = 0; i < 4096; ++i) ASSERT_EQ(inverse[i], 0);
}

TEST(Worlds, ResizeRules) {
  WorldPtr w = MakeWorld(4, 4, 32);
  ASSERT_EQ(PlatLockWorldPixels(w.get(), nullptr, nullptr, nullptr), kPlatErrNone);
  const PlatRect bigger{0, 0, 8, 8};
  // A locked world refuses to resize and keeps its bounds, since a caller may be holding its base
  // address.
  EXPECT_EQ(PlatResizeWorld(w.get(), nullptr, &bigger), kPlatErrWorldLocked);
  EXPECT_EQ(PlatWorldOf(w.get())->bounds.right, 4);
  PlatUnlockWorldPixels(w.get(), nullptr);

  // Same 4 by 4 size at another origin (14 - 10 and 24 - 20), so only the bounds change: the pixel
  // buffer must stay where it is.
  const PlatRect moved{10, 20, 14, 24};
  WorldPtr m = MakeWorld(4, 4, 8, &gPlatGreyPalette);
  uint8_t* before = PlatWorldOf(w.get())->dibBuffer->bits;
  ASSERT_EQ(PlatResizeWorld(w.get(), m.get(), &moved), kPlatErrNone);
  EXPECT_TRUE(PlatRectsEqual(&PlatWorldOf(w.get())->bounds, &moved));
  EXPECT_TRUE(PlatRectsEqual(&PlatWorldOf(m.get())->bounds, &moved));
  EXPECT_EQ(PlatWorldOf(w.get())->dibBuffer->bits, before);

  // A width of 20000 is over the 16384 limit. The failed resize must leave the old bounds in
  // place.
  const PlatRect huge{0, 0, 20000, 10};
  EXPECT_EQ(PlatResizeWorld(w.get(), m.get(), &huge), kPlatErrNoMemory);
  EXPECT_TRUE(PlatRectsEqual(&PlatWorldOf(w.get())->bounds, &moved));

  struct Row {
    PlatPixelFormat from;
    uint32_t bytesAfter;
    uint8_t alphaSizeAfter;
    uint8_t redShiftAfter;
  };
  // A resize to a new size can also change the format. Format 32 comes back with 3 bytes and no
  // alpha, and 0x80008888 keeps 4 bytes while its red shift moves from 0 to 16; format 16 keeps
  // its 2 bytes and red shift of 11.
  for (const Row& row : {Row{32, 3, 0, 16}, Row{0x80008888, 4, 8, 16}, Row{16, 2, 0, 11}}) {
    WorldPtr x = MakeWorld(2, 2, row.from);
    ASSERT_EQ(PlatResizeWorld(x.get(), nullptr, &bigger), kPlatErrNone);
    EXPECT_EQ(PlatWorldOf(x.get())->bytesPerPixel, row.bytesAfter) << std::hex << row.from;
    EXPECT_EQ(PlatWorldOf(x.get())->channelSizes[0], row.alphaSizeAfter);
    EXPECT_EQ(PlatWorldOf(x.get())->channelShifts[1], row.redShiftAfter);
    EXPECT_TRUE(PlatRectsEqual(&PlatWorldOf(x.get())->bounds, &bigger));
  }
}

TEST(Worlds, ResizeScalesPictureAndMask) {
  // A 2x2 picture doubles into 4x4; its mask the same, byte for byte.
  WorldPtr w = MakeWorld(2, 2, 0x8888);
  WorldPtr m = MakeWorld(2, 2, 8, &gPlatGreyPalette);
  const uint8_t argb[2][8] = {{255, 10, 20, 30, 128, 40, 50, 60}, {0, 70, 80, 90, 7, 100, 110, 120}};
  // The store splits each pixel: the colours go to the picture world and the alpha to the mask
  // world.
  for (int y = 0; y < 2; ++y) PlatStoreArgbRow(w.get(), m.get(), y, argb[y]);
  const PlatRect bigger{0, 0, 4, 4};
  ASSERT_EQ(PlatResizeWorld(w.get(), m.get(), &bigger), kPlatErrNone);
  PlatPixelMapInfo info;
  ASSERT_EQ(PlatLockWorldPixels(w.get(), m.get(), &info, nullptr), kPlatErrNone);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      // Halving the coordinates finds the source pixel. Target (3, 1) comes from source (1, 0), so
      // its bytes are 60, 50, 40, 255 and its mask byte is 128.
      const uint8_t* src = argb[y / 2] + 4 * (x / 2);
      const uint8_t* p = info.baseAddress + y * info.rowBytes + 4 * x;
      EXPECT_EQ(p[0], src[3]) << x << "," << y;  // blue
      EXPECT_EQ(p[1], src[2]);
      EXPECT_EQ(p[2], src[1]);
      EXPECT_EQ(p[3], 255) << "a plain copy writes opaque alpha";
      EXPECT_EQ(info.maskBaseAddress[y * info.maskRowBytes + x], src[0]) << x << "," << y;
    }
  }
  PlatUnlockWorldPixels(w.get(), m.get());

  // An indexed world converts through its colours and its new inverse table.
  PlatColorTable colors{};
  colors.count = 3;
  colors.entries[0] = {255, 0, 0, 0};
  colors.entries[1] = {255, 0xFF, 0xFF, 0xFF};
  colors.entries[2] = {255, 0x12, 0x34, 0x56};
  WorldPtr indexed = MakeWorld(2, 1, 8, &colors);
  const uint8_t row[2] = {1, 2};
  PlatStoreIndexedRow(indexed.get(), nullptr, 0, row);
  const uint32_t seed = PlatWorldOf(indexed.get())->colorSeed;
  const PlatRect wider{0, 0, 4, 1};
  ASSERT_EQ(PlatResizeWorld(indexed.get(), nullptr, &wider), kPlatErrNone);
  // The seed has to change with the resize, so that anything matched to the old one can tell the
  // world is different.
  EXPECT_NE(PlatWorldOf(indexed.get())->colorSeed, seed);
  ASSERT_EQ(PlatLockWorldPixels(indexed.get(), nullptr, &info, nullptr), kPlatErrNone);
  // Each source pixel doubles, 1, 2 becoming 1, 1, 2, 2. Entry 2 is no pure grey level, so it
  // returns as 2 only if the conversion finds the nearest entry in this world's own colours.
  EXPECT_EQ(std::vector<uint8_t>(info.baseAddress, info.baseAddress + 4), (std::vector<uint8_t>{1, 1, 2, 2}));
  PlatUnlockWorldPixels(indexed.get(), nullptr);
}

TEST(RowStores, ArgbRowsInEveryDirectFormat) {
  // The values are chosen to show truncation: 0xF8 fills five bits, 0xFC fills six, and 0x18
  // leaves 00011 in five bits or 1 in four. The expected bytes below are in memory order, low byte
  // first, so 0xFFE3 is listed as E3, FF.
  const uint8_t argb[4] = {0x40, 0xF8, 0xFC, 0x18};  // alpha, red, green, blue
  struct Row {
    PlatPixelFormat format;
    std::vector<uint8_t> bytes;
  };
  const Row rows[] = {
      {16, {0xE3, 0xFF}},                    // 5-6-5: 11111 111111 00011
      {0x565, {0xE3, 0xFF}},
      {15, {0xE3, 0x7F}},                    // 5-5-5: 11111 11111 00011
      {0x1555, {0xE3, 0xFF}},                // the alpha bit opaque
      {0x4444, {0xF1, 0xFF}},                // a=F r=F g=F b=1
      {0x80004444, {0x1F, 0xFF}},            // r=F g=F b=1 a=F (lowest nibble)
      {24, {0x18, 0xFC, 0xF8}},
      {32, {0x18, 0xFC, 0xF8, 0xFF}},        // the unused top byte opaque
      {0x8888, {0x18, 0xFC, 0xF8, 0xFF}},
      {0x80008888, {0xF8, 0xFC, 0x18, 0xFF}},
  };
  for (const Row& row : rows) {
    // Two rows, with only row 1 stored, so a wrong row offset would show up as a change in row 0.
    WorldPtr w = MakeWorld(1, 2, row.format);
    WorldPtr m = MakeWorld(1, 2, 8, &gPlatGreyPalette);
    PlatStoreArgbRow(w.get(), m.get(), 1, argb);
    PlatStoreArgbRow(w.get(), m.get(), 2, argb);   // outside: ignored
    PlatStoreArgbRow(w.get(), m.get(), -1, argb);  // outside: ignored
    // The store leaves no lock behind, including when the row was out of range.
    EXPECT_EQ(PlatWorldOf(w.get())->lockCount, 0u);
    PlatPixelMapInfo info;
    ASSERT_EQ(PlatLockWorldPixels(w.get(), m.get(), &info, nullptr), kPlatErrNone);
    EXPECT_EQ(std::vector<uint8_t>(info.baseAddress + info.rowBytes, info.baseAddress + info.rowBytes + row.bytes.size()),
              row.bytes)
        << std::hex << row.format;
    EXPECT_EQ(info.baseAddress[0], 0) << "row 0 untouched";
    // The source alpha 0x40 reaches the mask unchanged, whatever alpha the picture format holds.
    EXPECT_EQ(info.maskBaseAddress[info.maskRowBytes], 0x40);
    PlatUnlockWorldPixels(w.get(), m.get());
  }
}

TEST(RowStores, IndexedRowsWriteMaskAlphas) {
  PlatColorTable colors = gPlatStandardPalette;
  // An indexed pixel has no alpha of its own, so the mask gets the alpha of its colour entry:
  // indices 3, 4, 5 give 0, 99, 255.
  colors.entries[3].alpha = 0;
  colors.entries[4].alpha = 99;
  WorldPtr w = MakeWorld(3, 2, 8, &colors);
  WorldPtr m = MakeWorld(3, 2, 8, &gPlatGreyPalette);
  const uint8_t indices[3] = {3, 4, 5};
  ASSERT_EQ(PlatLockWorldPixels(w.get(), m.get(), nullptr, nullptr), kPlatErrNone);
  PlatStoreIndexedRow(w.get(), m.get(), 0, indices);
  // Row 7 lies outside a world two rows high and must change nothing. The count checked next is
  // still 1, the test's own lock.
  PlatStoreIndexedRow(w.get(), m.get(), 7, indices);
  EXPECT_EQ(PlatWorldOf(w.get())->lockCount, 1u);
  PlatPixelMapInfo info;
  PlatDescribePixels(w.get(), m.get(), &info);
  EXPECT_EQ(std::vector<uint8_t>(info.baseAddress, info.baseAddress + 3), (std::vector<uint8_t>{3, 4, 5}));
  EXPECT_EQ(std::vector<uint8_t>(info.maskBaseAddress, info.maskBaseAddress + 3), (std::vector<uint8_t>{0, 99, 255}));
  // The description points to the table inside the world, not to the caller's local one.
  EXPECT_EQ(info.colorTable, &PlatWorldOf(w.get())->colorTable);
  EXPECT_NE(info.inverseTable, nullptr);
  PlatUnlockWorldPixels(w.get(), m.get());
  // A row store of the wrong kind of world stores nothing.
  WorldPtr direct = MakeWorld(3, 1, 24);
  PlatStoreIndexedRow(direct.get(), nullptr, 0, indices);
  ASSERT_EQ(PlatLockWorldPixels(direct.get(), nullptr, &info, nullptr), kPlatErrNone);
  EXPECT_EQ(info.baseAddress[0], 0);
  PlatUnlockWorldPixels(direct.get(), nullptr);
}

TEST(PictureSource, ReadsAreAllOrNothing) {
  PlatHandle data = PlatAllocHandle(9);
  ASSERT_NE(data, nullptr);
  uint8_t* bytes = PlatHandleData(data);
  ASSERT_NE(bytes, nullptr);
  for (int i = 0; i < 9; ++i) bytes[i] = uint8_t(i);
  PlatPictureSource source{data, PlatHandleSize(data), 0};
  uint8_t out[10] = {};
  // Asking for 10 of 9 bytes fails as a whole: the position stays at 0 and nothing is copied, so a
  // caller never sees a partial read.
  EXPECT_EQ(PlatReadPictureBytes(&source, out, 10), kPlatErrBadPicture);
  EXPECT_EQ(source.position, 0u);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(PlatReadPictureBytes(&source, out, 9), kPlatErrNone);
  EXPECT_EQ(out[8], 8);
  // At the end of the data a read of zero bytes still succeeds, while one more byte is refused.
  EXPECT_EQ(PlatReadPictureBytes(&source, out, 0), kPlatErrNone);
  EXPECT_EQ(PlatReadPictureBytes(&source, out, 1), kPlatErrBadPicture);
  // Added in 32 bits, 0xFFFFFFF0 + 0x20 wraps round to 0x10; the read has to be refused all the
  // same.
  source.position = 0xFFFFFFF0u;
  EXPECT_EQ(PlatReadPictureBytes(&source, out, 0x20), kPlatErrBadPicture);
  PlatFreeHandle(data);

  PlatTransferMode mode{7, 7};
  PlatInitTransferMode(&mode);
  EXPECT_EQ(mode.mode, 0u);
  EXPECT_EQ(mode.value, 0xFFFFFFFFu);
  PlatPictureInfo info;
  // The fill makes sure that the zeros and the white background checked below were written by the
  // call and were not there by chance.
  std::memset(&info, 0x5A, sizeof(info));
  PlatInitPictureInfo(&info);
  EXPECT_EQ(info.fileType, 0u);
  EXPECT_EQ(info.gamma, 0.0);
  EXPECT_TRUE(SameColor(info.background, 0xFF, 0xFF, 0xFF, 0xFF));
  EXPECT_EQ(info.hasBackground, 0);
  EXPECT_EQ(info.interlaced, 0);
}

}  // namespace
