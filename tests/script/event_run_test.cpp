// Running events: nesting, "End", the abort rule, the nesting cap, and the
// state every run puts back.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/app/main_loop.h"
#include "core/script/action_table.h"
#include "core/script/event.h"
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

TEST_F(EventRunTest, SelfCallingEventStopsAtTheCap) {
  MountEvents({{"Self", {{TraceStep("x"), CallAction("Self"), TraceStep("y")}}}});
  ScopedActionHandler trace(kTraceRow, TraceAction);
  CallEventName("Self");
  // Runs at nesting 0 to 256; the actions of the run at 256 would be the
  // 257th level and do nothing, and every event goes on after its call.
  std::vector<std::string> expected(kMaxActionNesting, "x");
  expected.insert(expected.end(), kMaxActionNesting, "y");
  EXPECT_EQ(gTrace, expected);
}

TEST_F(EventRunTest, EventCallingItselfTwiceEndsWithinTheBudget) {
  // Depth alone would allow about 2^256 actions here; the run's budget stops
  // it after a fixed amount of work, and the next run starts afresh.
  MountEvents({{"Twice", {{CallAction("Twice"), CallAction("Twice")}}}, {"After", {{TraceStep("after")}}}});
  ScopedActionHandler trace(kTraceRow, TraceAction);
  CallEventName("Twice");
  EXPECT_EQ(GetActionsExecutedThisRun(), kMaxActionsPerRun);
  CallEventName("After");
  EXPECT_EQ(gTrace, (std::vector<std::string>{"after"}));
  EXPECT_EQ(GetActionsExecutedThisRun(), 1);
}

TEST_F(EventRunTest, ASmallFileClaimingManyActionsIsReadBoundedTimes) {
  // Two calls of itself, then the data ends: the rest of the 32767 actions
  // read as empty ones, and every call reads the whole list again.
  EventSpec self({CallAction("Self"), CallAction("Self")});
  self.mainCount = 32767;
  MountEvents({{"Self", self}, {"After", {{TraceStep("after")}}}});
  ScopedActionHandler trace(kTraceRow, TraceAction);
  CallEventName("Self");
  EXPECT_EQ(GetActionsLoadedThisRun(), kMaxActionsLoadedPerRun);
  EXPECT_LT(GetActionsExecutedThisRun(), kMaxActionsPerRun);
  // The next run loads afresh.
  CallEventName("After");
  EXPECT_EQ(gTrace, (std::vector<std::string>{"after"}));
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
