// Every way a game begins, ends or is replaced ends what the game before it
// was running: a new game ("Eng 5"), an ended game ("Eng 6") or a quit
// ("Eng 7") asked for in a nested call, a dialog's branch or an item's use
// lets no further action of the old game's events run; a place whose entry event opens a game leaves
// the rest of its entry, and the open that entered it its exit hook, to the
// opened game, so that the opened place's link and hook run once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/app/game_state.h"
#include "core/locations/location.h"
#include "core/records/record_lists.h"
#include "core/rules/character.h"
#include "core/script/global_variables.h"
#include "presentation/dialogs/dialog.h"
#include "presentation/screens/character_creation_dialog.h"
#include "presentation/screens/event_dialog.h"
#include "presentation/screens/inventory_dialog.h"
#include "presentation/screens/race_class_dialog.h"
#include "tests/fixtures/event_trace.h"
#include "tests/fixtures/new_game_answers.h"
#include "tests/fixtures/sample_course.h"
#include "tests/fixtures/sample_screens.h"
#include "tests/fixtures/sample_walkthrough.h"
#include "tests/fixtures/virtual_clock.h"
#include "tests/saves/changed_sample.h"
#include "world/map.h"

namespace kqtest {
namespace {

namespace wt = walkthrough;
using host::test::ArrowKey;

constexpr const char* kMark = "mark";
constexpr const char* kTrap = "trap";
constexpr int32_t kInventoryUse = 4;
constexpr int32_t kFirstChoice = 1;
constexpr int32_t kSecondChoice = 2;
constexpr int32_t kChoiceOk = 2;
constexpr int32_t kCreationOk = 27;

std::string Mark() { return FindGlobalVariable(kMark)->value; }
std::string Place() { return GetCurrentLocation() != nullptr ? GetCurrentLocation()->GetName() : ""; }

ActionSpec Engine(int32_t code, const std::string& label = "") {
  return ActionSpec{label, "Eng", {std::to_string(code)}};
}
ActionSpec Enter(const std::string& place) { return ActionSpec{"", "Te", {place, "", ""}}; }

// What the old game's events would do after the command: mark that they went
// on and lead the party into the forest.
std::vector<ActionSpec> GoesOn(const std::string& who) {
  return {ChangeGlobalAction(kMark, 1, who + " went on"), Enter(wt::kForestLocation)};
}

std::vector<ActionSpec> Joined(std::vector<ActionSpec> first, const std::vector<ActionSpec>& then) {
  first.insert(first.end(), then.begin(), then.end());
  return first;
}

// The crossroads key runs "Crossroads"; the scroll's use runs "ReadScroll".
SampleChanges CommandIn(const std::string& where, int32_t code) {
  SampleChanges changes;
  changes.globals = {kMark};
  changes.items = {{"Scroll", ItemUsedBy("ReadScroll")}};
  const ActionSpec old = ChangeGlobalAction(kMark, 1, "old");
  if (where == "a nested call") {
    changes.events = {
        {kCrossroadsEvent, EventSpec(Joined({old, CallAction("Caller")}, GoesOn("the outermost")))},
        {"Caller", EventSpec(Joined({CallAction("Inner")}, GoesOn("the caller")))},
        {"Inner", EventSpec(Joined({Engine(code)}, GoesOn("the inner event")))},
    };
  } else if (where == "a dialog's branch") {
    const ActionSpec ask{"", "D", {"", "Which way?", "Onward", "onward", "", "", "", "", "", ""}};
    changes.events = {{kCrossroadsEvent, EventSpec(Joined({old, ask}, GoesOn("the asking event")), {Engine(code, "onward")})}};
  } else {
    changes.events = {{"ReadScroll", EventSpec(Joined({old, Engine(code)}, GoesOn("the scroll")))}};
  }
  return changes;
}

// Answers the screens of a new game (the name, the first race and class, the
// rolled values), each every third frame as a player takes them in turn.
void AnswerNewGameScreens(EngineHarness& harness, Dialog* top) {
  if (harness.FramesRun() % 3 != 0) return;
  if (AnswerNameEntry(harness, kSampleHeroName)) return;
  if (dynamic_cast<RaceClassDialog*>(top) != nullptr) harness.ClickControl(kChoiceOk);
  if (dynamic_cast<CharacterCreationDialog*>(top) != nullptr) harness.ClickControl(kCreationOk);
}

TEST(GameChange, ANewOrEndedGameLetsNothingOfTheOldGamesEventsRunOn) {
  for (const int32_t code : {5, 6, 7}) {
    for (const char* where : {"a nested call", "a dialog's branch", "an item's use"}) {
      SCOPED_TRACE(testing::Message() << "Eng " << code << " in " << where);
      VirtualClock clock;
      EngineHarness harness;
      ASSERT_NO_FATAL_FAILURE(StartChangedSample(harness, CommandIn(where, code)));
      const Character* oldPlayer = gPlayer;
      const bool fromItem = std::string(where) == "an item's use";
      if (fromItem) gPlayer->AddItemCopy(FindItemByName("Scroll"));
      bool asked = false;
      PressAndAnswer(
          harness, fromItem ? 'i' : kCrossroadsKey[0],
          [&](Dialog* top) {
            if (!asked && dynamic_cast<InventoryDialog*>(top) != nullptr) {
              asked = true;
              harness.ClickControl(kInventoryUse);
            } else if (!asked && dynamic_cast<EventDialog*>(top) != nullptr) {
              asked = true;
              harness.ClickControl(kFirstChoice);
            } else if (dynamic_cast<EventDialog*>(top) != nullptr) {
              // The sample's quit offers a save first: closing without one.
              if (harness.FramesRun() % 3 == 0) harness.ClickControl(kSecondChoice);
            } else {
              AnswerNewGameScreens(harness, top);
            }
          },
          [&] { return code == 5 ? IsGameInProgress() && gPlayer != oldPlayer : !IsGameInProgress(); });
      if (code == 7) {
        // The quit ends the program after the frame; nothing enters a place before.
        EXPECT_FALSE(harness.LoopRunning());
        EXPECT_FALSE(IsGameInProgress());
        EXPECT_EQ(Mark(), "old");
        EXPECT_NE(Place(), wt::kForestLocation);
        EXPECT_EQ(harness.Finish(), 0);
        continue;
      }
      EXPECT_EQ(asked, std::string(where) != "a nested call");
      EXPECT_EQ(harness.TopDialog(), nullptr);
      if (code == 5) {
        // The new game's own course: emptied globals, a new player, the village.
        EXPECT_TRUE(IsGameInProgress());
        EXPECT_NE(gPlayer, oldPlayer);
        EXPECT_EQ(Mark(), "");
        EXPECT_EQ(Place(), wt::kVillageLocation);
      } else {
        // The ended game's hook shows the title; nothing enters a place after it.
        EXPECT_FALSE(IsGameInProgress());
        EXPECT_EQ(gPlayer, nullptr);
        EXPECT_EQ(Mark(), "old");
        EXPECT_EQ(Place(), wt::kTitleLocation);
        EXPECT_EQ(gCurrentMap, nullptr);
      }
      EXPECT_EQ(harness.Finish(), 0);
    }
  }
}

// The forest's entry event opens the game saved in the village when the trap
// is set. Opened from the forest with the trap set, the save leads back into
// the forest, whose entry opens the village's game: the village's link and the
// open's hook run once each, in the game opened last; the forest's link and
// the first open's hook, which would run in it, do not.
TEST(GameChange, AnOpenInAPlacesEntryLeavesTheRestToTheOpenedGame) {
  VirtualClock clock;
  EngineHarness harness;
  const ScopedTrace trace;
  SampleChanges changes;
  changes.globals = {kTrap};
  // The forest's entry event.
  changes.events = {
      {"EnterForest", EventSpec({ActionSpec{"", "Co", {std::string(kTrap) + ",is equal to,set", "0", "", "spring", ""}}},
                                {CallAction("SpringTrap", "spring")})},
      {"SpringTrap", EventSpec({TraceStep("start"), Engine(2), TraceStep("the forest's entry went on")})},
      {"VillageLink", EventSpec({TraceStep("link")})},
      {"ForestLink", EventSpec({TraceStep("forest link")})},
      {"OpenGameExit", EventSpec({TraceStep("exit")})},
  };
  changes.pluginCommands = "onload 'Village' 'VillageLink'\r\nonload 'Forest' 'ForestLink'\r\n";
  ASSERT_NO_FATAL_FAILURE(StartChangedSample(harness, changes));
  const std::string village = SampleSavesFolder(harness) + "/village.qeb";
  ASSERT_TRUE(SaveByTheKey(harness, village));

  // Into the forest with the trap unset, and saved there with it set.
  harness.RunFrames(2);
  gPlayer->FreeOccupiedTiles();
  gPlayer->SetTilePosition(wt::kVillageWidth - 2, wt::kPathRow);
  gCurrentMap->SnapPlayerSprite();
  harness.RunFrames(2);
  ASSERT_TRUE(WalkUntil(harness, ArrowKey::kRight, [] { return Place() == wt::kForestLocation; }));
  harness.RunFrames(4);
  FindGlobalVariable(kTrap)->value = "set";
  const std::string forestSave = SampleSavesFolder(harness) + "/forest.qeb";
  ASSERT_TRUE(SaveByTheKey(harness, forestSave));

  gTrace.clear();
  harness.SetChooserAnswers({forestSave, village});
  PressAndAnswer(
      harness, wt::kOpenKey, [](Dialog*) {}, [] { return !gTrace.empty() && Place() == wt::kVillageLocation; });
  EXPECT_EQ(gTrace, (std::vector<std::string>{"start", "link", "exit"}));
  EXPECT_TRUE(IsGameInProgress());
  EXPECT_EQ(Place(), wt::kVillageLocation);
  EXPECT_EQ(FindGlobalVariable(kTrap)->value, "");
  EXPECT_EQ(harness.TopDialog(), nullptr);
  EXPECT_TRUE(harness.AskedMessageBoxes().empty());
  EXPECT_EQ(harness.Finish(), 0);
}

}  // namespace
}  // namespace kqtest
