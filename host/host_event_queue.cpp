// Desktop events translated into host events: keys into virtual keys (with the
// accelerators and menu mnemonics taken first), text into Windows-1252
// characters, pointer positions into back-buffer pixels.
#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "host/host_event.h"
#include "host/host_key_table.h"
#include "host/host_state.h"
#include "host/host_text.h"
#include "platform/runtime/plat_runtime.h"

namespace host {
namespace detail {

bool PlatformQuitRequested() { return PlatQuitRequested(); }

}  // namespace detail

using detail::HostState;
using detail::State;
using detail::WindowState;

namespace {

uint8_t ModifiersOf(Uint16 mod) {
  uint8_t m = 0;
  if (mod & KMOD_SHIFT) m |= kModShift;
  if (mod & KMOD_CTRL) m |= kModCtrl;
  if (mod & KMOD_ALT) m |= kModAlt;
  if (mod & KMOD_GUI) m |= kModGui;
  return m;
}

uint8_t ButtonBitOf(Uint8 sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT: return kButtonLeft;
    case SDL_BUTTON_RIGHT: return kButtonRight;
    case SDL_BUTTON_MIDDLE: return kButtonMiddle;
    default: return 0;
  }
}

WindowState* WindowOf(Uint32 sdlWindowId) {
  WindowState* ws = detail::FindWindowBySdlId(sdlWindowId);
  return ws ? ws : detail::FirstWindow();
}

Event MakeEvent(EventKind kind, const WindowState* ws) {
  Event e;
  e.kind = kind;
  e.window = ws ? ws->id : kNoWindow;
  return e;
}

void SetPointer(Event& e, const WindowState* ws, int32_t windowX, int32_t windowY) {
  if (!ws) return;
  const ViewPoint p = WindowToView(detail::LayoutOf(*ws), windowX, windowY);
  e.x = p.x;
  e.y = p.y;
  e.inView = p.inView;
}

// The accelerator for a key-down, or null. A disabled item of the same command
// keeps its accelerator from firing.
const Accelerator* MatchAccelerator(const WindowState& ws, uint16_t vk, uint8_t modifiers) {
  const uint8_t wanted = modifiers & (kModCtrl | kModAlt | kModShift);
  for (const Accelerator& a : ws.accelerators) {
    if (a.virtualKey != vk || a.modifiers != wanted) continue;
    for (const Menu& menu : ws.bar.menus) {
      for (const MenuItem& item : menu.items) {
        if (!item.separator && item.command == a.command && !item.enabled) return nullptr;
      }
    }
    return &a;
  }
  return nullptr;
}

int32_t MenuWithMnemonic(const WindowState& ws, uint16_t vk) {
  if (!ws.stripShown || vk == 0 || vk > 0xFF) return -1;
  for (size_t i = 0; i < ws.bar.menus.size(); ++i) {
    const Menu& m = ws.bar.menus[i];
    if (m.enabled && MenuMnemonic(m.title) == static_cast<char>(vk)) return static_cast<int32_t>(i);
  }
  return -1;
}

// Opens a menu in the host's own loop and queues what came of it.
void OpenMenu(WindowState& ws, size_t menuIndex, bool fromKeyboard) {
  const WindowId id = ws.id;
  const int32_t command = detail::RunMenuLoop(ws, menuIndex, fromKeyboard);
  auto& s = State();
  s.heldButtons = 0;
  if (!detail::FindWindow(id)) return;
  Event closed;
  closed.kind = EventKind::kMenuClosed;
  closed.window = id;
  s.pending.push_back(closed);
  if (command != 0) {
    Event chosen;
    chosen.kind = EventKind::kMenuCommand;
    chosen.window = id;
    chosen.command = command;
    s.pending.push_back(chosen);
  }
}

void TranslateKeyDown(const SDL_KeyboardEvent& k) {
  auto& s = State();
  WindowState* ws = WindowOf(k.windowID);
  const uint16_t vk = VirtualKeyFromKeycode(k.keysym.sym);
  const uint8_t mods = ModifiersOf(k.keysym.mod);
  if (ws) {
    if (const Accelerator* a = MatchAccelerator(*ws, vk, mods)) {
      Event e = MakeEvent(EventKind::kMenuCommand, ws);
      e.command = a->command;
      s.pending.push_back(e);
      return;
    }
    if ((mods & (kModAlt | kModCtrl | kModShift)) == kModAlt && !k.repeat) {
      const int32_t menu = MenuWithMnemonic(*ws, vk);
      if (menu >= 0) {
        OpenMenu(*ws, static_cast<size_t>(menu), true);
        return;
      }
    }
  }
  Event e = MakeEvent(EventKind::kKeyDown, ws);
  e.virtualKey = vk;
  e.repeat = k.repeat != 0;
  e.modifiers = mods;
  s.pending.push_back(e);
  // These keys type a character of their own, as the desktop's text input
  // does not report them.
  if ((vk == 0x08 || vk == 0x09 || vk == 0x0D || vk == 0x1B) && !(mods & (kModCtrl | kModAlt))) {
    Event c = MakeEvent(EventKind::kChar, ws);
    c.character = static_cast<uint8_t>(vk);
    c.modifiers = mods;
    s.pending.push_back(c);
  }
}

void TranslateText(const SDL_TextInputEvent& t) {
  auto& s = State();
  WindowState* ws = WindowOf(t.windowID);
  // Alt and Ctrl combinations are commands, not typing (AltGr still types).
  const SDL_Keymod mod = SDL_GetModState();
  if ((mod & (KMOD_LALT | KMOD_CTRL)) && !(mod & (KMOD_RALT | KMOD_MODE))) return;
  // One event a character: its Windows-1252 byte for the game, 0 where the
  // code page has none, and its UTF-8 for the host's name fields.
  const std::string_view text = t.text;
  size_t i = 0;
  while (i < text.size()) {
    const size_t start = i;
    const uint32_t cp = NextUtf8(text, i);
    if (cp == 0xFFFD && (i - start) == 1) continue;  // a malformed byte
    if (cp < 0x20 || cp == 0x7F) continue;
    uint8_t b = 0;
    Event e = MakeEvent(EventKind::kChar, ws);
    e.character = CodePointToWindows1252(cp, b) ? b : 0;
    std::copy(text.begin() + static_cast<std::ptrdiff_t>(start), text.begin() + static_cast<std::ptrdiff_t>(i), e.text);
    s.pending.push_back(e);
  }
}

void TranslateButton(const SDL_MouseButtonEvent& b, bool down) {
  auto& s = State();
  if (b.which == SDL_TOUCH_MOUSEID) return;
  WindowState* ws = WindowOf(b.windowID);
  if (ws) detail::TrackPointer(*ws, b.x, b.y);
  const uint8_t bit = ButtonBitOf(b.button);
  if (bit == 0) return;
  if (down && ws && ws->stripShown && b.button == SDL_BUTTON_LEFT) {
    const int32_t menu = detail::MenuTitleAt(*ws, b.x, b.y);
    if (menu >= 0 && ws->bar.menus[static_cast<size_t>(menu)].enabled) {
      OpenMenu(*ws, static_cast<size_t>(menu), false);
      return;
    }
  }
  if (down) {
    s.heldButtons |= bit;
  } else {
    s.heldButtons &= static_cast<uint8_t>(~bit);
  }
  // The desktop counts clicks; every second one is a double click.
  const bool doubleClick = down && b.clicks >= 2 && b.clicks % 2 == 0;
  Event e = MakeEvent(down ? (doubleClick ? EventKind::kMouseDoubleClick : EventKind::kMouseDown)
                           : EventKind::kMouseUp,
                      ws);
  e.button = bit;
  e.buttons = s.heldButtons;
  e.modifiers = ModifiersOf(static_cast<Uint16>(SDL_GetModState()));
  SetPointer(e, ws, b.x, b.y);
  s.pending.push_back(e);
}

void TranslateWindowEvent(const SDL_WindowEvent& w) {
  auto& s = State();
  WindowState* ws = detail::FindWindowBySdlId(w.windowID);
  if (!ws) return;
  switch (w.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED: s.pending.push_back(MakeEvent(EventKind::kFocusGained, ws)); break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      s.heldButtons = 0;
      s.pending.push_back(MakeEvent(EventKind::kFocusLost, ws));
      break;
    case SDL_WINDOWEVENT_MINIMIZED: s.pending.push_back(MakeEvent(EventKind::kMinimised, ws)); break;
    case SDL_WINDOWEVENT_RESTORED: s.pending.push_back(MakeEvent(EventKind::kRestored, ws)); break;
    case SDL_WINDOWEVENT_CLOSE: s.pending.push_back(MakeEvent(EventKind::kCloseRequest, ws)); break;
    case SDL_WINDOWEVENT_ENTER: detail::TrackPointerCrossing(*ws, true); break;
    case SDL_WINDOWEVENT_LEAVE:
      detail::TrackPointerCrossing(*ws, false);
      s.pending.push_back(MakeEvent(EventKind::kMouseLeave, ws));
      break;
    case SDL_WINDOWEVENT_EXPOSED:
      detail::RenderWindow(*ws, true);
      s.pending.push_back(MakeEvent(EventKind::kExpose, ws));
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      ws->overlaysDirty = true;
      detail::RenderWindow(*ws, true);
      break;
    default: break;
  }
}

void Translate(const SDL_Event& ev) {
  auto& s = State();
  switch (ev.type) {
    case SDL_KEYDOWN: TranslateKeyDown(ev.key); break;
    case SDL_KEYUP: {
      WindowState* ws = WindowOf(ev.key.windowID);
      Event e = MakeEvent(EventKind::kKeyUp, ws);
      e.virtualKey = VirtualKeyFromKeycode(ev.key.keysym.sym);
      e.modifiers = ModifiersOf(ev.key.keysym.mod);
      s.pending.push_back(e);
      break;
    }
    case SDL_TEXTINPUT: TranslateText(ev.text); break;
    case SDL_MOUSEMOTION: {
      if (ev.motion.which == SDL_TOUCH_MOUSEID) break;
      WindowState* ws = WindowOf(ev.motion.windowID);
      if (ws) detail::TrackPointer(*ws, ev.motion.x, ev.motion.y);
      Event e = MakeEvent(EventKind::kMouseMove, ws);
      e.buttons = s.heldButtons;
      SetPointer(e, ws, ev.motion.x, ev.motion.y);
      s.pending.push_back(e);
      break;
    }
    case SDL_MOUSEBUTTONDOWN: TranslateButton(ev.button, true); break;
    case SDL_MOUSEBUTTONUP: TranslateButton(ev.button, false); break;
    case SDL_WINDOWEVENT: TranslateWindowEvent(ev.window); break;
    case SDL_QUIT: s.pending.push_back(MakeEvent(EventKind::kCloseRequest, detail::FirstWindow())); break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      for (auto& w : s.windows) {
        detail::RestoreViewTexture(*w);
        w->overlaysDirty = true;
        detail::RenderWindow(*w, true);
      }
      break;
    default: break;
  }
}

bool TakePending(Event& out) {
  auto& s = State();
  if (!s.pending.empty()) {
    out = s.pending.front();
    s.pending.pop_front();
    return true;
  }
  return false;
}

void CheckPlatformQuit() {
  auto& s = State();
  if (!detail::PlatformQuitRequested()) {
    s.quitReported = false;  // cleared: a later request is reported again
    return;
  }
  if (s.quitReported) return;
  // Reported once: the game is already on its way out.
  s.quitReported = true;
  s.pending.push_back(MakeEvent(EventKind::kCloseRequest, detail::FirstWindow()));
}

// Drivers with no desktop behind them (dummy, offscreen) have nothing to block
// on, and SDL's wait polls them every millisecond. Their only events are those
// this program pushes, on this thread, before it waits: the slice is slept.
bool DriverWaitsForEvents() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver == nullptr || (std::strcmp(driver, "dummy") != 0 && std::strcmp(driver, "offscreen") != 0);
}

}  // namespace

bool PollEvent(Event& out) { return WaitEvent(out, 0); }

bool WaitEvent(Event& out, int32_t timeoutMs) {
  out = Event{};
  if (!State().initialised) return false;
  const Uint64 deadline = SDL_GetTicks64() + static_cast<Uint64>(std::max(timeoutMs, 0));
  for (;;) {
    CheckPlatformQuit();
    if (TakePending(out)) return true;
    SDL_Event ev;
    // Two poll cycles: the desktop ends each cycle early, and events handed back
    // by a menu loop wait in the next one.
    for (int cycle = 0; cycle < 2; ++cycle) {
      while (SDL_PollEvent(&ev)) {
        Translate(ev);
        if (TakePending(out)) return true;
      }
    }
    const Uint64 now = SDL_GetTicks64();
    if (now >= deadline) return false;
    // Short slices, so that a quit request from a signal is seen at once.
    const int slice = static_cast<int>(std::min<Uint64>(deadline - now, 20));
    if (!DriverWaitsForEvents()) {
      SDL_Delay(static_cast<Uint32>(slice));
      continue;
    }
    if (SDL_WaitEventTimeout(&ev, slice)) {
      Translate(ev);
    }
  }
}

void ReadKeyboardState(uint8_t states[256]) {
  std::fill(states, states + 256, uint8_t{0});
  if (!State().initialised) return;
  int count = 0;
  const Uint8* keys = SDL_GetKeyboardState(&count);
  const auto& pushed = State().pushedKeysDown;
  for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
    const bool desktop = sc < count && keys[sc] != 0;
    if (!desktop && !pushed[static_cast<size_t>(sc)]) continue;
    const SDL_Keycode code = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(sc));
    if (const uint16_t vk = VirtualKeyFromKeycode(code); vk != 0 && vk < 256) states[vk] = 0x80;
    if (const uint16_t side = SidedVirtualKeyFromKeycode(code); side != 0) states[side] = 0x80;
  }
}

void SetIdleCallback(std::function<void()> callback) { State().idle = std::move(callback); }

}  // namespace host
