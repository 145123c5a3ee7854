// A run belongs to its game and keeps its own state: an open ends what the old
// game was running, a wait that asked the player nothing restarts no budget,
// and a run nested between a tail call's deferral and its taking leaves the
// call to the run that made it.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/app/engine_commands.h"
#include "core/script/action_table.h"
#include "core/data/data_files.h"
#include "core/locations/location.h"
#include "core/locations/location_return.h"
#include "core/script/event.h"
#include "tests/fixtures/data_stream_fixtures.h"
#include "tests/fixtures/scenario_builder.h"
#include "tests/script/script_test_support.h"

namespace kqtest {
namespace {

// The "Me" row (menu bar): a handler of the test's own stands in for the
// engine's work there.
constexpr int32_t kMenuBarRow = 17;

// As an open does: the old game ends, then the opened game's hook runs.
void OpenAnotherGame(const EventAction&) {
  EndGameRuns();
  CallEventName("OpenedGameHook");
}

class RunEndingTest : public ScriptTest {};

// After an open made inside an event, nothing of the old game's events runs
// on: not the rest of the event, not its callers, not a call it would make
// last, not a dialog's branch; the opened game's own events run whole.
TEST_F(RunEndingTest, AnOpenEndsEveryRunOfTheOldGame) {
  const ActionSpec open{"", "Menu", {""}};
  const ActionSpec always{"", "Conditional", {"", "0", "", "go", ""}};
  const struct {
    const char* what;
    std::vector<NamedEvent> events;
  } rows[] = {
      {"the rest and the caller",
       {{"Start", {{CallAction("Opener"), TraceStep("caller went on")}}},
        {"Opener", {{TraceStep("old"), open, TraceStep("opener went on")}}}}},
      {"a call made last",
       {{"Start", {{CallAction("Opener"), TraceStep("caller went on")}}},
        {"Opener", {{TraceStep("old"), open, CallAction("Again")}}},
        {"Again", {{TraceStep("called")}}}}},
      {"a branch's own call in tail position",
       {{"Start", {{TraceStep("old"), always}, {{"go", "Menu", {""}}}}},
        {"Unused", {{TraceStep("unused")}}}}},
      {"a branch that opens, then the caller's next action",
       {{"Start", {{CallAction("Opener"), TraceStep("caller went on")}}},
        {"Opener", {{TraceStep("old"), always, TraceStep("opener went on")}, {{"go", "Menu", {""}}}}}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    std::vector<NamedEvent> events = row.events;
    events.push_back({"OpenedGameHook", {{TraceStep("new game"), CallAction("NewGameInner"), TraceStep("new again")}}});
    events.push_back({"NewGameInner", {{TraceStep("new inner")}}});
    MountEvents(events);
    gTrace.clear();
    ScopedActionHandler trace(kTraceRow, TraceAction);
    ScopedActionHandler opener(kMenuBarRow, OpenAnotherGame);
    CallEventName("Start");
    EXPECT_EQ(gTrace, (std::vector<std::string>{"old", "new game", "new inner", "new again"}));
    ExpectRunStateClear();
    RemoveScenarioArchive();
  }
  // A run started after the open is the new game's and runs whole.
  MountEvents({{"Later", {{TraceStep("a"), CallAction("Inner"), TraceStep("c")}}}, {"Inner", {{TraceStep("b")}}}});
  gTrace.clear();
  ScopedActionHandler trace(kTraceRow, TraceAction);
  CallEventName("Later");
  EXPECT_EQ(gTrace, (std::vector<std::string>{"a", "b", "c"}));
}

// The opened game's places, as the open leaves them.
void OpenAnotherGameWithItsPlaces(const EventAction& action) {
  EndGameRuns();
  LocationReturn square;
  square.kind = kMapLocationKind;
  square.x = 4;
  square.y = 5;
  square.placeName = "Square";
  gLocationStack = {square};
  OpenAnotherGame(action);
}

// A shop whose entry event opens another game: neither the rest of that event
// nor the shop runs on, and the shop's way back leaves the opened game's
// places as they were.
TEST_F(RunEndingTest, AShopWhoseEventOpensAGameLeavesTheOpenedGameAlone) {
  MountEvents({{"OnShop", {{{"", "Menu", {""}}, TraceStep("shop event went on")}}},
               {"OpenedGameHook", {{TraceStep("new game")}}}});
  RecordBytes out;
  out.U16(static_cast<uint16_t>(kShopLocationKind)).U16(0).U16(0).U16(0).U16(0).Text("");
  out.U16(0).U16(1).Text("OnShop").Text("").Raw(BuildEventBytes(EventSpec({TraceStep("shop's own event")})));
  out.Text("").Text("");
  auto stream = MemoryStreamOf(out.bytes());
  std::unique_ptr<Location> shop = CreateLocationFromStream(*stream);
  ASSERT_NE(shop, nullptr);
  ScopedActionHandler trace(kTraceRow, TraceAction);
  ScopedActionHandler opener(kMenuBarRow, OpenAnotherGameWithItsPlaces);
  shop->Enter();
  EXPECT_EQ(gTrace, (std::vector<std::string>{"new game"}));
  EXPECT_FALSE(shop->IsActive());
  ASSERT_EQ(gLocationStack.size(), 1u);
  EXPECT_EQ(gLocationStack[0].placeName, "Square");
  SetCurrentLocation(nullptr);
  gLocationStack.clear();
  ExpectRunStateClear();
}

// The spell book shows nothing without a player: a loop through it asks the
// player nothing, so its budget runs out and the run returns.
TEST_F(RunEndingTest, ALoopThroughAWaitThatShowsNothingEnds) {
  MountEvents({{"BookLoop", {{TraceStep("pass"), {"", "Engine", {std::to_string(kEngineSpellBook)}},
                              CallAction("BookLoop")}}}});
  ScopedActionHandler trace(kTraceRow, TraceAction);
  CallEventName("BookLoop");
  // Three actions a pass, the budget once.
  EXPECT_EQ(static_cast<int64_t>(gTrace.size()), (kMaxActionsPerRun + 2) / 3);
  ExpectRunStateClear();
}

// The deepest nesting at which the traced actions ran.
std::vector<int32_t> gTraceDepths;
void TraceWithDepth(const EventAction& action) {
  gTrace.push_back(action.GetParameter(0));
  gTraceDepths.push_back(GetActionNestingDepth());
}

// An action in tail position defers its call, then runs an event of its own
// before it returns (as a handler that shows a screen whose events run).
void DeferThenNest(const EventAction&) {
  ASSERT_TRUE(DeferTailCall("Target"));
  CallEventName("Nested");
}

// The nested run takes nothing of the tail call it finds pending: that call is
// the outer run's, made in its place once its last action is done.
TEST_F(RunEndingTest, ANestedRunLeavesTheTailCallToTheRunThatDeferredIt) {
  MountEvents({{"Outer", {{TraceStep("outer"), {"", "Menu", {""}}}}},
               {"Nested", {{TraceStep("nested")}}},
               {"Target", {{TraceStep("target")}}}});
  gTraceDepths.clear();
  ScopedActionHandler trace(kTraceRow, TraceWithDepth);
  ScopedActionHandler defer(kMenuBarRow, DeferThenNest);
  CallEventName("Outer");
  EXPECT_EQ(gTrace, (std::vector<std::string>{"outer", "nested", "target"}));
  ASSERT_EQ(gTraceDepths.size(), 3u);
  // The target ran in the outer event's place, at its depth, not inside the
  // nested run.
  EXPECT_EQ(gTraceDepths[2], gTraceDepths[0]);
  EXPECT_GT(gTraceDepths[1], gTraceDepths[0]);
  ExpectRunStateClear();
}

}  // namespace
}  // namespace kqtest
