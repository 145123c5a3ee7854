// The thread table: records in queues, named by ids of slot and generation.
// Threads are stopped by request and joined, never killed.
#include <atomic>
#include <iterator>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/runtime/plat_runtime.h"
#include "platform/threads/plat_threads.h"

// The stop flag is atomic because the running thread reads it without a lock while another thread
// sets it.
struct PlatThreadControl {
  std::thread thread;
  std::atomic<bool> stop{false};
};

namespace {

// The slot outlives each use of its record. Raising the generation makes ids handed out earlier
// stale, even when the same record is started again.
struct Slot {
  PlatThread* record;
  uint16_t generation;
};

// Bits of gThreadState, by index.
constexpr int kMainMadeBit = 0;  // the main thread's record is set up
constexpr int kStartedBit = 1;   // the thread layer is started

uint32_t gThreadState = 0;
PlatThread gMainRecord;  // never freed: it is not from the heap
std::vector<Slot> gSlots;
PlatQueue gFreeQueue;
PlatQueue gMainQueue;     // in use: the main thread
PlatQueue gRunningQueue;  // in use: threads started through the table
// Set by ThreadEntry, and by PlatInitThreads for the thread that calls it. In other threads it
// stays null.
thread_local PlatThread* tCurrent = nullptr;

// Slot 3 with generation 2 gives 0x00030002. The main record, slot 0 with generation 1, gives 1,
// which is kPlatMainThreadId.
PlatThreadId IdOf(uint32_t slot, uint16_t generation) {
  return static_cast<PlatThreadId>(slot << 16 | generation);
}

// The cast holds only while link is the first member of PlatThread.
PlatThread* RecordOf(PlatQueueLink* link) { return reinterpret_cast<PlatThread*>(link); }

// Kills the record's id under the table lock so that no one else finds it and
// takes it out of its queue; the thread, if any, is then stopped outside the
// lock, since it may want the lock itself.
PlatThreadControl* RetireRecord(PlatThread* record) {
  // The generation has 16 bits and wraps to 0 after 65535.
  if (record->slot < gSlots.size()) ++gSlots[record->slot].generation;
  if (record->link.queue != nullptr) PlatQueueRemove(record->link.queue, &record->link);
  return record->handle;
}

// Must run without the table lock, as the join waits for a thread that may itself be waiting for
// that lock. The terminate callback runs first, while the thread may still be working and before
// its stop flag is set.
void StopAndJoin(PlatThread* record, PlatThreadControl* control) {
  if (record->terminate != nullptr) record->terminate(record, record->terminateArgument);
  if (control != nullptr) {
    control->stop.store(true);
    if (control->thread.joinable()) control->thread.join();
    // The thread is gone; only now may its record lose the control it reads.
    record->handle = nullptr;
    delete control;
  }
}

// Keeps the slot number, so PlatStartThread can build a new id from the slot's current generation.
void FreeRecord(PlatThread* record) {
  record->id = 0;
  record->terminate = nullptr;
  record->terminateArgument = nullptr;
  // The main record is a static object, and PlatShutdownThreads deletes whatever is in the free
  // queue, so it must never get in there.
  if (record != &gMainRecord) PlatQueueAppend(&gFreeQueue, &record->link);
}

void ThreadEntry(PlatThread* record, PlatThreadProc proc, void* argument) {
  tCurrent = record;
  proc(record, argument);
}

}  // namespace

bool PlatThreadsStarted() { return PlatBitIsSet(&gThreadState, kStartedBit); }

PlatError PlatInitThreads(uint32_t spareRecords, uint32_t /*unused*/) {
  if (!PlatSetBitAtomic(&gThreadState, kMainMadeBit)) gMainRecord = PlatThread{};
  if (!PlatThreadsStarted()) {
    PlatQueue* queues[] = {&gFreeQueue, &gMainQueue, &gRunningQueue};
    for (size_t i = 0; i < std::size(queues); ++i) {
      const PlatError error = PlatCreateQueue(queues[i]);
      if (error != kPlatErrNone) {
        // Undoes only the queues made so far: if the third fails, the first two are destroyed.
        for (size_t j = 0; j < i; ++j) PlatDestroyQueue(queues[j]);
        return error;
      }
    }
    PlatLockThreads();
    try {
      // Slot 0 starts at generation 1 because generation 0 would give the id 0, which stands for
      // no thread.
      gSlots.assign(1, Slot{&gMainRecord, 1});
    } catch (const std::bad_alloc&) {
      PlatUnlockThreads();
      for (PlatQueue* queue : queues) PlatDestroyQueue(queue);
      return kPlatErrNoMemory;
    }
    gMainRecord = PlatThread{};
    gMainRecord.id = kPlatMainThreadId;
    gMainRecord.slot = 0;
    PlatQueueAppend(&gMainQueue, &gMainRecord.link);
    tCurrent = &gMainRecord;
    PlatUnlockThreads();
    PlatAddExitTask(PlatShutdownThreads);
    // Set before the spare records are made, since PlatNewThreadRecord returns null until the
    // table counts as started.
    PlatSetBitAtomic(&gThreadState, kStartedBit);
  }
  // Running out of records here is not an error: PlatStartThread makes one when the free queue is
  // empty.
  for (uint32_t i = 0; i < spareRecords; ++i) {
    if (PlatNewThreadRecord() == nullptr) break;
  }
  return kPlatErrNone;
}

PlatThread* PlatNewThreadRecord() {
  if (!PlatThreadsStarted()) return nullptr;
  auto* record = new (std::nothrow) PlatThread{};
  if (record == nullptr) return nullptr;
  PlatLockThreads();
  const size_t slot = gSlots.size();
  // The slot must fit the upper 16 bits of an id, so the table holds at most 65536 slots, the main
  // thread's included.
  bool made = slot <= 0xFFFF;
  if (made) {
    try {
      gSlots.push_back(Slot{record, 0});
    } catch (const std::bad_alloc&) {
      made = false;
    }
  }
  if (made) {
    record->slot = static_cast<uint16_t>(slot);
    record->id = IdOf(static_cast<uint32_t>(slot), 0);
    PlatQueueAppend(&gFreeQueue, &record->link);
  }
  PlatUnlockThreads();
  if (!made) {
    delete record;
    return nullptr;
  }
  return record;
}

PlatThread* PlatFindThread(PlatThreadId id) {
  PlatThread* found = nullptr;
  PlatLockThreads();
  const uint32_t slot = id >> 16;
  // The id's slot is checked against the table, so a forged id finds nothing.
  if (id != 0 && slot < gSlots.size()) {
    const Slot& entry = gSlots[slot];
    // An id with generation 2 no longer matches once RetireRecord has raised the slot to 3.
    // Comparing the record's own id also hides a freed record, whose id is 0.
    if (entry.record != nullptr && entry.generation == (id & 0xFFFF) && entry.record->id == id) {
      found = entry.record;
    }
  }
  PlatUnlockThreads();
  return found;
}

PlatThreadId PlatMakeThreadId(const PlatThread* thread) { return thread ? thread->id : 0; }

PlatThread* PlatCurrentThread() { return tCurrent; }

// Lookup and retirement happen under one hold of the recursive lock, so when two threads dispose
// the same id, one does the work and the other gets kPlatErrBadRef. The lock is dropped for the
// join and taken again to put the record back.
PlatError PlatDisposeThread(PlatThreadId id) {
  PlatLockThreads();
  PlatThread* record = PlatFindThread(id);
  if (record == nullptr) {
    PlatUnlockThreads();
    return kPlatErrBadRef;
  }
  // A thread cannot join itself.
  if (record->handle != nullptr && record->handle->thread.get_id() == std::this_thread::get_id()) {
    PlatUnlockThreads();
    return kPlatErrFailed;
  }
  PlatThreadControl* control = RetireRecord(record);
  PlatUnlockThreads();
  StopAndJoin(record, control);
  PlatLockThreads();
  FreeRecord(record);
  PlatUnlockThreads();
  return kPlatErrNone;
}

PlatError PlatStartThread(PlatThreadProc proc, void* argument, PlatThreadTerminate terminate,
                          void* terminateArgument, PlatThreadId* outId) {
  if (outId != nullptr) *outId = 0;
  if (proc == nullptr || !PlatThreadsStarted()) return kPlatErrFailed;
  PlatQueueLink* link = PlatQueuePopFirst(&gFreeQueue);
  if (link == nullptr) {
    if (PlatNewThreadRecord() == nullptr) return kPlatErrNoMemory;
    // Pops from the queue instead of using the new record directly, since another thread may have
    // taken that one meanwhile. Whichever record comes out will do.
    link = PlatQueuePopFirst(&gFreeQueue);
    if (link == nullptr) return kPlatErrNoMemory;
  }
  PlatThread* record = RecordOf(link);
  auto* control = new (std::nothrow) PlatThreadControl;
  if (control == nullptr) {
    PlatQueueAppend(&gFreeQueue, link);
    return kPlatErrNoMemory;
  }
  // Held until the thread object is stored. PlatDisposeThread takes the same lock, so it cannot
  // find a record whose control has no thread in it yet.
  PlatLockThreads();
  record->terminate = terminate;
  record->terminateArgument = terminateArgument;
  record->id = IdOf(record->slot, gSlots[record->slot].generation);
  record->handle = control;
  PlatQueueAppend(&gRunningQueue, &record->link);
  try {
    control->thread = std::thread(ThreadEntry, record, proc, argument);
  } catch (const std::system_error&) {
    // The id was never handed out, so the generation can stay as it is and the record simply
    // returns to the free queue.
    PlatQueueRemove(&gRunningQueue, &record->link);
    record->handle = nullptr;
    FreeRecord(record);
    PlatUnlockThreads();
    delete control;
    return kPlatErrNoMemory;
  }
  // Copied under the lock: once it is released, another thread may dispose the record and set its
  // id to 0.
  const PlatThreadId id = record->id;
  PlatUnlockThreads();
  if (outId != nullptr) *outId = id;
  return kPlatErrNone;
}

bool PlatThreadStopRequested(const PlatThread* self) {
  return self != nullptr && self->handle != nullptr && self->handle->stop.load();
}

// Clearing the started bit first makes a second call return at once and stops PlatStartThread from
// accepting new work. Running threads are joined before the main record is retired, and the
// records are deleted only after both queues are empty.
void PlatShutdownThreads() {
  if (!PlatClearBitAtomic(&gThreadState, kStartedBit)) return;
  for (PlatQueue* queue : {&gRunningQueue, &gMainQueue}) {
    for (;;) {
      PlatLockThreads();
      // Starts from the head each round because RetireRecord unlinks it and the lock is released
      // during the join, when the queue may change.
      PlatQueueLink* link = queue->head;
      PlatThreadControl* control = link ? RetireRecord(RecordOf(link)) : nullptr;
      PlatUnlockThreads();
      if (link == nullptr) break;
      StopAndJoin(RecordOf(link), control);
      PlatLockThreads();
      FreeRecord(RecordOf(link));
      PlatUnlockThreads();
    }
  }
  PlatLockThreads();
  while (PlatQueueLink* link = PlatQueuePopFirst(&gFreeQueue)) {
    PlatThread* record = RecordOf(link);
    if (record->slot < gSlots.size()) gSlots[record->slot].record = nullptr;
    delete record;
  }
  gSlots.clear();
  gSlots.shrink_to_fit();
  PlatUnlockThreads();
  PlatDestroyQueue(&gFreeQueue);
  PlatDestroyQueue(&gMainQueue);
  PlatDestroyQueue(&gRunningQueue);
}

PlatError PlatSuspendThread(PlatThreadControl* /*handle*/) { return kPlatErrSystem; }

PlatError PlatResumeThread(PlatThreadControl* /*handle*/) { return kPlatErrSystem; }
