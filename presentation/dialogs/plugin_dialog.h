#pragma once
// The choice of plugins at start-up: a check list of the installed plugins,
// ticked from the player's earlier choice, and "OK". On closing, the caller's
// list keeps only the ticked names and the choice is stored in the
// preference file for the next start.
#include <string>
#include <vector>

#include "presentation/dialogs/dialog.h"

inline constexpr const char* kPluginCountKey = "NbPluginsOn";
inline constexpr const char* kPluginNameKey = "PluginOn";

class PluginDialog : public Dialog {
 public:
  // The list is the caller's; it is read now and replaced on Close.
  explicit PluginDialog(std::vector<std::string>& pluginNames);
  int32_t Close() override;
  void LoadChoices();
  void SaveChoices();

 private:
  std::vector<std::string>& pluginNames_;
};
