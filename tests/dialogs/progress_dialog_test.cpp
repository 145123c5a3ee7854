// The loading bar: phases, steps, frames and painted pixels.
#include <memory>

#include "core/app/frame_clock.h"
#include "core/app/game_state.h"
#include "core/app/input_state.h"
#include "core/app/message_pump.h"
#include "core/app/main_loop.h"
#include "presentation/dialogs/progress_dialog.h"
#include "presentation/dialogs/simple_controls.h"
#include "tests/dialogs/dialog_env.h"

namespace dialogtest {
namespace {

using kqtest::LayoutSpec;

// Stands in for a frame counter: the source below reports no event, so a frame polls once and then
// moves on.
int32_t gPolls = 0;
bool CountPoll(host::Event&) {
  ++gPolls;
  return false;
}

class ProgressDialogTest : public DialogEnv {
 protected:
  void SetUp() override {
    DialogEnv::SetUp();
    // The other two callbacks do nothing either, so no real input reaches a dialog and the poll
    // count depends on its frames alone.
    SetMessageSource(MessageSource{CountPoll, [](host::Event&, int32_t) { return false; }, [](int32_t) {}});
    // Without this bit a frame reports the game as closing, and AdvanceStep would return -1
    // instead of 0.
    gGameState |= kGameRunning;
    gPolls = 0;
  }
  void TearDown() override {
    gGameState = 0;
    ResetMessageSource();
    DialogEnv::TearDown();
  }
  // Each control is given as name, top, left, width, height. The bar comes first and the title
  // second, which is why the title is control 1.
  void UseBar(int16_t width) { UseLayout(15, LayoutSpec{"bar 300 60", {{"bar", 10, 10, width, 12}, {"title", 30, 10, 200, 20}}}); }
  // The painted columns of the bar's first row, as [first, last] runs.
  static std::vector<std::pair<int32_t, int32_t>> Painted(const PixelBuffer& bar) {
    std::vector<std::pair<int32_t, int32_t>> runs;
    for (int32_t x = 0; x < bar.width; ++x) {
      // The index has no row offset, so row 0 alone is read. The first of a pixel's three bytes
      // tells bar colour from background.
      if (bar.pixels[x * 3] != 104) continue;
      // A column next to the last run extends it, and a gap starts a new one: painted columns 0,
      // 1, 2 and 5 give {0,2} and {5,5}.
      if (!runs.empty() && runs.back().second == x - 1) {
        runs.back().second = x;
      } else {
        runs.push_back({x, x});
      }
    }
    return runs;
  }
};

// The increment is the bar end divided by the steps: 200 / 100 = 2. The segment is one pixel wider
// than the increment, but no wider than the bar end, so 20 gives 21 while 200 stays 200.
TEST_F(ProgressDialogTest, PhasesSetTheIncrementTheSegmentAndTheFrames) {
  struct Row {
    int16_t width;
    int32_t steps;
    float increment;
    int32_t segment;
    int32_t framesOverTenSteps;  // besides the phase's own frame
  };
  const Row rows[] = {
      {201, 100, 2.0f, 3, 5},   // below 3 pixels a step: every other step
      {201, 10, 20.0f, 21, 10},
      {201, 1, 200.0f, 200, 1},  // the value stops changing after the first step
      // The full bar's value differs from the last drawn value (0) once.
      {201, 0, 0.0f, 200, 1},
      {201, -4, 0.0f, 200, 1},   // as 0 steps
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.width << " / " << row.steps);
    UseBar(row.width);
    ProgressDialog dialog;
    // Cleared after construction, so that the count starts with the phase itself.
    gPolls = 0;
    dialog.BeginPhase("Loading", row.steps);
    EXPECT_EQ(gPolls, 1);
    EXPECT_EQ(dialog.GetBarEnd(), row.width - 1);
    EXPECT_FLOAT_EQ(dialog.GetIncrement(), row.increment);
    EXPECT_EQ(dialog.GetSegmentWidth(), row.segment);
    // 100 and 10 steps both give ten calls, 1 gives one call, and 0 or -4 gives ten.
    for (int32_t i = 0; i < std::min(row.steps < 1 ? 10 : row.steps, 10); ++i) dialog.AdvanceStep();
    EXPECT_EQ(gPolls - 1, row.framesOverTenSteps);
    dialog.Close();
  }
}

TEST_F(ProgressDialogTest, TheHundredthOfAHundredStepsPaintsTheBarsLastPixels) {
  UseBar(201);
  ProgressDialog dialog;
  dialog.BeginPhase("Records", 100);
  for (int32_t i = 0; i < 99; ++i) dialog.AdvanceStep();
  ASSERT_NE(dialog.GetBar(), nullptr);
  // 99 steps of 2 pixels reach 198, so column 197 is the last one painted. The hundredth step adds
  // columns 198 and 199; column 200 of the 201 stays empty.
  EXPECT_EQ(Painted(*dialog.GetBar()), (std::vector<std::pair<int32_t, int32_t>>{{0, 197}}));
  dialog.AdvanceStep();
  EXPECT_EQ(Painted(*dialog.GetBar()), (std::vector<std::pair<int32_t, int32_t>>{{0, 199}}));
  // The title went to the label.
  EXPECT_EQ(dynamic_cast<TextLabel*>(dialog.GetControl(1))->GetText(), "Records");
  // A new phase empties the bar; 0 steps shows it full up to the bar's end less one.
  dialog.BeginPhase("All", 0);
  EXPECT_EQ(Painted(*dialog.GetBar()), (std::vector<std::pair<int32_t, int32_t>>{{0, 199}}));
  // Uses up the one frame a full bar still owes, so the two steps that follow must run none.
  dialog.AdvanceStep();
  gPolls = 0;
  EXPECT_EQ(dialog.AdvanceStep(), 0);
  EXPECT_EQ(dialog.AdvanceStep(), 0);
  EXPECT_EQ(gPolls, 0);
  dialog.BeginPhase("One", 1);
  dialog.AdvanceStep();
  EXPECT_EQ(Painted(*dialog.GetBar()), (std::vector<std::pair<int32_t, int32_t>>{{0, 199}}));
}

// The bar end is the width less one, so widths 0 and 1 leave nothing to fill and GetBar gives
// null. Width 2 has a bar end of 1, and column 0 is painted.
TEST_F(ProgressDialogTest, BarsUnderTwoPixelsArePaintedNever) {
  for (int16_t width : {0, 1}) {
    UseBar(width);
    ProgressDialog dialog;
    EXPECT_EQ(dialog.GetBar(), nullptr);
    gPolls = 0;
    dialog.BeginPhase("Narrow", 10);
    EXPECT_EQ(gPolls, 1);  // the phase still runs its frame
    EXPECT_EQ(dialog.AdvanceStep(), 0);
  }
  UseBar(2);
  ProgressDialog two;
  two.BeginPhase("Two", 3);
  for (int32_t i = 0; i < 3; ++i) two.AdvanceStep();
  EXPECT_EQ(Painted(*two.GetBar()), (std::vector<std::pair<int32_t, int32_t>>{{0, 0}}));
}

TEST_F(ProgressDialogTest, AStepReturnsTheFramesResultSoAReaderStopsOnAClose) {
  UseBar(201);
  ProgressDialog dialog;
  dialog.BeginPhase("Map", 10);
  EXPECT_EQ(dialog.AdvanceStep(), 0);
  gGameState &= ~static_cast<uint32_t>(kGameRunning);
  // With 10 steps every advance runs a frame, so the cleared bit shows up in the very next result.
  EXPECT_EQ(dialog.AdvanceStep(), -1);
}

TEST_F(ProgressDialogTest, TheSetDialogIsClearedOnlyByItself) {
  UseBar(201);
  // With no dialog set, a step is harmless and returns 0, so loading code can call it without
  // checking.
  EXPECT_EQ(StepProgress(), 0);
  auto first = std::make_unique<ProgressDialog>();
  auto second = std::make_unique<ProgressDialog>();
  SetProgressDialog(first.get());
  first->BeginPhase("x", 10);
  StepProgress();
  EXPECT_FLOAT_EQ(first->GetValue(), 20.0f);
  // Destroying a dialog that is not the set one must leave the pointer alone; destroying the set
  // one must null it, or StepProgress would use a dead object.
  second.reset();
  EXPECT_EQ(GetProgressDialog(), first.get());
  first.reset();
  EXPECT_EQ(GetProgressDialog(), nullptr);
}

TEST_F(ProgressDialogTest, EscapeDoesNotCloseIt) {
  UseBar(201);
  ProgressDialog dialog;
  StepOnce(dialog);
  Hold(kKeyEscape, true);
  StepOnce(dialog);
  Hold(kKeyEscape, false);
  EXPECT_TRUE(dialog.IsRunning());
}

}  // namespace
}  // namespace dialogtest
