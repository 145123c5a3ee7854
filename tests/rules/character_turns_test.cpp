// The combat turns of non-player characters: the allowance per interval,
// fleeing, the combat styles, the choice of spells by their bands, casting
// and the death.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/data/text_utils.h"
#include "core/records/spell.h"
#include "tests/fixtures/grid_map.h"
#include "tests/rules/walk_rules_support.h"
#include "world/map_sprite.h"

namespace kqtest {
namespace {

using Cell = std::pair<int32_t, int32_t>;

std::vector<std::string> OpenField(int32_t w, int32_t h) {
  return std::vector<std::string>(static_cast<size_t>(h), std::string(static_cast<size_t>(w), '.'));
}

// A spell on the caster itself (it needs no target to be cast) of a purpose
// (0 support, 1 attack), a cost and a band.
Spell* SelfSpell(const std::string& name, int16_t purpose, int16_t cost, int16_t low, int16_t high) {
  SpellSpec spec;
  spec.head = {1, cost, 0, purpose, 0, 0, 0, 0, 0, 0};
  spec.ranges = {0, 0, low, high};
  return AddSpell(name, spec);
}

class CharacterTurnsTest : public WalkingTest {
 protected:
  // A caster on an open map facing the player (gPlayer) on the same row.
  Character& Caster(int32_t x, int32_t playerX, int32_t distance) {
    MakeMap(OpenField(40, 9));
    Character& player = MakePlayer();
    player.tileX = playerX;
    player.tileY = 4;
    Character& c = MapWalker(x, 4);
    c.side = -1;
    c.maxStamina = c.stamina = 10;
    c.target = &player;
    c.magic = 50;
    c.attacksLeft = 1;
    c.stepsLeft = 1;
    c.wanderCounter = 20;  // greedy walks only
    c.distanceToPlayer = distance;
    return c;
  }
};

// Bands against a distance of 6: the spells in the band are drawn among;
// otherwise the nearer band below or the farther band above, by the smaller
// gap, a tie going to the near one (walk toward the target), the far one
// walking away; spells beyond the caster's magic do not count.
TEST_F(CharacterTurnsTest, SpellsAreChosenByTheirBands) {
  const struct {
    std::vector<std::array<int16_t, 3>> spells;  // cost, low, high
    int32_t magicSpent;
    int32_t moved;  // cells in x: toward the player (on the right) is +1
    const char* why;
  } rows[] = {
      {{{3, 5, 7}}, 3, 0, "in the band, cast"},
      {{{3, 1, 3}, {4, 9, 12}}, 0, 1, "a tie goes to the near band"},
      {{{3, 1, 4}, {4, 7, 12}}, 0, -1, "the far band is closer"},
      {{{3, 1, 3}}, 0, 1, "near only"},
      {{{4, 9, 12}}, 0, -1, "far only, away from the target"},
      {{{60, 5, 7}, {4, 9, 12}}, 0, -1, "too dear, the far one is left"},
  };
  for (const auto& row : rows) {
    Character& c = Caster(10, 16, 6);
    for (size_t i = 0; i < row.spells.size(); ++i) {
      const auto& s = row.spells[i];
      c.knownSpells.push_back(SelfSpell("s" + std::to_string(i) + "-" + std::to_string(&row - rows), 1, s[0], s[1], s[2]));
    }
    c.TakeAttackSpellTurn();
    EXPECT_EQ(50 - c.magic, row.magicSpent) << row.why;
    EXPECT_EQ(c.tileX - 10, row.moved) << row.why;
    DeletePlayer();
  }
}

TEST_F(CharacterTurnsTest, WithoutASpellTheCasterStepsAwayOrTriesAttackSpells) {
  Character& c = Caster(10, 12, 2);
  c.TakeAttackSpellTurn();
  EXPECT_EQ(c.tileX, 9) << "no known spells: away from the target";
  Settle(c);
  c.FreeOccupiedTiles();
  c.stepsLeft = 1;
  c.knownSpells.push_back(SelfSpell("heal far", 0, 1, 9, 9));
  c.knownSpells.push_back(SelfSpell("bolt", 1, 2, 0, 5));
  // The support turn finds no support spell near or far of 2 but 9..9 ...
  // which is far: it walks away; with no support spell at all the attack
  // turn runs instead.
  c.knownSpells.erase(c.knownSpells.begin());
  c.TakeSupportSpellTurn();
  EXPECT_EQ(c.magic, 48) << "the attack turn cast the bolt";
}

// A walk that spends no step (a refused move into column 0) ends the walk
// toward the band instead of looping.
TEST_F(CharacterTurnsTest, AWalkThatGoesNowhereEndsTheSpellTurn) {
  Character& c = Caster(1, 3, 2);
  c.knownSpells.push_back(SelfSpell("far", 1, 1, 9, 12));
  c.TakeAttackSpellTurn();
  EXPECT_EQ(c.tileX, 1);
  EXPECT_EQ(c.stepsLeft, 1);
}

TEST_F(CharacterTurnsTest, CastingSpendsTheAttackAndFiveSteps) {
  Character& c = Caster(10, 16, 6);
  Spell* self = SelfSpell("self", 0, 5, 0, 0);
  c.stepsLeft = 7;
  c.CastSpellAsNpc(self);
  EXPECT_EQ(c.attacksLeft, 0);
  EXPECT_EQ(c.stepsLeft, 2);
  EXPECT_EQ(c.magic, 45);
  c.CastSpellAsNpc(self);
  EXPECT_EQ(c.magic, 45) << "no attack left";
  c.attacksLeft = 1;
  c.magic = 4;
  c.CastSpellAsNpc(self);
  EXPECT_EQ(c.attacksLeft, 1) << "too little magic";
  c.CastSpellAsNpc(nullptr);
  EXPECT_EQ(c.attacksLeft, 1);
}

// The allowance comes back once per combat interval; after the turn that
// spent it the interval is drawn within a quarter of the base, the quarter
// floored for a negative base too.
TEST_F(CharacterTurnsTest, TheAllowanceAndTheIntervalRenewPerTurn) {
  const struct {
    int32_t base;
    int32_t low, high;
  } rows[] = {{1000, 750, 1250}, {7, 6, 8}, {-5, -3, -7}};
  for (const auto& row : rows) {
    Character& c = Caster(10, 16, 6);
    c.stamina = c.maxStamina = 10;
    c.combatStyle = 4;
    c.baseCombatInterval = row.base;
    c.combatInterval = 500;
    c.lastActionTime = 1000;
    c.attacksLeft = 0;
    c.knownSpells.push_back(SelfSpell("in band" + std::to_string(row.base), 1, 1, 5, 7));
    std::vector<NamedDraw> draws = {{0, 0, 0}};
    if (row.low < row.high) draws = {{row.low, row.high, row.low}};
    c.TakeCombatTurn(1499);
    EXPECT_EQ(c.magic, 50) << "no allowance before the interval";
    SeedForDraws(draws);
    c.TakeCombatTurn(1500);
    EXPECT_EQ(c.magic, 49);
    EXPECT_EQ(c.lastActionTime, 1500u);
    EXPECT_EQ(c.combatInterval, row.low) << row.base;
    DeletePlayer();
  }
}

TEST_F(CharacterTurnsTest, BrokenMoraleFleesUnlessMoraleIsZero) {
  const struct {
    int16_t morale;
    int32_t modifier;
    int32_t moved;
  } rows[] = {{5, -6, -1}, {0, -6, 0}, {5, -5, 0}};
  for (const auto& row : rows) {
    Character& c = Caster(10, 12, 2);
    c.stamina = c.maxStamina = 10;
    c.combatStyle = 99;
    c.morale = row.morale;
    c.moraleModifier = row.modifier;
    c.TakeCombatTurn(100000);
    EXPECT_EQ(c.tileX - 10, row.moved) << row.morale << " " << row.modifier;
    DeletePlayer();
  }
}

TEST_F(CharacterTurnsTest, StyleFiveWandersUntilHurtThenFightsAsStyleOne) {
  Character& c = Caster(10, 20, 10);
  c.stamina = c.maxStamina = 10;
  c.combatStyle = 5;
  c.SetHomeTile(10, 4);
  c.wanderRadius = 0;
  c.TakeCombatTurn(100000);
  EXPECT_EQ(c.combatStyle, 5);
  c.stamina = 9;
  c.TakeCombatTurn(200000);
  EXPECT_EQ(c.combatStyle, 1);
  EXPECT_EQ(c.hurtSwitchDone, 1);
}

// A close fighter next to its target strikes and spends its allowance; one
// farther away walks toward it.
TEST_F(CharacterTurnsTest, AttackersStrikeNextToTheTargetAndWalkOtherwise) {
  Character& c = Caster(10, 11, 1);
  GiveSprite(*gPlayer);
  c.stepsLeft = 7;
  c.AttackTarget();
  EXPECT_EQ(c.attacksLeft, 0);
  EXPECT_EQ(c.stepsLeft, 2);
  gPlayer->sprite = nullptr;  // the fixture owns it
  DeletePlayer();

  Character& far = Caster(10, 14, 4);
  GiveSprite(*gPlayer);
  far.AttackTarget();
  EXPECT_EQ(far.tileX, 11) << "a step toward the target";
  EXPECT_EQ(far.attacksLeft, 1);
  gPlayer->sprite = nullptr;  // the fixture owns it
  DeletePlayer();
}

}  // namespace
}  // namespace kqtest
