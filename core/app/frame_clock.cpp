#include "core/app/frame_clock.h"

#include <algorithm>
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

// The waits block in the host's event wait until this long before the frame
// is due and read the clock in a loop only for the rest: a wake-up from the
// wait is not precise enough to start a frame on time, a loop over the whole
// wait keeps a core busy.
constexpr double kSpinMarginMs = 2.0;

// Whole milliseconds that may be slept before the spinning part of a wait.
int32_t BlockableMs(double left) {
  return static_cast<int32_t>(std::clamp(std::floor(left - kSpinMarginMs), 0.0, 1000.0));
}

// Pumps messages until the frame is due, sleeping in the host's event wait in
// between.
void PumpUntilDue() {
  FrameClock& c = gFrameTiming;
  while (c.now < c.target && gFrameWaitCancelled == 0) {
    PumpMessages();
    c.now = gFrameClock->GetElapsedMs();
    if (c.now >= c.target || gFrameWaitCancelled != 0) break;
    if (const int32_t ms = BlockableMs(c.target - c.now); ms > 0) {
      WaitForMessage(ms);
      c.now = gFrameClock->GetElapsedMs();
    }
  }
}

// Waits until the frame is due without dispatching messages.
void SleepUntilDue() {
  FrameClock& c = gFrameTiming;
  for (;;) {
    c.now = gFrameClock->GetElapsedMs();
    const int32_t ms = BlockableMs(c.target - c.now);
    if (ms < 1) break;
    IdleWithoutPumping(ms);
  }
  while (c.now < c.target) c.now = gFrameClock->GetElapsedMs();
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
        gLastWait = FrameWait::kSpin;
        SleepUntilDue();
      }
    }
  }
  gFrameWaitCancelled = 0;
}
