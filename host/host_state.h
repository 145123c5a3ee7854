#pragma once
// The host's private state, shared by its implementation files only.
#include <SDL.h>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "host/host.h"
#include "host/host_event.h"
#include "host/host_menu.h"
#include "host/host_types.h"
#include "host/host_view_layout.h"

namespace host::detail {

// A 24-bit picture the host draws itself (the strip, an open menu) with the
// texture that shows it.
struct OverlayPicture {
  std::vector<uint8_t> pixels;
  int32_t width = 0;
  int32_t height = 0;
  SDL_Texture* texture = nullptr;
  int32_t textureWidth = 0;
  int32_t textureHeight = 0;
};

struct WindowState {
  WindowId id = kNoWindow;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* view = nullptr;
  int32_t viewWidth = 0;
  int32_t viewHeight = 0;
  int32_t scale = 1;
  bool fullscreen = false;
  // The last presented picture: repaints and lost textures are rebuilt from it.
  std::vector<uint8_t> picture;

  MenuBar bar;
  std::vector<Accelerator> accelerators;
  bool stripShown = false;
  int32_t openMenu = -1;  // the menu open in the host's menu loop, -1 none
  int32_t hotItem = -1;   // the highlighted item of the open menu
  bool overlaysDirty = true;
  // Whether the renderer keeps what it drew from one present to the next (the
  // software renderer draws into the window's own surface), and the window's
  // size when it was last drawn whole (0 before): a window resized since has a
  // new surface, which only a whole drawing fills.
  bool keepsDrawing = false;
  int32_t drawnWidth = 0;
  int32_t drawnHeight = 0;
  // Scratch of a present: the boxes of pixels it changed.
  std::vector<Rect> changedBoxes;
  // Whether the host's own pointer events last placed the pointer inside the
  // window; the answer where the desktop keeps no global pointer.
  bool pointerInside = false;
  OverlayPicture strip;
  OverlayPicture popup;
};

struct HostState {
  bool initialised = false;
  bool screenSaverAtStart = true;
  bool screenSaverOn = true;
  Cursor cursor = Cursor::kArrow;
  SDL_Cursor* arrowCursor = nullptr;
  SDL_Cursor* busyCursor = nullptr;
  WindowId nextId = 1;
  std::vector<std::unique_ptr<WindowState>> windows;
  std::deque<Event> pending;  // events made by the host itself, handed out first
  uint8_t heldButtons = 0;
  bool quitReported = false;
  std::function<void()> idle;
  // The keys that pushed key events (the test hooks) hold down, by scancode:
  // the desktop's keyboard state follows only the keys it saw itself, so the
  // keyboard's re-reading would otherwise let a pushed key go.
  std::array<bool, SDL_NUM_SCANCODES> pushedKeysDown{};
};

HostState& State();
WindowState* FindWindow(WindowId id);
WindowState* FindWindowBySdlId(uint32_t sdlId);
WindowState* FirstWindow();

// The layout of a window as it is now.
ViewLayout LayoutOf(const WindowState& ws);
int32_t StripHeightOf(const WindowState& ws);
// Draws the whole window (bars, view, strip, open menu); presents when asked.
void RenderWindow(WindowState& ws, bool present);
// Whether the window still shows its last whole drawing as drawn: the renderer
// keeps its drawing and the window has not been resized since.
bool KeepsWholeDrawing(const WindowState& ws);
// Draws and presents the window after boxes of the view changed: only those
// where the renderer keeps its drawing, else the whole window; no box draws
// nothing unless the strip or a menu changed.
void RenderViewBoxes(WindowState& ws, std::span<const Rect> boxes);
// Re-uploads the view texture from the picture copy (after a lost device).
void RestoreViewTexture(WindowState& ws);
void FreeWindowTextures(WindowState& ws);
// Resizes a windowed window to view × scale plus the strip.
void ApplyWindowedSize(WindowState& ws);

// Notes a pointer position from an event (window pixels) and the desktop's
// enter and leave reports (host_display.cpp).
void TrackPointer(WindowState& ws, int32_t windowX, int32_t windowY);
void TrackPointerCrossing(WindowState& ws, bool entered);

// The menu strip (host_menu_strip.cpp); a window draws its strip and menus
// at its own scale.
int32_t StripHeight(const WindowState& ws);
Rect MenuTitleRect(const WindowState& ws, size_t menuIndex);
int32_t MenuTitleAt(const WindowState& ws, int32_t windowX, int32_t windowY);
Rect PopupRect(const WindowState& ws, size_t menuIndex);
int32_t PopupItemAt(const WindowState& ws, size_t menuIndex, int32_t windowX, int32_t windowY);
void DrawStrip(const WindowState& ws, OverlayPicture& out);
void DrawPopup(const WindowState& ws, OverlayPicture& out);
// Runs the host's own loop for an open menu; returns the chosen command or 0.
int32_t RunMenuLoop(WindowState& ws, size_t menuIndex, bool fromKeyboard);

// Whether the platform asked the program to quit (a signal).
bool PlatformQuitRequested();

}  // namespace host::detail
