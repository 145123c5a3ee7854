// The render's view of the dirty region answers as a region holding the
// composed rectangles and every box added to it.
#include "presentation/graphics/render_dirty_region.h"

#include <gtest/gtest.h>

#include <random>

#include "presentation/graphics/region.h"

namespace {

std::string Describe(const IntRect& r) {
  return "{" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.width) + ", " +
         std::to_string(r.height) + "}";
}

TEST(RenderDirtyRegion, AnswersAsTheRegionWithTheAddedBoxes) {
  std::mt19937 rng(11);
  const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  RenderDirtyRegion view;  // one view for every round, as a scene keeps it
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    // 0 pieces: empty; 1: one rectangle; more: any shape. Every tenth round
    // spreads two pieces too far apart for the bitmaps.
    const int pieces = round % 10 == 9 ? 2 : pick(0, 12);
    const int spread = round % 10 == 9 ? 6000 : 600;
    const int ox = pick(-300, 300), oy = pick(-300, 300);
    Region base;
    for (int i = 0; i < pieces; ++i) {
      base.AddRect(IntRect{ox + (i == 1 ? spread : pick(0, 600)), oy + (i == 1 ? spread : pick(0, 440)), pick(1, 90),
                           pick(1, 90)});
    }
    Region reference;
    reference.CopyFrom(base);
    view.Reset(base);
    for (int q = 0; q < 80; ++q) {
      const IntRect rect{ox + pick(-40, 680), oy + pick(-40, 520), pick(-2, 140), pick(-2, 140)};
      IntRect got = rect, want = rect;
      view.ClipRect(&got);
      reference.ClipRect(&want);
      ASSERT_EQ(got, want) << "clip of " << Describe(rect);
      ASSERT_EQ(view.IntersectsRect(rect), reference.IntersectsRect(rect)) << Describe(rect);
      // The drawing adds the boxes it was given back.
      if (!want.IsEmpty() && pick(0, 2) != 0) {
        view.AddRect(want);
        reference.AddRect(want);
      }
    }
    // A box from beyond the bounds, which the drawing never adds, still counts.
    const IntRect far{ox + 900, oy - 50, 20, 20};
    view.AddRect(far);
    reference.AddRect(far);
    for (const IntRect& rect : {IntRect{ox + 880, oy - 60, 30, 30}, IntRect{ox, oy, 700, 500}}) {
      IntRect got = rect, want = rect;
      view.ClipRect(&got);
      reference.ClipRect(&want);
      ASSERT_EQ(got, want) << "after a far box: " << Describe(rect);
    }
    Region collected;
    collected.CopyFrom(base);
    view.AddTo(collected);
    EXPECT_TRUE(collected.Equals(reference));
  }
}

}  // namespace
