/*
 * Translates SDL key codes to Windows virtual-key codes and back. Letters and digits are computed
 * by their offset within a contiguous range, and the other keys are found by scanning one constant
 * table that both directions share, so a row added there serves both. The left and right forms of
 * Shift, Ctrl and Alt come from a separate switch and have no way back. No state is kept, and 0
 * means no match.
 */
#include "host/host_key_table.h"

#include <SDL.h>

namespace host {
namespace {

// A virtual key may stand in several rows, but a key code should stand in one: the scans stop at
// the first match, so a second row for the same key code would not be reached from it.
struct KeyRow {
  SDL_Keycode keycode;
  uint16_t virtualKey;
};

// Keys whose virtual key is not derived from their character (letters and
// digits are handled before this table).
constexpr KeyRow kKeyRows[] = {
    {SDLK_BACKSPACE, 0x08},    {SDLK_TAB, 0x09},          {SDLK_CLEAR, 0x0C},
    {SDLK_RETURN, 0x0D},       {SDLK_KP_ENTER, 0x0D},     {SDLK_RETURN2, 0x0D},
    {SDLK_LSHIFT, 0x10},       {SDLK_RSHIFT, 0x10},       {SDLK_LCTRL, 0x11},
    {SDLK_RCTRL, 0x11},        {SDLK_LALT, 0x12},         {SDLK_RALT, 0x12},
    {SDLK_PAUSE, 0x13},        {SDLK_CAPSLOCK, 0x14},     {SDLK_ESCAPE, 0x1B},
    {SDLK_SPACE, 0x20},        {SDLK_PAGEUP, 0x21},       {SDLK_PAGEDOWN, 0x22},
    {SDLK_END, 0x23},          {SDLK_HOME, 0x24},         {SDLK_LEFT, 0x25},
    {SDLK_UP, 0x26},           {SDLK_RIGHT, 0x27},        {SDLK_DOWN, 0x28},
    {SDLK_SELECT, 0x29},       {SDLK_EXECUTE, 0x2B},      {SDLK_PRINTSCREEN, 0x2C},
    {SDLK_INSERT, 0x2D},       {SDLK_DELETE, 0x2E},       {SDLK_HELP, 0x2F},
    {SDLK_LGUI, 0x5B},         {SDLK_RGUI, 0x5C},         {SDLK_APPLICATION, 0x5D},
    {SDLK_SLEEP, 0x5F},        {SDLK_KP_0, 0x60},         {SDLK_KP_1, 0x61},
    {SDLK_KP_2, 0x62},         {SDLK_KP_3, 0x63},         {SDLK_KP_4, 0x64},
    {SDLK_KP_5, 0x65},         {SDLK_KP_6, 0x66},         {SDLK_KP_7, 0x67},
    {SDLK_KP_8, 0x68},         {SDLK_KP_9, 0x69},         {SDLK_KP_MULTIPLY, 0x6A},
    {SDLK_KP_PLUS, 0x6B},      {SDLK_KP_COMMA, 0x6C},     {SDLK_KP_MINUS, 0x6D},
    {SDLK_KP_PERIOD, 0x6E},    {SDLK_KP_DECIMAL, 0x6E},   {SDLK_KP_DIVIDE, 0x6F},
    {SDLK_F1, 0x70},           {SDLK_F2, 0x71},           {SDLK_F3, 0x72},
    {SDLK_F4, 0x73},           {SDLK_F5, 0x74},           {SDLK_F6, 0x75},
    {SDLK_F7, 0x76},           {SDLK_F8, 0x77},           {SDLK_F9, 0x78},
    {SDLK_F10, 0x79},          {SDLK_F11, 0x7A},          {SDLK_F12, 0x7B},
    {SDLK_F13, 0x7C},          {SDLK_F14, 0x7D},          {SDLK_F15, 0x7E},
    {SDLK_F16, 0x7F},          {SDLK_F17, 0x80},          {SDLK_F18, 0x81},
    {SDLK_F19, 0x82},          {SDLK_F20, 0x83},          {SDLK_F21, 0x84},
    {SDLK_F22, 0x85},          {SDLK_F23, 0x86},          {SDLK_F24, 0x87},
    {SDLK_NUMLOCKCLEAR, 0x90}, {SDLK_SCROLLLOCK, 0x91},   {SDLK_SEMICOLON, 0xBA},
    {SDLK_EQUALS, 0xBB},       {SDLK_COMMA, 0xBC},        {SDLK_MINUS, 0xBD},
    {SDLK_PERIOD, 0xBE},       {SDLK_SLASH, 0xBF},        {SDLK_BACKQUOTE, 0xC0},
    {SDLK_LEFTBRACKET, 0xDB},  {SDLK_BACKSLASH, 0xDC},    {SDLK_RIGHTBRACKET, 0xDD},
    {SDLK_QUOTE, 0xDE},        {SDLK_LESS, 0xE2},
};

}  // namespace

uint16_t VirtualKeyFromKeycode(int32_t keycode) {
  // SDL names a letter key by its lower-case character, while the virtual key is the upper-case
  // one: SDLK_c is 2 past SDLK_a, giving 'A' + 2 = 0x43.
  if (keycode >= SDLK_a && keycode <= SDLK_z) return static_cast<uint16_t>('A' + (keycode - SDLK_a));
  if (keycode >= SDLK_0 && keycode <= SDLK_9) return static_cast<uint16_t>('0' + (keycode - SDLK_0));
  for (const KeyRow& row : kKeyRows) {
    if (row.keycode == keycode) return row.virtualKey;
  }
  return 0;
}

// Modifiers only: any other key gives 0 here even when VirtualKeyFromKeycode knows it.
uint16_t SidedVirtualKeyFromKeycode(int32_t keycode) {
  switch (keycode) {
    case SDLK_LSHIFT: return 0xA0;
    case SDLK_RSHIFT: return 0xA1;
    case SDLK_LCTRL: return 0xA2;
    case SDLK_RCTRL: return 0xA3;
    case SDLK_LALT: return 0xA4;
    case SDLK_RALT: return 0xA5;
    default: return 0;
  }
}

int32_t KeycodeFromVirtualKey(uint16_t virtualKey) {
  // Only upper-case values are letters here: 0x61 is 'a' as a character but keypad 1 as a virtual
  // key, and is left to the table.
  if (virtualKey >= 'A' && virtualKey <= 'Z') return SDLK_a + (virtualKey - 'A');
  if (virtualKey >= '0' && virtualKey <= '9') return SDLK_0 + (virtualKey - '0');
  // Row order decides between keys that share a code: 0x0D gives SDLK_RETURN, not the keypad's
  // Enter, and 0x10 gives the left Shift.
  for (const KeyRow& row : kKeyRows) {
    if (row.virtualKey == virtualKey) return row.keycode;
  }
  // The sided codes 0xA0 to 0xA5 end here too, as the table holds only the unsided ones.
  return 0;
}

}  // namespace host
