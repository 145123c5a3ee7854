/*
 * Turns the options stream into settings by reading its fields strictly in stored order and
 * handing most of them on as they are read. ReadOptions selects the data source, opens the stream
 * and leaves the parsing to ReadOptionsFrom; the default item pictures and the scroll bar picture
 * follow only on success, the latter because it needs the layouts just read. A failure after the
 * version check leaves the settings made so far in place. FreeOptions releases the objects built
 * along the way.
 */
#include "core/app/scenario_options.h"

#include "presentation/media/music.h"

#include <algorithm>
#include <string>

#include "core/app/hot_keys.h"
#include "core/app/menus_custom_list.h"
#include "core/app/settings.h"
#include "core/data/data_files.h"
#include "core/data/data_stream.h"
#include "core/data/preference_file.h"
#include "core/data/scenario_paths.h"
#include "core/data/text_utils.h"
#include "core/records/item_pictures.h"
#include "core/script/global_variables.h"
#include "presentation/dialogs/dialog_stack.h"
#include "presentation/dialogs/interface_layout.h"
#include "presentation/graphics/picture_loading.h"

namespace {

// The cast makes the top bit a sign: a stored 0xFFFF becomes -1, which as a width or height then
// fails the range check.
int32_t ReadSigned16(DataStream& stream) { return static_cast<int16_t>(stream.ReadInt16()); }

bool ScreenSizeIsValid(int32_t width, int32_t height) {
  if (width < 1 || width > kMaxScreenSide || height < 1 || height > kMaxScreenSide) return false;
  // The area limit is tighter than the two side limits together: 16384 x 4096 is exactly
  // 67,108,864 pixels and passes, while 16384 x 16384 does not.
  return int64_t{width} * height <= kMaxScreenPixels;
}

int32_t DepthOfCode(int32_t code) {
  switch (code) {
    case 1:
      return 16;
    case 2:
      return 32;
    default:
      return 8;
  }
}

void OpenPreferences(const std::string& title) {
  delete gPreferences;
  gPreferences = new PreferenceFile(title);
  gPreferences->Read();
  // -1 stands for no stored preference, and setting it first keeps an earlier title's volume from
  // lingering. A stored 150 is clamped to 100.
  gPreferredMusicVolume = -1;
  if (gPreferences->HasKey("music_volume")) {
    gPreferredMusicVolume = std::clamp(ParseInteger(gPreferences->GetValue("music_volume")), 0, 100);
    SetMusicVolume(gPreferredMusicVolume);
  }
}

void ReadPluginSwitches(DataStream& stream) {
  // Only the value 1 turns these two switches on, whereas a kind byte counts when it is anything
  // but 0.
  SetPluginsEnabled(stream.ReadByte() == 1);
  SetSkipPluginChoice(stream.ReadByte() == 1);
  if (GetPluginsEnabled()) {
    for (int32_t i = 0; i < kPluginKindCount; ++i) SetPluginKindEnabled(i, stream.ReadByte() != 0);
  } else {
    for (int32_t i = 0; i < kPluginKindCount; ++i) SetPluginKindEnabled(i, false);
    // The kind bytes are stored even with plugins off; without this skip the interface layouts
    // would be read from the wrong position.
    stream.Skip(kPluginKindCount);
  }
}

// Layout 21's picture is the lists' scroll bar, scanned for transparency.
void LoadScrollBarPicture() {
  const InterfaceLayout* layout = GetInterfaceLayout(kScrollBarLayout);
  if (layout == nullptr || layout->GetPictureName().empty()) return;
  const uint32_t savedFlags = gPictureLoadFlags;
  gPictureLoadFlags |= kPictureLoadScanTransparency;
  PixelBuffer* picture = LoadDataPicture(GetPicturePath(layout->GetPictureName()));
  // The flags are global, so they are put back to keep the transparency scan from applying to
  // later pictures.
  gPictureLoadFlags = savedFlags;
  if (picture != nullptr) SetScrollBarPicture(picture);
}

}  // namespace

bool ReadOptions(std::string_view dataPath, bool isArchive) {
  SetScenarioData(dataPath, isArchive);
  DataStream* stream = OpenDataFile(GetConfigPath());
  if (stream == nullptr) return false;
  const bool ok = ReadOptionsFrom(*stream);
  if (ok) {
    InitDefaultItemPictures();
    LoadScrollBarPicture();
  }
  CloseDataFile(stream);
  return ok;
}

bool ReadOptionsFrom(DataStream& stream) {
  // Checked before anything is changed, so a wrong version leaves the title, preferences and
  // settings untouched.
  if (ReadSigned16(stream) != kConfigVersion || stream.GetError() != 0) return false;

  std::string titleText;
  stream.ReadShiftedString(titleText, ShiftDirection::kSubtract);
  SetGameTitle(GetField(titleText, "::", 1));
  // Preferences are opened by title, so the title has to be set first.
  OpenPreferences(GetGameTitle());
  SetScenarioId(GetField(titleText, "::", 2));

  stream.ReadInt32();
  // Every string is read into a fresh one: a read past the end leaves its
  // string as it was, which must then be empty, not the field before.
  std::string reservedText;
  stream.ReadString(reservedText);
  ReadPluginSwitches(stream);
  ReadInterfaceLayouts(stream);
  InitScenarioGlobals(stream);
  gGlobalHotKeyList = std::make_unique<HotKeyList>(stream);
  std::string reservedShifted;
  stream.ReadShiftedString(reservedShifted, ShiftDirection::kAdd);

  SetAskPlayerName(ReadSigned16(stream) != 0);
  SetAskPlayerRace(ReadSigned16(stream) != 0);
  SetAskPlayerClass(ReadSigned16(stream) != 0);
  SetShowCharacterCreation(ReadSigned16(stream) != 0);
  SetFadesEnabled(ReadSigned16(stream) != 0);
  SetScreenMode(ReadSigned16(stream));
  // Both sides are held in locals until the last field is read, so a rejected size never replaces
  // the current one.
  const int32_t width = ReadSigned16(stream);
  const int32_t height = ReadSigned16(stream);
  SetShowMenuBar(ReadSigned16(stream) != 0);
  ReadCustomMenuLists(stream);

  std::string pictureName;
  stream.ReadShiftedString(pictureName, ShiftDirection::kSubtract);
  SetDefaultPlayerPictureName(pictureName);
  SetColorDepth(DepthOfCode(ReadSigned16(stream)));
  std::string moneyName;
  stream.ReadShiftedString(moneyName, ShiftDirection::kAdd);
  SetMoneyItemName(moneyName);

  // A size the screen cannot have would make the window and the back buffer
  // fail later, or allocate without bound; the file counts as damaged.
  if (!ScreenSizeIsValid(width, height)) return false;
  SetScreenWidth(width);
  SetScreenHeight(height);
  return true;
}

void FreeOptions() {
  FreeDefaultItemPictures();
  FreeGlobalHotKeyList();
  FreeCustomMenus();
  ClearGlobalVariables();
  FreeInterfaceLayouts();
  delete gPreferences;
  // Cleared so that a later OpenPreferences does not delete the same object twice.
  gPreferences = nullptr;
}
