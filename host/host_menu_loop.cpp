// The host's own loop while a menu is open: the game waits, the window keeps
// repainting from its last picture, and the idle callback runs every 10 ms.
#include <SDL.h>

#include <cctype>
#include <vector>

#include "host/host_key_table.h"
#include "host/host_state.h"

namespace host::detail {
namespace {

constexpr Uint64 kIdlePeriodMs = 10;

bool Usable(const Menu& menu, int32_t item) {
  if (item < 0 || static_cast<size_t>(item) >= menu.items.size()) return false;
  const MenuItem& it = menu.items[static_cast<size_t>(item)];
  return !it.separator && it.enabled && menu.enabled;
}

// The next selectable item from `from` in direction `step`, wrapping; -1 when none.
int32_t NextItem(const Menu& menu, int32_t from, int32_t step) {
  const auto n = static_cast<int32_t>(menu.items.size());
  if (n == 0) return -1;
  int32_t i = from;
  for (int32_t k = 0; k < n; ++k) {
    i = (i + step + n) % n;
    if (!menu.items[static_cast<size_t>(i)].separator) return i;
  }
  return -1;
}

struct MenuLoop {
  WindowState& ws;
  int32_t chosen = 0;
  bool done = false;
  // Keys let go while the menu is open: the game gets their releases once it
  // closes, so that a key it saw go down is not left held for it.
  std::vector<SDL_Event> releases = {};

  const Menu& Current() const { return ws.bar.menus[static_cast<size_t>(ws.openMenu)]; }

  void Redraw() {
    ws.overlaysDirty = true;
    RenderWindow(ws, true);
  }

  void Open(int32_t menu, bool selectFirst) {
    ws.openMenu = menu;
    ws.hotItem = selectFirst ? NextItem(Current(), -1, 1) : -1;
    Redraw();
  }

  void SwitchBy(int32_t step) {
    const auto n = static_cast<int32_t>(ws.bar.menus.size());
    for (int32_t k = 1; k <= n; ++k) {
      const int32_t m = ((ws.openMenu + step * k) % n + n) % n;
      if (ws.bar.menus[static_cast<size_t>(m)].enabled) {
        Open(m, true);
        return;
      }
    }
  }

  void Choose(int32_t item) {
    if (!Usable(Current(), item)) return;
    chosen = Current().items[static_cast<size_t>(item)].command;
    done = true;
  }

  // Events that belong to the game end the menu and are handed back to it.
  void HandBack(const SDL_Event& ev) {
    SDL_Event copy = ev;
    SDL_PushEvent(&copy);
    done = true;
  }

  void OnMotion(int32_t x, int32_t y) {
    const int32_t title = MenuTitleAt(ws, x, y);
    if (title >= 0 && title != ws.openMenu && ws.bar.menus[static_cast<size_t>(title)].enabled) {
      Open(title, false);
      return;
    }
    const int32_t item = PopupItemAt(ws, static_cast<size_t>(ws.openMenu), x, y);
    if (item != ws.hotItem && (item >= 0 || title < 0)) {
      ws.hotItem = item;
      Redraw();
    }
  }

  void OnButton(const SDL_MouseButtonEvent& b, bool down) {
    const int32_t title = MenuTitleAt(ws, b.x, b.y);
    if (!down) {
      // Releasing over an item chooses it, so a press on the title can be dragged down.
      const int32_t item = PopupItemAt(ws, static_cast<size_t>(ws.openMenu), b.x, b.y);
      if (item >= 0) Choose(item);
      return;
    }
    if (title == ws.openMenu) {
      done = true;  // a second click on the open title closes it
    } else if (title >= 0) {
      if (ws.bar.menus[static_cast<size_t>(title)].enabled) Open(title, false);
    } else {
      const Rect r = PopupRect(ws, static_cast<size_t>(ws.openMenu));
      const bool inside = b.x >= r.x && b.x < r.x + r.width && b.y >= r.y && b.y < r.y + r.height;
      if (!inside) done = true;  // a click elsewhere closes the menu and is used up
    }
  }

  // The arrows step on the press and on each of the desktop's repeats;
  // everything else acts on the press alone, so that a key held from before
  // the menu opened chooses nothing.
  void OnKey(const SDL_KeyboardEvent& k) {
    const uint16_t vk = VirtualKeyFromKeycode(k.keysym.sym);
    switch (vk) {
      case 0x25: SwitchBy(-1); return;                    // Left
      case 0x27: SwitchBy(1); return;                     // Right
      case 0x26: ws.hotItem = NextItem(Current(), ws.hotItem < 0 ? 0 : ws.hotItem, -1); Redraw(); return;
      case 0x28: ws.hotItem = NextItem(Current(), ws.hotItem, 1); Redraw(); return;
      default: break;
    }
    if (k.repeat) return;
    switch (vk) {
      case 0x1B: done = true; return;                     // Escape
      case 0x12: done = true; return;                     // Alt alone closes, as a menu bar does
      case 0x0D: Choose(ws.hotItem); return;              // Return
      default: break;
    }
    if (vk == 0 || vk > 0xFF) return;
    const Menu& menu = Current();
    for (size_t i = 0; i < menu.items.size(); ++i) {
      if (!menu.items[i].separator && MenuMnemonic(menu.items[i].text) == static_cast<char>(vk)) {
        Choose(static_cast<int32_t>(i));
        return;
      }
    }
  }

  void Handle(const SDL_Event& ev) {
    switch (ev.type) {
      case SDL_QUIT: HandBack(ev); break;
      case SDL_WINDOWEVENT:
        switch (ev.window.event) {
          case SDL_WINDOWEVENT_CLOSE:
          case SDL_WINDOWEVENT_FOCUS_LOST:
          case SDL_WINDOWEVENT_MINIMIZED: HandBack(ev); break;
          case SDL_WINDOWEVENT_ENTER: TrackPointerCrossing(ws, true); break;
          case SDL_WINDOWEVENT_LEAVE: TrackPointerCrossing(ws, false); break;
          case SDL_WINDOWEVENT_EXPOSED:
          case SDL_WINDOWEVENT_SIZE_CHANGED: Redraw(); break;
          default: break;
        }
        break;
      case SDL_MOUSEMOTION:
        TrackPointer(ws, ev.motion.x, ev.motion.y);
        OnMotion(ev.motion.x, ev.motion.y);
        break;
      case SDL_MOUSEBUTTONDOWN:
        TrackPointer(ws, ev.button.x, ev.button.y);
        if (ev.button.button == SDL_BUTTON_LEFT) OnButton(ev.button, true);
        break;
      case SDL_MOUSEBUTTONUP: if (ev.button.button == SDL_BUTTON_LEFT) OnButton(ev.button, false); break;
      case SDL_KEYDOWN: OnKey(ev.key); break;
      case SDL_KEYUP: releases.push_back(ev); break;
      case SDL_RENDER_TARGETS_RESET:
      case SDL_RENDER_DEVICE_RESET: RestoreViewTexture(ws); Redraw(); break;
      default: break;  // text belongs to the menu while it is open
    }
  }
};

}  // namespace

int32_t RunMenuLoop(WindowState& ws, size_t menuIndex, bool fromKeyboard) {
  if (menuIndex >= ws.bar.menus.size()) return 0;
  MenuLoop loop{ws};
  loop.Open(static_cast<int32_t>(menuIndex), fromKeyboard);
  Uint64 nextIdle = SDL_GetTicks64() + kIdlePeriodMs;
  while (!loop.done) {
    // The idle callback may have changed the menus under the open one.
    if (PlatformQuitRequested() || static_cast<size_t>(ws.openMenu) >= ws.bar.menus.size()) break;
    const Uint64 now = SDL_GetTicks64();
    if (now >= nextIdle) {
      if (State().idle) State().idle();
      nextIdle = std::max(nextIdle + kIdlePeriodMs, now + 1);
      continue;
    }
    SDL_Event ev;
    if (SDL_WaitEventTimeout(&ev, static_cast<int>(nextIdle - now))) loop.Handle(ev);
  }
  ws.openMenu = -1;
  ws.hotItem = -1;
  loop.Redraw();
  for (SDL_Event& release : loop.releases) SDL_PushEvent(&release);
  return loop.chosen;
}

}  // namespace host::detail
