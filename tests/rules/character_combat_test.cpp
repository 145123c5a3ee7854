/*
 * Runs close hits, raw damage, health bars and weapon values on Character objects and compares
 * stamina, facing and cues. A hit draws its random numbers in a fixed order, so the tests name
 * each draw's range and result for kqtest::SeedForDraws and then call ResolveCloseHit. Cues reach
 * gCues through the rule hook and trigger runs reach kqtest::gRuleLog. Both outlive a single hit,
 * so they are cleared before the hit whose entries are compared.
 */
#include <gtest/gtest.h>

#include "core/rules/character.h"
#include "core/rules/rules_hooks.h"
#include "presentation/graphics/blitter.h"
#include "presentation/graphics/pixel_buffer.h"
#include "presentation/graphics/pixel_ops.h"
#include "tests/rules/rules_test_support.h"

namespace {

using kqtest::NamedDraw;
using kqtest::RulesTest;

std::vector<int32_t> gCues;
void RecordCue(RuleCue cue) { gCues.push_back(static_cast<int32_t>(cue)); }

// Current stamina is set last, equal to the maximum. Damage 1 to 9 gives the {1, 9, x} damage
// draws named below, and luck 0 keeps a critical roll of 50 from succeeding.
void Fighter(Character& c, int16_t dexterity, int16_t stamina) {
  c.baseDexterity = dexterity;
  c.baseStrength = 10;
  c.baseLuck = 0;
  c.baseMinDamage = 1;
  c.baseMaxDamage = 9;
  c.baseMaxStamina = stamina;
  c.RecomputeValues();
  c.stamina = stamina;
}

// Draws in order: defence (0, target's dexterity), attack (0, attacker's
// dexterity, halved when blocked), critical (0, 100) against luck, then the
// damage roll; armour is the target's natural protection halved (toward
// minus infinity) times defence / attack, at least 0.4.
TEST_F(RulesTest, CloseHits) {
  const ScopedRuleHooks hooks({RecordCue, nullptr, nullptr});
  const struct {
    int32_t defence, attack, damage;
    int16_t natural, strength;
    int32_t taken;
    std::vector<int32_t> cues;
  } rows[] = {
      {5, 5, 0, 0, 10, 0, {2}},     // a tie misses
      {1, 10, 5, 10, 10, 3, {}},    // factor 0.4: armour 5 x 0.4 = 2
      {1, 10, 2, 10, 10, 1, {}},    // an unblocked hit deals at least 1
      {4, 8, 3, -3, 10, 4, {}},     // -3 halves to -2, times 0.5: armour -1
      {2, 8, 4, 0, 17, 6, {}},      // strength 17 adds 2
      {9, 10, 9, 40, 10, 1, {}},    // factor 0.9: armour 18
  };
  for (const auto& row : rows) {
    gCues.clear();
    Character attacker;
    Character victim;
    Fighter(attacker, 10, 30);
    // Fighter writes strength 10, so the row's strength goes in afterwards and needs its own
    // RecomputeValues.
    attacker.baseStrength = row.strength;
    attacker.RecomputeValues();
    Fighter(victim, 10, 30);
    victim.baseNaturalProtection = row.natural;
    victim.RecomputeValues();
    std::vector<NamedDraw> draws = {{0, 10, row.defence}, {0, 10, row.attack}, {0, 100, 50}};
    // A miss ends before the damage roll, so the fourth draw is named only when attack beats
    // defence.
    if (row.attack > row.defence) draws.push_back({1, 9, row.damage});
    kqtest::SeedForDraws(draws);
    attacker.ResolveCloseHit(&victim);
    EXPECT_EQ(victim.stamina, 30 - row.taken) << row.defence << "/" << row.attack << " dmg " << row.damage;
    EXPECT_EQ(gCues, row.cues) << row.defence << "/" << row.attack;
  }
}

TEST_F(RulesTest, BlockedCriticalAndTurnedMisses) {
  Character attacker;
  Character victim;
  Fighter(attacker, 10, 30);
  Fighter(victim, 10, 30);
  victim.baseNaturalProtection = 10;
  victim.RecomputeValues();
  attacker.tileX = 5;
  attacker.tileY = 4;
  victim.tileX = 5;
  victim.tileY = 5;
  // Blocking and facing up toward the attacker: dexterity halves for the
  // roll and the whole natural protection counts; the damage may be 0.
  victim.SetBlocking(true, 5, 4);
  EXPECT_EQ(victim.facing, 1);
  // Dexterity 10 halves to 5, hence the (0, 5) attack range. 4 still beats 1, so this is a hit,
  // but damage 9 against protection 10 stops at 0 instead of going negative.
  kqtest::SeedForDraws({{0, 10, 1}, {0, 5, 4}, {0, 100, 99}, {1, 9, 9}});
  attacker.ResolveCloseHit(&victim);
  EXPECT_EQ(victim.stamina, 30);

  // Luck 100 makes every hit critical; the kind is then unreduced.
  victim.SetBlocking(false, 0, 0);
  attacker.baseLuck = 100;
  victim.baseNaturalProtection = 0;
  attacker.RecomputeValues();
  victim.RecomputeValues();
  kqtest::SeedForDraws({{0, 10, 1}, {0, 10, 9}, {0, 100, 100}, {1, 9, 4}});
  attacker.ResolveCloseHit(&victim);
  EXPECT_EQ(victim.stamina, 26);

  // A miss turns the victim toward the attacker.
  victim.facing = 5;
  kqtest::SeedForDraws({{0, 10, 7}, {0, 10, 3}, {0, 100, 0}});
  attacker.ResolveCloseHit(&victim);
  EXPECT_EQ(victim.facing, 1);
  EXPECT_EQ(victim.stamina, 26);
}

// A weapon's "Attack" trigger fires before and after the hit; its "Miss"
// trigger, when its condition holds, turns a miss into a hit, also one whose
// attack roll was 0 (no armour then, and at least 1 damage).
TEST_F(RulesTest, WeaponTriggersAndAMissTurnedIntoAHit) {
  kqtest::ItemSpec sword;
  sword.type = 1;
  sword.range = 1;
  // The position in the list decides which trigger it is. The second argument names a global, and
  // setting that to "no" makes the condition fail.
  sword.triggers = {kqtest::LogTrigger("attack", "swordAttack"), kqtest::LogTrigger("miss", "swordMiss"),
                    kqtest::LogTrigger("on"), kqtest::LogTrigger("off"), kqtest::LogTrigger("drop")};
  Character attacker;
  Character victim;
  Fighter(attacker, 10, 30);
  Fighter(victim, 10, 30);
  victim.baseNaturalProtection = 20;
  victim.RecomputeValues();
  attacker.Equip(attacker.AddItemCopy(kqtest::AddItem("Sword", sword)));
  ASSERT_NE(attacker.worn[1], nullptr);
  kqtest::gRuleLog.clear();
  // 6 against 0 is a miss until the Miss trigger makes it a hit, so a damage draw is named too.
  // The victim loses exactly 1 stamina although that roll is 9.
  kqtest::SeedForDraws({{0, 10, 6}, {0, 10, 0}, {0, 100, 50}, {1, 9, 9}});
  attacker.ResolveCloseHit(&victim);
  EXPECT_EQ(victim.stamina, 29);
  EXPECT_EQ(kqtest::gRuleLog, (std::vector<std::string>{"attack", "miss", "attack"}));

  kqtest::SetGlobal("swordMiss", "no");
  kqtest::gRuleLog.clear();
  kqtest::SeedForDraws({{0, 10, 6}, {0, 10, 0}, {0, 100, 50}});
  attacker.ResolveCloseHit(&victim);
  EXPECT_EQ(victim.stamina, 29);
  EXPECT_EQ(kqtest::gRuleLog, (std::vector<std::string>{"attack", "miss"}));

  kqtest::SetGlobal("swordAttack", "no");
  kqtest::gRuleLog.clear();
  attacker.ResolveCloseHit(&victim);
  EXPECT_EQ(kqtest::gRuleLog, (std::vector<std::string>{"attack"})) << "a failing Attack condition ends the hit";
}

// A blocking player facing direction f blocks an attacker lying in
// direction d from it when f is d - 1, d or d + 1 (0 read as 8, 9 as 1).
TEST_F(RulesTest, BlockDirections) {
  const ScopedRuleHooks hooks({RecordCue, nullptr, nullptr});
  // Cell offsets for directions 1 to 8, clockwise from up with y growing downward. Entry 0 is a
  // filler so that d can be the index.
  const int32_t step[9][2] = {{0, 0}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}};
  Character& p = MakePlayer();
  for (int32_t d = 1; d <= 8; ++d) {
    for (int32_t f = 1; f <= 8; ++f) {
      Character attacker;
      Fighter(attacker, 10, 30);
      p.tileX = p.tileY = 5;
      attacker.tileX = 5 + step[d][0];
      attacker.tileY = 5 + step[d][1];
      p.stateFlags = Character::kStateBlocking;
      p.facing = f;
      gCues.clear();
      attacker.ResolveCloseHit(&p);
      // Distance around the ring of eight: f 1 with d 8 gives 1 and f 8 with d 1 gives 15 % 8 = 7,
      // both blocked, while f 5 with d 1 gives 4 and is not.
      const int32_t distance = (f - d + 8) % 8;
      const bool blocks = distance <= 1 || distance == 7;
      EXPECT_EQ(!gCues.empty() && gCues.front() == 4, blocks) << "direction " << d << " facing " << f;
      // The rolls are not seeded here, so a hit may have cost stamina; putting it back keeps
      // damage from adding up over the 64 rounds.
      p.stamina = 40;
    }
  }
}

TEST_F(RulesTest, DamageByKind) {
  // Protection is a percentage: 10 becomes 8 at 25, 15 at -50 and -5 at 150. A negative result
  // cannot lift stamina past the maximum of 30. Kinds 0 and 6 ignore these protections. The
  // returned damage is not cut to the stamina left, so 100 comes back although 30 were lost, and
  // doubling INT32_MAX stays at INT32_MAX instead of wrapping.
  const struct {
    int32_t amount, kind;
    int16_t protection;
    int32_t taken;
    int16_t staminaAfter;
  } rows[] = {
      {10, 2, 25, 8, 22},       {10, 2, -50, 15, 15},     {10, 2, 150, -5, 30},  {10, 3, 100, 0, 30},
      {10, 0, 90, 10, 20},      {10, 6, 90, 10, 20},      {-7, 0, 0, -7, 30},    {100, 5, 0, 100, 0},
      {INT32_MAX, 4, -100, INT32_MAX, 0},
  };
  for (const auto& row : rows) {
    Character v;
    v.baseMaxStamina = 30;
    v.baseFireProtection = v.baseColdProtection = v.baseElectricalProtection = v.baseChemicalProtection =
        row.protection;
    v.RecomputeValues();
    v.stamina = 30;
    v.tileX = v.tileY = 3;
    // Source (0, 0) counts as no source; a real one there would lie up and left of (3, 3),
    // direction 8.
    EXPECT_EQ(v.TakeDamage(row.amount, row.kind, 0, 0, false, true), row.taken) << row.amount << " kind " << row.kind;
    EXPECT_EQ(v.stamina, row.staminaAfter) << row.amount << " kind " << row.kind;
    EXPECT_EQ(v.facing, 1) << "no source, no turn";
  }
  Character v;
  v.stamina = 0;
  EXPECT_EQ(v.TakeDamage(10, 0, 1, 1, false, true), 0);
  v.baseMaxStamina = 10;
  v.RecomputeValues();
  v.stamina = 10;
  v.tileX = v.tileY = 3;
  v.TakeDamage(1, 0, 5, 5, false, true);
  EXPECT_EQ(v.facing, 4) << "turned toward the source";
}

PixelColor PixelAt(const PixelBuffer& picture, int32_t x, int32_t y) {
  PixelColor colour;
  ReadPixelValue(colour, picture, x, y);
  return colour;
}

// The filled width is stamina x 37 / maximum, rounded down: 25 of 100 gives 9.25, so 9. The colour
// changes between 25 and 26 percent, and a maximum of 0 gives an empty bar.
TEST_F(RulesTest, HealthBars) {
  const PixelColor low{0, 0, 255, 255};
  const PixelColor healthy{0, 128, 0, 255};
  const PixelColor empty{0, 0, 0, 255};
  const PixelColor frame{255, 255, 255, 255};
  const struct {
    int16_t stamina, maxStamina;
    int32_t filled;
    PixelColor colour;
  } rows[] = {{25, 100, 9, low}, {26, 100, 9, healthy}, {0, 100, 0, empty}, {100, 100, 37, healthy}, {5, 0, 0, empty}};
  for (const auto& row : rows) {
    Character npc;
    npc.baseMaxStamina = row.maxStamina;
    npc.RecomputeValues();
    npc.stamina = row.stamina;
    Character someone;
    npc.SetTarget(&someone);
    ASSERT_NE(npc.healthBar, nullptr);
    const PixelBuffer& bar = *npc.healthBar->picture;
    ASSERT_EQ(bar.width, 37);
    ASSERT_EQ(bar.GetHeight(), 7);
    EXPECT_EQ(PixelAt(bar, 0, 0), frame);
    EXPECT_EQ(PixelAt(bar, 36, 6), frame);
    // The frame takes columns 0 and 36, so a width of 9 shows as columns 1 to 8 and a full 37 as 1
    // to 35.
    for (int32_t x = 1; x < 36; ++x) {
      const PixelColor expected = x < row.filled ? row.colour : empty;
      EXPECT_EQ(PixelAt(bar, x, 3), expected) << row.stamina << "/" << row.maxStamina << " x " << x;
    }
    EXPECT_EQ(npc.inEncounter, 1);
    npc.ClearTarget();
    EXPECT_EQ(npc.healthBar, nullptr);
    EXPECT_EQ(npc.target, nullptr);
  }
}

TEST_F(RulesTest, WeaponValues) {
  Character c;
  EXPECT_EQ(c.GetWeaponAttackKind(), 1);
  EXPECT_EQ(c.GetWeaponRange(), 1);
  Item bow;
  bow.itemType = 1;
  bow.range = 6;
  bow.attackKind = 0;
  c.worn[1] = &bow;
  EXPECT_EQ(c.GetWeaponAttackKind(), 0);
  EXPECT_EQ(c.GetWeaponRange(), 6);
  bow.range = 0;
  EXPECT_EQ(c.GetWeaponRange(), 1);
  // The bow is declared after c and so destroyed before it; emptying the slot keeps c from
  // pointing at a dead item.
  c.worn[1] = nullptr;
}

}  // namespace
