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
#include "core/script/global_variables.h"
#include "presentation/screens/character_creation_dialog.h"
#include "presentation/screens/inventory_dialog.h"
#include "presentation/screens/race_class_dialog.h"
#include "presentation/screens/shop_dialog.h"
#include "presentation/screens/spell_book_dialog.h"
#include "tests/screens/screen_env.h"

namespace screenstest {
namespace {

class EngineScreensTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    UseScreenLayouts();
    SetMessageSource(MessageSource{[](host::Event&) { return false; }, [](host::Event&, int32_t) { return false; },
                                   [](int32_t) {}});
    SetModalFrameHook([this](Dialog& dialog) {
      opened = typeid(dialog).name();
      dialog.Close();
    });
  }
  void TearDown() override {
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
  };
  for (const auto& row : rows) {
    opened.clear();
    MakePlayer();
    if (row.state == State::kNoGame) SetGameInProgress(false);
    if (row.state == State::kNoPlayer) DeletePlayer();
    RunEngineCommand(row.code);
    EXPECT_EQ(opened, row.opens) << row.code << " " << static_cast<int>(row.state);
  }
}

TEST_F(EngineScreensTest, EnteringAShopOpensItsDialogAndLeavesItAfterwards) {
  MakePlayer();
  kqtest::LocationSpec spec;
  spec.stock = {"Nothing"};
  ShopLocation* shop = AddShop("Bazaar", spec);
  ASSERT_NE(shop, nullptr);
  EXPECT_EQ(shop->Enter(), 0);
  EXPECT_EQ(opened, typeid(ShopDialog).name());
  EXPECT_FALSE(shop->IsActive());
}

TEST_F(EngineScreensTest, ANewGameAsksTheRaceAndClassItOffersThenShowsTheCreation) {
  kqtest::AddRace("Elf", kqtest::RaceSpec{"keen", {}});
  kqtest::AddClass("Bard", kqtest::ClassSpec{"sings", {}, {}, {}, {}, {}});
  std::string log;
  SetModalFrameHook([&](Dialog& dialog) {
    if (auto* choice = dynamic_cast<RaceClassDialog*>(&dialog)) {
      log += choice->GetKind() == ChoiceKind::kRaces ? "race " : "class ";
    } else if (dynamic_cast<CharacterCreationDialog*>(&dialog) != nullptr) {
      log += "creation ";
    }
    dialog.Close();
  });
  const struct {
    bool race, klass, creation;
    const char* asked;
  } rows[] = {
      {true, true, true, "race class creation "},
      {false, true, false, "class "},
      {true, false, true, "race creation "},
      {false, false, false, ""},
  };
  for (const auto& row : rows) {
    log.clear();
    SetGameInProgress(false);
    DeletePlayer();
    SetAskPlayerRace(row.race);
    SetAskPlayerClass(row.klass);
    SetShowCharacterCreation(row.creation);
    gGameState |= kGameRunning;
    BeginNewGame();
    gGameState &= ~uint32_t{kGameRunning};
    EXPECT_EQ(log, row.asked);
    ASSERT_NE(gPlayer, nullptr);
    EXPECT_EQ(gPlayer->GetRace(), FindRaceByName("Elf")) << "chosen or the default";
    EXPECT_TRUE(IsGameInProgress());
  }
  SetAskPlayerRace(false);
  SetAskPlayerClass(false);
  SetShowCharacterCreation(true);
}

}  // namespace
}  // namespace screenstest
