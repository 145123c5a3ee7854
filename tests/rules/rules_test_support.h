#pragma once
// Records made from field tables, a character fixture that leaves the
// player, the queue, the retire list and every registry empty, a replay of
// the engine's random generator, and a log that trigger events write into.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/records/item.h"
#include "core/records/record_lists.h"
#include "core/records/spell.h"
#include "core/rules/character.h"
#include "core/script/action_table.h"
#include "tests/fixtures/record_builder.h"

namespace kqtest {

// The engine's generator from a seed: each draw exactly as RandomInRange
// makes it (no draw when the bounds leave one value).
class DrawReplay {
 public:
  explicit DrawReplay(uint32_t seed) : state_(seed) {}
  int32_t InRange(int32_t low, int32_t high);

 private:
  uint32_t state_;
};

// One draw a row names: the bounds RandomInRange is given and the value it
// should give.
struct NamedDraw {
  int32_t low;
  int32_t high;
  int32_t value;
};
// The first seed from which the generator gives these draws in order; the
// engine is seeded with it. Fails the test when none is found.
void SeedForDraws(const std::vector<NamedDraw>& draws);
// The first seed whose replay satisfies the predicate, seeded.
uint32_t SeedWhere(const std::function<bool(DrawReplay&)>& predicate);

// Registered records, named as their files.
Item* AddItem(const std::string& name, const ItemSpec& spec);
Spell* AddSpell(const std::string& name, const SpellSpec& spec);
void AddClass(const std::string& name, const ClassSpec& spec);
void AddRace(const std::string& name, const RaceSpec& spec);
void AddSkillTable(const std::string& name, const SkillTableSpec& spec);

// Trigger events write here: the action "Launch U" with p0 appends p0.
extern std::vector<std::string> gRuleLog;
ActionSpec LogAction(const std::string& text);
// A trigger whose event logs the text; with a gate it also has a condition
// that holds while the global variable of that name (declared "yes" when
// new) is not "no".
TriggerSpec LogTrigger(const std::string& text, const std::string& gate = "");
// Declares (or sets) a global variable.
void SetGlobal(const std::string& name, const std::string& value);

class RulesTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A player in a game in progress, with plain base values.
  Character& MakePlayer();

 private:
  std::unique_ptr<ScopedActionHandler> logger_;
};

}  // namespace kqtest
