#pragma once
// Concurrency of the platform library: the one process-wide recursive lock,
// atomic add and bit operations, mutex-guarded intrusive queues, and the thread
// table that names threads by ids of slot and generation.
#include <cstdint>

#include "platform/runtime/plat_error.h"

// The global lock. The token documents the caller and has no effect.
using PlatLockToken = const void*;
void PlatEnterGlobalLock(PlatLockToken token);
void PlatLeaveGlobalLock(PlatLockToken token);
void PlatLockThreads();
void PlatUnlockThreads();
bool PlatGlobalLockHeld();
// Sets the depth to zero without leaving the lock (the exit run leaves it first).
void PlatResetGlobalLock();
// Leaves the global lock as often as the calling thread holds it.
void PlatReleaseGlobalLockOfThisThread();
// Start-up marks the lock ready and the exit run marks it gone; the lock itself
// lives as long as the process, so a late exit run never touches a deleted lock.
void PlatSetGlobalLockReady(bool ready);
bool PlatGlobalLockReady();

// Atomics on 32-bit values. An address that is not a multiple of 4 is handled
// under the global lock instead.
int32_t PlatAddAtomic(void* address, int32_t delta);  // returns the old value
bool PlatSetBitAtomic(void* address, int bit);        // returns whether it was set
bool PlatClearBitAtomic(void* address, int bit);      // returns whether it was set
bool PlatBitIsSet(const void* address, int bit);      // a plain read

// An intrusive queue. Every item starts with a PlatQueueLink.
struct PlatQueue;
struct PlatQueueLink {
  PlatQueueLink* next;
  PlatQueue* queue;
};
struct PlatQueue {
  PlatQueueLink* head;
  PlatQueueLink* tail;
  uint32_t count;
  void* mutex;  // a std::mutex made by PlatCreateQueue
};

PlatError PlatCreateQueue(PlatQueue* queue);
void PlatDestroyQueue(PlatQueue* queue);
void PlatQueueAppend(PlatQueue* queue, PlatQueueLink* item);
PlatQueueLink* PlatQueuePopFirst(PlatQueue* queue);
// Unlinks the item wherever it is; null when it is not in this queue.
PlatQueueLink* PlatQueueRemove(PlatQueue* queue, PlatQueueLink* item);

// The thread table.
using PlatThreadId = uint32_t;  // slot index << 16 | the slot's generation
struct PlatThread;
using PlatThreadTerminate = void (*)(PlatThread* thread, void* argument);
using PlatThreadProc = void (*)(PlatThread* self, void* argument);
struct PlatThreadControl;  // a started thread and its stop request

struct PlatThread {
  PlatQueueLink link;
  PlatThreadTerminate terminate;
  void* terminateArgument;
  PlatThreadId id;
  uint16_t slot;
  PlatThreadControl* handle;  // null for the main thread and for free records
};

inline constexpr PlatThreadId kPlatMainThreadId = 1;

// Starts the table once and makes count spare records; the second argument has no effect.
PlatError PlatInitThreads(uint32_t spareRecords, uint32_t unused);
void PlatShutdownThreads();
bool PlatThreadsStarted();
PlatThread* PlatNewThreadRecord();
// The record of a live id; null for an id whose slot is out of range or whose
// generation is stale.
PlatThread* PlatFindThread(PlatThreadId id);
PlatThreadId PlatMakeThreadId(const PlatThread* thread);
PlatThread* PlatCurrentThread();
// Calls the termination callback, stops the thread cooperatively and joins it,
// then frees the record and kills the id.
PlatError PlatDisposeThread(PlatThreadId id);

// Starts a thread in a free record. The procedure should return soon after
// PlatThreadStopRequested reports true.
PlatError PlatStartThread(PlatThreadProc proc, void* argument, PlatThreadTerminate terminate,
                          void* terminateArgument, PlatThreadId* outId);
bool PlatThreadStopRequested(const PlatThread* self);

// Suspending and resuming another thread has no safe form here: both fail.
PlatError PlatSuspendThread(PlatThreadControl* handle);
PlatError PlatResumeThread(PlatThreadControl* handle);
