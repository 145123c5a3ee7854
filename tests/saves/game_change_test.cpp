// Every way a game begins, ends or is replaced ends what the game before it
// was running: a new game ("Eng 5"), an ended game ("Eng 6") or a quit
// ("Eng 7") asked for in a nested call, a dialog's branch or an item's use
// lets no further action of the old game's events run; a place whose entry event opens a game leaves
// the rest of its entry, and the open that entered it its exit hook, to the
// opened game, so that the opened place's link and hook run once. Every other
// caller that runs events in a row (a place's entry of each kind, its plugin
// links, the return to the previous place, the new game's, the save's and
// the open's hooks) goes no further once one of them replaced the game.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/app/game_state.h"
#include "core/locations/location.h"
#include "core/locations/location_return.h"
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
std::string Trap() { return FindGlobalVariable(kTrap)->value; }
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

// The event that replaces the game in a caller's row: it marks its start, and
// would mark that it went on.
EventSpec Replacing(int32_t code) { return EventSpec({TraceStep("start"), Engine(code), TraceStep("went on")}); }
EventSpec Traced(const std::string& what) { return EventSpec({TraceStep(what)}); }

// An event that runs then only while the trap is set: a hook or a link that
// also runs when the save is made beforehand, or in the opened game.
std::vector<NamedEvent> WhenTrapSet(const std::string& name, EventSpec then) {
  return {{name, EventSpec({ActionSpec{"", "Co", {std::string(kTrap) + ",is equal to,set", "0", "", "spring", ""}}},
                           {CallAction(name + "Sprung", "spring")})},
          {name + "Sprung", std::move(then)}};
}

// A place of its own whose entry runs the named event, then its inline one.
LocationSpec PlaceEntered(int16_t kind, const std::string& entry, EventSpec inlineEntry) {
  LocationSpec place;
  place.kind = kind;
  place.entryEventName = entry;
  place.entryEvent = std::move(inlineEntry);
  return place;
}

LocationSpec BazaarEntered(const std::string& entry, EventSpec inlineEntry = {}) {
  LocationSpec bazaar = SampleLocation(kBazaarName);
  bazaar.entryEventName = entry;
  bazaar.entryEvent = std::move(inlineEntry);
  return bazaar;
}

// A caller that runs events in a row, and the event in it that replaces the
// game; the crossroads key leads where the row says.
struct InARow {
  const char* caller = "";
  int32_t code = 0;
  int32_t key = 0;
  std::vector<NamedEvent> events;
  std::vector<std::pair<std::string, LocationSpec>> locations;
  std::string pluginCommands;
  // Done before the save is made.
  std::function<void(EngineHarness&)> beforeSave;
  // The entries the opened game's return stack keeps.
  size_t returnsLeft = 0;
};

InARow Row(const char* caller, int32_t code, int32_t key, std::vector<NamedEvent> events,
          std::vector<std::pair<std::string, LocationSpec>> locations = {}, std::string pluginCommands = "") {
  InARow row;
  row.caller = caller;
  row.code = code;
  row.key = key;
  row.events = std::move(events);
  row.locations = std::move(locations);
  row.pluginCommands = std::move(pluginCommands);
  return row;
}

std::vector<InARow> CallersInARow() {
  const auto toward = [](const std::string& place) { return NamedEvent{kCrossroadsEvent, EventSpec({Enter(place)})}; };
  const int32_t crossroads = kCrossroadsKey[0];
  // The crossroads keep the village to return to, and once the trap is set
  // return there: the village's link opens the game saved with that entry
  // kept, which stays the opened game's own.
  const ActionSpec backOrKeep{"", "Co", {std::string(kTrap) + ",is equal to,set", "0", "", "back", "keep"}};
  InARow back = Row("the return to the previous place", 2, crossroads,
                    {{kCrossroadsEvent,
                      EventSpec({backOrKeep}, {CallAction("GoBack", "back"), ActionSpec{"keep", "Sa", {}}})},
                     {"GoBack", EventSpec({TraceStep("start"), ActionSpec{"", "R", {}}, TraceStep("went on")})}},
                    {}, "onload 'Village' 'VillageLink'\r\n");
  for (NamedEvent& link : WhenTrapSet("VillageLink", EventSpec({Engine(2)}))) back.events.push_back(std::move(link));
  back.beforeSave = [](EngineHarness& harness) {
    PressAndAnswer(harness, kCrossroadsKey[0], [](Dialog*) {}, [] { return true; });
  };
  back.returnsLeft = 1;
  InARow save = Row("the save's hook", 2, wt::kSaveKey, WhenTrapSet("SaveGameEnter", Replacing(2)));
  save.events.push_back({"SaveGameExit", Traced("saved")});
  return {
      Row("an event place's entry", 2, crossroads,
          {toward("Hall"), {"EnterHall", Replacing(2)}, {"Hall", Traced("the hall's own event")}},
          {{"Hall", PlaceEntered(4, "EnterHall", Traced("the hall's inline entry"))}}),
      Row("a picture place's entry", 6, crossroads,
          {toward("Gallery"), {"EnterGallery", Replacing(6)}, {"GalleryLink", Traced("the gallery's link")}},
          {{"Gallery", PlaceEntered(0, "EnterGallery", Traced("the gallery's inline entry"))}},
          "onload 'Gallery' 'GalleryLink'\r\n"),
      Row("a shop's entry", 2, crossroads, {toward(kBazaarName), {"EnterBazaar", Replacing(2)}},
          {{kBazaarName, BazaarEntered("EnterBazaar", Traced("the bazaar's inline entry"))}}),
      Row("a shop's plugin links", 5, crossroads,
          {toward(kBazaarName), {"BazaarLink", Replacing(5)}, {"EnterBazaar", Traced("the bazaar's entry")}},
          {{kBazaarName, BazaarEntered("EnterBazaar")}}, "onload 'Bazaar' 'BazaarLink'\r\n"),
      Row("a place's plugin links", 2, crossroads,
          {toward(wt::kForestLocation), {"FirstLink", Replacing(2)}, {"SecondLink", Traced("the next link")}}, {},
          "onload 'Forest' 'FirstLink'\r\nonload 'Forest' 'SecondLink'\r\n"),
      back,
      // The new game the crossroads begin opens a game in its hook.
      Row("a new game's hook", 2, crossroads,
          {{kCrossroadsEvent, EventSpec({Engine(5)})}, {"NewGame", Replacing(2)}}),
      save,
      Row("the open's hook", 6, wt::kOpenKey, WhenTrapSet("OpenGameEnter", Replacing(6))),
  };
}

// The save is made in the village; the trap set afterwards, in the old game
// alone, lets the row's event replace the game. Whatever the caller would run
// after it (the place's other events and links, the shop, a second open, a
// save, the new game's screens) does not run in the game that follows: the
// event marks its start once, only a new game asks the player anything, and
// an opened game keeps its own place, values and return stack.
TEST(GameChange, EveryCallerInARowGoesNoFurtherOnceAnEventReplacedTheGame) {
  for (const InARow& row : CallersInARow()) {
    SCOPED_TRACE(testing::Message() << row.caller << ", Eng " << row.code);
    VirtualClock clock;
    EngineHarness harness;
    const ScopedTrace trace;
    SampleChanges changes;
    changes.globals = {kTrap};
    changes.events = row.events;
    changes.events.push_back({"OpenGameExit", Traced("exit")});
    changes.locations = row.locations;
    changes.pluginCommands = row.pluginCommands;
    ASSERT_NO_FATAL_FAILURE(StartChangedSample(harness, changes));
    if (row.beforeSave) row.beforeSave(harness);
    const std::string village = SampleSavesFolder(harness) + "/village.qeb";
    ASSERT_TRUE(SaveByTheKey(harness, village));
    FindGlobalVariable(kTrap)->value = "set";

    gTrace.clear();
    // A second open or a save that went on would take the second answer.
    const std::string elsewhere = SampleSavesFolder(harness) + "/elsewhere.qeb";
    harness.SetChooserAnswers({village, elsewhere});
    bool asked = false;
    PressAndAnswer(
        harness, row.key,
        [&](Dialog* top) {
          asked = asked || top != nullptr;
          AnswerNewGameScreens(harness, top);
        },
        [&] { return row.code == 6 ? !IsGameInProgress() : IsGameInProgress() && Trap().empty(); });
    // Only a new game asks the player anything: its screens.
    EXPECT_EQ(asked, row.code == 5);
    EXPECT_EQ(harness.TopDialog(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(elsewhere));
    if (row.code == 6) {
      EXPECT_EQ(gTrace, std::vector<std::string>{"start"});
      EXPECT_FALSE(IsGameInProgress());
      EXPECT_EQ(Place(), wt::kTitleLocation);
    } else {
      const std::vector<std::string> ran =
          row.code == 2 ? std::vector<std::string>{"start", "exit"} : std::vector<std::string>{"start"};
      EXPECT_EQ(gTrace, ran);
      EXPECT_TRUE(IsGameInProgress());
      EXPECT_EQ(Place(), wt::kVillageLocation);
      EXPECT_EQ(Trap(), "");
      if (row.code == 2) {
        EXPECT_EQ(gLocationStack.size(), row.returnsLeft);
      }
    }
    EXPECT_TRUE(harness.AskedMessageBoxes().empty());
    EXPECT_EQ(harness.Finish(), 0);
  }
}

}  // namespace
}  // namespace kqtest
