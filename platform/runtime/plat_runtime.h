#pragma once
// The platform runtime: start-up and shutdown, idle and exit task lists, the
// owner window, and the quit request raised by the termination signals.
#include <cstdint>

#include "platform/runtime/plat_error.h"

using PlatTask = void (*)();

inline constexpr int kPlatMaxTasks = 50;
inline constexpr intptr_t kPlatNoOwnerWindow = -1;

// Starts the runtime once (quit signals, thread table, clock-check timer); a
// later call returns 0 at once.
PlatError PlatInitRuntime();
// Runs the exit tasks and stops and joins the clock-check timer, so the runtime
// can start again in the same process.
void PlatShutdownRuntime();
bool PlatRuntimeStarted();

// Gives up the rest of the time slice, then runs the idle tasks.
void PlatYield();
// Runs each idle task once in order of registration, skipping one already running.
void PlatRunIdleTasks();
// A task already in the list is not added again; a 51st task is ignored.
void PlatAddIdleTask(PlatTask task);
void PlatAddExitTask(PlatTask task);
// Runs the exit tasks last registered first, each taken off the list before it
// runs; a call while they run returns at once. A task registered by a running
// exit task runs in the same pass, before the earlier ones.
void PlatRunExitTasks();
int PlatExitTaskCount();
int PlatIdleTaskCount();

// The owner window is the host's window, handed over once it exists; -1 before.
void PlatSetOwnerWindow(intptr_t window);
intptr_t PlatOwnerWindow();

// SIGINT, SIGTERM and SIGHUP only raise this flag; the main thread sees it as a
// close request and shuts down in order.
bool PlatQuitRequested();
void PlatClearQuitRequest();
// Installs the signal handlers that raise the quit flag (start-up does this);
// false when the system refuses.
bool PlatInstallQuitSignals();
// Puts back the handlers that were there before (shutdown does this), so that a
// signal after shutdown ends the process as usual.
void PlatRemoveQuitSignals();
