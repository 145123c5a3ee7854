#pragma once
// The rules' character fixture (over the shared rule state and records) and
// a replay of the engine's random generator.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "core/records/record_lists.h"
#include "core/rules/character.h"
#include "tests/fixtures/record_builder.h"
#include "tests/fixtures/rule_records.h"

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

class RulesTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A player in a game in progress, with plain base values and no protection.
  Character& MakePlayer() { return MakePlainPlayer(RolledProtections::kCleared); }

 private:
  RuleState state_;
};

}  // namespace kqtest
