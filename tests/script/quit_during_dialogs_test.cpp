// A quit ends every script: an event that loops through a dialog each pass
// runs as long as the player answers, and ends at its next action once the
// window is closed, whatever dialog the close came in.
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "core/script/action_table.h"
#include "core/script/event_action.h"
#include "tests/fixtures/engine_harness.h"
#include "tests/fixtures/event_trace.h"
#include "tests/script/dialog_scenario.h"

namespace kqtest {
namespace {

constexpr int32_t kReturnKey = 13;
// Dialogs the player answers before closing the window in the next one.
constexpr int32_t kAnswers = 3;
// Far more passes than the test makes: a loop that the close did not end
// fails here rather than spinning on.
constexpr int32_t kRunaway = 1000;

int32_t gPasses = 0;
void CountPass(const EventAction&) {
  if (++gPasses > kRunaway) {
    ADD_FAILURE() << "the loop ran on after the window closed";
    std::fflush(nullptr);
    _exit(1);
  }
}

enum class Answer { kReturn, kTypeThenReturn };

TEST(QuitDuringDialogs, AClosedWindowEndsALoopThroughEachKindOfDialog) {
  const ActionSpec always{"", "Conditional", {"", "0", "", "again", ""}};
  const struct {
    const char* what;
    std::vector<ActionSpec> main;
    std::vector<ActionSpec> branch;
    Answer answer;
  } rows[] = {
      // The question, a condition on the answer, the call to itself.
      {"question",
       {TraceStep("pass"), {"", "Ask", {"", "Say yes", "", "", "yes", "", ""}}, always},
       {CallAction("Loop", "again")},
       Answer::kTypeThenReturn},
      {"question answered by label",
       {TraceStep("pass"), {"", "Ask", {"", "Say yes", "", "", "yes", "again", "again"}}},
       {CallAction("Loop", "again")},
       Answer::kTypeThenReturn},
      // A dialog of text alone, then the call.
      {"dialog", {TraceStep("pass"), {"", "D", {"", "Again?", "", "", "", "", "", "", "", ""}}, CallAction("Loop")},
       {}, Answer::kReturn},
      // A dialog whose choice calls again.
      {"dialog choice",
       {TraceStep("pass"), {"", "D", {"", "Again?", "Go", "again", "", "", "", "", "", ""}}},
       {CallAction("Loop", "again")},
       Answer::kReturn},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    HarnessScenario scenario = DialogScenario("Loop");
    scenario.folders.push_back(EventDefsFolder({{"Loop", EventSpec(row.main, row.branch)}}));
    gPasses = 0;
    ScopedActionHandler count(kTraceRow, CountPass);
    EngineHarness harness;
    harness.WriteScenario(scenario);
    ASSERT_EQ(harness.Start(), 0);
    harness.RunFrames(2);
    // Each dialog of the loop is answered once it shows, a few frames in;
    // the window closes during the one after the last answer.
    int32_t handled = 0;
    for (int32_t frame = harness.FramesRun(); frame < harness.FramesRun() + 600; ++frame) {
      harness.AtFrame(frame, [&, frame] {
        if (harness.TopDialog() == nullptr || gPasses <= handled || frame % 4 != 0) return;
        handled = gPasses;
        if (handled > kAnswers) {
          harness.PushClose();
        } else if (row.answer == Answer::kTypeThenReturn) {
          harness.PushText("yes");
          harness.AtFrame(frame + 2, [&] { harness.HoldKey(kReturnKey, 2); });
        } else {
          harness.HoldKey(kReturnKey, 2);
        }
      });
    }
    harness.ChooseMenuItem(1, 0);  // Help: the scenario's item
    harness.RunFrames(100);
    EXPECT_FALSE(harness.LoopRunning());
    // The answered passes, and the one the close came in.
    EXPECT_EQ(gPasses, kAnswers + 1);
    EXPECT_EQ(GetActionNestingDepth(), 0);
    harness.Finish();
  }
}

}  // namespace
}  // namespace kqtest
