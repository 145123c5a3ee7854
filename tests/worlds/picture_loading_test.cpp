// Decoded worlds into PixelBuffers: the transparency analysis that picks the
// picture format, the conversion of every world depth, the scratch buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/graphics/plat_graphics.h"
#include "platform/graphics/plat_world.h"
#include "presentation/graphics/blitter.h"
#include "presentation/graphics/picture_loading.h"
#include "tests/worlds/world_helpers.h"

namespace {

using kqtest::MakeWorld;
using kqtest::WorldPtr;

// A world filled from raw pixel bytes, row by row (rows given unpadded).
WorldPtr RawWorld(int w, int h, PlatPixelFormat format, const std::vector<uint8_t>& bytes,
                  const PlatColorTable* colors = &gPlatStandardPalette) {
  // The pixel data passes through a lock and an unlock here, so callers receive an unlocked world
  // and must lock it again before reading its pixels.
  WorldPtr world = MakeWorld(w, h, format, colors);
  PlatPixelMapInfo info;
  // The check is an EXPECT because gtest's ASSERT macros return without a value, which a function
  // returning a WorldPtr cannot do.
  EXPECT_EQ(PlatLockWorldPixels(world.get(), nullptr, &info, nullptr), kPlatErrNone);
  // The packed row length comes from the size of the input, so bytes must hold h rows of equal
  // length: 6 bytes for a 2 x 1 world of 24 bits give a row of 6.
  const size_t rowBytes = bytes.size() / size_t(h);
  // Source rows advance by the packed length and world rows by info.rowBytes, which may be larger.
  // One memcpy over the whole block would shift each row after the first whenever the world pads
  // its rows.
  for (int y = 0; y < h; ++y) std::memcpy(info.baseAddress + y * info.rowBytes, bytes.data() + y * rowBytes, rowBytes);
  PlatUnlockWorldPixels(world.get(), nullptr);
  return world;
}

// Saves the global load flags on construction and puts them back on destruction, so a test that
// leaves early through a failed ASSERT cannot pass its flags on to the next one.
struct FlagsGuard {
  uint32_t saved = gPictureLoadFlags;
  ~FlagsGuard() { gPictureLoadFlags = saved; }
};

TEST(PictureFormat, TransparencyAnalysis) {
  // Entries are written alpha first, then red, green and blue. Entry 0, {255, 10, 20, 30},
  // therefore appears in a buffer as the bytes 30, 20, 10.
  PlatColorTable keyed = gPlatStandardPalette;
  keyed.count = 4;
  keyed.entries[0] = {255, 10, 20, 30};
  keyed.entries[1] = {255, 40, 50, 60};
  keyed.entries[2] = {255, 1, 2, 3};
  keyed.entries[3] = {0, 7, 7, 7};  // an unused entry still counts
  // The three tables differ in the alpha of entry 3 alone: 0 asks for a keyed picture, 100 for one
  // with an alpha channel, and 255 for an opaque one.
  PlatColorTable partial = keyed;
  partial.entries[3] = {100, 7, 7, 7};
  PlatColorTable opaque = keyed;
  opaque.entries[3] = {255, 7, 7, 7};

  // One row of the table: a 2 x 1 world, an optional mask, whether the scan flag is set, and the
  // picture expected from them. Buffer pixels are listed blue, green, red and, in the 4-byte
  // format, alpha.
  struct Case {
    const char* what;
    PlatPixelFormat format;
    std::vector<uint8_t> pixels;  // 2 x 1 pixels
    // Null selects the standard palette in the loop below, so the table names a palette just where
    // the colours matter.
    const PlatColorTable* colors;
    std::vector<uint8_t> mask;    // empty: no mask world
    bool scan;
    uint32_t expectedFormat;
    std::vector<uint8_t> expectedPixels;
  };
  // A pixel with alpha strictly between 0 and 255 leads to 0x54, which stores four bytes.
  // Otherwise a fully transparent or key-coloured pixel leads to 0x63, and the rest is 0x43, both
  // with three bytes. The 16-bit key case shows that the pixel itself is still converted: 0x7FFF
  // has red 15, green 63 and blue 31, and 15 x 255 / 31 is 0x7B, so the buffer holds FF FF 7B and
  // not white.
  const Case cases[] = {
      {"opaque 32-bit", 0x8888, {1, 2, 3, 255, 4, 5, 6, 255}, nullptr, {}, true, 0x43, {1, 2, 3, 4, 5, 6}},
      {"a fully transparent pixel keys to white", 0x8888, {1, 2, 3, 0, 4, 5, 6, 255}, nullptr, {}, true, 0x63,
       {255, 255, 255, 4, 5, 6}},
      {"opaque white keys", 0x8888, {255, 255, 255, 255, 4, 5, 6, 255}, nullptr, {}, true, 0x63,
       {255, 255, 255, 4, 5, 6}},
      {"partial alpha keeps alpha", 0x8888, {1, 2, 3, 128, 4, 5, 6, 0}, nullptr, {}, true, 0x54,
       {1, 2, 3, 128, 4, 5, 6, 0}},
      {"without the scan every picture is opaque", 0x8888, {1, 2, 3, 128, 4, 5, 6, 0}, nullptr, {}, false, 0x43,
       {1, 2, 3, 4, 5, 6}},
      {"a 32-bit world without alpha is opaque", 32, {1, 2, 3, 0, 4, 5, 6, 0}, nullptr, {}, true, 0x43,
       {1, 2, 3, 4, 5, 6}},
      {"red-first 32-bit order", 0x80008888, {3, 2, 1, 255, 6, 5, 4, 255}, nullptr, {}, true, 0x43,
       {1, 2, 3, 4, 5, 6}},
      {"16-bit 0x7FFF keys", 16, {0xFF, 0x7F, 0x00, 0xF8}, nullptr, {}, true, 0x63,
       {0xFF, 0xFF, 0x7B, 0, 0, 0xFF}},
      {"16-bit opaque", 16, {0x1F, 0x00, 0xE0, 0x07}, nullptr, {}, true, 0x43, {0xFF, 0, 0, 0, 0xFF, 0}},
      {"5-5-5 colours by their own channels", 15, {0x1F, 0x00, 0x00, 0x7C}, nullptr, {}, true, 0x43,
       {0xFF, 0, 0, 0, 0, 0xFF}},
      {"24-bit is converted, not copied raw", 24, {1, 2, 3, 4, 5, 6}, nullptr, {}, true, 0x43, {1, 2, 3, 4, 5, 6}},
      {"an indexed picture through its colours", 8, {0, 1}, &opaque, {}, true, 0x43, {30, 20, 10, 60, 50, 40}},
      {"a transparent palette entry keys its pixels to white", 8, {3, 1}, &keyed, {}, true, 0x63,
       {255, 255, 255, 60, 50, 40}},
      {"a partly transparent palette entry", 8, {3, 1}, &partial, {}, true, 0x54, {7, 7, 7, 100, 60, 50, 40, 255}},
      {"a mask byte of 128 over opaque pixels", 0x8888, {1, 2, 3, 255, 4, 5, 6, 255}, nullptr, {128, 255}, true,
       0x54, {1, 2, 3, 128, 4, 5, 6, 255}},
      {"a mask byte of 0 keys its pixel", 24, {1, 2, 3, 4, 5, 6}, nullptr, {255, 0}, true, 0x63,
       {1, 2, 3, 255, 255, 255}},
  };
  // Created before the loop changes the flags, so it holds the value from before the test.
  FlagsGuard guard;
  for (const Case& c : cases) {
    gPictureLoadFlags = c.scan ? kPictureLoadScanTransparency : 0;
    WorldPtr world = RawWorld(2, 1, c.format, c.pixels, c.colors ? c.colors : &gPlatStandardPalette);
    // Stays null when the case has no mask bytes, and the store is then called with a null mask
    // port.
    WorldPtr mask;
    // The mask is an 8-bit world of the same 2 x 1 size, with one coverage byte for each pixel.
    if (!c.mask.empty()) mask = RawWorld(2, 1, 8, c.mask, &gPlatGreyPalette);
    PixelBuffer buffer;
    ASSERT_EQ(PixelBufferStoreWorld(buffer, world.get(), mask.get()), kPixelStatusOk) << c.what;
    EXPECT_EQ(buffer.format, c.expectedFormat) << c.what;
    EXPECT_EQ(buffer.width, 2);
    EXPECT_EQ(buffer.height, 1);
    // As many bytes as the case lists are compared, so padding at the end of the row does not
    // matter.
    EXPECT_EQ(std::vector<uint8_t>(buffer.pixels, buffer.pixels + c.expectedPixels.size()), c.expectedPixels) << c.what;
    // The store locks the world to read it and must release that lock before it returns; a count
    // left above 0 would show a missing unlock.
    EXPECT_EQ(PlatWorldOf(world.get())->lockCount, 0u) << c.what;
  }
}

// Covers two rules of the scan: it ends at the first partly transparent pixel, and it adds to the
// caller's flags without resetting them. A caller must therefore set both flags to false before
// its first scan.
TEST(PictureFormat, ScansStopAtPartialTransparency) {
  // The alphas are 7, 0 and 0. The two transparent pixels come after the partial one, so they
  // would set the other flag if the scan went on.
  WorldPtr world = RawWorld(3, 1, 0x8888, {0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0});
  PlatPixelMapInfo info;
  ASSERT_EQ(PlatLockWorldPixels(world.get(), nullptr, &info, nullptr), kPlatErrNone);
  bool transparent = false, partial = false;
  ScanPixels32Transparency(info, &transparent, &partial);
  EXPECT_TRUE(partial);
  EXPECT_FALSE(transparent) << "the scan stops at the first partly transparent pixel";
  // The flag is set beforehand, and the next world has one opaque pixel that is not white. That
  // pixel sets nothing itself, so a true flag afterwards can only be the one given here.
  transparent = true;
  partial = false;
  WorldPtr opaque = RawWorld(1, 1, 0x8888, {1, 1, 1, 255});
  PlatPixelMapInfo opaqueInfo;
  ASSERT_EQ(PlatLockWorldPixels(opaque.get(), nullptr, &opaqueInfo, nullptr), kPlatErrNone);
  ScanPixels32Transparency(opaqueInfo, &transparent, &partial);
  EXPECT_TRUE(transparent) << "scans never clear a flag";
  PlatUnlockWorldPixels(world.get(), nullptr);
  PlatUnlockWorldPixels(opaque.get(), nullptr);
}

TEST(PictureFormat, ConversionAgreesWithTheBlitterFor565AndBgra) {
  // Where the blitter's own conversions read the world's layout, decoding
  // gives the same bytes.
  std::vector<uint8_t> pixels565, pixels8888;
  // Makes the 64 pixels of an 8 x 8 world in both layouts. The casts keep the low byte, so i = 7
  // gives 7 x 37 = 259, stored as 3, and the values spread over the byte range.
  for (int i = 0; i < 64; ++i) {
    pixels565.push_back(uint8_t(i * 37));
    pixels565.push_back(uint8_t(i * 11));
    for (int b = 0; b < 3; ++b) pixels8888.push_back(uint8_t(i * (b + 5)));
    // Alpha is 255 throughout, so the 4-byte source holds no transparency and both conversions
    // concern colour alone.
    pixels8888.push_back(255);
  }
  FlagsGuard guard;
  // With the scan flag off the store chooses the opaque 24-bit format, the same format the
  // expected buffer is allocated with.
  gPictureLoadFlags = 0;
  struct Case {
    PlatPixelFormat format;
    const std::vector<uint8_t>* pixels;
    // Bytes of one source pixel, which together with the target format forms the key into the
    // blitter's conversion table.
    uint32_t sourceBytes;
  };
  for (const Case& c : {Case{16, &pixels565, 2}, Case{0x8888, &pixels8888, 4}}) {
    WorldPtr world = RawWorld(8, 8, c.format, *c.pixels);
    PixelBuffer decoded;
    ASSERT_EQ(PixelBufferStoreWorld(decoded, world.get(), nullptr), kPixelStatusOk);
    PixelBuffer expected;
    ASSERT_EQ(expected.Allocate(8, 8, kPixelFormatOpaque24), kPixelStatusOk);
    PlatPixelMapInfo info;
    ASSERT_EQ(PlatLockWorldPixels(world.get(), nullptr, &info, nullptr), kPlatErrNone);
    // The blitter's converter reads straight from the world's memory, so the call has to lie
    // between the lock and the unlock.
    gPixelConvertTable[PixelConvertKey(kPixelFormatOpaque24, c.sourceBytes)](expected.pixels, info.baseAddress,
                                                                            expected.rowBytes, info.rowBytes, 8, 8);
    PlatUnlockWorldPixels(world.get(), nullptr);
    // The 192 bytes are compared as one block, which covers all 64 pixels as long as a buffer row
    // is exactly 8 x 3 = 24 bytes.
    EXPECT_EQ(std::memcmp(decoded.pixels, expected.pixels, 8 * 8 * 3), 0) << c.format;
  }
}

// The faster rows of the common layouts give the bytes of the general
// conversion, for every world layout, buffer format and mask; the scans of
// 4-byte worlds set the flags of a pixel-by-pixel reading of their table.
TEST(PictureFormat, FastConversionAndScansEqualTheGeneralPath) {
  constexpr int kW = 37, kH = 6;  // a width that leaves a tail after whole words
  PlatColorTable colors = gPlatStandardPalette;
  // Gives the palette all three kinds of alpha in turn: entry 3 gets 0, entry 4 gets 255 and entry
  // 5 gets 5. Indexed worlds thus meet transparent, opaque and partly transparent colours.
  for (uint32_t i = 0; i < colors.count; ++i) colors.entries[i].alpha = uint8_t(i % 3 == 0 ? 0 : i % 3 == 1 ? 255 : i);
  // A fixed seed makes the same bytes on each run, so a failure can be repeated.
  uint32_t seed = 99;
  auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    // Takes bits 16 to 23, because the low bits of such a generator repeat after short periods.
    return uint8_t(seed >> 16);
  };
  // Rows: opaque, opaque with white, mixed alphas, all alpha 0, random.
  auto fill = [&](std::vector<uint8_t>& bytes, int bpp) {
    bytes.clear();
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        for (int b = 0; b < bpp; ++b) {
          // A value is drawn even where a rule below replaces it, so changing a rule does not
          // shift the random bytes that follow.
          uint8_t v = next();
          if (bpp == 4 && b == 3 && y < 2) v = 255;
          // The white pixel sits in the last column, where a scan or a row that works in larger
          // steps has to handle its remainder correctly.
          if (y == 1 && x == kW - 1) v = 255;
          // Alpha alternates between 0 in even columns and 255 in odd ones, so neighbouring pixels
          // need different treatment without any partial alpha.
          if (bpp == 4 && b == 3 && y == 2) v = uint8_t(x % 2 ? 255 : 0);
          if (bpp == 4 && b == 3 && y == 3) v = 0;
          bytes.push_back(v);
        }
  };
  struct Layout {
    PlatPixelFormat format;
    int bytesPerPixel;
  };
  const Layout layouts[] = {{8, 1}, {15, 2}, {16, 2}, {24, 3}, {32, 4}, {0x8888, 4}, {0x80008888, 4}};
  FlagsGuard guard;
  // Seven layouts, with and without a mask, into three buffer formats make 42 combinations, each
  // with fresh random bytes because the seed runs on.
  for (const Layout& layout : layouts)
    for (bool withMask : {false, true})
      for (uint32_t format : {kPixelFormatOpaque24, kPixelFormatKeyed24, kPixelFormatAlpha32}) {
        std::vector<uint8_t> bytes, maskBytes;
        fill(bytes, layout.bytesPerPixel);
        fill(maskBytes, 1);
        WorldPtr world = RawWorld(kW, kH, layout.format, bytes, &colors);
        WorldPtr mask = withMask ? RawWorld(kW, kH, 8, maskBytes, &gPlatGreyPalette) : nullptr;
        PlatPixelMapInfo info;
        // World and mask are locked together, and info alone is then handed to both conversions
        // and to the scans.
        ASSERT_EQ(PlatLockWorldPixels(world.get(), mask.get(), &info, nullptr), kPlatErrNone);
        PixelBuffer fast, general;
        // The format is set by hand and not chosen by the transparency analysis, so each layout is
        // tried with each format whatever its pixels contain. The two buffers must start out alike
        // for the comparison to mean anything.
        for (PixelBuffer* b : {&fast, &general}) b->width = kW, b->height = kH, b->format = format;
        ASSERT_EQ(fast.StoreDecodedPixels(info, PixelConversion::kFast), kPixelStatusOk);
        ASSERT_EQ(general.StoreDecodedPixels(info, PixelConversion::kGeneral), kPixelStatusOk);
        // Whole rows are compared, padding included: a 3-byte row has 37 x 3 = 111 pixel bytes,
        // and any bytes after them must agree as well.
        EXPECT_EQ(std::memcmp(fast.pixels, general.pixels, size_t(general.rowBytes) * kH), 0)
            << layout.format << " mask " << withMask << " format " << format;

        if (layout.bytesPerPixel == 4) {
          // Format 32 has a fourth byte that is not alpha; the reading below treats its pixels as
          // opaque whatever that byte holds.
          const bool hasAlpha = layout.format != 32;
          // Scans the first row, then the first two, and so on. The rows were filled so that new
          // kinds of pixels join step by step, which tests the flags before a partial alpha in the
          // random rows ends the scan.
          for (int lastRow = 1; lastRow <= kH; ++lastRow) {
            // The shortened bottom edge goes into a copy, because info is still needed with its
            // full height for the longer scans and the remaining checks.
            PlatPixelMapInfo part = info;
            part.bounds.bottom = part.bounds.top + lastRow;
            bool transparent = false, partial = false, wantTransparent = false, wantPartial = false;
            ScanPixels32Transparency(part, &transparent, &partial);
            // Ends once a partial alpha is found, as the scan does. Without that condition,
            // transparent pixels further on would set a flag that the scan never reaches.
            for (int i = 0; i < kW * lastRow && !wantPartial; ++i) {
              // The running index is split into row and column: i = 40 is row 1, column 3 at a
              // width of 37. The row steps by info.rowBytes so that padding is skipped.
              const uint8_t* p = info.baseAddress + (i / kW) * info.rowBytes + (i % kW) * 4;
              const uint8_t a = hasAlpha ? p[3] : 255;
              // Opaque white counts as transparent because white is the key colour. White has
              // equal channels, so the test needs no case for red-first layouts.
              if (a == 0 || (a == 255 && p[0] == 255 && p[1] == 255 && p[2] == 255)) wantTransparent = true;
              if (a != 0 && a != 255) wantPartial = true;
            }
            EXPECT_EQ(transparent, wantTransparent) << layout.format << " rows " << lastRow;
            EXPECT_EQ(partial, wantPartial) << layout.format << " rows " << lastRow;
          }
        }
        PlatUnlockWorldPixels(world.get(), mask.get());
      }
}

// Every value of the 16-bit layouts widens channel by channel to
// v x 255 / (2^n - 1), alpha included, through the conversion's tables.
TEST(PictureFormat, SixteenBitLayoutsWidenEveryValue) {
  struct Layout {
    PlatPixelFormat format;
    uint8_t sizes[4];   // alpha, red, green, blue
    uint8_t shifts[4];
  };
  // An alpha size of 0 means the layout has none, and the shift beside it is then not used.
  const Layout layouts[] = {{0x555, {0, 5, 5, 5}, {15, 10, 5, 0}},
                            {0x565, {0, 5, 6, 5}, {16, 11, 5, 0}},
                            {0x1555, {1, 5, 5, 5}, {15, 10, 5, 0}},
                            {0x4444, {4, 4, 4, 4}, {12, 8, 4, 0}}};
  // Holds the 65536 values in order, low byte first, as a 256 x 256 world. The value 0x1234 is
  // stored as 34 12 and lies at row 0x12, column 0x34.
  std::vector<uint8_t> bytes;
  for (uint32_t v = 0; v < 65536; ++v) {
    bytes.push_back(uint8_t(v));
    bytes.push_back(uint8_t(v >> 8));
  }
  // The expected value is computed from the formula, rounding down: 16 in a 5-bit channel gives 16
  // x 255 / 31 = 131. A size of 0 returns early, as the maximum would be 0 and the division
  // invalid.
  const auto widen = [](uint32_t value, uint8_t size, uint8_t shift) -> uint32_t {
    if (size == 0) return 0;
    const uint32_t max = (1u << size) - 1u;
    return ((value >> shift) & max) * 255u / max;
  };
  for (const Layout& layout : layouts) {
    WorldPtr world = RawWorld(256, 256, layout.format, bytes);
    PlatPixelMapInfo info;
    ASSERT_EQ(PlatLockWorldPixels(world.get(), nullptr, &info, nullptr), kPlatErrNone);
    PixelBuffer decoded;
    decoded.width = 256;
    decoded.height = 256;
    // The 4-byte format is set directly so that the converted alpha can be checked too; a 3-byte
    // buffer would drop it.
    decoded.format = kPixelFormatAlpha32;
    ASSERT_EQ(decoded.StoreDecodedPixels(info, PixelConversion::kGeneral), kPixelStatusOk);
    PlatUnlockWorldPixels(world.get(), nullptr);
    int wrong = 0;
    // Stops a layout after five or more wrong bytes, so a broken table does not print thousands of
    // lines. The count starts again for each layout.
    for (uint32_t v = 0; v < 65536 && wrong < 5; ++v) {
      const uint8_t* p = decoded.pixels + (v / 256) * decoded.rowBytes + (v % 256) * 4;
      // A layout without alpha must decode as fully opaque, while widen would give 0 for its
      // missing channel.
      const uint32_t alpha = layout.sizes[0] == 0 ? 255 : widen(v, layout.sizes[0], layout.shifts[0]);
      // Buffer bytes run blue, green, red, alpha, the reverse of the layout table, hence the
      // indices 3, 2, 1 and then alpha.
      const uint32_t want[4] = {widen(v, layout.sizes[3], layout.shifts[3]), widen(v, layout.sizes[2], layout.shifts[2]),
                                widen(v, layout.sizes[1], layout.shifts[1]), alpha};
      for (int b = 0; b < 4; ++b) {
        if (p[b] != want[b]) {
          ADD_FAILURE() << std::hex << layout.format << " value " << v << " byte " << b << ": " << int(p[b])
                        << " instead of " << want[b];
          ++wrong;
        }
      }
    }
  }
}

// Follows the global scratch buffer through its sizes in one sequence. Each step depends on the
// size left by the one before, so the order of the calls matters.
TEST(ScratchBuffer, KeepsShrinksAndFrees) {
  // The scratch buffer is global and may be left over from another test, so the sequence begins by
  // freeing it.
  FreeScratchBuffer();
  ASSERT_NE(ReserveScratchBuffer(1000), nullptr);
  const PlatHandle first = gScratchBuffer;
  EXPECT_EQ(gScratchBufferSize, 1000u);
  EXPECT_EQ(PlatHandleLocked(gScratchBuffer), PlatLock::kLocked);
  // A request for 500 out of 1000 bytes, exactly half, keeps the handle and its size. One byte
  // less shrinks it in the next step.
  ASSERT_NE(ReserveScratchBuffer(500), nullptr);
  EXPECT_EQ(gScratchBufferSize, 1000u);
  EXPECT_EQ(gScratchBuffer, first);
  ASSERT_NE(ReserveScratchBuffer(499), nullptr) << "a locked handle is unlocked before it is resized";
  EXPECT_EQ(gScratchBufferSize, 499u);
  EXPECT_EQ(PlatHandleSize(gScratchBuffer), 499u);
  ASSERT_NE(ReserveScratchBuffer(5000), nullptr);
  EXPECT_EQ(gScratchBufferSize, 5000u);

  // Bytes that no reader accepts: the buffer keeps its previous state.
  PixelBuffer buffer;
  std::memset(PlatHandleData(gScratchBuffer), 0x11, 5000);
  // After a failed decode the handle is unlocked and keeps its 5000 bytes, so a later load can use
  // it again.
  EXPECT_EQ(PixelBufferLoadFromScratchBuffer(buffer), kPixelStatusInvalid);
  EXPECT_EQ(buffer.state, 0u);
  EXPECT_EQ(PlatHandleLocked(gScratchBuffer), PlatLock::kUnlocked);
  EXPECT_EQ(gScratchBufferSize, 5000u);

  // Decoding more than 1 MB of scratch frees it, whatever the result.
  ASSERT_NE(ReserveScratchBuffer(2 * 1024 * 1024), nullptr);
  // Zeroing the first 16 bytes gives the readers a defined start that matches no picture, so the
  // result does not depend on what the new memory held.
  std::memset(PlatHandleData(gScratchBuffer), 0, 16);
  EXPECT_EQ(PixelBufferLoadFromScratchBuffer(buffer), kPixelStatusInvalid);
  EXPECT_EQ(gScratchBuffer, nullptr);
  EXPECT_EQ(gScratchBufferSize, 0u);
  // With the scratch freed there is nothing to decode, which is reported as a missing file and not
  // as invalid data.
  EXPECT_EQ(PixelBufferLoadFromScratchBuffer(buffer), kPixelStatusNoFile);

  int status = 0;
  // The data begins like a PNG but no valid stream follows, so the load must return null. Which
  // error it reports is left open; it must just not be success.
  EXPECT_EQ(LoadPictureFromMemory("\x89PNG junk and more junk", 22, &status), nullptr);
  EXPECT_NE(status, kPixelStatusOk);
  EXPECT_EQ(LoadPictureFromMemory(nullptr, 0, &status), nullptr);
  EXPECT_EQ(status, kPixelStatusNoFile);
  // A request for no bytes returns null and leaves the size at 0, so null here does not mean that
  // memory ran out.
  EXPECT_EQ(ReserveScratchBuffer(0), nullptr);
  EXPECT_EQ(gScratchBufferSize, 0u);
  FreeScratchBuffer();
}

}  // namespace
