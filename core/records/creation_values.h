#pragma once
// The fifteen values a race and a character class add to a new character, in
// their stored order. The two reserved values are kept and applied nowhere.
#include <cstdint>

class DataStream;

struct CreationValues {
  int16_t stamina = 0;
  int16_t magic = 0;
  int16_t strength = 0;
  int16_t dexterity = 0;
  int16_t vitality = 0;
  int16_t wisdom = 0;
  int16_t karma = 0;
  int16_t luck = 0;
  int16_t reserved1 = 0;
  int16_t reserved2 = 0;
  int16_t naturalProtection = 0;
  int16_t chemicalProtection = 0;
  int16_t fireProtection = 0;
  int16_t coldProtection = 0;
  int16_t electricalProtection = 0;

  // Fifteen big-endian i16, in field order.
  void Read(DataStream& stream);
};
