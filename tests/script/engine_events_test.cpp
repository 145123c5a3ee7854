// The engine's hook events over a real start-up: "StartGame" before the first
// frame, a Help item's event, and "QuitGame" when File > Exit quits.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/script/global_variables.h"
#include "tests/fixtures/engine_harness.h"
#include "tests/fixtures/sample_walkthrough.h"
#include "tests/fixtures/event_trace.h"

namespace kqtest {
namespace {

TEST(EngineEventsTest, StartGameHelpItemAndQuitGame) {
  HarnessScenario scenario;
  scenario.config.menus[0] = MenuListSpec{"", {{"About", "AboutEvent"}}};
  scenario.folders = {EventDefsFolder({
      {"StartGame", EventSpec({TraceStep("start"), CallAction("Inner")})},
      {"Inner", EventSpec({TraceStep("inner")})},
      {"AboutEvent", EventSpec({TraceStep("about")})},
      {"QuitGame", EventSpec({TraceStep("quit")})},
  })};
  ScopedTrace trace;
  EngineHarness harness;
  harness.WriteScenario(scenario);
  ASSERT_EQ(harness.Start(), 0);
  EXPECT_EQ(gTrace, (std::vector<std::string>{"start", "inner"}));
  EXPECT_EQ(harness.RunFrames(2), 2);
  harness.ChooseMenuItem(1, 0);  // Help: the scenario's item comes before About
  harness.RunFrames(2);
  EXPECT_EQ(gTrace, (std::vector<std::string>{"start", "inner", "about"}));
  harness.ChooseMenuItem(0, 0);  // File > Exit
  harness.RunFrames(10);
  EXPECT_FALSE(harness.LoopRunning());
  EXPECT_EQ(gTrace, (std::vector<std::string>{"start", "inner", "about", "quit"}));
  EXPECT_EQ(harness.Finish(), 0);
}


std::string GlobalValue(const char* name) {
  const GlobalVariable* variable = FindGlobalVariable(name);
  return variable != nullptr ? variable->value : "<undeclared>";
}

TEST(EngineEventsTest, SampleCountsVisitsAndSaysGoodbye) {
  EngineHarness harness;
  harness.WriteSample();
  ASSERT_EQ(harness.Start(), 0);
  EXPECT_EQ(GlobalValue("visits"), "1");  // before the first frame
  EXPECT_EQ(harness.RunFrames(3), 3);
  // Help > About the sample tells the story; Return closes it.
  harness.ChooseMenuItem(kqtest::walkthrough::kHelpMenu, kqtest::walkthrough::kAboutSampleMenuItem);
  harness.AtFrame(harness.FramesRun() + 3, [&] { harness.HoldKey(13, 3); });
  harness.RunFrames(10);
  EXPECT_EQ(GlobalValue("visits"), "2");
  EXPECT_EQ(GlobalValue("farewell"), "");
  harness.ChooseMenuItem(kqtest::walkthrough::kFileMenu, kqtest::walkthrough::kExitMenuItem);
  harness.RunFrames(10);
  EXPECT_FALSE(harness.LoopRunning());
  EXPECT_EQ(GlobalValue("farewell"), "said");
  EXPECT_EQ(harness.Finish(), 0);
}

}  // namespace
}  // namespace kqtest
