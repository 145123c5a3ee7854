/*
 * Computes the view's place in the window and maps window pixels back through it. Both functions
 * settle the scale the same way, so a mapped pixel matches the block drawn there.
 */
#include "host/host_view_layout.h"

#include <algorithm>

namespace host {
namespace {

// C++ division truncates toward zero; this rounds down, so -1 / 2 gives -1 and a pixel just left
// of the view does not land in column 0.
int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

int32_t FittingScale(const ViewLayout& l) {
  if (l.viewWidth <= 0 || l.viewHeight <= 0) return 1;
  const int64_t availW = l.windowWidth;
  const int64_t availH = int64_t{l.windowHeight} - std::max(l.stripHeight, 0);
  // A 1920x1080 window with a 20-pixel strip and a 640x480 view gives min(3, 2) = 2; a view too
  // large gives 0, raised to 1.
  const int64_t s = std::min(availW / l.viewWidth, availH / l.viewHeight);
  return static_cast<int32_t>(std::clamp<int64_t>(s, 1, 64));
}

}  // namespace

Rect ViewRectInWindow(const ViewLayout& l) {
  const int32_t scale = l.scale > 0 ? l.scale : FittingScale(l);
  const int64_t strip = std::max(l.stripHeight, 0);
  const int64_t w = int64_t{std::max(l.viewWidth, 0)} * scale;
  const int64_t h = int64_t{std::max(l.viewHeight, 0)} * scale;
  const int64_t x = FloorDiv(l.windowWidth - w, 2);
  const int64_t y = strip + FloorDiv(l.windowHeight - strip - h, 2);
  return Rect{static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(w),
              static_cast<int32_t>(h)};
}

ViewPoint WindowToView(const ViewLayout& l, int32_t windowX, int32_t windowY) {
  const Rect r = ViewRectInWindow(l);
  const int32_t scale = l.scale > 0 ? l.scale : FittingScale(l);
  ViewPoint p;
  p.x = static_cast<int32_t>(FloorDiv(int64_t{windowX} - r.x, scale));
  p.y = static_cast<int32_t>(FloorDiv(int64_t{windowY} - r.y, scale));
  // A view taller than its space can reach under the strip; pixels there count as strip, not view.
  const bool belowStrip = windowY >= std::max(l.stripHeight, 0);
  p.inView = belowStrip && p.x >= 0 && p.y >= 0 && p.x < l.viewWidth && p.y < l.viewHeight;
  return p;
}

}  // namespace host
