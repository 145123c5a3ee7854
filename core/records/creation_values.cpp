/*
 * Fills the fifteen values in one loop over field pointers, whose order is the stored order and
 * has to stay so.
 */
#include "core/records/creation_values.h"

#include "core/data/data_stream.h"

void CreationValues::Read(DataStream& stream) {
  for (int16_t* field : {&stamina, &magic, &strength, &dexterity, &vitality, &wisdom, &karma, &luck, &reserved1,
                         &reserved2, &naturalProtection, &chemicalProtection, &fireProtection, &coldProtection,
                         &electricalProtection}) {
    *field = static_cast<int16_t>(stream.ReadInt16());
  }
}
