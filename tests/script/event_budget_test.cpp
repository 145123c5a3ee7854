// What one run may spend: the events it reads and copies hold what their data
// holds and no more than the run's budget, and the budget starts afresh where
// the game waits for the player.
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/script/action_table.h"
#include "core/script/event.h"
#include "tests/fixtures/data_stream_fixtures.h"
#include "tests/script/script_test_support.h"

#if defined(__SANITIZE_ADDRESS__)
#define KQ_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KQ_TEST_ASAN 1
#endif
#endif

namespace kqtest {
namespace {

// The "I" row: an item's use runs a copy of the event its record holds.
constexpr int32_t kItemsRow = 8;
// The "Eng" row: the engine command that opens a screen.
constexpr int32_t kEngineRow = 16;

const Event* gHeld = nullptr;
void UseHeld(const EventAction&) { RunEventCopy(gHeld); }

// An event as a record holds it, read from the bytes given.
std::unique_ptr<Event> HeldEvent(const std::string& bytes) {
  auto stream = MemoryStreamOf(bytes);
  return std::make_unique<Event>(*stream);
}

// The body of a child whose address space may grow by only so much (no limit
// under AddressSanitizer, whose shadow memory any limit would refuse): a
// reader or a run that allocates by what the data claims dies there.
[[noreturn]] void RunWithinMemory(size_t extraBytes, const std::function<bool()>& body) {
#if !defined(KQ_TEST_ASAN)
  std::ifstream statm("/proc/self/statm");
  size_t pages = 0;
  statm >> pages;
  const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + extraBytes;
  const rlimit bound{limit, limit};
  setrlimit(RLIMIT_AS, &bound);
#else
  (void)extraBytes;
#endif
  const bool ok = body();
  std::fflush(nullptr);
  _exit(ok ? 0 : 1);
}

void ExitsCleanlyWithinMemory(size_t extraBytes, const std::function<bool()>& body) {
  EXPECT_EXIT(RunWithinMemory(extraBytes, body), ::testing::ExitedWithCode(0), "");
}

class EventBudgetTest : public ScriptTest {};

// A record's event of a few bytes claims the largest lists and uses itself at
// every level, as an item whose "Use" event uses the item.
TEST_F(EventBudgetTest, ASelfUsingRecordEventHoldsOnlyItsData) {
  EventSpec claims({TraceStep("use"), {"", "Items", {"Self", "4"}}});
  claims.mainCount = 32767;
  claims.branchCount = 32767;
  const std::unique_ptr<Event> held = HeldEvent(BuildEventBytes(claims));
  // The two actions, and the encounter flag's two bytes read as a third,
  // empty one; then the data has ended.
  EXPECT_EQ(held->MainActions().size(), 3u);
  EXPECT_TRUE(held->BranchActions().empty());
  ExitsCleanlyWithinMemory(size_t{64} << 20, [&] {
    gHeld = held.get();
    ScopedActionHandler trace(kTraceRow, TraceAction);
    ScopedActionHandler uses(kItemsRow, UseHeld);
    RunEventCopy(gHeld);
    // It went deep and stopped cleanly.
    return gTrace.size() > 2000 && GetActionNestingDepth() == 0 && gEventRunning == 0;
  });
}

// Copies count as loads do: a record's event of many actions, or of long
// texts, that uses itself stops once the run has copied its share.
TEST_F(EventBudgetTest, CopiesOfRecordEventsCountAgainstTheRun) {
  const ActionSpec use{"", "Items", {"Self", "4"}};
  std::vector<ActionSpec> many{TraceStep("use"), use};
  many.insert(many.end(), 498, {"", "Movie", {"", "", ""}});
  const ActionSpec longTexts{"", "Movie Dialog", std::vector<std::string>(8, std::string(60000, 't'))};
  const struct {
    const char* what;
    std::vector<ActionSpec> actions;
    bool byText;
  } rows[] = {{"many actions", many, false}, {"long texts", {TraceStep("use"), use, longTexts}, true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const std::unique_ptr<Event> held = EventOf({row.actions});
    ExitsCleanlyWithinMemory(size_t{1} << 30, [&] {
      gHeld = held.get();
      ScopedActionHandler trace(kTraceRow, TraceAction);
      ScopedActionHandler uses(kItemsRow, UseHeld);
      // Run inside an event, as an item used by the scenario's own event.
      const std::unique_ptr<Event> outer = EventOf({{use}});
      outer->Run();
      const bool spent = row.byText ? GetActionTextLoadedThisRun() >= kMaxActionTextLoadedPerRun
                                    : GetActionsLoadedThisRun() >= kMaxActionsLoadedPerRun;
      if (!spent) std::fprintf(stderr, "copied %d actions, %lld bytes\n", GetActionsLoadedThisRun(),
                               static_cast<long long>(GetActionTextLoadedThisRun()));
      return spent && GetActionNestingDepth() == 0;
    });
  }
}

// The player uses an item again and again in a screen that the scenario's
// event opened; every use runs whole, and so does the rest of that event.
TEST_F(EventBudgetTest, RunsThePlayerSetsOffWhileTheGameWaitsHaveTheirOwnBudget) {
  const std::unique_ptr<Event> item = EventOf(EventSpec(std::vector<ActionSpec>(10, TraceStep("item"))));
  static const Event* sItem = nullptr;
  sItem = item.get();
  constexpr int32_t kUses = 25000;  // 250000 actions, more than one run's budget
  ScopedActionHandler screen(kEngineRow, [](const EventAction&) {
    const PlayerWait wait;
    for (int32_t use = 0; use < kUses; ++use) RunEventCopy(sItem);
  });
  ScopedActionHandler trace(kTraceRow, TraceAction);
  const std::unique_ptr<Event> event = EventOf({{{"", "Engine", {"3"}}, TraceStep("after")}});
  event->Run();
  EXPECT_EQ(gTrace.size(), static_cast<size_t>(kUses) * 10 + 1);
  EXPECT_EQ(gTrace.back(), "after");
}

}  // namespace
}  // namespace kqtest
