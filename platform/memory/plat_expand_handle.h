#pragma once
// Unpacks the contents of a handle in place: zlib streams and the run-length
// coding of bytes ('pack') or 16-bit units ('PACK'). Packed data comes from
// files, so every run is checked against the input and the output is capped.
#include <cstddef>
#include <cstdint>

#include "platform/memory/plat_memory.h"
#include "platform/runtime/plat_four_char_code.h"

inline constexpr PlatFourCharCode kPlatPackNone = PlatMakeFourCharCode("none");
inline constexpr PlatFourCharCode kPlatPackZlib = PlatMakeFourCharCode("zlib");
inline constexpr PlatFourCharCode kPlatPackBytes = PlatMakeFourCharCode("pack");
inline constexpr PlatFourCharCode kPlatPackWords = PlatMakeFourCharCode("PACK");
inline constexpr PlatFourCharCode kPlatCompressInfoTag = PlatMakeFourCharCode("sqsh");

// The most bytes an expansion may produce.
inline constexpr uint64_t kPlatMaxExpandedSize = uint64_t{256} << 20;

// What an expansion did; filled only on success.
struct PlatCompressInfo {
  uint32_t tag;  // kPlatCompressInfoTag
  PlatFourCharCode method;
  uint32_t unpackedSize;
  uint32_t unpackedCrc;
  uint32_t packedSize;
  uint32_t packedCrc;
  uint32_t reserved[2];
};

// The CRC-32 of PNG and ZIP; 0 for no bytes.
uint32_t PlatCrc32(const void* data, size_t count);

// kPlatErrFailed for a locked handle or data that does not unpack (a zlib stream
// must reach its end), kPlatErrUnsupported for another method, kPlatErrNoMemory
// when memory runs out or the output would pass kPlatMaxExpandedSize. Every
// failure leaves the handle as it was; an empty handle counts as method none.
PlatError PlatExpandHandle(PlatHandle handle, PlatFourCharCode method, PlatCompressInfo* info);
