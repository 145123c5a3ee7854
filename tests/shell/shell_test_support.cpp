/*
 * Puts a hand-driven clock behind the stopwatch and a scripted source behind the message pump. The
 * installed hooks are free functions, so all state is static; the constructors reset it and
 * install the hooks, and the destructors take them out again. Two objects of one type would
 * therefore share everything.
 */
#include "tests/shell/shell_test_support.h"

#include "core/app/message_pump.h"
#include "core/app/stopwatch.h"

namespace shelltest {

int64_t FakeClock::now = 0;
int64_t FakeClock::step = 0;
int32_t FakeClock::freeReads = 0;
int64_t FakeClock::reads = 0;

namespace {
int64_t ReadFake() {
  ++FakeClock::reads;
  // The step is added before the value is returned. With freeReads 2 and step 100, the reads give
  // 1000000, 1000000, 1000100 and 1000200.
  if (FakeClock::freeReads > 0) {
    --FakeClock::freeReads;
    return FakeClock::now;
  }
  FakeClock::now += FakeClock::step;
  return FakeClock::now;
}
}  // namespace

FakeClock::FakeClock() {
  now = 1'000'000;
  // The clock stands still until a test sets a step, which it must do after construction.
  step = 0;
  freeReads = 0;
  reads = 0;
  SetStopwatchClock(ReadFake);
}

FakeClock::~FakeClock() { SetStopwatchClock(nullptr); }

std::deque<host::Event> ScriptedPump::events;
std::deque<host::Event> ScriptedPump::waitEvents;
std::vector<int32_t> ScriptedPump::waitTimeouts;
std::function<void()> ScriptedPump::onPoll;
int32_t ScriptedPump::sleeps = 0;
int32_t ScriptedPump::sleptMs = 0;
int32_t ScriptedPump::waits = 0;
std::vector<int64_t> ScriptedPump::sleptMicroseconds;

namespace {
bool Poll(host::Event& out) {
  // The hook runs before the queue is checked, so an event it pushes is handed out by this same
  // poll.
  if (ScriptedPump::onPoll) ScriptedPump::onPoll();
  if (ScriptedPump::events.empty()) return false;
  out = ScriptedPump::events.front();
  ScriptedPump::events.pop_front();
  return true;
}
// Returns at once and only records the timeout; neither the fake clock nor the poll queue is
// touched.
bool Wait(host::Event& out, int32_t timeoutMs) {
  ++ScriptedPump::waits;
  ScriptedPump::waitTimeouts.push_back(timeoutMs);
  if (ScriptedPump::waitEvents.empty()) return false;
  out = ScriptedPump::waitEvents.front();
  ScriptedPump::waitEvents.pop_front();
  return true;
}
// Only adds up the request, whereas SleepMicroseconds also moves the fake clock.
void Sleep(int32_t ms) {
  ++ScriptedPump::sleeps;
  ScriptedPump::sleptMs += ms;
}
void SleepMicroseconds(int64_t us) {
  ScriptedPump::sleptMicroseconds.push_back(us);
  FakeClock::now += us;
}
}  // namespace

ScriptedPump::ScriptedPump() {
  events.clear();
  waitEvents.clear();
  waitTimeouts.clear();
  onPoll = nullptr;
  sleeps = sleptMs = waits = 0;
  sleptMicroseconds.clear();
  SetMessageSource(MessageSource{Poll, Wait, Sleep, SleepMicroseconds});
}

ScriptedPump::~ScriptedPump() {
  ResetMessageSource();
  // The hook may capture a test fixture, so it must not outlive the pump.
  onPoll = nullptr;
  events.clear();
  waitEvents.clear();
}

host::Event Key(host::EventKind kind, uint16_t virtualKey, uint8_t modifiers) {
  host::Event e;
  e.kind = kind;
  e.virtualKey = virtualKey;
  e.modifiers = modifiers;
  return e;
}

host::Event Char(uint8_t character, uint8_t modifiers) {
  host::Event e;
  e.kind = host::EventKind::kChar;
  e.character = character;
  e.modifiers = modifiers;
  return e;
}

host::Event Mouse(host::EventKind kind, uint8_t button, uint8_t held, int32_t x, int32_t y, bool inView) {
  host::Event e;
  e.kind = kind;
  e.button = button;
  e.buttons = held;
  e.x = x;
  e.y = y;
  e.inView = inView;
  return e;
}

host::Event Simple(host::EventKind kind) {
  host::Event e;
  e.kind = kind;
  return e;
}

host::Event Command(int32_t command) {
  host::Event e;
  e.kind = host::EventKind::kMenuCommand;
  e.command = command;
  return e;
}

}  // namespace shelltest
