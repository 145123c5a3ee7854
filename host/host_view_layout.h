#pragma once
// Where the game view sits inside the window: under the menu strip, scaled by a
// whole number and centred (letterboxed) in what is left.
#include <cstdint>

#include "host/host_types.h"

namespace host {

struct ViewLayout {
  int32_t windowWidth = 0;   // the window's drawable size in pixels
  int32_t windowHeight = 0;
  int32_t stripHeight = 0;   // 0 when the menu strip is hidden
  int32_t viewWidth = 0;     // the back buffer's size
  int32_t viewHeight = 0;
  int32_t scale = 0;         // whole-number scale; 0 picks the largest that fits
};

// The view's rectangle in window pixels. The scale is at least 1; a view larger
// than the window overhangs it evenly on both sides.
Rect ViewRectInWindow(const ViewLayout& layout);

struct ViewPoint {
  int32_t x = 0;  // back-buffer pixels (rounded toward minus infinity)
  int32_t y = 0;
  bool inView = false;
};

// Maps a window pixel to the back-buffer pixel under it.
ViewPoint WindowToView(const ViewLayout& layout, int32_t windowX, int32_t windowY);

}  // namespace host
