// Reads the input as the explored areas of a saved game. A chunk that reads
// must write back into one that reads to the same areas and the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/data/data_stream.h"
#include "core/data/stream_checks.h"
#include "fuzz/fuzz_archive.h"
#include "world/explored_area.h"

namespace {

bool ReadAreas(const std::string& bytes) { return ReadExploredAreas(*fuzzarchive::MemoryStream(bytes)); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (size_t{1} << 22)) return 0;
  ClearExploredAreas();
  if (ReadAreas(std::string(reinterpret_cast<const char*>(data), size))) {
    // Reveal in every area, so that the masks read are walked.
    for (auto& [name, area] : gExploredAreas) {
      BitMask& mask = area->GetMask();
      area->Reveal(mask.GetWidth() / 2, mask.GetHeight() / 2, mask.GetWidth(), mask.GetHeight());
    }
    const std::string first = BytesWrittenBy(WriteExploredAreas);
    ClearExploredAreas();
    if (!ReadAreas(first)) std::abort();
    if (BytesWrittenBy(WriteExploredAreas) != first) std::abort();
  }
  ClearExploredAreas();
  return 0;
}
