#include <atomic>
#include <csignal>
#include <iterator>

#include "platform/runtime/plat_runtime.h"

namespace {

// Lock-free, so the handler may set it; nothing else is safe in a handler.
std::atomic<bool> gQuitRequested{false};
constexpr int kQuitSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction gPreviousActions[std::size(kQuitSignals)];
// A write past a file-size limit would end the process with SIGXFSZ and lose
// the game in progress; ignored, the write fails with EFBIG, which the file
// layer reports as its own error and a save as its own words.
struct sigaction gPreviousFileSizeAction;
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
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  if (sigaction(SIGXFSZ, &ignore, &gPreviousFileSizeAction) != 0) {
    for (size_t i = 0; i < std::size(kQuitSignals); ++i) sigaction(kQuitSignals[i], &gPreviousActions[i], nullptr);
    return false;
  }
  gInstalled = true;
  return true;
}

void PlatRemoveQuitSignals() {
  if (!gInstalled) return;
  for (size_t i = 0; i < std::size(kQuitSignals); ++i) sigaction(kQuitSignals[i], &gPreviousActions[i], nullptr);
  sigaction(SIGXFSZ, &gPreviousFileSizeAction, nullptr);
  gInstalled = false;
}
