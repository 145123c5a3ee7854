#include "core/app/window_procedure.h"

#include <deque>

#include "core/app/game_state.h"
#include "core/app/input_state.h"
#include "core/app/message_pump.h"
#include "host/host.h"

namespace {

constexpr uint16_t kVkTab = 0x09;
constexpr uint16_t kVkControl = 0x11;
constexpr uint16_t kVkMenu = 0x12;
constexpr uint16_t kVkF10 = 0x79;

WindowActivationHandler gActivation = nullptr;
// Mouse messages that came after a click ended, before the frame that sees
// the click took its snapshot: handed back before the next snapshot.
std::deque<host::Event> gWaitingMouse;
int32_t gLastMoveX = 0;
int32_t gLastMoveY = 0;

void Activate(bool active) {
  if (gActivation != nullptr) gActivation(active);
}

// Ctrl as the desktop reports it with the message, or as its own key record
// holds it: the record lets go with Ctrl's key-up, whatever else is held.
bool CtrlHeld(const host::Event& e) { return (e.modifiers & host::kModCtrl) != 0 || IsControlHeld(); }

// Keys with Alt held and F10 go to the menu strip as system keys.
bool IsSystemKey(const host::Event& e) {
  return (e.modifiers & host::kModAlt) != 0 || e.virtualKey == kVkF10 || e.virtualKey == kVkMenu;
}

using ButtonSetter = void (*)(int32_t, int32_t, int32_t);

ButtonSetter SetterOf(uint8_t button) {
  switch (button) {
    case host::kButtonLeft: return SetLeftButton;
    case host::kButtonMiddle: return SetMiddleButton;
    case host::kButtonRight: return SetRightButton;
    default: return nullptr;
  }
}

// The message's button gets its state first, then each other button in the
// order left, middle, right: 2 when held, else 4.
void ButtonMessage(const host::Event& e, int32_t state) {
  ButtonSetter own = SetterOf(e.button);
  if (own == nullptr) return;
  own(e.x, e.y, state);
  if (state == kButtonDown || state == kButtonDoubleClick) {
    NoteButtonPress(e.button == host::kButtonLeft     ? MouseButton::kLeft
                    : e.button == host::kButtonMiddle ? MouseButton::kMiddle
                                                      : MouseButton::kRight);
  }
  for (const uint8_t other : {host::kButtonLeft, host::kButtonMiddle, host::kButtonRight}) {
    if (other == e.button) continue;
    SetterOf(other)(e.x, e.y, (e.buttons & other) != 0 ? kButtonDownByOther : kButtonUpByOther);
  }
}

void KeyDown(const host::Event& e) {
  if (IsSystemKey(e)) return;
  host::SetCursor(host::Cursor::kHidden);
  if (gPendingMenuCommand != 0) return;
  if (e.virtualKey != kVkControl && CtrlHeld(e)) return;
  // A repeat keeps the key held (the map walks on) but is no new press: a
  // button or a dialog's answer acts once however long the key stays down.
  OnKeyMessage(e.virtualKey, e.repeat ? KeyMessage::kRepeat : KeyMessage::kPress);
}

// Every key-up reaches the key records, whatever else is held: a key let go
// while Alt is down is let go in the game too.
void KeyUp(const host::Event& e) {
  if (e.virtualKey == kVkTab && (e.modifiers & host::kModAlt) != 0) {
    // The end of an Alt+Tab: the window is about to lose the keyboard.
    ResetInput(HeldKeys::kLetGo);
    Activate(false);
    return;
  }
  OnKeyMessage(e.virtualKey, KeyMessage::kRelease);
}

bool IsMouseMessage(host::EventKind kind) {
  return kind == host::EventKind::kMouseMove || kind == host::EventKind::kMouseDown ||
         kind == host::EventKind::kMouseUp || kind == host::EventKind::kMouseDoubleClick;
}

void MouseMessage(const host::Event& e);

// Before a snapshot: the waiting messages up to the end of the next click.
void HandBackWaitingMouse() {
  while (!gWaitingMouse.empty() && !HasClickSinceSnapshot()) {
    const host::Event e = gWaitingMouse.front();
    gWaitingMouse.pop_front();
    MouseMessage(e);
  }
}

void MouseMessage(const host::Event& e) {
  using host::EventKind;
  switch (e.kind) {
    case EventKind::kMouseDown:
      if (e.inView) ButtonMessage(e, kButtonDown);
      return;
    case EventKind::kMouseUp:
      if (e.inView) {
        ButtonMessage(e, kButtonUp);
      } else if (ButtonSetter own = SetterOf(e.button)) {
        own(-1, -1, kButtonUp);
      }
      return;
    case EventKind::kMouseDoubleClick:
      if (e.inView) ButtonMessage(e, kButtonDoubleClick);
      return;
    case EventKind::kMouseMove:
      if (!e.inView) {
        ResetInput();
        return;
      }
      if (e.x == gLastMoveX && e.y == gLastMoveY) return;
      host::SetCursor(host::Cursor::kArrow);
      SetMousePosition(e.x, e.y);
      gLastMoveX = e.x;
      gLastMoveY = e.y;
      return;
    default: return;
  }
}

// The pointer or the keyboard left: what waited is stale.
void DropWaitingMouse() { gWaitingMouse.clear(); }

}  // namespace

void SetWindowActivationHandler(WindowActivationHandler handler) { gActivation = handler; }

void ResetWindowProcedure() {
  gLastMoveX = 0;
  gLastMoveY = 0;
  DropWaitingMouse();
}

void MainWindowProc(const host::Event& e) {
  using host::EventKind;
  if (IsMouseMessage(e.kind)) {
    if (HasClickSinceSnapshot() || !gWaitingMouse.empty()) {
      SetBeforeSnapshotHandler(HandBackWaitingMouse);
      gWaitingMouse.push_back(e);
      return;
    }
    MouseMessage(e);
    return;
  }
  switch (e.kind) {
    case EventKind::kChar:
      // A character the game's code page lacks types nothing.
      if (gPendingMenuCommand != 0 || CtrlHeld(e) || e.character == 0) return;
      QueueTypedChar(e.character);
      return;
    case EventKind::kKeyDown:
      KeyDown(e);
      return;
    case EventKind::kKeyUp:
      KeyUp(e);
      return;
    case EventKind::kMouseDown:
    case EventKind::kMouseUp:
    case EventKind::kMouseDoubleClick:
    case EventKind::kMouseMove:
      return;
    case EventKind::kMouseLeave:
      DropWaitingMouse();
      ResetInput();
      return;
    case EventKind::kFocusLost:
      DropWaitingMouse();
      ResetInput(HeldKeys::kLetGo);
      Activate(false);
      PauseGame(true, true);
      return;
    case EventKind::kFocusGained:
      DropWaitingMouse();
      ResetInput(HeldKeys::kLetGo);
      Activate(true);
      PauseGame(false, true);
      host::SetCursor(host::Cursor::kHidden);
      return;
    case EventKind::kMinimised:
      DropWaitingMouse();
      ResetInput(HeldKeys::kLetGo);
      Activate(false);
      return;
    case EventKind::kCloseRequest:
      StopMainLoop();
      return;
    case EventKind::kMenuCommand:
      gPendingMenuCommand = e.command & 0xFFFF;
      return;
    case EventKind::kMenuClosed:
      host::SetCursor(host::Cursor::kHidden);
      return;
    case EventKind::kRestored:
    case EventKind::kExpose:
    case EventKind::kNone:
      return;
  }
}
