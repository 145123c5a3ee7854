// The copy and conversion routines, reached through the dispatch tables,
// against the scalar reference over formats, classes, pixels and row lengths.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "presentation/graphics/blitter.h"
#include "presentation/graphics/pixel_buffer.h"
#include "tests/pixels/pixel_oracle.h"

namespace {

using pixeltest::Bgr;
using pixeltest::Bgra;
using pixeltest::Class;
using pixeltest::CopyPixel;
using pixeltest::Get;
using pixeltest::Px;
using pixeltest::Put;
using pixeltest::Samples;

// A canary every test fills around the area it copies into.
Px Canary(uint32_t bytes) { return bytes == 2 ? pixeltest::From16(0xBEEF) : Bgra(0xA5, 0x5A, 0xC3, 0x3C); }

// Fills the buffer: inside the area with the size's samples (starting at
// `phase`), elsewhere with the canary.
void Paint(PixelBuffer& b, const IntRect& area, size_t phase) {
  // The low three bits of the format give the bytes per pixel, whatever flags are set above them.
  const uint32_t bytes = b.format & 7;
  const auto& samples = Samples(bytes);
  for (int y = 0; y < b.height; ++y) {
    for (int x = 0; x < b.width; ++x) {
      const bool inside = x >= area.x && x < area.x + area.width && y >= area.y && y < area.y + area.height;
      // Each row starts five samples further on, so neighbouring rows differ, and the remainder
      // wraps round the sample list. Different phases for source and destination change which
      // values meet.
      Put(b, x, y, inside ? samples[(phase + y * 5 + x) % samples.size()] : Canary(bytes));
    }
  }
}

std::string Describe(uint32_t destFormat, uint32_t sourceFormat, int width, int x, int y) {
  // Holds the longest text these tests produce; snprintf would cut anything longer.
  char text[96];
  std::snprintf(text, sizeof text, "dest 0x%02X source 0x%02X width %d at (%d, %d)", destFormat,
                sourceFormat, width, x, y);
  return text;
}

// The flag sets a source or destination format is tried with: the classes,
// the carried bit and the picture bit must choose only by the class rules.
constexpr uint32_t kSourceFlags[] = {0x00, 0x40, 0x08, 0x10, 0x20, 0x28, 0x30, 0x38, 0x60, 0x70};
// The alpha and key bits in 0x30 are tried on the destination as well, where they must not affect
// the choice of routine.
constexpr uint32_t kDestFlags[] = {0x00, 0x08, 0x40, 0x30};

// Runs the routine for each combination on a rectangle inside larger buffers, then compares the
// whole destination with the scalar reference, pixel by pixel.
TEST(PixelCopy, EveryFormatPairAndClassMatchesTheReference) {
  for (uint32_t destBytes = 2; destBytes <= 4; ++destBytes) {
    for (uint32_t sourceBytes = 2; sourceBytes <= 4; ++sourceBytes) {
      for (uint32_t destFlags : kDestFlags) {
        for (uint32_t sourceFlags : kSourceFlags) {
          const uint32_t destFormat = destBytes | destFlags;
          const uint32_t sourceFormat = sourceBytes | sourceFlags;
          // The class comes from the source format alone.
          const Class cls = pixeltest::ClassOf(sourceFormat);
          // Widths up to 17 cover short rows, a full group of 16 pixels and one pixel left over,
          // where a routine working in blocks changes to its tail.
          for (int width = 1; width <= 17; ++width) {
            // The source rectangle sits at (2, 1) of a larger picture, the
            // destination point at (1, 2) of a canary-filled buffer.
            PixelBuffer source;
            PixelBuffer dest;
            ASSERT_EQ(source.Allocate(width + 3, 3, sourceFormat), kPixelStatusOk);
            ASSERT_EQ(dest.Allocate(width + 2, 4, destFormat), kPixelStatusOk);
            const IntRect rect{2, 1, width, 2};
            // One row above the rectangle and the columns beside it hold the canary, so reading
            // from a wrong place gives a wrong colour.
            Paint(source, rect, width);
            Paint(dest, IntRect{1, 2, width, 2}, width + 3);
            PixelBuffer before;
            // Keyed and blended results depend on what the destination held, so it is saved before
            // the copy overwrites it.
            ASSERT_EQ(before.CopyFrom(dest), kPixelStatusOk);

            gPixelBlitTable[PixelBlitKey(destFormat, sourceFormat)](dest, PixelPoint{1, 2}, source, rect);

            for (int y = 0; y < dest.height; ++y) {
              for (int x = 0; x < dest.width; ++x) {
                const bool inside = x >= 1 && x < 1 + width && y >= 2 && y < 4;
                // The destination origin is taken off and the source origin added: destination (1,
                // 2) comes from source (2, 1). Outside the rectangle the old pixel is expected,
                // which catches writes past the ends of a row.
                const Px expected = inside ? CopyPixel(destBytes, sourceBytes, cls,
                                                       Get(source, x - 1 + 2, y - 2 + 1), Get(before, x, y))
                                           : Get(before, x, y);
                ASSERT_EQ(Get(dest, x, y), expected) << Describe(destFormat, sourceFormat, width, x, y);
              }
            }
          }
        }
      }
    }
  }
}

TEST(PixelCopy, ConversionsWriteEveryPixelIgnoringKeys) {
  for (uint32_t destBytes = 2; destBytes <= 4; ++destBytes) {
    for (uint32_t sourceBytes = 2; sourceBytes <= 4; ++sourceBytes) {
      for (int width = 1; width <= 17; ++width) {
        PixelBuffer source;
        PixelBuffer dest;
        // The key and alpha bits on the source must not matter to a conversion.
        ASSERT_EQ(source.Allocate(width + 1, 2, sourceBytes | 0x30), kPixelStatusOk);
        ASSERT_EQ(dest.Allocate(width + 1, 3, destBytes), kPixelStatusOk);
        // The rectangle starts at column 1 in the source and at row 1 in the destination, so the
        // two start addresses are offset in different ways.
        Paint(source, IntRect{1, 0, width, 2}, width);
        Paint(dest, IntRect{0, 1, width, 2}, 0);
        PixelBuffer before;
        ASSERT_EQ(before.CopyFrom(dest), kPixelStatusOk);

        // Conversions take bare addresses and row lengths instead of buffers, so the caller adds
        // the offsets: one row for the destination and one pixel for the source.
        gPixelConvertTable[PixelConvertKey(destBytes, sourceBytes)](
            dest.pixels + dest.rowBytes, source.pixels + sourceBytes, dest.rowBytes, source.rowBytes,
            width, 2);

        for (int y = 0; y < dest.height; ++y) {
          for (int x = 0; x < dest.width; ++x) {
            const bool inside = x < width && y >= 1;
            // The reference uses the plain class even though the source format has the key and
            // alpha bits set.
            const Px expected = inside ? CopyPixel(destBytes, sourceBytes, Class::kPlain,
                                                   Get(source, x + 1, y - 1), Get(before, x, y))
                                       : Get(before, x, y);
            ASSERT_EQ(Get(dest, x, y), expected) << Describe(destBytes, sourceBytes, width, x, y);
          }
        }
      }
    }
  }
}

// The blend's shortcut arithmetic against the product table over every alpha,
// source channel and destination channel.
TEST(PixelCopy, BlendMatchesTheProductTableForEveryInput) {
  PixelBuffer source;
  PixelBuffer dest;
  // The row is the alpha and the column the source value, so one picture holds all 65536 pairs.
  ASSERT_EQ(source.Allocate(256, 256, kPixelFormatAlpha32), kPixelStatusOk);
  ASSERT_EQ(dest.Allocate(256, 256, 0x03), kPixelStatusOk);
  for (int a = 0; a < 256; ++a) {
    for (int s = 0; s < 256; ++s) Put(source, s, a, Bgra(s, 255 - s, s, a));
  }
  // The blit changes the destination, so it is filled again for each destination value.
  for (int d = 0; d < 256; ++d) {
    for (int y = 0; y < 256; ++y) {
      for (int x = 0; x < 256; ++x) Put(dest, x, y, Bgra(d, d, 255 - d, 0));
    }
    gPixelBlitTable[PixelBlitKey(dest.format, source.format)](dest, PixelPoint{0, 0}, source,
                                                              IntRect{0, 0, 256, 256});
    for (int a = 0; a < 256; ++a) {
      const auto* row = dest.pixels + a * dest.rowBytes;
      for (int s = 0; s < 256; ++s) {
        // The truncated terms are at most a and 255 - a, so their sum cannot exceed 255 and needs
        // no clamping.
        const auto blend = [&](int sc, int dc) {
          return gProductTable[a * 256 + sc] + gProductTable[(255 - a) * 256 + dc];
        };
        ASSERT_EQ(row[s * 3 + 0], blend(s, d)) << "a " << a << " s " << s << " d " << d;
        // Green runs the source value backwards and red does the same with the destination value,
        // so the channels hold different inputs and a mix-up between them would show.
        ASSERT_EQ(row[s * 3 + 1], blend(255 - s, d)) << "a " << a << " s " << s << " d " << d;
        ASSERT_EQ(row[s * 3 + 2], blend(s, 255 - d)) << "a " << a << " s " << s << " d " << d;
      }
    }
  }
}

// One pixel blended over another, with a result worked out by hand.
struct WorkedBlend {
  uint32_t destFormat;
  Px source;
  Px dest;
  Px expected;
};

TEST(PixelCopy, WorkedBlendValues) {
  // Both products are truncated before they are added. For 100 over 100 at alpha 128 that is 12800
  // / 255 = 50 plus 12700 / 255 = 49, so the result is 99 and not 100. In the 5-6-5 case green 63
  // expands to 255, blends to 127, and goes back to six bits as 31, which is 0x03E0.
  const WorkedBlend cases[] = {
      {0x03, Bgra(255, 255, 255, 128), Bgra(0, 0, 0, 0), Bgra(128, 128, 128, 0)},
      {0x03, Bgra(0, 0, 0, 128), Bgra(255, 255, 255, 0), Bgra(127, 127, 127, 0)},
      {0x03, Bgra(100, 100, 100, 128), Bgra(100, 100, 100, 0), Bgra(99, 99, 99, 0)},
      // Alpha 255 copies all four bytes; alpha 1 adds P[1][255] = 1 to P[254][d].
      {0x04, Bgra(1, 2, 3, 255), Bgra(9, 9, 9, 9), Bgra(1, 2, 3, 255)},
      {0x04, Bgra(255, 255, 255, 1), Bgra(200, 0, 255, 7), Bgra(200, 1, 255, 255)},
      // Alpha 0 leaves even the destination's alpha alone.
      {0x04, Bgra(255, 255, 255, 0), Bgra(200, 0, 255, 7), Bgra(200, 0, 255, 7)},
      // The 6-bit green of a 5-6-5 destination: 0x07E0 under black at 128 gives 0x03E0.
      {0x02, Bgra(0, 0, 0, 128), pixeltest::From16(0x07E0), pixeltest::From16(0x03E0)},
  };
  for (const auto& c : cases) {
    PixelBuffer source;
    PixelBuffer dest;
    ASSERT_EQ(source.Allocate(1, 1, kPixelFormatAlpha32), kPixelStatusOk);
    ASSERT_EQ(dest.Allocate(1, 1, c.destFormat), kPixelStatusOk);
    Put(source, 0, 0, c.source);
    Put(dest, 0, 0, c.dest);
    // The key is made from the buffers' own formats, and the alpha source selects the blending
    // routine.
    gPixelBlitTable[PixelBlitKey(dest.format, source.format)](dest, PixelPoint{0, 0}, source,
                                                              IntRect{0, 0, 1, 1});
    EXPECT_EQ(Get(dest, 0, 0), c.expected) << "dest format " << c.destFormat;
  }
}

TEST(PixelCopy, UnsupportedSizesChangeNothing) {
  // Sizes without routines (1 and 5 to 7 bytes) on either side select the no-op.
  for (uint32_t odd : {1u, 5u, 6u, 7u, 0u}) {
    PixelBuffer source;
    PixelBuffer dest;
    ASSERT_EQ(source.Allocate(4, 4, kPixelFormatAlpha32), kPixelStatusOk);
    ASSERT_EQ(dest.Allocate(4, 4, kPixelFormatOpaque24), kPixelStatusOk);
    Paint(source, IntRect{0, 0, 4, 4}, 1);
    Paint(dest, IntRect{0, 0, 4, 4}, 2);
    PixelBuffer before;
    ASSERT_EQ(before.CopyFrom(dest), kPixelStatusOk);
    // The buffers are ordinary 4-byte and 3-byte ones; only the key is given the odd size. A real
    // routine picked by mistake would therefore change the destination.
    gPixelBlitTable[PixelBlitKey(dest.format, odd | 0x10)](dest, PixelPoint{0, 0}, source,
                                                           IntRect{0, 0, 1, 1});
    gPixelBlitTable[PixelBlitKey(odd, source.format)](dest, PixelPoint{0, 0}, source,
                                                      IntRect{0, 0, 1, 1});
    gPixelConvertTable[PixelConvertKey(dest.format, odd)](dest.pixels, source.pixels, dest.rowBytes,
                                                          source.rowBytes, 4, 4);
    // The same size is now tried on the destination side of a conversion.
    gPixelConvertTable[PixelConvertKey(odd, 4)](dest.pixels, source.pixels, dest.rowBytes,
                                                source.rowBytes, 4, 4);
    // 48 bytes are the whole destination, 4 x 4 pixels of 3 bytes.
    EXPECT_EQ(0, std::memcmp(dest.pixels, before.pixels, 48)) << "size " << odd;
  }
}

TEST(PixelCopy, WideningAndNarrowingBackGivesOpaquePixels) {
  PixelBuffer source;
  ASSERT_EQ(source.Allocate(9, 1, kPixelFormatAlpha32), kPixelStatusOk);
  Paint(source, IntRect{0, 0, 9, 1}, 0);
  PixelBuffer narrow;
  ASSERT_EQ(narrow.Allocate(9, 1, kPixelFormatOpaque24), kPixelStatusOk);
  PixelBuffer wide;
  ASSERT_EQ(wide.Allocate(9, 1, kPixelFormatAlpha32), kPixelStatusOk);
  // Going to 3 bytes drops the alpha, so the way back has nothing to restore it from and writes
  // 255. The colours must return unchanged.
  gPixelConvertTable[PixelConvertKey(3, 4)](narrow.pixels, source.pixels, narrow.rowBytes,
                                            source.rowBytes, 9, 1);
  gPixelConvertTable[PixelConvertKey(4, 3)](wide.pixels, narrow.pixels, wide.rowBytes,
                                            narrow.rowBytes, 9, 1);
  for (int x = 0; x < 9; ++x) {
    const Px s = Get(source, x, 0);
    EXPECT_EQ(Get(wide, x, 0), Bgra(s.b[0], s.b[1], s.b[2], 255)) << x;
  }
}

TEST(PixelCopy, BuffersWithoutPixelsAreLeftAlone) {
  PixelBuffer source;
  PixelBuffer dest;
  ASSERT_EQ(source.Allocate(2, 2, kPixelFormatOpaque24), kPixelStatusOk);
  ASSERT_EQ(dest.Allocate(2, 2, kPixelFormatOpaque24), kPixelStatusOk);
  // Unlocking sets the pixel address to null while size and format stay, so the key below still
  // selects a real routine.
  source.Unlock();
  // Neither direction may touch a buffer whose pixels are not addressable.
  gPixelBlitTable[PixelBlitKey(dest.format, source.format)](dest, PixelPoint{0, 0}, source,
                                                            IntRect{0, 0, 2, 2});
  // Now the buffer without pixels is the destination, and the routine must return before it
  // writes.
  gPixelBlitTable[PixelBlitKey(source.format, dest.format)](source, PixelPoint{0, 0}, dest,
                                                            IntRect{0, 0, 2, 2});
  // Allocation cleared these 2 x 2 x 3 bytes, so any write from the first call would show.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(dest.pixels[i], 0);
}

// Keyed rows between 3-byte buffers are tested sixteen pixels at a time:
// blocks of only the key, of none, and of every mix, with a tail after them,
// and values one step from the key (which are copied).
TEST(PixelCopy, KeyedRowsOfEveryMixOfKeyPixels) {
  const Px key = Bgr(255, 255, 255);
  // Three of these differ from the key by one step in a single channel, so a test that skips a
  // channel would wrongly treat them as the key.
  const Px nearKeys[] = {Bgr(254, 255, 255), Bgr(255, 254, 255), Bgr(255, 255, 254), Bgr(0, 0, 0)};
  // Whether pixel i of a row is the key, per pattern.
  const struct {
    const char* name;
    // The lambdas below capture nothing and so convert to a plain function pointer.
    bool (*isKey)(int i);
  } patterns[] = {
      {"none", [](int) { return false; }},
      {"all", [](int) { return true; }},
      {"alternate", [](int i) { return i % 2 == 0; }},
      {"first block only", [](int i) { return i < 16; }},
      {"runs of five", [](int i) { return (i / 5) % 2 == 1; }},
      {"scattered", [](int i) { return (i * 7 + 3) % 11 < 4; }},
  };
  // The widths lie on and around multiples of sixteen, so rows end just before, at and just after
  // a block.
  for (const int width : {1, 15, 16, 17, 31, 32, 33, 47, 48, 50}) {
    for (const auto& pattern : patterns) {
      PixelBuffer source;
      PixelBuffer dest;
      ASSERT_EQ(source.Allocate(width + 2, 2, kPixelFormatKeyed24), kPixelStatusOk);
      ASSERT_EQ(dest.Allocate(width + 3, 3, kPixelFormatOpaque24), kPixelStatusOk);
      // An empty area makes Paint fill the whole destination with the canary.
      Paint(dest, IntRect{0, 0, 0, 0}, 0);
      for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < width + 2; ++x) {
          // Column 0 lies left of the copied rectangle and has i = -1.
          const int i = x - 1;
          // Adding 4 keeps the index from going below zero when i is -1, and y shifts the choice
          // so that the two rows differ.
          Put(source, x, y, pattern.isKey(i) ? key : nearKeys[static_cast<size_t>(i + y + 4) % 4]);
        }
      }
      PixelBuffer before;
      ASSERT_EQ(before.CopyFrom(dest), kPixelStatusOk);
      gPixelBlitTable[PixelBlitKey(dest.format, source.format)](dest, PixelPoint{2, 1}, source,
                                                                IntRect{1, 0, width, 2});
      for (int y = 0; y < dest.height; ++y) {
        for (int x = 0; x < dest.width; ++x) {
          const bool inside = x >= 2 && x < 2 + width && y >= 1;
          // The destination starts at (2, 1) and the source at (1, 0), so both coordinates drop by
          // one. Key pixels keep the canary that was there before.
          const Px want = inside && !pattern.isKey(x - 2) ? Get(source, x - 1, y - 1) : Get(before, x, y);
          ASSERT_EQ(Get(dest, x, y), want) << pattern.name << ", width " << width << " at (" << x << ", " << y << ")";
        }
      }
    }
  }
}

}  // namespace
