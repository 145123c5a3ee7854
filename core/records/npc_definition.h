#pragma once
// The model of a non-player character ("NPCs/"): its starting values, spells
// and carried item names, its behaviour settings and four events. A
// character made from it copies the values and shares the events and spells,
// so the definition outlives every character made from it.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/records/scenario_record.h"

class Event;
class Spell;

enum NpcEventSlot : int32_t {
  kNpcEventNearGoal = 0,
  kNpcEventOnGoal = 1,
  kNpcEventInteract = 2,
  kNpcEventDeath = 3,
  kNpcEventSlots = 4,
};

class NpcDefinition : public ScenarioRecord {
 public:
  // Named from the stream, then read; always loaded.
  explicit NpcDefinition(DataStream& stream);
  ~NpcDefinition() override;
  NpcDefinition(const NpcDefinition&) = delete;
  NpcDefinition& operator=(const NpcDefinition&) = delete;

  // Stored form (big-endian, strings a length byte and bytes): picture name;
  // i16 max stamina, max magic, two reserved, min damage, max damage,
  // unarmed damage kind, strength, dexterity, vitality, wisdom, morale, luck,
  // speed, perception, reserved, chemical, fire, cold and electrical
  // protection, natural protection, engage range, combat interval, level,
  // experience, gold; i16 spell count and names; i16 item count and names;
  // i16 combat style, action interval, wander radius, behaviour, goal x,
  // goal y; four times a marker and, when it is ":::", an inline event.
  int32_t Read(DataStream& stream);

  // Null for a slot outside 0..3 or an empty slot.
  const Event* GetEvent(int32_t slot) const;

  std::string pictureName;
  int16_t baseMaxStamina = 0;
  int16_t baseMaxMagic = 0;
  int16_t reserved1 = 0;
  int16_t reserved2 = 0;
  int16_t baseMinDamage = 0;
  int16_t baseMaxDamage = 0;
  int16_t unarmedDamageKind = 0;
  int16_t baseStrength = 0;
  int16_t baseDexterity = 0;
  int16_t baseVitality = 0;
  int16_t baseWisdom = 0;
  int16_t baseKarma = 0;  // never stored
  int16_t baseMorale = 0;
  int16_t baseLuck = 0;
  int16_t baseSpeed = 0;
  int16_t basePerception = 0;
  int16_t reserved3 = 0;
  int16_t baseNaturalProtection = 0;
  int16_t baseChemicalProtection = 0;
  int16_t baseFireProtection = 0;
  int16_t baseColdProtection = 0;
  int16_t baseElectricalProtection = 0;
  int16_t baseEngageRange = 0;
  int16_t baseCombatInterval = 0;
  int16_t level = 0;
  int16_t experience = 0;
  int16_t gold = 0;
  // Bound by name when read; an entry is null when no spell bears the name.
  std::vector<Spell*> spells;
  std::vector<std::string> itemNames;
  int16_t combatStyle = 0;
  int16_t actionInterval = 0;
  int16_t wanderRadius = 0;
  int16_t behaviour = 0;
  int16_t goalX = 0;
  int16_t goalY = 0;
  // -1 (hostile) when the definition gives stamina, else 0.
  int16_t side = 0;

 private:
  std::array<std::unique_ptr<Event>, kNpcEventSlots> events_;
};
