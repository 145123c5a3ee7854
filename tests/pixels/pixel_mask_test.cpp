// The mask operations: hiding pixels by a mask, mask bits from pixels, and
// scaling a mask, with areas that leave the buffer or the mask.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "presentation/graphics/bit_mask.h"
#include "presentation/graphics/pixel_ops.h"
#include "tests/pixels/pixel_oracle.h"

namespace {

using pixeltest::Bgr;
using pixeltest::Bgra;
using pixeltest::From16;
using pixeltest::Get;
using pixeltest::Px;
using pixeltest::Put;

bool Bit(const BitMask& m, int x, int y) { return (m.GetBits()[y * m.GetRowBytes() + x / 8] >> (x % 8)) & 1; }
void SetBit(BitMask& m, int x, int y, bool on) {
  uint8_t& byte = m.GetBits()[y * m.GetRowBytes() + x / 8];
  byte = static_cast<uint8_t>(on ? byte | (1 << (x % 8)) : byte & ~(1 << (x % 8)));
}

// A locked mask from rows of '#' (set) and '.' (clear).
struct Mask {
  explicit Mask(const std::vector<const char*>& rows)
      : mask(static_cast<int32_t>(std::strlen(rows[0])), static_cast<int32_t>(rows.size()), MaskFill::kClear) {
    mask.Lock();
    for (size_t y = 0; y < rows.size(); ++y) {
      for (int x = 0; rows[y][x] != 0; ++x) SetBit(mask, x, static_cast<int>(y), rows[y][x] == '#');
    }
  }
  Mask(int w, int h) : mask(w, h, MaskFill::kClear) { mask.Lock(); }
  ~Mask() { mask.Unlock(); }
  std::vector<std::string> Rows() const {
    std::vector<std::string> out;
    for (int y = 0; y < mask.GetHeight(); ++y) {
      std::string row;
      for (int x = 0; x < mask.GetWidth(); ++x) row += Bit(mask, x, y) ? '#' : '.';
      out.push_back(row);
    }
    return out;
  }
  BitMask mask;
};

struct ApplyCase {
  uint32_t format;
  Px transparent;  // the size's transparent value
  Px near;         // what a visible transparent pixel becomes
  Px other;        // an ordinary pixel
};

TEST(PixelMask, ApplyHidesClearBitsAndKeepsSetBitsVisible) {
  const ApplyCase cases[] = {
      {0x02, From16(0x7FFF), From16(0xFBDE), From16(0x1234)},
      {0x03, Bgr(255, 255, 255), Bgr(254, 254, 254), Bgr(1, 2, 3)},
      {0x04, Bgra(0, 0, 0, 0), Bgra(0, 0, 0, 0), Bgra(1, 2, 3, 4)},
  };
  for (const auto& c : cases) {
    // Row 0: clear bits; row 1: set bits. Column 0 already transparent.
    PixelBuffer b;
    ASSERT_EQ(b.Allocate(2, 2, c.format), kPixelStatusOk);
    for (int y = 0; y < 2; ++y) {
      Put(b, 0, y, c.transparent);
      Put(b, 1, y, c.other);
    }
    if (c.format == 0x02) Put(b, 0, 1, From16(0xFFFF));  // also "already transparent"
    Mask m({"..", "##"});
    ApplyBitMask(b, PixelPoint{0, 0}, m.mask, IntRect{9, 9, 2, 2});
    EXPECT_EQ(b.format, c.format | kPixelFormatKey);
    EXPECT_EQ(Get(b, 0, 0), c.transparent) << c.format;
    EXPECT_EQ(Get(b, 1, 0), c.transparent) << c.format;
    EXPECT_EQ(Get(b, 0, 1), c.near) << c.format;
    EXPECT_EQ(Get(b, 1, 1), c.other) << c.format;
  }
  // The key bit is set even when every bit is set.
  PixelBuffer b;
  ASSERT_EQ(b.Allocate(3, 3, kPixelFormatOpaque24), kPixelStatusOk);
  BitMask all(3, 3, MaskFill::kSet);
  all.Lock();
  ApplyBitMask(b, PixelPoint{0, 0}, all, IntRect{0, 0, 3, 3});
  all.Unlock();
  EXPECT_EQ(b.format, kPixelFormatKeyed24);
}

TEST(PixelMask, ApplyTouchesOnlyWhatLiesInBothBufferAndMask) {
  // A 3 x 2 mask placed at (1, 1) over a 5 x 4 buffer, with an area that runs
  // past the mask and the buffer on every side.
  Mask m({"#.#", ".#."});
  m.mask.SetOrigin(1, 1);
  PixelBuffer b;
  ASSERT_EQ(b.Allocate(5, 4, kPixelFormatOpaque24), kPixelStatusOk);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 5; ++x) Put(b, x, y, Bgr(5, 5, 5));
  }
  ApplyBitMask(b, PixelPoint{-3, -3}, m.mask, IntRect{0, 0, 20, 20});
  const Px white = Bgr(255, 255, 255), grey = Bgr(5, 5, 5);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 5; ++x) {
      Px expected = grey;
      if (x >= 1 && x < 4 && y >= 1 && y < 3 && !Bit(m.mask, x - 1, y - 1)) expected = white;
      EXPECT_EQ(Get(b, x, y), expected) << x << "," << y;
    }
  }
}

TEST(PixelMask, MaskFromPixelsComparesEachSize) {
  struct Case {
    uint32_t format;
    PixelColor colour;
    Px equal;
    Px differs;
  };
  const Case cases[] = {
      // Four bytes compare alpha too: white with alpha 0 differs from opaque white.
      {0x54, PixelColor{255, 255, 255, 255}, Bgra(255, 255, 255, 255), Bgra(255, 255, 255, 0)},
      {0x63, PixelColor{255, 255, 255, 0}, Bgr(255, 255, 255), Bgr(255, 254, 255)},
      // Two bytes compare with the colour packed: (7, 3, 7) packs to 0.
      {0x02, PixelColor{7, 3, 7, 9}, From16(0x0000), From16(0x0001)},
  };
  for (const auto& c : cases) {
    PixelBuffer b;
    ASSERT_EQ(b.Allocate(4, 1, c.format), kPixelStatusOk);
    Put(b, 0, 0, c.equal);
    Put(b, 1, 0, c.differs);
    Put(b, 2, 0, c.equal);
    Put(b, 3, 0, c.differs);
    Mask m(4, 1);
    SetBit(m.mask, 0, 0, true);  // written over: equal pixels clear their bits
    MaskFromPixels(m.mask, PixelPoint{0, 0}, b, IntRect{0, 0, 4, 1}, c.colour);
    EXPECT_EQ(m.Rows(), std::vector<std::string>{".#.#"}) << c.format;
  }
}

TEST(PixelMask, MaskFromPixelsPlacesAndClipsTheBits) {
  PixelBuffer b;
  ASSERT_EQ(b.Allocate(4, 3, kPixelFormatOpaque24), kPixelStatusOk);
  Put(b, 1, 1, Bgr(1, 1, 1));
  Put(b, 2, 2, Bgr(1, 1, 1));
  Put(b, 3, 1, Bgr(1, 1, 1));
  // The mask sits at (10, 20); pixel (x, y) gives the bit at (10 + x, 20 + y), so
  // column 3 falls right of the mask, and the pixel rectangle runs out of the buffer.
  Mask m(3, 3);
  m.mask.SetOrigin(10, 20);
  MaskFromPixels(m.mask, PixelPoint{11, 21}, b, IntRect{1, 1, 9, 9}, PixelColor{0, 0, 0, 0});
  EXPECT_EQ(m.Rows(), (std::vector<std::string>{"...", ".#.", "..#"}));
}

// Scaling as the rule states it, one source bit at a time, into a grid.
std::vector<std::string> ReferenceScale(const std::vector<std::string>& source, int dw, int dh, int maskW,
                                        int maskH) {
  std::vector<std::string> out(maskH, std::string(maskW, '.'));
  const int sw = static_cast<int>(source[0].size()), sh = static_cast<int>(source.size());
  const float fx = static_cast<float>(dw) / static_cast<float>(sw);
  const float fy = static_cast<float>(dh) / static_cast<float>(sh);
  const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
  const float rx = fx - ix, ry = fy - iy;
  const int px = rx == 0 ? 0 : static_cast<int>(1 / rx), py = ry == 0 ? 0 : static_cast<int>(1 / ry);
  int y0 = 0;
  for (int n = 1; n <= sh; ++n) {
    int x0 = 0;
    const bool extraRow = py != 0 && n % py == 0;
    for (int m = 1; m <= sw; ++m) {
      const bool extraCol = px != 0 && m % px == 0;
      int w = ix + extraCol, h = iy + extraRow;
      if (source[n - 1][m - 1] == '#') {
        if (y0 + h > dh) h = dh - y0;
        if (x0 + w > dw) w = dw - x0;
        for (int y = y0; y < y0 + h; ++y) {
          for (int x = x0; x < x0 + w; ++x) {
            if (x < maskW && y < maskH) out[y][x] = '#';
          }
        }
      }
      x0 += ix + extraCol;
    }
    y0 += iy + extraRow;
  }
  return out;
}

TEST(PixelMask, ScaleSpreadsCellsByWholeAndFractionalFactors) {
  // 2 x 2 to 5 x 5: factor 2.5, so the second column and row get the extra one.
  Mask two({"#.", ".#"});
  Mask five(5, 5);
  ScaleBitMask(five.mask, IntRect{0, 0, 5, 5}, two.mask, IntRect{0, 0, 2, 2});
  EXPECT_EQ(five.Rows(), (std::vector<std::string>{"##...", "##...", "..###", "..###", "..###"}));

  // Shrinking thins the mask out: only cells with an extra column or row have a size.
  Mask four({"####", "#...", "#.#.", "...."});
  Mask small(2, 2);
  ScaleBitMask(small.mask, IntRect{0, 0, 2, 2}, four.mask, IntRect{0, 0, 4, 4});
  EXPECT_EQ(small.Rows(), ReferenceScale(four.Rows(), 2, 2, 2, 2));
  EXPECT_EQ(small.Rows(), (std::vector<std::string>{"..", ".."}));

  // Random sizes against the reference, up and down.
  std::mt19937 random(11);
  for (int i = 0; i < 300; ++i) {
    const int sw = 1 + static_cast<int>(random() % 9), sh = 1 + static_cast<int>(random() % 9);
    const int dw = 1 + static_cast<int>(random() % 23), dh = 1 + static_cast<int>(random() % 23);
    Mask source(sw, sh);
    for (int y = 0; y < sh; ++y) {
      for (int x = 0; x < sw; ++x) SetBit(source.mask, x, y, random() % 2 == 0);
    }
    Mask dest(dw, dh);
    ScaleBitMask(dest.mask, IntRect{0, 0, dw, dh}, source.mask, IntRect{0, 0, sw, sh});
    ASSERT_EQ(dest.Rows(), ReferenceScale(source.Rows(), dw, dh, dw, dh)) << sw << "x" << sh << " to " << dw << "x" << dh;
  }
}

TEST(PixelMask, ScaleSameSizeEmptySourceAndUnevenMasks) {
  Mask source({"#..#", ".##."});
  // Same sizes and layouts: the bits are copied.
  Mask same(4, 2);
  ScaleBitMask(same.mask, IntRect{0, 0, 4, 2}, source.mask, IntRect{0, 0, 4, 2});
  EXPECT_EQ(same.Rows(), source.Rows());
  // Same rectangle sizes in a wider mask: its rows differ, so the cells are placed one by one.
  Mask wide(17, 3);
  ScaleBitMask(wide.mask, IntRect{0, 0, 4, 2}, source.mask, IntRect{0, 0, 4, 2});
  EXPECT_EQ(wide.Rows(),
            (std::vector<std::string>{"#..#.............", ".##..............", "................."}));
  // A 0 x 0 source scales into nothing.
  BitMask empty(0, 0, MaskFill::kClear);
  empty.Lock();
  Mask dest(3, 3);
  ScaleBitMask(dest.mask, IntRect{0, 0, 3, 3}, empty, IntRect{0, 0, 0, 0});
  EXPECT_EQ(dest.Rows(), (std::vector<std::string>{"...", "...", "..."}));
  // A destination rectangle larger than its mask sets only the mask's bits.
  Mask tiny(3, 2);
  ScaleBitMask(tiny.mask, IntRect{0, 0, 8, 4}, source.mask, IntRect{0, 0, 4, 2});
  EXPECT_EQ(tiny.Rows(), ReferenceScale(source.Rows(), 8, 4, 3, 2));
  // A source rectangle that runs past the source mask reads nothing there.
  Mask past(8, 4);
  ScaleBitMask(past.mask, IntRect{0, 0, 8, 4}, source.mask, IntRect{0, 0, 8, 4});
  EXPECT_EQ(past.Rows(), ReferenceScale({"#..#....", ".##.....", "........", "........"}, 8, 4, 8, 4));
}

}  // namespace
