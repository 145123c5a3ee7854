// The sample scenario's screens end to end: the real start-up and main loop,
// headless, with the inputs scripted inside the modal loops.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/records/character_class.h"
#include "core/records/race.h"
#include "core/records/record_lists.h"
#include "core/records/spell.h"
#include "core/rules/character.h"
#include "core/script/event.h"
#include "core/script/global_variables.h"
#include "presentation/dialogs/check_list.h"
#include "presentation/dialogs/dialog.h"
#include "presentation/dialogs/dialog_stack.h"
#include "presentation/dialogs/list_box.h"
#include "tests/fixtures/engine_harness.h"
#include "tests/fixtures/new_game_answers.h"
#include "tests/fixtures/sample_screens.h"

namespace screenstest {
namespace {

// A click on the box of row 0 of the top dialog's check list (control i).
void CheckFirstRow(kqtest::EngineHarness& harness, int32_t index) {
  Dialog* dialog = harness.TopDialog();
  ASSERT_NE(dialog, nullptr);
  const auto* list = dynamic_cast<const CheckList*>(dialog->GetControl(index));
  ASSERT_NE(list, nullptr);
  const IntRect d = dialog->GetRect();
  const IntRect r = list->GetRect();
  // Control positions are relative to the dialog, so both corners are added. Ten pixels in from
  // the list's left edge falls on the box, and half a pitch down is the middle of row 0.
  harness.PushClick(d.x + r.x + 10, d.y + r.y + list->GetPitch() / 2);
}

TEST(SampleScreensTest, LearningSpellsAndTakingTheCrossroadsNorth) {
  kqtest::EngineHarness harness;
  harness.WriteSample();
  ASSERT_EQ(harness.Start(), 0);
  // Filled by a callback during the run and checked after it, so these must outlive RunFrames.
  std::vector<std::string> known;
  std::string path;
  std::vector<std::string> entries;
  // Until a new game can be begun from the scenario, the test makes the
  // player of a game in progress itself.
  harness.AtFrame(2, [] {
    // The player has to exist before the class is set on it, and the events called from frame 3 on
    // act on this player.
    CreatePlayer();
    SetGameInProgress(true);
    gPlayer->SetClass(FindClassByName("Mage"));
  });
  // The event's dialog runs its own modal loop inside this callback; the later callbacks still
  // fire there by frame number, which is how they reach the open dialog.
  harness.AtFrame(3, [] { CallEventName("LearnSpells"); });
  harness.AtFrame(6, [&] { CheckFirstRow(harness, 3); });
  harness.AtFrame(9, [&] { harness.ClickControl(1); });
  harness.AtFrame(12, [&] { CheckFirstRow(harness, 3); });
  harness.AtFrame(15, [&] { harness.ClickControl(6); });
  harness.AtFrame(20, [] { CallEventName(kqtest::kCrossroadsEvent); });
  // The key goes down while the crossroads question is still open, five frames before the click
  // that answers it.
  harness.AtFrame(23, [&] { harness.HoldKey('j'); });
  harness.AtFrame(28, [&] { harness.ClickControl(1); });
  // Copies the results out while the game is still running, four frames after the answer, so the
  // event has had time to set its global.
  harness.AtFrame(32, [&] {
    for (const Spell* spell : gPlayer->knownSpells) known.push_back(spell->GetName());
    path = FindGlobalVariable(kqtest::kPathGlobal)->value;
    entries = gPlayer->entryList;
  });
  harness.RunFrames(34);
  EXPECT_EQ(known, (std::vector<std::string>{"Fire", "Storm"}));
  EXPECT_EQ(path, "north");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0], "The road splits under the old oak. Which way?");
  EXPECT_EQ(harness.Finish(), 0);
}

// SDL's code of the Down arrow, as the desktop sends it.
constexpr int32_t kDownKeycode = 0x40000051;

TEST(SampleScreensTest, ANewGameTakesTheNameTheRaceByKeysTheClassByClickAndShowsTheCreation) {
  kqtest::EngineHarness harness;
  harness.WriteSample();
  ASSERT_EQ(harness.Start(), 0);
  harness.RunFrames(2);
  std::string race, klass;
  int32_t steps = 0;
  // The steps below count from this frame, so their spacing holds however many frames have already
  // run.
  const int32_t at = harness.FramesRun();
  harness.HoldKey('n');
  // Schedules an action on whichever dialog is on top at that frame. The step is counted even when
  // no dialog is open, but the action is then skipped. The function is captured by copy because it
  // runs long after this call has returned.
  auto onTop = [&](int32_t frame, std::function<void(Dialog&)> act) {
    harness.AtFrame(frame, [&harness, &steps, act] {
      ++steps;
      if (Dialog* top = harness.TopDialog()) act(*top);
    });
  };
  // The name: typed, then OK once the button follows the field.
  onTop(at + 3, [&](Dialog&) { EXPECT_TRUE(kqtest::AnswerNameEntry(harness, "Wren")); });
  onTop(at + 6, [&](Dialog&) { EXPECT_TRUE(kqtest::AnswerNameEntry(harness, "Wren")); });
  onTop(at + 10, [&](Dialog&) { harness.HoldKey(kDownKeycode); });
  onTop(at + 14, [&](Dialog& top) {
    // Read after the Down key has moved the selection, so the name can be compared with the race
    // the player ends up with.
    race = dynamic_cast<const ListBox*>(top.GetControl(0))->GetSelectedText();
    harness.ClickControl(2);
  });
  onTop(at + 18, [&](Dialog& top) {
    const auto* list = dynamic_cast<const ListBox*>(top.GetControl(0));
    // Takes the name of the second row. With fewer than two rows it stays empty, and the check for
    // an empty name below fails instead of an index going out of range.
    klass = list->GetItems().size() > 1 ? list->GetItems()[1].text : "";
    const IntRect d = top.GetRect();
    const IntRect r = list->GetRect();
    // One and a half pitches down is the middle of the second row: with a pitch of 20 that row
    // spans 20 to 40 and the click lands at 30.
    harness.PushClick(d.x + r.x + 40, d.y + r.y + list->GetPitch() + list->GetPitch() / 2);
  });
  onTop(at + 21, [&](Dialog&) { harness.ClickControl(2); });
  onTop(at + 25, [&](Dialog&) { harness.ClickControl(29); });  // Next
  onTop(at + 28, [&](Dialog&) { harness.ClickControl(26); });  // Reroll
  onTop(at + 31, [&](Dialog&) { harness.ClickControl(27); });  // OK
  // The last step is due 31 frames after the start, which leaves a few frames for the final OK to
  // close the dialog and begin the game.
  harness.RunFrames(36);
  // One for each onTop call above; it shows that every callback ran, while the checks below show
  // that the answers took effect.
  EXPECT_EQ(steps, 9);
  ASSERT_TRUE(IsGameInProgress());
  ASSERT_NE(gPlayer, nullptr);
  EXPECT_FALSE(race.empty());
  EXPECT_EQ(gPlayer->GetName(), "Wren");
  EXPECT_EQ(gPlayer->GetRace()->GetName(), race);
  EXPECT_FALSE(klass.empty());
  EXPECT_EQ(gPlayer->GetClass()->GetName(), klass);
  EXPECT_TRUE(gDialogStack.empty());
  EXPECT_EQ(harness.Finish(), 0);
}

}  // namespace
}  // namespace screenstest
