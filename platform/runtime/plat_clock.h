#pragma once
// The clocks and the timer service. Both clocks come from a monotonic counter
// kept in step with the system tick count; every timer runs on a thread of its
// own and is stopped by request and joined, never killed.
#include <cstdint>

#include "platform/runtime/plat_error.h"

// Signed microseconds and milliseconds of the monotonic clock.
int64_t PlatMicroseconds();
int64_t PlatMilliseconds();

// Where the clocks read from. The counter runs at the given frequency (0: no
// counter, the tick count alone is used); the tick count is in milliseconds,
// cut to 32 bits. Tests put their own in; the defaults are CLOCK_MONOTONIC in
// whole microseconds and CLOCK_BOOTTIME in milliseconds.
struct PlatClockSources {
  int64_t (*counter)();
  int64_t frequency;
  uint32_t (*tickCount)();
};
// Installs sources (null: the system's) and starts the clock state afresh.
void PlatSetClockSources(const PlatClockSources* sources);
// The correction the clocks add to the counter, in milliseconds.
int32_t PlatClockCorrection();

struct PlatTimerState;
struct PlatTimer;
using PlatTimerProc = void (*)(PlatTimer* timer, void* argument);

// A timer record the caller owns.
struct PlatTimer {
  PlatTimerState* state;
  PlatTimerProc callback;
  void* argument;
  uintptr_t spare;
};

inline constexpr int32_t kPlatKeepInterval = -1;

// Makes the timer, unarmed. A failure leaves the record zeroed.
PlatError PlatNewTimer(PlatTimer* timer, void* argument, PlatTimerProc callback);
// Arms the timer for the interval (0 disarms, -1 changes nothing); returns the
// time left before the change, in ms. From the timer's own callback the new
// interval starts when the callback returns.
int32_t PlatSetTimerInterval(PlatTimer* timer, int32_t interval);
// Stops and joins the timer's thread; returns the time left. A timer that was
// never made gives 0 and a zeroed record.
int32_t PlatDisposeTimer(PlatTimer* timer);
// The number of live timers.
int PlatTimerCount();

// The clock-check timer: made by start-up and firing once 4000 ms pass
// without a clock read. The first read arms it; later reads only note their
// time, and the timer, when due, waits out the rest of 4000 ms after the
// latest read, so reading a clock never wakes the timer's thread.
inline constexpr int32_t kPlatClockCheckInterval = 4000;
extern PlatTimer gPlatClockCheckTimer;
void PlatClockCheckTimerProc(PlatTimer* timer, void* argument);
// Set while the clock-check timer exists; the clocks re-arm it only then.
void PlatSetClockCheckActive(bool active);
bool PlatClockCheckActive();
