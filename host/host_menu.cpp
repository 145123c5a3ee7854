// The menu model of a window and its accelerator table.
#include "host/host_menu.h"

#include <cctype>

#include "host/host_state.h"
#include "host/host_text_renderer.h"

namespace host {

using detail::FindWindow;
using detail::WindowState;

namespace {

// Held but never deleted here, so the caller keeps ownership. While it is null the strip measures
// and draws plain boxes for characters.
TextRenderer* gTextRenderer = nullptr;

// Shared last step of the calls that alter the bar. The dirty flag is set before the render and
// also for a hidden strip, whose repaint is left for later.
void Changed(WindowState& ws) {
  ws.overlaysDirty = true;
  if (ws.stripShown) detail::RenderWindow(ws, true);
}

}  // namespace

void SetTextRenderer(TextRenderer* renderer) {
  gTextRenderer = renderer;
  // The strip's height follows the font's.
  for (auto& w : detail::State().windows) {
    w->overlaysDirty = true;
    if (w->stripShown) {
      detail::ApplyWindowedSize(*w);
      detail::RenderWindow(*w, true);
    }
  }
}

TextRenderer* GetTextRenderer() { return gTextRenderer; }

// "Save &As\tF12" gives "Save As" with index 5; "A&&B&C" gives "A&BC" with index 3.
std::string MenuLabel(const std::string& text, int32_t* mnemonicIndex) {
  std::string out;
  int32_t mark = -1;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\t') break;
    if (c == '&') {
      if (i + 1 < text.size() && text[i + 1] == '&') {
        out += '&';
        ++i;
      } else if (i + 1 < text.size() && text[i + 1] != '\t' && mark < 0) {
        // The index counts drawn characters, so it is taken before the letter is appended. Only
        // the first mark counts, and an "&" at the end or before a tab is dropped, so an index
        // always has its letter in the result.
        mark = static_cast<int32_t>(out.size());
      }
      continue;
    }
    out += c;
  }
  if (mnemonicIndex) *mnemonicIndex = mark;
  return out;
}

char MenuMnemonic(const std::string& text) {
  int32_t index = -1;
  const std::string label = MenuLabel(text, &index);
  if (index < 0) return 0;
  // The cast matters for letters above 0x7F: toupper is undefined for negative values, which a
  // signed char would give.
  return static_cast<char>(std::toupper(static_cast<unsigned char>(label[static_cast<size_t>(index)])));
}

Status SetMenuBar(WindowId window, const MenuBar& bar) {
  WindowState* ws = FindWindow(window);
  if (!ws) return Status::kBadWindow;
  // An open menu's index may lie past the end of the new bar; DrawPopup and RunMenuLoop both check
  // for that.
  ws->bar = bar;
  Changed(*ws);
  return Status::kOk;
}

MenuBar GetMenuBar(WindowId window) {
  const WindowState* ws = FindWindow(window);
  return ws ? ws->bar : MenuBar{};
}

Status SetMenuEnabled(WindowId window, size_t menuIndex, bool enabled) {
  WindowState* ws = FindWindow(window);
  if (!ws) return Status::kBadWindow;
  if (menuIndex >= ws->bar.menus.size()) return Status::kBadArgument;
  ws->bar.menus[menuIndex].enabled = enabled;
  Changed(*ws);
  return Status::kOk;
}

namespace {

// Separators are skipped because their command defaults to 0 and would match a search for 0. A
// command found several times still causes one repaint, an unknown one none.
template <typename Fn>
Status ForItemsOf(WindowId window, int32_t command, Fn fn) {
  WindowState* ws = FindWindow(window);
  if (!ws) return Status::kBadWindow;
  bool found = false;
  for (Menu& menu : ws->bar.menus) {
    for (MenuItem& item : menu.items) {
      if (!item.separator && item.command == command) {
        fn(item);
        found = true;
      }
    }
  }
  if (!found) return Status::kBadArgument;
  Changed(*ws);
  return Status::kOk;
}

}  // namespace

Status SetMenuItemEnabled(WindowId window, int32_t command, bool enabled) {
  return ForItemsOf(window, command, [enabled](MenuItem& item) { item.enabled = enabled; });
}

Status SetMenuItemChecked(WindowId window, int32_t command, bool checked) {
  return ForItemsOf(window, command, [checked](MenuItem& item) { item.checked = checked; });
}

Status SetAccelerators(WindowId window, std::vector<Accelerator> accelerators) {
  WindowState* ws = FindWindow(window);
  if (!ws) return Status::kBadWindow;
  // Accelerators are not part of the drawn strip, so nothing is marked dirty.
  ws->accelerators = std::move(accelerators);
  return Status::kOk;
}

Status SetMenuStrip(WindowId window, StripVisibility visibility) {
  WindowState* ws = FindWindow(window);
  if (!ws) return Status::kBadWindow;
  const bool shown = visibility == StripVisibility::kShown;
  if (ws->stripShown == shown) return Status::kOk;
  // Stored before the calls below, which are given only ws and must find the new state in it.
  ws->stripShown = shown;
  ws->overlaysDirty = true;
  detail::ApplyWindowedSize(*ws);
  detail::RenderWindow(*ws, true);
  return Status::kOk;
}

bool IsMenuStripShown(WindowId window) {
  const WindowState* ws = FindWindow(window);
  return ws && ws->stripShown;
}

int32_t MenuStripHeight(WindowId window) {
  const WindowState* ws = FindWindow(window);
  return ws ? detail::StripHeightOf(*ws) : 0;
}

}  // namespace host
