// The Help menu's About command through the real start-up, menus and frames.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>

#include "presentation/dialogs/dialog.h"
#include "presentation/dialogs/dialog_stack.h"
#include "presentation/dialogs/small_dialogs.h"
#include "presentation/graphics/pixel_buffer.h"
#include "tests/fixtures/engine_harness.h"
#include "tests/fixtures/golden_frames.h"
#include "tests/fixtures/sample_walkthrough.h"

namespace {

using kqtest::EngineHarness;

// Takes a copy of its own, because later frames draw into the same back buffer. Whole rows of
// rowBytes are copied, so any padding is compared as well.
screentest::Frame Copy(const PixelBuffer* b) {
  screentest::Frame f{b->width, b->height, {}};
  f.bgr.assign(b->pixels, b->pixels + size_t(b->rowBytes) * size_t(b->height));
  return f;
}

constexpr int32_t kReturnKeycode = 13;

TEST(AboutMenu, HelpAboutShowsTheAboutPictureAndReturnBringsBackTheFrameBefore) {
  EngineHarness harness;
  harness.WriteSample();
  ASSERT_EQ(harness.Start(), 0);
  harness.RunFrames(3);
  const screentest::Frame before = Copy(harness.BackBuffer());
  harness.ChooseMenuItem(kqtest::walkthrough::kHelpMenu, kqtest::walkthrough::kAboutMenuItem);
  bool shown = false;
  // The callback is set before RunFrames because the modal dialog runs its frames inside that
  // call; the test body gets control back only after the dialog has closed.
  harness.AtFrame(harness.FramesRun() + 4, [&] {
    Dialog* top = harness.TopDialog();
    // A failed ASSERT leaves only this lambda, so shown stays false and the check after the run
    // fails too.
    ASSERT_NE(dynamic_cast<AboutDialog*>(top), nullptr);
    EXPECT_EQ(top->GetRect(), (IntRect{160, 140, 320, 200}));
    EXPECT_EQ(screentest::CompareWithGolden(Copy(harness.BackBuffer()), "dialogs_sample_about.png"), "");
    shown = true;
    harness.HoldKey(kReturnKeycode);
  });
  harness.RunFrames(6);
  EXPECT_TRUE(shown);
  EXPECT_GT(harness.ModalFramesRun(), 3);
  EXPECT_TRUE(gDialogStack.empty());
  EXPECT_TRUE(harness.LoopRunning());
  // These frames run without the dialog, so the copy taken next has to match the one from before
  // it opened.
  harness.RunFrames(2);
  const screentest::Frame after = Copy(harness.BackBuffer());
  EXPECT_EQ(after.bgr, before.bgr);
  EXPECT_EQ(harness.Finish(), 0);
}

// Nothing closes the dialog here, so the harness itself reports a failure once the limit is
// reached. That failure is the expected result and is caught in an array instead of failing the
// test.
TEST(AboutMenu, AModalDialogLeftWithoutScriptIsClosedAfter300Frames) {
  EngineHarness harness;
  harness.WriteSample();
  ASSERT_EQ(harness.Start(), 0);
  harness.RunFrames(2);
  harness.ChooseMenuItem(kqtest::walkthrough::kHelpMenu, kqtest::walkthrough::kAboutMenuItem);
  ::testing::TestPartResultArray results;
  {
    ::testing::ScopedFakeTestPartResultReporter reporter(&results);
    harness.RunFrames(3);
  }
  // The checks stand outside the reporter's scope; inside it their own failures would land in the
  // array and go unnoticed.
  ASSERT_EQ(results.size(), 1);
  EXPECT_NE(std::string(results.GetTestPartResult(0).message()).find("300 frames"), std::string::npos);
  EXPECT_GE(harness.ModalFramesRun(), 300);
  // The close request ends the modal loop and then the game.
  EXPECT_TRUE(gDialogStack.empty());
  EXPECT_FALSE(harness.LoopRunning());
  harness.Finish();
}

}  // namespace
