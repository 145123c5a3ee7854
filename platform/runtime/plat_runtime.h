#pragma once
// The platform runtime: start-up and shutdown, idle and exit task lists, the
// owner window, and the quit request raised by the termination signals.
#include <cstdint>

#include "platform/runtime/plat_error.h"

// SIGINT, SIGTERM and SIGHUP only raise this flag; the main thread sees it as a
// close request and shuts down in order.
bool PlatQuitRequested();
void PlatClearQuitRequest();
// Installs the signal handlers that raise the quit flag (start-up does this).
void PlatInstallQuitSignals();
