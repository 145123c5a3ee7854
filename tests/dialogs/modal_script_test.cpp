// The harness drives a modal dialog through the real host: typed text, a
// click on a control and a key held over two frames.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <vector>

#include "core/app/input_state.h"
#include "core/script/global_variables.h"
#include "host/host_test_hooks.h"
#include "presentation/dialogs/dialog_stack.h"
#include "presentation/dialogs/small_dialogs.h"
#include "tests/fixtures/engine_harness.h"
#include "tests/fixtures/scenario_builder.h"
#include "tests/fixtures/virtual_clock.h"

namespace {

using kqtest::EngineHarness;

constexpr int32_t kReturnKeycode = 13;
// A sixtieth of a second, as whole milliseconds waited.
constexpr int64_t kModalWaitMicroseconds = 16000;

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

// The map reads the keys of its own frames: an arrow key that went down
// before a modal dialog and was let go inside it is up after it; one held
// throughout is still held when the dialog has closed, with no reread of the
// keyboard to bring it back.
TEST(ModalScript, AnArrowKeyHeldIntoAModalDialogIsHeldAfterItOnlyWhileHeld) {
  struct Row {
    const char* name;
    bool letGoInside;
  };
  for (const Row& row : {Row{"let go inside the dialog", true}, Row{"held throughout", false}}) {
    SCOPED_TRACE(row.name);
    EngineHarness harness;
    WriteQuestionScenario(harness);
    ASSERT_EQ(harness.Start(), 0);
    const int32_t right = host::test::ArrowKeycode(host::test::ArrowKey::kRight);
    harness.PushKey(right, true);
    harness.RunFrames(2);
    ASSERT_NE(IsKeyDown(kKeyRight), 0);
    const int32_t at = harness.FramesRun();
    harness.AtFrame(at, [&] {
      if (row.letGoInside) harness.AtFrame(at + 1, [&] { harness.PushKey(right, false); });
      harness.AtFrame(at + 2, [&] { host::test::PushText(harness.Window(), "Bo"); });
      harness.AtFrame(at + 5, [&] { harness.HoldKey(kReturnKeycode); });
      RunModalDialog(new TextInputDialog("", "Your name?", 10));
    });
    harness.RunFrames(3);
    EXPECT_TRUE(gDialogStack.empty());
    EXPECT_EQ(IsKeyDown(kKeyRight) != 0, !row.letGoInside);
    EXPECT_FALSE(WasKeyPressed(kKeyRight)) << "the press came before the dialog";
    if (!row.letGoInside) harness.PushKey(right, false);
    harness.RunFrames(2);
    EXPECT_EQ(IsKeyDown(kKeyRight), 0);
    EXPECT_EQ(harness.Finish(), 0);
  }
}

// Two runs of the engine in one process, each on a virtual clock that starts
// at the same moment: the first run's modal frames leave nothing behind, so
// the second paces its first modal frame as the first run did, a sixtieth of
// a second.
TEST(ModalScript, ASecondRunInOneProcessPacesItsFirstModalFrameAfresh) {
  std::vector<int64_t> spans;
  for (int32_t run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    kqtest::VirtualClock clock;
    EngineHarness harness;
    WriteQuestionScenario(harness);
    ASSERT_EQ(harness.Start(), 0);
    SetModalPacing(ModalPacing::kSixtiethSecond);
    harness.RunFrames(1);
    const int32_t at = harness.FramesRun();
    int64_t first = 0;
    int64_t second = 0;
    harness.AtFrame(at, [&] {
      // The dialog's first two frames.
      harness.AtFrame(at + 1, [&] { first = kqtest::VirtualClock::Now(); });
      harness.AtFrame(at + 2, [&] { second = kqtest::VirtualClock::Now(); });
      harness.AtFrame(at + 3, [&] { host::test::PushText(harness.Window(), "Bo"); });
      harness.AtFrame(at + 6, [&] { harness.HoldKey(kReturnKeycode); });
      RunModalDialog(new TextInputDialog("", "Your name?", 10));
    });
    harness.RunFrames(3);
    EXPECT_TRUE(gDialogStack.empty());
    spans.push_back(second - first);
    EXPECT_EQ(harness.Finish(), 0);
  }
  ASSERT_EQ(spans.size(), 2u);
  EXPECT_GE(spans[0], kModalWaitMicroseconds);
  EXPECT_EQ(spans[1], spans[0]);
}

}  // namespace

// A watcher is one callable for all its frames: a count kept in it reaches
// its tenth frame and answers there, and the one that stops itself lives on
// until its call returns.
TEST(ModalScript, AWatcherKeepsItsOwnStateAcrossFrames) {
  EngineHarness harness;
  WriteQuestionScenario(harness);
  ASSERT_EQ(harness.Start(), 0);
  harness.RunFrames(1);
  int32_t answeredAt = -1;
  int32_t watch = -1;
  watch = harness.Watch([&harness, &answeredAt, &watch, frames = 0]() mutable {
    if (harness.TopDialog() == nullptr || ++frames != 10) return;
    answeredAt = frames;
    harness.StopWatching(watch);
    harness.PushText("Cy");
    harness.AtFrame(harness.FramesRun() + 2, [&harness] { harness.HoldKey(kReturnKeycode); });
  });
  harness.AtFrame(harness.FramesRun(), [] { RunModalDialog(new TextInputDialog("", "Your name?", 10)); });
  harness.RunFrames(4);
  EXPECT_EQ(answeredAt, 10);
  EXPECT_TRUE(gDialogStack.empty());
  EXPECT_EQ(GetGlobalEntryText(), "Cy");
  EXPECT_EQ(harness.Finish(), 0);
}

// A watcher that only looks is no scripted step: a dialog left waiting under
// it fails the test after 300 frames instead of hanging it.
TEST(ModalScript, ADialogWaitingUnderAWatcherThatOnlyLooksFails) {
  EngineHarness harness;
  WriteQuestionScenario(harness);
  ASSERT_EQ(harness.Start(), 0);
  harness.RunFrames(1);
  int32_t looked = 0;
  const int32_t watch = harness.Watch([&looked] { ++looked; });
  harness.AtFrame(harness.FramesRun(), [] { RunModalDialog(new TextInputDialog("", "Your name?", 10)); });
  EXPECT_NONFATAL_FAILURE(harness.RunFrames(1), "without a scripted action");
  harness.StopWatching(watch);
  EXPECT_GE(looked, 300);
  EXPECT_TRUE(gDialogStack.empty());
}
