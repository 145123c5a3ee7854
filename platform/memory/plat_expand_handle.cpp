/*
 * Replaces a handle's packed bytes with their unpacked form. The packed handle stays locked while
 * one of two unpackers writes into a separate output handle; the original is resized and
 * overwritten only once the whole input has unpacked, so bad data costs nothing but the scratch
 * output. Both unpackers follow the same order on that output: reserve room, write at its end,
 * then advance by what was written.
 */
#include "platform/memory/plat_expand_handle.h"

#include <zlib.h>

#include <algorithm>

namespace {

constexpr uint32_t kGrowStep = 4096;

// The unpacked bytes, in a handle of their own until the expansion succeeds.
class Output {
 public:
  Output() = default;
  ~Output() {
    if (handle_ != nullptr) PlatFreeHandle(handle_);
  }
  // A copy would own the same handle, and both destructors would free it.
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // Must succeed before any other call, since the rest read through handle_ without a null check.
  // The capacity is only a first guess, so one above the cap is clamped rather than refused.
  PlatError Start(uint64_t capacity) {
    handle_ = PlatAllocHandle(static_cast<size_t>(std::min(capacity, kPlatMaxExpandedSize)));
    return handle_ != nullptr ? kPlatErrNone : kPlatErrNoMemory;
  }
  // Makes room for at least `needed` more bytes, growing in 4096-byte steps.
  PlatError Reserve(uint64_t needed) {
    // The sum is taken in 64 bits so that it cannot wrap past the cap check.
    const uint64_t want = uint64_t{produced_} + needed;
    if (want > kPlatMaxExpandedSize) return kPlatErrNoMemory;
    if (want <= handle_->size) return kPlatErrNone;
    // Whole 4096-byte steps, at least doubling: growing by one step at a time
    // copies the output over and over when the allocator cannot extend in place.
    uint64_t grown = std::max<uint64_t>(want, uint64_t{handle_->size} * 2);
    // With 5000 bytes held and 5001 wanted, doubling gives 10000 and rounding 12288. Clamping last
    // cannot drop below the wanted size, which has already passed the cap check.
    grown = std::min((grown + kGrowStep - 1) / kGrowStep * kGrowStep, kPlatMaxExpandedSize);
    // The data may move here, so a pointer taken from End() before Reserve is stale afterwards.
    return PlatResizeHandle(handle_, static_cast<size_t>(grown)) == kPlatErrNone ? kPlatErrNone : kPlatErrNoMemory;
  }
  uint8_t* End() { return handle_->data + produced_; }
  uint32_t Room() const { return handle_->size - produced_; }
  void Advance(uint32_t count) { produced_ += count; }
  uint32_t Produced() const { return produced_; }
  const uint8_t* Data() const { return handle_->data; }

 private:
  PlatHandle handle_ = nullptr;
  uint32_t produced_ = 0;
};

// Hands zlib the whole input at once and a fresh output window on each pass. Bytes after the
// stream's end are ignored.
PlatError Inflate(const uint8_t* input, uint32_t size, Output& out) {
  PlatError error = out.Start(std::max<uint64_t>(uint64_t{size} * 2, kGrowStep));
  if (error != kPlatErrNone) return error;
  z_stream stream{};
  const int init = inflateInit(&stream);
  if (init == Z_MEM_ERROR) return kPlatErrNoMemory;
  if (init != Z_OK) return kPlatErrFailed;
  stream.next_in = const_cast<Bytef*>(input);
  stream.avail_in = size;
  bool ended = false;
  bool outputFull = false;
  // Inflate may hold output back when the room ran out, even with all input read.
  while (error == kPlatErrNone && !ended && (stream.avail_in > 0 || outputFull)) {
    if (out.Room() == 0) {
      error = out.Reserve(kGrowStep);
      // Leaves the loop instead of returning, so that inflateEnd still releases zlib's state.
      if (error != kPlatErrNone) break;
    }
    stream.next_out = out.End();
    stream.avail_out = out.Room();
    const uInt room = stream.avail_out;
    const int result = inflate(&stream, Z_NO_FLUSH);
    // zlib lowers avail_out as it writes; the difference is what this call produced.
    out.Advance(room - stream.avail_out);
    outputFull = stream.avail_out == 0;
    if (result == Z_STREAM_END) {
      ended = true;
    } else if (result == Z_MEM_ERROR) {
      error = kPlatErrNoMemory;
    } else if (result != Z_OK) {
      error = kPlatErrFailed;
    }
  }
  if (inflateEnd(&stream) != Z_OK && error == kPlatErrNone) error = kPlatErrFailed;
  // Input used up before the stream's end is a damaged stream, not a short one.
  if (error == kPlatErrNone && !ended) error = kPlatErrFailed;
  return error;
}

// A control byte below 0x80 copies the next control + 1 units, one above it repeats the next unit
// 257 - control times, and 0x80 itself is skipped. With 1-byte units FE 41 gives 41 41 41; with
// 2-byte units FE 12 34 gives 12 34 three times.
PlatError UnpackRuns(const uint8_t* input, uint32_t size, uint32_t unit, Output& out) {
  PlatError error = out.Start(0);
  if (error != kPlatErrNone) return error;
  // 64 bits wide, so the bounds checks below cannot wrap for input near the 32-bit limit.
  uint64_t p = 0;
  while (p < size) {
    const uint8_t control = input[p];
    if (control == 0x80) {
      p += 1;
    } else if (control > 0x80) {
      const uint32_t count = 257u - control;
      if (p + 1 + unit > size) return kPlatErrFailed;
      error = out.Reserve(uint64_t{count} * unit);
      if (error != kPlatErrNone) return error;
      for (uint32_t i = 0; i < count; ++i) {
        PlatMoveBytes(out.End(), input + p + 1, unit);
        out.Advance(unit);
      }
      p += 1 + unit;
    } else {
      const uint64_t bytes = (uint64_t{control} + 1) * unit;
      if (p + 1 + bytes > size) return kPlatErrFailed;
      error = out.Reserve(bytes);
      if (error != kPlatErrNone) return error;
      PlatMoveBytes(out.End(), input + p + 1, static_cast<size_t>(bytes));
      out.Advance(static_cast<uint32_t>(bytes));
      p += 1 + bytes;
    }
  }
  return kPlatErrNone;
}

}  // namespace

uint32_t PlatCrc32(const void* data, size_t count) {
  if (count == 0) return 0;
  return static_cast<uint32_t>(crc32_z(crc32(0, Z_NULL, 0), static_cast<const Bytef*>(data), count));
}

PlatError PlatExpandHandle(PlatHandle handle, PlatFourCharCode method, PlatCompressInfo* info) {
  if (info != nullptr) *info = PlatCompressInfo{};
  if (handle == nullptr) return kPlatErrFailed;
  if (PlatHandleLocked(handle) == PlatLock::kLocked) return kPlatErrFailed;
  const uint32_t packedSize = PlatHandleSize(handle);
  // Comes before the method check, so an empty handle succeeds even with an unknown method.
  if (packedSize == 0) method = kPlatPackNone;
  if (method != kPlatPackNone && method != kPlatPackZlib && method != kPlatPackBytes &&
      method != kPlatPackWords) {
    return kPlatErrUnsupported;
  }
  if (method == kPlatPackNone) {
    if (info != nullptr) {
      const uint32_t crc = PlatCrc32(handle->data, packedSize);
      *info = PlatCompressInfo{kPlatCompressInfoTag, kPlatPackNone, packedSize, crc, packedSize, crc, {0, 0}};
    }
    return kPlatErrNone;
  }

  Output out;
  // PlatResizeHandle refuses a locked handle, so the data address given to the unpackers stays
  // valid.
  PlatSetHandleLocked(handle, PlatLock::kLocked);
  PlatError error;
  if (method == kPlatPackZlib) {
    error = Inflate(handle->data, packedSize, out);
  } else {
    error = UnpackRuns(handle->data, packedSize, method == kPlatPackWords ? 2 : 1, out);
  }
  // Unlocked before the error return, so a failure does not leave the lock behind, and before the
  // resize below, which needs it off.
  PlatSetHandleLocked(handle, PlatLock::kUnlocked);
  if (error != kPlatErrNone) return error;

  // Must be computed before the packed bytes are overwritten.
  const uint32_t packedCrc = PlatCrc32(handle->data, packedSize);
  const uint32_t unpackedCrc = PlatCrc32(out.Data(), out.Produced());
  if (PlatResizeHandle(handle, out.Produced()) != kPlatErrNone) return kPlatErrNoMemory;
  PlatMoveBytes(handle->data, out.Data(), out.Produced());
  if (info != nullptr) {
    *info = PlatCompressInfo{kPlatCompressInfoTag, method, out.Produced(), unpackedCrc,
                             packedSize,           packedCrc, {0, 0}};
  }
  return kPlatErrNone;
}
