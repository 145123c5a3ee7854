/*
 * Checks the mapping between SDL keycodes and Windows virtual keys in both directions. One table
 * of cases serves the forward lookup, the left or right variant of a modifier, and the way back
 * from virtual key to keycode. The functions are called directly, so no window or desktop
 * connection is needed.
 */
#include <SDL_keycode.h>
#include <gtest/gtest.h>

#include "host/host_key_table.h"

namespace {

// A virtualKey of 0 means the key has no counterpart. A sided value of 0 means the key is not
// split into left and right; Shift, Ctrl and Alt have both a common code and a sided one.
struct KeyCase {
  SDL_Keycode keycode;
  uint16_t virtualKey;
  uint16_t sided;
};

// The virtual keys a US keyboard reports, including the shifted-symbol keys that
// keep their own codes (a '.' key is 0xBE, never '.').
const KeyCase kKeys[] = {
    {SDLK_a, 0x41, 0},           {SDLK_m, 0x4D, 0},          {SDLK_z, 0x5A, 0},
    {SDLK_0, 0x30, 0},           {SDLK_9, 0x39, 0},          {SDLK_BACKSPACE, 0x08, 0},
    {SDLK_TAB, 0x09, 0},         {SDLK_RETURN, 0x0D, 0},     {SDLK_KP_ENTER, 0x0D, 0},
    {SDLK_LSHIFT, 0x10, 0xA0},   {SDLK_RSHIFT, 0x10, 0xA1},  {SDLK_LCTRL, 0x11, 0xA2},
    {SDLK_RCTRL, 0x11, 0xA3},    {SDLK_LALT, 0x12, 0xA4},    {SDLK_RALT, 0x12, 0xA5},
    {SDLK_PAUSE, 0x13, 0},       {SDLK_CAPSLOCK, 0x14, 0},   {SDLK_ESCAPE, 0x1B, 0},
    {SDLK_SPACE, 0x20, 0},       {SDLK_PAGEUP, 0x21, 0},     {SDLK_PAGEDOWN, 0x22, 0},
    {SDLK_END, 0x23, 0},         {SDLK_HOME, 0x24, 0},       {SDLK_LEFT, 0x25, 0},
    {SDLK_UP, 0x26, 0},          {SDLK_RIGHT, 0x27, 0},      {SDLK_DOWN, 0x28, 0},
    {SDLK_INSERT, 0x2D, 0},      {SDLK_DELETE, 0x2E, 0},     {SDLK_KP_0, 0x60, 0},
    {SDLK_KP_5, 0x65, 0},        {SDLK_KP_9, 0x69, 0},       {SDLK_KP_MULTIPLY, 0x6A, 0},
    {SDLK_KP_PLUS, 0x6B, 0},     {SDLK_KP_MINUS, 0x6D, 0},   {SDLK_KP_PERIOD, 0x6E, 0},
    {SDLK_KP_DIVIDE, 0x6F, 0},   {SDLK_F1, 0x70, 0},         {SDLK_F12, 0x7B, 0},
    {SDLK_F13, 0x7C, 0},         {SDLK_F24, 0x87, 0},        {SDLK_NUMLOCKCLEAR, 0x90, 0},
    {SDLK_SCROLLLOCK, 0x91, 0},  {SDLK_SEMICOLON, 0xBA, 0},  {SDLK_EQUALS, 0xBB, 0},
    {SDLK_COMMA, 0xBC, 0},       {SDLK_MINUS, 0xBD, 0},      {SDLK_PERIOD, 0xBE, 0},
    {SDLK_SLASH, 0xBF, 0},       {SDLK_BACKQUOTE, 0xC0, 0},  {SDLK_LEFTBRACKET, 0xDB, 0},
    {SDLK_BACKSLASH, 0xDC, 0},   {SDLK_RIGHTBRACKET, 0xDD, 0}, {SDLK_QUOTE, 0xDE, 0},
    {SDLK_LGUI, 0x5B, 0},        {SDLK_RGUI, 0x5C, 0},       {SDLK_APPLICATION, 0x5D, 0},
    {SDLK_UNKNOWN, 0, 0},        {SDLK_AUDIOMUTE, 0, 0},     {0xE4 /* a-umlaut */, 0, 0},
};

TEST(HostKeyTable, GivesTheUsLayoutVirtualKeys) {
  for (const KeyCase& k : kKeys) {
    SCOPED_TRACE(k.keycode);
    EXPECT_EQ(host::VirtualKeyFromKeycode(k.keycode), k.virtualKey);
    EXPECT_EQ(host::SidedVirtualKeyFromKeycode(k.keycode), k.sided);
  }
}

TEST(HostKeyTable, EveryLetterAndDigitMapsToItsUpperCaseCharacter) {
  for (SDL_Keycode c = SDLK_a; c <= SDLK_z; ++c) {
    // SDL gives letter keys their lower-case ASCII code, so the result is shifted to upper case:
    // 'c' is two past 'a' and gives 'C'. Digits keep their code.
    EXPECT_EQ(host::VirtualKeyFromKeycode(c), 'A' + (c - SDLK_a));
  }
  for (SDL_Keycode c = SDLK_0; c <= SDLK_9; ++c) EXPECT_EQ(host::VirtualKeyFromKeycode(c), c);
}

// Scripted input goes the other way: each virtual key comes from a key that
// gives it back (Return from the main Return key); none gives 0.
TEST(HostKeyTable, AVirtualKeyNamesAKeyThatGivesItBack) {
  for (const KeyCase& k : kKeys) {
    // Keys without a virtual key have no way back, so they are left out.
    if (k.virtualKey == 0) continue;
    SCOPED_TRACE(k.virtualKey);
    // The virtual keys are compared, not the keycodes, because several keys share one: keypad
    // Enter and Return both give 0x0D, and both Shift keys give 0x10.
    EXPECT_EQ(host::VirtualKeyFromKeycode(host::KeycodeFromVirtualKey(k.virtualKey)), k.virtualKey);
  }
  // Where keys share a code the choice must be fixed, and here the main Return key wins over the
  // keypad's.
  EXPECT_EQ(host::KeycodeFromVirtualKey(0x0D), SDLK_RETURN);
  EXPECT_EQ(host::KeycodeFromVirtualKey(0x27), SDLK_RIGHT);
  EXPECT_EQ(host::KeycodeFromVirtualKey(0xFF), 0);
}

}  // namespace
