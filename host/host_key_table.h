#pragma once
// The exact table from desktop key codes to Windows virtual-key codes (US layout).
#include <cstdint>

namespace host {

// The virtual key of a desktop key code, as a key message reports it: both
// Shift keys give VK_SHIFT (0x10), both Ctrl keys VK_CONTROL, both Alt keys
// VK_MENU. 0 for a key without a virtual key.
uint16_t VirtualKeyFromKeycode(int32_t keycode);
// The left/right form for Shift, Ctrl and Alt (VK_LSHIFT..VK_RMENU); 0 for others.
uint16_t SidedVirtualKeyFromKeycode(int32_t keycode);
// The first desktop key code whose virtual key this is (scripted input: the
// arrows, the keypad); 0 when no key gives it.
int32_t KeycodeFromVirtualKey(uint16_t virtualKey);

}  // namespace host
