// Inventory, equipment and item use. Item triggers run scenario events that
// may take the item away, delete the character or change the place; after
// each one an operation goes on only while the character lives, the place is
// the same and the item is still carried.
#include <cstdlib>
#include <string>

#include "core/data/text_utils.h"
#include "core/records/item.h"
#include "core/records/record_lists.h"
#include "core/records/spell.h"
#include "core/rules/character.h"
#include "core/rules/retired_item.h"
#include "core/rules/rules_hooks.h"
#include "core/rules/rules_place.h"
#include "core/rules/spell_queue.h"

namespace {

// Transforms inside transforms (an item that turns into itself) stop here.
constexpr int32_t kMaxTransformDepth = 16;
int32_t gTransformDepth = 0;

bool HasWornSlot(const Item& item) { return item.itemType >= 0 && item.itemType < Character::kWornSlots; }
bool IsWearable(const Item& item) { return item.itemType <= 6 || item.itemType == 9; }

int32_t EquipPosition(const Item& item) { return item.itemType == kItemWeapon ? 2 : 0; }
int32_t UnequipPosition(const Item& item) { return item.itemType == kItemWeapon ? 3 : 1; }
int32_t DropPosition(const Item& item) {
  switch (item.itemType) {
    case kItemWeapon:
      return 4;
    case kItemConsumable:
      return 1;
    case kItemUsable:
      return 100;
    default:
      return 2;
  }
}

void AddToBase(Character& c, const ValueBonuses& b) {
  auto add = [](int16_t& field, int16_t bonus) { field = Cut16(int32_t{field} + bonus); };
  add(c.baseNaturalProtection, b.naturalProtection);
  add(c.baseMinDamage, b.minDamage);
  add(c.baseMaxDamage, b.maxDamage);
  add(c.baseSpecialDamage, b.specialDamage);
  add(c.baseStrength, b.strength);
  add(c.baseDexterity, b.dexterity);
  add(c.baseVitality, b.vitality);
  add(c.baseWisdom, b.wisdom);
  add(c.baseKarma, b.karma);
  add(c.baseLuck, b.luck);
  add(c.baseSpeed, b.speed);
  add(c.basePerception, b.perception);
  add(c.baseChemicalProtection, b.chemicalProtection);
  add(c.baseFireProtection, b.fireProtection);
  add(c.baseColdProtection, b.coldProtection);
  add(c.baseElectricalProtection, b.electricalProtection);
  add(c.stamina, b.maxStamina);
  add(c.magic, b.maxMagic);
}

void LeaveWornSlots(Character& c, const Item* item) {
  for (Item*& slot : c.worn) {
    if (slot == item) slot = nullptr;
  }
}

}  // namespace

// The one rule by which an operation at trigger position p casts the item's
// spell: a charge is spent (none left means unlimited), then the player
// queues the spell for its choice of a target, and another character casts
// it at once with its own choice of a target. The cast runs the spell's
// events, which may take the item away, delete the character or move the
// party: callers check before they go on.
void CastItemSpell(Character& c, Item& item, int32_t position) {
  if (item.spell == nullptr || item.spellTrigger != position) return;
  if (item.charges <= 0) {
    item.charges = -1;
  } else {
    item.charges = static_cast<int16_t>(item.charges - 1);
  }
  Spell* spell = item.spell;
  if (c.IsPlayer()) {
    QueueSpell(spell);
  } else {
    c.CastSpellAsNpc(spell);
  }
}

bool Item::CanBeUsedBy(const Character& character) const { return CanBeUsedBy(character.GetClass()); }

bool Character::Carries(const Item* item) const {
  if (item == nullptr) return false;
  for (const auto& carried : inventory) {
    if (carried.get() == item) return true;
  }
  return false;
}

Item* Character::AddItemCopy(const Item* definition) {
  if (definition == nullptr) return nullptr;
  inventory.push_back(std::make_unique<Item>(*definition));
  return inventory.back().get();
}

Item* Character::FindCarriedItem(std::string_view name, bool skipWorn) const {
  std::string wanted(name);
  ToLowerInPlace(wanted);
  for (const auto& item : inventory) {
    if (skipWorn && HasWornSlot(*item) && worn[item->itemType] == item.get()) continue;
    std::string candidate = item->GetName();
    if (ToLowerInPlace(candidate) == wanted) return item.get();
  }
  return nullptr;
}

bool Character::HasItemNamed(std::string_view name) const { return FindCarriedItem(name, false) != nullptr; }

void Character::CreateInventoryFromDefinition() {
  for (const std::string& name : definitionItemNames) AddItemCopy(FindItemByName(name));
  for (Spell* spell : definitionSpells) {
    if (spell != nullptr) knownSpells.push_back(spell);
  }
}

void Character::Equip(Item* item) {
  if (item == nullptr || !HasWornSlot(*item)) return;
  if (!item->TriggerConditionHolds("Equip")) return;
  const RulePlace place = NoteRulePlace();
  CastItemSpell(*this, *item, EquipPosition(*item));
  if (!MayGoOn(*this, place) || !Carries(item)) return;

  if (item->HasTransformTarget()) {
    const Item* into = FindItemByName(item->transformInto);
    if (into == nullptr || gTransformDepth >= kMaxTransformDepth) return;
    LeaveWornSlots(*this, item);
    if (into != item) item->CopyFrom(*into);
    ++gTransformDepth;
    UseItem(item);
    --gTransformDepth;
    return;
  }

  auto goesOn = [&] { return MayGoOn(*this, place) && Carries(item); };
  // Two hands: both hand slots are freed, or the other hand's two-handed
  // item; an unequip whose condition fails leaves its slot full and ends it.
  auto takeOff = [&](int32_t slot) {
    if (worn[slot] == nullptr) return true;
    Unequip(worn[slot]);
    return goesOn() && worn[slot] == nullptr;
  };
  const bool inHand = item->itemType == kItemWeapon || item->itemType == kItemOffHand;
  if (inHand && item->hands == 2) {
    if (!takeOff(kItemOffHand) || !takeOff(kItemWeapon)) return;
  }
  if (item->itemType == kItemOffHand && worn[kItemWeapon] != nullptr && worn[kItemWeapon]->hands == 2) {
    if (!takeOff(kItemWeapon)) return;
  }
  if (item->itemType == kItemWeapon && worn[kItemOffHand] != nullptr && worn[kItemOffHand]->hands == 2) {
    if (!takeOff(kItemOffHand)) return;
  }
  if (!takeOff(item->itemType)) return;

  item->FireTriggerUnconditionally("Equip");
  if (!goesOn() || !HasWornSlot(*item)) return;
  worn[item->itemType] = item;
  RecomputeValues();
}

void Character::Unequip(Item* item) {
  if (item == nullptr || !HasWornSlot(*item)) return;
  if (!item->TriggerConditionHolds("UnEquip")) return;
  const RulePlace place = NoteRulePlace();
  const bool carried = Carries(item);
  CastItemSpell(*this, *item, UnequipPosition(*item));
  // A cast that took the item away has already emptied its slots.
  if (!MayGoOn(*this, place) || (carried && !Carries(item))) return;
  worn[item->itemType] = nullptr;
  item->FireTrigger("UnEquip");
  if (!MayGoOn(*this, place)) return;
  RecomputeValues();
}

std::unique_ptr<Item> Character::DropItem(Item* item, bool skipDropTrigger) {
  if (item == nullptr) return nullptr;
  const RulePlace place = NoteRulePlace();
  if (!skipDropTrigger) {
    item->FireTrigger("Drop");
    if (!MayGoOn(*this, place)) return nullptr;
  }
  CastItemSpell(*this, *item, DropPosition(*item));
  if (!MayGoOn(*this, place)) return nullptr;
  // The event may have taken the item away already.
  if (!Carries(item)) {
    RecomputeValues();
    return nullptr;
  }
  if (HasWornSlot(*item) && IsWearable(*item) && worn[item->itemType] == item) {
    Unequip(item);
    if (!MayGoOn(*this, place)) return nullptr;
  }
  std::unique_ptr<Item> taken;
  for (size_t i = inventory.size(); i-- > 0;) {
    if (inventory[i].get() == item) {
      taken = std::move(inventory[i]);
      inventory.erase(inventory.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
  }
  // An item that stays worn (its "UnEquip" condition failed) leaves its slot
  // with its entry: a worn slot never points outside the inventory.
  if (taken != nullptr) LeaveWornSlots(*this, item);
  RecomputeValues();
  return taken;
}

void Character::UseItem(Item* item) {
  if (item == nullptr) return;
  if (item->itemType <= 6 || item->itemType == 9) {
    PlayRuleCue(RuleCue::kArmorWear);
    Equip(item);
    return;
  }
  if (item->itemType == kItemUsable) {
    item->FireTrigger("Use");
    return;
  }
  if (item->itemType != kItemConsumable) return;

  const RulePlace place = NoteRulePlace();
  if (!item->FireTriggerByIndex(1)) return;
  if (!MayGoOn(*this, place) || !Carries(item)) return;
  CastItemSpell(*this, *item, 0);
  if (!MayGoOn(*this, place) || !Carries(item)) return;

  if (item->HasTransformTarget()) {
    if (const Item* into = FindItemByName(item->transformInto)) {
      // It becomes the other item in place, unused and still carried.
      LeaveWornSlots(*this, item);
      if (into != item) item->CopyFrom(*into);
      RecomputeValues();
      return;
    }
  }

  PlayRuleCue(RuleCue::kUsePotion);
  AddToBase(*this, item->bonuses);
  RecomputeValues();
  const bool keeps = item->spell != nullptr && item->spellTrigger == 0 && (item->charges > 0 || item->charges == -1);
  if (!keeps) RetireItem(DropItem(item, false));
}

void Character::EquipBestItems(int32_t choice) {
  Item* best[kWornSlots] = {};
  Item* bestClose = nullptr;
  Item* bestRanged = nullptr;
  auto better = [](Item* candidate, Item* current) {
    return current == nullptr || candidate->bonusTotal > current->bonusTotal;
  };
  for (const auto& owned : inventory) {
    Item* item = owned.get();
    if (item->itemType < 1 || item->itemType > 9) continue;
    if (better(item, best[item->itemType])) best[item->itemType] = item;
    if (item->itemType == kItemWeapon) {
      Item*& kind = item->range <= 1 ? bestClose : bestRanged;
      if (better(item, kind)) kind = item;
    }
  }
  if (choice == 2 && bestRanged != nullptr) {
    best[kItemWeapon] = bestRanged;
  } else if ((choice == 0 || choice == 1) && bestClose != nullptr) {
    best[kItemWeapon] = bestClose;
  } else if (choice == 1) {
    best[kItemWeapon] = bestRanged;
  }
  const RulePlace place = NoteRulePlace();
  for (int32_t slot = 1; slot < kWornSlots; ++slot) {
    if (best[slot] == nullptr || !Carries(best[slot])) continue;
    Equip(best[slot]);
    if (!MayGoOn(*this, place)) return;
  }
}

bool Character::UseBestConsumable(bool fitStamina) {
  const int32_t missing = int32_t{maxStamina} - stamina;
  Item* fit = nullptr;
  Item* best = nullptr;
  int32_t fitDistance = 0;
  for (const auto& owned : inventory) {
    Item* item = owned.get();
    if (item->itemType != kItemConsumable) continue;
    const int32_t distance = std::abs(missing - item->bonuses.maxStamina);
    if (fit == nullptr || distance < fitDistance) {
      fit = item;
      fitDistance = distance;
    }
    if (best == nullptr || item->bonusTotal > best->bonusTotal) best = item;
  }
  if (fit == nullptr) return false;
  UseItem(fitStamina ? fit : best);
  return true;
}
