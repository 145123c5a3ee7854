/*
 * Builds the menu bar and the accelerator table as global data, hands both to the window, and
 * turns the command ids that come back into actions. InitMenus makes the fixed items,
 * AddCustomMenus merges in the custom lists once they are read, and UpdateMenus enables or greys
 * the result. An item's id is its menu's first id plus its index in the custom list;
 * DecodeMenuCommand undoes that sum, so HandleMenuCommand can find the entry again. The bar, the
 * Game menu flag and the table must change together, since menu positions are worked out from the
 * flag.
 */
#include "core/app/menus.h"

#include "core/app/frame_clock.h"
#include "core/app/game_entry.h"
#include "core/app/main_loop.h"
#include "core/app/menus_custom_list.h"
#include "core/app/message_pump.h"
#include "core/script/event.h"
#include "core/script/global_variables.h"
#include "host/host_web.h"
#include "presentation/dialogs/small_dialogs.h"
#include "presentation/graphics/pause_snapshot.h"
#include "presentation/window/game_window.h"
#include "world/map.h"

host::MenuBar gMenuBar;
uint8_t gHasGameMenu = 0;
std::vector<host::Accelerator> gAcceleratorTable;
uint8_t gAcceleratorTableBuilt = 0;
void (*gMenuQuitHandler)() = nullptr;

namespace {

constexpr size_t kFileMenu = 0;

size_t GameMenuIndex() { return 1; }
// Help moves from 1 to 2 when the Game menu is inserted, so the index must be asked for again
// after gHasGameMenu changes.
size_t HelpMenuIndex() { return gHasGameMenu != 0 ? 2 : 1; }

int32_t EntryCount(const CustomMenuList* list) { return list != nullptr ? list->GetEntryCount() : 0; }

// Changes ASCII letters only, whatever the locale: 's' (115) becomes 'S' (83), and bytes above 127
// stay as they are.
uint8_t AsciiUpper(uint8_t c) { return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 32) : c; }

bool WindowIsOpen() { return gMainWindow != nullptr && gMainWindow->IsOpen(); }

// Turns "Name/k" into "Name\tCtrl+K" and returns the key ('K'); 0 when the
// name carries no shortcut. Only the name's last character counts as the key.
uint8_t ApplyShortcut(std::string& name) {
  // The last slash is the one that counts: "Hit/Run/r" becomes "Hit/Run\tCtrl+R" and returns 'R'.
  // After the replacement the name cannot be empty, so back() is valid.
  const size_t slash = name.rfind('/');
  if (slash == std::string::npos) return 0;
  name.replace(slash, 1, "\tCtrl+");
  const uint8_t key = AsciiUpper(static_cast<uint8_t>(name.back()));
  name.back() = static_cast<char>(key);
  return key;
}

void AddItems(int32_t slot, size_t menuIndex, int32_t firstId, bool beforeLast) {
  const CustomMenuList* list = GetCustomMenuList(slot);
  // With at most 99 items the highest File id is 1300 + 98 = 1398, just below Exit at 1399.
  const int32_t count = std::min(EntryCount(list), static_cast<int32_t>(kMaxCustomMenuItems));
  std::vector<host::MenuItem>& items = gMenuBar.menus[menuIndex].items;
  for (int32_t i = 0; i < count; ++i) {
    host::MenuItem item;
    std::string name = list->GetEntryName(i);
    if (name == "-") {
      // A separator gets no command but still uses up its index. A File list of "Rest", "-",
      // "Camp" gives ids 1300 and 1302, and 1302 decodes to index 2, which is "Camp" in the list.
      item.separator = true;
    } else {
      const uint8_t key = ApplyShortcut(name);
      item.text = name;
      item.command = firstId + i;
      if (key != 0) gAcceleratorTable.push_back(host::Accelerator{key, host::kModCtrl, item.command});
    }
    // Help and File keep About and Exit last; Game items are appended.
    if (beforeLast) {
      // Keeps the list's order in front of the fixed last item. With only About present, item 0
      // goes in at min(0, 0) = 0; the menu then holds two, so item 1 goes in at min(1, 1) = 1, and
      // About is pushed to the end.
      const size_t at = std::min(static_cast<size_t>(i), items.empty() ? 0 : items.size() - 1);
      items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), item);
    } else {
      items.push_back(item);
    }
  }
}

}  // namespace

void InitMenus() {
  gMenuBar = host::MenuBar{};
  gHasGameMenu = 0;
  host::Menu file;
  file.title = "&File";
  // AddItems relies on Exit being the last item here, as on About in Help.
  file.items.push_back(host::MenuItem{"E&xit\tCtrl+Q", kMenuExit});
  file.enabled = false;
  host::Menu help;
  help.title = "&Help";
  help.items.push_back(host::MenuItem{"&About...", kMenuAbout});
  help.enabled = false;
  gMenuBar.menus.push_back(file);
  gMenuBar.menus.push_back(help);
}

// Needs a fresh bar for each set of lists: the accelerator table is emptied here, but items
// already in the menus stay and would be listed twice.
void AddCustomMenus() {
  if (gMenuBar.menus.empty()) InitMenus();
  // The Game menu goes in before any items are added, because HelpMenuIndex depends on it. The
  // flag keeps a second one from being inserted.
  if (EntryCount(GetCustomMenuList(kCustomMenuGame)) > 0 && gHasGameMenu == 0) {
    host::Menu game;
    game.title = "&Game";
    game.enabled = false;
    gMenuBar.menus.insert(gMenuBar.menus.begin() + 1, game);
    gHasGameMenu = 1;
  }
  gAcceleratorTable.clear();
  gAcceleratorTable.push_back(host::Accelerator{'Q', host::kModCtrl, kMenuExit});
  AddItems(kCustomMenuHelp, HelpMenuIndex(), kMenuHelpFirst, true);
  AddItems(kCustomMenuFile, kFileMenu, kMenuFileFirst, true);
  if (gHasGameMenu != 0) AddItems(kCustomMenuGame, GameMenuIndex(), kMenuGameFirst, false);
  gAcceleratorTableBuilt = 1;
  ApplyMenusToWindow();
}

void UpdateMenus(bool greyAll) {
  for (host::Menu& menu : gMenuBar.menus) menu.enabled = !greyAll;
  if (!greyAll && gHasGameMenu != 0 && gMenuBar.menus.size() > GameMenuIndex()) {
    // The loop above has enabled Game along with the rest; this narrows it to a game in progress.
    gMenuBar.menus[GameMenuIndex()].enabled = IsGameInProgress();
  }
  // The window keeps its own copy of the bar for when it is made anew.
  ApplyMenusToWindow();
}

void ApplyMenusToWindow() {
  if (gMainWindow == nullptr) return;
  gMainWindow->SetMenuHandle(gMenuBar);
  // The bar can be handed over while the window is closed, but the accelerators need its host
  // window. Hence the call has to be repeated once the window is open.
  if (gAcceleratorTableBuilt != 0 && gMainWindow->IsOpen()) {
    host::SetAccelerators(gMainWindow->GetHostWindow(), gAcceleratorTable);
  }
}

void FreeMenus() {
  // Must come before the built flag is cleared, since the flag tells whether the window may still
  // hold a table.
  if (gAcceleratorTableBuilt != 0 && WindowIsOpen()) host::SetAccelerators(gMainWindow->GetHostWindow(), {});
  gAcceleratorTable.clear();
  gAcceleratorTableBuilt = 0;
  gMenuBar = host::MenuBar{};
  gHasGameMenu = 0;
}

MenuCommand DecodeMenuCommand(int32_t id) {
  // Only the low 16 bits count: 66935 is 65536 + 1399 and decodes as Exit.
  const int32_t command = static_cast<uint16_t>(id);
  if (command == kMenuExit) return {MenuCommandKind::kExit, -1, -1};
  if (command == kMenuAbout) return {MenuCommandKind::kAbout, -1, -1};
  // The upper bounds leave out the fixed ids, so 1398 is File item 98 while 1399 can only be Exit.
  if (command >= kMenuFileFirst && command < kMenuExit) {
    return {MenuCommandKind::kFileItem, kCustomMenuFile, command - kMenuFileFirst};
  }
  if (command >= kMenuGameFirst && command < kMenuGameFirst + 100) {
    return {MenuCommandKind::kGameItem, kCustomMenuGame, command - kMenuGameFirst};
  }
  if (command >= kMenuHelpFirst && command < kMenuAbout) {
    return {MenuCommandKind::kHelpItem, kCustomMenuHelp, command - kMenuHelpFirst};
  }
  return {};
}

namespace {

void RunCustomMenuEntry(int32_t slot, int32_t index) {
  if (const CustomMenuList* list = GetCustomMenuList(slot)) list->RunEntry(index);
}

}  // namespace

void HandleMenuCommand(int32_t id) {
  // A custom menu item could run an event on a half-read map: while a map
  // loads they are ignored, as while an event runs.
  if (id >= 1300 && id <= 1599 && gCurrentMap != nullptr && gCurrentMap->IsLoading()) return;
  const MenuCommand command = DecodeMenuCommand(id);
  // While an event runs every menu command is ignored; the pump still runs.
  switch (gEventRunning != 0 ? MenuCommandKind::kNone : command.kind) {
    case MenuCommandKind::kExit:
      if (gMenuQuitHandler != nullptr) {
        gMenuQuitHandler();
      } else {
        QuitCurrentGame();
      }
      gFrameWaitCancelled = 1;
      break;
    case MenuCommandKind::kFileItem:
    case MenuCommandKind::kGameItem:
      RunCustomMenuEntry(command.slot, command.index);
      gFrameWaitCancelled = 1;
      break;
    case MenuCommandKind::kAbout:
    case MenuCommandKind::kHelpItem: {
      // The live view shows while a help item runs, even when paused; the
      // paused view comes back afterwards with a full redraw.
      PixelBuffer* snapshot = gScreenSnapshot;
      // With no snapshot, PaintGameWindow falls back to the back buffer. The pointer is kept and
      // put back below, once the dialog or the event has returned.
      gScreenSnapshot = nullptr;
      if (command.kind == MenuCommandKind::kAbout) RunModalDialog(new AboutDialog());
      if (command.kind == MenuCommandKind::kHelpItem) RunCustomMenuEntry(command.slot, command.index);
      gScreenSnapshot = snapshot;
      if (snapshot != nullptr) ClearMainScene();
      ResetFrameClock();
      gStopPumping = 1;
      gFrameWaitCancelled = 1;
      break;
    }
    case MenuCommandKind::kNone:
      break;
  }
  PumpMessages();
}

std::string WebAddressOf(std::string_view text) {
  // Searching backwards from position 0 can match only at the start, so this is a prefix test that
  // does not scan the text. Empty text yields the bare prefix.
  if (text.rfind("http://", 0) == 0 || text.rfind("https://", 0) == 0) return std::string(text);
  return "http://" + std::string(text);
}

void OpenWebAddress(std::string_view text) { host::OpenWebAddress(WebAddressOf(text)); }
