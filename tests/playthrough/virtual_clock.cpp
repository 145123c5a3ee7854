#include "tests/playthrough/virtual_clock.h"

#include <atomic>
#include <thread>

#include "core/app/message_pump.h"
#include "core/app/stopwatch.h"
#include "host/host_event.h"
#include "host/host_media_player.h"
#include "platform/runtime/plat_clock.h"

namespace playtest {

namespace {

// Starts well away from 0 so that no span of the game begins at the origin.
constexpr int64_t kStartMicroseconds = 1'000'000'000;
// A read moves the time a little so that a loop waiting for a moment by
// reading the clock ends; a poll that finds nothing moves it a millisecond so
// that a loop that pumps until a moment (a fade) ends after as many turns as
// it has milliseconds.
constexpr int64_t kReadStep = 1;
constexpr int64_t kEmptyPollStep = 1000;

std::atomic<int64_t> gNow{kStartMicroseconds};
std::thread::id gOwner;

// Only the thread that installed the clock moves it: the timers' and the
// mixer's threads read it at moments the script does not decide.
int64_t Advance(int64_t step) {
  if (std::this_thread::get_id() != gOwner) return gNow.load();
  return gNow.fetch_add(step) + step;
}

int64_t ReadCounter() { return Advance(kReadStep); }
uint32_t ReadTickCount() { return static_cast<uint32_t>(Advance(kReadStep) / 1000); }

bool Poll(host::Event& out) {
  if (host::PollEvent(out)) return true;
  Advance(kEmptyPollStep);
  return false;
}

bool Wait(host::Event& out, int32_t timeoutMs) {
  if (host::PollEvent(out)) return true;
  Advance(int64_t{timeoutMs > 0 ? timeoutMs : 0} * 1000);
  return false;
}

void Sleep(int32_t milliseconds) { Advance(int64_t{milliseconds > 0 ? milliseconds : 0} * 1000); }

}  // namespace

VirtualClock::VirtualClock() {
  gOwner = std::this_thread::get_id();
  gNow = kStartMicroseconds;
  const PlatClockSources sources{ReadCounter, 1'000'000, ReadTickCount};
  PlatSetClockSources(&sources);
  SetStopwatchClock(ReadCounter);
  SetMessageSource(MessageSource{Poll, Wait, Sleep});
  // Movies and music follow the same time; reading it does not move it, so
  // that a wait for a decoder in real time leaves the clip where it was.
  host::SetMediaClock([] { return gNow.load(); });
}

VirtualClock::~VirtualClock() {
  host::SetMediaClock({});
  ResetMessageSource();
  SetStopwatchClock(nullptr);
  PlatSetClockSources(nullptr);
}

int64_t VirtualClock::Now() { return gNow.load(); }

}  // namespace playtest
