// Making, viewing, copying, locking and releasing pixel buffers, with the
// memory counters they keep.
#include <gtest/gtest.h>

#include "core/data/movable_block.h"
#include "presentation/graphics/pixel_buffer.h"
#include "tests/pixels/pixel_oracle.h"

namespace {

using pixeltest::Bgr;
using pixeltest::Get;
using pixeltest::Put;

// The three counters a buffer keeps, to compare before and after.
struct Counters {
  // The initialisers read the globals when an object is made, so each new Counters is a snapshot
  // of that moment and Counters{} can be compared with an earlier one.
  int32_t blocks = gMovableBlockCount;
  int32_t blockBytes = gMovableBlockBytes;
  int64_t pixelBytes = gPixelBufferBytes;
  bool operator==(const Counters&) const = default;
};

struct AllocateCase {
  int32_t width;
  int32_t height;
  uint32_t format;
  int status;
  uint32_t rowBytes;  // checked when the status is 0
};

TEST(PixelBuffer, AllocateChecksSizeAndFormat) {
  // The low three bits of a format are the bytes per pixel, and rows have no padding: 7 pixels of
  // format 0x02 take 14 bytes.
  const AllocateCase cases[] = {
      {0, 10, 0x43, kPixelStatusInvalid, 0},
      {10, 0, 0x43, kPixelStatusInvalid, 0},
      {-5, 10, 0x43, kPixelStatusInvalid, 0},
      {10, 10, 0x01, kPixelStatusInvalid, 0},
      {10, 10, 0x05, kPixelStatusInvalid, 0},
      {10, 10, 0x54, kPixelStatusOk, 40},
      {10, 10, 0x43, kPixelStatusOk, 30},
      {7, 3, 0x02, kPixelStatusOk, 14},
      {16384, 1, 0x43, kPixelStatusOk, 49152},
      // Past the limits of a side or of 64 Mpixels: valid, but no pixels.
      {16385, 1, 0x43, kPixelStatusNoPixels, 0},
      {1, 16385, 0x43, kPixelStatusNoPixels, 0},
      {16384, 16384, 0x54, kPixelStatusNoPixels, 0},
      {2147483647, 2147483647, 0x54, kPixelStatusNoPixels, 0},
  };
  for (const auto& c : cases) {
    // Taken outside the inner block, so that the comparison after it also covers what the buffer's
    // destructor gives back.
    const Counters before;
    {
      PixelBuffer b;
      EXPECT_EQ(b.Allocate(c.width, c.height, c.format), c.status) << c.width << "x" << c.height;
      EXPECT_EQ(b.GetStatus(), c.status);
      if (c.status == kPixelStatusOk) {
        EXPECT_EQ(b.rowBytes, c.rowBytes);
        // A new buffer comes back already locked, so its pixels can be used at once.
        EXPECT_EQ(b.state, kPixelBufferValid | kPixelBufferAllocated | kPixelBufferLocked);
        EXPECT_EQ(gPixelBufferBytes - before.pixelBytes, int64_t{c.height} * c.rowBytes);
        EXPECT_EQ(gMovableBlockCount - before.blocks, 1);
        bool zero = true;
        // The result is gathered in one flag, so a failure is reported once and not for each byte.
        for (uint32_t i = 0; i < b.rowBytes * static_cast<uint32_t>(c.height); ++i) zero &= b.pixels[i] == 0;
        EXPECT_TRUE(zero);
      } else {
        EXPECT_EQ(b.pixels, nullptr);
        EXPECT_TRUE(b.block.IsEmpty());
        EXPECT_EQ(Counters{}, before);
      }
    }
    EXPECT_EQ(Counters{}, before) << "counters after the buffer went away";
  }
}

TEST(PixelBuffer, ReleaseEmptiesAndGivesBackTheBytes) {
  const Counters before;
  PixelBuffer b;
  ASSERT_EQ(b.Allocate(10, 10, kPixelFormatAlpha32), kPixelStatusOk);
  // 10 x 10 pixels of 4 bytes make 400, counted both as pixel bytes and as block bytes.
  EXPECT_EQ(gPixelBufferBytes - before.pixelBytes, 400);
  EXPECT_EQ(gMovableBlockBytes - before.blockBytes, 400);
  b.Release();
  EXPECT_EQ(Counters{}, before);
  EXPECT_EQ(b.state, 0u);
  EXPECT_EQ(b.format, 0u);
  EXPECT_EQ(b.pixels, nullptr);
  EXPECT_EQ(b.ownsPixels, 0);
  b.Release();  // nothing left to release
  EXPECT_EQ(Counters{}, before);
}

TEST(PixelBuffer, EveryMakingOperationReleasesWhatWasHeld) {
  PixelBuffer source;
  ASSERT_EQ(source.Allocate(8, 8, kPixelFormatOpaque24), kPixelStatusOk);
  // The snapshot includes the source's memory, so the later comparisons show only what b holds.
  const Counters before;
  {
    PixelBuffer b;
    ASSERT_EQ(b.Allocate(5, 5, kPixelFormatAlpha32), kPixelStatusOk);
    ASSERT_EQ(b.Allocate(6, 6, kPixelFormatOpaque24), kPixelStatusOk);
    ASSERT_EQ(b.CopyRect(source, IntRect{1, 1, 3, 3}, CopyRectMode::kCopy), kPixelStatusOk);
    // A view over an owned copy must free the copy, not leak it.
    ASSERT_EQ(b.CopyRect(source, IntRect{1, 1, 3, 3}, CopyRectMode::kView), kPixelStatusOk);
    // A view owns nothing, so the counters are back at the baseline although b was allocated twice
    // and copied into before.
    EXPECT_EQ(Counters{}, before);
    ASSERT_EQ(b.CopyFrom(source), kPixelStatusOk);
    // A refused allocation also gives up the pixels that were held; the old picture does not
    // survive the failure.
    EXPECT_EQ(b.Allocate(0, 0, kPixelFormatOpaque24), kPixelStatusInvalid);
    EXPECT_EQ(Counters{}, before);
    ASSERT_EQ(b.Allocate(2, 2, kPixelFormatOpaque24), kPixelStatusOk);
    // The picture decoder sets the shape fields first and then allocates: the
    // old pixels are still given back in full.
    b.width = 9;
    b.height = 7;
    b.format = kPixelFormatAlpha32;
    // The old pixels took 2 x 2 x 3 = 12 bytes, but the fields now describe 252. Subtracting a
    // size worked out from the new fields would leave the counter wrong, and the next check would
    // show it.
    ASSERT_EQ(b.Allocate(b.width, b.height, b.format), kPixelStatusOk);
    EXPECT_EQ(gPixelBufferBytes - before.pixelBytes, 9 * 7 * 4);
  }
  EXPECT_EQ(Counters{}, before);
}

TEST(PixelBuffer, ViewSharesTheSourcesRows) {
  PixelBuffer source;
  ASSERT_EQ(source.Allocate(10, 10, kPixelFormatOpaque24 | 8), kPixelStatusOk);
  const Counters before;
  PixelBuffer view;
  ASSERT_EQ(view.CopyRect(source, IntRect{2, 3, 4, 5}, CopyRectMode::kView), kPixelStatusOk);
  EXPECT_EQ(Counters{}, before) << "a view allocates nothing";
  // A view keeps the row length of its source, 10 x 3 bytes, because its rows lie inside the
  // source's rows.
  EXPECT_EQ(view.rowBytes, 30u);
  // Row 3 and column 2 give 3 x 30 + 2 x 3 = 96 bytes.
  EXPECT_EQ(view.pixels - source.pixels, 96);
  EXPECT_EQ(view.width, 4);
  EXPECT_EQ(view.height, 5);
  EXPECT_EQ(view.format, kPixelFormatOpaque24) << "a view clears bit 3";
  EXPECT_EQ(view.ownsPixels, 0);

  PixelBuffer copy;
  ASSERT_EQ(copy.CopyRect(source, IntRect{2, 3, 4, 5}, CopyRectMode::kCopy), kPixelStatusOk);
  // A copy has rows of its own, packed to 4 x 3 bytes.
  EXPECT_EQ(copy.rowBytes, 12u);
  EXPECT_EQ(copy.format, kPixelFormatOpaque24 | 8) << "a copy keeps the source's format";
  // Writing through the source after both were made tells them apart: the view shows the new value
  // and the copy keeps the old zero.
  Put(source, 2, 3, Bgr(1, 2, 3));
  EXPECT_EQ(Get(view, 0, 0), Bgr(1, 2, 3));
  EXPECT_EQ(Get(copy, 0, 0), Bgr(0, 0, 0));

  // A view unlocked and locked again finds its rectangle.
  view.Unlock();
  EXPECT_EQ(view.pixels, nullptr);
  view.Lock();
  EXPECT_EQ(view.pixels - source.pixels, 96);

  // Releasing the view must leave the source's pixels and status as they were.
  view.Release();
  EXPECT_EQ(Get(source, 2, 3), Bgr(1, 2, 3));
  EXPECT_EQ(source.GetStatus(), kPixelStatusOk);
}

TEST(PixelBuffer, CopiesAndViewsOfBuffersWithoutPixels) {
  PixelBuffer unlocked;
  ASSERT_EQ(unlocked.Allocate(4, 4, kPixelFormatOpaque24), kPixelStatusOk);
  unlocked.Unlock();
  PixelBuffer empty;
  for (const PixelBuffer* source : {&unlocked, &empty}) {
    for (CopyRectMode mode : {CopyRectMode::kView, CopyRectMode::kCopy}) {
      PixelBuffer b;
      // An unlocked buffer is still valid and reports that it has no pixels, while one that was
      // never allocated is invalid.
      const int expected = source == &empty ? kPixelStatusInvalid : kPixelStatusNoPixels;
      EXPECT_EQ(b.CopyRect(*source, IntRect{0, 0, 2, 2}, mode), expected);
      EXPECT_EQ(b.pixels, nullptr);
    }
  }
}

TEST(PixelBuffer, CopyRectIsClampedToTheSource) {
  PixelBuffer source;
  ASSERT_EQ(source.Allocate(4, 3, kPixelFormatOpaque24), kPixelStatusOk);
  for (int y = 0; y < 3; ++y) {
    // The colour records the pixel's own position, so a wrong offset shows up as a wrong value.
    for (int x = 0; x < 4; ++x) Put(source, x, y, Bgr(x, y, 7));
  }
  struct Case {
    IntRect rect;
    int status;
    IntRect kept;  // the part of the source that the result holds
  };
  // Clamping works on edges. In the second case x runs from -1 to -1 + 3 = 2, which leaves columns
  // 0 and 1. In the last, the right edge is -2147483647 + 2147483647 = 0, so nothing is left.
  const Case cases[] = {
      {{2, 1, 10, 10}, kPixelStatusOk, {2, 1, 2, 2}},
      {{-1, -2, 3, 4}, kPixelStatusOk, {0, 0, 2, 2}},
      {{4, 0, 1, 1}, kPixelStatusInvalid, {}},
      {{0, 0, 0, 3}, kPixelStatusInvalid, {}},
      {{-2147483647, -2147483647, 2147483647, 2147483647}, kPixelStatusInvalid, {}},
  };
  for (const auto& c : cases) {
    for (CopyRectMode mode : {CopyRectMode::kView, CopyRectMode::kCopy}) {
      PixelBuffer b;
      ASSERT_EQ(b.CopyRect(source, c.rect, mode), c.status) << c.rect.x << "," << c.rect.y;
      if (c.status != kPixelStatusOk) continue;
      ASSERT_EQ(b.width, c.kept.width);
      ASSERT_EQ(b.height, c.kept.height);
      for (int y = 0; y < b.height; ++y) {
        for (int x = 0; x < b.width; ++x) EXPECT_EQ(Get(b, x, y), Get(source, c.kept.x + x, c.kept.y + y));
      }
    }
  }
}

TEST(PixelBuffer, CopyRectFromItselfOrFromItsOwnViewGoesThroughATemporary) {
  const Counters before;
  {
    PixelBuffer b;
    ASSERT_EQ(b.Allocate(5, 4, kPixelFormatOpaque24), kPixelStatusOk);
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 5; ++x) Put(b, x, y, Bgr(x, y, 9));
    }
    // The source's pixels would be lost if the destination were released first, so they have to be
    // saved before the old block goes.
    ASSERT_EQ(b.CopyRect(b, IntRect{1, 1, 3, 2}, CopyRectMode::kCopy), kPixelStatusOk);
    ASSERT_EQ(b.width, 3);
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 3; ++x) EXPECT_EQ(Get(b, x, y), Bgr(x + 1, y + 1, 9));
    }
    // A view of itself cannot borrow memory it is about to free: it keeps a copy.
    ASSERT_EQ(b.CopyRect(b, IntRect{1, 0, 2, 2}, CopyRectMode::kView), kPixelStatusOk);
    EXPECT_EQ(b.ownsPixels, 1);
    // After the first copy each pixel holds its old position, (x + 1, y + 1). Pixel (1, 0) of that
    // picture is therefore Bgr(2, 1, 9).
    EXPECT_EQ(Get(b, 0, 0), Bgr(2, 1, 9));

    PixelBuffer view;
    ASSERT_EQ(view.CopyRect(b, IntRect{1, 1, 1, 1}, CopyRectMode::kView), kPixelStatusOk);
    // The view's rows lie in the block that b is about to replace, so the copy must be finished
    // before that block is given up. The view is not read after this.
    ASSERT_EQ(b.CopyFrom(view), kPixelStatusOk);
    EXPECT_EQ(b.width, 1);
    EXPECT_EQ(Get(b, 0, 0), Bgr(3, 2, 9));
  }
  EXPECT_EQ(Counters{}, before);
}

TEST(PixelBuffer, LockingAndClearing) {
  PixelBuffer b;
  ASSERT_EQ(b.Allocate(3, 2, kPixelFormatAlpha32), kPixelStatusOk);
  b.pixels[5] = 77;
  uint8_t* address = b.pixels;
  b.Unlock();
  EXPECT_EQ(b.GetPixels(), nullptr);
  EXPECT_EQ(b.state & kPixelBufferLocked, 0u);
  b.ClearPixels();  // unlocked: nothing happens
  b.Lock();
  // Locking a buffer that is already locked must change nothing.
  b.Lock();
  EXPECT_EQ(b.GetPixels(), address);
  // The marker is still 77, which shows that the clear made while unlocked had no effect.
  EXPECT_EQ(b.pixels[5], 77);
  b.ClearPixels();
  EXPECT_EQ(b.pixels[5], 0);

  // Clearing a view clears its own rectangle only.
  ASSERT_EQ(b.Allocate(4, 4, kPixelFormatOpaque24), kPixelStatusOk);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) Put(b, x, y, Bgr(1, 1, 1));
  }
  PixelBuffer view;
  ASSERT_EQ(view.CopyRect(b, IntRect{1, 1, 2, 3}, CopyRectMode::kView), kPixelStatusOk);
  // The view's rows are 6 bytes wide but 12 bytes apart, so clearing one solid run of bytes would
  // reach pixels outside it.
  view.ClearPixels();
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      // The view reaches the last row, so y needs no upper limit here.
      const bool cleared = x >= 1 && x < 3 && y >= 1;
      EXPECT_EQ(Get(b, x, y), cleared ? Bgr(0, 0, 0) : Bgr(1, 1, 1)) << x << "," << y;
    }
  }
}

}  // namespace
