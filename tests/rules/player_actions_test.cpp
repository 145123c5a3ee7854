/*
 * Writes action specs out as event bytes, reads them back as an Event and runs it, then checks
 * what the actions changed on the player. Padded completes a short spec and RunActions carries the
 * list through, so the tests cover the action table and its handlers together. A few tests call
 * the parsers and condition queries directly. The player and the game state come from the fixture,
 * so a test makes its player before it runs an action that needs one.
 */
#include <gtest/gtest.h>

#include <climits>

#include "core/app/settings.h"
#include "core/records/skill_table.h"
#include "core/script/player_actions.h"
#include "core/rules/rules_hooks.h"
#include "core/rules/spell_queue.h"
#include "core/saves/player_picture.h"
#include "core/script/action_table.h"
#include "core/script/conditions.h"
#include "core/script/game_queries.h"
#include "core/script/event.h"
#include "core/script/global_variables.h"
#include "core/script/retire_list.h"
#include "tests/fixtures/data_stream_fixtures.h"
#include "tests/rules/rules_test_support.h"

namespace {

using kqtest::ActionSpec;
using kqtest::RulesTest;

// Sizes the parameter list to the count its type has in the action table, so a row can leave out
// trailing parameters. A list longer than that count would be cut.
ActionSpec Padded(ActionSpec action) {
  action.parameters.resize(GetActionParameterCount(GetActionTypeIndex(action.type)));
  return action;
}

// Runs the actions as one event.
void RunActions(const std::vector<ActionSpec>& actions) {
  kqtest::EventSpec spec;
  for (const ActionSpec& action : actions) spec.main.push_back(Padded(action));
  auto stream = kqtest::MemoryStreamOf(kqtest::BuildEventBytes(spec));
  Event event(*stream);
  event.Run();
}

TEST_F(RulesTest, AttributeActionMovesBaseValuesUnderBonuses) {
  Character& p = MakePlayer();
  Item* ring = p.AddItemCopy(kqtest::AddItem("Ring", {}));
  ring->itemType = 5;
  ring->bonuses.strength = 2;
  p.Equip(ring);
  // The base of 10 plus the ring's 2.
  ASSERT_EQ(p.strength, 12);
  // Code 2 adds to the base, not to the total: 10 + 5 = 15, and the ring's 2 on top gives 17.
  // Taking the ring off then leaves 15.
  RunActions({{"", "A", {"Strength", "2", "5"}}});
  EXPECT_EQ(p.baseStrength, 15);
  EXPECT_EQ(p.strength, 17);
  p.Unequip(ring);
  EXPECT_EQ(p.strength, 15);

  RunActions({{"", "A", {"Stamina", "1", "500"}}});
  EXPECT_EQ(p.stamina, 40) << "never above the maximum";
  // Code 3 subtracts. Taking 50 from 40 would leave -10, so the base stops at 0 and the current
  // stamina has to come down with it.
  RunActions({{"", "A", {"MaxStamina", "3", "50"}}});
  EXPECT_EQ(p.baseMaxStamina, 0) << "raised to 0";
  EXPECT_LE(p.stamina, 0);

  p.baseFireProtection = -200;
  p.RecomputeValues();
  // Code 4 multiplies: -200 * 200 = -40000, which lies below the 16-bit minimum.
  RunActions({{"", "A", {"FirePro", "4", "200"}}});
  EXPECT_EQ(p.fireProtection, -32768) << "a product beyond the 16-bit range stops at its end";
  // Three cases in one event: code 1 sets the value, dividing by zero leaves luck as it was, and
  // the unknown code 9 leaves speed as it was.
  RunActions({{"", "A", {"NatPro", "1", "7"}}, {"", "A", {"Luck", "5", "0"}}, {"", "A", {"Speed", "9", "3"}}});
  EXPECT_EQ(p.baseNaturalProtection, 7);
  EXPECT_EQ(p.luck, 10);
  EXPECT_EQ(p.speed, 10);

  // An unknown name changes nothing but still clamps stamina and magic.
  p.magic = 500;
  RunActions({{"", "A", {"Charisma", "1", "3"}}});
  EXPECT_EQ(p.magic, 20);

  // The ending after the dot does not become part of the name.
  RunActions({{"", "A", {"Player name", "1", "Sir Hero.abc"}}});
  EXPECT_EQ(p.GetName(), "Sir Hero");
}

TEST_F(RulesTest, AttributeActionOnExperienceAndLevel) {
  kqtest::AddClass("Hero", {});
  kqtest::SkillTableSpec table;
  // Levels 1 to 3 need 10, 20 and 30 experience, and level 4 jumps to 4000, so the small sums
  // below cannot pass level 3.
  for (uint32_t level = 1; level <= 20; ++level) table.experience[level - 1] = level < 4 ? 10 * level : 1000 * level;
  kqtest::AddSkillTable("Hero", table);
  Character& p = MakePlayer();
  p.SetClass(FindClassByName("Hero"));
  p.AssignSkillTable();
  // Writing the field does not touch the level; the next action's check does. 25 reaches level 2's
  // 20 but not level 3's 30.
  p.experience = 25;
  RunActions({{"", "A", {"Experience", "2", ""}}});
  EXPECT_EQ(p.level, 2) << "an empty operand still checks the level";
  RunActions({{"", "A", {"Experience", "2", "10"}}});
  EXPECT_EQ(p.experience, 35);
  EXPECT_EQ(p.level, 3);
  p.level = 5;
  // Code 5 divides whole numbers: 5 / 2 = 2. Dividing by 0 below keeps the 2.
  RunActions({{"", "A", {"Level", "5", "2"}}});
  EXPECT_EQ(p.level, 2);
  RunActions({{"", "A", {"Level", "5", "0"}}});
  EXPECT_EQ(p.level, 2);
  p.experience = INT_MAX;
  p.skillTable = nullptr;
  // Experience wraps rather than stops at its end: INT_MAX + 1 becomes INT_MIN.
  RunActions({{"", "A", {"Experience", "2", "1"}}});
  EXPECT_EQ(p.experience, INT_MIN);
}

TEST_F(RulesTest, GoldAction) {
  Character& p = MakePlayer();
  kqtest::SetGlobal("gb_price", "7");
  // Codes 1 to 5 set, add, subtract, multiply and divide, and 6 does nothing. An amount starting
  // with && is read from a global, so 5 + 7 = 12. Gold wraps at 32 bits: 70000 * 70000 =
  // 4900000000, less 4294967296, is 605032704. Division drops the fraction (9 / -2 = -4), and both
  // a zero divisor and INT_MIN / -1 leave the gold unchanged.
  const struct {
    int32_t before;
    const char* code;
    const char* amount;
    int32_t after;
  } rows[] = {{5, "1", "9", 9},         {5, "2", "&&gb_price", 12},  {5, "3", "9", -4},        {INT_MAX, "2", "1", INT_MIN},
              {INT_MIN, "5", "-1", INT_MIN}, {9, "5", "0", 9},   {9, "5", "-2", -4},       {70000, "4", "70000", 605032704},
              {9, "6", "1", 9}};
  for (const auto& row : rows) {
    p.gold = row.before;
    RunActions({{"", "G", {row.code, row.amount}}});
    EXPECT_EQ(p.gold, row.after) << row.before << " op " << row.code << " " << row.amount;
  }
}

TEST_F(RulesTest, ItemsAction) {
  kqtest::ItemSpec potion;
  potion.type = 7;
  potion.bonuses[1] = 5;
  potion.triggers = {kqtest::LogTrigger("use"), kqtest::LogTrigger("drop")};
  kqtest::AddItem("Potion", potion);
  Character& p = MakePlayer();
  // Code 1 gives each name in the colon-separated list. The unknown name is skipped and case does
  // not matter, so two potions arrive.
  RunActions({{"", "I", {"Potion:Nothing:potion", "1"}}});
  EXPECT_EQ(p.inventory.size(), 2u);
  RunActions({{"", "I", {"Potion:Potion", "2"}}});
  EXPECT_EQ(p.inventory.size(), 2u) << "give once";
  p.stamina = 30;
  // Code 4 uses one potion: stamina goes from 30 to 35 and the potion leaves the pack, which runs
  // its drop trigger too.
  RunActions({{"", "I", {"POTION", "4"}}});
  EXPECT_EQ(p.stamina, 35);
  EXPECT_EQ(p.inventory.size(), 1u);
  // Code 3 drops by name. One potion is left, so the second name finds nothing.
  RunActions({{"", "I", {"Potion:Potion", "3"}}});
  EXPECT_TRUE(p.inventory.empty());
  EXPECT_EQ(CountRetired(), 2u) << "dropped and used-up items wait for the drain";
  // The first "drop" comes from the potion that was used up, the second from the one dropped.
  EXPECT_EQ(kqtest::gRuleLog, (std::vector<std::string>{"use", "drop", "drop"}));
  RunActions({{"", "I", {"Potion", "7"}}});
  EXPECT_TRUE(p.inventory.empty());
}

// An item whose use uses it again stops at the nesting cap.
TEST_F(RulesTest, ASelfUsingItemStopsAtTheNestingCap) {
  kqtest::ItemSpec bell;
  bell.type = 8;
  kqtest::TriggerSpec use;
  // The inner event goes into the item record without passing through RunActions, so its action
  // has to be padded here.
  use.event = kqtest::EventSpec({kqtest::LogAction("ring"), Padded({"", "I", {"Bell", "4"}})});
  bell.triggers = {use, kqtest::LogTrigger("drop")};
  kqtest::AddItem("Bell", bell);
  MakePlayer();
  RunActions({{"", "I", {"Bell", "1"}}, {"", "I", {"Bell", "4"}}});
  // More than ten entries show that the bell really did use itself again; the upper bound shows
  // that the cap ended it.
  EXPECT_GT(kqtest::gRuleLog.size(), 10u);
  EXPECT_LE(kqtest::gRuleLog.size(), static_cast<size_t>(kMaxActionNesting));
}

TEST_F(RulesTest, SpellAction) {
  kqtest::SpellSpec spec;
  spec.head = {1, 4, 2, 0, 0, 0, 0, 0, 1, 2};
  Spell* heal = kqtest::AddSpell("Heal", spec);
  Character& p = MakePlayer();
  // The unknown name is skipped, and naming the spell twice teaches it once.
  RunActions({{"", "Sp", {"Heal:Unknown:heal", "1"}}});
  EXPECT_EQ(p.knownSpells, (std::vector<Spell*>{heal}));
  RunActions({{"", "Sp", {"Heal", "3"}}});
  EXPECT_EQ(p.magic, 16) << "cast at once without a map";
  EXPECT_EQ(p.GetSpellEffects().size(), 1u);
  EXPECT_FALSE(HasQueuedSpells());
  RunActions({{"", "Sp", {"Heal", "4"}}});
  EXPECT_EQ(p.magic, 16) << "no sprite at rest: nothing";
  // Code 2 forgets the spell; forgetting it a second time is harmless.
  RunActions({{"", "Sp", {"Heal", "2"}}, {"", "Sp", {"Heal", "2"}}});
  EXPECT_TRUE(p.knownSpells.empty());
}

// Keeps the last list the hook received, so it must be cleared before a check that the hook was
// not called.
std::vector<SpellChoice> gChoices;
void Choose(const std::vector<SpellChoice>& choices) { gChoices = choices; }

TEST_F(RulesTest, SpellChoiceAndJournalParsers) {
  // A pair counts only if both halves are numbers other than zero, so 0,3 and 4,0 and x,1 all drop
  // out.
  EXPECT_EQ(ParseSpellChoices("1,2:0,3:4,0:5,1:x,1"), (std::vector<SpellChoice>{{1, 2}, {5, 1}}));
  EXPECT_TRUE(ParseSpellChoices("").empty());
  const ScopedRuleHooks hooks({nullptr, nullptr, Choose});
  gChoices.clear();
  RunActions({{"", "Spell S", {"2,1"}}});
  EXPECT_TRUE(gChoices.empty()) << "nothing without a player";
  CreatePlayer();
  RunActions({{"", "Spell S", {"2,1:3,2"}}});
  EXPECT_EQ(gChoices, (std::vector<SpellChoice>{{2, 1}, {3, 2}})) << "no game needed";

  Character c;
  kqtest::SetGlobal("gb_who", "Ann");
  // Clauses are split by **** and their fields by ###. A leading 0 adds an entry with key, title
  // and text; a key may repeat, so both k entries stay.
  ApplyJournalClauses(c, "0###k###Meet &&gb_who###At the inn****0###k###Twice###2****0###j###Other###3");
  ASSERT_EQ(c.GetJournal().size(), 3u);
  EXPECT_EQ(c.GetJournal()[0].title, "Meet Ann");
  EXPECT_EQ(c.GetJournal()[0].text, "At the inn");
  // A leading 1 removes only the first entry with that key, so "Twice" remains. The unknown 7
  // leaves j alone.
  ApplyJournalClauses(c, "1###k****7###j");
  ASSERT_EQ(c.GetJournal().size(), 2u);
  EXPECT_EQ(c.GetJournal()[0].title, "Twice");
  ApplyJournalClauses(c, "2");
  EXPECT_TRUE(c.GetJournal().empty());

  SetGameInProgress(true);
  RunActions({{"", "T", {"0###k###t###x"}}});
  EXPECT_TRUE(gPlayer->GetJournal().empty()) << "the journal action needs a map";
}

TEST_F(RulesTest, ActionsNeedAGameInProgress) {
  Character& p = MakePlayer();
  SetGameInProgress(false);
  p.gold = 3;
  RunActions({{"", "G", {"1", "100"}}, {"", "A", {"Strength", "1", "1"}}, {"", "Player M", {"hero"}}});
  EXPECT_EQ(p.gold, 3);
  EXPECT_EQ(p.strength, 10);
  SetGameInProgress(true);
  RunActions({{"", "Player M", {"hero"}}, {"", "P", {"nobody"}}});
  EXPECT_EQ(GetPlayerPictureName(), "hero");
  EXPECT_EQ(p.GetPortrait(), nullptr);
  RunActions({{"", "Player M", {""}}});
  EXPECT_EQ(GetPlayerPictureName(), GetDefaultPlayerPictureName());
}

TEST_F(RulesTest, EveryPlayerRowHasAHandler) {
  for (const char* type : {"A", "I", "G", "Player M", "Player B", "P", "Spell S", "Sp", "T"}) {
    // The type's text is turned into a row index first, as the table is read by index.
    const ActionRow* row = GetActionRow(GetActionTypeIndex(type));
    ASSERT_NE(row, nullptr) << type;
    EXPECT_NE(row->handler, nullptr) << type;
  }
}


// The player's answers reach scripts: the stamina stop, carried items and
// the values conditions name.
TEST_F(RulesTest, ScriptsSeeThePlayer) {
  kqtest::AddItem("Ring", {});
  Character& p = MakePlayer();
  p.gold = 0;
  RunActions({{"", "A", {"Stamina", "1", "0"}}});
  EXPECT_TRUE(PlayerStaminaStop());
  p.stamina = 10;
  EXPECT_FALSE(PlayerStaminaStop());
  p.AddItemCopy(FindItemByName("Ring"));
  EXPECT_TRUE(QueryPlayerCarriesItem("ring"));
  // Each clause is a name, a comparison and a value, split by commas, with **** between clauses.
  // Both clauses hold here.
  EXPECT_TRUE(EvaluateCondition("Strength,is equal to,10****Stamina Points,is greater than,9", "0"));
  // The comparison is strict: 0 is not greater than 0.
  EXPECT_FALSE(EvaluateCondition("Gold,is greater than,0", "0"));
}

}  // namespace
