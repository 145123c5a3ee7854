// Searches of the map: the nearest free cell around a cell.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "world/map.h"

namespace {

// The ring search gives up after this many rings.
constexpr int32_t kMaxFreeCellRings = 1000;

int32_t ClampToInt(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

}  // namespace

bool Map::FindNearestFreeCell(int32_t* x, int32_t* y, const MapSprite* mover) const {
  auto isFree = [&](int64_t cx, int64_t cy) {
    if (cx < 0 || cy < 0 || cx >= width || cy >= height) return false;
    const auto ix = static_cast<int32_t>(cx);
    const auto iy = static_cast<int32_t>(cy);
    return IsCellWalkable(ix, iy) && IsCellFree(ix, iy, mover);
  };
  if (isFree(*x, *y)) return true;
  int64_t foundX = 0;
  int64_t foundY = 0;
  // Only the part of an edge that lies on the map is walked: the cells off
  // it are never free, so the first free cell met stays the same.
  auto scanRow = [&](int64_t row, int64_t from, int64_t to) {
    if (row < 0 || row >= height) return false;
    for (int64_t cx = std::max<int64_t>(from, 0); cx <= std::min<int64_t>(to, int64_t{width} - 1); ++cx) {
      if (isFree(cx, row)) {
        foundX = cx;
        foundY = row;
        return true;
      }
    }
    return false;
  };
  auto scanColumn = [&](int64_t column, int64_t from, int64_t to) {
    if (column < 0 || column >= width) return false;
    for (int64_t cy = std::max<int64_t>(from, 0); cy <= std::min<int64_t>(to, int64_t{height} - 1); ++cy) {
      if (isFree(column, cy)) {
        foundX = column;
        foundY = cy;
        return true;
      }
    }
    return false;
  };
  int64_t left = *x;
  int64_t top = *y;
  int64_t side = 0;
  for (int32_t ring = 0; ring < kMaxFreeCellRings; ++ring) {
    left = std::max<int64_t>(left - 1, 1);
    top = std::max<int64_t>(top - 1, 1);
    side += 2;
    const int64_t right = left + side;
    const int64_t bottom = top + side;
    if (scanRow(bottom, left, right) || scanRow(top, left, right) || scanColumn(right, top, bottom) ||
        scanColumn(left, top, bottom)) {
      *x = ClampToInt(foundX);
      *y = ClampToInt(foundY);
      return true;
    }
    // The last cell a ring examines is the bottom of its left column.
    *x = ClampToInt(left);
    *y = ClampToInt(bottom);
    if (left == 1 && top == 1 && right > width && bottom > height) break;
  }
  return false;
}
