// The village's purse with each of its "remember taken" and "pick up" flags,
// walked into, saved and opened twice: remembered, it stays taken whatever
// its pick-up flag, and the gold it gave is had once; not remembered, it lies
// there again in every opened game, which holds the gold as saved.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/locations/location.h"
#include "core/rules/character.h"
#include "host/host_test_hooks.h"
#include "tests/fixtures/record_builder.h"
#include "tests/fixtures/sample_walkthrough.h"
#include "tests/fixtures/virtual_clock.h"
#include "tests/saves/changed_sample.h"
#include "tests/saves/sample_saves_support.h"
#include "world/map.h"

namespace kqtest {
namespace {

namespace wt = walkthrough;

bool PurseLies() {
  const std::vector<std::string> names = MapItemNames();
  return std::find(names.begin(), names.end(), wt::kGoldItem) != names.end();
}

ItemSpec Purse(uint8_t remember, uint8_t pickUp) {
  ItemSpec gold;
  gold.type = 1000;  // money: its price is the amount
  gold.price = wt::kGoldFound;
  gold.mapPicture = "gold";
  gold.description = "A small purse";
  gold.pickUp = pickUp;
  gold.freesCell = 1;
  gold.rememberTaken = remember;
  gold.triggers.assign(2, EmptyTrigger());
  return gold;
}

// Taps the right arrow (held two frames) and lets each step end.
bool TapRightUntil(EngineHarness& harness, const std::function<bool()>& done) {
  for (int32_t tap = 0; tap < 12; ++tap) {
    if (done()) return true;
    harness.HoldKey(host::test::ArrowKeycode(host::test::ArrowKey::kRight));
    harness.RunFrames(12);
  }
  return done();
}

TEST(RememberedMoney, ARememberedPurseStaysTakenWhateverItsPickUpFlag) {
  for (const uint8_t remember : {1, 0}) {
    for (const uint8_t pickUp : {1, 0}) {
      SCOPED_TRACE(testing::Message() << "remember taken " << int{remember} << ", pick up " << int{pickUp});
      VirtualClock clock;
      EngineHarness harness;
      SampleChanges changes;
      changes.items = {{wt::kGoldItem, Purse(remember, pickUp)}};
      ASSERT_NO_FATAL_FAILURE(StartChangedSample(harness, changes));
      const int32_t gold = gPlayer->gold;
      PlaceParty(harness, wt::Cell{wt::kGoldCell.x - 1, wt::kPathRow});
      ASSERT_TRUE(TapRightUntil(harness, [] { return !PurseLies(); }));
      EXPECT_EQ(gPlayer->gold, gold + wt::kGoldFound);
      const std::string save = SampleSavesFolder(harness) + "/purse.qeb";
      ASSERT_TRUE(SaveByTheKey(harness, save));

      for (int32_t open = 1; open <= 2; ++open) {
        SCOPED_TRACE(testing::Message() << "open " << open);
        harness.SetChooserAnswers({save});
        harness.HoldKey(wt::kOpenKey);
        harness.RunFrames(8);
        ASSERT_NE(GetCurrentLocation(), nullptr);
        ASSERT_EQ(GetCurrentLocation()->GetName(), wt::kVillageLocation);
        EXPECT_EQ(PurseLies(), remember == 0);
        EXPECT_EQ(gPlayer->gold, gold + wt::kGoldFound);
        // Walked over again: a purse that lies there pays, one taken does not.
        PlaceParty(harness, wt::Cell{wt::kGoldCell.x - 1, wt::kPathRow});
        TapRightUntil(harness, [] { return gPlayer->tileX >= wt::kGoldCell.x; });
        EXPECT_FALSE(PurseLies());
        EXPECT_EQ(gPlayer->gold, gold + wt::kGoldFound * (remember == 0 ? 2 : 1));
      }
      EXPECT_EQ(harness.Finish(), 0);
    }
  }
}

}  // namespace
}  // namespace kqtest
