// The harness drives a modal dialog through the real host: typed text, a
// click on a control and a key held over two frames.
#include <gtest/gtest.h>

#include "core/script/global_variables.h"
#include "host/host_test_hooks.h"
#include "presentation/dialogs/dialog_stack.h"
#include "presentation/dialogs/small_dialogs.h"
#include "tests/fixtures/engine_harness.h"
#include "tests/fixtures/scenario_builder.h"

namespace {

using kqtest::EngineHarness;

constexpr int32_t kReturnKeycode = 13;

void WriteQuestionScenario(EngineHarness& harness) {
  kqtest::HarnessScenario scenario;
  scenario.config.layouts[22] =
      kqtest::LayoutSpec{"ask", {{"prompt", 10, 10, 280, 20}, {"answer", 40, 10, 200, 20}, {"ok", 80, 200, 60, 24}}};
  scenario.folders.push_back(
      kqtest::FolderSpec{"pictures", {kqtest::MemberSpec{"ask.bmp", kqtest::BuildDialogPicture(300, 120, {190, 190, 200}, {40, 40, 60})}}});
  harness.WriteScenario(scenario);
}

TEST(ModalScript, TypedTextAndAClickOnTheButtonAnswerAQuestion) {
  EngineHarness harness;
  WriteQuestionScenario(harness);
  ASSERT_EQ(harness.Start(), 0);
  harness.RunFrames(2);
  const int32_t at = harness.FramesRun();
  bool answered = false;
  harness.AtFrame(at, [&] {
    harness.AtFrame(at + 2, [&] { host::test::PushText(harness.Window(), "Ada"); });
    harness.AtFrame(at + 6, [&] { harness.ClickControl(2); });
    RunModalDialog(new TextInputDialog("", "Your name?", 10));
    answered = true;
  });
  harness.RunFrames(1);
  EXPECT_TRUE(answered);
  EXPECT_TRUE(gDialogStack.empty());
  EXPECT_EQ(GetGlobalEntryText(), "Ada");
  EXPECT_GE(harness.ModalFramesRun(), 6);
  EXPECT_EQ(harness.Finish(), 0);
}

TEST(ModalScript, ReturnHeldOverTwoFramesOnTheFocusedButtonClosesIt) {
  EngineHarness harness;
  WriteQuestionScenario(harness);
  ASSERT_EQ(harness.Start(), 0);
  harness.RunFrames(1);
  const int32_t at = harness.FramesRun();
  harness.AtFrame(at, [&] {
    harness.AtFrame(at + 1, [&] { host::test::PushText(harness.Window(), "Bo"); });
    harness.AtFrame(at + 5, [&] { harness.HoldKey(kReturnKeycode); });
    RunModalDialog(new TextInputDialog("", "Your name?", 10));
  });
  harness.RunFrames(1);
  EXPECT_TRUE(gDialogStack.empty());
  EXPECT_EQ(GetGlobalEntryText(), "Bo");
  // The key's release comes in the main loop's frames.
  harness.RunFrames(3);
  EXPECT_TRUE(harness.LoopRunning());
  EXPECT_EQ(harness.Finish(), 0);
}

}  // namespace
