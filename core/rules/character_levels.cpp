// Experience, levels and the attribute roll of a new character.
#include <cstdint>
#include <limits>

#include "core/data/text_utils.h"
#include "core/records/character_class.h"
#include "core/records/creation_values.h"
#include "core/records/race.h"
#include "core/records/skill_table.h"
#include "core/rules/character.h"
#include "core/rules/rules_hooks.h"
#include "core/script/event_run_state.h"
#include "core/script/random_table.h"

namespace {

// Above this level a table may repeat the last stored difference or stop
// growing; a level is then due only when it needs more than the one before.
constexpr int32_t kStoredLevels = 20;
// Levels given by one check at most.
constexpr int32_t kMaxLevelsPerCheck = 100;

// The fixed stamina gain of a level: the table entry for the level after
// this one and the character's key, its remainder by 5 (sign kept) plus 1.
int32_t StaminaRoll(const Character& c) {
  const int32_t next = static_cast<int32_t>((int64_t{c.level} + 1) % kRandomTableSize);
  return RandomTableValue(next, c.rollKey % kRandomTableSize) % 5 + 1;
}

int32_t NextLevelOf(int32_t level) { return level == std::numeric_limits<int32_t>::max() ? level : level + 1; }

void AddCreationValues(Character& c, const CreationValues& v) {
  auto add = [](int16_t& field, int16_t value) { field = Cut16(NonNegative(Cut16(int32_t{field} + value))); };
  add(c.stamina, v.stamina);
  add(c.magic, v.magic);
  add(c.baseStrength, v.strength);
  add(c.baseDexterity, v.dexterity);
  add(c.baseVitality, v.vitality);
  add(c.baseWisdom, v.wisdom);
  add(c.baseKarma, v.karma);
  add(c.baseLuck, v.luck);
  add(c.baseNaturalProtection, v.naturalProtection);
  add(c.baseChemicalProtection, v.chemicalProtection);
  add(c.baseFireProtection, v.fireProtection);
  add(c.baseColdProtection, v.coldProtection);
  add(c.baseElectricalProtection, v.electricalProtection);
}

}  // namespace

double Character::GetNextLevelExperience() const {
  if (skillTable == nullptr) return 0.0;
  return skillTable->GetExperienceForLevel(NextLevelOf(level));
}

void Character::CheckLevelUp() {
  if (skillTable == nullptr) return;
  // A level's events that begin, open, end or quit a game leave the rest of
  // the levels to nobody.
  const GameWatch game;
  bool first = true;
  for (int32_t given = 0; given < kMaxLevelsPerCheck; ++given) {
    if (level == std::numeric_limits<int32_t>::max()) return;
    SkillTable* table = skillTable;
    if (table == nullptr) return;
    const int32_t next = level + 1;
    const double needed = table->GetExperienceForLevel(next);
    if (static_cast<double>(experience) < needed) return;
    if (next > kStoredLevels && needed <= table->GetExperienceForLevel(level)) return;
    if (first) {
      SetFacing(facing, FacingTurn::kTurnSprite);
      first = false;
    }
    baseMaxStamina = Cut16(int32_t{baseMaxStamina} + StaminaRoll(*this));
    baseMaxStamina = Cut16(int32_t{baseMaxStamina} + NonNegative(vitality - 15));
    if (characterClass != nullptr && characterClass->IsMagicClass()) {
      const int32_t gain = RandomInRange(1, 5) + NonNegative(wisdom - 15);
      baseMaxMagic = Cut16(int32_t{baseMaxMagic} + gain);
    }
    level += 1;
    RecomputeValues();
    if (gRuleHooks.showLevelUp != nullptr) gRuleHooks.showLevelUp(*this);
    if (IsRetired() || game.Ended()) return;
    table->RunLevelEvents(level);
    if (IsRetired() || game.Ended()) return;
  }
}

void Character::RollAttributes() {
  int16_t* attributes[8] = {&baseStrength, &baseDexterity, &baseVitality, &baseWisdom,
                            &baseKarma,    &baseLuck,      &baseSpeed,    &basePerception};
  for (int16_t* attribute : attributes) *attribute = static_cast<int16_t>(RandomInRange(7, 18));
  auto sum = [&attributes] {
    int32_t total = 0;
    for (const int16_t* attribute : attributes) total += *attribute;
    return total;
  };
  while (sum() > 96) {
    int16_t* picked = attributes[RandomInRange(1, 8) - 1];
    *picked = static_cast<int16_t>(MaxOf(*picked - 1, 7));
  }
  baseNaturalProtection = 0;
  for (int16_t* protection :
       {&baseChemicalProtection, &baseFireProtection, &baseColdProtection, &baseElectricalProtection}) {
    const int32_t fixed = RandomInRange(1, 5);
    const int32_t karmaPart = RandomInRange(0, NonNegative(baseKarma - 10));
    *protection = Cut16(fixed + karmaPart + baseVitality + baseWisdom);
  }
  baseCombatInterval = 1000;
  baseMinDamage = 1;
  baseMaxDamage = 3;
  baseSpecialDamage = 0;
  AddRaceBonuses();
  AddClassBonuses();
  RecomputeValues();
  baseMaxStamina = Cut16(NonNegative(strength - 10) + vitality + StaminaRoll(*this) + NonNegative(vitality - 15));
  const int32_t magicRoll = RandomInRange(1, 5);
  baseMaxMagic = Cut16(NonNegative(karma - 10) + wisdom + magicRoll + NonNegative(wisdom - 15));
  if (characterClass != nullptr && !characterClass->IsMagicClass()) baseMaxMagic = 0;
  stamina = baseMaxStamina;
  magic = baseMaxMagic;
}

void Character::AddRaceBonuses() {
  if (race != nullptr) AddCreationValues(*this, race->GetValues());
}

void Character::AddClassBonuses() {
  if (characterClass != nullptr) AddCreationValues(*this, characterClass->GetValues());
}
