// A non-player character's item spells: cast at once with the character's
// own choice of a target, paying an attack and the magic, and the checks
// after the cast, whose events may delete the character or take the item.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/records/item.h"
#include "core/records/spell.h"
#include "core/rules/character.h"
#include "core/rules/retired_item.h"
#include "core/rules/spell_queue.h"
#include "core/script/action_table.h"
#include "core/script/event_action.h"
#include "core/script/retire_list.h"
#include "tests/rules/rules_test_support.h"

namespace {

using kqtest::ItemSpec;
using kqtest::LogTrigger;
using kqtest::RulesTest;
using kqtest::SpellSpec;

// A spell on its caster (target kind 0) for three turns whose application
// runs "Eng" (taken over by the tests) when eventful.
SpellSpec SelfSpell(int16_t cost, bool eventful) {
  SpellSpec spec;
  spec.head = {1, cost, 3, 0, 0, 0, 0, 0, 1, 2};
  spec.events = {kqtest::EventSpec({kqtest::LogAction("cast")}),
                 eventful ? kqtest::EventSpec({kqtest::ActionSpec{"", "Eng", {"1"}}})
                          : kqtest::EventSpec({kqtest::LogAction("applied")}),
                 kqtest::EventSpec({kqtest::LogAction("no magic")}), kqtest::EventSpec({kqtest::LogAction("ended")})};
  return spec;
}

// A helm (type 2: triggers "Equip", "UnEquip", "Drop") or a potion (type 7:
// "Use", "Drop") casting the spell at the given trigger position.
ItemSpec Casting(int16_t type, int16_t position, int16_t charges) {
  ItemSpec spec;
  spec.type = type;
  spec.spellName = "Glow";
  spec.spellTrigger = position;
  spec.charges = charges;
  if (type == 7) {
    spec.bonuses[1] = 5;
    spec.triggers = {LogTrigger("use"), LogTrigger("drop")};
  } else {
    spec.triggers = {LogTrigger("on"), LogTrigger("off"), LogTrigger("drop")};
  }
  return spec;
}

// A non-player character with one attack left and 10 magic points.
Character* MakeNpc() {
  auto* npc = new Character();
  npc->side = -1;
  npc->baseMaxStamina = 20;
  npc->baseMaxMagic = 20;
  npc->RecomputeValues();
  npc->stamina = 10;
  npc->magic = 10;
  npc->attacksLeft = 1;
  npc->stepsLeft = 6;
  return npc;
}

// The item spell of a non-player character is cast at once, not queued: it
// needs an attack left and the magic, spends the attack and five steps; the
// charge goes whether the cast happens or not.
TEST_F(RulesTest, AnNpcsItemSpellIsCastAtOnce) {
  const struct {
    int32_t attacks;
    int16_t magic, cost;
    bool cast;
  } rows[] = {{1, 10, 4, true}, {0, 10, 4, false}, {1, 3, 4, false}, {1, 4, 4, true}};
  for (const auto& row : rows) {
    ClearAllRecordLists();
    kqtest::AddSpell("Glow", SelfSpell(row.cost, false));
    Character* npc = MakeNpc();
    npc->attacksLeft = row.attacks;
    npc->magic = row.magic;
    Item* helm = npc->AddItemCopy(kqtest::AddItem("Helm", Casting(2, 0, 2)));
    kqtest::gRuleLog.clear();
    npc->Equip(helm);
    const auto what = testing::Message() << row.attacks << " attacks, magic " << row.magic << ", cost " << row.cost;
    EXPECT_FALSE(HasQueuedSpells()) << what;
    EXPECT_EQ(helm->charges, 1) << what;
    EXPECT_EQ(npc->worn[2], helm) << what;
    EXPECT_EQ(npc->GetSpellEffects().size(), row.cast ? 1u : 0u) << what;
    EXPECT_EQ(npc->magic, row.cast ? row.magic - row.cost : row.magic) << what;
    EXPECT_EQ(npc->attacksLeft, row.cast ? 0 : row.attacks) << what;
    EXPECT_EQ(npc->stepsLeft, row.cast ? 1 : 6) << what;
    // A character's own cast runs no cast event; nothing says "no magic".
    EXPECT_EQ(std::count(kqtest::gRuleLog.begin(), kqtest::gRuleLog.end(), "cast"), 0) << what;
    EXPECT_EQ(std::count(kqtest::gRuleLog.begin(), kqtest::gRuleLog.end(), "no magic"), 0) << what;
    delete npc;
  }
}

// What the cast's event does to the operation that cast it.
Character* gCaster = nullptr;
Item* gCastItem = nullptr;
enum class CastEvent { kDeletesTheCaster, kTakesTheItem };
CastEvent gCastEvent = CastEvent::kDeletesTheCaster;

void CastEventHandler(const EventAction&) {
  if (gCaster == nullptr || gCaster->IsRetired()) return;
  if (gCastEvent == CastEvent::kDeletesTheCaster) {
    Retire(gCaster);
  } else if (gCaster->Carries(gCastItem)) {
    RetireItem(gCaster->DropItem(gCastItem, true));
  }
}

// After the cast the operation goes on only while the caster lives and the
// item is still carried: a deleted caster is touched no more (its slots and
// values stay, no later trigger runs), a taken item is not worn, used or
// dropped again.
TEST_F(RulesTest, TheCastsEventsCanEndTheOperation) {
  enum Operation { kEquip, kUnequip, kDrop, kUse };
  const struct {
    Operation operation;
    CastEvent event;
    bool worn;
    int16_t stamina;
    std::vector<std::string> log;
  } rows[] = {
      {kEquip, CastEvent::kDeletesTheCaster, false, 10, {}},
      {kEquip, CastEvent::kTakesTheItem, false, 10, {}},
      {kUnequip, CastEvent::kDeletesTheCaster, true, 10, {}},
      {kUnequip, CastEvent::kTakesTheItem, false, 10, {"off"}},
      {kDrop, CastEvent::kDeletesTheCaster, true, 10, {"drop"}},
      {kDrop, CastEvent::kTakesTheItem, false, 10, {"drop", "off"}},
      {kUse, CastEvent::kDeletesTheCaster, false, 10, {"use"}},
      {kUse, CastEvent::kTakesTheItem, false, 10, {"use"}},
  };
  const ScopedActionHandler engine(GetActionTypeIndex("Eng"), CastEventHandler);
  for (const auto& row : rows) {
    ClearAllRecordLists();
    kqtest::AddSpell("Glow", SelfSpell(1, true));
    Character* npc = MakeNpc();
    const int16_t position = row.operation == kUnequip ? 1 : (row.operation == kDrop ? 2 : 0);
    Item* item = npc->AddItemCopy(kqtest::AddItem("Thing", Casting(row.operation == kUse ? 7 : 2, position, 0)));
    if (row.operation == kUnequip || row.operation == kDrop) {
      // Worn first, without the cast (no attack left for it).
      npc->attacksLeft = 0;
      npc->Equip(item);
      npc->attacksLeft = 1;
      ASSERT_EQ(npc->worn[2], item);
    }
    gCaster = npc;
    gCastItem = item;
    gCastEvent = row.event;
    kqtest::gRuleLog.clear();
    switch (row.operation) {
      case kEquip:
        npc->Equip(item);
        break;
      case kUnequip:
        npc->Unequip(item);
        break;
      case kDrop:
        EXPECT_EQ(npc->DropItem(item, false), nullptr) << "the event had it, or its character went";
        break;
      case kUse:
        npc->UseItem(item);
        break;
    }
    const auto what = testing::Message() << "operation " << row.operation << ", event "
                                         << static_cast<int>(row.event);
    EXPECT_EQ(npc->attacksLeft, 0) << what << ": the spell was cast";
    EXPECT_EQ(npc->worn[2] == item, row.worn) << what;
    EXPECT_EQ(npc->stamina, row.stamina) << what << ": no potion bonus after the cast's event";
    EXPECT_EQ(kqtest::gRuleLog, row.log) << what;
    gCaster = nullptr;
    gCastItem = nullptr;
    if (!npc->IsRetired()) delete npc;
    DrainRetired();
  }
}

}  // namespace
