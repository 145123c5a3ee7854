// Reads the input as a plugin's "Plugin.dat" from the plugin's archive, with
// locations registered for its "onload" commands to find.
#include <cstddef>
#include <cstdint>

#include "core/app/plugins.h"
#include "core/data/data_files.h"
#include "core/records/record_lists.h"
#include "fuzz/record_fuzz_support.h"

namespace {

// An event location record: kind 4, reserved values, text, names, an empty
// inline event.
std::string EventLocationBytes() {
  std::string out;
  recordfuzz::Put16(out, 4);
  for (int i = 0; i < 4; ++i) recordfuzz::Put16(out, 0);
  out.append(3, '\0');
  out.append(6, '\0');
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > recordfuzz::kMaxInput) return 0;
  recordfuzz::MountScenario({{"locations/defs", "Town", EventLocationBytes()},
                             {"", "plugin.dat", recordfuzz::InputOf(data, size)}});
  ForEachDataFile("Locations/Defs/", AddLocationFromStream);
  RunPluginCommands();
  recordfuzz::ReleaseAll();
  return 0;
}
