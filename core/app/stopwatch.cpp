/*
 * Measures time as the difference between a stored start and the current microsecond count, read
 * through StopwatchNow from the installed clock or the platform's.
 */
#include "core/app/stopwatch.h"

#include "platform/runtime/plat_clock.h"

namespace {
StopwatchClock gClock = nullptr;
}  // namespace

void SetStopwatchClock(StopwatchClock clock) { gClock = clock; }

uint64_t StopwatchNow() { return static_cast<uint64_t>(gClock != nullptr ? gClock() : PlatMicroseconds()); }

// lapMark is declared before start and so initialised first; swapping the declarations would copy
// an unset value.
Stopwatch::Stopwatch() : lapMark(StopwatchNow()), start(lapMark) {}

void Stopwatch::Restart() { start = lapMark = StopwatchNow(); }

void Stopwatch::SetElapsed(double milliseconds) {
  // Moves the start into the past: 250 ms puts it 250000 microseconds before now.
  start = StopwatchNow() - static_cast<uint64_t>(static_cast<int64_t>(milliseconds * 1000.0));
  lapMark = start;
}

double Stopwatch::GetElapsedMs() const {
  // Unsigned difference: a clock that wrapped still gives the right span.
  return static_cast<double>(StopwatchNow() - start) * 0.001;
}

bool Stopwatch::Mark(std::string_view stage) {
  lapMark = StopwatchNow();
  return !stage.empty();
}
