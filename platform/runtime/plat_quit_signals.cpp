#include <atomic>
#include <csignal>
#include <iterator>

#include "platform/runtime/plat_runtime.h"

namespace {

// Lock-free, so the handler may set it; nothing else is safe in a handler.
std::atomic<bool> gQuitRequested{false};
constexpr int kQuitSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction gPreviousActions[std::size(kQuitSignals)];
bool gInstalled = false;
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
  if (gInstalled) return true;
  for (size_t i = 0; i < std::size(kQuitSignals); ++i) {
    if (sigaction(kQuitSignals[i], &action, &gPreviousActions[i]) != 0) {
      while (i-- > 0) sigaction(kQuitSignals[i], &gPreviousActions[i], nullptr);
      return false;
    }
  }
  gInstalled = true;
  return true;
}

void PlatRemoveQuitSignals() {
  if (!gInstalled) return;
  for (size_t i = 0; i < std::size(kQuitSignals); ++i) sigaction(kQuitSignals[i], &gPreviousActions[i], nullptr);
  gInstalled = false;
}
