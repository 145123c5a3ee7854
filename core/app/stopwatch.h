#pragma once
// Elapsed time on the platform's microsecond clock: the frame clock, the
// ambient sound and keyboard timers and the stage timers of start-up.
#include <cstdint>
#include <string_view>

class Stopwatch {
 public:
  Stopwatch();
  void Restart();
  // Makes the watch show that many milliseconds now.
  void SetElapsed(double milliseconds);
  double GetElapsedMs() const;
  // Notes where a named stage ended; true when the name is not empty.
  bool Mark(std::string_view stage);

 private:
  uint64_t lapMark;
  uint64_t start;
};

// The clock every stopwatch reads, in microseconds (tests put in their own;
// null restores the platform's).
using StopwatchClock = int64_t (*)();
void SetStopwatchClock(StopwatchClock clock);
uint64_t StopwatchNow();
