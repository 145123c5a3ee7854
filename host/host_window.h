#pragma once
// The game's window: a view of a 24-bit back buffer (bytes blue, green, red,
// rows without padding), shown at a whole-number scale in a window, or
// letterboxed on the desktop in full screen, with the menu strip above it.
#include <cstdint>
#include <span>
#include <string_view>

#include "host/host_types.h"
#include "host/host_view_layout.h"

namespace host {

struct WindowSpec {
  int32_t viewWidth = 640;   // the back buffer's size
  int32_t viewHeight = 480;
  int32_t scale = 1;         // windowed scale, 1 or more
  std::string_view title;    // Windows-1252 text
  bool fullscreen = false;   // desktop full screen from the start
};

// Makes a hidden window for a back buffer of the given size (at most 16384
// pixels a side). The view starts black.
Status CreateWindow(const WindowSpec& spec, WindowId& out);
// Closes the window; the id is dead afterwards. Unknown ids are ignored.
void DestroyWindow(WindowId window);
bool IsWindowOpen(WindowId window);

Status ShowWindow(WindowId window);
Status SetWindowTitle(WindowId window, std::string_view title);
// A picture in memory for the window's icon: 4 bytes per pixel (blue, green,
// red, alpha) or 3 (blue, green, red, opaque); rows of rowBytes bytes.
Status SetWindowIcon(WindowId window, const uint8_t* pixels, int32_t width, int32_t height,
                     int32_t bytesPerPixel, int32_t rowBytes);

// Desktop full screen on or off. In full screen the view is scaled by the
// largest whole number that fits and centred with black bars.
Status SetFullscreen(WindowId window, bool on);
bool IsFullscreen(WindowId window);
// The windowed scale (1 or more); the window is resized to view × scale plus the strip.
Status SetWindowScale(WindowId window, int32_t scale);

// Copies the changed rectangles of a back buffer of the view's size into the
// window and shows the result. Rectangles are clipped to the view; an empty
// list shows the last picture again.
Status Present(WindowId window, const uint8_t* pixels, std::span<const Rect> changed);
// Shows the last presented picture again (as after the window was uncovered).
Status Repaint(WindowId window);

// How the view sits in the window now (window size, strip, scale).
ViewLayout GetViewLayout(WindowId window);

}  // namespace host
