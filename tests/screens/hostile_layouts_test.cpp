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
#include "core/script/global_variables.h"
#include "host/host_message_box.h"
#include "presentation/dialogs/character_dialogs.h"
#include "presentation/dialogs/dialog_stack.h"
#include "presentation/dialogs/small_dialogs.h"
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

// Each kind of damage is tried on each screen, 4 times 7 pairings, and the same state is checked
// after every one.
TEST_F(HostileLayoutTest, AScreenWithoutItsLayoutAlertsOnceAndDoesNothing) {
  kqtest::SpellSpec spark;
  spark.head[0] = 1;
  kqtest::AddSpell("Spark", spark);
  kqtest::AddClass("Mage", kqtest::ClassSpec{"", {}, {}, {}, {"Spark"}, {}});
  kqtest::AddRace("Elf", kqtest::RaceSpec{"", {}});
  kqtest::ItemSpec potion;
  potion.type = 7;
  potion.price = 4;
  // The potion is of type 7 and is given two empty triggers.
  potion.triggers.assign(2, kqtest::EmptyTrigger());
  kqtest::AddItem("Potion", potion);
  kqtest::LocationSpec stock;
  stock.stock = {"Potion"};
  stock.priceLevel = 4;
  ShopLocation* shop = AddShop("Bazaar", stock);
  ASSERT_NE(shop, nullptr);

  const struct {
    const char* what;
    // Takes the layout by value and returns the changed copy, so each pairing starts from a whole
    // layout and damage does not add up.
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
      // A new player for each pairing, with no spells, 50 gold and one potion, so a change made by
      // one screen cannot hide in the next check.
      MakePlayer();
      gPlayer->SetClass(FindClassByName("Mage"));
      gPlayer->gold = 50;
      gPlayer->AddItemCopy(FindItemByName("Potion"));
      gDialogChoiceLabel.clear();
      // One box is expected per pairing, so the record of asked boxes has to start anew here.
      host::SetScriptedMessageBoxAnswers({});
      // Every closing key is down: a screen that took input would act on it.
      Hold(kKeyEscape, true);
      Hold(kKeyReturn, true);
      // This frame takes in the held keys before the screen opens, so they are already down on its
      // first pass.
      Frame();
      screen.open();
      // The keys are let go again so that the next pairing begins with both up.
      Hold(kKeyEscape, false);
      Hold(kKeyReturn, false);
      const std::string where = std::string(layout.what) + " / layout " + std::to_string(screen.layout);
      EXPECT_EQ(host::AskedMessageBoxes().size(), 1u) << where;
      EXPECT_TRUE(gPlayer->knownSpells.empty()) << where;
      EXPECT_EQ(gPlayer->gold, 50) << where;
      // One item means the potion was neither sold nor used up, and that none was bought.
      EXPECT_EQ(gPlayer->GetInventory().size(), 1u) << where;
      EXPECT_FALSE(HasQueuedSpells()) << where;
      EXPECT_TRUE(gDialogChoiceLabel.empty()) << where;
      EXPECT_TRUE(gDialogStack.empty()) << where;
    }
  }
}

// Damaged data that leaves a dialog's answer or choices where the player
// cannot reach them: each dialog still ends, by Escape or by an answer typed
// and given with Return, and the stored scenario's event goes on.
TEST_F(HostileLayoutTest, AnAnswerOrChoicesOutsideTheDialogNeverLeaveItOpenForGood) {
  constexpr int32_t kQuestionLayout = 22;
  constexpr int32_t kNameLayout = 4;
  const kqtest::LayoutSpec question{"screen 300 120", {{"prompt", 10, 10, 280, 20}, {"answer", 40, 10, 200, 20}, {"ok", 80, 200, 60, 24}}};
  kqtest::LayoutSpec fieldOutside = question;
  // The panel is 300 wide, so a field starting at 400 lies wholly to its right. The name field
  // below is put out of reach the other way, at top 400 in a panel 120 high.
  fieldOutside.areas[1].left = 400;
  const kqtest::LayoutSpec nameOutside{"screen 300 120", {{"name", 40, 400, 200, 20}, {"ok", 80, 200, 60, 24}}};
  kqtest::LayoutSpec choicesOutside =
      kqtest::ScreenLayout(kqtest::kEventLayout, "screen " + std::to_string(kqtest::ScreenLayoutSize(kqtest::kEventLayout).width) +
                                                     " " + std::to_string(kqtest::ScreenLayoutSize(kqtest::kEventLayout).height));
  // Areas 1 to 3 are the choices. The checked access throws if the layout has fewer areas instead
  // of writing past its end.
  for (size_t i = 1; i <= 3; ++i) choicesOutside.areas.at(i).top = 3000;

  enum class Open { kQuestionMissingPicture, kQuestion, kName, kEvent };
  struct Row {
    const char* name;
    int32_t layoutIndex;
    kqtest::LayoutSpec layout;
    Open open;
    const char* typed;
    int32_t key;
    // "-" is the marker set before the dialog opens, so it means the text was never written. The
    // question left with Escape does write, and leaves an empty string.
    const char* answer;  // the global entry text afterwards
  };
  const Row rows[] = {
      {"a question whose picture is missing, answered", kQuestionLayout, question, Open::kQuestionMissingPicture, "Bo", kKeyReturn, "Bo"},
      {"a question whose field lies outside, answered blind", kQuestionLayout, fieldOutside, Open::kQuestion, "Bo", kKeyReturn, "Bo"},
      {"a question whose field lies outside, left with Escape", kQuestionLayout, fieldOutside, Open::kQuestion, "", kKeyEscape, ""},
      {"the name entry whose field lies outside, left with Escape", kNameLayout, nameOutside, Open::kName, "", kKeyEscape, "-"},
      {"an event dialog whose choices lie outside its panel", kqtest::kEventLayout, choicesOutside, Open::kEvent, "", kKeyEscape, "-"},
  };
  BeginModalFrames();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The layouts are set afresh with just this row's replaced, so the damage of an earlier row is
    // gone.
    UseScreenLayouts({{row.layoutIndex, row.layout}});
    MakePlayer();
    gPlayer->SetName("Keeper");
    SetGlobalEntryText("-");
    gDialogChoiceLabel.clear();
    host::SetScriptedMessageBoxAnswers({});
    int32_t frame = 0;
    bool stuck = false;
    SetModalFrameHook([&](Dialog& dialog) {
      // Frames count from 1 here. The text is queued in frame 2, the key goes down in frame 5,
      // after the text has had time to arrive, and comes up in frame 7, so it is held over more
      // than one frame.
      ++frame;
      if (frame == 2) {
        for (const char* c = row.typed; *c != 0; ++c) QueueTypedChar(static_cast<uint8_t>(*c));
      }
      if (frame == 5) Hold(row.key, true);
      if (frame == 7) Hold(row.key, false);
      // The way out for a dialog that does not end by itself: without it the modal loop would go
      // on and the test would hang instead of failing. The qualified call goes past any override
      // that refuses to close.
      if (frame == 40) {
        stuck = true;
        dialog.Dialog::Close();
      }
    });
    switch (row.open) {
      case Open::kQuestionMissingPicture: RunModalDialog(new TextInputDialog("none", "Name?", 10)); break;
      case Open::kQuestion: RunModalDialog(new TextInputDialog("", "Name?", 10)); break;
      case Open::kName: RunModalDialog(new NameEntryDialog()); break;
      // Escape does not close an event dialog whose choices can be reached; with all of them
      // outside the panel it has to, or nothing the player does would end it.
      case Open::kEvent: RunModalDialog(new EventDialog(nullptr, ActionOf("D", {"", "Hi", "Go", "go", "Stay", "stay"}))); break;
    }
    // The hook refers to frame and stuck, which end with this round of the loop, so it is removed
    // before they do.
    SetModalFrameHook(nullptr);
    EXPECT_FALSE(stuck) << "the dialog stayed open";
    EXPECT_TRUE(gDialogStack.empty());
    EXPECT_EQ(GetGlobalEntryText(), row.answer);
    EXPECT_EQ(gPlayer->GetName(), "Keeper") << "a name is kept when none was given";
    EXPECT_TRUE(gDialogChoiceLabel.empty()) << "no choice was made";
    // Unlike a damaged screen layout, these rows raise no alert, not even the question whose
    // picture is missing.
    EXPECT_TRUE(host::AskedMessageBoxes().empty());
  }
  EndModalFrames();
}

}  // namespace
}  // namespace screenstest
