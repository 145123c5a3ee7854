/*
 * Checks the rules of a character that need no map: its computed values, facing, journal, class
 * and skill table, its creation from a definition, and what scripts can ask about the player. Each
 * test builds its characters and records in memory and compares results with numbers worked out by
 * hand. Records and the player sit in shared registries, so a test fills them before it looks
 * anything up by name.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/app/settings.h"

#include "core/records/character_class.h"
#include "core/records/race.h"
#include "core/records/npc_definition.h"
#include "core/records/skill_table.h"
#include "core/data/text_utils.h"
#include "tests/fixtures/data_stream_fixtures.h"
#include "core/rules/character.h"
#include "core/rules/character_pictures.h"
#include "core/rules/facing.h"
#include "core/rules/player_queries.h"
#include "core/saves/player_picture.h"
#include "core/script/game_queries.h"
#include "core/script/retire_list.h"
#include "core/script/text_expansion.h"
#include "presentation/graphics/pixel_buffer.h"
#include "tests/rules/rules_test_support.h"

namespace {

using kqtest::RulesTest;

TEST_F(RulesTest, ANewCharacterIsUnplacedFacingUpWithItsRoll) {
  Character c;
  EXPECT_EQ(c.tileX, Character::kNotPlaced);
  EXPECT_EQ(c.tileY, Character::kNotPlaced);
  EXPECT_EQ(c.facing, 1);
  EXPECT_EQ(c.baseEngageRange, 5);
  EXPECT_EQ(c.baseCombatInterval, 1000);
  EXPECT_EQ(c.level, 0);
  // The roll lies between 0 and 499, both included. A character made this way starts with full
  // stamina, unlike one made from a definition.
  EXPECT_GE(c.rollKey, 0);
  EXPECT_LE(c.rollKey, 499);
  EXPECT_EQ(c.stamina, c.baseMaxStamina);
  EXPECT_TRUE(c.IsLoaded());
}

// Worn items in slots 1 to 9 and effects add their bonuses; slot 0 adds
// nothing; attributes stop at 0, protections may go negative, and a sum
// past the 16-bit range wraps before the clamp.
TEST_F(RulesTest, RecomputeAddsWornItemsAndEffects) {
  Character c;
  c.baseStrength = 3;
  c.baseFireProtection = 10;
  c.baseDexterity = 32767;
  c.baseColdProtection = 32767;
  c.baseMorale = 7;
  Item weak;
  weak.itemType = 2;
  weak.bonuses.strength = -5;
  weak.bonuses.fireProtection = -30;
  Item wrap;
  wrap.itemType = 4;
  wrap.bonuses.dexterity = 1;
  wrap.bonuses.coldProtection = 1;
  Item ignored;
  // A bonus of 50 in slot 0 would be plain to see in luck if that slot were counted.
  ignored.bonuses.luck = 50;
  c.worn[2] = &weak;
  c.worn[4] = &wrap;
  c.worn[0] = &ignored;
  // The effect is built from null and must change nothing, so morale stays at 7 and the combat
  // interval at its base.
  c.AdoptSpellEffect(std::make_unique<SpellEffect>(nullptr));
  c.RecomputeValues();
  EXPECT_EQ(c.strength, 0) << "3 - 5 stops at 0";
  EXPECT_EQ(c.fireProtection, -20);
  EXPECT_EQ(c.dexterity, 0) << "32767 + 1 wraps to -32768, then stops at 0";
  EXPECT_EQ(c.coldProtection, -32768);
  EXPECT_EQ(c.luck, c.baseLuck) << "slot 0 counts for nothing";
  EXPECT_EQ(c.morale, 7);
  EXPECT_EQ(c.combatInterval, c.baseCombatInterval);
  // The items are locals declared after the character and are destroyed before it, so it must let
  // go of them first.
  c.worn.fill(nullptr);
}

TEST_F(RulesTest, RecomputeOnlyLowersStaminaAndMagic) {
  Character c;
  c.baseMaxStamina = 40;
  c.stamina = 50;
  c.baseMaxMagic = 10;
  c.magic = 3;
  // Stamina of 50 is cut to the maximum of 40, while magic of 3 lies below its maximum of 10 and
  // stays. Raising the maximum to 60 afterwards does not give any stamina back.
  c.RecomputeValues();
  EXPECT_EQ(c.stamina, 40);
  EXPECT_EQ(c.magic, 3);
  c.baseMaxStamina = 60;
  c.RecomputeValues();
  EXPECT_EQ(c.stamina, 40);
}

TEST_F(RulesTest, FacingsAndJournal) {
  Character c;
  // Facings are held between 1 and 8: 0 and -5 become 1, and 12 becomes 8.
  for (const auto& [given, stored] : {std::pair{0, 1}, {12, 8}, {-5, 1}, {3, 3}}) {
    c.SetFacing(given, FacingTurn::kTurnSprite);
    EXPECT_EQ(c.facing, stored) << given;
  }
  c.AddJournalEntry("k", "first", "1");
  c.AddJournalEntry("K", "case", "2");
  c.AddJournalEntry("k", "second", "3");
  // Only the first entry with exactly this key goes. "K" differs by case and the second "k" stays,
  // so two entries are left in their old order.
  c.RemoveJournalEntry("k");
  ASSERT_EQ(c.GetJournal().size(), 2u);
  EXPECT_EQ(c.GetJournal()[0].title, "case");
  EXPECT_EQ(c.GetJournal()[1].title, "second");
  c.RemoveJournalEntry("missing");
  EXPECT_EQ(c.GetJournal().size(), 2u);
  c.ClearJournal();
  EXPECT_TRUE(c.GetJournal().empty());
}

// Directions run clockwise from 1 for up, with y growing downward. The first function looks only
// at the signs of the two differences and gives 0 for the same point. The second goes by the
// angle, so (1, -10) is still up, where the signs alone would make it 2.
TEST_F(RulesTest, FacingTowardBySignsAndByAngle) {
  const struct {
    int32_t dx, dy, bySigns;
  } signs[] = {{0, 1, 5}, {0, -1, 1}, {1, 0, 3}, {-1, 0, 7}, {2, 2, 4}, {-1, -3, 8}, {1, -1, 2}, {-1, 1, 6}, {0, 0, 0}};
  for (const auto& row : signs) EXPECT_EQ(FacingToward(5, 5, 5 + row.dx, 5 + row.dy), row.bySigns) << row.dx << row.dy;
  const struct {
    int32_t dx, dy, byAngle;
  } angles[] = {{0, -10, 1}, {10, -10, 2}, {10, 0, 3}, {10, 10, 4}, {0, 10, 5}, {-10, 10, 6}, {-10, 0, 7}, {-10, -10, 8},
                {1, -10, 1}, {-1, -10, 1}};
  for (const auto& row : angles) EXPECT_EQ(FacingTowardByAngle(0, 0, row.dx, row.dy), row.byAngle) << row.dx << row.dy;
  // The difference between these two values does not fit in 32 bits, yet the answer must still be
  // east.
  EXPECT_EQ(FacingToward(INT32_MIN, 0, INT32_MAX, 0), 3);
}

TEST_F(RulesTest, ThePlayerIsReplacedAndRetired) {
  EXPECT_FALSE(HasPlayer());
  CreatePlayer();
  Character* first = GetPlayer();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->side, 1);
  EXPECT_TRUE(first->IsPlayer());
  EXPECT_EQ(GetPlayerCharacter(), first);
  // Setting the same player again must not retire it, or the current player would be deleted at
  // the next drain.
  SetPlayer(first);
  EXPECT_EQ(GetPlayer(), first);
  EXPECT_FALSE(first->IsRetired());
  auto* second = new Character();
  SetPlayer(second);
  // A replaced player is retired and not deleted, so the old pointer can be read until
  // DrainRetired. After that neither first nor second may be used.
  EXPECT_TRUE(first->IsRetired()) << "an event of the old player may still run";
  EXPECT_EQ(GetPlayer(), second);
  DeletePlayer();
  EXPECT_FALSE(HasPlayer());
  EXPECT_EQ(CountRetired(), 2u);
  DrainRetired();
  EXPECT_EQ(CountRetired(), 0u);
}

TEST_F(RulesTest, ClassRaceAndSkillTable) {
  Character c;
  c.SetClass(nullptr);
  ASSERT_NE(c.GetClass(), nullptr) << "an empty registry gets a default class";
  EXPECT_EQ(gClassList.Count(), 1u);
  c.SetRace(nullptr);
  ASSERT_NE(c.GetRace(), nullptr);
  ClearAllRecordLists();
  kqtest::AddClass("Mage", {});
  kqtest::AddSkillTable("mage", {});
  kqtest::AddSkillTable("Mage", {});
  c.SetClass(FindClassByName("Mage"));
  // Null picks a class only for a character that has none; here Mage is already set and stays.
  c.SetClass(nullptr);
  EXPECT_EQ(c.GetClass(), FindClassByName("Mage")) << "null keeps the class";
  c.AssignSkillTable();
  ASSERT_NE(c.skillTable, nullptr);
  EXPECT_EQ(c.skillTable->GetName(), "Mage") << "case counts";
  ClearSkillTables();
  // The old table went with ClearSkillTables, so the pointer is dropped by hand. The null check
  // then shows that "MAGE" was not taken for the class "Mage".
  c.skillTable = nullptr;
  kqtest::AddSkillTable("MAGE", {});
  c.AssignSkillTable();
  EXPECT_EQ(c.skillTable, nullptr);
}

// Ring sizes: s = 2r - r/2, a picture of 2s x s; none when s <= 1.
TEST_F(RulesTest, RingPictures) {
  EXPECT_EQ(MakeRingPicture(0, true), nullptr);
  const struct {
    int32_t radius, width, height;
  } rows[] = {{1, 4, 2}, {10, 30, 15}};
  // The halving is done in whole numbers: radius 1 gives s = 2 - 0 = 2 and a 4 x 2 picture, and
  // radius 10 gives s = 20 - 5 = 15 and 30 x 15.
  for (const auto& row : rows) {
    auto ring = MakeRingPicture(row.radius, true);
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->width, row.width);
    EXPECT_EQ(ring->GetHeight(), row.height);
  }
}

TEST_F(RulesTest, ThePlayerAnswersScripts) {
  EXPECT_FALSE(QueryPlayerExists());
  EXPECT_EQ(QueryPlayerValue(PlayerValue::kGold), 0);
  Character& p = MakePlayer();
  p.gold = 1234;
  p.tileX = 4;
  p.tileY = 6;
  p.baseNaturalProtection = 3;
  kqtest::AddItem("Ring", kqtest::ItemSpec{});
  p.AddItemCopy(FindItemByName("Ring"));
  EXPECT_TRUE(QueryPlayerExists());
  EXPECT_EQ(GetVariableNumber("Gold"), 1234);
  EXPECT_EQ(GetVariableNumber("NaturalPro"), 3);
  // Scripts see the column counted from 1, so cell 4 reads as 5, while QueryPlayerCell returns the
  // stored cell unchanged.
  EXPECT_EQ(GetVariableNumber("PlayerX"), 5);
  // Item names are matched without regard to case, unlike the journal keys and skill table names
  // above.
  EXPECT_TRUE(QueryPlayerCarriesItem("RING"));
  EXPECT_FALSE(QueryPlayerCarriesItem("Sword"));
  EXPECT_EQ(QueryPlayerCell(), (QueryPoint{4, 6}));
  p.stamina = 0;
  EXPECT_TRUE(PlayerStaminaStop());
  // Not-a-number becomes 0, a value too large stops at the 32-bit limit, and a fraction is cut
  // toward zero, so -99.9 gives -99 and not -100.
  EXPECT_EQ(CutExperience(std::nan("")), 0);
  EXPECT_EQ(CutExperience(1e12), INT32_MAX);
  EXPECT_EQ(CutExperience(-99.9), -99);
}

TEST_F(RulesTest, PlayerPictureNameFallsBackToTheDefault) {
  SetPlayerPictureName("hero");
  EXPECT_EQ(GetPlayerPictureName(), "hero");
  SetPlayerPictureName("");
  EXPECT_EQ(GetPlayerPictureName(), GetDefaultPlayerPictureName());
}


TEST_F(RulesTest, ACharacterFromADefinition) {
  kqtest::AddSpell("Fire", {});
  kqtest::ItemSpec club;
  club.type = 1;
  club.triggers.assign(5, kqtest::EmptyTrigger());
  kqtest::AddItem("Club", club);
  kqtest::NpcSpec spec;
  // The positions in values matter: the checks below find 0 as maximum stamina, 7 as strength, 21
  // as engage range, 22 as combat interval and 25 as gold.
  spec.picture = "wolf";
  spec.values[0] = 20;
  spec.values[7] = 12;
  spec.values[21] = 4;
  spec.values[22] = 800;
  spec.values[25] = -5;
  // "Missing" is in no registry. Such names are skipped, so one item and one spell remain.
  spec.items = {"Club", "Missing"};
  spec.spells = {"Fire", "Missing"};
  spec.behaviour = {3, 500, 2, 1, 7, 8};
  auto stream = kqtest::MemoryStreamOf(kqtest::BuildNpcBytes(spec));
  // The definition's name comes from the last part of this path, so it has to be set before the
  // definition is read.
  stream->SetPath("NPCs/Wolf");
  NpcDefinition definition(*stream);
  SeedRandom(42);
  // The replay starts from the same seed and repeats the expected draws. If the constructor drew
  // more than the one roll key, the next number would no longer agree.
  kqtest::DrawReplay replay(42);
  Character wolf(definition);
  EXPECT_EQ(wolf.rollKey, replay.InRange(0, 499));
  EXPECT_EQ(RandomInRange(0, 32767), replay.InRange(0, 32767)) << "no attribute roll";
  EXPECT_EQ(wolf.definitionName, "Wolf");
  EXPECT_EQ(wolf.pictureName, "wolf");
  EXPECT_EQ(wolf.maxStamina, 20);
  EXPECT_EQ(wolf.stamina, 0) << "full only once placed";
  EXPECT_EQ(wolf.strength, 12);
  EXPECT_EQ(wolf.engageRange, 4);
  EXPECT_EQ(wolf.combatInterval, 800);
  EXPECT_EQ(wolf.gold, -5);
  EXPECT_EQ(wolf.side, -1);
  EXPECT_EQ(wolf.combatStyle, 3);
  EXPECT_EQ(wolf.goalY, 8);
  EXPECT_EQ(wolf.eventCount, 4);
  wolf.CreateInventoryFromDefinition();
  ASSERT_EQ(wolf.inventory.size(), 1u);
  EXPECT_EQ(wolf.inventory[0]->GetName(), "Club");
  EXPECT_EQ(wolf.knownSpells, (std::vector<Spell*>{FindSpellByName("Fire")}));
}

TEST_F(RulesTest, WornBonusesLeaveTheBaseValuesAndClassesLimitItems) {
  Character c;
  c.baseStrength = 15;
  Item gloves;
  gloves.itemType = 6;
  gloves.bonuses.strength = 4;
  gloves.bonuses.maxStamina = 2;
  c.worn[6] = &gloves;
  c.baseMaxStamina = 30;
  // The bonuses are taken off the base values themselves: 15 - 4 = 11 and 30 - 2 = 28.
  c.RemoveWornItemBonuses();
  EXPECT_EQ(c.baseStrength, 11);
  EXPECT_EQ(c.baseMaxStamina, 28);
  c.worn.fill(nullptr);

  kqtest::ClassSpec archer;
  // Item kinds count from 1 and this list from 0. The 1 in second place therefore allows kind 2
  // and leaves kind 1 refused.
  archer.weapons = {0, 1, 0, 0, 0};
  kqtest::AddClass("Archer", archer);
  Item sword;
  sword.itemType = 1;
  sword.itemKind = 1;
  EXPECT_TRUE(sword.CanBeUsedBy(c)) << "no class uses anything";
  c.SetClass(FindClassByName("Archer"));
  EXPECT_FALSE(sword.CanBeUsedBy(c));
  sword.itemKind = 2;
  EXPECT_TRUE(sword.CanBeUsedBy(c));
}

}  // namespace
