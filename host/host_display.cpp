// Display modes, the usable desktop and the pointer, over SDL.
#include "host/host_display.h"

#include <SDL.h>

#include <string_view>

#include "host/host_state.h"

namespace host {
namespace {

int DisplayOf(WindowId window) {
  const detail::WindowState* ws = detail::FindWindow(window);
  if (!ws) return 0;
  const int index = SDL_GetWindowDisplayIndex(ws->window);
  return index < 0 ? 0 : index;
}

// Drivers whose desktop reports where the pointer is anywhere on screen. The
// others (dummy, offscreen, wayland, kmsdrm) report only positions their own
// events gave, so there the host's own record of pointer events answers.
bool HasGlobalPointer() {
  const char* name = SDL_GetCurrentVideoDriver();
  if (!name) return false;
  const std::string_view driver(name);
  return driver == "x11" || driver == "windows" || driver == "cocoa";
}

}  // namespace

namespace detail {

void TrackPointer(WindowState& ws, int32_t windowX, int32_t windowY) {
  int w = 0, h = 0;
  SDL_GetWindowSize(ws.window, &w, &h);
  ws.pointerInside = windowX >= 0 && windowY >= 0 && windowX < w && windowY < h;
}

void TrackPointerCrossing(WindowState& ws, bool entered) { ws.pointerInside = entered; }

}  // namespace detail

std::vector<DisplayMode> ListDisplayModes(WindowId window) {
  std::vector<DisplayMode> modes;
  if (!detail::State().initialised) return modes;
  const int display = DisplayOf(window);
  const int count = SDL_GetNumDisplayModes(display);
  for (int i = 0; i < count; ++i) {
    SDL_DisplayMode mode{};
    if (SDL_GetDisplayMode(display, i, &mode) != 0) break;
    int bits = static_cast<int>(SDL_BITSPERPIXEL(mode.format));
    // SDL reports 32-bit formats with padding as 24 bits of colour; the
    // desktop calls them 32-bit modes.
    if (SDL_BYTESPERPIXEL(mode.format) == 4) bits = 32;
    modes.push_back(DisplayMode{mode.w, mode.h, bits});
  }
  return modes;
}

bool UsableDesktopSize(WindowId window, int32_t& width, int32_t& height) {
  width = height = 0;
  if (!detail::State().initialised) return false;
  SDL_Rect r{};
  if (SDL_GetDisplayUsableBounds(DisplayOf(window), &r) != 0 || r.w <= 0 || r.h <= 0) return false;
  width = r.w;
  height = r.h;
  return true;
}

std::string VideoDriverName() {
  const char* name = detail::State().initialised ? SDL_GetCurrentVideoDriver() : nullptr;
  return name ? name : "";
}

bool IsPointerInsideWindow(WindowId window) {
  const detail::WindowState* ws = detail::FindWindow(window);
  if (!ws) return false;
  if (!HasGlobalPointer()) return ws->pointerInside;
  int px = 0, py = 0, x = 0, y = 0, w = 0, h = 0;
  int top = 0, left = 0, bottom = 0, right = 0;
  SDL_GetGlobalMouseState(&px, &py);
  SDL_GetWindowPosition(ws->window, &x, &y);
  SDL_GetWindowSize(ws->window, &w, &h);
  // Without a window manager there is no frame; the borders stay 0.
  SDL_GetWindowBordersSize(ws->window, &top, &left, &bottom, &right);
  return px >= x - left && px < x + w + right && py >= y - top && py < y + h + bottom;
}

Status RaiseWindow(WindowId window) {
  detail::WindowState* ws = detail::FindWindow(window);
  if (!ws) return Status::kBadWindow;
  SDL_RaiseWindow(ws->window);
  return Status::kOk;
}

Status CentreWindow(WindowId window) {
  detail::WindowState* ws = detail::FindWindow(window);
  if (!ws) return Status::kBadWindow;
  if (!ws->fullscreen) SDL_SetWindowPosition(ws->window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
  return Status::kOk;
}

}  // namespace host
