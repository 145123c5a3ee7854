#pragma once
// A clock that tests move by hand and a scripted message source for the pump.
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "host/host_event.h"

namespace shelltest {

// The stopwatch clock while a FakeClock lives: microseconds that advance by
// step on every read after the first `freeReads` reads.
class FakeClock {
 public:
  FakeClock();
  ~FakeClock();
  static int64_t now;
  static int64_t step;
  static int32_t freeReads;
  static int64_t reads;
};

// The message pump's events while a ScriptedPump lives: poll hands out the
// queued events; each poll first calls onPoll when set. A wait hands out one
// of waitEvents when there is one. Sleeps and waits are counted, and the
// waits' timeouts kept; a microsecond sleep is kept too and moves the fake
// clock by its length, as the time it sleeps passes.
class ScriptedPump {
 public:
  ScriptedPump();
  ~ScriptedPump();
  static std::deque<host::Event> events;
  static std::deque<host::Event> waitEvents;
  static std::vector<int32_t> waitTimeouts;
  static std::function<void()> onPoll;
  static int32_t sleeps;
  static int32_t sleptMs;
  static int32_t waits;
  static std::vector<int64_t> sleptMicroseconds;
};

host::Event Key(host::EventKind kind, uint16_t virtualKey, uint8_t modifiers = 0);
host::Event Char(uint8_t character, uint8_t modifiers = 0);
host::Event Mouse(host::EventKind kind, uint8_t button, uint8_t held, int32_t x, int32_t y, bool inView = true);
host::Event Simple(host::EventKind kind);
host::Event Command(int32_t command);

}  // namespace shelltest
