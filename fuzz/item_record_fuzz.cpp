// Reads the input as an item file, its triggers included, and copies it.
#include <cstddef>
#include <cstdint>

#include "core/data/data_files.h"
#include "core/records/item.h"
#include "core/records/record_lists.h"
#include "fuzz/record_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > recordfuzz::kMaxInput) return 0;
  recordfuzz::MountScenario({{"items", "Fuzzed", recordfuzz::InputOf(data, size)}});
  ForEachDataFile("Items/", AddItemFromStream);
  // A carried copy, transformed back into its definition.
  if (const Item* item = gItemList.At(0)) {
    Item copy(*item);
    copy.CopyFrom(*item);
  }
  recordfuzz::ReleaseAll();
  return 0;
}
