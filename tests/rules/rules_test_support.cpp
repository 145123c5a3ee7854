/*
 * Searches seeds by replaying the random generator until the wanted draws come up, then seeds the
 * engine with the match; the fixture opens and closes the rule state around each test.
 */
#include "tests/rules/rules_test_support.h"

#include "core/data/text_utils.h"

namespace kqtest {

int32_t DrawReplay::InRange(int32_t low, int32_t high) {
  if (high <= low) return low;
  state_ = state_ * 214013u + 2531011u;
  const int64_t draw = (state_ >> 16) & 0x7FFF;
  // The span is computed in 64 bits so wide bounds cannot overflow. For 1 to 6, a draw of 7 gives
  // 1 + 7 % 6 = 2.
  return static_cast<int32_t>(low + draw % (int64_t{high} - low + 1));
}

uint32_t SeedWhere(const std::function<bool(DrawReplay&)>& predicate) {
  for (uint32_t seed = 1; seed < 50'000'000u; ++seed) {
    DrawReplay replay(seed);
    if (predicate(replay)) {
      SeedRandom(seed);
      return seed;
    }
  }
  // The engine's seed is left unchanged here.
  ADD_FAILURE() << "no seed gives the draws";
  return 0;
}

void SeedForDraws(const std::vector<NamedDraw>& draws) {
  SeedWhere([&draws](DrawReplay& replay) {
    for (const NamedDraw& draw : draws) {
      if (replay.InRange(draw.low, draw.high) != draw.value) return false;
    }
    return true;
  });
}

void RulesTest::SetUp() { state_.Begin(); }

void RulesTest::TearDown() { state_.End(); }

}  // namespace kqtest
