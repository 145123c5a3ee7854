/*
 * Finds the game's data and prepares the engine for the later stages of start-up.
 * ReadStartupConfig drives it: ReadStartupOptionText supplies one string of dash options,
 * FindOption picks single options out of it, and the results go into the globals here and into the
 * settings. The data path is settled first, because without one the function returns before input,
 * records, pools or pictures are set up. After that come the engine's tables, the screen and key
 * defaults, and last the picture pools.
 */
#include "core/app/startup_config.h"

#include <algorithm>
#include <ctime>
#include <vector>

#include "core/app/ambient_sounds.h"
#include "core/app/frame_clock.h"
#include "core/app/game_state.h"
#include "core/app/input_state.h"
#include "core/app/menus_custom_list.h"
#include "core/app/resources.h"
#include "core/app/settings.h"
#include "core/data/data_files.h"
#include "core/data/data_path.h"
#include "core/data/data_stream.h"
#include "core/data/scenario_disk.h"
#include "core/data/text_utils.h"
#include "core/locations/location_return.h"
#include "core/records/record_lists.h"
#include "presentation/dialogs/dialog_stack.h"
#include "presentation/dialogs/interface_layout.h"
#include "presentation/graphics/blitter.h"
#include "presentation/graphics/picture_loading.h"
#include "presentation/graphics/picture_pool.h"
#include "presentation/screens/event_dialog.h"
#include "presentation/screens/game_screens.h"
#include "world/path_finder.h"

std::string gDataPath;
uint8_t gDataPathIsArchive = 0;
int8_t gMapAttackKey = 'x';
int8_t gMapBlockKey = 'z';
StartupOptions gStartupOptions;

namespace {

// Each start is exactly two characters, which is why FindOption adds 2 to reach the letter after
// the dash.
constexpr std::string_view kOptionStarts[] = {" -", "\t-", "\n-", "\r-"};
constexpr std::string_view kValueEnds[] = {" -", "\t-", "\r\n-", "\n\r-"};

// The first occurrence of the first kind of separator that occurs at all in
// text from position from (a later kind is never taken when an earlier one is
// present, even further on).
size_t FindSeparator(std::string_view text, size_t from, const std::string_view (&kinds)[4]) {
  for (const std::string_view kind : kinds) {
    const size_t at = text.find(kind, from);
    if (at != std::string_view::npos) return at;
  }
  return std::string_view::npos;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Takes the first character of the option's value as the key: "-aq" gives 'q'. An absent option or
// an empty value gives the fallback.
int8_t KeyOption(std::string_view text, std::string_view letter, int8_t fallback) {
  std::string value;
  if (FindOption(value, text, letter) && !value.empty()) return static_cast<int8_t>(value[0]);
  return fallback;
}

PixelBuffer* LoadPoolPicture(const std::string& name, int* status) { return LoadDataPicture(name, status); }

void LoadButtonFramePicture() {
  // Transparency scanning is off only while this picture is loaded. The flag is switched on again
  // afterwards whatever it was before, and a missing resource passes a null picture on.
  gPictureLoadFlags &= ~kPictureLoadScanTransparency;
  PixelBuffer* picture = nullptr;
  const EmbeddedResource resource = FindResource("button_frame.png");
  if (resource.data != nullptr) picture = LoadPictureFromMemory(resource.data, resource.size);
  SetButtonFramePicture(picture);
  gPictureLoadFlags |= kPictureLoadScanTransparency;
}

}  // namespace

// The candidate is the position just after a dash. Looking for "p" in "-f -pData/Data001.dat", it
// is first 1 ('f', no match), then the separator at 2 makes it 4, and the value runs from 5 to the
// end.
bool FindOption(std::string& value, std::string_view text, std::string_view letters) {
  if (text.empty() || letters.empty()) return false;
  const size_t length = letters.size();
  size_t candidate = std::string_view::npos;
  size_t searchFrom = 0;
  // A dash at the very start has no blank before it, so the separator search would miss it.
  if (text[0] == '-') candidate = 1;
  for (;;) {
    if (candidate == std::string_view::npos) {
      const size_t at = FindSeparator(text, searchFrom, kOptionStarts);
      if (at == std::string_view::npos) return false;
      candidate = at + 2;
    }
    // Compares only as many characters as were asked for, with case, so everything after the
    // letters counts as the value.
    if (text.substr(candidate, length) == letters) break;
    searchFrom = candidate;
    candidate = std::string_view::npos;
  }
  const size_t p = candidate + length;
  // An option that ends the text is found but leaves value as it was, so callers pass in an empty
  // string.
  if (p >= text.size()) return true;
  const size_t end = FindSeparator(text, p, kValueEnds);
  if (end == std::string_view::npos) {
    value.assign(text.substr(p));
    return true;
  }
  // The separator found is the blank right before the dash, so further blanks ahead of it are
  // still in the range. In "-pAB  -w" the end is 5 and steps back to 4, giving "AB"; the limit p
  // lets an all-blank value become empty.
  size_t last = end;
  while (last > p && IsBlank(text[last - 1])) --last;
  value.assign(text.substr(p, last - p));
  return true;
}

std::string ReadStartupOptionText(const std::string& folder) {
  DataStream stream(folder + kStartupConfigName);
  if (stream.Open(kStreamModeRead) != 0) return kBuiltInStartupOptions;
  // The text ends at the first zero byte, so one byte past the cap tells a
  // text that fits (the rest of the file unread) from one that runs on.
  const uint32_t length = std::min(stream.GetLength(), kMaxStartupOptionBytes + 1);
  // Filled with zeros, so bytes that the read leaves untouched end the text instead of adding
  // rubbish to it.
  std::vector<uint8_t> bytes(static_cast<size_t>(length), 0);
  stream.ReadBytes(std::span<uint8_t>(bytes.data(), length));
  stream.Close();
  std::string text(reinterpret_cast<const char*>(bytes.data()), length);
  const size_t zero = text.find('\0');
  if (zero != std::string::npos) text.resize(zero);
  // A text of 65536 bytes passes; one with 65537 bytes before any zero is refused. The empty
  // result holds no "p" option, so ReadStartupConfig then reports kStartupNoDataPath.
  if (text.size() > kMaxStartupOptionBytes) return {};
  return text;
}

int32_t ReadStartupConfig(const std::string& folder) {
  // The seed counts whole seconds, so two starts within the same second get the same one.
  SeedRandom(static_cast<uint32_t>(std::time(nullptr)));
  InitFrameClock();
  const std::string text = ReadStartupOptionText(folder);
  gDataPath.clear();
  if (!FindOption(gDataPath, text, "p")) return kStartupNoDataPath;
  // A last line's end would otherwise become part of the path.
  while (!gDataPath.empty() && IsBlank(gDataPath.back())) gDataPath.pop_back();
  // An empty value would name the program folder itself.
  if (gDataPath.empty()) return kStartupNoDataPath;
  AddFolderSlash(gDataPath);
  if (!DiskFileExists(gDataPath)) return kStartupNoDataPath;
  std::string unused;
  // Only the presence of "-f" matters; its value lands in a string nobody reads.
  gDataPathIsArchive = FindOption(unused, text, "f") ? 1 : 0;

  InitInput();
  CreateDialogPicturePool();
  InitLocationStack();
  ClearAllRecordLists();

  ResetInterfaceLayouts();
  InitPathFinder();

  // The screen and key defaults, which the scenario's options then override
  // (all but a mode locked by "-w").
  SetScreenWidth(640);
  SetScreenHeight(480);
  SetColorDepth(24);
  SetScreenMode(kScreenModeWindowed);
  // Begins from the defaults so that nothing from an earlier call stays behind.
  gStartupOptions = StartupOptions{};
  gStartupOptions.windowedLocked = FindOption(unused, text, "w");
  gStartupOptions.attackKey = KeyOption(text, "a", 'x');
  gStartupOptions.blockKey = KeyOption(text, "b", 'z');
  gStartupOptions.journalKey = KeyOption(text, "j", 'j');
  // The lock must follow SetScreenMode above, which does nothing once the mode is locked.
  SetScreenModeLocked(gStartupOptions.windowedLocked);
  SetAttackKey(gStartupOptions.attackKey);
  SetBlockKey(gStartupOptions.blockKey);
  SetJournalKey(gStartupOptions.journalKey);
  // The map has its own copies of these two keys, so a later SetAttackKey or SetBlockKey does not
  // change them.
  gMapAttackKey = gStartupOptions.attackKey;
  gMapBlockKey = gStartupOptions.blockKey;

  // The game screens: the event dialog's journal key, the rules' choosers.
  SetEventDialogJournalKey(gStartupOptions.journalKey);
  InstallGameScreens();

  ClearAmbientSounds();
  FreeCustomMenus();

  SetPictureLoader(LoadPoolPicture);
  gPermanentPicturePool = CreatePicturePool(kPicturePoolKindPermanent);
  gGamePicturePool = CreatePicturePool(kPicturePoolKindGame);
  gGroundPicturePool = CreatePicturePool(kPicturePoolKindGame);
  SelectPicturePool(gPermanentPicturePool);
  BuildBlitTables();
  LoadButtonFramePicture();
  // Added to the other state bits, and only on this path: the early returns for a bad data path
  // leave it unset.
  gGameState |= kGameRunning;
  return 0;
}

const std::string& GetDataPath() { return gDataPath; }
