// Merges the input as a plugin's "Config" into options the scenario already
// has (a global variable, a hot key list and a Help menu), then releases
// them, so that damaged counts and truncated records merge without a fault.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/app/hot_keys.h"
#include "core/app/menus_custom_list.h"
#include "core/app/plugins.h"
#include "core/script/global_variables.h"
#include "fuzz/record_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > recordfuzz::kMaxInput) return 0;
  recordfuzz::MountScenario({{"", "config", recordfuzz::InputOf(data, size)}});
  // One declaration "visits"; an empty hot key list; a Help list of no items.
  auto globals = recordfuzz::MemoryStream(std::string("\0\1\6visits", 9));
  ReadGlobalVariableDefinitions(*globals);
  auto keys = recordfuzz::MemoryStream(std::string(2, '\0'));
  gGlobalHotKeyList = std::make_unique<HotKeyList>(*keys);
  auto menu = recordfuzz::MemoryStream(std::string(3, '\0'));
  ReadCustomMenuList(*menu, kCustomMenuHelp);
  MergePluginOptions();
  FreeGlobalHotKeyList();
  FreeCustomMenus();
  ClearGlobalVariables();
  recordfuzz::ReleaseAll();
  return 0;
}
