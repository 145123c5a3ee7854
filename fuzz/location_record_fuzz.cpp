// Reads the input as a location file through the factory, whatever its kind (an event location also looks for its own event file).
#include <cstddef>
#include <cstdint>

#include "core/data/data_files.h"
#include "core/records/record_lists.h"
#include "fuzz/record_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > recordfuzz::kMaxInput) return 0;
  recordfuzz::MountScenario({{"locations/defs", "Fuzzed", recordfuzz::InputOf(data, size)}});
  ForEachDataFile("Locations/Defs/", AddLocationFromStream);
  recordfuzz::ReleaseAll();
  return 0;
}
