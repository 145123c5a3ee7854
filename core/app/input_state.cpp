/*
 * Collects key, mouse and text input as messages arrive and gives the game a steady view of it per
 * frame. Messages change the live records; UpdateInput copies them to the frame records and clears
 * the live presses, and most key queries read the frame side. Button states and the click flags
 * have no frame copy, so they can change between two snapshots. InitInput must run first: without
 * the records key messages are dropped and key queries answer no.
 */
#include "core/app/input_state.h"

#include <bitset>

#include "host/host_event.h"

KeyRecords* gKeysLive = nullptr;
KeyRecords* gKeysFrame = nullptr;
int32_t gMouseX = 0, gMouseY = 0;
int32_t gFrameMouseX = 0, gFrameMouseY = 0;
uint8_t gMouseMoved = 1;
int32_t gLeftButton = 0, gMiddleButton = 0, gRightButton = 0;
uint8_t gMouseClicked = 0;
uint8_t gMouseDoubleClicked = 0;
uint8_t gTextInputEnabled = 0;
std::vector<uint8_t> gTypedChars;
std::string gTypedText;
uint32_t gTypedTextLimit = 0;

namespace {

constexpr int32_t kVirtualKeyCount = 256;
// The virtual keys held: the one truth of what is down, from which every
// code's level follows.
std::bitset<kVirtualKeyCount> gHeldKeys;
// The button presses since the last snapshot, and the snapshot's.
std::array<bool, 3> gButtonPressesLive = {};
std::array<bool, 3> gButtonPressesFrame = {};

bool gClickSinceSnapshot = false;
void (*gBeforeSnapshot)() = nullptr;

void ForgetButtonPresses() {
  gButtonPressesLive.fill(false);
  gButtonPressesFrame.fill(false);
}

constexpr int32_t kVkBack = 0x08, kVkTab = 0x09, kVkReturn = 0x0D, kVkEscape = 0x1B;
constexpr int32_t kVkLeft = 0x25, kVkUp = 0x26, kVkRight = 0x27, kVkDown = 0x28;
constexpr int32_t kVkDelete = 0x2E, kVkF1 = 0x70, kVkF12 = 0x7B;
constexpr int32_t kVkPad1 = 0x61, kVkPad2 = 0x62, kVkPad3 = 0x63, kVkPad4 = 0x64, kVkPad5 = 0x65;
constexpr int32_t kVkPad6 = 0x66, kVkPad7 = 0x67, kVkPad8 = 0x68, kVkPad9 = 0x69;

// Letters become lower case, so 'A' (65) gives 97, and F3 gives kKeyF1 + 2. Keypad 5 shares the
// code of keypad 2. A key with no case here keeps its own number.
int32_t EngineCode(int32_t vk) {
  switch (vk) {
    case kVkUp: return kKeyUp;
    case kVkDown: return kKeyDown;
    case kVkLeft: return kKeyLeft;
    case kVkRight: return kKeyRight;
    case kVkPad8: return kKeyPad8;
    case kVkPad2:
    case kVkPad5: return kKeyPad2;
    case kVkPad4: return kKeyPad4;
    case kVkPad6: return kKeyPad6;
    case kVkPad9: return kKeyPad9;
    case kVkPad7: return kKeyPad7;
    case kVkPad3: return kKeyPad3;
    case kVkPad1: return kKeyPad1;
    case kVkReturn: return kKeyReturn;
    case kVkEscape: return kKeyEscape;
    case kVkBack: return kKeyBackspace;
    case kVkDelete: return kKeyDelete;
    case kVkTab: return kKeyTab;
    default: break;
  }
  if (vk >= kVkF1 && vk <= kVkF12) return kKeyF1 + (vk - kVkF1);
  if (vk >= 'A' && vk <= 'Z') return vk + ('a' - 'A');
  return vk;
}

int32_t CharacterCode(int32_t vk) {
  switch (vk) {
    case kVkReturn: return 10;
    case kVkEscape: return 27;
    case kVkBack: return 8;
    case kVkDelete: return 127;
    case kVkTab: return 9;
    default: return EngineCode(vk);
  }
}

// The engine codes of a virtual key, in every translation mode (Return gives
// 280, 13 and 10), and for each code the virtual keys that give it.
struct KeyTables {
  std::array<std::vector<int32_t>, kVirtualKeyCount> codesOf;
  std::array<std::vector<int32_t>, kKeySlotCount> keysOf;
};

// Declared ahead because the level code above needs the tables, while building them needs
// TranslateVirtualKey, which is defined further down.
const KeyTables& Tables();

bool ValidCode(int32_t code) { return code >= 0 && code < kKeySlotCount; }

KeyRecord* LiveRecord(int32_t code) {
  if (gKeysLive == nullptr || !ValidCode(code)) return nullptr;
  return &(*gKeysLive)[static_cast<size_t>(code)];
}

// A code is down while any key that gives it is held.
void RecomputeLevel(int32_t code) {
  KeyRecord* record = LiveRecord(code);
  if (record == nullptr) return;
  bool down = false;
  // Testing all the keys matters when two share a code: letting go of keypad 5 while keypad 2 is
  // held must leave kKeyPad2 down.
  for (const int32_t vk : Tables().keysOf[static_cast<size_t>(code)]) down = down || gHeldKeys.test(static_cast<size_t>(vk));
  record->down = down;
}

void SetHeld(int32_t virtualKey, bool held) {
  if (virtualKey < 0 || virtualKey >= kVirtualKeyCount) return;
  // This shortcut is right only while gHeldKeys and the live levels agree, so code that clears one
  // must clear the other, as InitInput and ResetInput do.
  if (gHeldKeys.test(static_cast<size_t>(virtualKey)) == held) return;
  gHeldKeys.set(static_cast<size_t>(virtualKey), held);
  for (const int32_t code : Tables().codesOf[static_cast<size_t>(virtualKey)]) RecomputeLevel(code);
}

void SetButton(int32_t& button, int32_t x, int32_t y, int32_t state) {
  gMouseX = x;
  gMouseY = y;
  // A double click leaves the button's state alone and only raises flags; the release that follows
  // is judged against the state from before it.
  if (state == kButtonDoubleClick) {
    gMouseDoubleClicked = 1;
    gClickSinceSnapshot = true;
    return;
  }
  // A click is a change from down to up. A swallowed button counts as neither, so its later
  // release raises no click.
  const bool wasDown = button == kButtonDown || button == kButtonDownByOther;
  const bool nowUp = state == kButtonUp || state == kButtonUpByOther;
  if (wasDown && nowUp) {
    gMouseClicked = 1;
    gClickSinceSnapshot = true;
  }
  button = state;
}

// SetButton treats both forms of a state alike, so ageing neither makes nor loses a click.
void AgeButton(int32_t& button) {
  if (button == kButtonDownByOther) button = kButtonDown;
  else if (button == kButtonUpByOther) button = kButtonUp;
}

}  // namespace

// Start with mode 0 and pass nextMode back in until it is 0. Escape gives kKeyEscape, then 27 in
// mode 1; a letter is done after one code. Return goes through modes 0, 2 and 1.
void TranslateVirtualKey(int32_t virtualKey, int32_t mode, int32_t& code, int32_t& nextMode) {
  nextMode = 0;
  if (mode == 1) {
    code = CharacterCode(virtualKey);
    return;
  }
  if (mode == 2) {
    code = virtualKey == kVkReturn ? 13 : CharacterCode(virtualKey);
    if (virtualKey == kVkReturn) nextMode = 1;
    return;
  }
  code = EngineCode(virtualKey);
  if (virtualKey == kVkReturn) {
    nextMode = 2;
  } else if (virtualKey == kVkEscape || virtualKey == kVkBack || virtualKey == kVkDelete || virtualKey == kVkTab) {
    nextMode = 1;
  }
}

namespace {
const KeyTables& Tables() {
  // Built once, at the first call. The inner loop ends because mode 2 leads only to 1, and 1 only
  // to 0.
  static const KeyTables tables = [] {
    KeyTables t;
    for (int32_t vk = 0; vk < kVirtualKeyCount; ++vk) {
      int32_t mode = 0;
      do {
        int32_t code = 0, next = 0;
        TranslateVirtualKey(vk, mode, code, next);
        // Codes without a slot are left out here, which lets OnKeyMessage index the records by
        // these lists without a range check.
        if (ValidCode(code)) {
          t.codesOf[static_cast<size_t>(vk)].push_back(code);
          t.keysOf[static_cast<size_t>(code)].push_back(vk);
        }
        mode = next;
      } while (mode != 0);
    }
    return t;
  }();
  return tables;
}
}  // namespace

void OnKeyMessage(int32_t virtualKey, KeyMessage message) {
  if (gKeysLive == nullptr || virtualKey < 0 || virtualKey >= kVirtualKeyCount) return;
  // A repeat says the key is held as much as a press does: a key held since
  // before a reset is held again at its next repeat.
  SetHeld(virtualKey, message != KeyMessage::kRelease);
  // A release clears the level but not the press, so a key tapped and let go between two snapshots
  // still counts as pressed in the next frame.
  if (message == KeyMessage::kRelease) return;
  for (const int32_t code : Tables().codesOf[static_cast<size_t>(virtualKey)]) {
    KeyRecord& record = (*gKeysLive)[static_cast<size_t>(code)];
    if (message == KeyMessage::kPress) {
      record.pressed = true;
    } else {
      record.repeated = true;
    }
  }
}

// Works through a key, not the record, so the key's other codes follow: setting 13 also sets 280
// and 10. Clearing releases all keys that give the code, since one still held would keep it down.
void SetKeyState(int32_t code, int32_t value) {
  if (!ValidCode(code)) return;
  const std::vector<int32_t>& keys = Tables().keysOf[static_cast<size_t>(code)];
  if (value != 0) {
    if (!keys.empty()) OnKeyMessage(keys.front(), KeyMessage::kPress);
    return;
  }
  for (const int32_t vk : keys) OnKeyMessage(vk, KeyMessage::kRelease);
}

void ReleaseKey(int32_t code) { SetKeyState(code, 0); }

int32_t VirtualKeyOf(int32_t code) {
  if (!ValidCode(code)) return -1;
  const std::vector<int32_t>& keys = Tables().keysOf[static_cast<size_t>(code)];
  return keys.empty() ? -1 : keys.front();
}

bool WasKeyPressed(int32_t code) {
  return gKeysFrame != nullptr && ValidCode(code) && (*gKeysFrame)[static_cast<size_t>(code)].pressed;
}

bool WasKeyPressedOrRepeated(int32_t code) {
  if (gKeysFrame == nullptr || !ValidCode(code)) return false;
  const KeyRecord& record = (*gKeysFrame)[static_cast<size_t>(code)];
  return record.pressed || record.repeated;
}

// Spends this one code in the current frame. The repeat flag and the other codes of the same key
// stay set: after spending 13, a press of Return still shows under 280 and 10.
void ConsumeKeyPress(int32_t code) {
  if (gKeysFrame != nullptr && ValidCode(code)) (*gKeysFrame)[static_cast<size_t>(code)].pressed = false;
}

void ForgetKeyPresses() {
  // Both copies are cleared: a press left in the live one would surface at the next snapshot.
  // Levels stay, so held keys remain down.
  for (KeyRecords* records : {gKeysLive, gKeysFrame}) {
    if (records == nullptr) continue;
    for (KeyRecord& record : *records) record.pressed = record.repeated = false;
  }
}

int32_t IsKeyDownIn(const KeyRecords* keys, int32_t code) {
  if (keys == nullptr || !ValidCode(code)) return 0;
  return (*keys)[static_cast<size_t>(code)].down ? 1 : 0;
}

int32_t IsKeyDown(int32_t code) { return IsKeyDownIn(gKeysFrame, code); }

bool IsKeyDownOrPressed(int32_t code) { return IsKeyDown(code) != 0 || WasKeyPressed(code); }

const KeyRecords* GetKeyArray() { return gKeysFrame; }

bool IsDirectionKeyDown() {
  // Both loops rely on the direction codes being unbroken ranges in this order; renumbering them
  // would change what counts as a direction.
  for (int32_t code = kKeyUp; code <= kKeyRight; ++code) {
    if (IsKeyDown(code) != 0) return true;
  }
  for (int32_t code = kKeyPad8; code <= kKeyPad1; ++code) {
    if (IsKeyDown(code) != 0) return true;
  }
  return false;
}

bool IsControlHeld() {
  constexpr int32_t kControlCode = 17;
  // Reads the live record, so a change since the last snapshot already counts, unlike in
  // IsKeyDown.
  const KeyRecord* record = LiveRecord(kControlCode);
  return record != nullptr && record->down;
}

void RereadKeyboardStateFrom(const uint8_t states[256]) {
  if (gKeysLive == nullptr) return;
  // The high bit of a state byte marks a held key. Only levels change here: a key found held is
  // down but does not count as pressed.
  for (int32_t vk = 0; vk < kVirtualKeyCount; ++vk) SetHeld(vk, (states[vk] & 0x80) != 0);
}

void RereadKeyboardState() {
  uint8_t states[256] = {};
  host::ReadKeyboardState(states);
  RereadKeyboardStateFrom(states);
}

void SetMousePosition(int32_t x, int32_t y) {
  gMouseX = x;
  gMouseY = y;
}

void SetLeftButton(int32_t x, int32_t y, int32_t state) { SetButton(gLeftButton, x, y, state); }
void SetMiddleButton(int32_t x, int32_t y, int32_t state) { SetButton(gMiddleButton, x, y, state); }
void SetRightButton(int32_t x, int32_t y, int32_t state) { SetButton(gRightButton, x, y, state); }

void AgeMouseButtons() {
  AgeButton(gLeftButton);
  AgeButton(gMiddleButton);
  AgeButton(gRightButton);
}

void NoteButtonPress(MouseButton button) { gButtonPressesLive[static_cast<size_t>(button)] = true; }

bool WasButtonPressed(MouseButton button) { return gButtonPressesFrame[static_cast<size_t>(button)]; }

// Cleared by each UpdateInput, whereas the flag behind WasClicked lasts until ClearClick or a
// mouse reset.
bool HasClickSinceSnapshot() { return gClickSinceSnapshot; }

void SetBeforeSnapshotHandler(void (*handler)()) { gBeforeSnapshot = handler; }

void SwallowMouseButtons() {
  ForgetButtonPresses();
  gLeftButton = kButtonSwallowed;
  gMiddleButton = kButtonSwallowed;
  gRightButton = kButtonSwallowed;
}

// The position is the snapshot's, but the button state is current. Left and middle are merged, so
// the caller cannot tell which one gave it.
void GetMouseAndButtons(int32_t& x, int32_t& y, int32_t& state) {
  x = gFrameMouseX;
  y = gFrameMouseY;
  state = gLeftButton | gMiddleButton;
}

void GetMouseWithRightButton(int32_t& x, int32_t& y, int32_t& state) {
  x = gFrameMouseX;
  y = gFrameMouseY;
  state = gRightButton;
}

bool HasMouseMoved() { return gMouseMoved != 0; }
bool WasClicked() { return gMouseClicked != 0; }
void ClearClick() { gMouseClicked = 0; }
bool WasDoubleClicked() { return gMouseDoubleClicked != 0; }
void ClearDoubleClick() { gMouseDoubleClicked = 0; }

void ResetMouse() {
  gMouseX = 0;
  gMouseY = 0;
  gLeftButton = gMiddleButton = gRightButton = kButtonUp;
  gMouseMoved = 1;
  gMouseClicked = 0;
  gMouseDoubleClicked = 0;
  ForgetButtonPresses();
}

void ResetInput(HeldKeys held) {
  ResetMouse();
  ForgetKeyPresses();
  // With kKeep only the mouse and the presses are reset. Otherwise the live levels go too, while
  // the frame's levels last until the next UpdateInput.
  if (held == HeldKeys::kKeep) return;
  gHeldKeys.reset();
  if (gKeysLive != nullptr) gKeysLive->fill(KeyRecord{});
}

void EnableTextInput(bool enable) {
  if (!enable) {
    gTextInputEnabled = 0;
    return;
  }
  // Enabling twice keeps the text and limit already set; only a change from off to on clears them.
  // Disabling leaves the text readable.
  if (gTextInputEnabled != 0) return;
  gTextInputEnabled = 1;
  gTypedText.clear();
  gTypedTextLimit = 0;
}

void QueueTypedChar(uint8_t character) {
  if (gTextInputEnabled != 0) gTypedChars.push_back(character);
}

void GetTypedText(std::string& out, bool clear) {
  out = gTypedText;
  if (clear) gTypedText.clear();
}

// Takes the text as given; a limit is applied to it only by the next UpdateInput with text input
// on.
void SetTypedText(const std::string& text) { gTypedText = text; }
void ClearTypedText() { gTypedText.clear(); }
void SetTypedTextLimit(uint32_t limit) { gTypedTextLimit = limit; }

void InitInput() {
  gTextInputEnabled = 0;
  gTypedText.clear();
  gTypedTextLimit = 0;
  gTypedChars.clear();
  gMouseX = gMouseY = gFrameMouseX = gFrameMouseY = 0;
  gLeftButton = gMiddleButton = gRightButton = kButtonUp;
  gMouseMoved = 1;
  gMouseClicked = 0;
  gMouseDoubleClicked = 0;
  gHeldKeys.reset();
  ForgetButtonPresses();
  // Deleting null does nothing, so this works at the first start and also when called again
  // without a shutdown.
  delete gKeysLive;
  delete gKeysFrame;
  gKeysLive = new KeyRecords{};
  gKeysFrame = new KeyRecords{};
}

void ShutdownInput() {
  delete gKeysLive;
  delete gKeysFrame;
  gKeysLive = nullptr;
  gKeysFrame = nullptr;
  gHeldKeys.reset();
  gTypedChars.clear();
  gTypedText.clear();
}

void UpdateInput() {
  // Runs before anything is copied, so input the handler brings in still belongs to this snapshot.
  if (gBeforeSnapshot != nullptr) gBeforeSnapshot();
  gClickSinceSnapshot = false;
  if (gMouseX != gFrameMouseX || gMouseY != gFrameMouseY) {
    gFrameMouseX = gMouseX;
    gFrameMouseY = gMouseY;
    gMouseMoved = 1;
  } else {
    gMouseMoved = 0;
  }
  gButtonPressesFrame = gButtonPressesLive;
  gButtonPressesLive.fill(false);
  // The snapshot takes the levels and the edges since the last one; the live
  // edges start again.
  if (gKeysLive != nullptr && gKeysFrame != nullptr) {
    *gKeysFrame = *gKeysLive;
    // Levels are kept: a key held over three snapshots is down in all three but pressed only in
    // the first.
    for (KeyRecord& record : *gKeysLive) record.pressed = record.repeated = false;
  }
  if (gTextInputEnabled != 0) {
    for (const uint8_t c : gTypedChars) {
      if (c == 8) {
        if (!gTypedText.empty()) gTypedText.pop_back();
      } else if ((c >= 32 && c <= 126) || c == 11 || c == 12) {
        gTypedText.push_back(static_cast<char>(c));
      }
    }
    // The limit is applied after the whole queue, and 0 means none. With limit 3 and text "abc", a
    // typed 'd' followed by a backspace leaves "abc".
    if (gTypedTextLimit != 0 && gTypedText.size() > gTypedTextLimit) gTypedText.resize(gTypedTextLimit);
  }
  // Emptied even when text input is off, so characters queued before it was disabled do not appear
  // once it is enabled again.
  gTypedChars.clear();
}
