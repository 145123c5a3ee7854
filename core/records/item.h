#pragma once
// An item definition of the scenario ("Items/"): a weapon, a wearable, a
// consumable, a usable object, or the money lying on a map. Definitions never
// change; carried, worn and placed items are copies, which spend charges and
// may turn into another definition.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/records/scenario_record.h"
#include "core/records/value_bonuses.h"

class Character;
class CharacterClass;
class ImageSlot;
class Spell;
class Trigger;

enum ItemType : int16_t {
  kItemWeapon = 1,
  kItemOffHand = 3,
  kItemConsumable = 7,
  kItemUsable = 8,
  kItemMoney = 1000,
};

class Item : public ScenarioRecord {
 public:
  // A loaded item with every field zero or empty (the money item).
  Item();
  // Named from the stream, then read; always loaded.
  explicit Item(DataStream& stream);
  // A deep copy: triggers and class names copied, the spell shared, the
  // loaded flag taken over.
  Item(const Item& other);
  Item& operator=(const Item&) = delete;
  ~Item() override;

  // Overwrites every field with the other's (a transformation): what this
  // item owned is destroyed first. Copying an item onto itself changes
  // nothing.
  void CopyFrom(const Item& other);

  // Stored form (big-endian, strings a length byte and bytes, not shifted):
  // map picture, opened picture, the take trigger; i16 type, kind, hands,
  // price, min, max and special damage, range, then the fifteen other
  // bonuses; transform target, spell name; i16 charges, spell trigger; the
  // type's triggers (5, 3 or 2); i16 class name count and names; i16 attack
  // kind; projectile speed as decimal text; projectile picture name; i16
  // damage kind, restricted weapon; description; bytes frees cell, remember
  // taken, pick up, has inventory picture; inventory picture; byte map layer
  // (signed).
  int32_t Read(DataStream& stream);

  // 1-based position of the trigger name in the type's list ("Attack",
  // "Miss", "Equip", "UnEquip", "Drop" for weapons; "Equip", "UnEquip",
  // "Drop" for wearables; "Use", "Drop" for the rest); 0 when not in it.
  int32_t GetTriggerIndex(std::string_view name) const;
  static int32_t GetTriggerCount(int32_t type);
  // Null for a position outside 1..count or an empty entry.
  const Trigger* GetTrigger(int32_t position) const;
  const Trigger* GetTakeTrigger() const { return takeTrigger_.get(); }

  // True when the trigger is absent or has no condition, else the
  // condition's result.
  bool TriggerConditionHolds(std::string_view name) const;
  // The trigger's event runs whatever its condition gave; its sound follows
  // when the condition held. True in every case. The event may destroy this
  // item: nothing of it is touched afterwards.
  bool FireTrigger(std::string_view name);
  // As FireTrigger for a 1-based position, but the condition's result; false
  // for no trigger.
  bool FireTriggerByIndex(int32_t position);
  // The event and the sound without the condition.
  void FireTriggerUnconditionally(std::string_view name);

  // Whether a character of the class may use the item; no class (null) may
  // use anything.
  bool CanBeUsedBy(const CharacterClass* characterClass) const;
  // The same for the character's class (the rules, character_items.cpp).
  bool CanBeUsedBy(const Character& character) const;
  // The ranged weapon's attack kind; 1 (a close hit) for a range of 1 or less.
  int32_t GetAttackKind() const { return range > 1 ? attackKind : 1; }
  bool HasSpell() const { return spell != nullptr; }
  bool HasTransformTarget() const { return !transformInto.empty(); }
  const std::vector<std::string>& GetClassNames() const { return classNames_; }

  std::string mapPicture;
  std::string openedPicture;
  int16_t itemType = 0;
  int16_t itemKind = 0;
  int16_t hands = 0;
  int16_t price = 0;
  int16_t range = 0;
  int16_t projectileSpeed = 0;
  ValueBonuses bonuses;
  std::string transformInto;
  std::string spellName;
  int16_t charges = 0;
  int16_t spellTrigger = 0;
  int16_t attackKind = 0;
  // "Pictures/" + the stored name.
  std::string projectilePicture;
  uint8_t restrictedWeapon = 0;
  int16_t damageKind = 0;
  std::string description;
  uint8_t freesCellWhenTaken = 0;
  uint8_t rememberTaken = 0;
  uint8_t pickUp = 0;
  std::string inventoryPicture;
  // Bonuses 1 to 14 summed (the element protections not counted).
  int32_t bonusTotal = 0;
  int16_t mapLayer = 0;
  // The spell named when the item was read (not owned); null when none.
  Spell* spell = nullptr;

 private:
  void CopyFields(const Item& other);
  Trigger* FindTrigger(int32_t position) const;

  std::unique_ptr<Trigger> takeTrigger_;
  std::vector<std::unique_ptr<Trigger>> triggers_;
  std::vector<std::string> classNames_;

 public:
  // The picture or animation of projectilePicture, made on first use; null
  // without a projectile picture. Copies start without one.
  ImageSlot* GetProjectileImage();
  // Deletes the current image and keeps the given one (null: made again on
  // first use; a map being read drops every one this way).
  void SetProjectileImage(ImageSlot* image);

 private:
  std::unique_ptr<ImageSlot> projectileImage_;
};

// Plays a fired trigger's sound by name (PlaySoundByName unless a test puts
// in its own); given the name after the trigger's event, never the trigger
// itself. Returns the player it replaces.
using TriggerSoundPlayer = void (*)(std::string_view soundName);
TriggerSoundPlayer SetTriggerSoundPlayer(TriggerSoundPlayer player);
