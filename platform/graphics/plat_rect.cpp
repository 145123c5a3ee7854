#include "platform/graphics/plat_rect.h"

#include <algorithm>
#include <limits>

namespace {

int32_t SaturateToInt32(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

bool IsNearOrigin(int32_t value) { return value >= -7999 && value <= 7999; }

// Limits one axis to kPlatMaxRectExtent, keeping whichever edge lies near the
// origin, or else the centre. All sums are 64-bit so extreme edges cannot wrap.
void ClampAxis(int32_t& low, int32_t& high) {
  const int64_t extent = static_cast<int64_t>(high) - low;
  if (extent <= kPlatMaxRectExtent) return;
  if (IsNearOrigin(low)) {
    high = low + kPlatMaxRectExtent;
  } else if (IsNearOrigin(high)) {
    low = high - kPlatMaxRectExtent;
  } else {
    // Integer division truncates toward zero, as the halving must.
    const int64_t centre = (static_cast<int64_t>(low) + high) / 2;
    low = SaturateToInt32(centre - kPlatMaxRectExtent / 2);
    high = SaturateToInt32(static_cast<int64_t>(low) + kPlatMaxRectExtent);
  }
}

}  // namespace

PlatRect* PlatMakeRect(PlatRect* rect, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  rect->left = left;
  rect->top = top;
  rect->right = right;
  rect->bottom = bottom;
  return rect;
}

PlatRect* PlatAssignRect(PlatRect* destination, const PlatRect* source) {
  *destination = *source;
  return destination;
}

bool PlatRectsEqual(const PlatRect* a, const PlatRect* b) {
  return a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

PlatRect* PlatMoveRect(PlatRect* rect, int32_t dx, int32_t dy) {
  // Wrapping arithmetic, as 32-bit sums do; done unsigned so it is defined.
  rect->left = static_cast<int32_t>(static_cast<uint32_t>(rect->left) + static_cast<uint32_t>(dx));
  rect->right = static_cast<int32_t>(static_cast<uint32_t>(rect->right) + static_cast<uint32_t>(dx));
  rect->top = static_cast<int32_t>(static_cast<uint32_t>(rect->top) + static_cast<uint32_t>(dy));
  rect->bottom = static_cast<int32_t>(static_cast<uint32_t>(rect->bottom) + static_cast<uint32_t>(dy));
  return rect;
}

PlatRect* PlatClampRectForGdi(PlatRect* destination, const PlatRect* source) {
  *destination = *source;
  ClampAxis(destination->left, destination->right);
  ClampAxis(destination->top, destination->bottom);
  return destination;
}
