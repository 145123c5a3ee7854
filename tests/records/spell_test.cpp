// A spell runs copies of its four events and offers itself under its
// condition; its purpose says whether it attacks or supports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/records/spell.h"
#include "core/script/action_table.h"
#include "core/script/event_action.h"
#include "tests/fixtures/record_builder.h"
#include "tests/records/records_test_support.h"

namespace {

// The action table row that the events' "I" actions run through; Record stands in for its handler
// while a recorder is in scope.
constexpr int32_t kItemsRow = 8;
std::vector<std::string> gRan;
void Record(const EventAction& action) { gRan.push_back(action.GetParameter(0)); }

class SpellTest : public kqtest::RecordsTest {};

TEST_F(SpellTest, EventsBySlotAndPurpose) {
  kqtest::SpellSpec spec;
  spec.head[3] = 1;  // purpose: attack
  for (const char* name : {"cast", "applied", "no magic"}) {
    kqtest::EventSpec event;
    event.main = {{"", "I", {name, ""}}};
    spec.events.push_back(event);
  }
  auto stream = kqtest::RecordStream(kqtest::BuildSpellBytes(spec), "players/spells/Bolt");
  const Spell spell(*stream);
  const ScopedActionHandler recorder(kItemsRow, Record);
  gRan.clear();
  // Slots 0 to 2 log their names. Slot 3 was given no event, and 4 and -1 lie outside the four
  // slots, so these log nothing. Slot 1 logs "applied" both times, so a run doesn't use the event
  // up.
  for (const int32_t slot : {1, 0, 3, 4, -1, 2, 1}) spell.RunEvent(slot);
  EXPECT_EQ(gRan, (std::vector<std::string>{"applied", "cast", "no magic", "applied"}));
  EXPECT_TRUE(spell.ConditionHolds()) << "no condition";
  EXPECT_TRUE(spell.IsAttackSpell());
  EXPECT_FALSE(spell.IsSupportSpell());

  // Purpose 0 supports and 1 attacks, while 2 and -1 do neither, so the two checks aren't
  // opposites of each other.
  const struct {
    int16_t purpose;
    bool attack, support;
  } rows[] = {{0, false, true}, {1, true, false}, {2, false, false}, {-1, false, false}};
  for (const auto& row : rows) {
    kqtest::SpellSpec plain;
    plain.head[3] = row.purpose;
    auto plainStream = kqtest::RecordStream(kqtest::BuildSpellBytes(plain), "players/spells/S");
    const Spell s(*plainStream);
    EXPECT_EQ(s.IsAttackSpell(), row.attack) << row.purpose;
    EXPECT_EQ(s.IsSupportSpell(), row.support) << row.purpose;
  }
}

TEST_F(SpellTest, AnEffectFromASpellLastsItsDuration) {
  kqtest::SpellSpec spec;
  spec.head[2] = -3;  // duration
  auto stream = kqtest::RecordStream(kqtest::BuildSpellBytes(spec), "players/spells/Short");
  Spell spell(*stream);
  // The effect points at this very spell, not a copy, so the spell must outlive it. The duration
  // is taken over as stored: -3 stays -3 and isn't clamped to zero.
  const SpellEffect effect(&spell);
  EXPECT_EQ(effect.spell, &spell);
  EXPECT_EQ(effect.turnsLeft, -3);
  EXPECT_EQ(effect.GetName(), "");
}

}  // namespace
