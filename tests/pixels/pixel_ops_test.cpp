// The one-buffer operations on small buffers, with rows and rectangles that
// leave the buffer.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "presentation/graphics/pixel_ops.h"
#include "tests/pixels/pixel_oracle.h"

namespace {

using pixeltest::Bgr;
using pixeltest::Bgra;
using pixeltest::From16;
using pixeltest::Get;
using pixeltest::Px;
using pixeltest::Put;

// The members run blue, green, red, alpha, so this red has its 255 in third place and a 3-byte
// fill stores it as Bgr(0, 0, 255).
const PixelColor kRed{0, 0, 255, 255};
const PixelColor kWhite{255, 255, 255, 255};

// Puts one value in every pixel of a new buffer. The writes follow Allocate with no Lock call
// between them. A failed allocation is reported but does not stop the helper.
void MakeFilled(PixelBuffer& b, int w, int h, uint32_t format, const Px& value) {
  EXPECT_EQ(b.Allocate(w, h, format), kPixelStatusOk);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) Put(b, x, y, value);
  }
}

// The points that differ from `background`.
std::set<std::pair<int, int>> Painted(const PixelBuffer& b, const Px& background) {
  // A pixel painted in the background's own value cannot be told from an untouched one, so callers
  // need a drawing colour whose stored form differs from the background.
  std::set<std::pair<int, int>> out;
  for (int y = 0; y < b.height; ++y) {
    for (int x = 0; x < b.width; ++x) {
      if (!(Get(b, x, y) == background)) out.insert({x, y});
    }
  }
  return out;
}

// `expected` is the pixel as stored, after packing and the keyed-white rule, not the colour that
// was asked for.
struct FillCase {
  uint32_t format;
  PixelColor colour;
  Px expected;
};

TEST(PixelOps, FillWritesEachSizeAndKeyedWhiteIsTransparent) {
  // With the key bit set on a 4-byte format, opaque white is stored with alpha 0, while white with
  // alpha 254 stays as it is. In two bytes, blue 0xFF, green 0x84 and red 0x10 keep their top 5, 6
  // and 5 bits: 31, 33 and 2, which pack to 0x143F.
  const FillCase cases[] = {
      {kPixelFormatOpaque24, kRed, Bgr(0, 0, 255)},
      {kPixelFormatKeyed24, kWhite, Bgr(255, 255, 255)},
      {kPixelFormatAlpha32, kWhite, Bgra(255, 255, 255, 255)},
      {kPixelFormatAlpha32 | kPixelFormatKey, kWhite, Bgra(255, 255, 255, 0)},
      {kPixelFormatAlpha32 | kPixelFormatKey, PixelColor{255, 255, 255, 254}, Bgra(255, 255, 255, 254)},
      {0x04, PixelColor{1, 2, 3, 4}, Bgra(1, 2, 3, 4)},
      {0x02, PixelColor{0xFF, 0x84, 0x10, 0x00}, From16(0x143F)},
      {0x22, kWhite, From16(0xFFFF)},
  };
  for (const auto& c : cases) {
    PixelBuffer b;
    MakeFilled(b, 4, 3, c.format, Px{});
    // The rectangle covers two pixels in the middle row of a 4 x 3 buffer. Comparing the whole
    // painted set also shows that the neighbours on each side stayed untouched.
    FillPixelRect(b, IntRect{1, 1, 2, 1}, c.colour);
    const std::set<std::pair<int, int>> expected = {{1, 1}, {2, 1}};
    EXPECT_EQ(Painted(b, Px{}), expected) << "format " << c.format;
    EXPECT_EQ(Get(b, 1, 1), c.expected) << "format " << c.format;
  }
}

TEST(PixelOps, FillsAndFramesSkipWhatLiesOutside) {
  struct Case {
    IntRect rect;
    bool frame;
    std::set<std::pair<int, int>> painted;
  };
  // The first rectangle spans columns -2 to 1 and rows -1 to 1, so four points remain. The one at
  // -2147483647 has its right and bottom edges at 0, just short of the first pixel. A 1 x 1 frame
  // has all four sides on the same pixel.
  const std::vector<Case> cases = {
      {{-2, -1, 4, 3}, false, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
      {{3, 2, 100, 100}, false, {{3, 2}}},
      {{4, 0, 2, 2}, false, {}},
      {{-2147483647, -2147483647, 2147483647, 2147483647}, false, {}},
      {{0, 0, 0, 3}, false, {}},
      {{2, 1, 1, 1}, true, {{2, 1}}},
      {{1, 0, 1, 3}, true, {{1, 0}, {1, 1}, {1, 2}}},
      // Each side of a frame is clipped on its own: the left column and the
      // bottom row lie outside, the top row and the right column remain.
      {{-1, 1, 3, 5}, true, {{0, 1}, {1, 1}, {1, 2}}},
      {{0, 0, 4, 3}, true, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 1}, {3, 1}, {0, 2}, {1, 2}, {2, 2}, {3, 2}}},
  };
  for (const auto& c : cases) {
    PixelBuffer b;
    MakeFilled(b, 4, 3, kPixelFormatOpaque24, Px{});
    if (c.frame) {
      FramePixelRect(b, c.rect, kRed);
    } else {
      FillPixelRect(b, c.rect, kRed);
    }
    EXPECT_EQ(Painted(b, Px{}), c.painted) << c.rect.x << "," << c.rect.y << " " << c.rect.width;
  }
}

// Bresenham as the rule states it, every point kept that lies in w x h.
std::set<std::pair<int, int>> ReferenceLine(PixelPoint from, PixelPoint to, int w, int h) {
  std::set<std::pair<int, int>> out;
  // Points outside are dropped here, but the walk goes on, so clipping never shifts the course of
  // the points that remain.
  auto plot = [&](int64_t x, int64_t y) {
    if (x >= 0 && y >= 0 && x < w && y < h) out.insert({static_cast<int>(x), static_cast<int>(y)});
  };
  // The differences need 64 bits: between the smallest and largest int32 values they reach
  // 4294967295.
  int64_t dx = int64_t{to.x} - from.x, dy = int64_t{to.y} - from.y;
  const int64_t sx = dx >= 0 ? 1 : -1, sy = dy >= 0 ? 1 : -1;
  dx = dx < 0 ? -dx : dx;
  dy = dy < 0 ? -dy : dy;
  int64_t x = from.x, y = from.y;
  plot(x, y);
  if (dx == 0 && dy == 0) return out;
  // The longer axis advances by one on every step. Equal lengths take the other branch, where the
  // error starts above 0 and never changes, so both coordinates move each time.
  if (dy < dx) {
    // The other axis moves when the error is strictly above 0, so a tie stays on the old row. From
    // (0, 0) to (4, 1) the error runs -2, 0, 2, -4, -2, and y rises on the third step. Walked
    // backwards, the tie at x = 2 falls on row 1 instead of row 0, so swapping the end points
    // changes the line.
    int64_t err = 2 * dy - dx;
    while (x != to.x) {
      if (err > 0) {
        y += sy;
        err += 2 * (dy - dx);
      } else {
        err += 2 * dy;
      }
      x += sx;
      plot(x, y);
    }
  } else {
    int64_t err = 2 * dx - dy;
    while (y != to.y) {
      if (err > 0) {
        x += sx;
        err += 2 * (dx - dy);
      } else {
        err += 2 * dx;
      }
      y += sy;
      plot(x, y);
    }
  }
  return out;
}

TEST(PixelOps, LinesFollowBresenham) {
  struct Case {
    PixelPoint from, to;
    std::set<std::pair<int, int>> painted;
  };
  const std::vector<Case> cases = {
      {{2, 2}, {2, 2}, {{2, 2}}},
      {{0, 0}, {3, 3}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      {{0, 0}, {4, 1}, {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}}},
      {{4, 1}, {0, 0}, {{4, 1}, {3, 1}, {2, 1}, {1, 0}, {0, 0}}},
      {{1, 0}, {2, 4}, {{1, 0}, {1, 1}, {1, 2}, {2, 3}, {2, 4}}},
  };
  for (const auto& c : cases) {
    PixelBuffer b;
    MakeFilled(b, 8, 6, kPixelFormatAlpha32, Px{});
    DrawPixelLine(b, c.from, c.to, kWhite);
    EXPECT_EQ(Painted(b, Px{}), c.painted);
    // Plots ignore the keyed-white rule of fills.
    b.format |= kPixelFormatKey;
    DrawPixelLine(b, c.from, c.from, kWhite);
    EXPECT_EQ(Get(b, c.from.x, c.from.y), Bgra(255, 255, 255, 255));
  }

  // Lines that leave the buffer keep the points inside, on the same course.
  std::mt19937 random(7);
  std::uniform_int_distribution<int> coordinate(-30, 40);
  for (int i = 0; i < 2000; ++i) {
    const PixelPoint from{coordinate(random), coordinate(random)};
    const PixelPoint to{coordinate(random), coordinate(random)};
    PixelBuffer b;
    MakeFilled(b, 10, 7, kPixelFormatOpaque24, Px{});
    DrawPixelLine(b, from, to, kRed);
    ASSERT_EQ(Painted(b, Px{}), ReferenceLine(from, to, 10, 7))
        << from.x << "," << from.y << " to " << to.x << "," << to.y;
  }
}

TEST(PixelOps, FarLinesTakeOnlyTheirInsidePoints) {
  // End points far outside: the course is the same, and only the steps that
  // cross the buffer are walked.
  PixelBuffer b;
  MakeFilled(b, 6, 5, kPixelFormatOpaque24, Px{});
  DrawPixelLine(b, PixelPoint{-2000000000, 3}, PixelPoint{2000000000, 3}, kRed);
  // Both axes have the same length, so this line passes through (i, i). The buffer has five rows,
  // which leaves i from 0 to 4.
  DrawPixelLine(b, PixelPoint{-2147483647 - 1, -2147483647 - 1}, PixelPoint{2147483647, 2147483647}, kRed);
  std::set<std::pair<int, int>> expected;
  for (int x = 0; x < 6; ++x) expected.insert({x, 3});
  for (int i = 0; i < 5; ++i) expected.insert({i, i});
  EXPECT_EQ(Painted(b, Px{}), expected);

  // A long shallow line against the reference, started outside.
  const PixelPoint from{-100000, -1}, to{100005, 3};
  PixelBuffer c;
  MakeFilled(c, 6, 5, kPixelFormatOpaque24, Px{});
  DrawPixelLine(c, from, to, kRed);
  EXPECT_EQ(Painted(c, Px{}), ReferenceLine(from, to, 6, 5));
}

// The ring rule for offsets round the centre of a w x h rectangle.
bool InRing(int x, int y, int xr, int yr, bool thick) {
  // The limits are floats widened to double, and 0.8f widens to slightly more than 0.8. With radii
  // 6, the offset (4, 2) gives 20 / 25 and so falls outside the thick band. A plain 0.8 would
  // leave that point to rounding.
  const double t = thick ? static_cast<double>(0.8f) : static_cast<double>(0.9f);
  // The radii are reduced by one before use, so a radius of 1 would divide by zero. The caller
  // asks about radii of 2 and more.
  const double a = xr - 1, b = yr - 1;
  const double d = x * x * (1.0 / (a * a)) + y * y * (1.0 / (b * b));
  return t < d && d < 1.0;
}

TEST(PixelOps, RingsPaintTheirEllipticBand) {
  struct Case {
    int w, h, xr, yr;
    bool thick;
  };
  const Case cases[] = {{10, 10, 6, 6, false}, {10, 10, 6, 6, true}, {11, 9, 5, 4, false},
                        {12, 8, 7, 3, true},   {10, 10, 1, 6, false}, {10, 10, 6, 1, true},
                        {30, 24, 16, 13, true}, {31, 21, 15, 11, false}};
  size_t paintedTotal = 0;
  for (const auto& c : cases) {
    PixelBuffer b;
    // The extra pixel on each side of the ring's rectangle shows up any painting beyond its edges.
    MakeFilled(b, c.w + 2, c.h + 2, kPixelFormatOpaque24, Px{});
    FillEllipseRing(b, IntRect{1, 1, c.w, c.h}, kRed, c.xr, c.yr,
                    c.thick ? RingThickness::kThick : RingThickness::kThin);
    std::set<std::pair<int, int>> expected;
    if (c.xr >= 2 && c.yr >= 2) {
      // Offsets run from minus half the size up to, but not including, plus half, with the half
      // rounded down. For width 11 they are -5 to 4, which land on columns 1 to 10, so the
      // rectangle's last column, 11, is never expected to be painted.
      for (int y = -(c.h / 2); y < c.h / 2; ++y) {
        for (int x = -(c.w / 2); x < c.w / 2; ++x) {
          if (InRing(x, y, c.xr, c.yr, c.thick)) expected.insert({1 + x + c.w / 2, 1 + y + c.h / 2});
        }
      }
    }
    EXPECT_EQ(Painted(b, Px{}), expected) << c.w << "x" << c.h << " radii " << c.xr << "," << c.yr;
    paintedTotal += expected.size();
  }
  // (The 10 x 10 rings of radii 6 paint nothing: no sum of two squares lies
  // strictly between 20 and 25.) The others have bands to draw.
  EXPECT_GT(paintedTotal, 10u);
}

TEST(PixelOps, ClippedRingsKeepTheirCentreAndRadii) {
  // The ring drawn at the corner of a small buffer is the matching part of the
  // same ring drawn whole in a big one.
  for (uint32_t format : {0x02u, 0x03u, 0x04u}) {
    PixelBuffer whole;
    MakeFilled(whole, 40, 40, format, Px{});
    FillEllipseRing(whole, IntRect{10, 10, 20, 16}, kRed, 10, 8, RingThickness::kThick);
    ASSERT_GT(Painted(whole, Px{}).size(), 20u);
    for (const PixelPoint offset : {PixelPoint{-14, -12}, PixelPoint{-5, -20}, PixelPoint{-25, -3}}) {
      PixelBuffer part;
      MakeFilled(part, 9, 7, format, Px{});
      FillEllipseRing(part, IntRect{10 + offset.x, 10 + offset.y, 20, 16}, kRed, 10, 8,
                      RingThickness::kThick);
      for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 9; ++x) {
          // Undoes the shift to find the same point in the big buffer. With offset (-14, -12),
          // pixel (0, 0) of the part matches (14, 12) of the whole. The offsets used keep these
          // lookups inside the 40 x 40 buffer.
          ASSERT_EQ(Get(part, x, y), Get(whole, x - offset.x, y - offset.y)) << x << "," << y;
        }
      }
    }
  }
}

TEST(PixelOps, DimScalesColourChannelsAndKeepsAlpha) {
  // Every factor and channel value in a 4-byte buffer.
  PixelBuffer b;
  ASSERT_EQ(b.Allocate(256, 256, kPixelFormatAlpha32), kPixelStatusOk);
  for (int f = 0; f < 256; ++f) {
    // The row is the factor and the column the channel value. Green runs the opposite way to blue
    // and red, so mixing it up with either would show.
    for (int c = 0; c < 256; ++c) Put(b, c, f, Bgra(c, 255 - c, c, 77));
  }
  // Each call covers a single row, so every row is dimmed once, by its own factor. A call that
  // spilled into another row would spoil that row's result.
  for (int f = 0; f < 256; ++f) DimPixelRect(b, IntRect{0, f, 256, 1}, static_cast<uint8_t>(f));
  for (int f = 0; f < 256; ++f) {
    for (int c = 0; c < 256; ++c) {
      const auto p = [](int a, int v) { return static_cast<uint8_t>(pixeltest::Product(a, v)); };
      ASSERT_EQ(Get(b, c, f), Bgra(p(f, c), p(f, 255 - c), p(f, c), 77)) << f << " " << c;
    }
  }
  // 127 turns 255 into 127 and 1 into 0; 5-6-5 pixels are widened, scaled and packed again.
  PixelBuffer three;
  MakeFilled(three, 2, 1, kPixelFormatOpaque24, Bgr(255, 1, 128));
  // The rectangle is clipped to the 2 x 1 buffer. Results are cut, not rounded: 128 * 127 / 255 is
  // about 63.7 and gives 63.
  DimPixelRect(three, IntRect{-5, -5, 100, 100}, 127);
  EXPECT_EQ(Get(three, 1, 0), Bgr(127, 0, 63));
  for (uint16_t v : {0xFFFF, 0x07E0, 0x1234, 0x0001}) {
    PixelBuffer two;
    MakeFilled(two, 1, 1, 0x02, From16(v));
    DimPixelRect(two, IntRect{0, 0, 1, 1}, 100);
    // Red is the top five bits, green the middle six and blue the low five: 0x1234 splits into 2,
    // 17 and 20. Each is widened to eight bits before scaling, since scaling the narrow values
    // directly could give other results.
    const uint32_t r = pixeltest::Product(100, pixeltest::Expand5(v >> 11));
    const uint32_t g = pixeltest::Product(100, pixeltest::Expand6((v >> 5) & 63));
    const uint32_t bl = pixeltest::Product(100, pixeltest::Expand5(v & 31));
    EXPECT_EQ(Get(two, 0, 0), From16(pixeltest::Pack(r, g, bl))) << v;
  }
}

TEST(PixelOps, ScaleAlphaTouchesOnlyAlphaOfFourBytePixels) {
  PixelBuffer b;
  MakeFilled(b, 3, 2, kPixelFormatAlpha32, Bgra(10, 20, 30, 255));
  Put(b, 2, 1, Bgra(10, 20, 30, 100));
  // Clipped to the 3 x 2 buffer, this reaches (1, 1) and (2, 1). Alpha 255 becomes 128, and 100
  // becomes 50, from 100 * 128 / 255.
  ScalePixelAlpha(b, IntRect{1, 1, 5, 5}, 128);
  EXPECT_EQ(Get(b, 0, 0), Bgra(10, 20, 30, 255));
  EXPECT_EQ(Get(b, 1, 1), Bgra(10, 20, 30, 128));
  EXPECT_EQ(Get(b, 2, 1), Bgra(10, 20, 30, 50));
  // A 3-byte buffer has no alpha byte: it is left alone.
  PixelBuffer three;
  MakeFilled(three, 3, 2, kPixelFormatOpaque24, Bgr(9, 9, 9));
  ScalePixelAlpha(three, IntRect{0, 0, 3, 2}, 0);
  EXPECT_TRUE(Painted(three, Bgr(9, 9, 9)).empty());
}

TEST(PixelOps, ReadPixelValue) {
  struct Case {
    uint32_t format;
    Px pixel;
    PixelColor expected;
  };
  // Narrow channels widen to the full range, so 31 reads as 255, while 0x0821 has a 1 in each
  // channel and reads as 8, 4, 8. Formats without an alpha byte read as opaque.
  const Case cases[] = {
      {0x02, From16(0xF81F), PixelColor{255, 0, 255, 255}},
      {0x02, From16(0x0821), PixelColor{8, 4, 8, 255}},
      {0x03, Bgr(1, 2, 3), PixelColor{1, 2, 3, 255}},
      {0x54, Bgra(1, 2, 3, 4), PixelColor{1, 2, 3, 4}},
  };
  for (const auto& c : cases) {
    PixelBuffer b;
    MakeFilled(b, 2, 2, c.format, c.pixel);
    PixelColor got{9, 9, 9, 9};
    ReadPixelValue(got, b, 1, 1);
    EXPECT_EQ(got, c.expected) << c.format;
    // The nines are put back so that a read which left the result alone would fail. Column 2 is
    // the first one past the right edge.
    got = PixelColor{9, 9, 9, 9};
    ReadPixelValue(got, b, 2, 0);
    EXPECT_EQ(got, PixelColor{}) << "outside reads as nothing";
  }
}

TEST(PixelOps, CopyWithinMovesTheRectangleInsideItself) {
  struct Case {
    IntRect rect;
    int dx, dy;
  };
  // The shifts go in every direction, because an overlapping copy done in the wrong order would
  // read pixels it had already overwritten. A shift of 4 on a rectangle 4 wide leaves nothing to
  // move, and the extreme shifts would overflow if added in 32 bits.
  const Case cases[] = {
      {{0, 0, 6, 5}, 0, 0},    {{0, 0, 6, 5}, 1, 0},   {{0, 0, 6, 5}, -2, 0},  {{0, 0, 6, 5}, 0, 2},
      {{0, 0, 6, 5}, 0, -1},   {{1, 1, 4, 3}, 1, 1},   {{1, 1, 4, 3}, -1, -2}, {{1, 1, 4, 3}, 4, 0},
      {{1, 1, 4, 3}, -7, 0},   {{-2, -1, 5, 9}, 1, 1}, {{3, 2, 10, 10}, -1, 1}, {{0, 0, 6, 5}, 2147483647, 0},
      {{0, 0, 6, 5}, 0, -2147483647 - 1},
  };
  for (const auto& c : cases) {
    PixelBuffer b;
    ASSERT_EQ(b.Allocate(6, 5, kPixelFormatOpaque24), kPixelStatusOk);
    for (int y = 0; y < 5; ++y) {
      // Each pixel holds its own coordinates, so a wrong value shows where it was copied from.
      for (int x = 0; x < 6; ++x) Put(b, x, y, Bgr(x, y, 1));
    }
    PixelBuffer before;
    ASSERT_EQ(before.CopyFrom(b), kPixelStatusOk);
    CopyWithinPixelBuffer(b, c.rect, c.dx, c.dy);
    // A pixel moves when it and its target both lie in the rectangle and the buffer.
    const auto inside = [&](int64_t x, int64_t y) {
      return x >= 0 && y >= 0 && x < 6 && y < 5 && x >= c.rect.x && y >= c.rect.y &&
             x < int64_t{c.rect.x} + c.rect.width && y < int64_t{c.rect.y} + c.rect.height;
    };
    // Starts as a copy of the old pixels because those that receive nothing keep their value,
    // including the strip the rectangle moves away from. Reading from `before` keeps the expected
    // result free of any copying order.
    PixelBuffer expected;
    ASSERT_EQ(expected.CopyFrom(before), kPixelStatusOk);
    for (int y = 0; y < 5; ++y) {
      for (int x = 0; x < 6; ++x) {
        // The target is tested in 64 bits first. The int sums in the next line are then known to
        // lie inside the buffer and cannot overflow.
        if (inside(x, y) && inside(int64_t{x} + c.dx, int64_t{y} + c.dy)) {
          Put(expected, x + c.dx, y + c.dy, Get(before, x, y));
        }
      }
    }
    for (int y = 0; y < 5; ++y) {
      for (int x = 0; x < 6; ++x) {
        ASSERT_EQ(Get(b, x, y), Get(expected, x, y))
            << "rect " << c.rect.x << "," << c.rect.y << " by " << c.dx << "," << c.dy << " at " << x << "," << y;
      }
    }
  }
}

TEST(PixelOps, BuffersWithoutPixelsOrOfOddSizesAreLeftAlone) {
  PixelBuffer b;
  MakeFilled(b, 3, 3, kPixelFormatOpaque24, Bgr(5, 5, 5));
  // Only the format field changes; the allocated pixels stay. It is set back before the check so
  // that they are read as three bytes again.
  b.format = 0x01;  // a 1-byte format has no routines
  FillPixelRect(b, IntRect{0, 0, 3, 3}, kRed);
  DimPixelRect(b, IntRect{0, 0, 3, 3}, 0);
  DrawPixelLine(b, PixelPoint{0, 0}, PixelPoint{2, 2}, kRed);
  FillEllipseRing(b, IntRect{0, 0, 3, 3}, kRed, 2, 2, RingThickness::kThin);
  CopyWithinPixelBuffer(b, IntRect{0, 0, 3, 3}, 1, 1);
  b.format = kPixelFormatOpaque24;
  EXPECT_TRUE(Painted(b, Bgr(5, 5, 5)).empty());
  // While the buffer is unlocked, drawing must do nothing. It is locked again before its pixels
  // are compared.
  b.Unlock();
  FillPixelRect(b, IntRect{0, 0, 3, 3}, kRed);
  DrawPixelLine(b, PixelPoint{0, 0}, PixelPoint{2, 2}, kRed);
  b.Lock();
  EXPECT_TRUE(Painted(b, Bgr(5, 5, 5)).empty());
}

}  // namespace
