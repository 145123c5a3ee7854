/*
 * Events travel from the replaceable source in gSource, through an optional one-event slot
 * (gWaiting), to MainWindowProc. The waiting functions may fill that slot but dispatch nothing;
 * PumpMessages empties it before it polls, so a kept event is handled ahead of newer ones. Two
 * globals carry a pending menu command and a stop request into PumpMessages, which clears each as
 * it acts on it.
 */
#include "core/app/message_pump.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/app/game_state.h"
#include "core/app/input_state.h"
#include "core/app/stopwatch.h"
#include "core/app/window_procedure.h"
#include "host/host.h"

int32_t gPendingMenuCommand = 0;
uint8_t gStopPumping = 0;

namespace {

bool HostPoll(host::Event& out) { return host::PollEvent(out); }
bool HostWait(host::Event& out, int32_t timeoutMs) { return host::WaitEvent(out, timeoutMs); }
void HostSleep(int32_t milliseconds) { host::SleepMilliseconds(milliseconds); }
void HostSleepMicroseconds(int64_t microseconds) { host::SleepUntilMicrosecondsFromNow(microseconds); }

MessageSource gSource{HostPoll, HostWait, HostSleep, HostSleepMicroseconds};

// A scripted source's millisecond sleep standing in for the microsecond one.
void SleepWholeMilliseconds(int64_t microseconds) {
  // Rounding up keeps a short sleep from becoming none: 1 gives 1 ms and 1500 gives 2499 / 1000 =
  // 2 ms. The cap is applied before the narrowing cast.
  if (microseconds > 0) gSource.sleep(static_cast<int32_t>(std::min<int64_t>((microseconds + 999) / 1000, INT32_MAX)));
}
MenuCommandHandler gMenuHandler = nullptr;
std::optional<host::Event> gWaiting;

bool NextEvent(host::Event& out) {
  if (gWaiting) {
    out = *gWaiting;
    gWaiting.reset();
    return true;
  }
  return gSource.poll(out);
}

}  // namespace

void SetMessageSource(const MessageSource& source) {
  gSource.poll = source.poll != nullptr ? source.poll : HostPoll;
  gSource.wait = source.wait != nullptr ? source.wait : HostWait;
  gSource.sleep = source.sleep != nullptr ? source.sleep : HostSleep;
  gSource.sleepMicroseconds = source.sleepMicroseconds != nullptr ? source.sleepMicroseconds
                              : source.sleep != nullptr        ? SleepWholeMilliseconds
                                                               : HostSleepMicroseconds;
  // An event kept from the former source must not be dispatched under the new one.
  gWaiting.reset();
}

void ResetMessageSource() { SetMessageSource(MessageSource{}); }

void SetMenuCommandHandler(MenuCommandHandler handler) { gMenuHandler = handler; }

int32_t PumpMessages() {
  if ((gGameState & kGamePaused) != 0) gSource.sleep(150);
  int32_t result = 0;
  host::Event event;
  while (NextEvent(event)) {
    MainWindowProc(event);
    // Events behind a close request stay in the source, but a pending menu command below still
    // runs.
    if (event.kind == host::EventKind::kCloseRequest) {
      result = -1;
      break;
    }
    if (gStopPumping != 0) {
      gStopPumping = 0;
      break;
    }
  }
  if (gPendingMenuCommand != 0) {
    const int32_t command = gPendingMenuCommand;
    // Cleared before the handler runs, so a nested pump does not repeat the command and one
    // recorded meanwhile survives.
    gPendingMenuCommand = 0;
    if (gMenuHandler != nullptr) gMenuHandler(command);
  }
  AgeMouseButtons();
  return result;
}

void WaitForMessage(int32_t timeoutMs) {
  if (gWaiting) return;
  host::Event event;
  if (gSource.wait(event, timeoutMs)) gWaiting = event;
}

void IdleWithoutPumping(int32_t timeoutMs) {
  if (timeoutMs < 1) return;
  if (gWaiting) {
    // With the slot full WaitForMessage would return at once, and a caller's idle loop would spin.
    gSource.sleep(timeoutMs);
    return;
  }
  WaitForMessage(timeoutMs);
}

void SleepMicrosecondsWithoutPumping(int64_t microseconds) {
  if (microseconds > 0) gSource.sleepMicroseconds(microseconds);
}

int32_t EventWaitMs(double leftMs) {
  // 16.7 ms left gives floor(14.7) = 14, 2.9 gives 0, and 5000 is held to 1000.
  return static_cast<int32_t>(std::clamp(std::floor(leftMs - kEventWaitMarginMs), 0.0, 1000.0));
}

void WaitForMessageUntil(const Stopwatch& clock, double dueMs) {
  // One event wait and one sleep at most, so that a scripted clock that does
  // not move still ends the wait.
  double left = dueMs - clock.GetElapsedMs();
  if (const int32_t ms = EventWaitMs(left); ms > 0 && !gWaiting) {
    WaitForMessage(ms);
    // Measured again because the wait may have ended early or late.
    left = dueMs - clock.GetElapsedMs();
  }
  if (gWaiting || left <= 0.0) return;
  SleepMicrosecondsWithoutPumping(static_cast<int64_t>(std::ceil(left * 1000.0)));
}

void ForgetWaitingMessage() { gWaiting.reset(); }
