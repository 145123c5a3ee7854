#pragma once
// Which of the eight facings points from one cell or pixel to another:
// 1 up, 2 up-right, 3 right, 4 down-right, 5 down, 6 down-left, 7 left,
// 8 up-left, 0 for no direction; up is toward row 0.
#include <cstdint>

// By the signs of the two differences.
int32_t FacingToward(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// By the compass bearing in whole degrees, in eight sectors round up.
int32_t FacingTowardByAngle(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
