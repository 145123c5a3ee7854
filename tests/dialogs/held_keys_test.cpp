// Keys held as a player holds them, through the host's real event path, in
// the sample's screens: a key goes down, the desktop repeats it once held past
// its delay, and it goes up; the dialogs run their modal frames at the real
// sixty a second, so that a move timed by the clock would show. A focus or
// row move acts on the press and on each repeat only; a hot key opens its
// screen once however long it is held; a walk goes on as long as its key is
// held, across the keyboard's rereads; Return in the frame of the first
// letter closes the name entry.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/app/input_state.h"
#include "core/locations/location.h"
#include "core/locations/shop_location.h"
#include "core/records/record_lists.h"
#include "core/rules/character.h"
#include "core/script/global_variables.h"
#include "host/host_key_table.h"
#include "host/host_test_hooks.h"
#include "presentation/dialogs/character_dialogs.h"
#include "presentation/dialogs/dialog.h"
#include "presentation/dialogs/dialog_stack.h"
#include "presentation/dialogs/list_box.h"
#include "presentation/dialogs/simple_controls.h"
#include "presentation/dialogs/text_field.h"
#include "presentation/screens/event_dialog.h"
#include "presentation/screens/inventory_dialog.h"
#include "presentation/screens/shop_dialog.h"
#include "tests/fixtures/engine_harness.h"
#include "tests/fixtures/inventory_press.h"
#include "tests/fixtures/sample_course.h"
#include "tests/fixtures/sample_screens.h"
#include "tests/fixtures/sample_walkthrough.h"
#include "world/map.h"

namespace {

using kqtest::EngineHarness;
namespace wt = kqtest::walkthrough;

constexpr int32_t kReturnKeycode = 13;
constexpr int32_t kEscapeKeycode = 27;
constexpr int32_t kTabKeycode = 9;
constexpr int32_t kInventoryKey = 'i';
// The shop's list of wares.
constexpr int32_t kShopList = 5;

// A frame is a sixtieth of a second; the desktop repeats a held key after
// half a second, then every 50 ms.
constexpr int32_t kRepeatDelayFrames = 30;
constexpr int32_t kRepeatEveryFrames = 3;
int32_t FramesOf(int32_t ms) { return ms * 60 / 1000; }
int32_t RepeatsWhileHeld(int32_t frames) {
  int32_t repeats = 0;
  for (int32_t f = kRepeatDelayFrames; f < frames; f += kRepeatEveryFrames) ++repeats;
  return repeats;
}

int32_t DownKeycode() { return host::test::ArrowKeycode(host::test::ArrowKey::kDown); }
int32_t UpKeycode() { return host::test::ArrowKeycode(host::test::ArrowKey::kUp); }
int32_t Keypad2Keycode() { return host::KeycodeFromVirtualKey(0x62); }

// Queues a key held from frame `at` for `frames` frames, the desktop
// repeating it past its delay.
void HoldFrom(EngineHarness& harness, int32_t at, int32_t keycode, int32_t frames) {
  harness.AtFrame(at, [&harness, keycode] { harness.PushKey(keycode, true); });
  for (int32_t f = kRepeatDelayFrames; f < frames; f += kRepeatEveryFrames) {
    harness.AtFrame(at + f, [&harness, keycode] { harness.PushKeyRepeat(keycode); });
  }
  harness.AtFrame(at + frames, [&harness, keycode] { harness.PushKey(keycode, false); });
}

struct Hold {
  int32_t keycode;
  int32_t ms;
};

// What the dialog under test shows, frame by frame.
struct Trace {
  std::vector<std::pair<int32_t, int32_t>> seen;  // frame, value
  // How many times the value changed in the frames (from, to].
  int32_t ChangesIn(int32_t from, int32_t to) const {
    int32_t changes = 0;
    for (size_t i = 1; i < seen.size(); ++i) {
      if (seen[i].first > from && seen[i].first <= to && seen[i].second != seen[i - 1].second) ++changes;
    }
    return changes;
  }
};

class HeldKeys : public testing::Test {
 protected:
  void SetUp() override {
    harness.WriteSample();
    ASSERT_EQ(harness.Start(), 0);
    kqtest::StartNewSampleGame(harness);
    ASSERT_TRUE(IsGameInProgress());
    ASSERT_NE(gPlayer, nullptr);
    harness.RunFrames(4);
  }
  void TearDown() override {
    SetModalPacing(ModalPacing::kNone);
    EXPECT_EQ(harness.Finish(), 0);
  }

  // Queues the holds one after another from frame `at`, each followed by a
  // few frames with every key up; gives each hold's frames and ends with the
  // frame after the last.
  std::vector<std::pair<int32_t, int32_t>> QueueHolds(int32_t at, const std::vector<Hold>& holds) {
    std::vector<std::pair<int32_t, int32_t>> windows;
    for (const Hold& hold : holds) {
      const int32_t frames = FramesOf(hold.ms);
      HoldFrom(harness, at, hold.keycode, frames);
      // What the frames up to a few after the release show.
      windows.push_back({at, at + frames + 6});
      at += frames + 8;
    }
    windows.push_back({at, at});
    return windows;
  }

  // Notes what `seen` reads of the top dialog before every frame.
  int32_t TraceTop(Trace& trace, std::function<int32_t(Dialog*)> seen) {
    return harness.Watch([this, &trace, seen = std::move(seen)] {
      trace.seen.push_back({harness.FramesRun(), seen(harness.TopDialog())});
    });
  }

  EngineHarness harness;
};

int32_t FocusedIndex(Dialog* dialog) {
  if (dialog == nullptr) return -1;
  const Control* focused = dialog->GetFocusedControl();
  for (int32_t i = 0; i < dialog->GetControlCount(); ++i) {
    if (dialog->GetControl(i) == focused) return i;
  }
  return -1;
}

int32_t ListRow(Dialog* dialog) {
  const auto* list = dialog != nullptr ? dynamic_cast<const ListBox*>(dialog->GetControl(kShopList)) : nullptr;
  return list != nullptr ? list->GetSelection() : -1;
}

// The longest first: its moves from a list's first row stay clear of the
// list's end, and the others go back and forth.
const std::vector<int32_t> kHeldMs = {600, 80, 120, 150, 200, 250, 300, 400};

std::vector<int32_t> ExpectedMoves() {
  std::vector<int32_t> moves;
  for (const int32_t ms : kHeldMs) moves.push_back(1 + RepeatsWhileHeld(FramesOf(ms)));
  return moves;
}

// The holds of one key, or of two alternating (a move back each time, so
// that a list's end never hides a move).
std::vector<Hold> Holds(int32_t keycode, int32_t backKeycode) {
  std::vector<Hold> holds;
  for (size_t i = 0; i < kHeldMs.size(); ++i) holds.push_back({i % 2 == 0 ? keycode : backKeycode, kHeldMs[i]});
  return holds;
}

std::vector<int32_t> MovesIn(const Trace& trace, const std::vector<std::pair<int32_t, int32_t>>& windows) {
  std::vector<int32_t> moves;
  for (size_t i = 0; i + 1 < windows.size(); ++i) moves.push_back(trace.ChangesIn(windows[i].first, windows[i].second));
  return moves;
}

// Down and Up held in the quit question move the focus between its two
// choices once for a press of any length short of the desktop's repeat
// delay, and once more for each repeat past it.
TEST_F(HeldKeys, TheQuitQuestionsFocusMovesOnThePressAndOnEachRepeatOnly) {
  ASSERT_EQ(ExpectedMoves().front(), 3) << "the longest hold is repeated twice";
  Trace trace;
  std::vector<std::pair<int32_t, int32_t>> windows;
  const int32_t tracing = TraceTop(trace, FocusedIndex);
  // Once the question shows, the holds are queued; Play on answers it.
  const int32_t asking = harness.Watch([&] {
    auto* question = dynamic_cast<EventDialog*>(harness.TopDialog());
    if (question == nullptr || !windows.empty()) return;
    SetModalPacing(ModalPacing::kSixtiethSecond);
    windows = QueueHolds(harness.FramesRun() + 4, Holds(DownKeycode(), UpKeycode()));
    harness.AtFrame(windows.back().first, [&] {
      SetModalPacing(ModalPacing::kNone);
      auto* open = harness.TopDialog();
      for (int32_t i = 1; i <= 3 && open != nullptr; ++i) {
        const auto* choice = dynamic_cast<const TextButton*>(open->GetControl(i));
        if (choice != nullptr && choice->GetText() == "Play on") harness.ClickControl(i);
      }
    });
  });
  harness.HoldKey(wt::kQuitKey, 3);
  for (int32_t pass = 0; pass < 8 && harness.LoopRunning(); ++pass) harness.RunFrames(1);
  harness.StopWatching(asking);
  harness.StopWatching(tracing);
  ASSERT_FALSE(windows.empty()) << "the question never showed";
  EXPECT_EQ(MovesIn(trace, windows), ExpectedMoves());
  EXPECT_TRUE(harness.LoopRunning()) << "played on";
  EXPECT_EQ(harness.TopDialog(), nullptr);
}

// In the shop, Tab moves the focus from group to group and Down and Up move
// the row of wares, each once per press and once more per repeat.
TEST_F(HeldKeys, TheShopsTabAndRowsMoveOnThePressAndOnEachRepeatOnly) {
  const auto* bazaar = dynamic_cast<const ShopLocation*>(FindLocationByName(kqtest::kBazaarName));
  ASSERT_NE(bazaar, nullptr);
  for (const bool tab : {true, false}) {
    SCOPED_TRACE(tab ? "Tab" : "Down and Up");
    Trace trace;
    std::vector<std::pair<int32_t, int32_t>> windows;
    const int32_t tracing = TraceTop(trace, tab ? FocusedIndex : ListRow);
    const int32_t at = harness.FramesRun();
    harness.AtFrame(at, [&] {
      SetModalPacing(ModalPacing::kSixtiethSecond);
      windows = QueueHolds(at + 4, tab ? Holds(kTabKeycode, kTabKeycode) : Holds(DownKeycode(), UpKeycode()));
      harness.AtFrame(windows.back().first, [&] {
        SetModalPacing(ModalPacing::kNone);
        harness.HoldKey(kEscapeKeycode, 2);
      });
      RunModalDialog(new ShopDialog(*bazaar));
    });
    harness.RunFrames(3);
    harness.StopWatching(tracing);
    EXPECT_TRUE(gDialogStack.empty());
    ASSERT_FALSE(windows.empty());
    EXPECT_EQ(MovesIn(trace, windows), ExpectedMoves());
  }
}

// Keypad 2 shares its code with keypad 5, which the keyboard's state lists
// after it: held five seconds down the forest, with the keyboard reread in
// the frame of the press and every second after, it walks as the Down arrow
// does, off the forest's edge onto the square, its key down in every frame
// until it is let go.
TEST(HeldWalk, KeypadTwoAndDownHeldFiveSecondsWalkWithoutStoppingAcrossRereads) {
  constexpr int32_t kHeldFrames = 300;
  struct Reached {
    std::string place;
    int32_t x = 0, y = 0;
    bool operator==(const Reached&) const = default;
  };
  std::vector<Reached> reached;
  for (const auto& [keycode, code] : {std::pair{DownKeycode(), int32_t{kKeyDown}}, std::pair{Keypad2Keycode(), int32_t{kKeyPad2}}}) {
    SCOPED_TRACE(code);
    EngineHarness harness;
    harness.WriteSample();
    harness.SetRandomSeed(7);
    ASSERT_EQ(harness.Start(), 0);
    kqtest::StartNewSampleGame(harness);
    ASSERT_NE(gPlayer, nullptr);
    // Into the forest by the village path's east end, everyone else still;
    // the forest is open southward to its edge, which leads to the square.
    gCurrentMap->SetAllCharactersFrozen(FreezeChange::kFreeze);
    gPlayer->FreeOccupiedTiles();
    gPlayer->SetTilePosition(wt::kVillageWidth - 2, wt::kPathRow);
    gCurrentMap->SnapPlayerSprite();
    harness.RunFrames(2);
    ASSERT_TRUE(kqtest::WalkUntil(harness, host::test::ArrowKey::kRight,
                                  [] { return GetCurrentLocation()->GetName() == wt::kForestLocation; }));
    gCurrentMap->SetAllCharactersFrozen(FreezeChange::kFreeze);
    harness.RunFrames(4);
    const int32_t at = harness.FramesRun();
    harness.PushKey(keycode, true);
    for (int32_t f = 0; f < kHeldFrames; f += 60) harness.AtFrame(at + f, [&harness] { harness.DueKeyboardReread(); });
    harness.AtFrame(at + kHeldFrames, [&harness, keycode] { harness.PushKey(keycode, false); });
    // The snapshot of a pass holds the messages of the pass before.
    int32_t upFrames = 0;
    const int32_t watching = harness.Watch([&, at, code] {
      const int32_t f = harness.FramesRun() - at;
      if (f >= 2 && f <= kHeldFrames && IsKeyDown(code) == 0) ++upFrames;
    });
    harness.RunFrames(kHeldFrames + 3);
    harness.StopWatching(watching);
    EXPECT_EQ(upFrames, 0) << "frames in which the held key read up";
    EXPECT_EQ(IsKeyDown(code), 0) << "let go";
    Reached now;
    now.place = GetCurrentLocation() != nullptr ? GetCurrentLocation()->GetName() : "";
    now.x = gPlayer->tileX;
    now.y = gPlayer->tileY;
    EXPECT_EQ(now.place, "Square") << "walked off the forest's south edge";
    reached.push_back(now);
    EXPECT_EQ(harness.Finish(), 0);
  }
  ASSERT_EQ(reached.size(), 2u);
  EXPECT_TRUE(reached[0] == reached[1]) << reached[0].place << " " << reached[0].x << "," << reached[0].y << " / "
                                        << reached[1].place << " " << reached[1].x << "," << reached[1].y;
}

// 'i' held a second opens the inventory once: Escape closes it while 'i' is
// still held, the desktop repeats 'i' and the keyboard is reread as it
// closes, and the map that shows again takes none of that as a press.
TEST_F(HeldKeys, AHotKeyHeldThroughTheScreenItOpenedOpensItOnce) {
  int32_t opened = 0;
  bool inventoryOnTop = false;
  const int32_t watching = harness.Watch([&] {
    const bool now = dynamic_cast<InventoryDialog*>(harness.TopDialog()) != nullptr;
    if (now && !inventoryOnTop) ++opened;
    inventoryOnTop = now;
  });
  const int32_t at = harness.FramesRun();
  HoldFrom(harness, at, kInventoryKey, FramesOf(1000));
  harness.AtFrame(at + 12, [this] {
    EXPECT_NE(dynamic_cast<InventoryDialog*>(harness.TopDialog()), nullptr) << "the inventory is open";
    harness.HoldKey(kEscapeKeycode, 3);
    harness.DueKeyboardReread();
  });
  harness.RunFrames(FramesOf(1000) + 10);
  harness.StopWatching(watching);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(harness.TopDialog(), nullptr);
}

// A press shorter than a frame (a slow frame under load) still counts: 'i'
// pressed and let go before the frame that reads it opens the inventory.
TEST_F(HeldKeys, AHotKeyPressedAndLetGoWithinOneFrameOpensItsScreen) {
  EXPECT_TRUE(kqtest::PressOpensTheInventory(
      harness,
      [this] {
        harness.PushKey(kInventoryKey, true);
        harness.PushKey(kInventoryKey, false);
      },
      6));
  EXPECT_EQ(harness.TopDialog(), nullptr);
}

// The name entry's OK is enabled by the text as this frame's typing leaves
// it: a Return in the frame of the first letter closes the dialog at once.
TEST_F(HeldKeys, ReturnInTheFrameOfTheFirstLetterClosesTheNameEntry) {
  bool emptyAtFirst = false;
  bool openAfter = true;
  const int32_t at = harness.FramesRun();
  harness.AtFrame(at, [&] {
    harness.AtFrame(at + 2, [&] {
      const auto* field = dynamic_cast<const TextField*>(harness.TopDialog()->GetControl(0));
      emptyAtFirst = field != nullptr && field->GetText().empty();
      harness.PushText("B");
      harness.HoldKey(kReturnKeycode, 3);
    });
    // The frame after: closed already, or still waiting.
    harness.AtFrame(at + 3, [&] {
      openAfter = dynamic_cast<NameEntryDialog*>(harness.TopDialog()) != nullptr;
      if (openAfter) harness.HoldKey(kEscapeKeycode, 2);
    });
    RunModalDialog(new NameEntryDialog());
  });
  harness.RunFrames(6);
  EXPECT_TRUE(emptyAtFirst);
  EXPECT_FALSE(openAfter);
  EXPECT_EQ(gPlayer->GetName(), "B");
}

}  // namespace
