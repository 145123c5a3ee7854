/*
 * Checks how a picture is split into a clear and a solid region, and the bit mask steps that do
 * such a split. Which pixels are clear depends on the format: none in an opaque picture, the white
 * ones in a keyed picture, and those below full alpha in a four-byte picture. Expected regions are
 * built from rectangles and compared as exact pixel sets where the shape matters, or by their
 * bounds where a single rectangle is expected.
 */
#include "presentation/graphics/mask_region.h"

#include <gtest/gtest.h>

#include <random>

#include "scene_pictures.h"

namespace {

using scene_test::SolidPicture;

constexpr PixelColor kWhite{255, 255, 255, 255};
constexpr PixelColor kRed{0, 0, 255, 255};

IntRect BoundsOf(const Region& r) {
  IntRect b;
  r.GetBounds(&b);
  return b;
}

TEST(MaskRegion, OpaqueAndUniformPictures) {
  Region clear, solid;
  // White on purpose: without a key format the colour has no meaning and the whole picture is
  // solid.
  auto opaque = SolidPicture(7, 5, kPixelFormatOpaque24, kWhite);
  RegionFromPixelBuffer(clear, solid, *opaque);
  EXPECT_TRUE(clear.IsEmpty());
  EXPECT_EQ(BoundsOf(solid), (IntRect{0, 0, 7, 5}));
  // Called again with the same regions: the second picture's alone.
  auto white = SolidPicture(6, 4, kPixelFormatKeyed24, kWhite);
  RegionFromPixelBuffer(clear, solid, *white);
  EXPECT_TRUE(solid.IsEmpty());
  EXPECT_EQ(BoundsOf(clear), (IntRect{0, 0, 6, 4}));
}

TEST(MaskRegion, OnePixelOfEight) {
  auto picture = SolidPicture(8, 8, kPixelFormatKeyed24, kWhite);
  FillPixelRect(*picture, {3, 5, 1, 1}, kRed);
  Region clear, solid;
  RegionFromPixelBuffer(clear, solid, *picture);
  Region pixel;
  pixel.SetToRect({3, 5, 1, 1});
  EXPECT_TRUE(solid.Equals(pixel));
  Region rest;
  rest.SetToRect({0, 0, 8, 8});
  // The argument is what changes: rest loses the pixel and keeps the other 63.
  pixel.SubtractFrom(rest);
  EXPECT_TRUE(clear.Equals(rest));
}

TEST(MaskRegion, OnlyFullAlphaIsOpaqueInFourBytePictures) {
  // Alpha 255, 128 and 0 in a row, and an opaque white pixel.
  auto picture = SolidPicture(4, 1, kPixelFormatAlpha32, kRed);
  FillPixelRect(*picture, {1, 0, 1, 1}, PixelColor{0, 0, 255, 128});
  FillPixelRect(*picture, {2, 0, 1, 1}, PixelColor{255, 255, 255, 0});
  FillPixelRect(*picture, {3, 0, 1, 1}, kWhite);
  Region clear, solid;
  RegionFromPixelBuffer(clear, solid, *picture);
  Region want;
  want.SetToRect({0, 0, 1, 1});
  want.AddRect({3, 0, 1, 1});
  EXPECT_TRUE(solid.Equals(want));
  Region wantClear;
  // Alpha 128 counts as clear just like 0, while the white pixel at x 3 is solid because its alpha
  // is 255.
  wantClear.SetToRect({1, 0, 2, 1});
  EXPECT_TRUE(clear.Equals(wantClear));
}

TEST(MaskRegion, ClassificationAndQuadrants) {
  BitMask mask(5, 3, MaskFill::kClear);
  mask.Lock();
  EXPECT_EQ(ClassifyMaskRect({0, 0, 5, 3}, mask), kMaskRectEmpty);
  // A rectangle without area counts as empty whatever the mask holds.
  EXPECT_EQ(ClassifyMaskRect({0, 0, 0, 3}, mask), kMaskRectEmpty);
  mask.Invert();
  EXPECT_EQ(ClassifyMaskRect({0, 0, 5, 3}, mask), kMaskRectFull);
  EXPECT_EQ(ClassifyMaskRect({4, 2, 1, 1}, mask), kMaskRectFull);
  // Clear one pixel of each of the four quadrants' corners and check that the
  // quadrants add exactly the set bits.
  mask.GetBits()[0] &= static_cast<uint8_t>(~1u);         // (0, 0)
  // Five pixels fit in one byte per row, so row 2 is byte 2. The lowest bit is the leftmost pixel,
  // which puts x 4 at bit 4, value 16.
  mask.GetBits()[2 * 1 + 0] &= static_cast<uint8_t>(~16u);  // (4, 2)
  EXPECT_EQ(ClassifyMaskRect({0, 0, 5, 3}, mask), kMaskRectMixed);
  Region region;
  AddMaskQuadrants(region, {0, 0, 5, 3}, mask);
  Region want;
  want.SetToRect({0, 0, 5, 3});
  Region holes;
  holes.SetToRect({0, 0, 1, 1});
  holes.AddRect({4, 2, 1, 1});
  // Leaves want as 15 - 2 = 13 pixels, with the holes in opposite corners and so in different
  // quadrants.
  holes.SubtractFrom(want);
  EXPECT_TRUE(region.Equals(want));
  mask.Unlock();
}

TEST(MaskRegion, RandomKeyedPicturesGiveExactPixelSets) {
  std::mt19937 rng(77);
  for (int round = 0; round < 40; ++round) {
    // Widths up to 19 make rows of one to three mask bytes, often with a partly used last byte.
    const int w = std::uniform_int_distribution<int>(1, 19)(rng);
    const int h = std::uniform_int_distribution<int>(1, 13)(rng);
    auto picture = SolidPicture(w, h, kPixelFormatKeyed24, kWhite);
    Region wantSolid;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        // About one pixel in three turns red, which gives ragged shapes rather than large
        // rectangles.
        if (std::uniform_int_distribution<int>(0, 2)(rng) == 0) {
          FillPixelRect(*picture, {x, y, 1, 1}, kRed);
          wantSolid.AddRect({x, y, 1, 1});
        }
      }
    }
    Region clear, solid;
    RegionFromPixelBuffer(clear, solid, *picture);
    EXPECT_TRUE(solid.Equals(wantSolid)) << round;
    Region wantClear;
    wantClear.SetToRect({0, 0, w, h});
    // The clear region must be the exact complement, so no pixel is lost or counted in both.
    wantSolid.SubtractFrom(wantClear);
    EXPECT_TRUE(clear.Equals(wantClear)) << round;
  }
}

}  // namespace
