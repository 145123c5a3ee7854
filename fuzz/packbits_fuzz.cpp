// Unpacks untrusted bytes with each packing method: the first byte picks the
// method, the rest is the packed data. Expansion must refuse bad data cleanly.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/memory/plat_expand_handle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const PlatFourCharCode kMethods[] = {kPlatPackBytes, kPlatPackWords, kPlatPackZlib, kPlatPackNone};
  const PlatFourCharCode method = kMethods[data[0] % 4];
  PlatHandle handle = PlatAllocHandle(size - 1);
  if (handle == nullptr) return 0;
  PlatMoveBytes(handle->data, data + 1, size - 1);
  PlatCompressInfo info;
  const PlatError error = PlatExpandHandle(handle, method, &info);
  if (error == kPlatErrNone && info.unpackedSize != PlatHandleSize(handle)) std::abort();
  if (error != kPlatErrNone && PlatHandleSize(handle) != size - 1) std::abort();
  PlatFreeHandle(handle);
  return 0;
}
