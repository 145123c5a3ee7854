#pragma once
// The platform library's rectangle: {left, top, right, bottom}, right and bottom
// exclusive, and the small operations every graphics module shares.
#include <cstdint>

struct PlatRect {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};

// The largest extent a rectangle may have on either axis when handed to the
// region and device code.
inline constexpr int32_t kPlatMaxRectExtent = 32000;

PlatRect* PlatMakeRect(PlatRect* rect, int32_t left, int32_t top, int32_t right, int32_t bottom);
PlatRect* PlatAssignRect(PlatRect* destination, const PlatRect* source);
bool PlatRectsEqual(const PlatRect* a, const PlatRect* b);
PlatRect* PlatMoveRect(PlatRect* rect, int32_t dx, int32_t dy);
PlatRect* PlatClampRectForGdi(PlatRect* destination, const PlatRect* source);
