#pragma once
// The message pump: host events go to the window procedure; a menu command it
// recorded runs after the events are dispatched, never inside the procedure.
#include <cstdint>

#include "host/host_event.h"

class Stopwatch;

extern int32_t gPendingMenuCommand;
extern uint8_t gStopPumping;

// Where events come from; the host's by default. Tests script their own.
struct MessageSource {
  bool (*poll)(host::Event& out) = nullptr;
  bool (*wait)(host::Event& out, int32_t timeoutMs) = nullptr;
  void (*sleep)(int32_t milliseconds) = nullptr;
  // An absolute-time sleep to that many microseconds from now.
  void (*sleepMicroseconds)(int64_t microseconds) = nullptr;
};
// Null fields take the host's functions; a source that brings its own
// millisecond sleep but no microsecond sleep has the latter rounded up to
// whole milliseconds of the former, so that a scripted clock sees every sleep.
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
// Sleeps that many microseconds without dispatching or waiting for events, as
// one absolute-time sleep (the last part of a frame's wait: the event wait's
// wake-up is not precise enough to start a frame on time).
void SleepMicrosecondsWithoutPumping(int64_t microseconds);
// The time before the moment a wait is for that is slept rather than spent
// in the event wait.
inline constexpr double kEventWaitMarginMs = 2.0;
// Whole milliseconds of a wait with that many milliseconds left that may be
// spent in the event wait (0: sleep the rest).
int32_t EventWaitMs(double leftMs);
// Waits until the stopwatch reads dueMs or an event arrives, whichever comes
// first: in the event wait until shortly before the moment, then in an
// absolute-time sleep. An event ends the wait at once and is kept for the
// next PumpMessages.
void WaitForMessageUntil(const Stopwatch& clock, double dueMs);
// Drops an event kept by WaitForMessage (start-up and shutdown).
void ForgetWaitingMessage();
