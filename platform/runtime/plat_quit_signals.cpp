#include <atomic>
#include <csignal>

#include "platform/runtime/plat_runtime.h"

namespace {

// Lock-free, so the handler may set it; nothing else is safe in a handler.
std::atomic<bool> gQuitRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void PlatQuitSignalHandler(int /*signal*/) {
  gQuitRequested.store(true, std::memory_order_relaxed);
}

}  // namespace

bool PlatQuitRequested() { return gQuitRequested.load(std::memory_order_relaxed); }

void PlatClearQuitRequest() { gQuitRequested.store(false, std::memory_order_relaxed); }

bool PlatInstallQuitSignals() {
  struct sigaction action = {};
  action.sa_handler = PlatQuitSignalHandler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    if (sigaction(signal, &action, nullptr) != 0) return false;
  }
  return true;
}
