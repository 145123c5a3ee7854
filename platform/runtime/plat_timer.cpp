// The timer service: one thread per timer, waiting for its interval or a new request.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/runtime/plat_clock.h"
#include "platform/threads/plat_threads.h"

using SteadyClock = std::chrono::steady_clock;

struct PlatTimerState {
  std::recursive_mutex mutex;
  std::condition_variable_any wake;
  bool signalled = false;  // an auto-reset event: the waiting thread clears it
  bool stop = false;
  bool selfDisposed = false;  // disposed from its own callback: the thread frees this
  std::thread thread;
  std::thread::id threadId;
  int32_t interval = 0;
  SteadyClock::time_point start{};
  int32_t request = 0;
  bool armed = false;
};

PlatTimer gPlatClockCheckTimer = {};

namespace {

std::vector<PlatTimer*> gPlatTimers;  // changed under the global lock

bool OnTimerThread(const PlatTimerState& state) { return state.threadId == std::this_thread::get_id(); }

// The time left as another thread sees it; the caller holds the timer's mutex.
int32_t TimeLeft(const PlatTimerState& state) {
  if (state.request != 0) return state.request;
  if (!state.armed) return 0;
  int64_t elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - state.start).count();
  if (elapsed < 1) elapsed = 0;
  return static_cast<int32_t>(std::max<int64_t>(int64_t{state.interval} - elapsed, 1));
}

void PlatTimerThreadProc(PlatTimer* timer, PlatTimerState* state) {
  std::unique_lock<std::recursive_mutex> lock(state->mutex);
  state->threadId = std::this_thread::get_id();
  const PlatTimerProc callback = timer->callback;
  void* const argument = timer->argument;
  const auto woken = [state] { return state->signalled || state->stop; };
  for (;;) {
    bool signalled = true;
    if (state->armed) {
      signalled = state->wake.wait_until(lock, state->start + std::chrono::milliseconds(state->interval), woken);
    } else {
      state->wake.wait(lock, woken);
    }
    if (state->stop) break;
    if (signalled) {
      state->signalled = false;
    } else {
      state->interval = 0;
      state->start = {};
      state->request = 0;
      state->armed = false;
      if (callback != nullptr) callback(timer, argument);
      if (state->stop) break;
    }
    if (state->request != 0) {
      state->interval = state->request;
      state->start = SteadyClock::now();
      state->armed = true;
      state->request = 0;
    } else {
      state->armed = false;
      state->interval = 0;
    }
  }
  if (state->selfDisposed) {
    lock.unlock();
    delete state;
  }
}

}  // namespace

int PlatTimerCount() {
  PlatEnterGlobalLock(nullptr);
  const int count = static_cast<int>(gPlatTimers.size());
  PlatLeaveGlobalLock(nullptr);
  return count;
}

PlatError PlatNewTimer(PlatTimer* timer, void* argument, PlatTimerProc callback) {
  *timer = PlatTimer{};
  timer->callback = callback;
  timer->argument = argument;
  PlatEnterGlobalLock(nullptr);
  bool listed = true;
  try {
    gPlatTimers.push_back(timer);
  } catch (const std::bad_alloc&) {
    listed = false;
  }
  PlatLeaveGlobalLock(nullptr);
  if (!listed) {
    *timer = PlatTimer{};
    return kPlatErrNoMemory;
  }
  auto* state = new (std::nothrow) PlatTimerState;
  if (state == nullptr) {
    PlatDisposeTimer(timer);
    return kPlatErrNoMemory;
  }
  // The new thread waits for the mutex until its record is complete. No
  // real-time priority is asked for: it needs privileges and is not required.
  std::unique_lock<std::recursive_mutex> lock(state->mutex);
  try {
    state->thread = std::thread(PlatTimerThreadProc, timer, state);
  } catch (const std::system_error&) {
    lock.unlock();
    delete state;
    PlatDisposeTimer(timer);
    return kPlatErrNoMemory;
  }
  timer->state = state;
  return kPlatErrNone;
}

int32_t PlatSetTimerInterval(PlatTimer* timer, int32_t interval) {
  PlatTimerState* state = timer->state;
  if (state == nullptr) return 0;
  std::lock_guard<std::recursive_mutex> lock(state->mutex);
  if (OnTimerThread(*state)) {
    const int32_t pending = state->request;
    if (interval != kPlatKeepInterval) state->request = interval;
    return pending;
  }
  const int32_t left = TimeLeft(*state);
  if (interval != kPlatKeepInterval) {
    state->request = interval;
    state->signalled = true;
    state->wake.notify_one();
  }
  return left;
}

int32_t PlatDisposeTimer(PlatTimer* timer) {
  PlatEnterGlobalLock(nullptr);
  const auto found = std::find(gPlatTimers.begin(), gPlatTimers.end(), timer);
  const bool listed = found != gPlatTimers.end();
  if (listed) gPlatTimers.erase(found);
  if (gPlatTimers.empty()) gPlatTimers.shrink_to_fit();
  PlatLeaveGlobalLock(nullptr);
  PlatTimerState* state = listed ? timer->state : nullptr;
  int32_t left = 0;
  if (state != nullptr) {
    std::unique_lock<std::recursive_mutex> lock(state->mutex);
    // A request the thread has not taken up yet counts as armed, so the result
    // does not depend on how soon the thread ran.
    left = TimeLeft(*state);
    state->stop = true;
    state->wake.notify_one();
    if (OnTimerThread(*state)) {
      // Called from its own callback: the thread cannot join itself, so it
      // leaves once the callback returns and frees its state.
      state->selfDisposed = true;
      state->thread.detach();
    } else {
      lock.unlock();
      state->thread.join();
      delete state;
    }
  }
  *timer = PlatTimer{};
  return left;
}
