// The scenario's records load behind the progress dialog.
#include "core/app/game_state.h"
#include "core/app/message_pump.h"
#include "core/app/scenario_files.h"
#include "presentation/dialogs/dialog_stack.h"
#include "presentation/dialogs/progress_dialog.h"
#include "presentation/dialogs/simple_controls.h"
#include "tests/dialogs/dialog_env.h"

namespace dialogtest {
namespace {

// Tallies the frames pumped while the scenario's records are read, with the bar's value in each.
// NotePoll is installed as the message source's poll, so a poll counts as a frame, with or without
// a bar. The test reads the records once with the bar shown and once hidden, then compares the
// tallies, which SetUp clears because they are globals.
int32_t gFramesWithBar = 0;
int32_t gFramesWithout = 0;
std::vector<float> gValues;
bool NotePoll(host::Event&) {
  if (ProgressDialog* bar = GetProgressDialog()) {
    ++gFramesWithBar;
    gValues.push_back(bar->GetValue());
  } else {
    ++gFramesWithout;
  }
  return false;
}

class LoadingProgressTest : public DialogEnv {
 protected:
  void SetUp() override {
    DialogEnv::SetUp();
    SetMessageSource(MessageSource{NotePoll, [](host::Event&, int32_t) { return false; }, [](int32_t) {}});
    gGameState |= kGameRunning;
    gFramesWithBar = gFramesWithout = 0;
    gValues.clear();
  }
  void TearDown() override {
    gGameState = 0;
    ResetMessageSource();
    DialogEnv::TearDown();
  }
};

TEST_F(LoadingProgressTest, SevenKindsAreSevenStepsOfTheBar) {
  // The bar's area is 281 wide and its value runs to 280, which 7 divides exactly; fractional
  // steps could fail the exact float comparison below.
  UseLayout(15, kqtest::LayoutSpec{"bar 320 70", {{"bar", 16, 10, 281, 14}, {"title", 38, 10, 300, 24}}});
  ReadScenarioFiles(LoadProgress::kShown);
  // The phase's frame, then one per kind: 280 / 7 = 40 pixels a step.
  EXPECT_EQ(gFramesWithBar, 8);
  EXPECT_EQ(gValues, (std::vector<float>{0, 40, 80, 120, 160, 200, 240, 280}));
  EXPECT_EQ(GetProgressDialog(), nullptr);
  EXPECT_TRUE(gDialogStack.empty());
  // The tallies are not cleared between the two loads, so a sum still at 8 means the second one
  // added no frame.
  ReadScenarioFiles(LoadProgress::kHidden);
  EXPECT_EQ(gFramesWithBar + gFramesWithout, 8) << "a plugin's records load without frames";
}

}  // namespace
}  // namespace dialogtest
