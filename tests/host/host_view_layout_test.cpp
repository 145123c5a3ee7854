#include <gtest/gtest.h>

#include "host/host_view_layout.h"

namespace {

struct MapCase {
  const char* what;
  host::ViewLayout layout;
  int32_t windowX, windowY;
  int32_t x, y;
  bool inView;
};

// 640 × 480 view; a 20-pixel strip where given.
const MapCase kCases[] = {
    {"1x top-left", {640, 480, 0, 640, 480, 1}, 0, 0, 0, 0, true},
    {"1x bottom-right", {640, 480, 0, 640, 480, 1}, 639, 479, 639, 479, true},
    {"1x just outside", {640, 480, 0, 640, 480, 1}, 640, 100, 640, 100, false},
    {"2x halves", {1280, 960, 0, 640, 480, 2}, 1279, 3, 639, 1, true},
    {"strip is outside", {640, 500, 20, 640, 480, 1}, 5, 19, 5, -1, false},
    {"below the strip", {640, 500, 20, 640, 480, 1}, 5, 20, 5, 0, true},
    {"strip at 3x", {1920, 1460, 20, 640, 480, 3}, 7, 22, 2, 0, true},
    // Full screen 1920 × 1080: scale 2, bars of 320 left and right, 60 above and below.
    {"letterbox left bar", {1920, 1080, 0, 640, 480, 0}, 319, 500, -1, 220, false},
    {"letterbox first pixel", {1920, 1080, 0, 640, 480, 0}, 320, 60, 0, 0, true},
    {"letterbox last pixel", {1920, 1080, 0, 640, 480, 0}, 1599, 1019, 639, 479, true},
    {"letterbox bottom bar", {1920, 1080, 0, 640, 480, 0}, 960, 1020, 320, 480, false},
    // 1024 × 768 fits only scale 1: bars of 192 and 144.
    {"scale 1 desktop", {1024, 768, 0, 640, 480, 0}, 192, 144, 0, 0, true},
    // A desktop smaller than the view still shows it at scale 1, overhanging.
    {"too small", {320, 240, 0, 640, 480, 0}, 0, 0, 160, 120, true},
};

TEST(HostViewLayout, MapsWindowPixelsToBackBufferPixels) {
  for (const MapCase& c : kCases) {
    SCOPED_TRACE(c.what);
    const host::ViewPoint p = host::WindowToView(c.layout, c.windowX, c.windowY);
    EXPECT_EQ(p.x, c.x);
    EXPECT_EQ(p.y, c.y);
    EXPECT_EQ(p.inView, c.inView);
  }
}

TEST(HostViewLayout, ViewRectangleInWindow) {
  EXPECT_EQ(host::ViewRectInWindow({1920, 1080, 0, 640, 480, 0}), (host::Rect{320, 60, 1280, 960}));
  EXPECT_EQ(host::ViewRectInWindow({640, 500, 20, 640, 480, 1}), (host::Rect{0, 20, 640, 480}));
  EXPECT_EQ(host::ViewRectInWindow({1920, 1100, 20, 640, 480, 0}), (host::Rect{320, 80, 1280, 960}));
  // An odd leftover splits with the extra pixel on the far side.
  EXPECT_EQ(host::ViewRectInWindow({641, 481, 0, 640, 480, 0}), (host::Rect{0, 0, 640, 480}));
}

}  // namespace
