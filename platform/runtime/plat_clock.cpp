// The microsecond and millisecond clocks, kept in step with the tick count.
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>

#include "platform/runtime/plat_clock.h"

namespace {

int64_t MonotonicMicroseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1000000 + now.tv_nsec / 1000;
}

uint32_t BootTickCount() {
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  return static_cast<uint32_t>(static_cast<uint64_t>(int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000));
}

constexpr PlatClockSources kSystemSources = {MonotonicMicroseconds, 1000000, BootTickCount};

// Shared by both clocks; made on the first read. The mutex lets any thread read
// the clocks, though the game reads them from the main thread.
struct ClockState {
  bool made = false;
  int64_t frequency = 0;
  int64_t lastMilliseconds = 0;
  uint32_t lastTick = 0;
  int32_t correction = 0;
};

std::mutex gClockMutex;
ClockState gClock;
PlatClockSources gSources = kSystemSources;

// The clock-check timer fires once 4000 ms pass without a clock read. A read
// only stores its time here; the timer, when it comes due, waits out what is
// left of the 4000 ms after the latest read instead. So reads never wake the
// timer's thread, which runs at most once per interval.
std::atomic<bool> gClockCheckActive{false};
std::atomic<bool> gClockCheckArmed{false};
std::atomic<int64_t> gLastReadMicroseconds{0};

int64_t SteadyMicroseconds() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void NoteClockRead() {
  gLastReadMicroseconds.store(SteadyMicroseconds(), std::memory_order_relaxed);
  // The timer is made unarmed: the first read arms it.
  if (!gClockCheckArmed.exchange(true)) PlatSetTimerInterval(&gPlatClockCheckTimer, kPlatClockCheckInterval);
}

int64_t Scale(int64_t counter, int64_t unitsPerSecond, int64_t frequency) {
  if (frequency == unitsPerSecond) return counter;
  return static_cast<int64_t>(static_cast<__int128>(counter) * unitsPerSecond / frequency);
}

int32_t Wrap32(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value))); }

struct Reading {
  int64_t microseconds;
  int64_t milliseconds;
};

Reading ReadClocks() {
  Reading reading{};
  bool rearm = false;
  {
    std::lock_guard<std::mutex> lock(gClockMutex);
    if (!gClock.made) {
      gClock.frequency = gSources.frequency;
      gClock.lastTick = gSources.tickCount();
      gClock.lastMilliseconds = gClock.frequency > 0 ? Scale(gSources.counter(), 1000, gClock.frequency) : 0;
      gClock.correction = 0;
      gClock.made = true;
    }
    if (gClock.frequency <= 0) {
      // No counter: the tick count alone.
      const uint32_t tick = gSources.tickCount();
      return Reading{int64_t{tick} * 1000, int64_t{tick}};
    }
    const uint32_t tick = gSources.tickCount();
    const int64_t counter = gSources.counter();
    int64_t us = Scale(counter, 1000000, gClock.frequency) + int64_t{gClock.correction} * 1000;
    int64_t ms = Scale(counter, 1000, gClock.frequency) + gClock.correction;
    const int32_t drift = Wrap32(int64_t{static_cast<uint32_t>(tick - gClock.lastTick)} -
                                 int64_t{static_cast<uint32_t>(static_cast<uint64_t>(ms - gClock.lastMilliseconds))});
    if (drift < -500 || drift > 500) {
      gClock.correction = Wrap32(int64_t{gClock.correction} + drift);
      us += int64_t{drift} * 1000;
      ms += drift;
    }
    gClock.lastTick = tick;
    gClock.lastMilliseconds = ms;
    reading = Reading{us, ms};
    rearm = PlatClockCheckActive();
  }
  // Outside the clock's mutex: the timer's mutex may be held by its callback.
  if (rearm) NoteClockRead();
  return reading;
}

}  // namespace

int64_t PlatMicroseconds() { return ReadClocks().microseconds; }

int64_t PlatMilliseconds() { return ReadClocks().milliseconds; }

void PlatSetClockSources(const PlatClockSources* sources) {
  std::lock_guard<std::mutex> lock(gClockMutex);
  gSources = sources != nullptr ? *sources : kSystemSources;
  gClock = ClockState{};
}

int32_t PlatClockCorrection() {
  std::lock_guard<std::mutex> lock(gClockMutex);
  return gClock.correction;
}

void PlatSetClockCheckActive(bool active) {
  // A new clock-check starts unarmed and with no read noted: the first read
  // arms it and notes its time.
  if (active) gLastReadMicroseconds.store(0, std::memory_order_relaxed);
  gClockCheckActive.store(active);
  gClockCheckArmed.store(false);
}

bool PlatClockCheckActive() { return gClockCheckActive.load(); }

void PlatClockCheckTimerProc(PlatTimer* timer, void* /*argument*/) {
  const int64_t sinceRead = (SteadyMicroseconds() - gLastReadMicroseconds.load(std::memory_order_relaxed)) / 1000;
  if (sinceRead < kPlatClockCheckInterval) {
    // A clock was read since the timer was armed: its 4000 ms start there.
    PlatSetTimerInterval(timer, static_cast<int32_t>(std::max<int64_t>(kPlatClockCheckInterval - sinceRead, 1)));
    return;
  }
  // Touching the system's counter keeps it running on machines that idle it;
  // the value is not needed. The sources a test installed are never called
  // here: they read variables that the test's own thread writes freely, and a
  // counter of the test's making needs no keeping alive.
  static_cast<void>(kSystemSources.counter());
  PlatSetTimerInterval(timer, kPlatClockCheckInterval);
}
