#pragma once
// The eighteen bonuses a spell's effect or a worn item adds to a character's
// current values of the same names, in their stored order.
#include <cstdint>

struct ValueBonuses {
  int16_t minDamage = 0;
  int16_t maxDamage = 0;
  int16_t specialDamage = 0;
  int16_t naturalProtection = 0;
  int16_t maxStamina = 0;
  int16_t maxMagic = 0;
  int16_t strength = 0;
  int16_t dexterity = 0;
  int16_t vitality = 0;
  int16_t wisdom = 0;
  int16_t karma = 0;
  int16_t luck = 0;
  int16_t speed = 0;
  int16_t perception = 0;
  int16_t chemicalProtection = 0;
  int16_t fireProtection = 0;
  int16_t coldProtection = 0;
  int16_t electricalProtection = 0;
};
