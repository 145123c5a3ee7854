/*
 * Feeds simulated desktop input to a host window and checks the events the game would receive.
 * Each test pushes keys, text, mouse or window changes through the test hooks, drains the queue,
 * and compares the kinds and fields in order. Pointer and keyboard state change as events are
 * handled, so those tests drain before they ask for the state. The last test raises a real
 * SIGTERM, which takes the same route out as a close request.
 */
#include <SDL_keycode.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

#include "host/host_display.h"
#include "platform/runtime/plat_runtime.h"

#include "tests/host/host_fixture.h"

namespace {

using host::EventKind;
using hosttest::HostWindowTest;
namespace ht = host::test;

// Letters report their upper-case code whatever the modifiers: 'a' gives 0x41 with Shift and
// without. Five pushes give exactly five events, so a letter key adds no character event of its
// own.
TEST_F(HostWindowTest, KeysBecomeVirtualKeysWithRepeatAndModifiers) {
  ht::PushKey(window, SDLK_a, true, false, host::kModShift);
  ht::PushKey(window, SDLK_a, true, true, host::kModShift);
  ht::PushKey(window, SDLK_a, false, false, 0);
  ht::PushKey(window, SDLK_x, true, false, host::kModAlt);
  ht::PushKey(window, SDLK_PERIOD, true, false, 0);
  const auto events = Drain();
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(events[0].kind, EventKind::kKeyDown);
  EXPECT_EQ(events[0].virtualKey, 0x41);
  EXPECT_FALSE(events[0].repeat);
  EXPECT_EQ(events[0].modifiers, host::kModShift);
  EXPECT_EQ(events[0].window, window);
  EXPECT_TRUE(events[1].repeat);
  EXPECT_EQ(events[2].kind, EventKind::kKeyUp);
  EXPECT_EQ(events[2].virtualKey, 0x41);
  EXPECT_EQ(events[3].virtualKey, 0x58);
  EXPECT_EQ(events[3].modifiers, host::kModAlt);
  EXPECT_EQ(events[4].virtualKey, 0xBE);
}

TEST_F(HostWindowTest, TypedTextBecomesWindows1252Characters) {
  // The editing keys type their control character after the key itself, except with Ctrl or Alt.
  struct KeyChar {
    SDL_Keycode key;
    uint8_t mods;
    int character;  // -1: none
  };
  // Shift does not stop Tab from typing 9, while Ctrl stops Return from typing 13. SDLK_a yields
  // just the key-down, because letters arrive as characters through the text input pushed below.
  for (const KeyChar k : {KeyChar{SDLK_RETURN, 0, 13}, {SDLK_BACKSPACE, 0, 8}, {SDLK_TAB, host::kModShift, 9},
                          {SDLK_ESCAPE, 0, 27}, {SDLK_RETURN, host::kModCtrl, -1}, {SDLK_a, 0, -1}}) {
    ht::PushKey(window, k.key, true, false, k.mods);
    const auto events = Drain();
    ASSERT_EQ(events.size(), k.character < 0 ? 1u : 2u) << k.key;
    EXPECT_EQ(events[0].kind, EventKind::kKeyDown);
    if (k.character >= 0) {
      EXPECT_EQ(events[1].kind, EventKind::kChar);
      EXPECT_EQ(events[1].character, k.character);
    }
  }

  // "aé€" then a character Windows-1252 lacks (a snowman): each keeps its
  // UTF-8, and the snowman has no byte for the game.
  ht::PushText(window, "a\xC3\xA9\xE2\x82\xAC\xE2\x98\x83");
  const auto events = Drain();
  // One push of 9 bytes (1 + 2 + 3 + 3) splits into four events, one per character rather than one
  // per byte.
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].character, 'a');
  EXPECT_EQ(events[1].character, 0xE9);
  // Windows-1252 places the euro sign at 0x80, whereas é has the same number there as in Unicode.
  EXPECT_EQ(events[2].character, 0x80);
  EXPECT_EQ(events[3].character, 0);
  const char* utf8[] = {"a", "\xC3\xA9", "\xE2\x82\xAC", "\xE2\x98\x83"};
  for (size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(events[i].kind, EventKind::kChar);
    EXPECT_STREQ(events[i].text, utf8[i]);
  }
}

// Button numbers follow SDL: 1 is left, 2 middle, 3 right. The hook's arguments after the number
// are pressed, click count, x and y, with the position in window pixels.
TEST_F(HostWindowTest, MouseButtonsCarryBackBufferPositionsAndDoubleClicks) {
  // At scale 2 each back-buffer pixel covers two window pixels each way, so the results below are
  // the pushed positions halved.
  ASSERT_EQ(host::SetWindowScale(window, 2), host::Status::kOk);
  // Throws away whatever the resize itself caused, so that the count of seven covers the pushed
  // events alone.
  Drain();
  ht::PushMouseMotion(window, 21, 41);
  ht::PushMouseButton(window, 1, true, 1, 20, 40);
  ht::PushMouseButton(window, 3, true, 1, 20, 40);
  ht::PushMouseButton(window, 1, false, 1, 20, 40);
  ht::PushMouseButton(window, 1, true, 2, 20, 40);
  ht::PushMouseButton(window, 1, true, 3, 20, 40);
  ht::PushMouseButton(window, 2, true, 1, 200, 40);  // beyond the view
  const auto e = Drain();
  ASSERT_EQ(e.size(), 7u);
  EXPECT_EQ(e[0].kind, EventKind::kMouseMove);
  // Halving rounds down: 21 becomes 10, and 41 becomes 20.
  EXPECT_EQ(e[0].x, 10);
  EXPECT_EQ(e[0].y, 20);
  EXPECT_TRUE(e[0].inView);
  EXPECT_EQ(e[1].kind, EventKind::kMouseDown);
  EXPECT_EQ(e[1].button, host::kButtonLeft);
  // button names the one that changed, while buttons is the set held after the event. Pressing
  // right adds to left, and releasing left leaves right alone.
  EXPECT_EQ(e[1].buttons, host::kButtonLeft);
  EXPECT_EQ(e[2].button, host::kButtonRight);
  EXPECT_EQ(e[2].buttons, host::kButtonLeft | host::kButtonRight);
  EXPECT_EQ(e[3].kind, EventKind::kMouseUp);
  EXPECT_EQ(e[3].buttons, host::kButtonRight);
  EXPECT_EQ(e[4].kind, EventKind::kMouseDoubleClick);
  EXPECT_EQ(e[5].kind, EventKind::kMouseDown);  // a third click starts again
  EXPECT_EQ(e[6].button, host::kButtonMiddle);
  // 200 / 2 = 100 lies past the 64-pixel view. The position is still reported as it is, not
  // clamped, and inView tells the game to disregard it.
  EXPECT_EQ(e[6].x, 100);
  EXPECT_FALSE(e[6].inView);
}

TEST_F(HostWindowTest, WindowChangesAndCloseRequests) {
  struct Case {
    ht::WindowEventKind pushed;
    EventKind expected;
  };
  const Case cases[] = {
      {ht::WindowEventKind::kFocusGained, EventKind::kFocusGained},
      {ht::WindowEventKind::kFocusLost, EventKind::kFocusLost},
      {ht::WindowEventKind::kMinimised, EventKind::kMinimised},
      {ht::WindowEventKind::kRestored, EventKind::kRestored},
      {ht::WindowEventKind::kLeave, EventKind::kMouseLeave},
      {ht::WindowEventKind::kClose, EventKind::kCloseRequest},
  };
  for (const Case& c : cases) {
    ht::PushWindowEvent(window, c.pushed);
    const auto events = Drain();
    // One change must give exactly one event, so that the game does not act on it twice.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, c.expected);
    EXPECT_EQ(events[0].window, window);
  }
  // A quit of the whole application names no window here, yet the game sees it as the same close
  // request.
  ht::PushQuit();
  const auto events = Drain();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, EventKind::kCloseRequest);
}

TEST_F(HostWindowTest, PointerInsideFollowsTheHostsOwnPointerEvents) {
  // The dummy desktop keeps no global pointer: pushed events must still tell
  // whether the pointer is over the window.
  enum class Step { kMove, kPress, kEnter, kLeave };
  struct Case {
    Step step;
    int32_t x, y;
    bool inside;
  };
  // The steps run in order on one window, and the pointer state carries over from one to the next.
  // Enter and Leave decide by themselves without a position; moves and presses are judged by
  // theirs, with kWidth - 1 as the last column inside.
  const Case cases[] = {
      {Step::kMove, 10, 10, true},       {Step::kMove, -1, 10, false},
      {Step::kPress, 5, 5, true},        {Step::kMove, 10, 4000, false},
      {Step::kEnter, 0, 0, true},        {Step::kLeave, 0, 0, false},
      {Step::kMove, kWidth - 1, 0, true}, {Step::kMove, 10000, 0, false},
  };
  EXPECT_FALSE(host::IsPointerInsideWindow(window));
  for (const Case& c : cases) {
    switch (c.step) {
      case Step::kMove: ht::PushMouseMotion(window, c.x, c.y); break;
      case Step::kPress: ht::PushMouseButton(window, 1, true, 1, c.x, c.y); break;
      case Step::kEnter: ht::PushWindowEvent(window, ht::WindowEventKind::kEnter); break;
      case Step::kLeave: ht::PushWindowEvent(window, ht::WindowEventKind::kLeave); break;
    }
    Drain();
    EXPECT_EQ(host::IsPointerInsideWindow(window), c.inside) << static_cast<int>(c.step) << " " << c.x << "," << c.y;
  }
  // A window id that names nothing counts as not containing the pointer.
  EXPECT_FALSE(host::IsPointerInsideWindow(host::kNoWindow));
}

TEST_F(HostWindowTest, WaitReturnsAnEventAtOnceOrNothingAfterTheTimeout) {
  host::Event e;
  // With nothing queued the call gives up after 5 milliseconds and leaves the kind at kNone.
  EXPECT_FALSE(host::WaitEvent(e, 5));
  EXPECT_EQ(e.kind, EventKind::kNone);
  ht::PushWindowEvent(window, ht::WindowEventKind::kClose);
  // The event is already waiting, so the long timeout must not be used up; if it were, the test
  // would stall for a minute.
  EXPECT_TRUE(host::WaitEvent(e, 60000));
  EXPECT_EQ(e.kind, EventKind::kCloseRequest);
}

TEST_F(HostWindowTest, KeyboardStateHasNoKeyHeldWithoutInput) {
  uint8_t states[256];
  // Filled with 1 first, so that an entry the call failed to write would show up.
  std::fill(std::begin(states), std::end(states), uint8_t{1});
  host::ReadKeyboardState(states);
  for (const uint8_t s : states) EXPECT_EQ(s, 0);
}

// The keyboard's state is re-read from time to time: a key held by pushed
// events stays held there until its release is pushed, as the desktop's own
// keys do.
TEST_F(HostWindowTest, KeyboardStateHoldsAPushedKeyUntilItsRelease) {
  constexpr int32_t kRightArrowVirtualKey = 0x27;
  const int32_t right = ht::ArrowKeycode(ht::ArrowKey::kRight);
  uint8_t states[256];
  ht::PushKey(window, right, true, false, 0);
  // The key state changes when the event is handled, not when it is pushed.
  Drain();
  host::ReadKeyboardState(states);
  EXPECT_EQ(states[kRightArrowVirtualKey], 0x80);
  // Exactly one entry is held, so the arrow does not also mark some other virtual key.
  EXPECT_EQ(std::count(std::begin(states), std::end(states), uint8_t{0x80}), 1);
  ht::PushKey(window, right, false, false, 0);
  Drain();
  host::ReadKeyboardState(states);
  for (const uint8_t s : states) EXPECT_EQ(s, 0);
}

TEST_F(HostWindowTest, PlatformQuitRequestIsReportedOnceAsACloseRequest) {
  // Without the handler SIGTERM would end the test program. A signal raised by the thread itself
  // is handled before raise returns, so the request is pending by the next poll.
  ASSERT_TRUE(PlatInstallQuitSignals());
  std::raise(SIGTERM);
  auto events = Drain();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, host::EventKind::kCloseRequest);
  // The request is still set at this point, but it has been reported and must not come again with
  // each poll.
  EXPECT_TRUE(Drain().empty());
  // Clearing produces no event of its own; it lets the next signal be reported afresh.
  PlatClearQuitRequest();
  EXPECT_TRUE(Drain().empty());
  std::raise(SIGTERM);
  events = Drain();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, host::EventKind::kCloseRequest);
  // The request outlives this test's window, so it is cleared for the tests that follow in the
  // same process.
  PlatClearQuitRequest();
}

}  // namespace
