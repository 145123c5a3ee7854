/*
 * Owns one platform region handle from construction to destruction and pairs it with a cached
 * empty flag. Operations that combine or move regions hand the platform's result to Apply, which
 * updates the flag; SetToRect sets it directly and SwapWith exchanges it. Rectangles pass through
 * the two converters, between position with size and four edges.
 */
#include "presentation/graphics/region.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace {

// Negating the lowest int32_t would overflow, so -2147483648 gives 2147483647, one less than its
// true opposite.
int32_t Negate(int32_t v) { return v == std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::max() : -v; }

}  // namespace

PlatRect ToPlatRect(const IntRect& rect) {
  if (rect.IsEmpty()) return PlatRect{0, 0, 0, 0};
  return PlatRect{rect.x, rect.y, SaturateToInt32(rect.Right()), SaturateToInt32(rect.Bottom())};
}

// The edges are widened before subtracting: left -2000000000 and right 2000000000 differ by
// 4000000000, which saturates to 2147483647 instead of overflowing.
IntRect FromPlatRect(const PlatRect& rect) {
  return IntRect{rect.left, rect.top, SaturateToInt32(static_cast<int64_t>(rect.right) - rect.left),
                 SaturateToInt32(static_cast<int64_t>(rect.bottom) - rect.top)};
}

Region::Region() : handle_(PlatNewEmptyRegion()), empty_(1) {}

Region::~Region() { PlatDeleteRegion(handle_); }

void Region::Apply(PlatRegionKind kind) {
  // An error says nothing about the contents, so the flag keeps its previous value.
  if (kind == PlatRegionKind::kError) return;
  empty_ = kind == PlatRegionKind::kEmpty ? 1 : 0;
}

void Region::GetBounds(IntRect* out) const {
  PlatRect box{0, 0, 0, 0};
  PlatGetRegionBox(handle_, &box);
  *out = FromPlatRect(box);
}

void Region::Union(const Region& other) {
  Apply(PlatCombineRegion(handle_, handle_, other.handle_, PlatRegionOp::kOr));
}

void Region::AddRect(const IntRect& rect) {
  const PlatRect r = ToPlatRect(rect);
  Apply(PlatUnionRectRegion(handle_, &r));
}

// Operand order matters for a difference: the other region is both first source and destination.
// Its flag is the one updated, so this method can be const.
void Region::SubtractFrom(Region& other) const {
  other.Apply(PlatCombineRegion(other.handle_, other.handle_, handle_, PlatRegionOp::kDiff));
}

void Region::IntersectInto(Region& other) const {
  other.Apply(PlatCombineRegion(other.handle_, other.handle_, handle_, PlatRegionOp::kAnd));
}

void Region::CopyFrom(const Region& other) {
  Apply(PlatCombineRegion(handle_, other.handle_, nullptr, PlatRegionOp::kCopy));
}

// The flag has to travel with its handle, or IsEmpty would describe the other region's pixels.
void Region::SwapWith(Region& other) {
  std::swap(handle_, other.handle_);
  std::swap(empty_, other.empty_);
}

bool Region::SetToRect(const IntRect& rect) {
  const PlatRect r = ToPlatRect(rect);
  const PlatRegionKind kind = PlatSetRectRegion(handle_, &r);
  const bool isEmpty = rect.IsEmpty();
  // On an error the flag stays as it was, while the return value still reflects the rectangle
  // alone.
  if (kind != PlatRegionKind::kError) empty_ = isEmpty || kind == PlatRegionKind::kEmpty ? 1 : 0;
  return isEmpty;
}

void Region::Offset(IntPoint point) { Apply(PlatOffsetRegion(handle_, point.x, point.y)); }

// Undoes Offset: a point of (3, -2) moves the region by (-3, 2).
void Region::OffsetBack(IntPoint point) {
  Apply(PlatOffsetRegion(handle_, Negate(point.x), Negate(point.y)));
}

// Emptied by setting it to an empty box: combining a region with itself would
// cost as much as the region has rectangles, every frame for the dirty region.
void Region::MakeEmpty() {
  const PlatRect none{0, 0, 0, 0};
  Apply(PlatSetRectRegion(handle_, &none));
}

void Region::ClipRect(IntRect* rect) const {
  const PlatRect r = ToPlatRect(*rect);
  PlatRect box{0, 0, 0, 0};
  PlatClipRectToRegion(handle_, &r, &box);
  *rect = FromPlatRect(box);
}

bool Region::IntersectsRect(const IntRect& rect) const {
  const PlatRect r = ToPlatRect(rect);
  return PlatRectInRegion(handle_, &r);
}

bool Region::ContainsPoint(int32_t x, int32_t y) const { return PlatPointInRegion(handle_, x, y); }

bool Region::Equals(const Region& other) const {
  return PlatRegionsEqual(handle_, other.handle_);
}
