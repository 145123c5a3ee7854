/*
 * Checks the global lock, the atomic operations on raw memory, the linked queue and the table of
 * threads. The thread tests start WorkerProc, which loops until a stop is requested, and read its
 * progress through the atomics in Worker. Their fixture starts the runtime before each test and
 * shuts it down afterwards, because thread records exist only in between. Thread ids combine a
 * table slot with a generation, so an old id stops working when its slot is reused.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/runtime/plat_runtime.h"
#include "platform/threads/plat_threads.h"

namespace {

// Two enters need two leaves, so after the first leave the lock is still held.
TEST(PlatThreads, GlobalLockNests) {
  EXPECT_FALSE(PlatGlobalLockHeld());
  PlatEnterGlobalLock(nullptr);
  PlatEnterGlobalLock(nullptr);
  EXPECT_TRUE(PlatGlobalLockHeld());
  PlatLeaveGlobalLock(nullptr);
  EXPECT_TRUE(PlatGlobalLockHeld());
  PlatLeaveGlobalLock(nullptr);
  EXPECT_FALSE(PlatGlobalLockHeld());
  // A leave without an enter is ignored rather than breaking the mutex.
  PlatLeaveGlobalLock(nullptr);
  std::thread other([] {
    PlatLockThreads();
    PlatUnlockThreads();
  });
  // The test would hang here if the other thread could not take its lock.
  other.join();
}

// Offsets 1 and 2 are not multiples of 4, so they cover the unaligned path. The highest offset, 4,
// still leaves four bytes inside the array.
TEST(PlatThreads, AtomicsAlignedAndUnaligned) {
  alignas(8) uint8_t bytes[12] = {};
  for (size_t offset : {size_t{0}, size_t{1}, size_t{2}, size_t{4}}) {
    SCOPED_TRACE(offset);
    void* at = bytes + offset;
    std::memset(bytes, 0, sizeof bytes);
    // Returns the value before the addition: 0, then 5, then 5 - 7 = -2. Adding 0 therefore serves
    // as a read.
    EXPECT_EQ(PlatAddAtomic(at, 5), 0);
    EXPECT_EQ(PlatAddAtomic(at, -7), 5);
    EXPECT_EQ(PlatAddAtomic(at, 0), -2);
    std::memset(bytes, 0, sizeof bytes);
    // Set and clear both return the bit's earlier state, so the first set gives false and a repeat
    // gives true.
    EXPECT_FALSE(PlatSetBitAtomic(at, 3));
    uint32_t value;
    // Copied with memcpy because the address may not be aligned for a uint32_t.
    std::memcpy(&value, at, 4);
    EXPECT_EQ(value, 8u);
    EXPECT_TRUE(PlatSetBitAtomic(at, 3));
    EXPECT_TRUE(PlatBitIsSet(at, 3));
    EXPECT_FALSE(PlatBitIsSet(at, 4));
    EXPECT_FALSE(PlatSetBitAtomic(at, 31));
    EXPECT_TRUE(PlatClearBitAtomic(at, 3));
    EXPECT_FALSE(PlatClearBitAtomic(at, 3));
    std::memcpy(&value, at, 4);
    // Bit 3 was cleared and bit 31 must have survived it.
    EXPECT_EQ(value, 0x80000000u);
  }
}

TEST(PlatThreads, AtomicAddsFromManyThreadsSumExactly) {
  alignas(8) uint8_t bytes[12] = {};
  constexpr int kThreads = 4, kAdds = 20000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&bytes] {
      for (int i = 0; i < kAdds; ++i) {
        PlatAddAtomic(bytes, 1);
        // Bytes 5 to 8 are unaligned, cross an 8-byte boundary and do not overlap the first
        // counter.
        PlatAddAtomic(bytes + 5, 2);
      }
    });
  }
  for (auto& t : threads) t.join();
  int32_t aligned, unaligned;
  std::memcpy(&aligned, bytes, 4);
  std::memcpy(&unaligned, bytes + 5, 4);
  // Four threads of 20000 adds give 80000, and 160000 for the counter that grows by 2. A single
  // lost update would lower the sum.
  EXPECT_EQ(aligned, kThreads * kAdds);
  EXPECT_EQ(unaligned, 2 * kThreads * kAdds);
}

// The link has to stay the first member, since the test casts a link pointer back to its Item.
struct Item {
  PlatQueueLink link;
  int value;
};

// Removes an item from each position, then appends another and drains the queue to check the
// order. If removing the tail left the old pointer behind, item 4 would be hung on the removed
// item and never come out.
TEST(PlatThreads, QueueRemoveKeepsHeadTailAndCount) {
  struct Case {
    const char* name;
    int remove;  // index into items, or -1 for an item not in the queue
    std::vector<int> rest;
  };
  const Case cases[] = {
      {"head", 0, {2, 3}}, {"middle", 1, {1, 3}}, {"tail", 2, {1, 2}}, {"not a member", -1, {1, 2, 3}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlatQueue queue;
    ASSERT_EQ(PlatCreateQueue(&queue), kPlatErrNone);
    Item items[3] = {{{}, 1}, {{}, 2}, {{}, 3}};
    Item outsider = {{}, 9};
    for (Item& item : items) PlatQueueAppend(&queue, &item.link);
    // Appending records the owning queue in the link, and popping clears it again.
    EXPECT_EQ(items[0].link.queue, &queue);
    Item* target = c.remove >= 0 ? &items[c.remove] : &outsider;
    PlatQueueLink* removed = PlatQueueRemove(&queue, &target->link);
    // An item that was never appended gives null and leaves the queue as it was.
    EXPECT_EQ(removed, c.remove >= 0 ? &target->link : nullptr);
    EXPECT_EQ(queue.count, c.rest.size());
    // The tail must be right: an append lands after the last remaining item.
    Item extra = {{}, 4};
    PlatQueueAppend(&queue, &extra.link);
    std::vector<int> order;
    while (PlatQueueLink* link = PlatQueuePopFirst(&queue)) {
      EXPECT_EQ(link->next, nullptr);
      EXPECT_EQ(link->queue, nullptr);
      order.push_back(reinterpret_cast<Item*>(link)->value);
    }
    std::vector<int> want = c.rest;
    want.push_back(4);
    EXPECT_EQ(order, want);
    // Popping the last item must reset both ends, or the next append would follow a stale tail.
    EXPECT_EQ(queue.head, nullptr);
    EXPECT_EQ(queue.tail, nullptr);
    EXPECT_EQ(PlatQueuePopFirst(&queue), nullptr);
    PlatDestroyQueue(&queue);
    EXPECT_EQ(queue.mutex, nullptr);
  }
}

// Shared between the worker thread and the test thread, hence the atomics.
struct Worker {
  std::atomic<bool> running{false};
  std::atomic<bool> stillRunningAtTerminate{false};
  std::atomic<int> terminated{0};
};

void WorkerProc(PlatThread* self, void* argument) {
  auto* w = static_cast<Worker*>(argument);
  w->running = true;
  while (!PlatThreadStopRequested(self)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Set only after the loop has ended, so a false value read after disposal shows that the thread
  // was waited for.
  w->running = false;
}

// Samples running at the moment of the callback, to show that it comes before the stop request
// takes effect.
void WorkerTerminate(PlatThread*, void* argument) {
  auto* w = static_cast<Worker*>(argument);
  w->stillRunningAtTerminate = w->running.load();
  w->terminated.fetch_add(1);
}

class PlatThreadTable : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(PlatInitRuntime(), kPlatErrNone); }
  // One test shuts the runtime down itself, so a second shutdown has to be harmless.
  void TearDown() override { PlatShutdownRuntime(); }
};

TEST_F(PlatThreadTable, MainThreadHasIdOne) {
  PlatThread* main = PlatCurrentThread();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(PlatMakeThreadId(main), kPlatMainThreadId);
  EXPECT_EQ(PlatFindThread(kPlatMainThreadId), main);
  // The main thread was not created by PlatStartThread and has no handle, which is why suspending
  // and resuming it fail below.
  EXPECT_EQ(main->handle, nullptr);
  EXPECT_FALSE(PlatThreadStopRequested(main));
  EXPECT_EQ(PlatSuspendThread(main->handle), kPlatErrSystem);
  EXPECT_EQ(PlatResumeThread(main->handle), kPlatErrSystem);
}

// Disposal runs in a fixed order: the terminate callback while the worker still runs, then the
// stop request, then the join.
TEST_F(PlatThreadTable, DisposeCallsBackThenStopsAndJoins) {
  Worker w;
  PlatThreadId id = 0;
  ASSERT_EQ(PlatStartThread(WorkerProc, &w, WorkerTerminate, &w, &id), kPlatErrNone);
  ASSERT_NE(id, 0u);
  PlatThread* record = PlatFindThread(id);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(PlatMakeThreadId(record), id);
  while (!w.running) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Called only once the worker has reported itself running; otherwise the callback might sample
  // false.
  EXPECT_EQ(PlatDisposeThread(id), kPlatErrNone);
  EXPECT_EQ(w.terminated.load(), 1);
  EXPECT_TRUE(w.stillRunningAtTerminate.load());
  EXPECT_FALSE(w.running.load()) << "joined: the thread has finished";
  // The first disposal retired the id, so a second one is refused and the callback does not run
  // again.
  EXPECT_EQ(PlatDisposeThread(id), kPlatErrBadRef);
}

TEST_F(PlatThreadTable, StaleAndForgedIdsFindNothing) {
  Worker first, second;
  PlatThreadId oldId = 0, newId = 0;
  ASSERT_EQ(PlatStartThread(WorkerProc, &first, nullptr, nullptr, &oldId), kPlatErrNone);
  ASSERT_EQ(PlatDisposeThread(oldId), kPlatErrNone);
  // The slot is reused with a new generation.
  ASSERT_EQ(PlatStartThread(WorkerProc, &second, nullptr, nullptr, &newId), kPlatErrNone);
  // The upper 16 bits are the slot, equal here because it was reused; the lower 16 are the
  // generation, which must differ.
  EXPECT_EQ(newId >> 16, oldId >> 16);
  EXPECT_NE(newId, oldId);
  // In turn: an outdated generation, zero, a slot far out of range, a generation not yet given
  // out, the neighbouring slot, and the main thread's slot with a wrong generation.
  const PlatThreadId ids[] = {oldId, 0, 0xFFFF0000u | (newId & 0xFFFF), newId + 1,
                              (newId & 0xFFFF0000u) + 0x10000u, kPlatMainThreadId + 1};
  for (PlatThreadId id : ids) {
    EXPECT_EQ(PlatFindThread(id), nullptr) << std::hex << id;
    EXPECT_EQ(PlatDisposeThread(id), kPlatErrBadRef) << std::hex << id;
  }
  EXPECT_NE(PlatFindThread(newId), nullptr);
  // Shutdown stops and joins what is still running.
  PlatShutdownRuntime();
  // The worker writes to this local object, so shutdown has to join it before the test returns.
  EXPECT_FALSE(second.running.load());
  EXPECT_EQ(PlatFindThread(newId), nullptr);
}

// A new record already has a valid id, but no handle until a thread is started in it.
TEST_F(PlatThreadTable, SpareRecordsAreFreeAndFindable) {
  PlatThread* spare = PlatNewThreadRecord();
  ASSERT_NE(spare, nullptr);
  EXPECT_EQ(PlatFindThread(PlatMakeThreadId(spare)), spare);
  EXPECT_EQ(spare->handle, nullptr);
}

}  // namespace
