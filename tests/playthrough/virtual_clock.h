#pragma once
// A frame clock for scripted runs: every clock of the engine reads one
// virtual time, which moves only when the engine waits (the frame pacing, a
// modal dialog's frame, a sleep) or polls for events, so a run takes the same
// course and shows the same frames however loaded the machine is.
#include <cstdint>

namespace playtest {

class VirtualClock {
 public:
  // Installs the clock into the platform's clocks, the stopwatches, the
  // message pump's waits and the media players; only one may exist at a time.
  VirtualClock();
  ~VirtualClock();
  VirtualClock(const VirtualClock&) = delete;
  VirtualClock& operator=(const VirtualClock&) = delete;

  // The virtual time in microseconds.
  static int64_t Now();
};

}  // namespace playtest
