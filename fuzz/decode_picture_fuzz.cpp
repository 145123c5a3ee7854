// Decodes arbitrary bytes as a picture file into a PixelBuffer: recognition,
// every reader, the transparency analysis and the conversion, both from a
// handle of its own and through the shared scratch buffer.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/memory/plat_memory.h"
#include "presentation/graphics/picture_loading.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (size_t(1) << 22)) return 0;
  PlatHandle handle = PlatAllocHandle(size);
  if (!handle) return 0;
  if (size) std::memcpy(PlatHandleData(handle), data, size);
  {
    PixelBuffer buffer;
    buffer.DecodePicture(handle);
  }
  PlatFreeHandle(handle);
  int status = 0;
  delete LoadPictureFromMemory(data, size, &status);
  FreeScratchBuffer();
  return 0;
}
