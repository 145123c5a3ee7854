// The game window over the host: creation, display modes and full screen,
// activation, the menu strip and the message boxes.
#include "presentation/window/game_window.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "host/host.h"
#include "host/host_text.h"
#include "presentation/window/font_text_renderer.h"
#include "presentation/window/program_pictures.h"

// Every GameWindow that exists, open or not; the constructor adds and the destructor removes. The
// list does not own them.
std::vector<GameWindow*> gGameWindows;
// The window constructed or brought to front last. It becomes null when that window is destroyed,
// even if others remain.
GameWindow* gCurrentGameWindow = nullptr;

namespace {

void SetProgramIcon(host::WindowId window) {
  const PixelBuffer* icon = GetProgramPicture(ProgramPicture::kWindowIcon);
  if (!icon) return;
  const std::vector<uint8_t> pixels = PictureToBgra(*icon);
  if (!pixels.empty()) host::SetWindowIcon(window, pixels.data(), icon->width, icon->height, 4, icon->width * 4);
}

}  // namespace

// Returns the depth to use for exactly this width and height, or nothing if no listed mode fits.
// Only 32 and 24 have fallbacks: a request for 16 bits either matches or fails.
std::optional<int32_t> ChooseDisplayDepth(std::span<const host::DisplayMode> modes, int32_t width,
                                          int32_t height, int32_t bitsPerPixel) {
  auto has = [&](int32_t bits) {
    return std::any_of(modes.begin(), modes.end(), [&](const host::DisplayMode& m) {
      return m.width == width && m.height == height && m.bitsPerPixel == bits;
    });
  };
  int32_t depth = bitsPerPixel;
  if (has(depth)) return depth;
  // The fallbacks run in sequence, each from the depth searched last, so that a
  // request for 32 bits tries 32, 24, 32, 16 and one for 24 tries 24, 32, 16.
  if (depth == 32) {
    depth = 24;
    if (has(depth)) return depth;
  }
  if (depth == 24) {
    depth = 32;
    if (has(depth)) return depth;
  }
  if (depth == 32) {
    depth = 16;
    if (has(depth)) return depth;
  }
  return std::nullopt;
}

int32_t ChooseWindowScale(int32_t viewWidth, int32_t viewHeight, int32_t stripHeight, int32_t desktopWidth,
                          int32_t desktopHeight, const char* scaleSetting, bool dummyDriver) {
  if (scaleSetting && *scaleSetting) {
    char* end = nullptr;
    const long value = std::strtol(scaleSetting, &end, 10);
    // The whole setting must be a number from 1 to 16: "3" is taken, while "3x" leaves characters
    // behind and falls through to the computed scale.
    if (end && *end == '\0' && value >= 1 && value <= 16) return static_cast<int32_t>(value);
  }
  if (dummyDriver || viewWidth <= 0 || viewHeight <= 0) return 1;
  const int64_t byWidth = int64_t{desktopWidth} / viewWidth;
  // The strip takes its height off the desktop before dividing: a 640 by 480 view with a strip of
  // 20 on 1920 by 1080 gives 3 by width and 1060 / 480 = 2 by height, so the scale is 2. A desktop
  // smaller than the view still gives 1.
  const int64_t byHeight = (int64_t{desktopHeight} - std::max(stripHeight, 0)) / viewHeight;
  return static_cast<int32_t>(std::clamp<int64_t>(std::min(byWidth, byHeight), 1, 16));
}

GameWindow::GameWindow(int32_t width_, int32_t height_, int32_t bitsPerPixel_, FullscreenMode wantFullscreen_,
                       MenuBarMode hasMenu_, std::string title_, NativeHandles handles)
    : width(width_),
      height(height_),
      bitsPerPixel(bitsPerPixel_),
      title(std::move(title_)),
      wantFullscreen(wantFullscreen_ == FullscreenMode::kFullscreen ? 1 : 0),
      hasMenu(hasMenu_ == MenuBarMode::kShown ? 1 : 0),
      nativeHandles(handles),
      displayDepth(bitsPerPixel_) {
  // The handles passed in may name a window, but this object has none until Create makes one.
  nativeHandles.window = host::kNoWindow;
  gGameWindows.push_back(this);
  gCurrentGameWindow = this;
}

GameWindow::~GameWindow() {
  Close();
  auto it = std::find(gGameWindows.begin(), gGameWindows.end(), this);
  if (it != gGameWindows.end()) gGameWindows.erase(it);
  // Nothing may reach a destroyed window through the current-window pointer.
  if (gCurrentGameWindow == this) gCurrentGameWindow = nullptr;
}

void GameWindow::SetMenuHandle(const host::MenuBar& bar) {
  menu = bar;
  // Before the window is open the bar is only kept; Create hands it over.
  if (open) host::SetMenuBar(nativeHandles.window, *menu);
}

// The strip needs all three: a wish for a menu, windowed mode and a bar that has been set. Call it
// again after any of them changes.
void GameWindow::ApplyMenuStrip() {
  const bool shown = hasMenu && !fullscreen && menu.has_value();
  host::SetMenuStrip(nativeHandles.window, shown ? host::StripVisibility::kShown : host::StripVisibility::kHidden);
}

int GameWindow::Create(FullscreenMode mode) {
  const bool fs = mode == FullscreenMode::kFullscreen;
  // Creating again replaces the earlier host window, so its id is not lost.
  if (open) Close();
  fullscreen = fs ? 1 : 0;
  if (!host::IsInitialised()) return kGameWindowNoDesktop;
  // Before the window: the strip's height follows the menu font.
  InstallMenuTextRenderer();
  host::WindowSpec spec;
  spec.viewWidth = width;
  spec.viewHeight = height;
  spec.scale = 1;
  spec.title = title;
  spec.fullscreen = false;
  host::WindowId id = host::kNoWindow;
  if (host::CreateWindow(spec, id) != host::Status::kOk) {
    fullscreen = 0;
    return kGameWindowFailed;
  }
  nativeHandles.window = id;
  SetProgramIcon(id);
  if (menu) host::SetMenuBar(id, *menu);
  // A window made full screen has no menu bar until ShowMenuBar.
  if (!hasMenu || fs) hasMenu = 0;
  // Must come before the scale is chosen, because the strip's height enters that calculation.
  ApplyMenuStrip();

  int32_t deskW = 0, deskH = 0;
  host::UsableDesktopSize(id, deskW, deskH);
  scale = ChooseWindowScale(width, height, host::MenuStripHeight(id), deskW, deskH, std::getenv("KQ_SCALE"),
                            host::VideoDriverName() == "dummy");
  host::SetWindowScale(id, scale);

  if (fs) {
    if (ChangeDisplayMode(width, height, bitsPerPixel, FullscreenMode::kFullscreen) != 0) {
      // open is not set yet, so the nested Create would not close this window by itself. The retry
      // runs once at most, as the windowed path makes no mode change that could fail.
      Close();
      return Create(FullscreenMode::kWindowed);
    }
  } else {
    host::CentreWindow(id);
  }
  open = 1;
  return kGameWindowOk;
}

void GameWindow::Show() {
  if (nativeHandles.window != host::kNoWindow) host::ShowWindow(nativeHandles.window);
}

void GameWindow::BringToFront() {
  if (nativeHandles.window != host::kNoWindow) host::RaiseWindow(nativeHandles.window);
  gCurrentGameWindow = this;
}

// Can be called repeatedly: the id and the flags are reset, so a second call, such as the
// destructor's, finds nothing to do. Full screen is left before the window is destroyed.
// wantFullscreen is not touched.
void GameWindow::Close() {
  const host::WindowId id = nativeHandles.window;
  if (fullscreen) {
    if (id != host::kNoWindow) host::SetFullscreen(id, false);
    fullscreen = 0;
  }
  if (id != host::kNoWindow) {
    host::DestroyWindow(id);
    nativeHandles.window = host::kNoWindow;
  }
  open = 0;
}

int GameWindow::ChangeDisplayMode(int32_t w, int32_t h, int32_t bits, FullscreenMode mode) {
  const bool fs = mode == FullscreenMode::kFullscreen;
  const host::WindowId id = nativeHandles.window;
  // The display itself is never switched: the depth is recorded for the game,
  // and the view is scaled onto the desktop as it is.
  const std::vector<host::DisplayMode> modes = host::ListDisplayModes(id);
  displayDepth = ChooseDisplayDepth(modes, w, h, bits).value_or(bits);
  if (id == host::kNoWindow || host::SetFullscreen(id, fs) != host::Status::kOk) {
    // The flag takes the requested mode even on failure, so that the caller's way back, Close or
    // SetFullscreen(false), still sees full screen and leaves it. On success it is not set here;
    // Create and SetFullscreen set it before the call.
    fullscreen = fs ? 1 : 0;
    return -1;
  }
  if (fs) host::SetMenuStrip(id, host::StripVisibility::kHidden);
  return 0;
}

int GameWindow::SetFullscreen(bool on) {
  // While the mode changes, OnActivate returns at once, so focus changes caused by the switch
  // cannot start another one.
  active = 0;
  wantFullscreen = on ? 1 : 0;
  int result = 0;
  const host::WindowId id = nativeHandles.window;
  if ((fullscreen != 0) != on && id != host::kNoWindow) {
    fullscreen = on ? 1 : 0;
    host::ShowWindow(id);
    if (on) {
      if (ChangeDisplayMode(width, height, bitsPerPixel, FullscreenMode::kFullscreen) != 0) {
        // Goes back to a window. The nested call also sets wantFullscreen to 0, so the next
        // activation does not try full screen again.
        result = SetFullscreen(false);
      }
    } else {
      result = host::SetFullscreen(id, false) == host::Status::kOk ? 0 : -1;
      fullscreen = 0;
      // Follows the clearing of fullscreen, since the strip stays hidden while that flag is set.
      ApplyMenuStrip();
      host::CentreWindow(id);
    }
  }
  active = 1;
  return result;
}

// Leaves full screen when the window loses the focus and restores it when the focus returns. With
// both flags at 1, deactivation gives fullscreen 0 and wantFullscreen 1, and that difference is
// what makes the next activation switch back.
void GameWindow::OnActivate(bool activated) {
  if (!active) return;
  if (activated) {
    if (fullscreen != wantFullscreen) {
      SetFullscreen(wantFullscreen != 0);
      Show();
      BringToFront();
    }
  } else if (fullscreen) {
    // SetFullscreen(false) overwrites the wish with 0, so it is saved and put back.
    const uint8_t wish = wantFullscreen;
    SetFullscreen(false);
    wantFullscreen = wish;
  }
}

void GameWindow::ShowMenuBar() {
  // In full screen this only records the wish; the strip appears when SetFullscreen returns to a
  // window and applies it.
  hasMenu = 1;
  if (nativeHandles.window != host::kNoWindow) ApplyMenuStrip();
}

void GameWindow::HideMenuBar() {
  hasMenu = 0;
  if (nativeHandles.window != host::kNoWindow) ApplyMenuStrip();
}

void GameWindow::InvalidateRegion(const Region& region) {
  if (!open || region.IsEmpty()) return;
  // The handler is called directly, within this call; without one the region is dropped.
  if (paintHandler) paintHandler(region);
}

void GameWindow::InvalidateAll() {
  Region all;
  all.SetToRect(IntRect{0, 0, width, height});
  InvalidateRegion(all);
}

bool GameWindow::IsMouseInside() const {
  return open && host::IsPointerInsideWindow(nativeHandles.window);
}

GameWindow* FindGameWindow(const NativeHandles* handles) {
  if (!handles) return nullptr;
  if (gCurrentGameWindow) {
    // While a current window is set only that one can match, and a different handle gives null.
    // The list is searched just when there is no current window.
    return gCurrentGameWindow->GetHostWindow() == handles->window ? gCurrentGameWindow : nullptr;
  }
  for (GameWindow* w : gGameWindows) {
    if (w->GetHostWindow() == handles->window) return w;
  }
  return nullptr;
}

GameWindow* GetCurrentGameWindow() { return gCurrentGameWindow; }

namespace {

// How a box's text is written: the game's own texts are Windows-1252, a
// file's name as the disk holds it is UTF-8.
enum class BoxText : uint8_t { kWindows1252, kUtf8 };

// A box changes the focus twice; the current window must not act on either.
host::MessageBoxAnswer AskQuietly(host::MessageBoxKind kind, const std::string& text, const std::string& caption,
                                  BoxText encoding = BoxText::kWindows1252) {
  GameWindow* window = gCurrentGameWindow;
  if (window) window->SetActive(false);
  // Only the text can be UTF-8; the caption is Windows-1252 in both cases and is converted for the
  // UTF-8 call.
  const host::MessageBoxAnswer answer =
      encoding == BoxText::kUtf8 ? host::ShowMessageBoxUtf8(kind, host::Windows1252ToUtf8(caption), text)
                                 : host::ShowMessageBox(kind, caption, text);
  // The current window may have changed while the box was up. Comparing the pointers first avoids
  // touching a window that was destroyed meanwhile, as its destructor clears the current pointer.
  if (window && window == gCurrentGameWindow) window->SetActive(true);
  return answer;
}

}  // namespace

void ShowAlert(const std::string& text, const std::string& caption) {
  AskQuietly(host::MessageBoxKind::kOk, text, caption);
}

bool AskYesNo(const std::string& text, const std::string& caption) {
  // Any answer other than yes counts as no.
  return AskQuietly(host::MessageBoxKind::kYesNo, text, caption) == host::MessageBoxAnswer::kYes;
}

bool AskYesNoWarning(const std::string& text, const std::string& caption) {
  return AskQuietly(host::MessageBoxKind::kYesNoWarning, text, caption) == host::MessageBoxAnswer::kYes;
}

bool AskYesNoWarningUtf8(const std::string& text, const std::string& caption) {
  return AskQuietly(host::MessageBoxKind::kYesNoWarning, text, caption, BoxText::kUtf8) ==
         host::MessageBoxAnswer::kYes;
}
