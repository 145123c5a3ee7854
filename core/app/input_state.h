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

// One record per engine key code. The level is what walking, blocking and
// every held key read; the two edges are what a button, a list's Return, a
// closing key, a focus move or a hot key reads, so that a press acts once.
struct KeyRecord {
  // One of the keys that give the code is held.
  bool down = false;
  // One of them went down (the desktop's repeats not counted).
  bool pressed = false;
  // The desktop repeated one of them.
  bool repeated = false;
};
using KeyRecords = std::array<KeyRecord, kKeySlotCount>;

// The live records, written as key messages arrive (edges since the last
// snapshot), and the frame's snapshot, which every query reads.
extern KeyRecords* gKeysLive;
extern KeyRecords* gKeysFrame;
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

// What a key message says of its virtual key.
enum class KeyMessage : uint8_t { kPress, kRepeat, kRelease };
// A key message of the desktop: every engine code of the virtual key (all
// translation modes) follows it. The input state keeps which virtual keys are
// held, so a code that two keys give (keypad 2 and 5, 'j' to 'o' and the
// keypad's operators) is down while either is held.
void OnKeyMessage(int32_t virtualKey, KeyMessage message);
// The key that gives the code goes down (a press) or, with 0, every key that
// gives it goes up; codes no key gives are ignored. For callers that speak in
// engine codes.
void SetKeyState(int32_t code, int32_t value);
// The first virtual key that gives the code; -1 when none does.
int32_t VirtualKeyOf(int32_t code);
void ReleaseKey(int32_t code);
// Whether one of the code's keys went down since the snapshot before this
// frame's; each press shows in one snapshot only.
bool WasKeyPressed(int32_t code);
// Whether it went down or the desktop repeated it (the moves that follow a
// held key as fast as the desktop repeats it, and no faster).
bool WasKeyPressedOrRepeated(int32_t code);
// Whether the key is down in this frame's snapshot or went down since the
// one before: a tap whose press and release both fall between two frames
// acts once, as a key held over a frame does.
bool IsKeyDownOrPressed(int32_t code);
// Spends the snapshot's press of the key, so that nothing else acts on it.
void ConsumeKeyPress(int32_t code);
// Drops every press and repeat not yet acted on, live and in the snapshot
// (a dialog that opens or closes); what is held stays held.
void ForgetKeyPresses();
int32_t IsKeyDown(int32_t code);
int32_t IsKeyDownIn(const KeyRecords* keys, int32_t code);
const KeyRecords* GetKeyArray();
bool IsDirectionKeyDown();
// Whether Ctrl is held now, read from its key record as the key messages
// left it (not the frame's snapshot): the window procedure asks while the
// messages arrive.
bool IsControlHeld();
// Reconciles the held keys with the host's keyboard state (states[v] & 0x80 =
// held): a key the desktop holds is held, one it does not is let go. It makes
// no press and no repeat.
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
// The mouse's buttons, for the presses the frame saw.
enum class MouseButton : uint8_t { kLeft, kMiddle, kRight };
// A button message put the button down (a press or a double click's second
// press): the press shows in the next snapshot, also when the button was let
// go again before it, and a swallow drops it.
void NoteButtonPress(MouseButton button);
// Whether the button went down since the snapshot before this frame's.
bool WasButtonPressed(MouseButton button);
// Whether a click (or a double click's second press) ended since the last
// snapshot: the mouse messages after it wait for the next frame, so that each
// of two clicks between two frames is seen in a frame of its own, at its own
// place.
bool HasClickSinceSnapshot();
// Runs before every snapshot (the window procedure hands the mouse messages
// that waited back then); null for none.
void SetBeforeSnapshotHandler(void (*handler)());
bool HasMouseMoved();
bool WasClicked();
void ClearClick();
bool WasDoubleClicked();
void ClearDoubleClick();
void ResetMouse();
// What an input reset does to the keys that are held.
enum class HeldKeys : uint8_t {
  // They stay held: the window still has the keyboard and will hear them go
  // up (a dialog that closes, a location entered, a game loaded).
  kKeep,
  // They are let go: the window lost the keyboard, and what was let go
  // meanwhile was never heard (the desktop's repeat or the reread holds
  // again what is still held).
  kLetGo,
};
// The mouse reset, every press and repeat dropped, and the held keys as
// asked.
void ResetInput(HeldKeys held = HeldKeys::kKeep);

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
