#pragma once
// What the game window needs to know of the desktop: its display modes, the
// usable area for a window, where the pointer is, and raising a window.
#include <cstdint>
#include <string>
#include <vector>

#include "host/host_types.h"

namespace host {

struct DisplayMode {
  int32_t width = 0;
  int32_t height = 0;
  int32_t bitsPerPixel = 0;
  bool operator==(const DisplayMode&) const = default;
};

// The modes of the display that shows the window (the first display when the
// window is unknown), in the desktop's order; empty without a desktop.
std::vector<DisplayMode> ListDisplayModes(WindowId window);

// The part of the desktop a window may use (without panels and docks), in
// window units; false when the desktop does not say.
bool UsableDesktopSize(WindowId window, int32_t& width, int32_t& height);

// The name of the running video driver ("x11", "wayland", "dummy"), empty
// when none runs.
std::string VideoDriverName();

// Whether the pointer lies inside the window's outer rectangle, frame included.
// Where the desktop keeps no global pointer (the dummy driver among them), the
// answer comes from the pointer events the host has handed out: inside after a
// move or click within the window, outside after one beyond it or a leave.
bool IsPointerInsideWindow(WindowId window);

// Brings the window above the others and gives it the keyboard focus.
Status RaiseWindow(WindowId window);

// Centres a windowed window on its display, keeping its size.
Status CentreWindow(WindowId window);

}  // namespace host
