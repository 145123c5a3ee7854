/*
 * Checks the runtime's start and shutdown, its exit and idle task lists, the global lock, the
 * owner window and its handling of signals. Tasks log a number in the shared gRan, so the order of
 * a run can be compared with a list. The lists and the runtime are process-wide, so tests empty or
 * restart what they depend on. Signal tests run in child processes, since the signal may end the
 * process that receives it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <utility>
#include <vector>

#include "platform/runtime/plat_clock.h"
#include "platform/runtime/plat_runtime.h"
#include "platform/threads/plat_threads.h"

namespace {

// Numbers logged by the tasks in the order they ran; cleared before each run that is checked.
std::vector<int> gRan;

// A PlatTask is called without arguments, so the number is built into the function's type. Each N
// gives a function with its own address, which the duplicate check needs.
template <int N>
void Task() {
  gRan.push_back(N);
}

// The pack expands to Task<0>, Task<1> and so on, so the index matches the number logged:
// kTasks[7] logs 7.
template <int... N>
constexpr std::array<PlatTask, sizeof...(N)> MakeTasks(std::integer_sequence<int, N...>) {
  return {&Task<N>...};
}
// 60 distinct tasks, numbered by their index.
constexpr auto kTasks = MakeTasks(std::make_integer_sequence<int, 60>{});

// Logs 100, outside the 0 to 59 of kTasks, so its entry cannot be mistaken for theirs.
void NestedRun() {
  gRan.push_back(100);
  PlatRunExitTasks();  // returns at once while the tasks run
}
// Registers a task while the list is being run.
void AddsAnother() {
  gRan.push_back(200);
  PlatAddExitTask(kTasks[7]);
}

// Runs the exit list empty so each case starts from nothing.
void ClearExitTasks() {
  PlatShutdownRuntime();
  PlatRunExitTasks();
  // Comes last because tasks left over from earlier may have logged themselves during the two
  // calls above.
  gRan.clear();
}

// The newest task runs first. In the last case AddsAnother logs 200 and registers task 7, which is
// now the newest and so runs before task 1.
TEST(PlatRuntime, ExitTaskListRules) {
  struct Case {
    const char* name;
    std::vector<PlatTask> add;
    std::vector<int> want;
  };
  const Case cases[] = {
      {"last registered first", {kTasks[1], kTasks[2], kTasks[3]}, {3, 2, 1}},
      {"a duplicate is kept once", {kTasks[1], kTasks[2], kTasks[1], kTasks[2]}, {2, 1}},
      {"a nested run returns at once", {kTasks[1], NestedRun, kTasks[2]}, {2, 100, 1}},
      {"a task added while running runs in the same pass", {kTasks[1], AddsAnother}, {200, 7, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearExitTasks();
    for (PlatTask task : c.add) PlatAddExitTask(task);
    PlatRunExitTasks();
    EXPECT_EQ(gRan, c.want);
    // Running a task also removes it from the list.
    EXPECT_EQ(PlatExitTaskCount(), 0);
    // Entering again (the exit handler after a shutdown) runs nothing.
    gRan.clear();
    PlatRunExitTasks();
    EXPECT_TRUE(gRan.empty());
  }
}

// All 60 tasks are offered. With a limit of 50 the first to run is task 49, so the tasks that come
// too late are dropped and do not push out earlier ones.
TEST(PlatRuntime, ExitListHoldsFiftyTasks) {
  ClearExitTasks();
  for (PlatTask task : kTasks) PlatAddExitTask(task);
  EXPECT_EQ(PlatExitTaskCount(), kPlatMaxTasks);
  PlatRunExitTasks();
  ASSERT_EQ(gRan.size(), size_t{kPlatMaxTasks});
  EXPECT_EQ(gRan.front(), kPlatMaxTasks - 1);
  EXPECT_EQ(gRan.back(), 0);
}

int gIdleDepth = 0;
// Starts a nested idle run on its first call only, so a runner that failed to skip it would log a
// second 300 and not recurse forever.
void IdleReenters() {
  gRan.push_back(300);
  if (++gIdleDepth == 1) PlatRunIdleTasks();
}

// Idle tasks run oldest first and a duplicate is ignored. The outer run logs 40 and 300, the
// nested run logs 40 and 41, and the outer run then finishes with 41.
TEST(PlatRuntime, IdleTasksRunInOrderAndSkipThemselves) {
  gRan.clear();
  gIdleDepth = 0;
  PlatAddIdleTask(kTasks[40]);
  PlatAddIdleTask(IdleReenters);
  PlatAddIdleTask(kTasks[40]);
  PlatAddIdleTask(kTasks[41]);
  // Compared only with itself later, since other idle tasks may be registered already.
  const int count = PlatIdleTaskCount();
  PlatYield();
  // The re-entered run skips the task that is running and runs the others.
  EXPECT_EQ(gRan, (std::vector<int>{40, 300, 40, 41, 41}));
  // Unlike exit tasks, idle tasks stay registered after they run.
  EXPECT_EQ(PlatIdleTaskCount(), count);
}

// The second round shows that shutdown leaves nothing behind that would hinder a new start.
TEST(PlatRuntime, StartsOnceAndStartsAgainAfterShutdown) {
  PlatShutdownRuntime();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(PlatInitRuntime(), kPlatErrNone);
    EXPECT_TRUE(PlatRuntimeStarted());
    EXPECT_TRUE(PlatThreadsStarted());
    EXPECT_TRUE(PlatClockCheckActive());
    EXPECT_EQ(PlatTimerCount(), 1);
    const int tasks = PlatExitTaskCount();
    // Starting twice succeeds without registering a second set of exit tasks or a second timer.
    EXPECT_EQ(PlatInitRuntime(), kPlatErrNone);
    EXPECT_EQ(PlatExitTaskCount(), tasks);
    EXPECT_EQ(PlatTimerCount(), 1);
    EXPECT_EQ(PlatFindThread(kPlatMainThreadId), PlatCurrentThread());
    PlatShutdownRuntime();
    EXPECT_FALSE(PlatRuntimeStarted());
    EXPECT_FALSE(PlatThreadsStarted());
    EXPECT_FALSE(PlatClockCheckActive());
    EXPECT_EQ(PlatTimerCount(), 0);
    EXPECT_EQ(gPlatClockCheckTimer.state, nullptr);
  }
}

// The lock is taken twice, so the exit run has to undo every level and not just one.
TEST(PlatRuntime, ExitRunReleasesTheGlobalLockHeldByTheCaller) {
  ClearExitTasks();
  PlatEnterGlobalLock(nullptr);
  PlatEnterGlobalLock(nullptr);
  EXPECT_TRUE(PlatGlobalLockHeld());
  PlatRunExitTasks();
  EXPECT_FALSE(PlatGlobalLockHeld());
  // Another thread can take it now.
  std::thread other([] {
    PlatEnterGlobalLock(nullptr);
    PlatLeaveGlobalLock(nullptr);
  });
  // Would never return if this thread still held the lock.
  other.join();
}

TEST(PlatRuntime, OwnerWindowIsTheHostsOnceHandedOver) {
  const intptr_t before = PlatOwnerWindow();
  PlatSetOwnerWindow(kPlatNoOwnerWindow);
  ASSERT_EQ(PlatInitRuntime(), kPlatErrNone);
  // Starting the runtime must keep a value set beforehand, even the one that stands for no window.
  EXPECT_EQ(PlatOwnerWindow(), kPlatNoOwnerWindow);
  PlatSetOwnerWindow(0x1234);
  EXPECT_EQ(PlatOwnerWindow(), 0x1234);
  // Puts the earlier value back for the tests that follow.
  PlatSetOwnerWindow(before);
  PlatShutdownRuntime();
}

// Writes to stderr because that is the stream death tests match against.
void ReportCleanup() { std::fprintf(stderr, "cleanup\n"); }

TEST(PlatRuntimeDeathTest, TerminationSignalsOnlyRequestQuit) {
  // This style runs the test binary afresh for the child, so threads started by earlier tests do
  // not matter.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    // The child must outlive the signal. "after=1" shows the request was recorded, and "cleanup"
    // follows it because only the explicit shutdown runs the task. Exit code 3 keeps a failed
    // start from passing.
    EXPECT_EXIT(
        {
          PlatClearQuitRequest();
          if (PlatInitRuntime() != kPlatErrNone) std::_Exit(3);
          PlatAddExitTask(ReportCleanup);
          std::fprintf(stderr, "before=%d\n", PlatQuitRequested() ? 1 : 0);
          std::raise(signal);
          // The handler ran no clean-up and ended nothing: the main thread goes on.
          std::fprintf(stderr, "after=%d\n", PlatQuitRequested() ? 1 : 0);
          PlatShutdownRuntime();
          std::fflush(stderr);
          std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "before=0\nafter=1\ncleanup\n");
  }
}

// Crashes keep the default action: no exit task runs inside the damaged process.
// GCC and clang announce the address sanitizer differently.
#if defined(__SANITIZE_ADDRESS__)
#define KQ_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KQ_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef KQ_ADDRESS_SANITIZER
// Gives the macro a value in each build, so the #if below can test it directly.
#define KQ_ADDRESS_SANITIZER 0
#endif

TEST(PlatRuntimeDeathTest, CrashSignalsRunNoCleanup) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::vector<int> signals = {SIGABRT};
#if !KQ_ADDRESS_SANITIZER
  signals.push_back(SIGSEGV);  // the address sanitizer reports these itself
#endif
  for (int signal : signals) {
    SCOPED_TRACE(signal);
    // Death by the signal itself shows the default action was in force; reaching _Exit(0) would
    // fail the test.
    EXPECT_EXIT(
        {
          if (PlatInitRuntime() != kPlatErrNone) std::_Exit(3);
          PlatAddExitTask(ReportCleanup);
          std::raise(signal);
          std::_Exit(0);
        },
        ::testing::KilledBySignal(signal), ::testing::Not(::testing::HasSubstr("cleanup")));
  }
}

// Shutdown gives SIGTERM its default action back, so the raise kills the child before it reaches
// _Exit(0).
TEST(PlatRuntimeDeathTest, AfterShutdownTheSignalEndsTheProcessAsUsual) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        if (PlatInitRuntime() != kPlatErrNone) std::_Exit(3);
        PlatShutdownRuntime();
        std::raise(SIGTERM);
        std::_Exit(0);
      },
      ::testing::KilledBySignal(SIGTERM), "");
}

}  // namespace
