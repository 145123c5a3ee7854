#pragma once
// The game's rectangle of position and size. The right edge x + width and the
// bottom edge y + height lie outside it; a width or height below 1 is empty.
#include <cstdint>

// A 64-bit coordinate sum brought back into the 32-bit range: sums past it
// stop at the nearest limit instead of wrapping.
inline int32_t SaturateToInt32(int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

struct IntRect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;

  bool IsEmpty() const { return width < 1 || height < 1; }
  int64_t Right() const { return static_cast<int64_t>(x) + width; }
  int64_t Bottom() const { return static_cast<int64_t>(y) + height; }

  // Grows this to the bounding box of both; an empty this becomes other. An
  // empty other still extends this by its position.
  void Include(const IntRect& other) {
    if (IsEmpty()) {
      *this = other;
      return;
    }
    const int64_t right = Right() > other.Right() ? Right() : other.Right();
    const int64_t bottom = Bottom() > other.Bottom() ? Bottom() : other.Bottom();
    if (other.x < x) x = other.x;
    if (other.y < y) y = other.y;
    width = static_cast<int32_t>(right - x);
    height = static_cast<int32_t>(bottom - y);
  }

  // Intersects this with other; no overlap leaves a width or height of 0 or
  // below. Where other starts at or before this, only the far edge is cut.
  void ClipTo(const IntRect& other) { ClipToOffset(other, 0, 0); }

  // The same clipping with this moved by (dx, dy) while compared; the result
  // stays in this rectangle's own coordinates.
  void ClipToOffset(const IntRect& other, int32_t dx, int32_t dy) {
    ClipAxis(x, width, static_cast<int64_t>(x) + dx, other.x, other.width);
    ClipAxis(y, height, static_cast<int64_t>(y) + dy, other.y, other.height);
  }

  // Right and bottom edges count as inside.
  bool ContainsPoint(int32_t px, int32_t py) const {
    return x <= px && px <= Right() && y <= py && py <= Bottom();
  }

  bool ContainsRect(const IntRect& other) const {
    return other.x >= x && other.Right() <= Right() && other.y >= y && other.Bottom() <= Bottom();
  }

  // Touching edges do not overlap.
  bool Overlaps(const IntRect& other) const {
    return x < other.Right() && other.x < Right() && y < other.Bottom() && other.y < Bottom();
  }

  bool operator==(const IntRect&) const = default;

 private:
  // pos/size is this rectangle on one axis, moved is pos plus the comparison
  // offset, and start/extent the other rectangle on that axis.
  static void ClipAxis(int32_t& pos, int32_t& size, int64_t moved, int32_t start, int32_t extent) {
    const int64_t shift = static_cast<int64_t>(start) - moved;
    int64_t newSize = size;
    int64_t newPos = pos;
    if (shift <= 0) {
      const int64_t over = (moved + size) - (static_cast<int64_t>(start) + extent);
      if (over > 0) newSize -= over;
    } else {
      newPos += shift;
      newSize -= shift;
      if (newSize > extent) newSize = extent;
    }
    pos = SaturateToInt32(newPos);
    size = SaturateToInt32(newSize);
  }
};
