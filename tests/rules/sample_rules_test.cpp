// The sample's rules run headless: a new hero is made at the first frame the
// way a new game makes it, the hot key "t" is pressed and its event gives,
// wears and uses items, pays gold, casts a timed blessing and grants
// experience; shutdown frees the hero before the records (LSan).
#include <gtest/gtest.h>

#include "core/app/hot_keys.h"
#include "core/app/input_state.h"
#include "core/records/character_class.h"
#include "core/records/item.h"
#include "core/records/record_lists.h"
#include "core/records/spell.h"
#include "core/rules/character.h"
#include "core/rules/spell_queue.h"
#include "core/saves/player_picture.h"
#include "core/script/event.h"
#include "core/script/global_variables.h"
#include "presentation/dialogs/character_dialogs.h"
#include "presentation/dialogs/simple_controls.h"
#include "tests/fixtures/engine_harness.h"
#include "tests/fixtures/sample_rules.h"

namespace {

struct Before {
  int16_t baseStrength = 0;
  int16_t baseVitality = 0;
};

TEST(SampleRules, TheTrainingKeyEquipsAndLevelsTheHero) {
  kqtest::EngineHarness harness;
  harness.WriteSample();
  ASSERT_EQ(harness.Start(), 0);
  Before before;
  harness.AtFrame(1, [&before] {
    // The new game's steps that make the hero.
    CreatePlayer();
    ClearQueuedSpells();
    SetPlayerPictureName("");
    ResetGlobalVariables();
    gPlayer->SetClass(FindClassByName("Fighter"));
    gPlayer->SetRace(nullptr);
    gPlayer->Reroll();
    gPlayer->RecomputeValues();
    gPlayer->AssignSkillTable();
    SetGameInProgress(true);
    before.baseStrength = gPlayer->baseStrength;
    before.baseVitality = gPlayer->baseVitality;
  });
  harness.AtFrame(2, [&harness] { harness.PushKey('t', true); });
  bool fired = false;
  // What a location does with the keys of its frame: the fired entry's event
  // runs.
  harness.AtFrame(4, [&fired] { fired = GetGlobalHotKeyList()->Check(GameKeyInput()); });
  // The blessing cast says what it did, and each level it gains shows its
  // notice (modal dialogs inside frame 4); Return closes each.
  std::vector<std::string> noticeLevels;
  for (const int32_t frame : {6, 12, 18}) {
    harness.AtFrame(frame, [&harness, &noticeLevels] {
      if (auto* notice = dynamic_cast<LevelUpDialog*>(harness.TopDialog())) {
        noticeLevels.push_back(dynamic_cast<TextLabel*>(notice->GetControl(0))->GetText());
      }
      harness.HoldKey(13);
    });
  }
  EXPECT_EQ(harness.RunFrames(6), 6);
  ASSERT_TRUE(fired);
  EXPECT_EQ(noticeLevels, (std::vector<std::string>{"1", "2"}));

  Character* hero = GetPlayer();
  ASSERT_NE(hero, nullptr);
  std::vector<std::string> carried;
  for (const auto& item : hero->GetInventory()) carried.push_back(item->GetName());
  EXPECT_EQ(carried, (std::vector<std::string>{"Ring", "Greatsword", "Shield"})) << "the elixir is used up";
  ASSERT_NE(hero->worn[5], nullptr);
  EXPECT_EQ(hero->worn[5]->GetName(), "Ring");
  ASSERT_NE(hero->worn[1], nullptr);
  EXPECT_EQ(hero->worn[1]->GetName(), "Greatsword");
  EXPECT_EQ(hero->worn[3], nullptr) << "the two-handed sword took the shield off";
  EXPECT_EQ(hero->gold, 100);
  EXPECT_EQ(hero->knownSpells, (std::vector<Spell*>{FindSpellByName("Bless")}));
  ASSERT_EQ(hero->GetSpellEffects().size(), 1u);
  EXPECT_EQ(hero->level, 2);
  EXPECT_EQ(hero->experience, 150);
  EXPECT_EQ(hero->baseStrength, before.baseStrength + 3);
  EXPECT_EQ(hero->strength, before.baseStrength + 3 + 2 + 1) << "the ring and the blessing on top";
  EXPECT_EQ(hero->baseVitality, before.baseVitality + 1);
  const GlobalVariable* noted = FindGlobalVariable(kqtest::kHeroGlobal);
  ASSERT_NE(noted, nullptr);
  EXPECT_EQ(noted->value, std::to_string(hero->strength));

  // The keys are let go: 't' now, the last notice's Return as queued.
  harness.PushKey('t', false);
  harness.RunFrames(3);
  EXPECT_EQ(harness.Finish(), 0);
  EXPECT_FALSE(HasPlayer());
  EXPECT_FALSE(HasQueuedSpells());
}

}  // namespace
