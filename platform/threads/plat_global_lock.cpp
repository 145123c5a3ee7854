// The global lock and the atomics, which fall back to it for unaligned values.
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "platform/threads/plat_threads.h"

namespace {

std::recursive_mutex gPlatGlobalLock;
// Counts entries of all threads together, nested ones included, while tThreadDepth counts those of
// the calling thread alone. Two nested entries by one thread give 2 in both.
std::atomic<int32_t> gGlobalDepth{0};
std::atomic<bool> gGlobalLockReady{false};
thread_local int32_t tThreadDepth = 0;

bool Aligned(const void* address) { return reinterpret_cast<uintptr_t>(address) % 4 == 0; }

// Takes the bit number modulo 32, which keeps the shift defined: bit 33 gives the mask 2, as bit 1
// does.
uint32_t BitMask(int bit) { return 1u << (static_cast<unsigned>(bit) & 31u); }

// Copies the bytes because the address may be unaligned, where reading through a uint32_t pointer
// would be undefined.
uint32_t ReadPlain(const void* address) {
  uint32_t value;
  std::memcpy(&value, address, sizeof value);
  return value;
}

void WritePlain(void* address, uint32_t value) { std::memcpy(address, &value, sizeof value); }

}  // namespace

void PlatEnterGlobalLock(PlatLockToken /*token*/) {
  gPlatGlobalLock.lock();
  ++tThreadDepth;
  gGlobalDepth.fetch_add(1, std::memory_order_relaxed);
}

void PlatLeaveGlobalLock(PlatLockToken /*token*/) {
  // Leaving a lock this thread does not hold would corrupt the mutex.
  if (tThreadDepth == 0) return;
  --tThreadDepth;
  // PlatResetGlobalLock may have zeroed the count while the lock was still held. Subtracting
  // regardless would give -1, and PlatGlobalLockHeld would then report a held lock.
  if (gGlobalDepth.load(std::memory_order_relaxed) > 0) gGlobalDepth.fetch_sub(1, std::memory_order_relaxed);
  gPlatGlobalLock.unlock();
}

void PlatLockThreads() { PlatEnterGlobalLock(nullptr); }

void PlatUnlockThreads() { PlatLeaveGlobalLock(nullptr); }

// True while some thread is inside the lock, which need not be the caller.
bool PlatGlobalLockHeld() { return gGlobalDepth.load(std::memory_order_relaxed) != 0; }

void PlatResetGlobalLock() { gGlobalDepth.store(0, std::memory_order_relaxed); }

void PlatReleaseGlobalLockOfThisThread() {
  while (tThreadDepth > 0) PlatLeaveGlobalLock(nullptr);
}

void PlatSetGlobalLockReady(bool ready) { gGlobalLockReady.store(ready); }

bool PlatGlobalLockReady() { return gGlobalLockReady.load(); }

int32_t PlatAddAtomic(void* address, int32_t delta) {
  if (Aligned(address)) {
    return std::atomic_ref<int32_t>(*static_cast<int32_t*>(address)).fetch_add(delta);
  }
  PlatEnterGlobalLock(nullptr);
  const uint32_t old = ReadPlain(address);
  // Adds as unsigned, so an overflow wraps instead of being undefined.
  WritePlain(address, old + static_cast<uint32_t>(delta));
  PlatLeaveGlobalLock(nullptr);
  return static_cast<int32_t>(old);
}

bool PlatSetBitAtomic(void* address, int bit) {
  const uint32_t mask = BitMask(bit);
  if (Aligned(address)) {
    return (std::atomic_ref<uint32_t>(*static_cast<uint32_t*>(address)).fetch_or(mask) & mask) != 0;
  }
  if ((ReadPlain(address) & mask) != 0) return true;
  PlatEnterGlobalLock(nullptr);
  // Reads again under the lock: writing back the value from the first read could undo a change
  // made in between.
  const uint32_t old = ReadPlain(address);
  WritePlain(address, old | mask);
  PlatLeaveGlobalLock(nullptr);
  return (old & mask) != 0;
}

bool PlatClearBitAtomic(void* address, int bit) {
  const uint32_t mask = BitMask(bit);
  if (Aligned(address)) {
    // fetch_and returns the word as it was, so of several threads clearing the same set bit just
    // one gets true. PlatShutdownThreads uses this to run its work once.
    return (std::atomic_ref<uint32_t>(*static_cast<uint32_t*>(address)).fetch_and(~mask) & mask) != 0;
  }
  if ((ReadPlain(address) & mask) == 0) return false;
  PlatEnterGlobalLock(nullptr);
  const uint32_t old = ReadPlain(address);
  WritePlain(address, old & ~mask);
  PlatLeaveGlobalLock(nullptr);
  return (old & mask) != 0;
}

bool PlatBitIsSet(const void* address, int bit) { return (ReadPlain(address) & BitMask(bit)) != 0; }
