// The sample scenario starts with every record kind and its plugin loaded,
// and shuts down with every registry empty (LSan).
#include <gtest/gtest.h>

#include "core/app/plugins.h"
#include "core/locations/location.h"
#include "core/records/record_lists.h"
#include "core/records/spell.h"
#include "tests/fixtures/engine_harness.h"

namespace {

// The counts are read after Start but before a frame runs, so they show what loading alone
// produced.
TEST(SampleLoading, EveryKindAndThePluginBeforeTheGameRuns) {
  kqtest::EngineHarness harness;
  harness.WriteSample();
  ASSERT_EQ(harness.Start(), 0);
  EXPECT_EQ(gSpellList.Count(), 6u);
  EXPECT_EQ(gRaceList.Count(), 2u);
  EXPECT_EQ(gClassList.Count(), 2u);
  EXPECT_EQ(gSkillTableList.Count(), 2u);
  EXPECT_EQ(gItemList.Count(), 12u);
  EXPECT_EQ(gLocationList.Count(), 8u);
  EXPECT_EQ(gNpcDefinitionList.Count(), 5u);
  EXPECT_EQ(gActivePluginNames, std::vector<std::string>{"Sample Extras"});
  // A fatal check, since the next line dereferences the result and a null would crash the test.
  ASSERT_NE(FindSpellByName("fire"), nullptr);
  EXPECT_TRUE(FindSpellByName("fire")->IsFromPlugin());
  ASSERT_NE(FindLocationByName("square"), nullptr);
  EXPECT_EQ(FindLocationByName("square")->GetPluginLinks(), std::vector<std::string>{"GreetExtras"});
  EXPECT_EQ(harness.RunFrames(3), 3);
  EXPECT_EQ(harness.Finish(), 0);
  // The harness is still alive here, so it was Finish that emptied the lists, not its destructor.
  // The counts are unsigned and can't cancel out, so a zero sum means each list is empty.
  EXPECT_EQ(gSpellList.Count() + gRaceList.Count() + gClassList.Count() + gSkillTableList.Count() +
                gItemList.Count() + gLocationList.Count() + gNpcDefinitionList.Count(),
            0u);
  EXPECT_TRUE(gActivePluginNames.empty());
}

}  // namespace
