/*
 * Drives the frame pacer, the wait for a moment, the message pump and the stopwatch with a fake
 * clock and a scripted pump, so no test depends on real time. Arrange places a frame a chosen
 * number of milliseconds early or late, PaceFrame runs once, and the outcome is read from
 * LastFrameWait, gFrameTiming and the pump's records of waits and sleeps. The pacer, its timing
 * record and the game state are globals, as are the fakes' counters and queues, so the fixture
 * sets up and clears the pacer around each test, and a test empties the records it reuses between
 * phases.
 */
#include "core/app/frame_clock.h"

#include <gtest/gtest.h>

#include "core/app/game_state.h"
#include "core/app/message_pump.h"
#include "core/app/stopwatch.h"
#include "tests/shell/shell_test_support.h"

namespace {

using shelltest::FakeClock;
using shelltest::ScriptedPump;

class FrameClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitFrameClock();
    SetFrameSkipAllowed(true);
  }
  void TearDown() override {
    FreeFrameClock();
    SetMenuCommandHandler(nullptr);
    gGameState = 0;
  }
  // Sets the clock so that the next PaceFrame sees `ahead` exactly: the clock
  // reads 0 first and then moves by stepUs per read.
  void Arrange(double ahead, int32_t skippedBefore, int64_t stepUs) {
    // The step is zeroed before the reset so that any clock read made there leaves the time
    // unmoved.
    FakeClock::step = 0;
    ResetFrameClock();
    // PaceFrame adds one period to the target before comparing it with the clock, so the period is
    // taken off here. With ahead 20 the target becomes 20 again, the first read gives 0, and the
    // frame is 20 ms early.
    gFrameTiming.target = ahead - gFrameTiming.period;
    gFrameTiming.skippedFrames = skippedBefore;
    FakeClock::step = stepUs;
    FakeClock::freeReads = 1;
  }
  FakeClock clock;
  ScriptedPump pump;
};

// One frame's starting point and expected outcome. ahead is in milliseconds, negative when the
// frame is late; skippedBefore decides which late rule applies, since a frame that follows a skip
// is drawn however late it is.
struct PaceRow {
  const char* name;
  int32_t skippedBefore;
  double ahead;
  bool skipAllowed;
  FrameWait wait;
  uint8_t skipNextDraw;
  int32_t skippedAfter;
};

TEST_F(FrameClockTest, PaceFrameThresholdTable) {
  // The rows use the real constants and step 1e-6 past them, which pins each comparison as strict:
  // a frame exactly on a threshold gets the milder treatment. Changing a constant moves these edge
  // rows with it, but the fixed rows such as -100 and 20 still have to fall between the right
  // thresholds.
  const double skip = kLateSkipThreshold, rebase = kLateRebaseThreshold;
  const double spin = kBusyWaitThreshold, pumpAt = kPumpWaitThreshold;
  const PaceRow rows[] = {
      {"70 ms late after a drawn frame skips", 0, -70, true, FrameWait::kSkipped, 1, 1},
      {"skipping not allowed still counts the skip", 0, -70, false, FrameWait::kSkipped, 0, 1},
      {"exactly on the skip threshold is drawn", 0, skip, true, FrameWait::kNone, 0, 0},
      {"just past the skip threshold skips", 0, skip - 1e-6, true, FrameWait::kSkipped, 1, 1},
      {"after a skip, late frames are drawn", 1, -70, true, FrameWait::kNone, 0, 0},
      {"after a skip, 140 ms late re-bases", 1, -140, true, FrameWait::kRebased, 0, 0},
      {"after a skip, 100 ms late runs at once", 1, -100, true, FrameWait::kNone, 0, 0},
      {"exactly on the re-base threshold runs at once", 1, rebase, true, FrameWait::kNone, 0, 0},
      {"just past the re-base threshold re-bases", 1, rebase - 1e-6, true, FrameWait::kRebased, 0, 0},
      {"10 ms early starts at once", 0, 10, true, FrameWait::kNone, 0, 0},
      {"exactly on the spin threshold starts at once", 0, spin, true, FrameWait::kNone, 0, 0},
      {"just above the spin threshold sleeps", 0, spin + 1e-6, true, FrameWait::kSleep, 0, 0},
      {"20 ms early sleeps", 0, 20, true, FrameWait::kSleep, 0, 0},
      {"exactly on the pump threshold sleeps", 0, pumpAt, true, FrameWait::kSleep, 0, 0},
      {"40 ms early pumps", 0, 40, true, FrameWait::kPump, 0, 0},
  };
  for (const PaceRow& row : rows) {
    SetFrameSkipAllowed(row.skipAllowed);
    Arrange(row.ahead, row.skippedBefore, 500);
    PaceFrame();
    EXPECT_EQ(LastFrameWait(), row.wait) << row.name;
    EXPECT_EQ(gFrameTiming.skipNextDraw, row.skipNextDraw) << row.name;
    EXPECT_EQ(gFrameTiming.skippedFrames, row.skippedAfter) << row.name;
    if (row.wait == FrameWait::kSleep || row.wait == FrameWait::kPump) {
      EXPECT_GE(gFrameTiming.now, gFrameTiming.target) << row.name << ": waited until due";
    }
    // A re-base moves the target to the present, so the lateness is dropped and not carried into
    // the following frames.
    if (row.wait == FrameWait::kRebased) {
      EXPECT_EQ(gFrameTiming.target, gFrameTiming.now) << row.name;
    }
  }
}

TEST_F(FrameClockTest, PumpWaitEndsAtOnceOnAMenuCommand) {
  // Static because the handler lambda captures nothing; it is set again below since a static keeps
  // its value when the test is repeated in one process.
  static bool handled = false;
  handled = false;
  SetMenuCommandHandler([](int32_t command) {
    handled = command == 40001;
    // Setting this flag is what breaks off the wait; handling the command alone would not show
    // that the frame may start early.
    gFrameWaitCancelled = 1;
  });
  ScriptedPump::events.push_back(shelltest::Command(40001));
  Arrange(60, 0, 100);
  PaceFrame();
  EXPECT_EQ(LastFrameWait(), FrameWait::kPump);
  EXPECT_TRUE(handled);
  EXPECT_LT(gFrameTiming.now, gFrameTiming.target) << "the frame starts before it is due";
  EXPECT_EQ(gFrameWaitCancelled, 0) << "cleared at the end of every pace";
}

TEST_F(FrameClockTest, PumpWaitSleepsInTheHostWaitAndTheStackSwitchesPacingOff) {
  Arrange(60, 0, 1000);
  PaceFrame();
  EXPECT_GT(ScriptedPump::waits, 0) << "an early frame blocks in the event wait";

  PushFramePacing(false);
  Arrange(60, 0, 1000);
  // Counted after Arrange, so that clock reads made by the setup are not charged to PaceFrame.
  const int64_t reads = FakeClock::reads;
  PaceFrame();
  EXPECT_EQ(LastFrameWait(), FrameWait::kUnpaced);
  EXPECT_EQ(FakeClock::reads, reads) << "an unpaced frame does not read the clock";
  PopFramePacing();
  // 70 ms late is skipped only if pacing is on again, so this shows that the pop restored the
  // earlier setting.
  Arrange(-70, 0, 0);
  PaceFrame();
  EXPECT_EQ(LastFrameWait(), FrameWait::kSkipped);
}

TEST_F(FrameClockTest, EarlyFramesBlockInTheEventWaitThenSleepToTheDueMoment) {
  // Each clock read is 0.5 ms later; every event wait must end 2 ms before
  // the frame is due, whatever the clock said when it began, and what is left
  // then is one sleep that ends when the frame is due: no loop over the clock.
  for (const double ahead : {20.0, 40.0}) {
    SCOPED_TRACE(ahead);
    ScriptedPump::waitTimeouts.clear();
    ScriptedPump::sleptMicroseconds.clear();
    Arrange(ahead, 0, 500);
    // Worked out before the call because PaceFrame advances the target itself; the value equals
    // ahead.
    const double due = gFrameTiming.target + gFrameTiming.period;
    PaceFrame();
    EXPECT_EQ(LastFrameWait(), ahead > kPumpWaitThreshold ? FrameWait::kPump : FrameWait::kSleep);
    ASSERT_FALSE(ScriptedPump::waitTimeouts.empty()) << "no blocking wait";
    // The first wait is computed one clock step after the start and cut to whole milliseconds: 20
    // - 0.5 - 2 = 17.5 gives 17, and 40 gives 37.
    EXPECT_EQ(ScriptedPump::waitTimeouts.front(), static_cast<int32_t>(ahead - 0.5 - 2.0));
    for (const int32_t ms : ScriptedPump::waitTimeouts) EXPECT_GE(ms, 1);
    ASSERT_EQ(ScriptedPump::sleptMicroseconds.size(), 1u) << "the last milliseconds are one sleep";
    EXPECT_GT(ScriptedPump::sleptMicroseconds.front(), 0);
    // At most 3 ms can remain: the 2 ms margin plus the fraction under 1 ms lost when the timeout
    // is cut to whole milliseconds.
    EXPECT_LE(ScriptedPump::sleptMicroseconds.front(), 3000) << "only the part after the event wait is slept";
    EXPECT_GE(gFrameTiming.now, due);
    EXPECT_LE(gFrameTiming.now, due + 1.0) << "the sleep ends when the frame is due, not later";
    EXPECT_EQ(ScriptedPump::sleeps, 0);
  }

  // A message that ends the wait early is not dispatched by a wait that does
  // not pump: the rest is slept, and the next pump carries the message out.
  static int32_t handled = 0;
  handled = 0;
  SetMenuCommandHandler([](int32_t command) { handled = command; });
  ScriptedPump::waitEvents.push_back(shelltest::Command(40002));
  Arrange(20, 0, 500);
  PaceFrame();
  EXPECT_EQ(LastFrameWait(), FrameWait::kSleep);
  EXPECT_EQ(handled, 0);
  EXPECT_GT(ScriptedPump::sleeps, 0);
  PumpMessages();
  EXPECT_EQ(handled, 40002);
}

// The modal dialogs' wait for the next 1/60 s: the event wait until 2 ms
// before the moment, then one sleep to it; an event ends it at once, and one
// already kept means no wait at all.
TEST_F(FrameClockTest, WaitForAMomentEndsAtOnceOnAnEventAndElseSleepsToIt) {
  FakeClock::step = 0;
  const Stopwatch watch;
  WaitForMessageUntil(watch, 1000.0 / 60.0);
  // 16.667 - 2 = 14.667, cut to 14. The clock stands still through the fake wait, so the sleep
  // that follows covers the full 16667 microseconds and not just the last 2.67 ms.
  EXPECT_EQ(ScriptedPump::waitTimeouts, std::vector<int32_t>{14});
  EXPECT_EQ(ScriptedPump::sleptMicroseconds, std::vector<int64_t>{16667}) << "what the event wait left";

  ScriptedPump::waitTimeouts.clear();
  ScriptedPump::sleptMicroseconds.clear();
  const Stopwatch second;
  ScriptedPump::waitEvents.push_back(shelltest::Char('a'));
  WaitForMessageUntil(second, 1000.0 / 60.0);
  EXPECT_EQ(ScriptedPump::waitTimeouts.size(), 1u);
  EXPECT_TRUE(ScriptedPump::sleptMicroseconds.empty()) << "an event ends the wait";
  // The event from the first call was kept, not consumed, so this call returns before it waits or
  // sleeps.
  WaitForMessageUntil(second, 1000.0 / 60.0);
  EXPECT_EQ(ScriptedPump::waitTimeouts.size(), 1u) << "a kept event: no second wait";
  EXPECT_TRUE(ScriptedPump::sleptMicroseconds.empty());
  // The kept event outlives the call that received it; dropping it keeps it from ending a wait in
  // a later test.
  ForgetWaitingMessage();
}

TEST_F(FrameClockTest, PausedPumpSleeps150MsAndCloseRequestEndsThePump) {
  gGameState = kGameRunning | kGamePaused;
  ScriptedPump::events.push_back(shelltest::Simple(host::EventKind::kCloseRequest));
  ScriptedPump::events.push_back(shelltest::Char('a'));
  EXPECT_EQ(PumpMessages(), -1);
  EXPECT_EQ(ScriptedPump::sleptMs, 150);
  EXPECT_EQ(gGameState & kGameRunning, 0u);
  // The character queued behind the close request is still there, and the second pump below takes
  // it.
  EXPECT_EQ(ScriptedPump::events.size(), 1u) << "pumping stops at the close request";
  gGameState = kGameRunning;
  // The stop request works once: the pump returns 0 instead of -1 and clears the flag. The paused
  // bit is gone by now, so the slept total stays at 150.
  gStopPumping = 1;
  EXPECT_EQ(PumpMessages(), 0);
  EXPECT_EQ(ScriptedPump::sleptMs, 150);
  EXPECT_TRUE(ScriptedPump::events.empty());
  EXPECT_EQ(gStopPumping, 0);
}

TEST(Stopwatch, ElapsedWrapsAndSetElapsedMovesTheStart) {
  FakeClock clock;
  FakeClock::now = -5'000;  // just below the wrap of the unsigned clock
  Stopwatch watch;
  FakeClock::now = 7'000;
  // From -5000 to 7000 microseconds is 12000, or 12 ms, which comes out right only if the
  // difference is taken in wrapping unsigned arithmetic.
  EXPECT_DOUBLE_EQ(watch.GetElapsedMs(), 12.0);
  watch.SetElapsed(800);
  EXPECT_DOUBLE_EQ(watch.GetElapsedMs(), 800.0);
  EXPECT_TRUE(watch.Mark("ReadOptions"));
  EXPECT_FALSE(watch.Mark(""));
  watch.Restart();
  EXPECT_DOUBLE_EQ(watch.GetElapsedMs(), 0.0);
}

}  // namespace
