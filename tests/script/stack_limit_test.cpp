// Nesting within the stack the process has: under a stack limit of 1, 2, 4
// and 8 MiB, or none, an event that calls itself without end nests as deep as that
// stack allows, and the dialog its deepest level shows is drawn and answered
// without running out of stack. Each limit runs in a fresh copy of this test
// program started under it, as a player's shell would start the game.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/script/event_action.h"
#include "core/script/global_variables.h"
#include "tests/fixtures/engine_harness.h"
#include "tests/fixtures/event_builder.h"
#include "tests/script/dialog_scenario.h"

namespace kqtest {
namespace {

constexpr const char* kChildVariable = "KQ_STACK_LIMIT_CHILD";
constexpr int32_t kReturnKey = 13;

std::string ValueOf(const char* name) {
  const GlobalVariable* variable = FindGlobalVariable(name);
  return variable != nullptr ? variable->value : "";
}

// Runs in the child: the recursion, then the dialog at the deepest level that
// can still show one.
TEST(StackLimitChild, DeepCallsAndADialogAtTheDeepestLevel) {
  const char* limit = std::getenv(kChildVariable);
  if (limit == nullptr) GTEST_SKIP() << "runs only under a stack limit of its parent's choosing";
  HarnessScenario scenario = DialogScenario("Deep");
  scenario.config.globals = {"depth", "shown", "back"};
  // Each level counts itself and calls the next; on the way back the first
  // level that still has room shows a dialog, once.
  const ActionSpec notShown{"", "Conditional", {"shown,is different of,1", "0", "", "show", ""}};
  scenario.folders.push_back(EventDefsFolder({
      {"Deep", EventSpec({ChangeGlobalAction("depth", 2, "1"), CallAction("Deep"), notShown,
                          ChangeGlobalAction("back", 2, "1")},
                         {CallAction("Show", "show")})},
      {"Show", EventSpec({{"", "D", {"", "The deepest level", "", "", "", "", "", "", "", ""}},
                          ChangeGlobalAction("shown", 1, "1")})},
  }));
  EngineHarness harness;
  harness.WriteScenario(scenario);
  ASSERT_EQ(harness.Start(), 0);
  harness.RunFrames(2);
  bool answered = false;
  // Return, held over two frames, every sixth frame until the dialog has gone.
  const int32_t watch = harness.Watch([&] {
    if (harness.TopDialog() == nullptr || harness.FramesRun() % 6 != 0) return;
    answered = true;
    harness.HoldKey(kReturnKey, 2);
  });
  harness.ChooseMenuItem(1, 0);
  harness.RunFrames(20);
  harness.StopWatching(watch);
  EXPECT_TRUE(answered);
  // Shown and answered once, and the event that showed it went on after it.
  EXPECT_EQ(ValueOf("shown"), "1");
  EXPECT_EQ(harness.TopDialog(), nullptr);
  const int32_t depth = std::atoi(ValueOf("depth").c_str());
  std::printf("stack limit %s: %d levels\n", limit, depth);
  // Even the smallest stack holds many levels.
  EXPECT_GT(depth, 40);
  EXPECT_EQ(GetActionNestingDepth(), 0);
  EXPECT_EQ(harness.Finish(), 0);
}

// The depth the child reached, or -1 when it failed.
int32_t RunChildUnderStackLimit(rlim_t bytes) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    close(pipeEnds[0]);
    dup2(pipeEnds[1], STDOUT_FILENO);
    rlimit limit{};
    getrlimit(RLIMIT_STACK, &limit);
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY || limit.rlim_max > bytes ? bytes : limit.rlim_max;
    setrlimit(RLIMIT_STACK, &limit);
    setenv(kChildVariable, bytes == RLIM_INFINITY ? "unlimited" : std::to_string(bytes >> 20).c_str(), 1);
    execl("/proc/self/exe", "/proc/self/exe", "--gtest_filter=StackLimitChild.*", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipeEnds[1]);
  std::string output;
  char buffer[4096];
  for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) output.append(buffer, static_cast<size_t>(got));
  close(pipeEnds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    ADD_FAILURE() << "the child ended with status " << status << ":\n" << output;
    return -1;
  }
  const size_t at = output.find(": ", output.find("stack limit "));
  return at == std::string::npos ? -1 : std::atoi(output.c_str() + at + 2);
}

TEST(StackLimit, EventsNestWithinEveryStackLimit) {
  int32_t previous = 0;
  for (const rlim_t mib : {1, 2, 4, 8}) {
    SCOPED_TRACE(std::to_string(mib) + " MiB");
    const int32_t depth = RunChildUnderStackLimit(mib << 20);
    EXPECT_GT(depth, 0);
    // More stack, deeper nesting: the limit is the process's own.
    EXPECT_GT(depth, previous);
    previous = depth;
  }
  // No limit at all: as deep as the nesting limit allows.
  rlimit hard{};
  getrlimit(RLIMIT_STACK, &hard);
  if (hard.rlim_max != RLIM_INFINITY) return;
  SCOPED_TRACE("unlimited");
  EXPECT_EQ(RunChildUnderStackLimit(RLIM_INFINITY), kMaxActionNesting);
}

}  // namespace
}  // namespace kqtest
