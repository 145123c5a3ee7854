/*
 * Exercises the handle allocator and the raw byte helpers, reading the fields of the handle
 * records directly as well as calling the functions. The records live in a process-wide list of
 * blocks headed by gPlatHandleBlocks, so the tests share that state. Each test therefore gives
 * back what it took, and a record left damaged would make later allocations fail. The byte helpers
 * are compared with memmove or with a byte-by-byte expectation.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <vector>

#include "platform/memory/plat_memory.h"

namespace {

// A size of 0 still gives a record with non-null data. That keeps an empty handle distinct from a
// failed allocation and from a freed record, whose data is null.
TEST(PlatMemory, ZeroSizedHandleHasDataAndSize0) {
  PlatHandle h = PlatAllocHandle(0);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(PlatHandleSize(h), 0u);
  EXPECT_NE(h->data, nullptr);
  EXPECT_EQ(h->guard, kPlatHandleGuard);
  EXPECT_EQ(PlatFreeHandle(h), kPlatErrNone);
}

// Growing to 4096 gives the data reason to move, and shrinking to 2 must keep the leading bytes.
TEST(PlatMemory, ResizeKeepsContentsAndLockedHandlesRefuse) {
  PlatHandle h = PlatAllocHandle(4);
  ASSERT_NE(h, nullptr);
  std::memcpy(h->data, "abcd", 4);
  ASSERT_EQ(PlatResizeHandle(h, 4096), kPlatErrNone);
  EXPECT_EQ(std::memcmp(h->data, "abcd", 4), 0);
  ASSERT_EQ(PlatResizeHandle(h, 2), kPlatErrNone);
  EXPECT_EQ(PlatHandleSize(h), 2u);
  EXPECT_EQ(std::memcmp(h->data, "ab", 2), 0);

  // The setter returns the state it replaced, so the first lock reports kUnlocked.
  EXPECT_EQ(PlatSetHandleLocked(h, PlatLock::kLocked), PlatLock::kUnlocked);
  EXPECT_EQ(PlatHandleLocked(h), PlatLock::kLocked);
  // A lock promises that raw pointers into the data stay valid, so the refused resize and append
  // must leave both the address and the size alone.
  uint8_t* before = h->data;
  EXPECT_EQ(PlatResizeHandle(h, 100), kPlatErrFailed);
  EXPECT_EQ(PlatAppendBytes(h, "xy", 2), kPlatErrFailed);
  EXPECT_EQ(h->data, before);
  EXPECT_EQ(PlatHandleSize(h), 2u);
  // The kLocked returned here shows that the two refusals did not drop the lock.
  EXPECT_EQ(PlatSetHandleLocked(h, PlatLock::kUnlocked), PlatLock::kLocked);
  EXPECT_EQ(PlatFreeHandle(h), kPlatErrNone);
}

// Covers ordinary growth, a handle appended to itself, and sizes that do not fit in 32 bits.
TEST(PlatMemory, AppendGrowsAndRefusesOverflow) {
  PlatHandle h = PlatAllocHandle(3);
  ASSERT_NE(h, nullptr);
  std::memcpy(h->data, "abc", 3);
  EXPECT_EQ(PlatAppendBytes(h, "de", 2), kPlatErrNone);
  // A null source is accepted when the count is 0.
  EXPECT_EQ(PlatAppendBytes(h, nullptr, 0), kPlatErrNone);
  // Appending the handle's own bytes must survive the data moving.
  for (int i = 0; i < 12; ++i) ASSERT_EQ(PlatAppendBytes(h, h->data, PlatHandleSize(h)), kPlatErrNone);
  // Each pass doubles the size, so 5 bytes become 5 * 4096 = 20480 after twelve passes.
  ASSERT_EQ(PlatHandleSize(h), 5u << 12);
  // Each copy starts at a multiple of 5, so the pattern runs on unbroken: byte 7 must be 'c'. A
  // copy read from memory already given up would break it.
  for (uint32_t i = 0; i < PlatHandleSize(h); ++i) ASSERT_EQ(h->data[i], "abcde"[i % 5]) << i;

  // Sums beyond 32 bits are refused before anything is allocated.
  EXPECT_EQ(PlatAppendBytes(h, h->data, size_t{0xFFFFFFFFu}), kPlatErrNoMemory);
  // In 32 bits 20480 + 4294967295 would wrap to 20479, which looks like a harmless shrink, so the
  // sum has to be checked before it is narrowed.
  EXPECT_EQ(PlatHandleSize(h), 5u << 12);
  // Cut to 32 bits this size would be 0, which is a valid request, so a null result proves the
  // full size was examined.
  EXPECT_EQ(PlatAllocHandle(size_t{1} << 32), nullptr);
  EXPECT_EQ(PlatResizeHandle(h, size_t{1} << 33), kPlatErrNoMemory);
  EXPECT_EQ(PlatFreeHandle(h), kPlatErrNone);
}

TEST(PlatMemory, CloneCopiesData) {
  PlatHandle h = PlatAllocHandle(5);
  ASSERT_NE(h, nullptr);
  std::memcpy(h->data, "hello", 5);
  PlatHandle c = PlatCloneHandle(h);
  ASSERT_NE(c, nullptr);
  // The clone owns its own bytes, which is why both handles are freed separately below.
  EXPECT_NE(c->data, h->data);
  EXPECT_EQ(PlatHandleSize(c), 5u);
  EXPECT_EQ(std::memcmp(c->data, "hello", 5), 0);
  EXPECT_EQ(PlatFreeHandle(c), kPlatErrNone);
  EXPECT_EQ(PlatFreeHandle(h), kPlatErrNone);
}

// Pins down where records are placed: newest block first, then the lowest free index within it.
// The test depends on there being no free record in older blocks once the first loop ends.
TEST(PlatMemory, RecordsFillABlockThenANewBlockAndAreReused) {
  // Fill every free record that exists now, so the next one starts a new block.
  std::vector<PlatHandle> live;
  PlatHandleBlock* const headBefore = gPlatHandleBlocks;
  for (;;) {
    PlatHandle h = PlatAllocHandle(1);
    ASSERT_NE(h, nullptr);
    live.push_back(h);
    // A changed list head means the last allocation found no free record and had to open a block.
    if (gPlatHandleBlocks != headBefore) break;
  }
  PlatHandleBlock* fresh = gPlatHandleBlocks;
  // Only one record is in use at this point, so count is the capacity of the block and not the
  // number in use.
  EXPECT_EQ(fresh->count, kPlatHandleBlockRecords);
  EXPECT_EQ(fresh->next, headBefore);
  EXPECT_EQ(live.back(), &fresh->records[0]);
  EXPECT_EQ(live.back()->block, fresh);
  // Starts at 1 because the allocation that opened the block already took record 0.
  for (uint32_t i = 1; i < kPlatHandleBlockRecords; ++i) {
    PlatHandle h = PlatAllocHandle(1);
    ASSERT_EQ(h, &fresh->records[i]);
    live.push_back(h);
  }
  // A freed record is handed out again, first free in block order.
  PlatHandle middle = &fresh->records[17];
  ASSERT_EQ(PlatFreeHandle(middle), kPlatErrNone);
  // Freeing clears the data but keeps the guard and the block link, which the record needs when it
  // is handed out again.
  EXPECT_EQ(middle->data, nullptr);
  EXPECT_EQ(middle->guard, kPlatHandleGuard);
  EXPECT_EQ(middle->block, fresh);
  PlatHandle again = PlatAllocHandle(8);
  // It was the only free record, so the same pointer returns. The vector still holds that pointer,
  // so it is not pushed a second time.
  EXPECT_EQ(again, middle);

  // 256 records used in the fresh block: the next allocation opens another.
  PlatHandle extra = PlatAllocHandle(1);
  ASSERT_NE(extra, nullptr);
  EXPECT_EQ(extra->block, gPlatHandleBlocks);
  EXPECT_NE(gPlatHandleBlocks, fresh);
  live.push_back(extra);
  // Newest block first: the next free record now comes from the newest block.
  ASSERT_EQ(PlatFreeHandle(&fresh->records[3]), kPlatErrNone);
  PlatHandle newest = PlatAllocHandle(1);
  // Record 0 of the newest block belongs to extra, so record 1 is next, although record 3 of the
  // older block is free too.
  EXPECT_EQ(newest, &gPlatHandleBlocks->records[1]);
  live.push_back(newest);
  // This record is already free, so it has to leave the list or the loop below would free it
  // twice.
  live.erase(std::find(live.begin(), live.end(), &fresh->records[3]));
  for (PlatHandle h : live) EXPECT_EQ(PlatFreeHandle(h), kPlatErrNone);
}

// One bad record anywhere blocks allocation and the freeing of intact handles, and repairing it
// brings both back.
TEST(PlatMemory, DamagedRecordStopsAllocationAndFreeing) {
  struct Damage {
    const char* name;
    void (*apply)(PlatMasterPointer&);
    void (*repair)(PlatMasterPointer&);
  };
  // Static because the lambdas are stored as plain function pointers and so cannot capture a
  // local.
  static uint8_t* saved = nullptr;
  const Damage cases[] = {
      {"guard overwritten", [](PlatMasterPointer& r) { r.guard = 0x12345678; },
       [](PlatMasterPointer& r) { r.guard = kPlatHandleGuard; }},
      {"in-use record without data",
       [](PlatMasterPointer& r) { saved = r.data; r.data = nullptr; },
       [](PlatMasterPointer& r) { r.data = saved; }},
  };
  for (const Damage& d : cases) {
    SCOPED_TRACE(d.name);
    PlatHandle victim = PlatAllocHandle(4);
    PlatHandle other = PlatAllocHandle(4);
    ASSERT_NE(victim, nullptr);
    ASSERT_NE(other, nullptr);
    d.apply(*victim);
    EXPECT_EQ(PlatCheckHandles(nullptr), kPlatErrSystem);
    EXPECT_EQ(PlatAllocHandle(4), nullptr);
    // The handle passed in is intact; the refusal comes from the damage in the other record.
    EXPECT_EQ(PlatFreeHandle(other), kPlatErrSystem);
    EXPECT_NE(other->data, nullptr) << "a refused free changes nothing";
    EXPECT_TRUE(other->inUse);
    // Has to come before the frees, which would otherwise be refused and leave the damage for
    // later tests.
    d.repair(*victim);
    EXPECT_EQ(PlatCheckHandles(other), kPlatErrNone);
    EXPECT_EQ(PlatFreeHandle(other), kPlatErrNone);
    EXPECT_EQ(PlatFreeHandle(victim), kPlatErrNone);
  }
}

TEST(PlatMemory, MoveBytesHandlesOverlapBothWays) {
  struct Case {
    size_t to, from, count;
  };
  // Destination after the source, before it, equal to it, and a count of 0. With {2, 0, 10} a
  // plain ascending byte copy would overwrite bytes before reading them.
  const Case cases[] = {{2, 0, 10}, {0, 2, 10}, {5, 5, 4}, {3, 1, 0}};
  for (const Case& c : cases) {
    std::vector<uint8_t> buf(16), want(16);
    // The values 1 to 16 are all different, so a misplaced byte shows up.
    std::iota(buf.begin(), buf.end(), uint8_t{1});
    want = buf;
    std::memmove(want.data() + c.to, want.data() + c.from, c.count);
    PlatMoveBytes(buf.data() + c.to, buf.data() + c.from, c.count);
    EXPECT_EQ(buf, want) << c.to << "<-" << c.from;
    // The first call changed the buffer, so it is refilled; want still holds the right answer for
    // the second function.
    std::iota(buf.begin(), buf.end(), uint8_t{1});
    PlatCopyBytes(buf.data() + c.to, buf.data() + c.from, c.count);
    EXPECT_EQ(buf, want);
  }
}

TEST(PlatMemory, FillAndZeroCoverUnalignedRanges) {
  // Starts 0 to 4 cover the alignments. The furthest range ends at 4 + 21 = 25 of 32 bytes,
  // leaving untouched bytes behind it to check.
  for (size_t start = 0; start < 5; ++start) {
    for (size_t count : {size_t{0}, size_t{1}, size_t{3}, size_t{9}, size_t{21}}) {
      std::vector<uint8_t> buf(32, 0x11);
      PlatFillBytes(buf.data() + start, 0xA5, count);
      for (size_t i = 0; i < buf.size(); ++i) {
        const bool inside = i >= start && i < start + count;
        ASSERT_EQ(buf[i], inside ? 0xA5 : 0x11) << start << "+" << count << " at " << i;
      }
      EXPECT_EQ(PlatZeroBytes(buf.data() + start, count), kPlatErrNone);
      for (size_t i = start; i < start + count; ++i) ASSERT_EQ(buf[i], 0);
    }
  }
  // Pointers follow the same rule as handles: size 0 still gives something non-null that can be
  // freed.
  void* p = PlatAllocPointer(0);
  EXPECT_NE(p, nullptr);
  PlatFreePointer(p);
}

}  // namespace
