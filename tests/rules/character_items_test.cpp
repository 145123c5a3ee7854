/*
 * Takes a character's items through equipping, replacing, using, transforming and dropping. Small
 * builders make item specs whose triggers write to kqtest::gRuleLog, Give registers such a spec
 * and hands the character a copy, and the tests then compare slots, inventory, charges and the
 * order of the log. A trigger is refused by setting its global to "no" before the call. The log,
 * the globals and the spell queue carry over from one call to the next, so loops over rows reset
 * what they compare.
 */
#include <gtest/gtest.h>

#include "core/records/item.h"
#include "core/rules/character.h"
#include "core/rules/rules_hooks.h"
#include "core/rules/spell_queue.h"
#include "core/script/retire_list.h"
#include "tests/rules/rules_test_support.h"

namespace {

using kqtest::ItemSpec;
using kqtest::LogTrigger;
using kqtest::RulesTest;

// A weapon's triggers: "Attack", "Miss", "Equip", "UnEquip", "Drop"; a
// wearable's: "Equip", "UnEquip", "Drop"; the others' "Use", "Drop".
ItemSpec Weapon(const std::string& name, int16_t hands) {
  ItemSpec spec;
  spec.type = 1;
  spec.hands = hands;
  spec.range = 1;
  // The order of this list matters, because an item's spellTrigger is an index into it: 2 is "on"
  // and 3 is "off". The drop trigger names no global, so these tests cannot refuse it.
  spec.triggers = {LogTrigger(name + " attack", name + "Attack"), LogTrigger(name + " miss", name + "Miss"),
                   LogTrigger(name + " on", name + "On"), LogTrigger(name + " off", name + "Off"),
                   LogTrigger(name + " drop")};
  return spec;
}

// The type is also the index of the slot in worn: type 2 goes to worn[2], type 3 to worn[3].
ItemSpec Wearable(const std::string& name, int16_t type, int16_t hands = 1) {
  ItemSpec spec;
  spec.type = type;
  spec.hands = hands;
  spec.triggers = {LogTrigger(name + " on", name + "On"), LogTrigger(name + " off", name + "Off"),
                   LogTrigger(name + " drop")};
  return spec;
}

// Index 1 of the bonuses is stamina, and index 3, used further down, is strength. "Use" is trigger
// 0 here, where a weapon has "attack".
ItemSpec Potion(const std::string& name, int16_t stamina) {
  ItemSpec spec;
  spec.type = 7;
  spec.bonuses[1] = stamina;
  spec.triggers = {LogTrigger(name + " use", name + "Use"), LogTrigger(name + " drop")};
  return spec;
}

// The returned pointer is the character's own copy, not the record, so tests can follow that one
// item by its address.
Item* Give(Character& c, const std::string& name, const ItemSpec& spec) {
  return c.AddItemCopy(kqtest::AddItem(name, spec));
}

// Two hands: both hand slots are freed for a two-handed item, the other hand's
// two-handed item goes for a one-handed one, and a failing "UnEquip" stops it.
TEST_F(RulesTest, TwoHandedRule) {
  const struct {
    int16_t swordHands, shieldHands;
    bool swordFirst;  // worn before the other is equipped
    const char* refuses;
    bool swordWorn, shieldWorn;
    std::vector<std::string> log;
  } rows[] = {
      {2, 1, false, "", true, false, {"shield off", "sword on"}},
      {2, 1, false, "shieldOff", false, true, {}},
      {1, 1, false, "", true, true, {"sword on"}},
      {1, 2, false, "", true, false, {"shield off", "sword on"}},
      {2, 1, true, "", false, true, {"sword off", "shield on"}},
      {2, 1, true, "swordOff", true, false, {}},
      {1, 1, true, "", true, true, {"shield on"}},
  };
  for (const auto& row : rows) {
    // Each row registers its own Sword and Shield with different hands, so the records of the row
    // before must go first.
    ClearAllRecordLists();
    Character& p = MakePlayer();
    Item* sword = Give(p, "Sword", Weapon("sword", row.swordHands));
    Item* shield = Give(p, "Shield", Wearable("shield", 3, row.shieldHands));
    p.Equip(row.swordFirst ? sword : shield);
    // Globals outlast a row, so both are put back to "yes" before the row's refusal is set.
    kqtest::SetGlobal("shieldOff", "yes");
    kqtest::SetGlobal("swordOff", "yes");
    if (*row.refuses != '\0') kqtest::SetGlobal(row.refuses, "no");
    // Drops the "on" entry of the item worn first, leaving just what the second Equip causes.
    kqtest::gRuleLog.clear();
    p.Equip(row.swordFirst ? shield : sword);
    EXPECT_EQ(p.worn[1] == sword, row.swordWorn) << row.swordHands << row.shieldHands << row.swordFirst << row.refuses;
    EXPECT_EQ(p.worn[3] == shield, row.shieldWorn) << row.swordHands << row.shieldHands << row.swordFirst;
    EXPECT_EQ(kqtest::gRuleLog, row.log) << row.swordHands << row.shieldHands << row.swordFirst << row.refuses;
  }
}

TEST_F(RulesTest, ReplacingAWornItemAndUnequippingAnother) {
  Character& p = MakePlayer();
  Item* helm = Give(p, "Helm", Wearable("helm", 2));
  Item* hat = Give(p, "Hat", Wearable("hat", 2));
  p.Equip(helm);
  p.Equip(hat);
  EXPECT_EQ(p.worn[2], hat);
  EXPECT_EQ(kqtest::gRuleLog, (std::vector<std::string>{"helm on", "helm off", "hat on"}));
  p.Unequip(helm);
  EXPECT_EQ(p.worn[2], nullptr) << "unequipping any item of the type empties its slot";
  kqtest::SetGlobal("hatOn", "no");
  p.Equip(hat);
  EXPECT_EQ(p.worn[2], nullptr) << "a failing Equip condition changes nothing";
}

// The item-spell rule: the spell is cast at its trigger position only; a
// charge is spent, none left means unlimited; the player queues it.
TEST_F(RulesTest, ItemSpellsByTriggerAndCharges) {
  kqtest::AddSpell("Bolt", {});
  // The queue sizes are running totals. Trigger 2 with 2 charges casts on equip and leaves 1;
  // trigger 3 casts on unequip; 0 charges cast as well and become -1, the mark for unlimited;
  // trigger 4 is the drop, which never comes here, so its charge stays.
  const struct {
    int16_t spellTrigger, charges;
    size_t queuedOnEquip, queuedOnUnequip;
    int16_t chargesAfter;
  } rows[] = {{2, 2, 1, 1, 1}, {3, 2, 0, 1, 1}, {2, 0, 1, 1, -1}, {4, 1, 0, 0, 1}};
  for (const auto& row : rows) {
    ClearQueuedSpells();
    Character& p = MakePlayer();
    ItemSpec spec = Weapon("staff", 1);
    spec.spellName = "Bolt";
    spec.spellTrigger = row.spellTrigger;
    spec.charges = row.charges;
    Item* staff = Give(p, "Staff", spec);
    p.Equip(staff);
    EXPECT_EQ(gQueuedSpells.size(), row.queuedOnEquip) << row.spellTrigger;
    p.Unequip(staff);
    EXPECT_EQ(gQueuedSpells.size(), row.queuedOnUnequip) << row.spellTrigger;
    EXPECT_EQ(staff->charges, row.chargesAfter) << row.spellTrigger << row.charges;
  }
}

TEST_F(RulesTest, ConsumablesRaiseBaseValuesHealAndGetUsedUp) {
  Character& p = MakePlayer();
  p.stamina = 10;
  ItemSpec strong = Potion("strong", 20);
  strong.bonuses[3] = 5;
  Item* potion = Give(p, "Strong", strong);
  Item* second = Give(p, "Heal", Potion("heal", 20));
  // Stamina goes from 10 to 30, and the strength bonus is added to the base value, so it outlasts
  // the item. The second potion would give 50 and stops at 40.
  p.UseItem(potion);
  EXPECT_EQ(p.baseStrength, 15);
  EXPECT_EQ(p.strength, 15);
  EXPECT_EQ(p.stamina, 30);
  EXPECT_FALSE(p.Carries(potion)) << "used up";
  EXPECT_EQ(CountRetired(), 1u) << "the used-up item waits for the drain";
  p.UseItem(second);
  EXPECT_EQ(p.stamina, 40) << "healing stops at the maximum";
  EXPECT_EQ(kqtest::gRuleLog, (std::vector<std::string>{"strong use", "strong drop", "heal use", "heal drop"}));

  Item* refused = Give(p, "Refused", Potion("refused", 20));
  kqtest::SetGlobal("refusedUse", "no");
  // Stamina is put far below the maximum so that a healing that should not happen would show.
  p.stamina = 1;
  p.UseItem(refused);
  EXPECT_EQ(p.stamina, 1);
  EXPECT_TRUE(p.Carries(refused));
}

TEST_F(RulesTest, ChargedConsumablesStayUntilSpent) {
  kqtest::AddSpell("Glow", {});
  Character& p = MakePlayer();
  ItemSpec wand = Potion("wand", 0);
  wand.spellName = "Glow";
  // Position 0 is the potion's "use" trigger. Two charges mean two uses, the second of which uses
  // the item up. With 0 charges the item is unlimited and three uses leave it in place, so the
  // queue ends at 2 + 3 = 5 spells.
  wand.spellTrigger = 0;
  wand.charges = 2;
  Item* twice = Give(p, "Wand", wand);
  p.UseItem(twice);
  EXPECT_TRUE(p.Carries(twice));
  EXPECT_EQ(twice->charges, 1);
  p.UseItem(twice);
  EXPECT_FALSE(p.Carries(twice));
  wand.charges = 0;
  Item* forever = Give(p, "Forever", wand);
  for (int i = 0; i < 3; ++i) p.UseItem(forever);
  EXPECT_TRUE(p.Carries(forever));
  EXPECT_EQ(forever->charges, -1);
  EXPECT_EQ(gQueuedSpells.size(), 5u);
}

TEST_F(RulesTest, ATransformTargetTurnsTheItemInPlace) {
  Character& p = MakePlayer();
  ItemSpec empty;
  empty.type = 8;
  kqtest::AddItem("Empty Flask", empty);
  ItemSpec flask = Potion("flask", 20);
  flask.transformInto = "Empty Flask";
  Item* item = Give(p, "Flask", flask);
  p.stamina = 5;
  p.UseItem(item);
  // The item keeps its address and its place in the inventory while name and type change, so
  // pointers to it stay valid through a transformation.
  EXPECT_TRUE(p.Carries(item));
  EXPECT_EQ(item->GetName(), "Empty Flask");
  EXPECT_EQ(item->itemType, 8);
  EXPECT_EQ(p.stamina, 5) << "without its bonuses";

  // An item that turns into itself ends after a bounded number of turns.
  ItemSpec loop = Wearable("loop", 2);
  loop.transformInto = "Loop";
  Item* looping = Give(p, "Loop", loop);
  // Give registered the record as "Loop", so the item's target is its own record and each turn
  // would start the next one. The call has to return, with the item carried but not worn.
  p.Equip(looping);
  EXPECT_TRUE(p.Carries(looping));
  EXPECT_EQ(p.worn[2], nullptr);
}

TEST_F(RulesTest, ItemsOfEveryTypeKeepToTheirSlots) {
  Character& p = MakePlayer();
  // A type must not be used as an index into worn without a range check, as -1 and 1000 show. The
  // second Equip comes right before the drop so that a slot wrongly filled would still hold the
  // item when it leaves.
  for (const int16_t type : {-1, 0, 10, 1000}) {
    ItemSpec odd;
    odd.type = type;
    Item* item = Give(p, "Odd" + std::to_string(type), odd);
    p.UseItem(item);
    p.Equip(item);
    p.Unequip(item);
    p.Equip(item);
    // The caller owns the dropped item, so a slot still pointing at it would dangle once dropped
    // goes out of scope.
    auto dropped = p.DropItem(item, false);
    EXPECT_EQ(dropped.get(), item) << type;
    EXPECT_FALSE(p.Carries(item));
    for (Item* slot : p.worn) EXPECT_NE(slot, item) << type;
  }
}

TEST_F(RulesTest, FindingAndDroppingCarriedItems) {
  Character& p = MakePlayer();
  Item* first = Give(p, "Ring", Wearable("ring", 5));
  Item* second = p.AddItemCopy(FindItemByName("Ring"));
  p.Equip(first);
  EXPECT_EQ(p.FindCarriedItem("RING", false), first);
  // With true the worn ring is passed over and the second copy is found. Case is ignored, but the
  // whole name must match, so "Rin" finds nothing.
  EXPECT_EQ(p.FindCarriedItem("RING", true), second);
  EXPECT_TRUE(p.HasItemNamed("ring"));
  EXPECT_EQ(p.FindCarriedItem("Rin", false), nullptr);

  // A worn item whose "UnEquip" condition fails leaves its slot with its
  // inventory entry all the same.
  kqtest::SetGlobal("ringOff", "no");
  auto taken = p.DropItem(first, true);
  EXPECT_EQ(taken.get(), first);
  EXPECT_EQ(p.worn[5], nullptr);
  EXPECT_EQ(p.inventory.size(), 1u);
}

TEST_F(RulesTest, BestItemsAndConsumables) {
  Character c;
  ItemSpec close = Weapon("close", 1);
  ItemSpec ranged = Weapon("ranged", 1);
  ranged.range = 5;
  ItemSpec strongClose = close;
  strongClose.damage = {5, 9, 9};
  // Choice 2 prefers a ranged weapon and 0, 1 and 5 a close one; each falls back to the other sort
  // when its own is not carried. Club wins over Stick by its higher damage.
  const struct {
    int32_t choice;
    bool withClose, withRanged;
    const char* expected;
  } rows[] = {{2, true, true, "Bow"},       {2, true, false, "Club"}, {0, true, true, "Club"},
              {0, false, true, "Bow"},      {1, false, true, "Bow"},  {1, false, false, ""},
              {5, true, true, "Club"},      {1, true, true, "Club"}};
  for (const auto& row : rows) {
    Character npc;
    if (row.withClose) Give(npc, "Club", strongClose);
    if (row.withClose) Give(npc, "Stick", close);
    if (row.withRanged) Give(npc, "Bow", ranged);
    npc.EquipBestItems(row.choice);
    const std::string worn = npc.worn[1] != nullptr ? npc.worn[1]->GetName() : "";
    EXPECT_EQ(worn, row.expected) << row.choice << row.withClose << row.withRanged;
  }

  Character drinker;
  drinker.baseMaxStamina = 100;
  drinker.RecomputeValues();
  drinker.stamina = 70;
  Give(drinker, "P10", Potion("p10", 10));
  Item* p25 = Give(drinker, "P25", Potion("p25", 25));
  Give(drinker, "P40", Potion("p40", 40));
  kqtest::gRuleLog.clear();
  // 30 stamina are missing: the potion of 25 is taken, where 10 would leave 20 missing and 40
  // would waste 10.
  EXPECT_TRUE(drinker.UseBestConsumable(true));
  EXPECT_FALSE(drinker.Carries(p25));
  EXPECT_EQ(kqtest::gRuleLog.front(), "p25 use");
  EXPECT_TRUE(drinker.UseBestConsumable(false));
  // Entries 0 and 1 are the use and drop of the first potion, so the second one starts at index 2.
  EXPECT_EQ(kqtest::gRuleLog[2], "p40 use") << "the highest bonus total";
  Character dry;
  EXPECT_FALSE(dry.UseBestConsumable(true));
  static_cast<void>(c);
}

}  // namespace
