// The world copy: modes, masks, scaling and clipping on tiny worlds.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>
#include <vector>

#include "platform/graphics/plat_copy_world.h"
#include "platform/graphics/plat_graphics.h"
#include "platform/graphics/plat_world.h"
#include "tests/worlds/world_helpers.h"

namespace {

using kqtest::MakeWorld;
using kqtest::WorldPtr;

// An 8-bit grey world (bytes are grey levels, so they read back as themselves).
WorldPtr GreyWorld(int w, int h, int left = 0, int top = 0) {
  return MakeWorld(w, h, 8, &gPlatGreyPalette, left, top);
}

// Fills an 8-bit world from tightly packed rows. Rows are copied one at a time because rowBytes,
// the distance between row starts, may be larger than the width.
void SetBytes(PlatPort* port, const std::vector<uint8_t>& bytes) {
  PlatPixelMapInfo info;
  ASSERT_EQ(PlatLockWorldPixels(port, nullptr, &info, nullptr), kPlatErrNone);
  const int w = info.bounds.right - info.bounds.left, h = info.bounds.bottom - info.bounds.top;
  ASSERT_EQ(bytes.size(), size_t(w * h));
  for (int y = 0; y < h; ++y) std::memcpy(info.baseAddress + y * info.rowBytes, bytes.data() + y * w, size_t(w));
  PlatUnlockWorldPixels(port, nullptr);
}

// The reverse of SetBytes: row padding is left out, so the result holds width times height bytes,
// top row first, and compares directly with an expected list.
std::vector<uint8_t> Bytes(PlatPort* port) {
  PlatPixelMapInfo info;
  EXPECT_EQ(PlatLockWorldPixels(port, nullptr, &info, nullptr), kPlatErrNone);
  const int w = info.bounds.right - info.bounds.left, h = info.bounds.bottom - info.bounds.top;
  std::vector<uint8_t> out;
  for (int y = 0; y < h; ++y) out.insert(out.end(), info.baseAddress + y * info.rowBytes, info.baseAddress + y * info.rowBytes + w);
  PlatUnlockWorldPixels(port, nullptr);
  return out;
}

// Starting at 1 keeps the small source pictures free of zeros, so a 0 in a result marks a
// destination pixel that was not written. Values wrap past 255.
std::vector<uint8_t> Iota(int n, int start = 1) {
  std::vector<uint8_t> v(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) v[size_t(i)] = uint8_t(start + i);
  return v;
}

TEST(CopyWorld, ScalingAndClipping) {
  struct Case {
    const char* what;
    int srcW, srcH, dstW, dstH;
    bool useSrcRect, useDstRect;
    PlatRect srcRect, dstRect;
    std::vector<uint8_t> expected;
  };
  // Sources hold 1, 2, 3 and so on. With source columns -2 to 3 over a 3-pixel world, the first
  // two destination columns have no source and stay 0, and the rest get 1, 2, 3. With destination
  // columns -2 to 3, source columns 0 and 1 fall outside, leaving 3, 4, 5. Eight source columns
  // onto four destination columns is two for one; just columns 0 and 1 exist, so one destination
  // pixel is written.
  const Case cases[] = {
      {"2x2 doubles into 4x4", 2, 2, 4, 4, false, false, {}, {},
       {1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4}},
      {"4-pixel row halves, taking pixels 0 and 2", 4, 1, 2, 1, false, false, {}, {}, {1, 3}},
      {"a source rectangle left of its world shifts the destination", 3, 1, 5, 1, true, true,
       {-2, 0, 3, 1}, {0, 0, 5, 1}, {0, 0, 1, 2, 3}},
      {"a destination rectangle left of its world skips source columns", 5, 1, 3, 1, true, true,
       {0, 0, 5, 1}, {-2, 0, 3, 1}, {3, 4, 5}},
      {"a destination wholly outside copies nothing", 2, 1, 2, 1, true, true, {0, 0, 2, 1}, {5, 0, 7, 1}, {0, 0}},
      {"an empty source rectangle copies nothing", 2, 1, 2, 1, true, false, {1, 0, 1, 1}, {}, {0, 0}},
      {"an empty destination rectangle needing clipping copies nothing", 2, 1, 2, 1, false, true, {},
       {-3, 0, -3, 1}, {0, 0}},
      {"a scaled source rectangle beyond its world clips the destination in proportion", 2, 1, 4, 1, true,
       false, {0, 0, 8, 1}, {}, {1, 0, 0, 0}},
      {"a rectangle scaled down past both worlds reads only inside the source", 3, 2, 2, 2, true, true,
       {-1, -1, 4, 3}, {-1, -1, 2, 2}, {5, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    WorldPtr src = GreyWorld(c.srcW, c.srcH), dst = GreyWorld(c.dstW, c.dstH);
    SetBytes(src.get(), Iota(c.srcW * c.srcH));
    // A null rectangle pointer stands for the whole world, which is how the cases without
    // rectangles scale one entire world into the other.
    EXPECT_EQ(PlatCopyWorldPixels(dst.get(), c.useDstRect ? &c.dstRect : nullptr, 0, src.get(), nullptr, nullptr,
                                  c.useSrcRect ? &c.srcRect : nullptr),
              kPlatErrNone)
        << c.what;
    EXPECT_EQ(Bytes(dst.get()), c.expected) << c.what;
    // Both worlds must end unlocked, including in the cases where clipping leaves nothing to copy.
    EXPECT_EQ(PlatWorldOf(dst.get())->lockCount, 0u) << c.what;
    EXPECT_EQ(PlatWorldOf(src.get())->lockCount, 0u) << c.what;
  }

  // 10x10 into 20x10 doubles each column and copies each row once.
  WorldPtr src = GreyWorld(10, 10), dst = GreyWorld(20, 10);
  SetBytes(src.get(), Iota(100));
  ASSERT_EQ(PlatCopyWorldPixels(dst.get(), nullptr, 0, src.get(), nullptr, nullptr, nullptr), kPlatErrNone);
  const std::vector<uint8_t> out = Bytes(dst.get());
  // Source pixels count up from 1 along rows of 10, and x / 2 undoes the doubling: at x = 7, y = 3
  // the value is 1 + 30 + 3 = 34. The largest is 100, so no byte wraps.
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x) ASSERT_EQ(out[size_t(y * 20 + x)], 1 + y * 10 + x / 2) << x << "," << y;
}

TEST(CopyWorld, ModesAndMasks) {
  WorldPtr src = MakeWorld(1, 1, 24), mask = GreyWorld(1, 1);
  // The mask weight of 128 out of 255 puts grey 200 over a zero destination at 200 * 128 / 255,
  // which is 100 in whole numbers. That is the 100 expected wherever the mask takes part.
  SetBytes(mask.get(), {128});
  PlatPixelMapInfo info;
  ASSERT_EQ(PlatLockWorldPixels(src.get(), nullptr, &info, nullptr), kPlatErrNone);
  std::memcpy(info.baseAddress, "\xC8\xC8\xC8", 3);  // grey 200
  PlatUnlockWorldPixels(src.get(), nullptr);

  struct Case {
    const char* what;
    bool hasMode;
    PlatTransferMode mode;
    bool useMask;
    uint8_t expected;
  };
  // The expected results are 0 for untouched, 100 for blended and 200 for copied in full, so each
  // case shows which path was taken. The value 0xFF00 is not zero but its low byte is, and it
  // still counts as level 0.
  const Case cases[] = {
      {"level 0 draws nothing", true, {3, 0}, false, 0},
      {"mask level 0 draws nothing", true, {4, 0xFF00}, true, 0},
      {"level 255 is a plain copy", true, {3, 255}, false, 200},
      {"mask level 255 blends through the mask", true, {4, 255}, true, 100},
      {"no mode with a mask blends through it", false, {}, true, 100},
      {"no mode, no mask copies", false, {}, false, 200},
      {"mode 1 without a mask world copies fully", true, {1, 0}, false, 200},
      {"mode 6 copies nothing", true, {6, 0}, false, 0},
  };
  for (const Case& c : cases) {
    // A new destination for each case keeps an earlier result from passing for a pixel this case
    // should have written, or from being blended into it.
    WorldPtr dst = MakeWorld(1, 1, 24);
    ASSERT_EQ(PlatCopyWorldPixels(dst.get(), nullptr, 0, src.get(), c.useMask ? mask.get() : nullptr,
                                  c.hasMode ? &c.mode : nullptr, nullptr),
              kPlatErrNone)
        << c.what;
    ASSERT_EQ(PlatLockWorldPixels(dst.get(), nullptr, &info, nullptr), kPlatErrNone);
    // The first and last colour bytes of the 24-bit pixel are both checked; the source is grey, so
    // they must agree.
    EXPECT_EQ(info.baseAddress[0], c.expected) << c.what;
    EXPECT_EQ(info.baseAddress[2], c.expected) << c.what;
    PlatUnlockWorldPixels(dst.get(), nullptr);
    EXPECT_EQ(PlatWorldOf(mask.get())->lockCount, 0u) << c.what;
  }

  // Coverage as alpha stores each pixel's weight in the destination's alpha.
  WorldPtr dst = MakeWorld(1, 1, 0x8888);
  ASSERT_EQ(PlatCopyWorldPixels(dst.get(), nullptr, 1, src.get(), mask.get(), nullptr, nullptr), kPlatErrNone);
  ASSERT_EQ(PlatLockWorldPixels(dst.get(), nullptr, &info, nullptr), kPlatErrNone);
  // Byte 3 holds the mask weight itself, 128, while the colour byte beside it is already blended
  // with that weight: 200 becomes 100.
  EXPECT_EQ(info.baseAddress[3], 128);
  EXPECT_EQ(info.baseAddress[0], 100);
  PlatUnlockWorldPixels(dst.get(), nullptr);
}

TEST(CopyWorld, SameColoursAndSeeds) {
  // Two indexed worlds with identical colours but different seeds convert
  // through the destination's inverse table; equal seeds copy bytes.
  PlatColorTable colors{};
  colors.count = 2;
  colors.entries[0] = {255, 0, 0, 0};
  colors.entries[1] = {255, 0, 0, 0};  // the same colour twice
  WorldPtr a = MakeWorld(2, 1, 8, &colors), b = MakeWorld(2, 1, 8, &colors);
  // Index 1 is put first so the two paths differ: a plain byte copy would give 1, 0, while a
  // conversion by colour gives 0, 0.
  SetBytes(a.get(), {1, 0});
  ASSERT_EQ(PlatCopyWorldPixels(b.get(), nullptr, 0, a.get(), nullptr, nullptr, nullptr), kPlatErrNone);
  EXPECT_EQ(Bytes(b.get()), (std::vector<uint8_t>{0, 0})) << "converted: index 1 maps to the first equal entry";

  // Both worlds are made from the same grey palette, in contrast to the pair above, so 7 and 201
  // must arrive unchanged.
  WorldPtr m1 = GreyWorld(2, 1), m2 = GreyWorld(2, 1);
  SetBytes(m1.get(), {7, 201});
  ASSERT_EQ(PlatCopyWorldPixels(m2.get(), nullptr, 0, m1.get(), nullptr, nullptr, nullptr), kPlatErrNone);
  EXPECT_EQ(Bytes(m2.get()), (std::vector<uint8_t>{7, 201})) << "masks copy byte for byte";
}

}  // namespace

namespace {

// Random rectangles, from tiny to the whole 32-bit range, never make the copy
// touch memory outside its worlds (the sanitizer build checks) or hang.
TEST(CopyWorld, HostileRectanglesStayInside) {
  // The fixed seed gives the same number sequence in each run, so a failing trial can be repeated
  // with the same build. The order in which arguments of one call draw their numbers is up to the
  // compiler.
  std::mt19937 rng(99);
  // Pairs of these can be further apart than 32 bits hold: INT32_MAX minus INT32_MIN overflows a
  // signed 32-bit width.
  const int32_t extremes[] = {INT32_MIN, INT32_MIN + 1, -100000, -7, -1, 0, 1, 2, 3, 5, 9, 100000, INT32_MAX - 1,
                              INT32_MAX};
  // About one draw in three is an extreme; the others run from -8 to 12, near worlds at most 6
  // pixels wide, so that many rectangles overlap them partly. Edges are not sorted, so rectangles
  // may be empty or inverted.
  auto coordinate = [&]() {
    return rng() % 3 == 0 ? extremes[rng() % std::size(extremes)] : int32_t(rng() % 21) - 8;
  };
  for (int trial = 0; trial < 3000; ++trial) {
    // Source depth changes with trial % 2 and destination depth with trial % 3, so six trials in a
    // row cover all four pairs. Origins run from -2 to 2, so bounds need not start at zero.
    WorldPtr src = MakeWorld(1 + int(rng() % 6), 1 + int(rng() % 6), trial % 2 ? 24 : 8,
                             &gPlatGreyPalette, int(rng() % 5) - 2, int(rng() % 5) - 2);
    WorldPtr dst = MakeWorld(1 + int(rng() % 6), 1 + int(rng() % 6), trial % 3 ? 0x8888 : 8,
                             &gPlatStandardPalette, int(rng() % 5) - 2, int(rng() % 5) - 2);
    // The mask matches the source in size but starts at 0,0, even when the source's bounds start
    // elsewhere.
    WorldPtr mask = GreyWorld(PlatWorldOf(src.get())->bounds.right - PlatWorldOf(src.get())->bounds.left,
                              PlatWorldOf(src.get())->bounds.bottom - PlatWorldOf(src.get())->bounds.top);
    PlatRect s{coordinate(), coordinate(), coordinate(), coordinate()};
    PlatRect d{coordinate(), coordinate(), coordinate(), coordinate()};
    const PlatTransferMode mode{uint32_t(rng() % 6), uint32_t(rng())};
    // Success is required whatever the rectangles are: one that is empty, inverted or outside is
    // no error.
    ASSERT_EQ(PlatCopyWorldPixels(dst.get(), &d, uint8_t(rng() % 2), src.get(), rng() % 2 ? mask.get() : nullptr,
                                  &mode, &s),
              kPlatErrNone);
  }
}

}  // namespace
