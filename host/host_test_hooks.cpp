/*
 * Lets tests act as the user and see what the host shows. The push functions build SDL events like
 * those of a desktop and put them on SDL's queue, so nothing happens until the host reads that
 * queue. The others run the idle callback, read back the title, picture or drawn pixels, or find
 * the point to click for a menu. Windows are looked up in the shared host state by the host's own
 * id.
 */
#include "host/host_test_hooks.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "host/host_key_table.h"
#include "host/host_state.h"

namespace host::test {
namespace {

// SDL events carry SDL's window id, not the host's. An unknown window gives 0, which SDL uses for
// no window, and the event is pushed all the same.
Uint32 SdlIdOf(WindowId window) {
  const detail::WindowState* ws = detail::FindWindow(window);
  return ws ? SDL_GetWindowID(ws->window) : 0;
}

Uint16 SdlModifiers(uint8_t m) {
  Uint16 out = 0;
  if (m & kModShift) out |= KMOD_LSHIFT;
  if (m & kModCtrl) out |= KMOD_LCTRL;
  if (m & kModAlt) out |= KMOD_LALT;
  if (m & kModGui) out |= KMOD_LGUI;
  return out;
}

}  // namespace

bool RunIdleCallback() {
  // This is a copy, so the callback may replace or clear the stored function while it runs.
  const auto idle = detail::State().idle;
  if (!idle) return false;
  idle();
  return true;
}

int32_t ArrowKeycode(ArrowKey arrow) {
  // The arrows' Windows virtual keys, which the key table maps to desktop codes.
  switch (arrow) {
    case ArrowKey::kUp:
      return KeycodeFromVirtualKey(0x26);
    case ArrowKey::kDown:
      return KeycodeFromVirtualKey(0x28);
    case ArrowKey::kLeft:
      return KeycodeFromVirtualKey(0x25);
    case ArrowKey::kRight:
      return KeycodeFromVirtualKey(0x27);
  }
  return 0;
}

void PushKey(WindowId window, int32_t keycode, bool down, bool repeat, uint8_t modifiers) {
  SDL_Event ev{};
  ev.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  ev.key.windowID = SdlIdOf(window);
  ev.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  ev.key.repeat = repeat ? 1 : 0;
  ev.key.keysym.sym = keycode;
  ev.key.keysym.scancode = SDL_GetScancodeFromKey(keycode);
  ev.key.keysym.mod = SdlModifiers(modifiers);
  const SDL_Scancode scancode = ev.key.keysym.scancode;
  // The scancode indexes the array, so a key code without one is not recorded. The mark changes at
  // once, before the event is read, and stays until a matching up is pushed or the host shuts
  // down.
  if (scancode > SDL_SCANCODE_UNKNOWN && scancode < SDL_NUM_SCANCODES) {
    detail::State().pushedKeysDown[static_cast<size_t>(scancode)] = down;
  }
  SDL_PushEvent(&ev);
}

void PushText(WindowId window, std::string_view utf8) {
  SDL_Event ev{};
  ev.type = SDL_TEXTINPUT;
  ev.text.windowID = SdlIdOf(window);
  // Text beyond the event's fixed buffer is cut, counted in bytes and not characters. One byte is
  // kept back for the ending zero, which the zeroed event already holds.
  const size_t n = std::min(utf8.size(), sizeof(ev.text.text) - 1);
  std::memcpy(ev.text.text, utf8.data(), n);
  SDL_PushEvent(&ev);
}

void PushMouseMotion(WindowId window, int32_t x, int32_t y) {
  SDL_Event ev{};
  ev.type = SDL_MOUSEMOTION;
  ev.motion.windowID = SdlIdOf(window);
  ev.motion.x = x;
  ev.motion.y = y;
  SDL_PushEvent(&ev);
}

// The clicks value is passed on as SDL would count them: 2 marks the second press of a double
// click.
void PushMouseButton(WindowId window, uint8_t button, bool down, uint8_t clicks, int32_t x, int32_t y) {
  SDL_Event ev{};
  ev.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  ev.button.windowID = SdlIdOf(window);
  ev.button.button = button;
  ev.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  ev.button.clicks = clicks;
  ev.button.x = x;
  ev.button.y = y;
  SDL_PushEvent(&ev);
}

void PushWindowEvent(WindowId window, WindowEventKind kind) {
  SDL_Event ev{};
  ev.type = SDL_WINDOWEVENT;
  ev.window.windowID = SdlIdOf(window);
  switch (kind) {
    case WindowEventKind::kFocusGained: ev.window.event = SDL_WINDOWEVENT_FOCUS_GAINED; break;
    case WindowEventKind::kFocusLost: ev.window.event = SDL_WINDOWEVENT_FOCUS_LOST; break;
    case WindowEventKind::kMinimised: ev.window.event = SDL_WINDOWEVENT_MINIMIZED; break;
    case WindowEventKind::kRestored: ev.window.event = SDL_WINDOWEVENT_RESTORED; break;
    case WindowEventKind::kClose: ev.window.event = SDL_WINDOWEVENT_CLOSE; break;
    case WindowEventKind::kExposed: ev.window.event = SDL_WINDOWEVENT_EXPOSED; break;
    case WindowEventKind::kLeave: ev.window.event = SDL_WINDOWEVENT_LEAVE; break;
    case WindowEventKind::kEnter: ev.window.event = SDL_WINDOWEVENT_ENTER; break;
  }
  SDL_PushEvent(&ev);
}

void PushQuit() {
  SDL_Event ev{};
  ev.type = SDL_QUIT;
  SDL_PushEvent(&ev);
}

std::string WindowTitle(WindowId window) {
  const detail::WindowState* ws = detail::FindWindow(window);
  return ws ? SDL_GetWindowTitle(ws->window) : "";
}

std::vector<uint8_t> LastPicture(WindowId window) {
  const detail::WindowState* ws = detail::FindWindow(window);
  return ws ? ws->picture : std::vector<uint8_t>{};
}

std::vector<uint8_t> ReadWindowPixels(WindowId window, int32_t& width, int32_t& height) {
  // Both sizes stay 0 on each failure and are set only once the pixels have been read.
  width = height = 0;
  detail::WindowState* ws = detail::FindWindow(window);
  if (!ws) return {};
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(ws->renderer, &w, &h) != 0 || w <= 0 || h <= 0) return {};
  // A renderer that keeps its drawing is read as the last present left it;
  // another one is drawn again first, its buffer undefined after a present.
  if (!detail::KeepsWholeDrawing(*ws)) detail::RenderWindow(*ws, false);
  // Rows are packed at 3 bytes a pixel, blue first, the same layout that Desktop::Grab returns.
  std::vector<uint8_t> out(static_cast<size_t>(w) * h * 3);
  if (SDL_RenderReadPixels(ws->renderer, nullptr, SDL_PIXELFORMAT_BGR24, out.data(), w * 3) != 0) return {};
  width = w;
  height = h;
  return out;
}

bool MenuTitleCentre(WindowId window, size_t menu, int32_t& x, int32_t& y) {
  const detail::WindowState* ws = detail::FindWindow(window);
  if (!ws || menu >= ws->bar.menus.size()) return false;
  const Rect r = detail::MenuTitleRect(*ws, menu);
  x = r.x + r.width / 2;
  y = r.y + r.height / 2;
  return true;
}

// Takes the item's place from the popup's own hit test instead of working out the layout again. It
// walks down the middle column to the first row that belongs to the item, then on to the last:
// rows 40 to 59 give y 49. An item that no row hits gives false and leaves x and y untouched.
bool MenuItemCentre(WindowId window, size_t menu, size_t item, int32_t& x, int32_t& y) {
  const detail::WindowState* ws = detail::FindWindow(window);
  if (!ws || menu >= ws->bar.menus.size() || item >= ws->bar.menus[menu].items.size()) return false;
  const Rect r = detail::PopupRect(*ws, menu);
  for (int32_t yy = r.y; yy < r.y + r.height; ++yy) {
    if (detail::PopupItemAt(*ws, menu, r.x + r.width / 2, yy) != static_cast<int32_t>(item)) continue;
    int32_t end = yy;
    while (detail::PopupItemAt(*ws, menu, r.x + r.width / 2, end + 1) == static_cast<int32_t>(item)) ++end;
    x = r.x + r.width / 2;
    y = (yy + end) / 2;
    return true;
  }
  return false;
}

}  // namespace host::test
