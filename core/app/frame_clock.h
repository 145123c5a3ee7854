#pragma once
// Frame pacing: frames are due every 1000/30 ms; a late frame may skip its
// drawing (never two in a row) and a frame that stays far behind re-bases the
// clock instead of catching up in a burst.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/app/stopwatch.h"

struct FrameClock {
  // The times are milliseconds in double precision; the period and the
  // thresholds are the single-precision constants widened, so that a frame
  // exactly on a threshold compares as written.
  double period = 0;
  double now = 0;
  double target = 0;
  double lateSkipThreshold = 0;
  double lateRebaseThreshold = 0;
  double busyWaitThreshold = 0;
  double pumpWaitThreshold = 0;
  uint8_t skipNextDraw = 0;
  int32_t skippedFrames = 0;
};

inline constexpr float kFramePeriod = 1000.0f / 30.0f;
inline constexpr float kLateSkipThreshold = -2.0f * (1000.0f / 30.0f);
inline constexpr float kLateRebaseThreshold = -4.0f * (1000.0f / 30.0f);
inline constexpr float kBusyWaitThreshold = 1000.0f / 90.0f;
inline constexpr float kPumpWaitThreshold = 1000.0f / 30.0f;

extern std::unique_ptr<Stopwatch> gFrameClock;
extern FrameClock gFrameTiming;
extern std::vector<int32_t> gFramePacingStack;
extern uint8_t gFrameSkipAllowed;
extern uint8_t gFrameWaitCancelled;

// How the last PaceFrame waited (for tests and benchmarks): kSleep waits
// without pumping (blocked in the event wait, then in an absolute-time sleep
// for the last milliseconds), kPump pumps messages until the frame is due.
enum class FrameWait : uint8_t { kNone, kSleep, kPump, kRebased, kSkipped, kUnpaced };
FrameWait LastFrameWait();

void InitFrameClock();
void ResetFrameClock();
void FreeFrameClock();
void SetFrameSkipAllowed(bool allowed);
void PushFramePacing(bool on);
void PopFramePacing();
void PaceFrame();
