#pragma once
// The window's menus: File with Exit, Help with About, and a Game menu between
// them when the scenario has Game items. The scenario's items run its events
// and may carry a Ctrl shortcut. Chosen items arrive as commands that the
// message pump carries out after the frame's events, never inside the window
// procedure.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/host_menu.h"

// Command ids.
enum : int32_t {
  kMenuFileFirst = 1300,  // File item i: 1300 + i
  kMenuExit = 1399,
  kMenuGameFirst = 1400,  // Game item i: 1400 + i
  kMenuHelpFirst = 1500,  // Help item i: 1500 + i
  kMenuAbout = 1599,
};

// The menus as the window shows them: File at 0, Game at 1 when present,
// Help last.
extern host::MenuBar gMenuBar;
extern uint8_t gHasGameMenu;
// Built by AddCustomMenus; always holds Ctrl+Q once built.
extern std::vector<host::Accelerator> gAcceleratorTable;
extern uint8_t gAcceleratorTableBuilt;

// The bar with File (Exit) and Help (About), both disabled until the game is
// ready. Runs before the window is made, which then shows the bar.
void InitMenus();
// Adds the scenario's items (after the plugins added theirs) and builds the
// accelerator table; a window that is open gets both at once.
void AddCustomMenus();
// With greyAll, disables every menu; else enables File and Help, and Game only
// while a game is in progress.
void UpdateMenus(bool greyAll);
// Gives the window the bar and the accelerators again (after it was made anew).
void ApplyMenusToWindow();
// Forgets the bar and destroys the accelerator table (shutdown).
void FreeMenus();

// What a command id stands for.
enum class MenuCommandKind : uint8_t { kNone, kExit, kAbout, kFileItem, kGameItem, kHelpItem };
struct MenuCommand {
  MenuCommandKind kind = MenuCommandKind::kNone;
  int32_t slot = -1;   // the custom menu slot of an item
  int32_t index = -1;  // the item's index in its list
};
// The id is taken as 16 bits.
MenuCommand DecodeMenuCommand(int32_t id);

// What Exit runs; null runs QuitCurrentGame.
extern void (*gMenuQuitHandler)();

// Carries out a command; installed as the message pump's menu handler. Every
// command ends by pumping the messages again.
void HandleMenuCommand(int32_t id);

// The address a web link opens: the text itself when it begins with
// "http://" or "https://" (exact case), else the text after "http://".
std::string WebAddressOf(std::string_view text);
// Opens the address of the text in the desktop's browser; the result is not
// examined.
void OpenWebAddress(std::string_view text);
