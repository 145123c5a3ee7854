// Screens whose layout is missing, empty, short of an area or whose picture
// does not load: one alert, then nothing is learnt, bought, sold, cast or
// given, and nothing crashes.
#include <functional>
#include <string>
#include <vector>

#include "core/app/input_state.h"
#include "core/locations/shop_location.h"
#include "core/records/character_class.h"
#include "core/records/record_lists.h"
#include "core/rules/spell_queue.h"
#include "core/script/event.h"
#include "host/host_message_box.h"
#include "presentation/dialogs/dialog_stack.h"
#include "presentation/screens/character_creation_dialog.h"
#include "presentation/screens/event_dialog.h"
#include "presentation/screens/inventory_dialog.h"
#include "presentation/screens/race_class_dialog.h"
#include "presentation/screens/shop_dialog.h"
#include "presentation/screens/spell_book_dialog.h"
#include "presentation/screens/spell_learn_dialog.h"
#include "tests/screens/screen_env.h"

namespace screenstest {
namespace {

class HostileLayoutTest : public ScreenTest {};

TEST_F(HostileLayoutTest, AScreenWithoutItsLayoutAlertsOnceAndDoesNothing) {
  kqtest::SpellSpec spark;
  spark.head[0] = 1;
  kqtest::AddSpell("Spark", spark);
  kqtest::AddClass("Mage", kqtest::ClassSpec{"", {}, {}, {}, {"Spark"}, {}});
  kqtest::AddRace("Elf", kqtest::RaceSpec{"", {}});
  kqtest::ItemSpec potion;
  potion.type = 7;
  potion.price = 4;
  potion.triggers.assign(2, kqtest::EmptyTrigger());
  kqtest::AddItem("Potion", potion);
  kqtest::LocationSpec stock;
  stock.stock = {"Potion"};
  stock.priceLevel = 4;
  ShopLocation* shop = AddShop("Bazaar", stock);
  ASSERT_NE(shop, nullptr);

  const struct {
    const char* what;
    std::function<kqtest::LayoutSpec(kqtest::LayoutSpec)> damage;
  } layouts[] = {
      {"no layout", [](kqtest::LayoutSpec) { return kqtest::LayoutSpec{}; }},
      {"no areas", [](kqtest::LayoutSpec l) { l.areas.clear(); return l; }},
      {"one area short", [](kqtest::LayoutSpec l) { l.areas.pop_back(); return l; }},
      {"a picture that does not load", [](kqtest::LayoutSpec l) { l.picture = "none"; return l; }},
  };
  const struct {
    int32_t layout;
    std::function<void()> open;
  } screens[] = {
      {kqtest::kSpellLearnLayout, [] { RunSpellLearnDialog({{1, 1}}); }},
      {kqtest::kSpellBookLayout, [] { RunSpellBook(); }},
      {kqtest::kInventoryLayout, [] { RunInventory(); }},
      {kqtest::kShopLayout, [shop] { RunShop(*shop); }},
      {kqtest::kRaceLayout, [] { RunModalDialog(new RaceClassDialog(ChoiceKind::kRaces)); }},
      {kqtest::kSheetLayout, [] { RunCharacterSheet(); }},
      {kqtest::kEventLayout, [] { RunModalDialog(new EventDialog(nullptr, ActionOf("D", {"", "Hi", "Go", "go"}))); }},
  };
  for (const auto& layout : layouts) {
    for (const auto& screen : screens) {
      const kqtest::ScreenSize size = kqtest::ScreenLayoutSize(screen.layout);
      UseLayout(screen.layout, layout.damage(kqtest::ScreenLayout(
                                   screen.layout, "screen " + std::to_string(size.width) + " " + std::to_string(size.height))));
      MakePlayer();
      gPlayer->SetClass(FindClassByName("Mage"));
      gPlayer->gold = 50;
      gPlayer->AddItemCopy(FindItemByName("Potion"));
      gDialogChoiceLabel.clear();
      host::SetScriptedMessageBoxAnswers({});
      // Every closing key is down: a screen that took input would act on it.
      Hold(kKeyEscape, true);
      Hold(kKeyReturn, true);
      Frame();
      screen.open();
      Hold(kKeyEscape, false);
      Hold(kKeyReturn, false);
      const std::string where = std::string(layout.what) + " / layout " + std::to_string(screen.layout);
      EXPECT_EQ(host::AskedMessageBoxes().size(), 1u) << where;
      EXPECT_TRUE(gPlayer->knownSpells.empty()) << where;
      EXPECT_EQ(gPlayer->gold, 50) << where;
      EXPECT_EQ(gPlayer->GetInventory().size(), 1u) << where;
      EXPECT_FALSE(HasQueuedSpells()) << where;
      EXPECT_TRUE(gDialogChoiceLabel.empty()) << where;
      EXPECT_TRUE(gDialogStack.empty()) << where;
    }
  }
}

}  // namespace
}  // namespace screenstest
