// Running events: nesting, "End", the abort rule, the nesting cap, and the
// state every run puts back.
#include <sys/resource.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/app/main_loop.h"
#include "core/script/action_table.h"
#include "core/data/data_files.h"
#include "core/script/event.h"
#include "core/script/global_variables.h"
#include "presentation/graphics/picture_pool.h"
#include "presentation/graphics/scene.h"
#include "tests/script/script_test_support.h"

namespace kqtest {
namespace {

constexpr int32_t kTeleportRow = 5;

// A teleport whose location could not be entered.
void FailedTeleport(const EventAction&) { gEventAbortRequested = 1; }

struct Seen {
  int32_t suspend;
  size_t pools;
  bool gamePool;
  const Event* event;
  int32_t branchCount;
  uint8_t running;
};
std::vector<Seen> gSeen;
void Observe(const EventAction& action) {
  gTrace.push_back(action.GetParameter(0));
  gSeen.push_back({gMainScene->suspendCount, gPicturePoolStack.size(), gCurrentPicturePool == gGamePicturePool,
                   gCurrentEvent, gCurrentBranchActionCount, gEventRunning});
}

class EventRunTest : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    gMainScene = &scene_;
    gGamePicturePool = CreatePicturePool(0);
    gSeen.clear();
  }
  void TearDown() override {
    EXPECT_EQ(scene_.suspendCount, 0);
    EXPECT_TRUE(gPicturePoolStack.empty());
    ExpectRunStateClear();
    DeletePicturePool(gGamePicturePool);
    gGamePicturePool = nullptr;
    gMainScene = nullptr;
    ScriptTest::TearDown();
  }
  Scene scene_;
};

TEST_F(EventRunTest, EndStopsOnlyItsOwnEvent) {
  MountEvents({{"Outer", {{TraceStep("a"), CallAction("Inner"), TraceStep("d")}}},
               {"Inner", {{TraceStep("b"), EndAction(), TraceStep("c")}}}});
  ScopedActionHandler trace(kTraceRow, TraceAction);
  CallEventName("Outer");
  EXPECT_EQ(gTrace, (std::vector<std::string>{"a", "b", "d"}));
  EXPECT_EQ(gEventAbortRequested, 0);
}

TEST_F(EventRunTest, AbortStopsEveryCallerAndOutlivesTheRun) {
  MountEvents({{"Outer", {{TraceStep("a"), CallAction("Inner"), TraceStep("d")}}},
               {"Inner", {{TraceStep("b"), {"", "Teleport", {"Nowhere", "1", "1"}}, TraceStep("c")}}}});
  ScopedActionHandler trace(kTraceRow, TraceAction);
  ScopedActionHandler teleport(kTeleportRow, FailedTeleport);
  CallEventName("Outer");
  EXPECT_EQ(gTrace, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(gEventAbortRequested, 1);
  // The next run starts clean.
  CallEventName("Inner");
  EXPECT_EQ(gTrace, (std::vector<std::string>{"a", "b", "b"}));
}

TEST_F(EventRunTest, PublishedStateNestsAndComesBack) {
  MountEvents({{"Outer", {{TraceStep("outer"), CallAction("Inner"), TraceStep("after")}, {EndAction("x")}}},
               {"Inner", {{TraceStep("inner")}}}});
  ScopedActionHandler trace(kTraceRow, Observe);
  CallEventName("Outer");
  ASSERT_EQ(gSeen.size(), 3u);
  EXPECT_EQ(gSeen[0].suspend, 1);
  EXPECT_EQ(gSeen[0].pools, 1u);
  EXPECT_TRUE(gSeen[0].gamePool);
  EXPECT_EQ(gSeen[0].branchCount, 1);
  EXPECT_EQ(gSeen[0].running, 1);
  EXPECT_EQ(gSeen[1].suspend, 2);
  EXPECT_EQ(gSeen[1].pools, 2u);
  EXPECT_EQ(gSeen[1].branchCount, 0);
  EXPECT_NE(gSeen[1].event, gSeen[0].event);
  // Back in the caller: its own event and branch list again.
  EXPECT_EQ(gSeen[2].event, gSeen[0].event);
  EXPECT_EQ(gSeen[2].branchCount, 1);
  EXPECT_EQ(gSeen[2].running, 1);
  EXPECT_EQ(gSeen[2].suspend, 1);
  // An empty event still raises and lowers everything.
  const std::unique_ptr<Event> empty = EventOf({{}, {}, 0});
  empty->Run();
}

// How deep each traced action ran, and on how much stack.
struct Depth {
  int32_t nesting;
  size_t stack;
};
std::vector<Depth> gDepths;
void ObserveDepth(const EventAction& action) {
  gTrace.push_back(action.GetParameter(0));
  gDepths.push_back({GetActionNestingDepth(), GetActionStackUsed()});
}

TEST_F(EventRunTest, ASelfCallingEventStopsCleanlyWithinTheStack) {
  MountEvents({{"Self", {{TraceStep("x"), CallAction("Self"), TraceStep("y")}}}});
  gDepths.clear();
  ScopedActionHandler trace(kTraceRow, ObserveDepth);
  CallEventName("Self");
  // Every level runs "x" and calls itself; once the deepest call does
  // nothing, every level runs "y" on the way back.
  const auto levels = static_cast<size_t>(std::count(gTrace.begin(), gTrace.end(), "x"));
  std::vector<std::string> expected(levels, "x");
  expected.insert(expected.end(), levels, "y");
  EXPECT_EQ(gTrace, expected);
  size_t deepest = 0;
  for (const Depth& d : gDepths) deepest = std::max(deepest, d.stack);
  // Within the stack the process may use, less the margin the deepest action
  // keeps for its dialogs.
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_STACK, &limit), 0);
  const size_t allowed = limit.rlim_cur == RLIM_INFINITY ? kLargestActionStack
                                                         : std::min<size_t>(limit.rlim_cur, kLargestActionStack);
  EXPECT_LE(deepest + kActionStackMargin, allowed);
  // Far deeper than the 256 levels of a fixed cap, in every build.
  EXPECT_GT(levels, 2000u);
}

// Scenarios loop by a condition whose branch calls the event again, two levels
// a pass. As the event's very last step the call takes no stack at all; with
// an action after it, it nests as deep as the stack allows.
TEST_F(EventRunTest, LoopsBySelfCallRunAsManyPassesAsAsked) {
  const struct {
    const char* what;
    bool actionAfter;
    int32_t passes;
  } rows[] = {{"the call is the last step", false, 10000}, {"an action follows the condition", true, 1000}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    Declare({"passes"});
    const std::string limit = std::to_string(row.passes);
    std::vector<ActionSpec> main{TraceStep("pass"), ChangeGlobalAction("passes", 2, "1"),
                                 {"", "Conditional", {"passes,is smaller than," + limit, "0", "", "again", ""}}};
    if (row.actionAfter) main.push_back(TraceStep("back"));
    MountEvents({{"Loop", {main, {CallAction("Loop", "again")}}}});
    gDepths.clear();
    gTrace.clear();
    ScopedActionHandler trace(kTraceRow, ObserveDepth);
    CallEventName("Loop");
    EXPECT_EQ(ValueOf("passes"), limit);
    EXPECT_EQ(std::count(gTrace.begin(), gTrace.end(), "pass"), row.passes);
    EXPECT_EQ(std::count(gTrace.begin(), gTrace.end(), "back"), row.actionAfter ? row.passes : 0);
    if (!row.actionAfter) {
      // Every pass ran at the depth of the first.
      for (const Depth& d : gDepths) ASSERT_EQ(d.nesting, gDepths.front().nesting);
    }
    ClearGlobalVariables();
    RemoveScenarioArchive();
  }
}

// A call made as the last step runs in the caller's place, and comes to what
// nesting would: "End" ends only the called event, an abort every caller, and
// the called event branches through its own list.
TEST_F(EventRunTest, ATailCallRunsAsANestedCallWould) {
  const ActionSpec toInner{"", "Conditional", {"", "0", "", "go", ""}};
  const ActionSpec innerBranch{"", "Conditional", {"", "0", "", "mine", ""}};
  const struct {
    const char* what;
    ActionSpec stop;
    std::vector<std::string> trace;
    uint8_t aborted;
  } rows[] = {
      {"end", EndAction(), {"outer", "mid", "inner", "own branch", "outer again"}, 0},
      {"abort", {"", "Teleport", {"Nowhere", "1", "1"}}, {"outer", "mid", "inner", "own branch"}, 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    MountEvents({{"Outer", {{TraceStep("outer"), CallAction("Mid"), TraceStep("outer again")}}},
                 {"Mid", {{TraceStep("mid"), toInner}, {CallAction("Inner", "go")}}},
                 {"Inner", {{TraceStep("inner"), innerBranch, row.stop, TraceStep("never")},
                            {TraceStep("own branch", "mine")}}}});
    gTrace.clear();
    ScopedActionHandler trace(kTraceRow, TraceAction);
    ScopedActionHandler teleport(kTeleportRow, FailedTeleport);
    CallEventName("Outer");
    EXPECT_EQ(gTrace, row.trace);
    EXPECT_EQ(gEventAbortRequested, row.aborted);
    gEventAbortRequested = 0;
    RemoveScenarioArchive();
  }
}

TEST(FindActionByLabelTest, ExactFirstMatch) {
  const std::vector<EventAction> actions = [] {
    std::vector<EventAction> list(3);
    list[0].CopyFrom(ActionOf(EndAction("Go")));
    list[1].CopyFrom(ActionOf(CallAction("A", "go")));
    list[2].CopyFrom(ActionOf(CallAction("B", "go")));
    return list;
  }();
  EXPECT_EQ(FindActionByLabel(actions.data(), 3, "go"), &actions[1]);
  EXPECT_EQ(FindActionByLabel(actions.data(), 3, "Go"), &actions[0]);
  EXPECT_EQ(FindActionByLabel(actions.data(), 3, "GO"), nullptr);
  EXPECT_EQ(FindActionByLabel(actions.data(), 0, "Go"), nullptr);
  EXPECT_EQ(FindActionByLabel(actions.data(), -1, "Go"), nullptr);
  EXPECT_EQ(FindActionByLabel(nullptr, 3, "Go"), nullptr);
}

}  // namespace
}  // namespace kqtest
