#pragma once
// The game window's procedure: it only records input, the chosen menu command
// and activation changes; game logic never runs inside it.
#include <cstdint>

#include "host/host_event.h"

void MainWindowProc(const host::Event& event);

// Activation changes of the known game window (leaving and re-entering full
// screen); installed when the window exists, null before.
using WindowActivationHandler = void (*)(bool active);
void SetWindowActivationHandler(WindowActivationHandler handler);

// Forgets the last mouse position (start-up).
void ResetWindowProcedure();
