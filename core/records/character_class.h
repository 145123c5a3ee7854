#pragma once
// A character class of the scenario ("Players/Classes/"): a description, the
// values it adds to a new character, the weapon and armour kinds it may use
// and the spells it offers (a class with a spell is a magic class).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/records/creation_values.h"
#include "core/records/scenario_record.h"

class Spell;

class CharacterClass : public ScenarioRecord {
 public:
  static constexpr int32_t kWeaponPermissions = 5;
  static constexpr int32_t kArmourPermissions = 3;

  // Every value 0, every permission clear, no spells, not loaded; the class
  // appends itself to gClassList (the character's fallback when no class is
  // registered).
  CharacterClass();
  // Named from the stream, then read; always loaded.
  explicit CharacterClass(DataStream& stream);
  // Takes itself out of gClassList first, wherever it is.
  ~CharacterClass() override;

  // Stored form: description (length byte + bytes), the fifteen values, five
  // weapon and three armour permissions (i16 each, non-zero = permitted),
  // i16 spell count and that many spell names, each bound at once to the
  // registered spell (null when none bears it).
  int32_t Read(DataStream& stream);

  const std::string& GetDescription() const { return description_; }
  const CreationValues& GetValues() const { return values_; }
  // Permission k counted from 1; false outside 1..5 and 1..3.
  bool HasWeaponPermission(int32_t k) const;
  bool HasArmourPermission(int32_t k) const;
  void SetWeaponPermission(int32_t k, bool permitted);
  void SetArmourPermission(int32_t k, bool permitted);
  // Entries may be null.
  const std::vector<Spell*>& GetSpells() const { return spells_; }
  bool IsMagicClass() const { return !spells_.empty(); }

 private:
  std::string description_;
  CreationValues values_;
  std::array<uint8_t, kWeaponPermissions> weaponPermissions_{};
  std::array<uint8_t, kArmourPermissions> armourPermissions_{};
  std::vector<Spell*> spells_;
};
