#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/runtime/plat_clock.h"
#include "platform/runtime/plat_runtime.h"

namespace {

int64_t gCounter = 0;
uint32_t gTick = 0;
int64_t FakeCounter() { return gCounter; }
uint32_t FakeTick() { return gTick; }

// Puts the system's clocks back whatever the test did.
struct FakeClocks {
  explicit FakeClocks(int64_t frequency) {
    const PlatClockSources sources = {FakeCounter, frequency, FakeTick};
    PlatSetClockSources(&sources);
  }
  ~FakeClocks() { PlatSetClockSources(nullptr); }
};

TEST(PlatClock, DriftBeyondHalfASecondIsCorrected) {
  struct Step {
    int64_t counterDelta;
    int64_t tickDelta;
    int64_t wantMs;
    int32_t wantCorrection;
  };
  struct Case {
    const char* name;
    int64_t frequency;
    int64_t counter;
    uint32_t tick;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"ms counter, no division", 1000, 5000, 100,
       {{0, 0, 5000, 0}, {1000, 1600, 6600, 600}, {1000, 1500, 7600, 600}, {1000, 1000, 8600, 600}}},
      {"tick slower than the counter", 1000, 0, 0, {{0, 0, 0, 0}, {2000, 1300, 1300, -700}, {1000, 500, 2300, -700}}},
      {"us counter", 1000000, 2000000, 7, {{0, 0, 2000, 0}, {1000000, 1000, 3000, 0}, {10, 700, 3700, 700}}},
      {"odd frequency", 3, 10, 0, {{0, 0, 3333, 0}, {3, 1000, 4333, 0}}},
      {"tick count wraps", 1000, 100, 0xFFFFFF00u, {{0, 0, 100, 0}, {512, 512, 612, 0}, {0, 0x1000, 4708, 4096}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gCounter = c.counter;
    gTick = c.tick;
    FakeClocks fake(c.frequency);
    for (const Step& s : c.steps) {
      gCounter += s.counterDelta;
      gTick += static_cast<uint32_t>(s.tickDelta);
      EXPECT_EQ(PlatMilliseconds(), s.wantMs);
      EXPECT_EQ(PlatClockCorrection(), s.wantCorrection);
      // A second read at the same instant agrees, in microseconds too.
      const int64_t us = PlatMicroseconds();
      EXPECT_EQ(us / 1000, s.wantMs);
    }
  }
}

TEST(PlatClock, WithoutCounterTheTickCountIsUsed) {
  gTick = 4321;
  FakeClocks fake(0);
  EXPECT_EQ(PlatMilliseconds(), 4321);
  EXPECT_EQ(PlatMicroseconds(), 4321000);
  gTick = 0xFFFFFFFFu;
  EXPECT_EQ(PlatMilliseconds(), 4294967295);
}

TEST(PlatClock, SystemClocksMoveForwardAndAgree) {
  PlatSetClockSources(nullptr);
  const int64_t us0 = PlatMicroseconds();
  const int64_t ms0 = PlatMilliseconds();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const int64_t us1 = PlatMicroseconds();
  const int64_t ms1 = PlatMilliseconds();
  EXPECT_GE(us1 - us0, 15000);
  EXPECT_GE(ms1 - ms0, 15);
  // Two reads apart: a wide margin that still catches a clock in the wrong unit.
  EXPECT_LT(std::llabs(us1 / 1000 - ms1), 1000);
}

// A timer whose callback counts its firings and may re-arm itself.
struct Counting {
  PlatTimer timer{};
  std::atomic<int> fired{0};
  std::atomic<int32_t> rearm{0};
  std::atomic<int32_t> pendingSeen{-5};
  std::atomic<bool> disposeSelf{false};
  std::atomic<int> returned{0};  // callbacks that have finished with the record
};

void CountingProc(PlatTimer* timer, void* argument) {
  auto* c = static_cast<Counting*>(argument);
  c->fired.fetch_add(1);
  if (c->disposeSelf.load()) {
    PlatDisposeTimer(timer);
    c->returned.fetch_add(1);
    return;
  }
  if (c->rearm.load() != 0) {
    PlatSetTimerInterval(timer, c->rearm.load());
    c->pendingSeen.store(PlatSetTimerInterval(timer, c->rearm.load()));
  }
}

bool WaitFor(const std::atomic<int>& value, int atLeast) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (value.load() < atLeast) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

TEST(PlatTimer, OneShotFiresOnceThenStaysUnarmed) {
  Counting c;
  ASSERT_EQ(PlatNewTimer(&c.timer, &c, CountingProc), kPlatErrNone);
  EXPECT_EQ(PlatSetTimerInterval(&c.timer, kPlatKeepInterval), 0);  // made unarmed
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(PlatSetTimerInterval(&c.timer, 100), 0);
  ASSERT_TRUE(WaitFor(c.fired, 1));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(90));
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  EXPECT_EQ(c.fired.load(), 1);
  EXPECT_EQ(PlatSetTimerInterval(&c.timer, kPlatKeepInterval), 0);
  EXPECT_EQ(PlatDisposeTimer(&c.timer), 0);
}

TEST(PlatTimer, KeepIntervalReportsTimeLeftAndZeroDisarms) {
  Counting c;
  ASSERT_EQ(PlatNewTimer(&c.timer, &c, CountingProc), kPlatErrNone);
  PlatSetTimerInterval(&c.timer, 60000);
  // Until the thread takes the request up, the request is what is left.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const int32_t left = PlatSetTimerInterval(&c.timer, kPlatKeepInterval);
  EXPECT_GT(left, 50000);
  EXPECT_LE(left, 60000);
  EXPECT_LE(PlatSetTimerInterval(&c.timer, kPlatKeepInterval), left);
  EXPECT_GT(PlatSetTimerInterval(&c.timer, 0), 50000);
  // Once the thread has taken the 0 up, the timer is unarmed.
  int32_t after = -1;
  for (int i = 0; i < 5000 && after != 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    after = PlatSetTimerInterval(&c.timer, kPlatKeepInterval);
  }
  EXPECT_EQ(after, 0);
  EXPECT_EQ(c.fired.load(), 0);
  PlatDisposeTimer(&c.timer);
}

TEST(PlatTimer, CallbackThatRearmsMakesItPeriodic) {
  Counting c;
  c.rearm = 10;
  ASSERT_EQ(PlatNewTimer(&c.timer, &c, CountingProc), kPlatErrNone);
  PlatSetTimerInterval(&c.timer, 10);
  ASSERT_TRUE(WaitFor(c.fired, 5));
  // From the callback, the result is the request made there a moment before.
  EXPECT_EQ(c.pendingSeen.load(), 10);
  const int32_t left = PlatDisposeTimer(&c.timer);
  EXPECT_GE(left, 0);
  EXPECT_LE(left, 10);
  EXPECT_EQ(c.timer.state, nullptr);
  const int after = c.fired.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(c.fired.load(), after);
}

TEST(PlatTimer, DisposeJoinsOrRefusesCleanly) {
  const int before = PlatTimerCount();
  // Never made: 0 and a zeroed record.
  PlatTimer never;
  std::memset(&never, 0x5A, sizeof never);
  EXPECT_EQ(PlatDisposeTimer(&never), 0);
  EXPECT_EQ(never.state, nullptr);
  EXPECT_EQ(never.callback, nullptr);

  // Armed far ahead: the time left comes back and the thread is joined.
  Counting armed;
  ASSERT_EQ(PlatNewTimer(&armed.timer, &armed, CountingProc), kPlatErrNone);
  EXPECT_EQ(PlatTimerCount(), before + 1);
  PlatSetTimerInterval(&armed.timer, 30000);
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const int32_t left = PlatDisposeTimer(&armed.timer);
  EXPECT_GT(left, 20000);
  EXPECT_LE(left, 30000);
  EXPECT_EQ(PlatTimerCount(), before);

  // Disposed from its own callback: the thread leaves by itself.
  Counting self;
  self.disposeSelf = true;
  ASSERT_EQ(PlatNewTimer(&self.timer, &self, CountingProc), kPlatErrNone);
  PlatSetTimerInterval(&self.timer, 5);
  ASSERT_TRUE(WaitFor(self.returned, 1));
  EXPECT_EQ(PlatTimerCount(), before);
  EXPECT_EQ(self.timer.state, nullptr);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(self.fired.load(), 1);
}

TEST(PlatTimer, ClockReadsArmTheClockCheckTimerWithoutWakingIt) {
  PlatShutdownRuntime();
  ASSERT_EQ(PlatInitRuntime(), kPlatErrNone);
  ASSERT_NE(gPlatClockCheckTimer.state, nullptr);
  PlatMilliseconds();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  const int32_t left = PlatSetTimerInterval(&gPlatClockCheckTimer, kPlatKeepInterval);
  EXPECT_GT(left, 2000);
  EXPECT_LE(left, kPlatClockCheckInterval);
  // Later reads only note their time: the timer's wait is not restarted.
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  for (int i = 0; i < 5000; ++i) PlatMicroseconds();
  const int32_t afterReads = PlatSetTimerInterval(&gPlatClockCheckTimer, kPlatKeepInterval);
  EXPECT_LT(afterReads, kPlatClockCheckInterval - 50) << "no re-arm request per read";
  EXPECT_GT(afterReads, 2000);
  // When it comes due, the timer waits out the rest of 4000 ms after the
  // latest read instead of firing.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  PlatClockCheckTimerProc(&gPlatClockCheckTimer, nullptr);
  const int32_t rest = PlatSetTimerInterval(&gPlatClockCheckTimer, kPlatKeepInterval);
  EXPECT_LE(rest, kPlatClockCheckInterval - 90);
  EXPECT_GT(rest, 2000);
  PlatShutdownRuntime();
  EXPECT_EQ(gPlatClockCheckTimer.state, nullptr);
}

// The clock-check timer runs on a thread of its own; the sources a test puts
// in read the test's plain variables, so that thread must never call them.
TEST(PlatTimer, TheClockCheckThreadNeverCallsInstalledSources) {
  static std::thread::id owner;
  static std::atomic<int> foreignCalls{0};
  owner = std::this_thread::get_id();
  foreignCalls = 0;
  struct Watched {
    static int64_t Counter() {
      if (std::this_thread::get_id() != owner) ++foreignCalls;
      return gCounter;
    }
    static uint32_t Tick() {
      if (std::this_thread::get_id() != owner) ++foreignCalls;
      return gTick;
    }
  };
  PlatShutdownRuntime();
  const PlatClockSources sources = {Watched::Counter, 1000, Watched::Tick};
  PlatSetClockSources(&sources);
  // No read since the check began: the timer, coming due, goes on to touch
  // the counter instead of waiting out the rest of an interval.
  PlatSetClockCheckActive(true);
  std::thread timerThread([] { PlatClockCheckTimerProc(&gPlatClockCheckTimer, nullptr); });
  timerThread.join();
  EXPECT_EQ(PlatMilliseconds(), gCounter) << "the test's own thread reads them";
  PlatSetClockCheckActive(false);
  PlatSetClockSources(nullptr);
  EXPECT_EQ(foreignCalls.load(), 0);
}

}  // namespace
