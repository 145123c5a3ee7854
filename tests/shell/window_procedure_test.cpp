/*
 * Feeds host events straight into MainWindowProc and checks what they leave in the input state,
 * the pending menu command, the game state and the activation handler. Key and mouse results are
 * read after UpdateInput, which takes the events over into a frame's snapshot. One test goes
 * through PumpMessages instead, because the pump is what runs a pending command, and a last table
 * covers the pause bits of PauseGame.
 */
#include "core/app/window_procedure.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/app/game_state.h"
#include "core/app/input_state.h"
#include "core/app/message_pump.h"
#include "tests/shell/shell_test_support.h"

namespace {

using host::EventKind;
using namespace shelltest;

constexpr uint8_t kL = host::kButtonLeft, kM = host::kButtonMiddle, kR = host::kButtonRight;

// Outside the fixture because the activation handler is a lambda without captures.
std::vector<bool> gActivations;

class WindowProcedureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitInput();
    ResetWindowProcedure();
    EnableTextInput(true);
    // A command left pending would make the procedure drop the key-downs and characters of the
    // next row.
    gPendingMenuCommand = 0;
    gGameState = kGameRunning;
    gActivations.clear();
    SetWindowActivationHandler([](bool active) { gActivations.push_back(active); });
  }
  void TearDown() override {
    SetWindowActivationHandler(nullptr);
    ShutdownInput();
    gPendingMenuCommand = 0;
    gGameState = 0;
  }
};

struct ProcRow {
  const char* name;
  std::vector<host::Event> events;
  // Slots are not always the virtual key codes: Return (0x0D) fills 280, 13 and 10, the key 0x25
  // has slot 258, and letters use their lower case code.
  std::vector<int32_t> held;       // key slots held after the events
  std::vector<int32_t> notHeld;
  std::string typed;
  // All three stay 0 in the rows without a press inside the view, and go back to 0 when the
  // pointer leaves it.
  int32_t left, middle, right;
  bool clicked, doubleClicked;
  // Command 0x1'0005 leaves 5 pending, which is the value of its low 16 bits.
  int32_t pending;
  // The whole of gGameState: 4 is the running bit from SetUp, 16 joins it when the focus is lost,
  // and a close request leaves 0.
  uint32_t state;
  // The handler hears of every way to leave the window, here losing the focus, minimising and
  // Alt+Tab, but of these only the lost focus also sets the paused bit.
  std::vector<bool> activations;
};

TEST_F(WindowProcedureTest, EventSequences) {
  const uint8_t ctrl = host::kModCtrl, alt = host::kModAlt;
  // The system key rows matter for releases: a key-down with Alt marks no slot, yet a key-up with
  // Alt still has to clear one, or a key pressed before Alt would stay held for good.
  const ProcRow rows[] = {
      {"Return marks three slots and types CR",
       {Key(EventKind::kKeyDown, 0x0D), Char(13)}, {280, 13, 10}, {}, "", 0, 0, 0, false, false, 0, 4, {}},
      {"Return released clears all three",
       {Key(EventKind::kKeyDown, 0x0D), Key(EventKind::kKeyUp, 0x0D)}, {}, {280, 13, 10}, "", 0, 0, 0, false, false,
        0, 4, {}},
      {"letters are lower case with or without Shift",
       {Key(EventKind::kKeyDown, 'A', host::kModShift), Char('A')}, {'a'}, {'A'}, "A", 0, 0, 0, false, false, 0, 4,
        {}},
      {"repeats are more key-downs",
       {Key(EventKind::kKeyDown, 'B'), Key(EventKind::kKeyDown, 'B'), Char('b'), Char('b')}, {'b'}, {}, "bb", 0, 0, 0,
        false, false, 0, 4, {}},
      {"Ctrl+letter marks nothing and types nothing",
       {Key(EventKind::kKeyDown, 0x11, ctrl), Key(EventKind::kKeyDown, 'S', ctrl), Char('s', ctrl)}, {17}, {'s'}, "",
       0, 0, 0, false, false, 0, 4, {}},
      {"a key let go while Alt is held is let go",
       {Key(EventKind::kKeyDown, 0x25), Key(EventKind::kKeyDown, 0x12, alt), Key(EventKind::kKeyUp, 0x25, alt)}, {},
       {258}, "", 0, 0, 0, false, false, 0, 4, {}},
      {"Ctrl let go while Alt is held: letters mark and type again",
       {Key(EventKind::kKeyDown, 0x11, ctrl), Key(EventKind::kKeyDown, 0x12, ctrl | alt),
        Key(EventKind::kKeyUp, 0x11, alt), Key(EventKind::kKeyUp, 0x12), Key(EventKind::kKeyDown, 'I'), Char('i')},
       {'i'}, {17}, "i", 0, 0, 0, false, false, 0, 4, {}},
      {"Alt keys and F10 are system keys",
       {Key(EventKind::kKeyDown, 'F', alt), Key(EventKind::kKeyDown, 0x79)}, {}, {'f', 0x79}, "", 0, 0, 0, false,
       false, 0, 4, {}},
      {"a key during a pending command is dropped, its release still clears",
       {Key(EventKind::kKeyDown, 'Q'), Command(0x1'0005), Key(EventKind::kKeyDown, 'W'), Char('w'),
        Key(EventKind::kKeyUp, 'Q')},
       {}, {'q', 'w'}, "", 0, 0, 0, false, false, 5, 4, {}},
      {"right press while left is held",
       {Mouse(EventKind::kMouseDown, kL, kL, 5, 6), Mouse(EventKind::kMouseDown, kR, kL | kR, 5, 6)}, {}, {}, "", 2,
       4, 1, false, false, 0, 4, {}},
      {"press and release is a click",
       {Mouse(EventKind::kMouseDown, kL, kL, 5, 6), Mouse(EventKind::kMouseUp, kL, 0, 5, 6)}, {}, {}, "", 0, 4, 4,
       true, false, 0, 4, {}},
      {"double click keeps the button state",
       {Mouse(EventKind::kMouseDown, kM, kM, 1, 1), Mouse(EventKind::kMouseUp, kM, 0, 1, 1),
        Mouse(EventKind::kMouseDoubleClick, kM, kM, 1, 1)},
       {}, {}, "", 4, 0, 4, true, true, 0, 4, {}},
      {"a release outside the view ends the button at (-1, -1)",
       {Mouse(EventKind::kMouseDown, kL, kL, 5, 6), Mouse(EventKind::kMouseUp, kL, 0, 5, -3, false)}, {}, {}, "", 0,
       4, 4, true, false, 0, 4, {}},
      {"a press outside the view does nothing",
       {Mouse(EventKind::kMouseDown, kL, kL, 5, -3, false)}, {}, {}, "", 0, 0, 0, false, false, 0, 4, {}},
      {"leaving the view resets the mouse; the window keeps the keyboard, so a held key stays held",
       {Key(EventKind::kKeyDown, 'K'), Mouse(EventKind::kMouseDown, kL, kL, 5, 6),
        Mouse(EventKind::kMouseMove, 0, kL, 5, -2, false)},
       {'k'}, {}, "", 0, 0, 0, false, false, 0, 4, {}},
      {"focus lost pauses, focus gained resumes",
       {Key(EventKind::kKeyDown, 'K'), Simple(EventKind::kFocusLost)}, {}, {'k'}, "", 0, 0, 0, false, false, 0,
       4 | 16, {false}},
      {"focus lost then gained", {Simple(EventKind::kFocusLost), Simple(EventKind::kFocusGained)}, {}, {}, "", 0, 0,
       0, false, false, 0, 4, {false, true}},
      {"minimising leaves the window without pausing", {Simple(EventKind::kMinimised)}, {}, {}, "", 0, 0, 0, false,
       false, 0, 4, {false}},
      {"Alt+Tab's release leaves the window",
       {Key(EventKind::kKeyDown, 'T'), Key(EventKind::kKeyUp, 0x09, alt)}, {}, {'t'}, "", 0, 0, 0, false, false, 0,
       4, {false}},
      {"the close button stops the main loop", {Simple(EventKind::kCloseRequest)}, {}, {}, "", 0, 0, 0, false, false,
       0, 0, {}},
  };
  for (const ProcRow& row : rows) {
    // The framework has run SetUp once already; running it again for each row clears the keys,
    // typed text, pending command and activations of the row before.
    SetUp();
    // The events bypass the pump, so a menu command stays pending to the end of its row and the
    // keys after it are dropped.
    for (const host::Event& e : row.events) MainWindowProc(e);
    // Mouse messages after a click wait for the frame after it.
    UpdateInput();
    // In the double click row the first update ends with the click, and only this second one
    // reaches the double click that waited behind it.
    UpdateInput();
    for (const int32_t code : row.held) EXPECT_EQ(IsKeyDown(code), 1) << row.name << " slot " << code;
    for (const int32_t code : row.notHeld) EXPECT_EQ(IsKeyDown(code), 0) << row.name << " slot " << code;
    std::string typed;
    GetTypedText(typed, false);
    EXPECT_EQ(typed, row.typed) << row.name;
    EXPECT_EQ(gLeftButton, row.left) << row.name;
    EXPECT_EQ(gMiddleButton, row.middle) << row.name;
    EXPECT_EQ(gRightButton, row.right) << row.name;
    EXPECT_EQ(WasClicked(), row.clicked) << row.name;
    EXPECT_EQ(WasDoubleClicked(), row.doubleClicked) << row.name;
    EXPECT_EQ(gPendingMenuCommand, row.pending) << row.name;
    EXPECT_EQ(gGameState, row.state) << row.name;
    EXPECT_EQ(gActivations, row.activations) << row.name;
  }
}

// Two clicks between two frames are two clicks: each is seen in a frame of
// its own, at its own place, and what followed the second waits for it.
TEST_F(WindowProcedureTest, TwoClicksBetweenTwoFramesAreSeenOneAFrame) {
  for (const host::Event& e : {Mouse(EventKind::kMouseMove, 0, 0, 5, 6), Mouse(EventKind::kMouseDown, kL, kL, 5, 6),
                               Mouse(EventKind::kMouseUp, kL, 0, 5, 6), Mouse(EventKind::kMouseMove, 0, 0, 50, 60),
                               Mouse(EventKind::kMouseDown, kL, kL, 50, 60), Mouse(EventKind::kMouseUp, kL, 0, 50, 60),
                               Mouse(EventKind::kMouseMove, 0, 0, 70, 80)}) {
    MainWindowProc(e);
  }
  // Seven events spread over three frames: the first click at (5, 6), the second at (50, 60), and
  // then the plain move to (70, 80), which brings no click.
  const std::pair<int32_t, int32_t> places[] = {{5, 6}, {50, 60}, {70, 80}};
  for (size_t frame = 0; frame < 3; ++frame) {
    UpdateInput();
    int32_t x = 0, y = 0, state = 0;
    GetMouseAndButtons(x, y, state);
    EXPECT_EQ(std::make_pair(x, y), places[frame]) << frame;
    EXPECT_EQ(WasClicked(), frame < 2) << frame;
    EXPECT_EQ(WasButtonPressed(MouseButton::kLeft), frame < 2) << frame;
    // Clears the flag so that WasClicked in the next frame can only speak of a new click.
    ClearClick();
  }
}

TEST_F(WindowProcedureTest, RepeatedMoveToTheSamePointIsIgnored) {
  MainWindowProc(Mouse(EventKind::kMouseMove, 0, 0, 30, 40));
  ResetMouse();  // a move to the same point must not set the position again
  MainWindowProc(Mouse(EventKind::kMouseMove, 0, 0, 30, 40));
  // ResetMouse has set the position to 0, but the procedure still remembers (30, 40) as the last
  // point and drops the equal move. The next move differs in x alone, which is enough to be taken.
  EXPECT_EQ(gMouseX, 0);
  MainWindowProc(Mouse(EventKind::kMouseMove, 0, 0, 31, 40));
  EXPECT_EQ(gMouseX, 31);
  EXPECT_EQ(gMouseY, 40);
}

TEST_F(WindowProcedureTest, MenuCommandRunsAfterDispatchInThePump) {
  ScriptedPump pump;
  static std::vector<int32_t> seen;
  // Static, like seen, so that the handler can reach it without a capture.
  static int32_t queuedWhenRun;
  seen.clear();
  SetMenuCommandHandler([](int32_t command) {
    seen.push_back(command);
    // Counted inside the handler, since it would be 1 here if the character had been queued before
    // the command ran.
    queuedWhenRun = static_cast<int32_t>(gTypedChars.size());
  });
  ScriptedPump::events = {Command(7), Char('x')};
  EXPECT_EQ(PumpMessages(), 0);
  SetMenuCommandHandler(nullptr);
  EXPECT_EQ(seen, std::vector<int32_t>{7});
  EXPECT_EQ(queuedWhenRun, 0) << "a character after the command in the same pump is dropped while it waits";
  EXPECT_EQ(gPendingMenuCommand, 0);
}

struct PauseRow {
  const char* name;
  uint32_t before;
  bool pause;
  bool fromActivation;
  uint32_t after;
};

// Bit 16 means paused, and 32 is added when the game itself asked for the pause. An activation
// change can only lift a pause without 32, whereas the game lifts either kind and clears both
// bits. A second pause does not add 32, so one begun by a lost focus still ends when the focus
// returns, even if the game asked for a pause in between.
TEST(PauseGame, Table) {
  const PauseRow rows[] = {
      {"activation pauses", 4, true, true, 4 | 16},
      {"the game pauses itself", 4, true, false, 4 | 16 | 32},
      {"activation resumes its own pause", 4 | 16, false, true, 4},
      {"activation never undoes the game's pause", 4 | 16 | 32, false, true, 4 | 16 | 32},
      {"deactivation leaves the game's pause alone", 4 | 16 | 32, true, true, 4 | 16 | 32},
      {"the game resumes its own pause", 4 | 16 | 32, false, false, 4},
      {"the game resumes an activation pause", 4 | 16, false, false, 4},
      {"pausing while paused adds nothing", 4 | 16, true, false, 4 | 16},
      {"resuming while running does nothing", 4, false, false, 4},
  };
  for (const PauseRow& row : rows) {
    gGameState = row.before;
    PauseGame(row.pause, row.fromActivation);
    EXPECT_EQ(gGameState, row.after) << row.name;
  }
  // This test has no fixture to put the state back.
  gGameState = 0;
}

}  // namespace
