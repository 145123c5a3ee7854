/*
 * Reads and copies item records, runs their triggers and decides which classes may use an item.
 * The item type selects one of three trigger tables, and a trigger name becomes a position in that
 * table, counted from 1, which is also the order the triggers are stored in. The methods that fire
 * a trigger find it this way and hand it to RunTrigger. The projectile picture is a slot made on
 * first request, and effects still showing it are released before the item lets it go.
 */
#include "core/records/item.h"

#include <array>

#include "core/data/data_stream.h"
#include "core/data/scenario_paths.h"
#include "core/data/text_utils.h"
#include "core/records/character_class.h"
#include "core/records/record_lists.h"
#include "core/script/conditions.h"
#include "core/script/event.h"
#include "core/script/trigger.h"
#include "presentation/media/sound_effect.h"
#include "world/effect_sources.h"
#include "world/image_slot.h"

namespace {

// These tables fix both the position of a name and how many triggers Read takes from the stream.
// "Drop" is 5 for a weapon, 3 for a wearable and 2 for other items.
constexpr std::array<std::string_view, 5> kWeaponTriggers = {"Attack", "Miss", "Equip", "UnEquip", "Drop"};
constexpr std::array<std::string_view, 3> kWearableTriggers = {"Equip", "UnEquip", "Drop"};
constexpr std::array<std::string_view, 2> kOtherTriggers = {"Use", "Drop"};

// Null is allowed and turns trigger sounds off.
TriggerSoundPlayer gTriggerSoundPlayer = PlaySoundByName;

// Types 7 and 8 fall between the wearable ones and use the table for other items.
bool IsWearable(int32_t type) { return (type >= 2 && type <= 6) || type == 9; }

int16_t ReadI16(DataStream& stream) { return static_cast<int16_t>(stream.ReadInt16()); }

// Gives 0 for a name not in the table, which FindTrigger answers with null. The match is exact,
// case included.
template <size_t N>
int32_t PositionIn(const std::array<std::string_view, N>& names, std::string_view name) {
  for (size_t i = 0; i < N; ++i) {
    if (names[i] == name) return static_cast<int32_t>(i + 1);
  }
  return 0;
}

// A trigger without a condition counts as holding.
bool ConditionOf(const Trigger& trigger) {
  const EventAction* condition = trigger.GetCondition();
  return condition == nullptr || EvaluateCondition(*condition);
}

// Runs the trigger's event and then its sound. What is needed after the event
// is taken first: the event may drop, sell, use up or transform the item and
// with it the trigger.
void RunTrigger(const Trigger& trigger, bool playSound) {
  const std::string sound = playSound ? trigger.GetSoundName() : std::string();
  RunEventCopy(trigger.GetEvent());
  if (!sound.empty() && gTriggerSoundPlayer != nullptr) gTriggerSoundPlayer(sound);
}

}  // namespace

// Hands back the player set before, so that a caller can restore it.
TriggerSoundPlayer SetTriggerSoundPlayer(TriggerSoundPlayer player) {
  const TriggerSoundPlayer previous = gTriggerSoundPlayer;
  gTriggerSoundPlayer = player;
  return previous;
}

Item::Item() { SetLoaded(true); }

Item::Item(DataStream& stream) : ScenarioRecord(stream) { Read(stream); }

Item::Item(const Item& other) : ScenarioRecord(other) { CopyFields(other); }

// An arrow in flight or a hit picture may still show the item's picture
// whenever the item lets it go.
Item::~Item() { ReleaseEffectsOfSlot(projectileImage_.get()); }

// Makes the slot on the first call and keeps ownership; null while no slot is set and the path is
// empty.
ImageSlot* Item::GetProjectileImage() {
  if (projectileImage_ == nullptr && !projectilePicture.empty()) {
    projectileImage_ = std::make_unique<ImageSlot>(projectilePicture);
  }
  return projectileImage_.get();
}

void Item::SetProjectileImage(ImageSlot* image) {
  // Without this test, setting the same slot again would delete it and leave the item pointing at
  // freed memory.
  if (image == projectileImage_.get()) return;
  ReleaseEffectsOfSlot(projectileImage_.get());
  projectileImage_.reset(image);
}

void Item::CopyFrom(const Item& other) {
  // Copying an item onto itself would otherwise clear its triggers and class names before they are
  // read.
  if (&other == this) return;
  ReleaseEffectsOfSlot(projectileImage_.get());
  projectileImage_.reset();
  takeTrigger_.reset();
  triggers_.clear();
  classNames_.clear();
  // CopyFields does not carry the name; the copy constructor gets it through the base class
  // instead.
  SetName(other.GetFileName());
  CopyFields(other);
}

// Triggers are cloned, so each item owns its own, and empty entries stay in place to keep the
// positions. The spell pointer is copied as it is, and the projectile slot is left out, to be made
// again from its path. A new field needs a line here too, or copies lose it.
void Item::CopyFields(const Item& other) {
  mapPicture = other.mapPicture;
  openedPicture = other.openedPicture;
  itemType = other.itemType;
  itemKind = other.itemKind;
  hands = other.hands;
  price = other.price;
  range = other.range;
  projectileSpeed = other.projectileSpeed;
  bonuses = other.bonuses;
  transformInto = other.transformInto;
  spellName = other.spellName;
  charges = other.charges;
  spellTrigger = other.spellTrigger;
  attackKind = other.attackKind;
  projectilePicture = other.projectilePicture;
  restrictedWeapon = other.restrictedWeapon;
  damageKind = other.damageKind;
  description = other.description;
  freesCellWhenTaken = other.freesCellWhenTaken;
  rememberTaken = other.rememberTaken;
  pickUp = other.pickUp;
  inventoryPicture = other.inventoryPicture;
  bonusTotal = other.bonusTotal;
  mapLayer = other.mapLayer;
  spell = other.spell;
  takeTrigger_ = other.takeTrigger_ != nullptr ? std::make_unique<Trigger>(*other.takeTrigger_) : nullptr;
  triggers_.clear();
  for (const auto& trigger : other.triggers_) {
    triggers_.push_back(trigger != nullptr ? std::make_unique<Trigger>(*trigger) : nullptr);
  }
  classNames_ = other.classNames_;
  SetLoaded(other.IsLoaded());
}

int32_t Item::Read(DataStream& stream) {
  mapPicture = ReadRecordString(stream);
  openedPicture = ReadRecordString(stream);
  takeTrigger_ = std::make_unique<Trigger>(stream);
  ValueBonuses& b = bonuses;
  for (int16_t* field : {&itemType, &itemKind, &hands, &price, &b.minDamage, &b.maxDamage, &b.specialDamage, &range,
                         &b.naturalProtection, &b.maxStamina, &b.maxMagic, &b.strength, &b.dexterity, &b.vitality,
                         &b.wisdom, &b.karma, &b.luck, &b.speed, &b.perception, &b.chemicalProtection,
                         &b.fireProtection, &b.coldProtection, &b.electricalProtection}) {
    *field = ReadI16(stream);
  }
  transformInto = ReadRecordString(stream);
  spellName = ReadRecordString(stream);
  charges = ReadI16(stream);
  spellTrigger = ReadI16(stream);
  spell = spellName.empty() ? nullptr : FindSpellByName(spellName);

  triggers_.clear();
  // Needs itemType, read above: a weapon has five triggers stored, a wearable three, anything else
  // two. A wrong count would shift every field after them.
  const int32_t triggerCount = GetTriggerCount(itemType);
  for (int32_t i = 0; i < triggerCount; ++i) triggers_.push_back(std::make_unique<Trigger>(stream));

  classNames_.clear();
  const int32_t classCount = ReadI16(stream);
  for (int32_t i = 0; i < classCount; ++i) {
    std::string name = ReadRecordString(stream);
    // Kept in lower case, since CanBeUsedBy lowers the class name before comparing.
    classNames_.push_back(ToLowerInPlace(name));
  }

  attackKind = ReadI16(stream);
  const std::string speedText = ReadRecordString(stream);
  projectileSpeed = speedText.empty() ? int16_t{0} : static_cast<int16_t>(ParseInteger(speedText));
  // No name still names the pictures folder, as a missing file would: the
  // weapon strikes, with nothing to show.
  const std::string projectileName = ReadRecordString(stream);
  projectilePicture = projectileName.empty() ? GetPicturesFolder() : GetPicturePath(projectileName);
  damageKind = ReadI16(stream);
  restrictedWeapon = ReadI16(stream) != 0 ? 1 : 0;
  description = ReadRecordString(stream);
  freesCellWhenTaken = stream.ReadByte() != 0 ? 1 : 0;
  rememberTaken = stream.ReadByte() != 0 ? 1 : 0;
  pickUp = stream.ReadByte() != 0 ? 1 : 0;
  const bool hasInventoryPicture = stream.ReadByte() != 0;
  // Read even when the flag says there is none, because the string stands in the stream either
  // way.
  std::string inventoryName = ReadRecordString(stream);
  inventoryPicture = hasInventoryPicture ? std::move(inventoryName) : std::string();
  mapLayer = static_cast<int8_t>(stream.ReadByte());

  // Natural protection counts, the chemical, fire, cold and electrical ones do not: damage 2 to 6,
  // strength 1 and fire protection 10, the rest 0, give 9.
  bonusTotal = int32_t{b.minDamage} + b.maxDamage + b.specialDamage + b.naturalProtection + b.maxStamina +
               b.maxMagic + b.strength + b.dexterity + b.vitality + b.wisdom + b.karma + b.luck + b.speed +
               b.perception;
  SetLoaded(true);
  return 0;
}

int32_t Item::GetTriggerCount(int32_t type) {
  if (type == kItemWeapon) return static_cast<int32_t>(kWeaponTriggers.size());
  if (IsWearable(type)) return static_cast<int32_t>(kWearableTriggers.size());
  return static_cast<int32_t>(kOtherTriggers.size());
}

int32_t Item::GetTriggerIndex(std::string_view name) const {
  if (itemType == kItemWeapon) return PositionIn(kWeaponTriggers, name);
  if (IsWearable(itemType)) return PositionIn(kWearableTriggers, name);
  return PositionIn(kOtherTriggers, name);
}

Trigger* Item::FindTrigger(int32_t position) const {
  if (position < 1 || position > static_cast<int32_t>(triggers_.size())) return nullptr;
  return triggers_[static_cast<size_t>(position - 1)].get();
}

const Trigger* Item::GetTrigger(int32_t position) const { return FindTrigger(position); }

// Runs nothing. An item without such a trigger is not held back by it, so the answer is true.
bool Item::TriggerConditionHolds(std::string_view name) const {
  const Trigger* trigger = FindTrigger(GetTriggerIndex(name));
  return trigger == nullptr || ConditionOf(*trigger);
}

// The result is true in every case, even with no trigger. The condition decides only whether the
// sound plays; the event is run either way.
bool Item::FireTrigger(std::string_view name) {
  const Trigger* trigger = FindTrigger(GetTriggerIndex(name));
  if (trigger == nullptr) return true;
  RunTrigger(*trigger, ConditionOf(*trigger));
  return true;
}

// Unlike FireTrigger this reports the condition, and false also stands for a position without a
// trigger.
bool Item::FireTriggerByIndex(int32_t position) {
  const Trigger* trigger = FindTrigger(position);
  if (trigger == nullptr) return false;
  // Tested before the run, since the event may destroy the trigger.
  const bool held = ConditionOf(*trigger);
  RunTrigger(*trigger, held);
  return held;
}

// The condition is not evaluated at all, so a sound that is set plays whatever it would say.
void Item::FireTriggerUnconditionally(std::string_view name) {
  if (const Trigger* trigger = FindTrigger(GetTriggerIndex(name))) RunTrigger(*trigger, true);
}

bool Item::CanBeUsedBy(const CharacterClass* characterClass) const {
  if (characterClass == nullptr) return true;
  if (itemType == kItemConsumable || itemType == kItemUsable) return true;
  bool allowed = false;
  if (itemType == kItemWeapon) {
    // Besides its kind, a weapon with a range above 1 needs permission 4 and a restricted one
    // permission 5: kind 2 with range 5, unrestricted, needs 2 and 4.
    allowed = characterClass->HasWeaponPermission(itemKind) && (range <= 1 || characterClass->HasWeaponPermission(4)) &&
              (restrictedWeapon == 0 || characterClass->HasWeaponPermission(5));
  } else {
    allowed = characterClass->HasArmourPermission(itemKind);
  }
  if (allowed) return true;
  std::string className = characterClass->GetName();
  ToLowerInPlace(className);
  // The list only widens the choice: a class refused by its permissions may still use the item
  // when named here.
  for (const std::string& name : classNames_) {
    if (name == className) return true;
  }
  return false;
}

RecordRegistry<Item> gItemList;

Item* FindItemByName(std::string_view name) { return gItemList.FindByName(name); }
bool ItemExists(std::string_view name) { return gItemList.Exists(name); }
void AddItemFromStream(DataStream& stream) { gItemList.AddFromStream(stream); }
void ClearItems() { gItemList.Clear(); }
