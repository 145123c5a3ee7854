#include "presentation/graphics/region.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bitset>
#include <random>
#include <vector>

namespace {

struct IncludeCase {
  IntRect a, b, want;
};

TEST(IntRect, IncludeAndClip) {
  const IncludeCase includes[] = {
      {{0, 0, 0, 0}, {5, 5, 2, 2}, {5, 5, 2, 2}},
      {{0, 0, 10, 10}, {20, 20, 0, 0}, {0, 0, 20, 20}},
      {{-5, -5, 5, 5}, {2, 3, 4, 4}, {-5, -5, 11, 12}},
  };
  for (const IncludeCase& c : includes) {
    IntRect r = c.a;
    r.Include(c.b);
    EXPECT_EQ(r, c.want);
  }
  const IncludeCase clips[] = {
      {{0, 0, 10, 10}, {20, 0, 5, 5}, {20, 0, -10, 5}},
      {{0, 0, 10, 10}, {2, 3, 4, 4}, {2, 3, 4, 4}},
      // Where other starts before this, x stays and the far edge is cut.
      {{5, 5, 10, 10}, {0, 0, 8, 20}, {5, 5, 3, 10}},
      {{-10, -10, 30, 30}, {0, 0, 5, 5}, {0, 0, 5, 5}},
  };
  for (const IncludeCase& c : clips) {
    IntRect r = c.a;
    r.ClipTo(c.b);
    EXPECT_EQ(r, c.want);
  }
  // Compared as moved by (10, 0): the 3 columns left of other are cut, in
  // this rectangle's own coordinates.
  IntRect r{0, 0, 10, 10};
  r.ClipToOffset(IntRect{13, 0, 100, 100}, 10, 0);
  EXPECT_EQ(r, (IntRect{3, 0, 7, 10}));
}

TEST(IntRect, ContainmentAndOverlap) {
  const IntRect r{0, 0, 10, 10};
  EXPECT_TRUE(r.ContainsPoint(10, 10));
  EXPECT_TRUE(r.ContainsPoint(0, 0));
  EXPECT_FALSE(r.ContainsPoint(11, 5));
  EXPECT_FALSE(r.ContainsPoint(-1, 5));
  EXPECT_TRUE(r.ContainsRect({0, 0, 10, 10}));
  EXPECT_FALSE(r.ContainsRect({1, 1, 10, 2}));
  EXPECT_FALSE(r.Overlaps({10, 0, 5, 5}));
  EXPECT_TRUE(r.Overlaps({9, 9, 5, 5}));
  EXPECT_FALSE(r.Overlaps({-5, 0, 5, 5}));
}

// A brute-force pixel set on a 16 x 16 grid, shifted so that negative
// coordinates can be tested too.
constexpr int kGrid = 16;
constexpr int kShift = 4;
using PixelSet = std::bitset<kGrid * kGrid>;

PixelSet PixelsOf(const IntRect& r) {
  PixelSet set;
  for (int y = 0; y < kGrid; ++y) {
    for (int x = 0; x < kGrid; ++x) {
      const int px = x - kShift, py = y - kShift;
      if (px >= r.x && px < r.x + r.width && py >= r.y && py < r.y + r.height) set.set(y * kGrid + x);
    }
  }
  return set;
}

PixelSet PixelsOf(const Region& region) {
  PixelSet set;
  for (int y = 0; y < kGrid; ++y) {
    for (int x = 0; x < kGrid; ++x) {
      if (region.ContainsPoint(x - kShift, y - kShift)) set.set(y * kGrid + x);
    }
  }
  return set;
}

PixelSet Moved(const PixelSet& s, int dx, int dy) {
  PixelSet out;
  for (int y = 0; y < kGrid; ++y) {
    for (int x = 0; x < kGrid; ++x) {
      const int nx = x + dx, ny = y + dy;
      if (s.test(y * kGrid + x) && nx >= 0 && nx < kGrid && ny >= 0 && ny < kGrid) out.set(ny * kGrid + nx);
    }
  }
  return out;
}

IntRect BoxOf(const PixelSet& s) {
  IntRect box{0, 0, 0, 0};
  bool any = false;
  for (int y = 0; y < kGrid; ++y) {
    for (int x = 0; x < kGrid; ++x) {
      if (!s.test(y * kGrid + x)) continue;
      const IntRect pixel{x - kShift, y - kShift, 1, 1};
      if (!any) box = pixel; else box.Include(pixel);
      any = true;
    }
  }
  return box;
}

// Sizes may be 0 or negative: such rectangles are empty. Every rectangle
// stays inside the grid so that the pixel set sees all of it.
IntRect RandomRect(std::mt19937& rng) {
  std::uniform_int_distribution<int> pos(-kShift, kGrid - kShift - 1);
  const int x = pos(rng), y = pos(rng);
  const int w = std::uniform_int_distribution<int>(-2, std::min(9, kGrid - kShift - x))(rng);
  const int h = std::uniform_int_distribution<int>(-2, std::min(9, kGrid - kShift - y))(rng);
  return IntRect{x, y, w, h};
}

void FillRandom(Region& region, PixelSet& oracle, std::mt19937& rng) {
  region.MakeEmpty();
  oracle.reset();
  const int count = std::uniform_int_distribution<int>(0, 4)(rng);
  for (int i = 0; i < count; ++i) {
    const IntRect r = RandomRect(rng);
    region.AddRect(r);
    oracle |= PixelsOf(r);
  }
}

TEST(Region, AlgebraMatchesAPixelSet) {
  std::mt19937 rng(12345);
  Region a, b;
  PixelSet pa, pb;
  for (int round = 0; round < 400; ++round) {
    FillRandom(a, pa, rng);
    FillRandom(b, pb, rng);
    ASSERT_EQ(PixelsOf(a), pa);
    EXPECT_EQ(a.IsEmpty(), pa.none());

    IntRect bounds;
    a.GetBounds(&bounds);
    EXPECT_EQ(bounds, BoxOf(pa));

    const IntRect probe = RandomRect(rng);
    const PixelSet pp = PixelsOf(probe);
    EXPECT_EQ(a.IntersectsRect(probe), (pa & pp).any());
    IntRect clipped = probe;
    a.ClipRect(&clipped);
    EXPECT_EQ(clipped, BoxOf(pa & pp));

    Region work;
    const int op = round % 5;
    PixelSet want;
    switch (op) {
      case 0:
        work.CopyFrom(a);
        work.Union(b);
        want = pa | pb;
        break;
      case 1:
        work.CopyFrom(b);
        a.SubtractFrom(work);  // work = b - a
        want = pb & ~pa;
        break;
      case 2:
        work.CopyFrom(b);
        a.IntersectInto(work);
        want = pb & pa;
        break;
      case 3: {
        const int dx = std::uniform_int_distribution<int>(-3, 3)(rng);
        const int dy = std::uniform_int_distribution<int>(-3, 3)(rng);
        work.CopyFrom(a);
        work.Offset({dx, dy});
        // Nothing may leave the grid for the oracle's sake: compare on the
        // moved-back copy as well.
        Region back;
        back.CopyFrom(work);
        back.OffsetBack({dx, dy});
        EXPECT_EQ(PixelsOf(back), pa);
        want = Moved(pa, dx, dy);
        // Pixels that moved in from outside the grid are not in pa's view.
        PixelSet seen = PixelsOf(work) & Moved(PixelSet().set(), dx, dy);
        EXPECT_EQ(seen, want);
        continue;
      }
      case 4:
        work.CopyFrom(a);
        EXPECT_EQ(work.SetToRect(probe), probe.IsEmpty());
        want = pp;
        break;
    }
    EXPECT_EQ(PixelsOf(work), want) << "op " << op << " round " << round;
    EXPECT_EQ(work.IsEmpty(), want.none()) << "op " << op << " round " << round;
  }
}

TEST(Region, EmptyRectanglesAddNothing) {
  Region r;
  EXPECT_TRUE(r.SetToRect({3, 3, 0, 5}));
  EXPECT_TRUE(r.IsEmpty());
  r.AddRect({5, 5, -3, 4});
  EXPECT_TRUE(r.IsEmpty());
  EXPECT_FALSE(r.SetToRect({1, 2, 3, 4}));
  EXPECT_FALSE(r.IsEmpty());
  EXPECT_FALSE(r.IntersectsRect({2, 3, 0, 0}));
  IntRect empty{2, 3, -1, 5};
  r.ClipRect(&empty);
  EXPECT_EQ(empty, (IntRect{0, 0, 0, 0}));
  r.MakeEmpty();
  EXPECT_TRUE(r.IsEmpty());
  IntRect bounds{9, 9, 9, 9};
  r.GetBounds(&bounds);
  EXPECT_EQ(bounds, (IntRect{0, 0, 0, 0}));
}

// All of a region's rectangles read at once agree with reading them one by
// one, and a short buffer gets only the first ones.
TEST(Region, RectanglesReadAtOnceMatchTheOnesReadOneByOne) {
  Region r;
  r.AddRect({0, 0, 10, 4});
  r.AddRect({20, 2, 5, 6});
  r.AddRect({4, 10, 3, 3});
  const PlatRegion* handle = r.GetHandle();
  const int32_t count = PlatCountRegionRects(handle);
  ASSERT_GT(count, 2);
  std::vector<PlatRect> all(static_cast<size_t>(count) + 1, PlatRect{-1, -1, -1, -1});
  EXPECT_EQ(PlatCopyRegionRects(handle, all.data(), count + 1), count);
  for (int32_t i = 0; i < count; ++i) {
    PlatRect one{};
    ASSERT_TRUE(PlatGetRegionRect(handle, i, &one));
    const PlatRect& got = all[static_cast<size_t>(i)];
    EXPECT_TRUE(got.left == one.left && got.top == one.top && got.right == one.right && got.bottom == one.bottom)
        << i;
  }
  // Nothing is written past the region's rectangles or past the capacity.
  EXPECT_EQ(all.back().left, -1);
  std::vector<PlatRect> two(3, PlatRect{-1, -1, -1, -1});
  EXPECT_EQ(PlatCopyRegionRects(handle, two.data(), 2), 2);
  EXPECT_EQ(two[1].left, all[1].left);
  EXPECT_EQ(two[2].left, -1);
  EXPECT_EQ(PlatCopyRegionRects(handle, two.data(), 0), 0);
  EXPECT_EQ(PlatCopyRegionRects(nullptr, two.data(), 2), 0);
  Region empty;
  EXPECT_EQ(PlatCopyRegionRects(empty.GetHandle(), two.data(), 2), 0);
}

}  // namespace
