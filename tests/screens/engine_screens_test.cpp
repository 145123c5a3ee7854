// The engine commands and the shop location that open the game screens.
#include <string>
#include <typeinfo>

#include "core/app/engine_commands.h"
#include "core/app/game_state.h"
#include "core/app/message_pump.h"
#include "core/app/new_game.h"
#include "core/app/settings.h"
#include "core/records/record_lists.h"
#include "core/locations/shop_location.h"
#include "core/script/event.h"
#include "core/script/global_variables.h"
#include "presentation/dialogs/character_dialogs.h"
#include "presentation/dialogs/text_field.h"
#include "presentation/screens/character_creation_dialog.h"
#include "presentation/screens/inventory_dialog.h"
#include "presentation/screens/race_class_dialog.h"
#include "presentation/screens/shop_dialog.h"
#include "presentation/screens/spell_book_dialog.h"
#include "tests/fixtures/data_stream_fixtures.h"
#include "tests/fixtures/event_trace.h"
#include "tests/fixtures/no_host_events.h"
#include "tests/screens/screen_env.h"

namespace screenstest {
namespace {

// The tests meet the screens through the modal frame hook. The one set here notes the type name of
// the dialog that opened and closes it at once, so a command that would wait for the player
// returns by itself. Tests that need more from a dialog put their own hook in its place.
class EngineScreensTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // The notes, the journal texts and the name entry besides the screens.
    UseScreenLayouts({{0, kqtest::LayoutSpec{"screen 400 300", {{"titles", 10, 10, 150, 240},
                                                                 {"text", 10, 170, 220, 240},
                                                                 {"ok", 260, 300, 80, 26}}}},
                      {2, kqtest::LayoutSpec{"screen 400 300", {{"page", 10, 10, 380, 200},
                                                                 {"ok", 260, 20, 80, 26},
                                                                 {"remove", 260, 120, 80, 26},
                                                                 {"at", 262, 300, 80, 20}}}},
                      {4, kqtest::LayoutSpec{"screen 300 120", {{"name", 30, 20, 200, 22}, {"ok", 80, 200, 80, 26}}}}});
    // The modal loop gets no events from a host, which leaves the hook to end each dialog.
    SetMessageSource(kqtest::NoHostEvents());
    SetModalFrameHook([this](Dialog& dialog) {
      opened = typeid(dialog).name();
      dialog.Close();
    });
  }
  void TearDown() override {
    // The game state is global, and some tests set or clear the running bit in it.
    gGameState = 0;
    ResetMessageSource();
    ScreenTest::TearDown();
  }
  std::string opened;
};

TEST_F(EngineScreensTest, TheInventorySheetAndBookOpenByTheirRules) {
  enum class State { kGame, kNoGame, kNoPlayer };
  const struct {
    int32_t code;
    State state;
    const char* opens;  // the dialog's type, or "" for none
  } rows[] = {
      {kEngineInventory, State::kGame, typeid(InventoryDialog).name()},
      {kEngineInventory, State::kNoGame, ""},
      {kEngineInventory, State::kNoPlayer, ""},
      {kEngineCharacterSheet, State::kGame, typeid(CharacterCreationDialog).name()},
      {kEngineCharacterSheet, State::kNoGame, ""},
      {kEngineCharacterSheet, State::kNoPlayer, ""},
      {kEngineSpellBook, State::kGame, typeid(SpellBookDialog).name()},
      {kEngineSpellBook, State::kNoGame, typeid(SpellBookDialog).name()},  // a player is enough
      {kEngineSpellBook, State::kNoPlayer, ""},
      // The journal's two views need a game; each copes without a player.
      {kEngineNotes, State::kGame, typeid(NotesDialog).name()},
      {kEngineNotes, State::kNoGame, ""},
      {kEngineNotes, State::kNoPlayer, typeid(NotesDialog).name()},
      {kEngineEntryList, State::kGame, typeid(EntryListDialog).name()},
      {kEngineEntryList, State::kNoGame, ""},
      {kEngineEntryList, State::kNoPlayer, typeid(EntryListDialog).name()},
  };
  for (const auto& row : rows) {
    // Cleared for each row, so that an empty name means no dialog opened for this command.
    opened.clear();
    // Has to bring back both the player and the game in progress, since the row before may have
    // removed either. The notes row without a player follows one without a game and still expects
    // its dialog.
    MakePlayer();
    if (row.state == State::kNoGame) SetGameInProgress(false);
    if (row.state == State::kNoPlayer) DeletePlayer();
    RunEngineCommand(row.code);
    EXPECT_EQ(opened, row.opens) << row.code << " " << static_cast<int>(row.state);
  }
}

// The player uses an item again and again in the inventory that an event
// opened ("Eng 3"): each use runs whole, more actions in all than one run
// may execute, and so does the rest of that event.
TEST_F(EngineScreensTest, EveryUseInAScreenAnEventOpenedRunsWhole) {
  MakePlayer();
  // One use is an event of ten traced steps, so the 25000 uses below make 250000 actions.
  auto useStream = kqtest::MemoryStreamOf(
      kqtest::BuildEventBytes(kqtest::EventSpec(std::vector<kqtest::ActionSpec>(10, kqtest::TraceStep("use")))));
  const Event use(*useStream);
  constexpr int32_t kUses = 25000;
  // Replaces the fixture's hook. The uses run inside the outer event's first action, which does
  // not end until this dialog closes.
  SetModalFrameHook([&](Dialog& dialog) {
    for (int32_t i = 0; i < kUses; ++i) RunEventCopy(&use);
    dialog.Close();
  });
  const kqtest::ScopedTrace trace;
  auto eventStream = kqtest::MemoryStreamOf(
      kqtest::BuildEventBytes(kqtest::EventSpec({{"", "Engine", {"3"}}, kqtest::TraceStep("after")})));
  Event event(*eventStream);
  event.Run();
  // 250000 steps from the uses and one from the outer event make 250001; a use cut short would
  // lower the number.
  EXPECT_EQ(kqtest::gTrace.size(), static_cast<size_t>(kUses) * 10 + 1);
  // The outer event's second action comes last, which shows that it went on after the dialog
  // closed.
  EXPECT_EQ(kqtest::gTrace.back(), "after");
}

TEST_F(EngineScreensTest, EnteringAShopOpensItsDialogAndLeavesItAfterwards) {
  MakePlayer();
  kqtest::LocationSpec spec;
  spec.stock = {"Nothing"};
  ShopLocation* shop = AddShop("Bazaar", spec);
  ASSERT_NE(shop, nullptr);
  // Returns only after the hook has closed the shop's dialog, so the location must already be
  // inactive when checked below.
  EXPECT_EQ(shop->Enter(), 0);
  EXPECT_EQ(opened, typeid(ShopDialog).name());
  EXPECT_FALSE(shop->IsActive());
}

TEST_F(EngineScreensTest, ANewGameAsksTheRaceAndClassItOffersThenShowsTheCreation) {
  kqtest::AddRace("Elf", kqtest::RaceSpec{"keen", {}});
  kqtest::AddClass("Bard", kqtest::ClassSpec{"sings", {}, {}, {}, {}, {}});
  std::string log;
  // Writes one word per dialog in the order they open, so a single string checks both which
  // questions were asked and their sequence.
  SetModalFrameHook([&](Dialog& dialog) {
    if (auto* choice = dynamic_cast<RaceClassDialog*>(&dialog)) {
      // Races and classes are offered by the same dialog type, so its kind has to tell them apart.
      log += choice->GetKind() == ChoiceKind::kRaces ? "race " : "class ";
    } else if (dynamic_cast<CharacterCreationDialog*>(&dialog) != nullptr) {
      log += "creation ";
    } else if (dynamic_cast<NameEntryDialog*>(&dialog) != nullptr) {
      log += "name ";
      // The dialog cannot close without a name.
      dynamic_cast<TextField*>(dialog.GetControl(0))->SetText("Ada");
    }
    dialog.Close();
  });
  const struct {
    bool name, race, klass, creation;
    const char* asked;
  } rows[] = {
      {true, true, true, true, "name race class creation "},
      {false, true, true, true, "race class creation "},
      {true, false, true, false, "name class "},
      {false, true, false, true, "race creation "},
      {false, false, false, false, ""},
  };
  for (const auto& row : rows) {
    log.clear();
    // The row before ended with a player and a game in progress; both are removed so that each new
    // game starts from nothing.
    SetGameInProgress(false);
    DeletePlayer();
    SetAskPlayerName(row.name);
    SetAskPlayerRace(row.race);
    SetAskPlayerClass(row.klass);
    SetShowCharacterCreation(row.creation);
    // The bit is on just for the call. A new game stops at its next question once it is cleared,
    // as the quitting test shows.
    gGameState |= kGameRunning;
    BeginNewGame();
    gGameState &= ~uint32_t{kGameRunning};
    EXPECT_EQ(log, row.asked);
    ASSERT_NE(gPlayer, nullptr);
    if (row.name) {
      EXPECT_EQ(gPlayer->GetName(), "Ada");
    }
    // The same race is expected whether or not its dialog was asked, since a player who is not
    // asked still gets one.
    EXPECT_EQ(gPlayer->GetRace(), FindRaceByName("Elf")) << "chosen or the default";
    EXPECT_TRUE(IsGameInProgress());
  }
  // These settings are global and the last row left all four off, so they are set again for the
  // tests that follow.
  SetAskPlayerName(true);
  SetAskPlayerRace(false);
  SetAskPlayerClass(false);
  SetShowCharacterCreation(true);
}

TEST_F(EngineScreensTest, QuittingDuringTheNameEntryEndsTheNewGameThere) {
  kqtest::AddRace("Elf", kqtest::RaceSpec{"keen", {}});
  std::string log;
  SetModalFrameHook([&](Dialog& dialog) {
    log += dynamic_cast<NameEntryDialog*>(&dialog) != nullptr ? "name " : "other ";
    // The window closes: the main loop stops and the dialog goes unanswered.
    gGameState &= ~uint32_t{kGameRunning};
    // The qualified call goes straight to the base class and passes by any override, such as the
    // name entry's refusal to close without a name.
    dialog.Dialog::Close();
  });
  SetGameInProgress(false);
  SetAskPlayerName(true);
  SetAskPlayerRace(true);
  gGameState |= kGameRunning;
  BeginNewGame();
  // The race question is switched on and has a race to offer, so a new game that went on after the
  // name would add "other " to the log.
  EXPECT_EQ(log, "name ");
  EXPECT_FALSE(IsGameInProgress());
  // Switches off the race question that this test turned on, as the setting outlives the test.
  SetAskPlayerRace(false);
}

}  // namespace
}  // namespace screenstest
