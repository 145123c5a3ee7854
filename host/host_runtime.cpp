// Start-up and shutdown of the desktop connection, the clock, the program
// folder, cursors and the screen saver.
#include <SDL.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "host/host.h"
#include "host/host_state.h"
#include "platform/graphics/plat_device_context.h"

namespace host {
namespace detail {

HostState& State() {
  static HostState state;
  return state;
}

WindowState* FindWindow(WindowId id) {
  for (auto& w : State().windows) {
    if (w->id == id) return w.get();
  }
  return nullptr;
}

WindowState* FindWindowBySdlId(uint32_t sdlId) {
  for (auto& w : State().windows) {
    if (SDL_GetWindowID(w->window) == sdlId) return w.get();
  }
  return nullptr;
}

WindowState* FirstWindow() {
  return State().windows.empty() ? nullptr : State().windows.front().get();
}

}  // namespace detail

using detail::State;

namespace {

// The platform's window worlds draw into a window's client area; ours is the
// game view, back-buffer sized, below the menu strip.
bool ClientRectOfWindow(PlatWindowId window, PlatRect* client) {
  const detail::WindowState* ws = detail::FindWindow(static_cast<WindowId>(window));
  if (!ws) return false;
  *client = PlatRect{0, 0, ws->viewWidth, ws->viewHeight};
  return true;
}

}  // namespace

Status Init() {
  auto& s = State();
  if (s.initialised) return Status::kOk;
  // The platform's own handlers turn signals into a quit request; SDL must not
  // install others. The screen saver stays as the desktop has it until the game
  // switches it off, and pictures are scaled by whole pixels.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return Status::kNoDisplay;
  s.initialised = true;
  PlatSetClientRectProc(&ClientRectOfWindow);
  s.screenSaverAtStart = SDL_IsScreenSaverEnabled() == SDL_TRUE;
  s.screenSaverOn = s.screenSaverAtStart;
  s.cursor = Cursor::kArrow;
  s.pending.clear();
  s.heldButtons = 0;
  s.quitReported = false;
  s.pushedKeysDown.fill(false);
  SDL_StartTextInput();
  return Status::kOk;
}

void Shutdown() {
  auto& s = State();
  if (!s.initialised) return;
  while (!s.windows.empty()) DestroyWindow(s.windows.back()->id);
  if (s.screenSaverAtStart) {
    SDL_EnableScreenSaver();
  } else {
    SDL_DisableScreenSaver();
  }
  if (s.arrowCursor) SDL_FreeCursor(s.arrowCursor);
  if (s.busyCursor) SDL_FreeCursor(s.busyCursor);
  s.arrowCursor = nullptr;
  s.busyCursor = nullptr;
  s.pending.clear();
  s.idle = nullptr;
  s.pushedKeysDown.fill(false);
  PlatSetClientRectProc(nullptr);
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
  s.initialised = false;
}

bool IsInitialised() { return State().initialised; }

std::string ProgramFolder() {
  std::string path(4096, '\0');
  const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
  if (n <= 0 || static_cast<size_t>(n) >= path.size()) return ".";
  path.resize(static_cast<size_t>(n));
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  path.resize(slash);
  return path;
}

int64_t MonotonicMicroseconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1000000 + ts.tv_nsec / 1000;
}

void SleepMicroseconds(int64_t microseconds) {
  if (microseconds <= 0) return;
  timespec ts{static_cast<time_t>(microseconds / 1000000),
              static_cast<long>((microseconds % 1000000) * 1000)};
  // A signal (the quit request) cuts the sleep short, which is what the caller wants.
  nanosleep(&ts, nullptr);
}

void SleepMilliseconds(int32_t milliseconds) { SleepMicroseconds(int64_t{milliseconds} * 1000); }

void SleepUntilMicrosecondsFromNow(int64_t microseconds) {
  if (microseconds <= 0) return;
  timespec due{};
  clock_gettime(CLOCK_MONOTONIC, &due);
  const int64_t nanoseconds = int64_t{due.tv_nsec} + microseconds % 1000000 * 1000;
  due.tv_sec += static_cast<time_t>(microseconds / 1000000 + nanoseconds / 1000000000);
  due.tv_nsec = static_cast<long>(nanoseconds % 1000000000);
  clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr);
}

Status SetCursor(Cursor cursor) {
  auto& s = State();
  if (!s.initialised) return Status::kNoDisplay;
  s.cursor = cursor;
  if (cursor == Cursor::kHidden) {
    return SDL_ShowCursor(SDL_DISABLE) < 0 ? Status::kFailed : Status::kOk;
  }
  SDL_Cursor*& shape = cursor == Cursor::kBusy ? s.busyCursor : s.arrowCursor;
  if (!shape) {
    shape = SDL_CreateSystemCursor(cursor == Cursor::kBusy ? SDL_SYSTEM_CURSOR_WAITARROW
                                                           : SDL_SYSTEM_CURSOR_ARROW);
  }
  // A desktop without cursor shapes keeps its default pointer; showing it is what matters.
  if (shape) SDL_SetCursor(shape);
  return SDL_ShowCursor(SDL_ENABLE) < 0 ? Status::kFailed : Status::kOk;
}

Cursor CurrentCursor() { return State().cursor; }

Status SetScreenSaver(ScreenSaver state) {
  auto& s = State();
  if (!s.initialised) return Status::kNoDisplay;
  if (state == ScreenSaver::kOff) {
    SDL_DisableScreenSaver();
  } else {
    SDL_EnableScreenSaver();
  }
  s.screenSaverOn = SDL_IsScreenSaverEnabled() == SDL_TRUE;
  return s.screenSaverOn == (state == ScreenSaver::kOn) ? Status::kOk : Status::kFailed;
}

ScreenSaver CurrentScreenSaver() {
  return State().screenSaverOn ? ScreenSaver::kOn : ScreenSaver::kOff;
}

}  // namespace host
