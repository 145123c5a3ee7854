// Reads the input as a scenario options file ("Config"), with its interface
// layouts, global variable declarations, hot keys and custom menus, then
// releases what it made, so that damaged counts and truncated records are
// read without a fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/app/scenario_options.h"
#include "core/app/settings.h"
#include "core/data/data_stream.h"
#include "core/data/movable_block.h"
#include "presentation/dialogs/interface_layout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (size_t{1} << 20)) return 0;
  // The preference file named by the input's title is looked for where none
  // can exist, so that no run depends on the player's own files.
  setenv("XDG_CONFIG_HOME", "/nonexistent/kq-fuzz", 1);
  DataStream stream;
  if (size > 0) {
    MovableBlock block(size);
    std::memcpy(block.Lock(), data, size);
    block.Unlock();
    stream.AttachBlock(block, BlockOwnership::kTake);
  }
  ReadOptionsFrom(stream);
  for (int32_t i = 0; i < kInterfaceLayoutSlots; ++i) {
    if (InterfaceLayout* layout = GetInterfaceLayout(i)) layout->GetArea(layout->GetAreaCount());
  }
  FreeOptions();
  ResetInterfaceLayouts();
  ResetSettings();
  return 0;
}
