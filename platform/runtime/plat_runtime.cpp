// Start-up and shutdown of the platform runtime and its two task lists.
#include <sched.h>

#include <atomic>
#include <cstdlib>

#include "platform/runtime/plat_clock.h"
#include "platform/runtime/plat_runtime.h"
#include "platform/threads/plat_threads.h"

namespace {

struct TaskList {
  PlatTask tasks[kPlatMaxTasks] = {};
  bool running[kPlatMaxTasks] = {};
  int count = 0;
};

bool gStarted = false;
bool gExitHandlerRegistered = false;
bool gExitTasksRunning = false;
std::atomic<intptr_t> gPlatOwnerWindow{kPlatNoOwnerWindow};
TaskList gPlatIdleTasks;
TaskList gPlatExitTasks;

void AddTask(TaskList& list, PlatTask task) {
  if (task == nullptr) return;
  for (int i = 0; i < list.count; ++i) {
    if (list.tasks[i] == task) return;
  }
  if (list.count >= kPlatMaxTasks) return;
  list.tasks[list.count] = task;
  list.running[list.count] = false;
  ++list.count;
}

extern "C" void RunExitTasksAtExit() { PlatRunExitTasks(); }

}  // namespace

PlatError PlatInitRuntime() {
  if (gStarted) return kPlatErrNone;
  // The lock-depth slot is a thread-local and the heap is the C library's: no set-up.
  PlatSetGlobalLockReady(true);
  // The owner window stays -1 until the host hands its window over.
  if (!gExitHandlerRegistered) {
    if (std::atexit(RunExitTasksAtExit) != 0) return kPlatErrNoMemory;
    gExitHandlerRegistered = true;
  }
  if (!PlatInstallQuitSignals()) return kPlatErrNoMemory;
  // Crashes keep the default action: no clean-up runs inside a damaged process.
  gStarted = true;
  const PlatError error = PlatInitThreads(0, 0);
  if (error != kPlatErrNone) {
    PlatShutdownRuntime();
    return error;
  }
  // The clocks work without the clock-check timer, so its failure is not fatal.
  if (PlatNewTimer(&gPlatClockCheckTimer, nullptr, PlatClockCheckTimerProc) == kPlatErrNone) {
    PlatSetClockCheckActive(true);
  }
  return kPlatErrNone;
}

void PlatShutdownRuntime() {
  if (!gStarted) return;
  PlatRunExitTasks();
  PlatSetClockCheckActive(false);
  PlatDisposeTimer(&gPlatClockCheckTimer);
  PlatRemoveQuitSignals();
  gStarted = false;
}

bool PlatRuntimeStarted() { return gStarted; }

void PlatYield() {
  sched_yield();
  PlatRunIdleTasks();
}

void PlatRunIdleTasks() {
  for (int i = 0; i < gPlatIdleTasks.count; ++i) {
    if (gPlatIdleTasks.running[i]) continue;
    gPlatIdleTasks.running[i] = true;
    gPlatIdleTasks.tasks[i]();
    gPlatIdleTasks.running[i] = false;
  }
}

void PlatAddIdleTask(PlatTask task) { AddTask(gPlatIdleTasks, task); }

void PlatAddExitTask(PlatTask task) { AddTask(gPlatExitTasks, task); }

int PlatExitTaskCount() { return gPlatExitTasks.count; }

int PlatIdleTaskCount() { return gPlatIdleTasks.count; }

void PlatRunExitTasks() {
  if (gExitTasksRunning) return;
  gExitTasksRunning = true;
  PlatReleaseGlobalLockOfThisThread();
  if (PlatGlobalLockHeld()) PlatResetGlobalLock();
  // Each task leaves the list before it runs, so it runs once even if this is
  // entered again later (the exit handler after a shutdown).
  while (gPlatExitTasks.count > 0) {
    const PlatTask task = gPlatExitTasks.tasks[--gPlatExitTasks.count];
    gPlatExitTasks.tasks[gPlatExitTasks.count] = nullptr;
    task();
  }
  PlatSetGlobalLockReady(false);
  PlatSetClockCheckActive(false);
  gExitTasksRunning = false;
}

void PlatSetOwnerWindow(intptr_t window) { gPlatOwnerWindow.store(window); }

intptr_t PlatOwnerWindow() { return gPlatOwnerWindow.load(); }
