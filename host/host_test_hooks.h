#pragma once
// Hooks for the host's own tests: desktop events pushed as if the desktop sent
// them, and read-back of what the window shows.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/host_types.h"

namespace host::test {

enum class WindowEventKind : uint8_t {
  kFocusGained, kFocusLost, kMinimised, kRestored, kClose, kExposed, kLeave, kEnter,
};

enum class ArrowKey : uint8_t { kUp, kDown, kLeft, kRight };
// The desktop key code of an arrow key, for PushKey.
int32_t ArrowKeycode(ArrowKey arrow);

// keycode is a desktop key code; modifiers are ModifierBits (left-hand keys).
void PushKey(WindowId window, int32_t keycode, bool down, bool repeat, uint8_t modifiers);
void PushText(WindowId window, std::string_view utf8);
// Positions are window pixels; button is 1 left, 2 middle, 3 right.
void PushMouseMotion(WindowId window, int32_t x, int32_t y);
void PushMouseButton(WindowId window, uint8_t button, bool down, uint8_t clicks, int32_t x, int32_t y);
void PushWindowEvent(WindowId window, WindowEventKind kind);
void PushQuit();

// Calls the idle callback the host's own loops call (SetIdleCallback) once;
// false when none is set.
bool RunIdleCallback();

// The window's title as the desktop has it (UTF-8).
std::string WindowTitle(WindowId window);

// The last presented picture (24-bit, view size).
std::vector<uint8_t> LastPicture(WindowId window);
// Draws the window as it would be shown and reads it back (24-bit, blue first,
// window size); empty when the window cannot be read.
std::vector<uint8_t> ReadWindowPixels(WindowId window, int32_t& width, int32_t& height);

// The centre of a menu's title in the strip, and of an item of it when open
// (window pixels); false when there is no such menu or item.
bool MenuTitleCentre(WindowId window, size_t menu, int32_t& x, int32_t& y);
bool MenuItemCentre(WindowId window, size_t menu, size_t item, int32_t& x, int32_t& y);

}  // namespace host::test
