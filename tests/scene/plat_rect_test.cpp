#include "platform/graphics/plat_rect.h"

#include <gtest/gtest.h>

#include <climits>

#include "platform/graphics/plat_region.h"

namespace {

struct ClampCase {
  PlatRect in;
  PlatRect out;
};

TEST(PlatRect, ClampKeepsEachAxisWithinTheLimit) {
  const ClampCase cases[] = {
      {{0, 0, 40000, 10}, {0, 0, 32000, 10}},
      {{-20000, 0, 20000, 10}, {-16000, 0, 16000, 10}},
      // Neither edge near the origin: the centre, halved toward zero, stays.
      {{-30001, 0, 10000, 10}, {-26000, 0, 6000, 10}},
      {{10000, 0, 50001, 10}, {14000, 0, 46000, 10}},
      // Only the right edge near the origin: it stays.
      {{-40000, 0, 5000, 10}, {-27000, 0, 5000, 10}},
      {{0, 0, 32000, 10}, {0, 0, 32000, 10}},
      {{0, 0, 32001, 10}, {0, 0, 32000, 10}},
      // The same rules vertically.
      {{0, 0, 10, 40000}, {0, 0, 10, 32000}},
      {{0, -20000, 10, 20000}, {0, -16000, 10, 16000}},
      {{0, -40000, 10, 5000}, {0, -27000, 10, 5000}},
      // Extreme edges must not overflow.
      {{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {-16000, -16000, 16000, 16000}},
  };
  for (const ClampCase& c : cases) {
    PlatRect out{};
    EXPECT_EQ(PlatClampRectForGdi(&out, &c.in), &out);
    EXPECT_TRUE(PlatRectsEqual(&out, &c.out))
        << c.in.left << "," << c.in.top << "," << c.in.right << "," << c.in.bottom << " -> "
        << out.left << "," << out.top << "," << out.right << "," << out.bottom;
  }
}

TEST(PlatRect, MakeAssignMoveAndCompare) {
  PlatRect r{};
  PlatMakeRect(&r, 0, 0, 10, 10);
  PlatRect copy{};
  PlatAssignRect(&copy, &r);
  EXPECT_TRUE(PlatRectsEqual(&r, &copy));
  PlatMoveRect(&r, -5, 3);
  const PlatRect moved{-5, 3, 5, 13};
  EXPECT_TRUE(PlatRectsEqual(&r, &moved));
  EXPECT_FALSE(PlatRectsEqual(&r, &copy));
}

TEST(PlatRegion, RescaleMapsOntoTheTargetBox) {
  const PlatRect part{2, 2, 4, 4};
  PlatRegion* region = PlatNewRectRegion(&part);
  ASSERT_NE(region, nullptr);
  // Equal sizes: an offset.
  const PlatRect source{0, 0, 10, 10};
  const PlatRect shifted{100, 50, 110, 60};
  EXPECT_EQ(PlatRescaleRegion(region, &shifted, &source), kPlatErrNone);
  PlatRect box{};
  PlatGetRegionBox(region, &box);
  const PlatRect wantShifted{102, 52, 104, 54};
  EXPECT_TRUE(PlatRectsEqual(&box, &wantShifted));
  // Twice the size: every rectangle doubles around the target's corner.
  const PlatRect doubled{0, 0, 20, 20};
  EXPECT_EQ(PlatRescaleRegion(region, &doubled, &shifted), kPlatErrNone);
  PlatGetRegionBox(region, &box);
  const PlatRect wantDoubled{4, 4, 8, 8};
  EXPECT_TRUE(PlatRectsEqual(&box, &wantDoubled));
  // A box without area cannot be mapped; the region is kept.
  const PlatRect flat{0, 0, 0, 10};
  EXPECT_NE(PlatRescaleRegion(region, &flat, &doubled), kPlatErrNone);
  PlatGetRegionBox(region, &box);
  EXPECT_TRUE(PlatRectsEqual(&box, &wantDoubled));
  PlatDeleteRegion(region);
}

TEST(PlatRegion, RectanglesWithoutAreaAreEmpty) {
  // A reversed rectangle is not normalised into a real one.
  const PlatRect reversed{10, 10, 0, 0};
  PlatRegion* region = PlatNewRectRegion(&reversed);
  ASSERT_NE(region, nullptr);
  EXPECT_TRUE(PlatRegionIsEmpty(region));
  EXPECT_EQ(PlatUnionRectRegion(region, &reversed), PlatRegionKind::kEmpty);
  EXPECT_FALSE(PlatRectInRegion(region, &reversed));
  const PlatRect real{0, 0, 4, 4};
  EXPECT_EQ(PlatSetRectRegion(region, &real), PlatRegionKind::kSimple);
  EXPECT_EQ(PlatSetRectRegion(region, &reversed), PlatRegionKind::kEmpty);
  PlatDeleteRegion(region);
}

}  // namespace
