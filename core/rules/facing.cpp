/*
 * Turns two points into a facing, either from the signs of their differences or from a bearing.
 */
#include "core/rules/facing.h"

#include "core/data/text_utils.h"

// Any tilt makes a diagonal: 10 right and 1 down gives 4, where the bearing gives 3.
int32_t FacingToward(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  const int64_t dx = int64_t{x1} - x0;
  const int64_t dy = int64_t{y1} - y0;
  if (dx == 0) return dy > 0 ? 5 : (dy < 0 ? 1 : 0);
  if (dx > 0) return dy > 0 ? 4 : (dy < 0 ? 2 : 3);
  return dy > 0 ? 6 : (dy < 0 ? 8 : 7);
}

int32_t FacingTowardByAngle(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  const int32_t a = BearingDegrees(static_cast<int32_t>(static_cast<uint32_t>(x1) - static_cast<uint32_t>(x0)),
                                   static_cast<int32_t>(static_cast<uint32_t>(y1) - static_cast<uint32_t>(y0)));
  if (a < 0) return 0;
  // The upward sector straddles north, so it joins 339 and above with 0 to 22.
  if (a <= 22 || a > 338) return 1;
  if (a <= 66) return 2;
  if (a <= 111) return 3;
  if (a <= 155) return 4;
  if (a <= 202) return 5;
  if (a <= 246) return 6;
  if (a <= 292) return 7;
  return 8;
}
