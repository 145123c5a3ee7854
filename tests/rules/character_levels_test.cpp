/*
 * Checks how a character's values are rolled and how experience turns into levels. The random part
 * is predicted by a DrawReplay that repeats the draws for a seed, while the stamina gain comes
 * from RandomTableValue, keyed by level and roll key, and uses no draw. The level tests build a
 * player with a class and a skill table, set experience and call CheckLevelUp. Notices and level
 * events write to one log, so their order can be compared.
 */
#include <gtest/gtest.h>

#include <limits>
#include <numeric>

#include "core/data/data_archive.h"
#include "core/data/data_files.h"
#include "core/data/text_utils.h"
#include "core/records/character_class.h"
#include "core/records/race.h"
#include "core/records/skill_table.h"
#include "core/rules/character.h"
#include "core/rules/rules_hooks.h"
#include "core/script/event_run_state.h"
#include "core/script/random_table.h"
#include "tests/fixtures/data_stream_fixtures.h"
#include "tests/fixtures/scenario_builder.h"
#include "tests/rules/rules_test_support.h"

namespace {

using kqtest::DrawReplay;
using kqtest::RulesTest;

int32_t Sum8(const Character& c) {
  return c.baseStrength + c.baseDexterity + c.baseVitality + c.baseWisdom + c.baseKarma + c.baseLuck + c.baseSpeed +
         c.basePerception;
}

// The eight attributes as they come from a replay, before any reduction.
std::array<int32_t, 8> EightRolls(DrawReplay& replay) {
  // Index order is the order of the draws: strength, dexterity, vitality, wisdom, karma, luck,
  // speed, perception. The formulas below rely on it, for example rolls[2] for vitality and
  // rolls[4] for karma.
  std::array<int32_t, 8> rolls{};
  for (int32_t& roll : rolls) roll = replay.InRange(7, 18);
  return rolls;
}

TEST_F(RulesTest, RollsSumTo96AtMostAndOnePickLowersOne) {
  for (const int32_t wanted : {96, 97}) {
    std::array<int32_t, 8> rolls{};
    // Looks for a seed whose draws add up to the wanted sum. The lambda must make the same draws
    // in the same order as the Character constructor; rolls keeps the values of the last attempt,
    // the one that matched.
    const uint32_t seed = kqtest::SeedWhere([&](DrawReplay& replay) {
      replay.InRange(0, 499);  // the roll key
      rolls = EightRolls(replay);
      return std::accumulate(rolls.begin(), rolls.end(), 0) == wanted;
    });
    ASSERT_NE(seed, 0u);
    Character c;
    EXPECT_EQ(Sum8(c), 96) << wanted;
    const int32_t got[8] = {c.baseStrength, c.baseDexterity, c.baseVitality, c.baseWisdom,
                            c.baseKarma,    c.baseLuck,      c.baseSpeed,    c.basePerception};
    int32_t lowered = 0;
    for (int32_t i = 0; i < 8; ++i) {
      // A sum of 96 stays as rolled, and 97 loses 1 from a single attribute.
      EXPECT_LE(rolls[i] - got[i], 1);
      lowered += rolls[i] - got[i];
    }
    EXPECT_EQ(lowered, wanted - 96);
  }
}

// Protections: (1, 5) then (0, karma - 10) (no draw while karma is 10 or
// less) plus vitality and wisdom; a magic class draws one (1, 5) per level.
TEST_F(RulesTest, RollDrawsInOrder) {
  for (const int32_t karma : {10, 14}) {
    std::array<int32_t, 4> protections{};
    int32_t rollKey = 0;
    std::array<int32_t, 8> rolls{};
    int32_t magicRoll = 0;
    kqtest::SeedWhere([&](DrawReplay& replay) {
      rollKey = replay.InRange(0, 499);
      rolls = EightRolls(replay);
      // Sums above 96 are rejected because the reduction would change the attributes the formulas
      // use.
      if (std::accumulate(rolls.begin(), rolls.end(), 0) > 96 || rolls[4] != karma) return false;
      for (int32_t& p : protections) {
        // With karma 14, vitality 12 and wisdom 11, a protection is 1 to 5 plus 0 to 4 plus 23.
        p = replay.InRange(1, 5);
        p += replay.InRange(0, NonNegative(karma - 10)) + rolls[2] + rolls[3];
      }
      magicRoll = replay.InRange(1, 5);
      return true;
    });
    Character c;
    EXPECT_EQ(c.rollKey, rollKey);
    EXPECT_EQ(c.baseKarma, karma);
    EXPECT_EQ(c.baseChemicalProtection, protections[0]) << karma;
    EXPECT_EQ(c.baseFireProtection, protections[1]);
    EXPECT_EQ(c.baseColdProtection, protections[2]);
    EXPECT_EQ(c.baseElectricalProtection, protections[3]);
    // The remainder plus 1 gives a gain of 1 to 5: a table value of 13 gives 13 % 5 + 1 = 4.
    const int32_t gain = RandomTableValue(1, rollKey) % 5 + 1;
    // Strength counts above 10 and vitality counts again above 15: strength 12, vitality 16 and
    // gain 4 give 2 + 16 + 4 + 1 = 23.
    EXPECT_EQ(c.baseMaxStamina, NonNegative(rolls[0] - 10) + rolls[2] + gain + NonNegative(rolls[2] - 15));
    EXPECT_EQ(c.baseMaxMagic, NonNegative(karma - 10) + rolls[3] + magicRoll + NonNegative(rolls[3] - 15));
    EXPECT_EQ(c.baseMinDamage, 1);
    EXPECT_EQ(c.baseMaxDamage, 3);
  }
}

TEST_F(RulesTest, RerollKeepsTheStaminaGainAndAClassWithoutSpellsHasNoMagic) {
  kqtest::AddClass("Fighter", {});
  kqtest::CreationValueSpec values{};
  values[0] = 50;   // stamina: overwritten by the roll
  values[2] = -30;  // strength: stops at 0
  kqtest::AddRace("Orc", {"", values});
  Character c;
  c.SetClass(FindClassByName("Fighter"));
  c.SetRace(FindRaceByName("Orc"));
  for (int i = 0; i < 5; ++i) {
    c.Reroll();
    EXPECT_EQ(c.baseMaxMagic, 0);
    EXPECT_EQ(c.magic, 0);
    EXPECT_EQ(c.baseStrength, 0);
    EXPECT_EQ(c.stamina, c.baseMaxStamina) << "the race's stamina has no effect";
    const int32_t gain = RandomTableValue(1, c.rollKey) % 5 + 1;
    // There is no strength term because the race holds strength at 0, below the 10 from which it
    // counts.
    EXPECT_EQ(c.baseMaxStamina, c.vitality + gain + NonNegative(c.vitality - 15));
  }
}

class LevelsTest : public RulesTest {
 protected:
  // The level events are looked up by name, so the scenario archive, built in memory, must hold
  // all three. Each event logs its own name.
  void SetUp() override {
    RulesTest::SetUp();
    kqtest::RecordSet set;
    for (const char* name : {"every", "two", "three"}) set.events.push_back({name, kqtest::EventSpec({kqtest::LogAction(name)})});
    SetScenarioArchive(std::make_unique<DataArchive>(kqtest::MemoryStreamOf(kqtest::BuildArchive(kqtest::RecordFolders(set)).bytes)));
  }

  static std::vector<int32_t>& Notices() {
    static std::vector<int32_t> notices;
    return notices;
  }
  // Writes to the same log as the events, which makes the order of notice and events visible.
  static void Notice(Character& c) {
    Notices().push_back(c.level);
    kqtest::gRuleLog.push_back("notice " + std::to_string(c.level));
  }

  Character& PlayerWithTable(const std::array<uint32_t, 20>& experience, bool magicClass, int32_t growthTenths = 0) {
    kqtest::SpellSpec spell;
    kqtest::AddSpell("Spark", spell);
    kqtest::ClassSpec cls;
    if (magicClass) cls.spells = {"Spark"};
    kqtest::AddClass("Hero", cls);
    kqtest::SkillTableSpec table;
    table.experience = experience;
    table.growthTenths = growthTenths;
    // Key 0 runs at each level gained, the other keys only at the level they name.
    table.levelEvents = {{0, "every"}, {2, "two"}, {3, "three"}};
    kqtest::AddSkillTable("Hero", table);
    Character& p = MakePlayer();
    // The class comes before AssignSkillTable; class and table share the name "Hero". A class with
    // a spell is a magic class and gains magic per level.
    p.SetClass(FindClassByName("Hero"));
    p.AssignSkillTable();
    return p;
  }
};

TEST_F(LevelsTest, TwoLevelsAtOnceEachWithNoticeAndEvents) {
  Notices().clear();
  const ScopedRuleHooks hooks({nullptr, Notice, nullptr});
  Character& p = PlayerWithTable({10, 20, 30, 40}, true);
  p.baseVitality = 17;
  p.baseWisdom = 15;
  p.RecomputeValues();
  p.level = 1;
  p.experience = 35;
  const int16_t stamina = p.baseMaxStamina;
  const int16_t magic = p.baseMaxMagic;
  // Experience 35 reaches level 3, which needs 30, but not level 4 at 40. Starting from level 1,
  // the gains are those of levels 2 and 3.
  const int32_t gains = RandomTableValue(2, p.rollKey) % 5 + 1 + RandomTableValue(3, p.rollKey) % 5 + 1;
  // The replay and the generator start from the same seed, so the replay foretells the two magic
  // draws. SeedRandom must come after the setup, which may draw as well.
  kqtest::DrawReplay replay(7);
  SeedRandom(7);
  const int32_t magicGains = replay.InRange(1, 5) + replay.InRange(1, 5);
  p.CheckLevelUp();
  EXPECT_EQ(p.level, 3);
  EXPECT_EQ(p.baseMaxStamina, stamina + gains + 2 * 2) << "vitality 17 adds 2 per level";
  EXPECT_EQ(p.baseMaxMagic, magic + magicGains);
  EXPECT_EQ(kqtest::gRuleLog,
            (std::vector<std::string>{"notice 2", "every", "two", "notice 3", "every", "three"}));
}

// A gain of two levels whose first level's notice begins another game is
// the last: the old game's hero gains nothing more and runs no more events.
TEST_F(LevelsTest, ALevelUpStopsOnceTheGameChanged) {
  const ScopedRuleHooks hooks({nullptr, [](Character& c) {
                                 Notice(c);
                                 EndGameRuns();
                               },
                               nullptr});
  Character& p = PlayerWithTable({10, 20, 30, 40}, false);
  p.level = 1;
  p.experience = 35;
  // Level 2 is already set when the notice runs; its events and level 3 are what the ended game
  // cancels.
  p.CheckLevelUp();
  EXPECT_EQ(p.level, 2);
  EXPECT_EQ(kqtest::gRuleLog, (std::vector<std::string>{"notice 2"}));
}

TEST_F(LevelsTest, VitalityTwelveAndNoMagicClass) {
  Character& p = PlayerWithTable({10, 20, 30}, false);
  p.baseVitality = 12;
  p.RecomputeValues();
  // Experience 10 is just enough for level 1. Vitality 12 is below 15, so the table's gain is the
  // whole increase.
  p.experience = 10;
  const int16_t stamina = p.baseMaxStamina;
  const int16_t magic = p.baseMaxMagic;
  SeedRandom(3);
  p.CheckLevelUp();
  EXPECT_EQ(p.level, 1);
  EXPECT_EQ(p.baseMaxStamina, stamina + RandomTableValue(1, p.rollKey) % 5 + 1);
  EXPECT_EQ(p.baseMaxMagic, magic);
  EXPECT_EQ(p.stamina, 40) << "a level refills nothing";
}

TEST_F(LevelsTest, FlatTablesAndTheTopLevelEnd) {
  std::array<uint32_t, 20> flat{};
  for (uint32_t& e : flat) e = 0;
  Character& p = PlayerWithTable(flat, true);
  p.experience = 5;
  // Each of the table's 20 levels needs 0 experience, so they are all passed at once; with no
  // growth the need stops rising there.
  p.CheckLevelUp();
  EXPECT_EQ(p.level, 20) << "above 20 a level must need more than the one before";
  // There is no level after the largest int32_t, so the check must leave it alone instead of
  // overflowing. Without a skill table nothing is gained either, and the next level's experience
  // reads 0.
  p.level = std::numeric_limits<int32_t>::max();
  p.CheckLevelUp();
  EXPECT_EQ(p.level, std::numeric_limits<int32_t>::max());
  EXPECT_EQ(p.GetNextLevelExperience(), p.skillTable->GetExperienceForLevel(std::numeric_limits<int32_t>::max()));
  p.skillTable = nullptr;
  p.level = 0;
  p.CheckLevelUp();
  EXPECT_EQ(p.level, 0);
  EXPECT_EQ(p.GetNextLevelExperience(), 0.0);
}

TEST_F(LevelsTest, OneCheckGivesAtMostAHundredLevels) {
  std::array<uint32_t, 20> table{};
  for (int i = 0; i < 20; ++i) table[i] = static_cast<uint32_t>(100 * (i + 1));
  Character& p = PlayerWithTable(table, false, 1);
  // The largest experience value the player can be given here; the walk from level 0 still ends
  // after 100 levels.
  p.experience = std::numeric_limits<int32_t>::max();
  p.CheckLevelUp();
  EXPECT_EQ(p.level, 100);
}

}  // namespace
