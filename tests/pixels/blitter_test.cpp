// The blitter's lookup tables and the choice of routine by format key.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "presentation/graphics/blitter.h"
#include "presentation/graphics/pixel_copy.h"
#include "tests/pixels/pixel_oracle.h"

namespace {

// Arithmetic tables are compared with the integer formulas they stand for, and dispatch tables are
// walked key by key. A blit key combines the destination size, the source size and the class flags
// into one index; unsupported combinations hold a no-op routine instead of null. The smaller
// tables, for filling, plotting and the like, are indexed by pixel size alone. The tables are
// shared globals.
TEST(BlitTables, ProductTableHoldsTruncatedProducts) {
  for (uint32_t a = 0; a < 256; ++a) {
    for (uint32_t b = 0; b < 256; ++b) {
      ASSERT_EQ(gProductTable[a * 256 + b], a * b / 255) << a << " x " << b;
    }
  }
  struct Spot {
    uint32_t a, b, value;
  };
  // These spots tell truncation from rounding: 254 x 1 / 255 is 0, not 1, and 127 x 127 = 16129
  // gives 63.
  for (const Spot& s : {Spot{255, 254, 254}, Spot{254, 1, 0}, Spot{255, 127, 127}, Spot{127, 127, 63}}) {
    EXPECT_EQ(gProductTable[s.a * 256 + s.b], s.value);
  }
}

TEST(BlitTables, ExpansionTables) {
  for (uint32_t i = 0; i < 32; ++i) EXPECT_EQ(gExpand5Table[i], i * 255 / 31);
  for (uint32_t i = 0; i < 64; ++i) EXPECT_EQ(gExpand6Table[i], i * 255 / 63);
  EXPECT_EQ(gExpand5Table[1], 8);
  // 5 x 255 / 31 is 41.1, which truncates to 41.
  EXPECT_EQ(gExpand5Table[5], 41);
  EXPECT_EQ(gExpand5Table[31], 255);
  EXPECT_EQ(gExpand6Table[21], 85);
  EXPECT_EQ(gExpand6Table[63], 255);
}

TEST(BlitTables, BuildAndFreeLeaveTheTablesUsable) {
  FreeBlitTables();
  BuildBlitTables();
  FreeBlitTables();
  // The tables must still answer after the last free.
  EXPECT_EQ(gProductTable[255 * 256 + 200], 200);
  for (auto routine : gPixelBlitTable) EXPECT_NE(routine, nullptr);
  for (auto routine : gPixelConvertTable) EXPECT_NE(routine, nullptr);
}

TEST(BlitTables, CopyKeysChooseByDestinationSizeSourceSizeAndClass) {
  // Every key holds the routine of its destination size, source size and
  // class; 144 keys hold real routines, served by 21 distinct ones.
  size_t installed = 0;
  std::vector<PixelCopyRoutine> distinct;
  for (uint32_t key = 0; key < kBlitTableSize; ++key) {
    // Bits 6 to 8 hold the destination size, bit 9 its carried bit, bits 0 to 2 the source size
    // and bits 3 to 5 the source flags.
    const uint32_t destBytes = (key >> 6) & 7;
    const uint32_t sourceBytes = key & 7;
    const PixelCopyRoutine routine = gPixelBlitTable[key];
    const bool supported = destBytes >= 2 && destBytes <= 4 && sourceBytes >= 2 && sourceBytes <= 4;
    if (!supported) {
      ASSERT_EQ(routine, &CopyNoPixels) << key;
      continue;
    }
    ++installed;
    if (std::find(distinct.begin(), distinct.end(), routine) == distinct.end()) distinct.push_back(routine);
    // Keys that differ only in carried bits or the picture bit share the routine.
    const uint32_t destFormat = destBytes | ((key >> 6) & 8);
    ASSERT_EQ(routine, gPixelBlitTable[PixelBlitKey(destBytes, key & 0x37)]) << key;
    ASSERT_EQ(routine, gPixelBlitTable[PixelBlitKey(destFormat, (key & 0x3F) | 0x40)]) << key;
  }
  // Nine size pairs times 16 settings of the four flag bits make 144. Plain and keyed copies need
  // 9 routines each, and alpha needs 3, since its source has 4 bytes: 21.
  EXPECT_EQ(installed, 144u);
  EXPECT_EQ(distinct.size(), 21u);
  // The class rule: alpha needs 4 bytes, keyed needs the key bit without alpha.
  EXPECT_EQ(gPixelBlitTable[PixelBlitKey(3, 0x13)], gPixelBlitTable[PixelBlitKey(3, 0x03)]);
  // 0x10 is the alpha bit and 0x20 the key bit. With both set on 3 bytes, alpha cannot apply and
  // still rules out the key, so the copy is plain.
  EXPECT_EQ(gPixelBlitTable[PixelBlitKey(3, 0x33)], gPixelBlitTable[PixelBlitKey(3, 0x03)]);
  EXPECT_EQ(gPixelBlitTable[PixelBlitKey(3, 0x34)], gPixelBlitTable[PixelBlitKey(3, 0x14)]);
  EXPECT_NE(gPixelBlitTable[PixelBlitKey(3, 0x24)], gPixelBlitTable[PixelBlitKey(3, 0x14)]);
  EXPECT_EQ(gPixelBlitTable[PixelBlitKey(0x43, 0x43)], gPixelBlitTable[PixelBlitKey(0x03, 0x03)]);
}

TEST(BlitTables, ConvertKeysAndSizeTables) {
  size_t installed = 0;
  for (uint32_t key = 0; key < kBlitTableSize; ++key) {
    if (gPixelConvertTable[key] != &ConvertNoPixels) ++installed;
  }
  // Conversion keys carry no flags, which leaves one slot for each of the 3 x 3 size pairs.
  EXPECT_EQ(installed, 9u);
  for (uint32_t d = 2; d <= 4; ++d) {
    for (uint32_t s = 2; s <= 4; ++s) EXPECT_NE(gPixelConvertTable[(d << 6) | s], &ConvertNoPixels);
  }
  // Unsupported sizes share the routine of slot 0.
  for (uint32_t size : {0u, 1u, 5u, 6u, 7u}) {
    EXPECT_EQ(gFillRoutines[size], gFillRoutines[0]);
    EXPECT_EQ(gDimRoutines[size], gDimRoutines[0]);
    EXPECT_EQ(gRingRoutines[size], gRingRoutines[0]);
    EXPECT_EQ(gPlotRoutines[size], gPlotRoutines[0]);
    EXPECT_EQ(gReadPixelRoutines[size], gReadPixelRoutines[0]);
    EXPECT_EQ(gApplyMaskRoutines[size], gApplyMaskRoutines[0]);
    EXPECT_EQ(gMaskFromPixelsRoutines[size], gMaskFromPixelsRoutines[0]);
  }
  EXPECT_NE(gFillRoutines[2], gFillRoutines[3]);
  EXPECT_NE(gFillRoutines[3], gFillRoutines[4]);
}

TEST(BlitTables, FormatKeyComponents) {
  EXPECT_EQ(kBlitFormatKeys.destBytes[1], 0x40u);
  EXPECT_EQ(kBlitFormatKeys.destBytes[4], 0x100u);
  EXPECT_EQ(kBlitFormatKeys.destCarried, 0x200u);
  EXPECT_EQ(kBlitFormatKeys.sourceBytes[3], 3u);
  // 0x4B gives 3 << 6 = 0xC0 plus the carried bit 0x200; 0x54 loses its picture bit and gives
  // 0x14. Together they make 0x2D4.
  EXPECT_EQ(PixelBlitKey(0x4B, 0x54), 0x2D4u);
  EXPECT_EQ(PixelConvertKey(0x54, 3), 0x103u);
}

}  // namespace
