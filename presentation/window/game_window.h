#pragma once
// The game's one top-level window over the host: windowed at the scenario's
// screen size (scaled by a whole number) and centred, or desktop full screen
// with the view letterboxed. It follows the player's wish for full screen
// across deactivation, shows the menu strip in windowed mode, asks the paint
// handler to redraw invalidated parts and shows the game's message boxes.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/host_display.h"
#include "host/host_event.h"
#include "host/host_menu.h"
#include "host/host_types.h"
#include "presentation/graphics/region.h"

// The window procedure: every host event of the window is handed to it by the
// game's message pump (the game core owns both).
using WindowProcedure = void (*)(const host::Event& event);

// What the window start-up hands the window, and the window's own host id.
struct NativeHandles {
  void* instance = nullptr;  // the program's own data; kept for the caller
  WindowProcedure windowProcedure = nullptr;
  host::WindowId window = host::kNoWindow;
};

// Results of GameWindow::Create.
inline constexpr int kGameWindowOk = 0;
inline constexpr int kGameWindowNoDesktop = 1;  // no desktop connection to make windows on
inline constexpr int kGameWindowFailed = -1;    // the desktop refused the window

enum class FullscreenMode : uint8_t { kWindowed, kFullscreen };
enum class MenuBarMode : uint8_t { kHidden, kShown };

class GameWindow {
 public:
  GameWindow(int32_t width, int32_t height, int32_t bitsPerPixel, FullscreenMode wantFullscreen,
             MenuBarMode hasMenu, std::string title, NativeHandles handles);
  ~GameWindow();
  GameWindow(const GameWindow&) = delete;
  GameWindow& operator=(const GameWindow&) = delete;

  // The menus shown in the strip; given to the host now when the window is
  // open, else when it opens. The game then changes items through the host.
  void SetMenuHandle(const host::MenuBar& menu);

  // 0, kGameWindowNoDesktop or kGameWindowFailed. A full-screen window that
  // the desktop refuses falls back to a windowed one.
  int Create(FullscreenMode mode);
  int Recreate() { return Create(wantFullscreen ? FullscreenMode::kFullscreen : FullscreenMode::kWindowed); }
  void Show();
  void BringToFront();
  void Close();

  // Records the depth the display would be switched to (searched among the
  // desktop's modes) and switches desktop full screen on or off; -1 only when
  // the desktop refuses.
  int ChangeDisplayMode(int32_t width, int32_t height, int32_t bitsPerPixel, FullscreenMode mode);
  int SetFullscreen(bool on);
  void OnActivate(bool activated);

  bool IsFullscreen() const { return fullscreen != 0; }
  bool WantsFullscreen() const { return wantFullscreen != 0; }
  bool HasMenuBar() const { return hasMenu != 0; }
  bool IsOpen() const { return open != 0; }
  bool IsActive() const { return active != 0; }
  void SetActive(bool flag) { active = flag ? 1 : 0; }
  void ShowMenuBar();
  void HideMenuBar();

  // Asks the paint handler to redraw the region (back-buffer pixels) now.
  void InvalidateRegion(const Region& region);
  void InvalidateAll();
  // The handler that redraws an invalidated region (the game's paint code).
  void SetPaintHandler(std::function<void(const Region&)> handler) { paintHandler = std::move(handler); }

  const NativeHandles* GetNativeHandles() const { return &nativeHandles; }
  host::WindowId GetHostWindow() const { return nativeHandles.window; }
  bool IsMouseInside() const;
  int32_t GetWidth() const { return width; }
  int32_t GetHeight() const { return height; }
  // The depth chosen by the last display-mode change (the wanted depth until then).
  int32_t GetDisplayDepth() const { return displayDepth; }
  // The windowed scale the window was made with.
  int32_t GetScale() const { return scale; }

 private:
  void ApplyMenuStrip();

  int32_t width;
  int32_t height;
  int32_t bitsPerPixel;
  std::string title;
  uint8_t fullscreen = 0;
  uint8_t wantFullscreen;
  uint8_t hasMenu;
  uint8_t open = 0;
  NativeHandles nativeHandles;
  uint8_t active = 1;
  std::optional<host::MenuBar> menu;
  std::function<void(const Region&)> paintHandler;
  int32_t displayDepth;
  int32_t scale = 1;
};

extern std::vector<GameWindow*> gGameWindows;
extern GameWindow* gCurrentGameWindow;

GameWindow* FindGameWindow(const NativeHandles* handles);
GameWindow* GetCurrentGameWindow();

// The game's message boxes. The current window stops acting on activation
// changes while a box is up.
void ShowAlert(const std::string& text, const std::string& caption);
bool AskYesNo(const std::string& text, const std::string& caption);
bool AskYesNoWarning(const std::string& text, const std::string& caption);
// The same with the text in UTF-8 (it names a file as the disk holds it);
// the caption is still the game's own, Windows-1252.
bool AskYesNoWarningUtf8(const std::string& text, const std::string& caption);

// The depth a full-screen switch records for a wanted w x h x bits among the
// desktop's modes: 32 tries 32, 24, 32, 16; 24 tries 24, 32, 16; other depths
// only themselves. Empty when no mode matches.
std::optional<int32_t> ChooseDisplayDepth(std::span<const host::DisplayMode> modes, int32_t width,
                                          int32_t height, int32_t bitsPerPixel);

// The windowed scale: a valid KQ_SCALE value (1 to 16) wins; under the dummy
// driver 1; else the largest whole number whose window (view x scale plus the
// strip) fits the usable desktop, at least 1.
int32_t ChooseWindowScale(int32_t viewWidth, int32_t viewHeight, int32_t stripHeight, int32_t desktopWidth,
                          int32_t desktopHeight, const char* scaleSetting, bool dummyDriver);
