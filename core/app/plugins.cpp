#include "core/app/plugins.h"

#include <memory>

#include "core/app/game_state.h"
#include "core/app/hot_keys.h"
#include "core/app/main_loop.h"
#include "core/app/menus.h"
#include "core/app/menus_custom_list.h"
#include "core/app/scenario_files.h"
#include "core/app/settings.h"
#include "core/data/data_files.h"
#include "core/data/data_stream.h"
#include "core/data/scenario_disk.h"
#include "core/data/scenario_paths.h"
#include "core/data/text_utils.h"
#include "core/locations/location.h"
#include "core/records/record_lists.h"
#include "core/records/scenario_record.h"
#include "core/script/global_variables.h"
#include "host/host.h"
#include "platform/files/plat_files.h"
#include "presentation/dialogs/interface_layout.h"
#include "presentation/dialogs/plugin_dialog.h"
#include "presentation/dialogs/progress_dialog.h"

std::vector<std::string> gActivePluginNames;

namespace {

constexpr const char* kPluginArchiveName = "Data001.dat";
constexpr const char* kPluginCommandsName = "Plugin.dat";
constexpr const char* kLoadingPluginsTitle = "Loading plugins";
// The two plugin switches and the fifteen kind bytes of "Config".
constexpr int32_t kPluginSwitchBytes = 17;
// The nine i16 settings between the hot keys and the custom menus.
constexpr int32_t kSettingsBytes = 18;

bool GameIsRunning() { return (gGameState & kGameRunning) != 0; }

std::string PluginsFolder() { return gPluginsFolder.empty() ? std::string("Plugins/") : gPluginsFolder; }

int32_t ReadSigned16(DataStream& stream) { return static_cast<int16_t>(stream.ReadInt16()); }

void MergeOptionsFrom(DataStream& stream) {
  if (ReadSigned16(stream) != 6 || stream.GetError() != 0) return;
  std::string text;
  stream.ReadShiftedString(text, ShiftDirection::kSubtract);
  stream.ReadInt32();
  stream.ReadString(text);
  stream.Skip(kPluginSwitchBytes);
  const int32_t layoutCount = ReadSigned16(stream);
  for (int32_t i = 0; i < layoutCount; ++i) {
    InterfaceLayout scratch;
    scratch.Read(stream);
  }
  ReadGlobalVariableDefinitions(stream);
  if (gGlobalHotKeyList != nullptr) {
    gGlobalHotKeyList->Read(stream);
  } else {
    gGlobalHotKeyList = std::make_unique<HotKeyList>(stream);
  }
  stream.ReadShiftedString(text, ShiftDirection::kAdd);
  stream.Skip(kSettingsBytes);
  ReadCustomMenuLists(stream);
  stream.ReadShiftedString(text, ShiftDirection::kSubtract);
  stream.ReadInt16();
  stream.ReadShiftedString(text, ShiftDirection::kAdd);
}

}  // namespace

std::vector<std::string> PluginLineSplitter::Split(std::string_view line) {
  const std::string text = StripComment(line);
  std::vector<std::string> words;
  std::string word;
  for (const char c : text) {
    if (inQuote_) {
      if (c == '\'') {
        words.push_back(word);
        word.clear();
        inQuote_ = false;
      } else {
        word.push_back(c);
      }
    } else if (c == ' ') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else if (c == '\'') {
      inQuote_ = true;
    } else {
      word.push_back(c);
    }
  }
  return words;
}

void RunPluginCommand(const std::vector<std::string>& words) {
  if (words.size() >= 3 && words[0] == "onload") {
    if (Location* location = FindLocationByName(words[1])) location->AddPluginLink(words[2]);
  }
}

void RunPluginCommands() {
  DataStream* stream = OpenDataFile(kPluginCommandsName);
  if (stream == nullptr) return;
  PluginLineSplitter splitter;
  while (stream->GetError() == 0) {
    // A fresh string each time: a large file read in place appends to it,
    // and the read at the end of the data must not leave the last command.
    std::string line;
    stream->ReadLine(line);
    RunPluginCommand(splitter.Split(line));
  }
  CloseDataFile(stream);
}

void MergePluginOptions() {
  DataStream* stream = OpenDataFile(GetConfigPath());
  if (stream == nullptr) return;
  MergeOptionsFrom(*stream);
  CloseDataFile(stream);
}

bool ListPlugins() {
  gActivePluginNames.clear();
  const std::string folder = PluginsFolder();
  if (!DiskFileExists(folder) || !IsFolder(folder)) return false;
  const int32_t count = CountFolderItems(folder);
  std::string name;
  for (int32_t n = 1; n <= count; ++n) {
    if (GetNthFileName(name, folder, n) != 0 || name.empty()) continue;
    if (IsFolder(folder + name)) gActivePluginNames.push_back(name);
  }
  return !gActivePluginNames.empty();
}

void LoadPlugin(std::string_view name) {
  SetRecordsFromPlugin(true);
  const std::string path = PluginsFolder() + std::string(name) + "/" + kPluginArchiveName;
  if (DataStream(path).PathExists() && GameIsRunning()) {
    DataArchive* previous = GetCurrentArchive();
    SetCurrentArchive(MountPluginArchive(path));
    ReadScenarioFiles(LoadProgress::kHidden);
    RunPluginCommands();
    MergePluginOptions();
    // The data layer keeps the plugin's archive and searches it before the
    // scenario's from now on; a folder-tree scenario gets its disk back.
    SetCurrentArchive(previous);
  }
  SetRecordsFromPlugin(false);
}

void Plugin_Init() {
  if (!GetPluginsEnabled()) return;
  // Each plugin stays inside its own folder, links and all.
  PlatForgetConfinedFolders(PlatConfinedOwner::kPlugins);
  PlatAddConfinedFolder(PlatConfinedOwner::kPlugins, kPlatDirProgram, PluginsFolder().c_str(),
                        PlatConfinement::kEachSubfolder);
  if (ListPlugins() && !GetSkipPluginChoice()) {
    // The player ticks the plugins to load; the list keeps only those. A
    // scenario without the dialog's layout cannot ask, and every listed
    // plugin loads as when the choice is skipped.
    host::SetCursor(host::Cursor::kHidden);
    UpdateMenus(true);
    RunModalDialog(new PluginDialog(gActivePluginNames));
    UpdateMenus(false);
  }
  if (gActivePluginNames.empty() || !GameIsRunning()) return;
  {
    ProgressDialog bar;
    SetProgressDialog(&bar);
    bar.BeginPhase(kLoadingPluginsTitle, static_cast<int32_t>(gActivePluginNames.size()));
    for (const std::string& name : gActivePluginNames) {
      if (!GameIsRunning()) break;
      LoadPlugin(name);
      StepProgress();
    }
  }
  // The bar's pixels stay in the back buffer until everything is redrawn.
  ClearMainScene();
}
