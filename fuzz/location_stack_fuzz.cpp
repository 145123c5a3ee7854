// Reads the input as the location return stack of a saved game. A chunk that
// reads must write back into one that reads to the same entries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "core/data/data_stream.h"
#include "core/locations/location_return.h"

namespace {

std::string WrittenStack() {
  DataStream out;
  MovableBlock block(16);
  out.AttachBlock(block, BlockOwnership::kTake);
  WriteLocationStack(out);
  const uint32_t length = out.GetPosition();
  out.SetPosition(0);
  std::string bytes(length, '\0');
  out.ReadBytes(std::span(reinterpret_cast<uint8_t*>(bytes.data()), length));
  return bytes;
}

bool ReadStack(const uint8_t* data, size_t size) {
  MovableBlock block(size);
  if (size > 0) std::memcpy(block.Lock(), data, size);
  block.Unlock();
  DataStream stream;
  stream.AttachBlock(block, BlockOwnership::kTake);
  return ReadLocationStack(stream);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (size_t{1} << 22)) return 0;
  InitLocationStack();
  if (ReadStack(data, size)) {
    const std::vector<LocationReturn> entries = gLocationStack;
    const std::string first = WrittenStack();
    InitLocationStack();
    if (!ReadStack(reinterpret_cast<const uint8_t*>(first.data()), first.size())) std::abort();
    if (gLocationStack != entries || WrittenStack() != first) std::abort();
  }
  FreeLocationStack();
  return 0;
}
