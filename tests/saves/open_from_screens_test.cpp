// A game opened by an event that runs from one of the game's screens: an
// item used in the inventory, a spell cast from the book, the shop's event
// for a purchase the player cannot pay, a choice in an event's dialog. (The
// character sheet runs no event: during a game it only shows the player, and
// the menus wait while the event that opened it runs.) The old game's
// screens leave the scene before the opened game's place loads (the place's
// loading frames draw nothing of them), and nothing of the event that opened
// runs on.
#include <gtest/gtest.h>

#include <string>

#include "core/app/game_state.h"
#include "core/locations/location.h"
#include "core/records/record_lists.h"
#include "core/rules/character.h"
#include "core/script/global_variables.h"
#include "host/host_message_box.h"
#include "presentation/dialogs/dialog.h"
#include "presentation/screens/event_dialog.h"
#include "presentation/screens/inventory_dialog.h"
#include "presentation/screens/shop_dialog.h"
#include "presentation/screens/spell_book_dialog.h"
#include "tests/fixtures/sample_course.h"
#include "tests/fixtures/sample_screens.h"
#include "tests/fixtures/sample_walkthrough.h"
#include "tests/fixtures/virtual_clock.h"
#include "tests/saves/changed_sample.h"

namespace kqtest {
namespace {

namespace wt = walkthrough;

constexpr const char* kMark = "mark";
constexpr int32_t kInventoryUse = 4;
constexpr int32_t kShopTrade = 7;
constexpr int32_t kFirstChoice = 1;
// The key of the event that asks which way.
constexpr char kAskKey = 'k';

std::string Mark() { return FindGlobalVariable(kMark)->value; }

// Each screen's event opens the saved game, then would mark that it went on.
EventSpec OpensThenGoesOn() {
  return EventSpec({ActionSpec{"", "Eng", {"2"}}, ChangeGlobalAction(kMark, 1, "went on")});
}

SampleChanges OpeningScreens() {
  SampleChanges changes;
  changes.globals = {kMark};
  changes.events = {{"ReadScroll", OpensThenGoesOn()},
                    {"CastRecall", OpensThenGoesOn()},
                    {"ShortOfGold", OpensThenGoesOn()},
                    // The first choice's branch opens; the key's event would
                    // go on after the asking event.
                    {"AskWay", EventSpec({CallAction("Ask"), ChangeGlobalAction(kMark, 1, "went on")})},
                    {"Ask", EventSpec({ActionSpec{"", "D", {"", "Which way?", "Back", "back", "", "", "", "", "", ""}}},
                                      {ActionSpec{"back", "Eng", {"2"}}})},
                    // The crossroads key leads into the bazaar.
                    {kCrossroadsEvent, EventSpec({ActionSpec{"", "Te", {kBazaarName, "", ""}}})}};
  changes.items = {{"Scroll", ItemUsedBy("ReadScroll")}};
  changes.spells = {{"Recall", SpellCastBy("CastRecall")}};
  changes.hotKeys = {{std::string(1, kAskKey), 0, "AskWay"}};
  LocationSpec bazaar = SampleLocation(kBazaarName);
  bazaar.cannotPayMarker = ":::";
  bazaar.cannotPayEvent = EventSpec({CallAction("ShortOfGold")});
  changes.locations = {{kBazaarName, bazaar}};
  return changes;
}

TEST(OpenFromScreens, TheOldGamesScreensLeaveBeforeTheOpenedGameLoads) {
  const struct {
    const char* what;
    int32_t key;
    std::function<void()> prepare;
    std::function<bool(Dialog*)> isScreen;
    int32_t control;
  } rows[] = {
      {"an item used in the inventory", 'i', [] { gPlayer->AddItemCopy(FindItemByName("Scroll")); },
       [](Dialog* d) { return dynamic_cast<InventoryDialog*>(d) != nullptr; }, kInventoryUse},
      {"a spell cast from the book", wt::kSpellBookKey,
       [] { gPlayer->AddKnownSpell(FindSpellByName("Recall")); },
       [](Dialog* d) { return dynamic_cast<SpellBookDialog*>(d) != nullptr; }, wt::kCastControl},
      {"a purchase the shop's event answers", kCrossroadsKey[0], [] { gPlayer->gold = 0; },
       [](Dialog* d) { return dynamic_cast<ShopDialog*>(d) != nullptr; }, kShopTrade},
      {"a choice in an event's dialog", kAskKey, [] {},
       [](Dialog* d) { return dynamic_cast<EventDialog*>(d) != nullptr; }, kFirstChoice},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    VirtualClock clock;
    EngineHarness harness;
    ASSERT_NO_FATAL_FAILURE(StartChangedSample(harness, OpeningScreens()));
    FindGlobalVariable(kMark)->value = "saved";
    const std::string save = SampleSavesFolder(harness) + "/before.qeb";
    ASSERT_TRUE(SaveByTheKey(harness, save));
    FindGlobalVariable(kMark)->value = "changed after the save";
    row.prepare();
    harness.SetChooserAnswers({save});
    bool pressed = false;
    PressAndAnswer(
        harness, row.key,
        [&](Dialog* top) {
          if (pressed || !row.isScreen(top)) return;
          pressed = true;
          harness.ClickControl(row.control);
        },
        [] { return Mark() == "saved"; });
    EXPECT_TRUE(pressed);
    // The opened game's own value: the event that opened set nothing in it.
    EXPECT_EQ(Mark(), "saved");
    EXPECT_TRUE(IsGameInProgress());
    ASSERT_NE(GetCurrentLocation(), nullptr);
    EXPECT_EQ(GetCurrentLocation()->GetName(), wt::kVillageLocation);
    EXPECT_EQ(harness.TopDialog(), nullptr);
    EXPECT_TRUE(harness.AskedMessageBoxes().empty());
    EXPECT_EQ(harness.Finish(), 0);
  }
}

}  // namespace
}  // namespace kqtest
