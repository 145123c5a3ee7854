#pragma once
// The window's menu strip: a row of menus drawn by the host above the game view
// (never inside the back buffer), opened by a click or Alt with the letter marked
// by "&", and keyboard accelerators that work even while the strip is hidden.
// A chosen item arrives as a kMenuCommand event.
#include <cstdint>
#include <string>
#include <vector>

#include "host/host_types.h"

namespace host {

struct MenuItem {
  std::string text;        // "&" marks the mnemonic ("&&" is a plain "&"); a tab
                           // separates the accelerator label shown at the right
  int32_t command = 0;
  bool separator = false;
  bool enabled = true;
  bool checked = false;
};

struct Menu {
  std::string title;       // "&File"
  std::vector<MenuItem> items;
  bool enabled = true;
};

struct MenuBar {
  std::vector<Menu> menus;
};

struct Accelerator {
  uint16_t virtualKey = 0;  // 'S', VK_F1...
  uint8_t modifiers = 0;    // exactly these of kModCtrl, kModAlt, kModShift
  int32_t command = 0;
};

enum class StripVisibility : uint8_t { kHidden, kShown };

// Replaces the window's menus (the strip is redrawn).
Status SetMenuBar(WindowId window, const MenuBar& bar);
MenuBar GetMenuBar(WindowId window);
Status SetMenuEnabled(WindowId window, size_t menuIndex, bool enabled);
// Every item with this command id.
Status SetMenuItemEnabled(WindowId window, int32_t command, bool enabled);
Status SetMenuItemChecked(WindowId window, int32_t command, bool checked);

// Replaces the accelerator table. A key-down that matches an accelerator becomes
// its kMenuCommand instead of a key event, unless a menu item of that command
// exists and is disabled.
Status SetAccelerators(WindowId window, std::vector<Accelerator> accelerators);

// Shows or hides the strip. In a window the window grows or shrinks by the
// strip's height, so the view keeps its size.
Status SetMenuStrip(WindowId window, StripVisibility visibility);
bool IsMenuStripShown(WindowId window);
// The strip's height in window pixels (0 when hidden).
int32_t MenuStripHeight(WindowId window);

// The text of a menu title or item as drawn: "&" marks removed ("&&" kept as one
// "&"), cut at a tab. mnemonicIndex is the drawn index of the marked letter, -1
// when none.
std::string MenuLabel(const std::string& text, int32_t* mnemonicIndex);
// The mnemonic letter, upper-cased; 0 when none.
char MenuMnemonic(const std::string& text);

}  // namespace host
