// Reads the input as a character class file, its spell names bound.
#include <cstddef>
#include <cstdint>

#include "core/data/data_files.h"
#include "core/records/record_lists.h"
#include "fuzz/record_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > recordfuzz::kMaxInput) return 0;
  recordfuzz::MountScenario({{"players/classes", "Fuzzed", recordfuzz::InputOf(data, size)}});
  ForEachDataFile("Players/Classes/", AddClassFromStream);
  recordfuzz::ReleaseAll();
  return 0;
}
