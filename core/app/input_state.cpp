#include "core/app/input_state.h"

#include <bitset>

#include "host/host_event.h"

KeyArray* gKeysLive = nullptr;
KeyArray* gKeysFrame = nullptr;
uint8_t gControlHeld = 0;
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

// The keys that went down since the last snapshot, and those of the snapshot:
// a key that goes down and up within one frame still counts as pressed.
std::bitset<kKeySlotCount> gPressesLive;
// Whether a key message came since the frame's snapshot.
bool gKeyMessageSinceSnapshot = false;
std::bitset<kKeySlotCount> gPressesFrame;

constexpr int32_t kVkBack = 0x08, kVkTab = 0x09, kVkReturn = 0x0D, kVkEscape = 0x1B;
constexpr int32_t kVkLeft = 0x25, kVkUp = 0x26, kVkRight = 0x27, kVkDown = 0x28;
constexpr int32_t kVkDelete = 0x2E, kVkF1 = 0x70, kVkF12 = 0x7B;
constexpr int32_t kVkPad1 = 0x61, kVkPad2 = 0x62, kVkPad3 = 0x63, kVkPad4 = 0x64, kVkPad5 = 0x65;
constexpr int32_t kVkPad6 = 0x66, kVkPad7 = 0x67, kVkPad8 = 0x68, kVkPad9 = 0x69;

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

void SetButton(int32_t& button, int32_t x, int32_t y, int32_t state) {
  gMouseX = x;
  gMouseY = y;
  if (state == kButtonDoubleClick) {
    gMouseDoubleClicked = 1;
    return;
  }
  const bool wasDown = button == kButtonDown || button == kButtonDownByOther;
  const bool nowUp = state == kButtonUp || state == kButtonUpByOther;
  if (wasDown && nowUp) gMouseClicked = 1;
  button = state;
}

void AgeButton(int32_t& button) {
  if (button == kButtonDownByOther) button = kButtonDown;
  else if (button == kButtonUpByOther) button = kButtonUp;
}

}  // namespace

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

void SetKeyState(int32_t code, int32_t value) {
  if (gKeysLive == nullptr || code < 0 || code >= kKeySlotCount) return;
  int32_t& slot = (*gKeysLive)[static_cast<size_t>(code)];
  if (value != 0 && slot == 0) gPressesLive.set(static_cast<size_t>(code));
  slot = value;
}

void HoldKeyWithoutPress(int32_t code) {
  if (gKeysLive == nullptr || code < 0 || code >= kKeySlotCount) return;
  (*gKeysLive)[static_cast<size_t>(code)] = 1;
}

bool WasKeyPressed(int32_t code) {
  return code >= 0 && code < kKeySlotCount && gPressesFrame.test(static_cast<size_t>(code));
}

void ConsumeKeyPress(int32_t code) {
  if (code >= 0 && code < kKeySlotCount) gPressesFrame.reset(static_cast<size_t>(code));
}

void ForgetKeyPresses() {
  gPressesLive.reset();
  gPressesFrame.reset();
}

void ReleaseKey(int32_t code) { SetKeyState(code, 0); }

int32_t IsKeyDownIn(const KeyArray* keys, int32_t code) {
  if (keys == nullptr || code < 0 || code >= kKeySlotCount) return 0;
  return (*keys)[static_cast<size_t>(code)];
}

int32_t IsKeyDown(int32_t code) { return IsKeyDownIn(gKeysFrame, code); }

const KeyArray* GetKeyArray() { return gKeysFrame; }

bool IsDirectionKeyDown() {
  for (int32_t code = kKeyUp; code <= kKeyRight; ++code) {
    if (IsKeyDown(code) != 0) return true;
  }
  for (int32_t code = kKeyPad8; code <= kKeyPad1; ++code) {
    if (IsKeyDown(code) != 0) return true;
  }
  return false;
}

bool IsControlHeld() { return gControlHeld != 0; }
void SetControlHeld(bool held) { gControlHeld = held ? 1 : 0; }

void RereadKeyboardStateFrom(const uint8_t states[256]) {
  for (int32_t vk = 0; vk < 256; ++vk) {
    int32_t code = 0, next = 0;
    TranslateVirtualKey(vk, 1, code, next);
    // The keyboard's state says what is held, not what was pressed.
    if ((states[vk] & 0x80) != 0) {
      HoldKeyWithoutPress(code);
    } else {
      SetKeyState(code, 0);
    }
  }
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

void SwallowMouseButtons() {
  gLeftButton = kButtonSwallowed;
  gMiddleButton = kButtonSwallowed;
  gRightButton = kButtonSwallowed;
}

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
}

void ResetInput() {
  ResetMouse();
  gControlHeld = 0;
  if (gKeysLive != nullptr) gKeysLive->fill(0);
  ForgetKeyPresses();
}

void EnableTextInput(bool enable) {
  if (!enable) {
    gTextInputEnabled = 0;
    return;
  }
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
  gControlHeld = 0;
  gMouseMoved = 1;
  gMouseClicked = 0;
  gMouseDoubleClicked = 0;
  ForgetKeyPresses();
  delete gKeysLive;
  delete gKeysFrame;
  gKeysLive = new KeyArray{};
  gKeysFrame = new KeyArray{};
}

void ShutdownInput() {
  delete gKeysLive;
  delete gKeysFrame;
  gKeysLive = nullptr;
  gKeysFrame = nullptr;
  gTypedChars.clear();
  gTypedText.clear();
}

void NoteKeyMessage() { gKeyMessageSinceSnapshot = true; }

bool KeyMessageSinceSnapshot() { return gKeyMessageSinceSnapshot; }

void UpdateInput() {
  gKeyMessageSinceSnapshot = false;
  if (gMouseX != gFrameMouseX || gMouseY != gFrameMouseY) {
    gFrameMouseX = gMouseX;
    gFrameMouseY = gMouseY;
    gMouseMoved = 1;
  } else {
    gMouseMoved = 0;
  }
  if (gKeysLive != nullptr && gKeysFrame != nullptr) *gKeysFrame = *gKeysLive;
  gPressesFrame = gPressesLive;
  gPressesLive.reset();
  if (gTextInputEnabled != 0) {
    for (const uint8_t c : gTypedChars) {
      if (c == 8) {
        if (!gTypedText.empty()) gTypedText.pop_back();
      } else if ((c >= 32 && c <= 126) || c == 11 || c == 12) {
        gTypedText.push_back(static_cast<char>(c));
      }
    }
    if (gTypedTextLimit != 0 && gTypedText.size() > gTypedTextLimit) gTypedText.resize(gTypedTextLimit);
  }
  gTypedChars.clear();
}
