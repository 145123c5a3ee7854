#pragma once
// The message pump: host events go to the window procedure; a menu command it
// recorded runs after the events are dispatched, never inside the procedure.
#include <cstdint>

#include "host/host_event.h"

extern int32_t gPendingMenuCommand;
extern uint8_t gStopPumping;

// Where events come from; the host's by default. Tests script their own.
struct MessageSource {
  bool (*poll)(host::Event& out) = nullptr;
  bool (*wait)(host::Event& out, int32_t timeoutMs) = nullptr;
  void (*sleep)(int32_t milliseconds) = nullptr;
};
// Null fields take the host's functions.
void SetMessageSource(const MessageSource& source);
void ResetMessageSource();

// Carries out a menu command; installed by the menus at start-up.
using MenuCommandHandler = void (*)(int32_t command);
void SetMenuCommandHandler(MenuCommandHandler handler);

// Dispatches every waiting event; -1 when a close request was dispatched, else 0.
int32_t PumpMessages();
// Waits up to timeoutMs for an event and keeps it for the next PumpMessages.
void WaitForMessage(int32_t timeoutMs);
// Blocks up to timeoutMs without dispatching anything: in the host's event
// wait, whose event is kept for the next PumpMessages, or, once an event is
// kept, in a plain sleep.
void IdleWithoutPumping(int32_t timeoutMs);
// Drops an event kept by WaitForMessage (start-up and shutdown).
void ForgetWaitingMessage();
