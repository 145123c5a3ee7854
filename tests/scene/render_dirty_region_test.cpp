// The render's view of the dirty region cuts it into pieces: the parts it
// gives for a rectangle are disjoint and cover exactly the rectangle's
// intersection with the region, and its answers agree with the region's.
#include "presentation/graphics/render_dirty_region.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "presentation/graphics/region.h"

namespace {

std::string Describe(const IntRect& r) {
  return "{" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.width) + ", " +
         std::to_string(r.height) + "}";
}

// Checks the parts of one rectangle against the region; returns how many there were.
size_t CheckParts(const RenderDirtyRegion& view, const Region& region, const IntRect& rect) {
  std::vector<IntRect> parts;
  view.ForEachPiece(rect, [&](uint32_t piece, const IntRect& part) {
    // Each part lies in the piece it is given with.
    EXPECT_TRUE(piece < view.PieceCount() && view.PieceRect(piece).ContainsRect(part)) << Describe(part);
    parts.push_back(part);
  });
  Region united;
  for (size_t i = 0; i < parts.size(); ++i) {
    EXPECT_FALSE(parts[i].IsEmpty());
    EXPECT_TRUE(rect.ContainsRect(parts[i])) << Describe(parts[i]) << " outside " << Describe(rect);
    for (size_t j = 0; j < i; ++j) {
      EXPECT_FALSE(parts[i].Overlaps(parts[j])) << Describe(parts[i]) << " and " << Describe(parts[j]);
    }
    united.AddRect(parts[i]);
  }
  Region want;
  want.SetToRect(rect);
  region.IntersectInto(want);
  // Empty regions are compared by their flag: their stored extents may differ.
  EXPECT_TRUE(want.IsEmpty() ? united.IsEmpty() : united.Equals(want)) << "parts of " << Describe(rect);
  return parts.size();
}

TEST(RenderDirtyRegion, PiecesCoverExactlyTheRegionUnderARectangle) {
  std::mt19937 rng(11);
  const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  RenderDirtyRegion view;  // one view for every round, as a scene keeps it
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    // 0 pieces: empty; 1: one rectangle; more: any shape. Every tenth round
    // spreads two boxes far apart, so that the cells must grow.
    const int boxes = round % 10 == 9 ? 2 : pick(0, 12);
    const int spread = round % 10 == 9 ? (round % 20 == 9 ? 6000 : 900000000) : 600;
    const int ox = pick(-300, 300), oy = pick(-300, 300);
    Region base;
    for (int i = 0; i < boxes; ++i) {
      base.AddRect(IntRect{ox + (i == 1 ? spread : pick(0, 600)), oy + (i == 1 ? spread / 3 : pick(0, 440)),
                           pick(1, 90), pick(1, 90)});
    }
    view.Reset(base);
    for (int q = 0; q < 80; ++q) {
      const IntRect rect{ox + pick(-40, 680), oy + pick(-40, 520), pick(-2, 140), pick(-2, 140)};
      // The quick test may say yes to a rectangle that misses the region,
      // never no to one that meets it; it is the first lookup of some rounds.
      if (base.IntersectsRect(rect)) {
        EXPECT_TRUE(view.MayMeet(rect.x, rect.y, rect.Right(), rect.Bottom())) << Describe(rect);
      }
      CheckParts(view, base, rect);
      IntRect got = rect, want = rect;
      view.ClipRect(&got);
      base.ClipRect(&want);
      ASSERT_EQ(got, want) << "clip of " << Describe(rect);
      ASSERT_EQ(view.IntersectsRect(rect), base.IntersectsRect(rect)) << Describe(rect);
    }
    CheckParts(view, base, IntRect{ox - 50, oy - 50, 800, 600});
    if (spread > 600) CheckParts(view, base, IntRect{ox + spread - 10, oy + spread / 3 - 10, 200, 200});
  }
}

// Boxes that split each other's bands are joined back: a box standing apart
// from the others stays one piece, so a sprite over it is drawn in one copy.
TEST(RenderDirtyRegion, ABoxApartFromTheOthersStaysOnePiece) {
  Region base;
  base.AddRect(IntRect{0, 0, 32, 32});
  base.AddRect(IntRect{100, 10, 32, 32});
  base.AddRect(IntRect{200, 20, 32, 32});
  RenderDirtyRegion view;
  view.Reset(base);
  EXPECT_EQ(view.PieceCount(), 3u);
  EXPECT_EQ(CheckParts(view, base, IntRect{100, 10, 32, 32}), 1u);
  EXPECT_EQ(CheckParts(view, base, IntRect{90, 0, 60, 60}), 1u);
  EXPECT_EQ(CheckParts(view, base, IntRect{0, 0, 300, 100}), 3u);
}

}  // namespace
