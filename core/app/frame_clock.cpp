#include "core/app/frame_clock.h"

#include <cmath>

#include "core/app/message_pump.h"

std::unique_ptr<Stopwatch> gFrameClock;
FrameClock gFrameTiming;
std::vector<int32_t> gFramePacingStack;
uint8_t gFrameSkipAllowed = 1;
uint8_t gFrameWaitCancelled = 0;

namespace {

FrameWait gLastWait = FrameWait::kNone;

bool PacingOn() { return !gFramePacingStack.empty() && gFramePacingStack.back() != 0; }

// The waits block in the host's event wait until kEventWaitMarginMs before
// the frame is due and sleep the rest as one absolute-time sleep: a wake-up
// from the event wait is not precise enough to start a frame on time, and
// reading the clock in a loop instead would keep a core busy.

// Microseconds of an absolute-time sleep that ends when the frame is due.
int64_t MicrosecondsLeft(const FrameClock& c) { return static_cast<int64_t>(std::ceil((c.target - c.now) * 1000.0)); }

// Pumps messages until the frame is due, sleeping in the host's event wait in
// between; an event wakes the wait at once and is dispatched.
void PumpUntilDue() {
  FrameClock& c = gFrameTiming;
  while (c.now < c.target && gFrameWaitCancelled == 0) {
    PumpMessages();
    c.now = gFrameClock->GetElapsedMs();
    if (c.now >= c.target || gFrameWaitCancelled != 0) break;
    if (const int32_t ms = EventWaitMs(c.target - c.now); ms > 0) {
      WaitForMessage(ms);
    } else {
      SleepMicrosecondsWithoutPumping(MicrosecondsLeft(c));
    }
    c.now = gFrameClock->GetElapsedMs();
  }
}

// Waits until the frame is due without dispatching messages.
void SleepUntilDue() {
  FrameClock& c = gFrameTiming;
  for (;;) {
    c.now = gFrameClock->GetElapsedMs();
    if (c.now >= c.target) break;
    if (const int32_t ms = EventWaitMs(c.target - c.now); ms > 0) {
      IdleWithoutPumping(ms);
    } else {
      SleepMicrosecondsWithoutPumping(MicrosecondsLeft(c));
    }
  }
}

}  // namespace

FrameWait LastFrameWait() { return gLastWait; }

void InitFrameClock() {
  gFramePacingStack.push_back(1);
  gFrameClock = std::make_unique<Stopwatch>();
  FrameClock& c = gFrameTiming;
  c.now = c.target = gFrameClock->GetElapsedMs();
  c.skipNextDraw = 0;
  c.skippedFrames = 0;
  c.period = kFramePeriod;
  c.lateSkipThreshold = kLateSkipThreshold;
  c.lateRebaseThreshold = kLateRebaseThreshold;
  c.busyWaitThreshold = kBusyWaitThreshold;
  c.pumpWaitThreshold = kPumpWaitThreshold;
}

void ResetFrameClock() {
  if (!gFrameClock) return;
  gFrameClock->Restart();
  FrameClock& c = gFrameTiming;
  c.now = c.target = gFrameClock->GetElapsedMs();
  c.skipNextDraw = 0;
  c.skippedFrames = 0;
}

void FreeFrameClock() {
  gFramePacingStack.clear();
  gFrameClock.reset();
}

void SetFrameSkipAllowed(bool allowed) { gFrameSkipAllowed = allowed ? 1 : 0; }

void PushFramePacing(bool on) {
  gFramePacingStack.push_back(on ? 1 : 0);
  ResetFrameClock();
}

void PopFramePacing() {
  if (!gFramePacingStack.empty()) gFramePacingStack.pop_back();
  ResetFrameClock();
}

void PaceFrame() {
  FrameClock& c = gFrameTiming;
  c.skipNextDraw = 0;
  gLastWait = FrameWait::kUnpaced;
  if (gFrameClock && PacingOn()) {
    c.now = gFrameClock->GetElapsedMs();
    c.target += c.period;
    const double ahead = c.target - c.now;
    bool wait = true;
    if (c.skippedFrames < 1) {
      if (ahead < c.lateSkipThreshold) {
        c.skipNextDraw = gFrameSkipAllowed;
        c.skippedFrames += 1;
        gLastWait = FrameWait::kSkipped;
        wait = false;
      } else {
        c.skippedFrames = 0;
      }
    } else {
      c.skippedFrames = 0;
      if (ahead < c.lateRebaseThreshold) {
        ResetFrameClock();
        gLastWait = FrameWait::kRebased;
        wait = false;
      }
    }
    if (wait) {
      if (!(ahead > c.busyWaitThreshold)) {
        gLastWait = FrameWait::kNone;
      } else if (ahead > c.pumpWaitThreshold) {
        gLastWait = FrameWait::kPump;
        PumpUntilDue();
      } else {
        gLastWait = FrameWait::kSleep;
        SleepUntilDue();
      }
    }
  }
  gFrameWaitCancelled = 0;
}
