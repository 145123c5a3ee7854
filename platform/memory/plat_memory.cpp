/*
 * Keeps relocatable heap memory behind master-pointer records that stay put, so a holder keeps one
 * address while the data moves on a resize. Records live in blocks on a global list; freeing a
 * handle releases its data and marks the record for reuse. Allocating and freeing first validate
 * the whole list and refuse to go on when a record is damaged, while resizing and appending check
 * only their own handle.
 */
#include "platform/memory/plat_memory.h"

#include <cstdlib>
#include <cstring>
#include <new>

PlatHandleBlock* gPlatHandleBlocks = nullptr;

namespace {

constexpr uint64_t kMaxHandleSize = 0xFFFFFFFFull;

// A block and its records in one allocation; the records follow the head.
PlatHandleBlock* NewHandleBlock(uint32_t count) {
  const size_t bytes = sizeof(PlatHandleBlock) + sizeof(PlatMasterPointer) * size_t{count};
  // Zeroed memory makes each record start out free, with null data.
  void* memory = std::calloc(1, bytes);
  if (memory == nullptr) return nullptr;
  auto* block = static_cast<PlatHandleBlock*>(memory);
  block->count = count;
  block->records = reinterpret_cast<PlatMasterPointer*>(block + 1);
  for (uint32_t i = 0; i < count; ++i) {
    block->records[i].guard = kPlatHandleGuard;
    block->records[i].block = block;
  }
  return block;
}

// Takes the first free record, searching the newest block first. Null means that all records are
// in use and the caller must add a block.
PlatMasterPointer* FindFreeRecord() {
  for (PlatHandleBlock* block = gPlatHandleBlocks; block != nullptr; block = block->next) {
    for (uint32_t i = 0; i < block->count; ++i) {
      if (!block->records[i].inUse) return &block->records[i];
    }
  }
  return nullptr;
}

}  // namespace

// malloc(0) may return null, which would look like running out of memory, so one byte is requested
// instead.
void* PlatAllocPointer(size_t size) { return std::malloc(size == 0 ? 1 : size); }

void PlatFreePointer(void* pointer) { std::free(pointer); }

PlatError PlatZeroBytes(void* destination, size_t count) {
  // memset needs a valid pointer even for zero bytes; the test lets callers pass null with a count
  // of 0.
  if (count != 0) std::memset(destination, 0, count);
  return kPlatErrNone;
}

void PlatFillBytes(void* destination, uint8_t value, size_t count) {
  if (count != 0) std::memset(destination, value, count);
}

void PlatMoveBytes(void* destination, const void* source, size_t count) {
  if (count != 0) std::memmove(destination, source, count);
}

void PlatCopyBytes(void* destination, const void* source, size_t count) {
  PlatMoveBytes(destination, source, count);
}

PlatError PlatCheckHandles(PlatHandle /*handle*/) {
  // The given handle's data is not probed: a probe could not change the result.
  for (PlatHandleBlock* block = gPlatHandleBlocks; block != nullptr; block = block->next) {
    for (uint32_t i = 0; i < block->count; ++i) {
      const PlatMasterPointer& record = block->records[i];
      if (record.guard != kPlatHandleGuard) return kPlatErrSystem;
      // Empty handles pass, because they are given one byte of real memory.
      if (record.inUse && record.data == nullptr) return kPlatErrSystem;
    }
  }
  return kPlatErrNone;
}

PlatHandle PlatAllocHandle(size_t size) {
  if (uint64_t{size} > kMaxHandleSize) return nullptr;
  if (PlatCheckHandles(nullptr) != kPlatErrNone) return nullptr;
  PlatMasterPointer* record = FindFreeRecord();
  if (record == nullptr) {
    PlatHandleBlock* block = NewHandleBlock(kPlatHandleBlockRecords);
    if (block == nullptr) return nullptr;
    block->next = gPlatHandleBlocks;
    // The new block stays on the list even if the data allocation below fails, and serves later
    // calls.
    gPlatHandleBlocks = block;
    record = &block->records[0];
  }
  auto* data = static_cast<uint8_t*>(std::malloc(size == 0 ? 1 : size));
  if (data == nullptr) return nullptr;
  // The record is filled in only once the data exists, so a failed allocation leaves it free.
  record->data = data;
  record->size = static_cast<uint32_t>(size);
  record->locked = 0;
  record->inUse = 1;
  return record;
}

PlatHandle PlatAllocHandleAlt(size_t size) { return PlatAllocHandle(size); }

// The copy starts unlocked, whatever the state of the original.
PlatHandle PlatCloneHandle(PlatHandle handle) {
  if (handle == nullptr || !handle->inUse) return nullptr;
  PlatHandle copy = PlatAllocHandle(handle->size);
  if (copy == nullptr) return nullptr;
  PlatMoveBytes(copy->data, handle->data, handle->size);
  return copy;
}

PlatError PlatFreeHandle(PlatHandle handle) {
  if (handle == nullptr) return kPlatErrNone;
  if (PlatCheckHandles(handle) != kPlatErrNone) return kPlatErrSystem;
  // The guard and block link are left alone, since the record must still pass validation and be
  // reused.
  std::free(handle->data);
  handle->data = nullptr;
  handle->size = 0;
  handle->locked = 0;
  handle->inUse = 0;
  return kPlatErrNone;
}

uint32_t PlatHandleSize(PlatHandle handle) { return handle ? handle->size : 0; }

PlatError PlatResizeHandle(PlatHandle handle, size_t size) {
  if (handle == nullptr) return kPlatErrFailed;
  if (handle->locked) return kPlatErrFailed;
  if (uint64_t{size} > kMaxHandleSize) return kPlatErrNoMemory;
  // A size of 0 could make realloc free the data and return null. On failure realloc keeps the old
  // block, so the handle is still intact at the return below.
  auto* data = static_cast<uint8_t*>(std::realloc(handle->data, size == 0 ? 1 : size));
  if (data == nullptr) return kPlatErrNoMemory;
  handle->data = data;
  handle->size = static_cast<uint32_t>(size);
  handle->locked = 0;
  // A freed record has null data, for which realloc acts as malloc; resizing one therefore puts it
  // back in use.
  handle->inUse = 1;
  return kPlatErrNone;
}

PlatLock PlatHandleLocked(PlatHandle handle) {
  return handle && handle->locked ? PlatLock::kLocked : PlatLock::kUnlocked;
}

PlatLock PlatSetHandleLocked(PlatHandle handle, PlatLock lock) {
  const PlatLock previous = PlatHandleLocked(handle);
  if (handle != nullptr) handle->locked = lock == PlatLock::kLocked ? 1 : 0;
  return previous;
}

PlatError PlatAppendBytes(PlatHandle handle, const void* source, size_t count) {
  if (handle == nullptr) return kPlatErrFailed;
  if (handle->locked) return kPlatErrFailed;
  if (count == 0) return kPlatErrNone;
  const uint64_t oldSize = handle->size;
  // Comparing with the room left avoids a sum that could overflow.
  if (uint64_t{count} > kMaxHandleSize - oldSize) return kPlatErrNoMemory;
  // Bytes taken from the handle's own data must be found again after the move.
  const auto* bytes = static_cast<const uint8_t*>(source);
  const uintptr_t start = reinterpret_cast<uintptr_t>(handle->data);
  const uintptr_t at = reinterpret_cast<uintptr_t>(bytes);
  // The first test keeps the subtraction from wrapping. With 100 bytes at address 1000, a source
  // at 1040 has offset 40; if the data moves to 5000, the source is read from 5040.
  const bool inside = at >= start && at - start < oldSize;
  const uintptr_t offset = at - start;
  const PlatError error = PlatResizeHandle(handle, static_cast<size_t>(oldSize + count));
  if (error != kPlatErrNone) return error;
  if (inside) bytes = handle->data + offset;
  // Uses the saved old size, because handle->size already includes the new bytes.
  PlatMoveBytes(handle->data + oldSize, bytes, count);
  return kPlatErrNone;
}
