/*
 * Reads a character class from its record and answers which weapon and armour kinds it permits,
 * with a registry to find classes by name. A class made without a stream appends itself to the
 * registry; the stream constructor leaves that to others, and the destructor takes out either.
 * Spell names become pointers during Read, so the spells have to be registered before the classes.
 */
#include "core/records/character_class.h"

#include "core/data/data_stream.h"
#include "core/records/record_lists.h"

CharacterClass::CharacterClass() { gClassList.AppendSelf(this); }

CharacterClass::CharacterClass(DataStream& stream) : ScenarioRecord(stream) { Read(stream); }

CharacterClass::~CharacterClass() { gClassList.Remove(this); }

int32_t CharacterClass::Read(DataStream& stream) {
  description_ = ReadRecordString(stream);
  values_.Read(stream);
  for (uint8_t& permission : weaponPermissions_) permission = stream.ReadInt16() != 0 ? 1 : 0;
  for (uint8_t& permission : armourPermissions_) permission = stream.ReadInt16() != 0 ? 1 : 0;
  const int32_t count = static_cast<int16_t>(stream.ReadInt16());
  // Emptied first, so that reading again does not add to the old list.
  spells_.clear();
  for (int32_t i = 0; i < count; ++i) spells_.push_back(FindSpellByName(ReadRecordString(stream)));
  SetLoaded(true);
  return 0;
}

bool CharacterClass::HasWeaponPermission(int32_t k) const {
  // Kinds count from 1, the array from 0: k 5 reads index 4, while 0 and 6 give false without
  // indexing.
  return k >= 1 && k <= kWeaponPermissions && weaponPermissions_[static_cast<size_t>(k - 1)] != 0;
}

bool CharacterClass::HasArmourPermission(int32_t k) const {
  return k >= 1 && k <= kArmourPermissions && armourPermissions_[static_cast<size_t>(k - 1)] != 0;
}

void CharacterClass::SetWeaponPermission(int32_t k, bool permitted) {
  if (k >= 1 && k <= kWeaponPermissions) weaponPermissions_[static_cast<size_t>(k - 1)] = permitted ? 1 : 0;
}

void CharacterClass::SetArmourPermission(int32_t k, bool permitted) {
  if (k >= 1 && k <= kArmourPermissions) armourPermissions_[static_cast<size_t>(k - 1)] = permitted ? 1 : 0;
}

RecordRegistry<CharacterClass> gClassList;

CharacterClass* FindClassByName(std::string_view name) { return gClassList.FindByName(name); }
void AddClassFromStream(DataStream& stream) { gClassList.AddFromStream(stream); }
void ClearClasses() { gClassList.Clear(); }
bool AnyClassFromPlugin() { return gClassList.AnyFromPlugin(); }
bool AnyClassNotFromPlugin() { return gClassList.AnyNotFromPlugin(); }
