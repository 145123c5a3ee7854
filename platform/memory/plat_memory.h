#pragma once
// Memory of the platform library: plain heap pointers, relocatable handles
// reached through master-pointer records, and the byte helpers used everywhere.
#include <cstddef>
#include <cstdint>

#include "platform/runtime/plat_error.h"

struct PlatHandleBlock;

// A master-pointer record. The data pointer comes first so that a holder
// reaches the bytes by reading through the handle; it changes only on resize.
struct PlatMasterPointer {
  uint8_t* data;
  uint32_t guard;   // kPlatHandleGuard while the record's block is sound
  uint32_t size;    // the size the owner asked for (0 is allowed)
  uint8_t locked;
  uint8_t inUse;
  PlatHandleBlock* block;
};

// A relocatable block of memory: the address of its master-pointer record.
using PlatHandle = PlatMasterPointer*;

// A block of master-pointer records; blocks are never freed, records are reused.
struct PlatHandleBlock {
  uint32_t count;
  PlatHandleBlock* next;
  PlatMasterPointer* records;
};

inline constexpr uint32_t kPlatHandleGuard = 0xDEADBEEFu;
inline constexpr uint32_t kPlatHandleBlockRecords = 256;

// The head of the list of record blocks; the newest block is first.
extern PlatHandleBlock* gPlatHandleBlocks;

// Whether a handle may be resized, as an argument rather than a bare bool.
enum class PlatLock : uint8_t { kUnlocked = 0, kLocked = 1 };

// Plain pointers from the process heap.
void* PlatAllocPointer(size_t size);
void PlatFreePointer(void* pointer);

// Byte helpers. PlatMoveBytes and PlatCopyBytes are correct for overlapping ranges.
PlatError PlatZeroBytes(void* destination, size_t count);
void PlatFillBytes(void* destination, uint8_t value, size_t count);
void PlatMoveBytes(void* destination, const void* source, size_t count);
void PlatCopyBytes(void* destination, const void* source, size_t count);

// Handles. Sizes above 32 bits are refused. Allocation returns null when the
// record blocks are damaged or memory runs out.
PlatHandle PlatAllocHandle(size_t size);
PlatHandle PlatAllocHandleAlt(size_t size);
PlatHandle PlatCloneHandle(PlatHandle handle);
PlatError PlatFreeHandle(PlatHandle handle);
uint32_t PlatHandleSize(PlatHandle handle);
PlatError PlatResizeHandle(PlatHandle handle, size_t size);
PlatLock PlatHandleLocked(PlatHandle handle);
// Sets the locked flag and returns the previous one.
PlatLock PlatSetHandleLocked(PlatHandle handle, PlatLock lock);
PlatError PlatAppendBytes(PlatHandle handle, const void* source, size_t count);
// Validates every record of every block; kPlatErrSystem when any is damaged.
PlatError PlatCheckHandles(PlatHandle handle);

// The data of a handle (null for a null handle).
inline uint8_t* PlatHandleData(PlatHandle handle) { return handle ? handle->data : nullptr; }
