#pragma once
// The input state: the live keyboard, mouse and typed text written by the
// window procedure, and the per-frame snapshot that the game reads.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr int32_t kKeySlotCount = 289;

// Engine key codes above the virtual keys.
enum : int32_t {
  kKeyUp = 256,
  kKeyDown = 257,
  kKeyLeft = 258,
  kKeyRight = 259,
  kKeyF1 = 260,
  kKeyPad8 = 272,
  kKeyPad2 = 273,
  kKeyPad4 = 274,
  kKeyPad6 = 275,
  kKeyPad9 = 276,
  kKeyPad7 = 277,
  kKeyPad3 = 278,
  kKeyPad1 = 279,
  kKeyReturn = 280,
  kKeyEscape = 281,
  kKeyBackspace = 282,
  kKeyDelete = 283,
  kKeyTab = 284,
};

// Button state codes.
enum : int32_t {
  kButtonUp = 0,
  kButtonDown = 1,
  kButtonDownByOther = 2,
  kButtonUpByOther = 4,
  kButtonSwallowed = 8,
  kButtonDoubleClick = 32,
};

using KeyArray = std::array<int32_t, kKeySlotCount>;

extern KeyArray* gKeysLive;
extern KeyArray* gKeysFrame;
extern uint8_t gControlHeld;
extern int32_t gMouseX, gMouseY;
extern int32_t gFrameMouseX, gFrameMouseY;
extern uint8_t gMouseMoved;
extern int32_t gLeftButton, gMiddleButton, gRightButton;
extern uint8_t gMouseClicked;
extern uint8_t gMouseDoubleClicked;
extern uint8_t gTextInputEnabled;
extern std::vector<uint8_t> gTypedChars;
extern std::string gTypedText;
extern uint32_t gTypedTextLimit;

// Keys.
void TranslateVirtualKey(int32_t virtualKey, int32_t mode, int32_t& code, int32_t& nextMode);
void SetKeyState(int32_t code, int32_t value);
void ReleaseKey(int32_t code);
// Marks the key held without counting a press: the desktop's key repeat and
// the re-reading of the keyboard say that a key is down, not that it went down.
void HoldKeyWithoutPress(int32_t code);
// Whether the key went down (a press, not a repeat) before this frame's
// snapshot; each press shows in one snapshot only.
bool WasKeyPressed(int32_t code);
// Spends the snapshot's press of the key, so that nothing else acts on it.
void ConsumeKeyPress(int32_t code);
// Drops every press not yet acted on (input reset, a dialog that opens).
void ForgetKeyPresses();
int32_t IsKeyDown(int32_t code);
int32_t IsKeyDownIn(const KeyArray* keys, int32_t code);
const KeyArray* GetKeyArray();
bool IsDirectionKeyDown();
bool IsControlHeld();
void SetControlHeld(bool held);
// Notes a key message; whether one came since this frame's snapshot. The
// keyboard's reread waits for a frame without one: a reread in the frame of
// a press would decide the key before the game has seen it go down.
void NoteKeyMessage();
bool KeyMessageSinceSnapshot();
// Refreshes the live keys from the host's keyboard state (states[v] & 0x80 = held).
void RereadKeyboardState();
void RereadKeyboardStateFrom(const uint8_t states[256]);

// Mouse.
void SetMousePosition(int32_t x, int32_t y);
void SetLeftButton(int32_t x, int32_t y, int32_t state);
void SetMiddleButton(int32_t x, int32_t y, int32_t state);
void SetRightButton(int32_t x, int32_t y, int32_t state);
void AgeMouseButtons();
void SwallowMouseButtons();
void GetMouseAndButtons(int32_t& x, int32_t& y, int32_t& state);
void GetMouseWithRightButton(int32_t& x, int32_t& y, int32_t& state);
bool HasMouseMoved();
bool WasClicked();
void ClearClick();
bool WasDoubleClicked();
void ClearDoubleClick();
void ResetMouse();
void ResetInput();

// Typed text.
void EnableTextInput(bool enable);
void QueueTypedChar(uint8_t character);
void GetTypedText(std::string& out, bool clear);
void SetTypedText(const std::string& text);
void ClearTypedText();
void SetTypedTextLimit(uint32_t limit);

// Life.
void InitInput();
void ShutdownInput();
void UpdateInput();
