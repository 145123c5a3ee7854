/*
 * Lets the player tick plugins and carries the choice between the caller's list, the check list
 * and the preferences. The constructor fills the check list from the caller's names and ticks the
 * stored ones. Close reduces the caller's list to the ticked names and then saves that list, so
 * the order of these two steps matters.
 */
#include "presentation/dialogs/plugin_dialog.h"

#include <algorithm>

#include "core/data/preference_file.h"
#include "core/data/text_utils.h"
#include "presentation/dialogs/check_list.h"
#include "presentation/dialogs/framed_button.h"

namespace {
constexpr int32_t kPluginLayout = 33;
constexpr int32_t kPluginList = 0;
constexpr int32_t kOkButton = 1;
}  // namespace

PluginDialog::PluginDialog(std::vector<std::string>& pluginNames)
    : Dialog(kPluginLayout, {kControlCheckList, kControlFramedButton}, DialogPicturePool::kCurrent),
      pluginNames_(pluginNames) {
  if (auto* ok = dynamic_cast<FramedButton*>(GetControl(kOkButton))) {
    ok->EnableWithCommand(kCommandClose);
    ok->SetTitle("OK");
    ok->SetEnabled(true);
  }
  if (auto* list = dynamic_cast<CheckList*>(GetControl(kPluginList))) {
    list->Clear();
    for (const std::string& name : pluginNames_) list->AddItem(name, false);
  }
  // Ticks go by name, so the rows must already be in the list.
  LoadChoices();
  BeginFocusGroup();
  AddToFocusGroup(kOkButton);
  BeginFocusGroup();
  AddToFocusGroup(kPluginList);
  FocusFirstControl();
}

void PluginDialog::LoadChoices() {
  auto* list = dynamic_cast<CheckList*>(GetControl(kPluginList));
  if (list == nullptr || gPreferences == nullptr || !gPreferences->HasKey(kPluginCountKey)) return;
  // A damaged count cannot name more choices than the file holds keys.
  const int64_t stored = ParseInteger(gPreferences->GetValue(kPluginCountKey));
  // A stored 5000 in a file of 12 keys becomes 12, and a negative count becomes 0, which bounds
  // the loop below.
  const int64_t count = std::clamp<int64_t>(stored, 0, static_cast<int64_t>(gPreferences->GetKeyCount()));
  std::vector<std::string> chosen;
  for (int64_t i = 0; i < count; ++i) {
    std::string name = gPreferences->GetValue(kPluginNameKey + std::to_string(i));
    // A plugin that is no longer installed must not end the matching of
    // the names after it.
    if (name.empty() || std::find(pluginNames_.begin(), pluginNames_.end(), name) == pluginNames_.end()) continue;
    chosen.push_back(std::move(name));
  }
  list->CheckNamed(chosen);
}

int32_t PluginDialog::Close() {
  // Without a check list control the caller's names stay as they were and are all saved.
  if (auto* list = dynamic_cast<CheckList*>(GetControl(kPluginList))) list->GetChecked(pluginNames_);
  SaveChoices();
  return Dialog::Close();
}

void PluginDialog::SaveChoices() {
  if (gPreferences == nullptr) return;
  // SetValue takes the value first and the key second. Numbered keys left from a longer earlier
  // choice are not removed here; the count keeps LoadChoices from reading them.
  gPreferences->SetValue(std::to_string(pluginNames_.size()), kPluginCountKey);
  for (size_t i = 0; i < pluginNames_.size(); ++i) {
    gPreferences->SetValue(pluginNames_[i], kPluginNameKey + std::to_string(i));
  }
  gPreferences->Write();
}
