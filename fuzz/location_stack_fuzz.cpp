// Reads the input as the location return stack of a saved game. A chunk that
// reads must write back into one that reads to the same entries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/data/data_stream.h"
#include "core/data/stream_checks.h"
#include "core/locations/location_return.h"
#include "fuzz/fuzz_archive.h"

namespace {

bool ReadStack(const std::string& bytes) { return ReadLocationStack(*fuzzarchive::MemoryStream(bytes)); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (size_t{1} << 22)) return 0;
  InitLocationStack();
  if (ReadStack(std::string(reinterpret_cast<const char*>(data), size))) {
    const std::vector<LocationReturn> entries = gLocationStack;
    const std::string first = BytesWrittenBy(WriteLocationStack);
    InitLocationStack();
    if (!ReadStack(first)) std::abort();
    if (gLocationStack != entries || BytesWrittenBy(WriteLocationStack) != first) std::abort();
  }
  FreeLocationStack();
  return 0;
}
