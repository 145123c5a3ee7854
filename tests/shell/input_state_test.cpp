#include "core/app/input_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class InputStateTest : public ::testing::Test {
 protected:
  void SetUp() override { InitInput(); }
  void TearDown() override { ShutdownInput(); }
};

struct TranslateRow {
  int32_t virtualKey;
  int32_t mode;
  int32_t code;
  int32_t next;
};

TEST_F(InputStateTest, TranslateVirtualKeyTable) {
  const TranslateRow rows[] = {
      {0x26, 0, 256, 0}, {0x28, 0, 257, 0}, {0x25, 0, 258, 0}, {0x27, 0, 259, 0},
      {0x70, 0, 260, 0}, {0x7B, 0, 271, 0}, {0x68, 0, 272, 0}, {0x62, 0, 273, 0},
      {0x65, 0, 273, 0}, {0x64, 0, 274, 0}, {0x66, 0, 275, 0}, {0x69, 0, 276, 0},
      {0x67, 0, 277, 0}, {0x63, 0, 278, 0}, {0x61, 0, 279, 0}, {0x0D, 0, 280, 2},
      {0x0D, 2, 13, 1},  {0x0D, 1, 10, 0},  {0x1B, 0, 281, 1}, {0x1B, 1, 27, 0},
      {0x08, 0, 282, 1}, {0x08, 1, 8, 0},   {0x2E, 0, 283, 1}, {0x2E, 1, 127, 0},
      {0x09, 0, 284, 1}, {0x09, 1, 9, 0},   {'A', 0, 'a', 0},  {'Z', 1, 'z', 0},
      {'5', 0, '5', 0},  {0x11, 0, 17, 0},  {0x60, 0, 96, 0},  {0x6A, 0, 106, 0},
      {0x6F, 0, 111, 0}, {0x1B, 2, 27, 0},  {0x26, 2, 256, 0}, {0xBE, 0, 190, 0},
  };
  for (const TranslateRow& row : rows) {
    int32_t code = -1, next = -1;
    TranslateVirtualKey(row.virtualKey, row.mode, code, next);
    EXPECT_EQ(code, row.code) << "vk " << row.virtualKey << " mode " << row.mode;
    EXPECT_EQ(next, row.next) << "vk " << row.virtualKey << " mode " << row.mode;
  }
}

TEST_F(InputStateTest, KeySlotsAreBoundsCheckedAndReadFromTheFrameCopy) {
  SetKeyState(300, 1);
  SetKeyState(-1, 1);
  SetKeyState(288, 1);
  SetKeyState(97, 1);
  EXPECT_EQ(IsKeyDown(97), 0) << "the frame copy is taken only by UpdateInput";
  UpdateInput();
  EXPECT_EQ(IsKeyDown(97), 1);
  EXPECT_EQ(IsKeyDown(288), 0) << "no key gives 288";
  EXPECT_EQ(IsKeyDown(-1), 0);
  EXPECT_EQ(IsKeyDown(289), 0);
  EXPECT_FALSE(IsDirectionKeyDown());
  // Pressed and released within one frame: never seen.
  SetKeyState(kKeyPad3, 1);
  ReleaseKey(kKeyPad3);
  ReleaseKey(97);
  UpdateInput();
  EXPECT_EQ(IsKeyDown(97), 0);
  EXPECT_FALSE(IsDirectionKeyDown());
  SetKeyState(kKeyPad1, 1);
  UpdateInput();
  EXPECT_TRUE(IsDirectionKeyDown());
}

// Each key has one record: the level, and the press and repeat edges since
// the last snapshot. Each row sends key messages of one virtual key, then
// takes a snapshot and reads the record of one code.
TEST_F(InputStateTest, KeyMessagesMakeTheLevelAndTheEdgesOfEachSnapshot) {
  using M = KeyMessage;
  struct Snapshot {
    std::vector<M> messages;
    bool down, pressed, repeated;
  };
  struct Row {
    const char* name;
    int32_t virtualKey;
    int32_t code;
    std::vector<Snapshot> snapshots;
  };
  const Row rows[] = {
      {"a press shows once, the level stays", 0x28, kKeyDown,
       {{{M::kPress}, true, true, false}, {{}, true, false, false}, {{M::kRelease}, false, false, false}}},
      {"the desktop's repeats are no press", 0x28, kKeyDown,
       {{{M::kPress}, true, true, false},
        {{M::kRepeat}, true, false, true},
        {{M::kRepeat, M::kRepeat}, true, false, true},
        {{}, true, false, false}}},
      {"pressed and let go within a frame", 'J', 'j', {{{M::kPress, M::kRelease}, false, true, false}}},
      {"every mode's code of Return", 0x0D, 13, {{{M::kPress}, true, true, false}, {{M::kRelease}, false, false, false}}},
      {"a repeat holds a key no press was heard of", 0x26, kKeyUp, {{{M::kRepeat}, true, false, true}}},
      {"a let go without a press", 0x26, kKeyUp, {{{M::kRelease}, false, false, false}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    InitInput();
    for (size_t i = 0; i < row.snapshots.size(); ++i) {
      const Snapshot& snapshot = row.snapshots[i];
      for (const M message : snapshot.messages) OnKeyMessage(row.virtualKey, message);
      UpdateInput();
      EXPECT_EQ(IsKeyDown(row.code) != 0, snapshot.down) << "snapshot " << i;
      EXPECT_EQ(WasKeyPressed(row.code), snapshot.pressed) << "snapshot " << i;
      EXPECT_EQ(WasKeyPressedOrRepeated(row.code), snapshot.pressed || snapshot.repeated) << "snapshot " << i;
    }
  }
}

// Keypad 2 and 5 give one code, as 'j' to 'o' and the keypad's operators do:
// the code is down while either of its keys is held, whatever the order of
// their messages.
TEST_F(InputStateTest, ACodeTwoKeysGiveIsDownWhileEitherIsHeld) {
  constexpr int32_t kPad2 = 0x62, kPad5 = 0x65;
  OnKeyMessage(kPad2, KeyMessage::kPress);
  OnKeyMessage(kPad5, KeyMessage::kPress);
  OnKeyMessage(kPad5, KeyMessage::kRelease);
  UpdateInput();
  EXPECT_EQ(IsKeyDown(kKeyPad2), 1);
  OnKeyMessage(kPad2, KeyMessage::kRelease);
  UpdateInput();
  EXPECT_EQ(IsKeyDown(kKeyPad2), 0);
  OnKeyMessage(0x6A, KeyMessage::kPress);  // the keypad's multiply, 106 as 'j'
  OnKeyMessage('J', KeyMessage::kRelease);
  UpdateInput();
  EXPECT_EQ(IsKeyDown('j'), 1);
}

// The reread reconciles what is held with the desktop's keyboard: a code is
// cleared only when all of its keys are up, a key the desktop holds is held
// in every code of it, and no press or repeat comes of it.
TEST_F(InputStateTest, TheRereadSetsOnlyTheLevelAndKeepsASharedCodeDownWhileAnyKeyIs) {
  uint8_t states[256] = {};
  states[0x62] = 0x80;  // keypad 2 held; keypad 5, later in the table, is up
  states[0x4A] = 0x80;  // 'J'; the pad's multiply (0x6A), later, is up
  states[0x0D] = 0x80;
  RereadKeyboardStateFrom(states);
  UpdateInput();
  EXPECT_EQ(IsKeyDown(kKeyPad2), 1);
  EXPECT_EQ(IsKeyDown('j'), 1);
  for (const int32_t code : {int32_t{kKeyReturn}, 13, 10}) {
    EXPECT_EQ(IsKeyDown(code), 1) << code;
    EXPECT_FALSE(WasKeyPressedOrRepeated(code)) << code;
  }
  EXPECT_FALSE(WasKeyPressed(kKeyPad2));
  // A key held by its message and by the desktop's state stays held; one the
  // desktop no longer holds is let go.
  OnKeyMessage(0x65, KeyMessage::kPress);
  states[0x62] = 0;
  states[0x65] = 0x80;
  states[0x4A] = 0;
  RereadKeyboardStateFrom(states);
  UpdateInput();
  EXPECT_EQ(IsKeyDown(kKeyPad2), 1);
  EXPECT_TRUE(WasKeyPressed(kKeyPad2)) << "the press of keypad 5 before the reread still counts";
  EXPECT_EQ(IsKeyDown('j'), 0);
  states[0x65] = 0;
  RereadKeyboardStateFrom(states);
  UpdateInput();
  EXPECT_EQ(IsKeyDown(kKeyPad2), 0);
}

// A reset drops every press and keeps what is held; the reset of a lost
// keyboard lets every key go.
TEST_F(InputStateTest, AResetDropsThePressesAndLetsGoOnlyWhenTheKeyboardWasLost) {
  OnKeyMessage(0x28, KeyMessage::kPress);
  OnKeyMessage(0x11, KeyMessage::kPress);
  ResetInput();
  UpdateInput();
  EXPECT_EQ(IsKeyDown(kKeyDown), 1);
  EXPECT_FALSE(WasKeyPressed(kKeyDown));
  EXPECT_TRUE(IsControlHeld()) << "Ctrl is a key like any other: held until its key-up";
  OnKeyMessage(0x11, KeyMessage::kRelease);
  EXPECT_FALSE(IsControlHeld()) << "let go with its key-up";
  OnKeyMessage(0x11, KeyMessage::kPress);
  OnKeyMessage(0x28, KeyMessage::kPress);
  UpdateInput();
  ForgetKeyPresses();
  EXPECT_FALSE(WasKeyPressed(kKeyDown)) << "dropped from the snapshot too";
  ResetInput(HeldKeys::kLetGo);
  UpdateInput();
  EXPECT_EQ(IsKeyDown(kKeyDown), 0);
  EXPECT_FALSE(IsControlHeld());
}

struct ButtonStep {
  char button;  // 'l', 'm', 'r', 'a' (age), 's' (swallow)
  int32_t state;
};

struct ButtonRow {
  const char* name;
  std::vector<ButtonStep> steps;
  int32_t left, middle, right;
  bool clicked, doubleClicked;
};

TEST_F(InputStateTest, ButtonStateMachine) {
  const ButtonRow rows[] = {
      {"press and release", {{'l', 1}, {'l', 0}}, 0, 0, 0, true, false},
      {"release reported by another button", {{'l', 1}, {'r', 4}}, 1, 0, 4, false, false},
      {"left held while right pressed", {{'r', 1}, {'l', 2}}, 2, 0, 1, false, false},
      {"aged", {{'r', 1}, {'l', 2}, {'m', 4}, {'a', 0}}, 1, 0, 1, false, false},
      {"other-reported up after down clicks", {{'m', 1}, {'m', 4}}, 0, 4, 0, true, false},
      {"swallowed press never clicks", {{'l', 1}, {'s', 0}, {'l', 0}}, 0, 8, 8, false, false},
      {"double click keeps the state", {{'l', 0}, {'l', 32}, {'l', 0}}, 0, 0, 0, false, true},
  };
  for (const ButtonRow& row : rows) {
    ResetMouse();
    for (const ButtonStep& s : row.steps) {
      switch (s.button) {
        case 'l': SetLeftButton(3, 4, s.state); break;
        case 'm': SetMiddleButton(3, 4, s.state); break;
        case 'r': SetRightButton(3, 4, s.state); break;
        case 'a': AgeMouseButtons(); break;
        case 's': SwallowMouseButtons(); break;
      }
    }
    EXPECT_EQ(gLeftButton, row.left) << row.name;
    EXPECT_EQ(gMiddleButton, row.middle) << row.name;
    EXPECT_EQ(gRightButton, row.right) << row.name;
    EXPECT_EQ(WasClicked(), row.clicked) << row.name;
    EXPECT_EQ(WasDoubleClicked(), row.doubleClicked) << row.name;
  }
}

TEST_F(InputStateTest, MousePositionSnapshotAndCombinedButtons) {
  UpdateInput();
  EXPECT_FALSE(HasMouseMoved());
  SetLeftButton(10, 20, kButtonDown);
  SetMiddleButton(10, 20, kButtonDownByOther);
  UpdateInput();
  EXPECT_TRUE(HasMouseMoved());
  int32_t x = 0, y = 0, state = 0;
  GetMouseAndButtons(x, y, state);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 20);
  EXPECT_EQ(state, 3);
  GetMouseWithRightButton(x, y, state);
  EXPECT_EQ(state, 0);
  UpdateInput();
  EXPECT_FALSE(HasMouseMoved());
  SetKeyState(5, 1);
  ResetInput(HeldKeys::kLetGo);
  EXPECT_EQ(gLeftButton, 0);
  EXPECT_EQ(gMouseX, 0);
  UpdateInput();
  EXPECT_EQ(IsKeyDown(5), 0);
}

struct TypedRow {
  const char* name;
  std::vector<uint8_t> chars;
  uint32_t limit;
  const char* text;
};

TEST_F(InputStateTest, TypedTextTable) {
  const TypedRow rows[] = {
      {"backspace edits", {'a', 'b', 8, 'c'}, 0, "ac"},
      {"limit cuts", {'a', 'b', 8, 'c'}, 1, "a"},
      {"backspace on empty", {8, 'x'}, 0, "x"},
      {"11 and 12 kept", {11, 12}, 0, "\x0b\x0c"},
      {"controls and high bytes dropped", {'a', 10, 13, 9, 27, 127, 0xE9, 'b'}, 0, "ab"},
  };
  for (const TypedRow& row : rows) {
    EnableTextInput(false);
    EnableTextInput(true);
    SetTypedTextLimit(row.limit);
    for (const uint8_t c : row.chars) QueueTypedChar(c);
    UpdateInput();
    std::string text;
    GetTypedText(text, true);
    EXPECT_EQ(text, row.text) << row.name;
    GetTypedText(text, false);
    EXPECT_EQ(text, "") << row.name;
  }
  EnableTextInput(false);
  QueueTypedChar('q');
  EnableTextInput(true);
  UpdateInput();
  std::string text;
  GetTypedText(text, false);
  EXPECT_EQ(text, "") << "characters typed while collection was off are never queued";
  SetTypedText("keep");
  EnableTextInput(true);
  GetTypedText(text, false);
  EXPECT_EQ(text, "keep") << "switching on while on keeps the text";
}

}  // namespace
