/*
 * Implements regions, sets of pixels kept as non-overlapping rectangles, on top of pixman's 32-bit
 * regions. Incoming rectangles are tested for area and clamped to a coordinate limit before pixman
 * sees them, and boxes are turned back into PlatRect on the way out. The operations that change a
 * region do so in place and mostly answer with its resulting kind, counted afresh from its
 * rectangles. Where a region is replaced outright, the new one is built aside first and then takes
 * over the old one's place.
 */
#include "platform/graphics/plat_region.h"

#include <pixman.h>

#include <algorithm>
#include <limits>
#include <new>
#include <vector>

// Owns pixman's storage, which must be set up by one of pixman's init calls before use and given
// back with fini before the record is deleted or overwritten.
struct PlatRegion {
  pixman_region32_t pix;
};

namespace {

// Reversed edges count as no area, just like equal ones.
bool HasArea(const PlatRect* rect) { return rect->right > rect->left && rect->bottom > rect->top; }

// The kind follows from the number of rectangles: an L shape needs two and is therefore complex.
PlatRegionKind KindOf(const PlatRegion* region) {
  const int count = pixman_region32_n_rects(&region->pix);
  if (count == 0) return PlatRegionKind::kEmpty;
  return count == 1 ? PlatRegionKind::kSimple : PlatRegionKind::kComplex;
}

// pixman stores widths as unsigned 32-bit values internally; keep every
// rectangle well inside the range so that no extent can overflow.
constexpr int32_t kCoordLimit = std::numeric_limits<int32_t>::max() / 2;

// The limit is 1073741823, so the widest box spans 2147483646, which still fits a signed 32-bit
// value. Clamping can flatten a rectangle that lies wholly beyond the limit, so callers that need
// an area test the box again.
pixman_box32_t BoxOf(const PlatRect* rect) {
  pixman_box32_t box;
  box.x1 = std::clamp(rect->left, -kCoordLimit, kCoordLimit);
  box.y1 = std::clamp(rect->top, -kCoordLimit, kCoordLimit);
  box.x2 = std::clamp(rect->right, -kCoordLimit, kCoordLimit);
  box.y2 = std::clamp(rect->bottom, -kCoordLimit, kCoordLimit);
  return box;
}

// Expects storage that holds no region yet, since anything already there would leak. A rectangle
// without area gives an empty region.
void InitRect(pixman_region32_t* pix, const PlatRect* rect) {
  if (!HasArea(rect)) {
    pixman_region32_init(pix);
    return;
  }
  const pixman_box32_t box = BoxOf(rect);
  if (box.x2 <= box.x1 || box.y2 <= box.y1) {
    pixman_region32_init(pix);
    return;
  }
  pixman_region32_init_rect(pix, box.x1, box.y1, static_cast<unsigned>(box.x2 - box.x1),
                            static_cast<unsigned>(box.y2 - box.y1));
}

PlatRect RectOf(const pixman_box32_t& box) { return PlatRect{box.x1, box.y1, box.x2, box.y2}; }

// C++ division truncates toward zero, so a negative inexact quotient is lowered by one: -7 / 2
// gives -3 and becomes -4.
int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Rounds up by flooring the negated value: 7 over 2 becomes -FloorDiv(-7, 2) = 4.
int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

}  // namespace

PlatRegion* PlatNewEmptyRegion() {
  PlatRegion* region = new (std::nothrow) PlatRegion;
  if (region == nullptr) return nullptr;
  pixman_region32_init(&region->pix);
  return region;
}

PlatRegion* PlatNewRectRegion(const PlatRect* rect) {
  PlatRegion* region = new (std::nothrow) PlatRegion;
  if (region == nullptr) return nullptr;
  InitRect(&region->pix, rect);
  return region;
}

void PlatDeleteRegion(PlatRegion* region) {
  if (region == nullptr) return;
  pixman_region32_fini(&region->pix);
  delete region;
}

// The destination must be an existing region, whose contents are replaced, and it may also be one
// of the sources. Only a copy may leave b null.
PlatRegionKind PlatCombineRegion(PlatRegion* destination, const PlatRegion* a, const PlatRegion* b,
                                 PlatRegionOp op) {
  if (destination == nullptr || a == nullptr || (op != PlatRegionOp::kCopy && b == nullptr)) {
    return PlatRegionKind::kError;
  }
  // pixman's operations accept aliased arguments, but take non-const sources.
  auto* pa = const_cast<pixman_region32_t*>(&a->pix);
  auto* pb = b != nullptr ? const_cast<pixman_region32_t*>(&b->pix) : nullptr;
  pixman_bool_t ok = 1;
  switch (op) {
    case PlatRegionOp::kAnd:
      ok = pixman_region32_intersect(&destination->pix, pa, pb);
      break;
    case PlatRegionOp::kOr:
      ok = pixman_region32_union(&destination->pix, pa, pb);
      break;
    case PlatRegionOp::kDiff:
      ok = pixman_region32_subtract(&destination->pix, pa, pb);
      break;
    case PlatRegionOp::kCopy:
      ok = pixman_region32_copy(&destination->pix, pa);
      break;
    case PlatRegionOp::kXor: {
      // (a - b) united with (b - a); built aside so that aliasing is harmless.
      pixman_region32_t left;
      pixman_region32_t right;
      // Both are set up before the chain below, which stops at the first failure, so that both can
      // be finished whatever happened. For spans 0 to 10 and 5 to 15 they hold 0 to 5 and 10 to
      // 15.
      pixman_region32_init(&left);
      pixman_region32_init(&right);
      ok = pixman_region32_subtract(&left, pa, pb) && pixman_region32_subtract(&right, pb, pa) &&
           pixman_region32_union(&destination->pix, &left, &right);
      pixman_region32_fini(&left);
      pixman_region32_fini(&right);
      break;
    }
    default:
      return PlatRegionKind::kError;
  }
  return ok ? KindOf(destination) : PlatRegionKind::kError;
}

PlatRegionKind PlatSetRectRegion(PlatRegion* region, const PlatRect* rect) {
  if (region == nullptr || rect == nullptr) return PlatRegionKind::kError;
  pixman_region32_t fresh;
  InitRect(&fresh, rect);
  pixman_region32_fini(&region->pix);
  // The structure copy hands over pixman's storage, so fresh must not be finished afterwards.
  region->pix = fresh;
  return KindOf(region);
}

// A rectangle without area adds nothing and is no error; the kind of the unchanged region is
// returned.
PlatRegionKind PlatUnionRectRegion(PlatRegion* region, const PlatRect* rect) {
  if (region == nullptr || rect == nullptr) return PlatRegionKind::kError;
  if (!HasArea(rect)) return KindOf(region);
  const pixman_box32_t box = BoxOf(rect);
  if (box.x2 <= box.x1 || box.y2 <= box.y1) return KindOf(region);
  if (!pixman_region32_union_rect(&region->pix, &region->pix, box.x1, box.y1,
                                  static_cast<unsigned>(box.x2 - box.x1),
                                  static_cast<unsigned>(box.y2 - box.y1))) {
    return PlatRegionKind::kError;
  }
  return KindOf(region);
}

PlatRegionKind PlatOffsetRegion(PlatRegion* region, int32_t dx, int32_t dy) {
  if (region == nullptr) return PlatRegionKind::kError;
  if (dx != 0 || dy != 0) pixman_region32_translate(&region->pix, dx, dy);
  return KindOf(region);
}

// The box is cleared first, so an empty or null region yields all zeros.
PlatRegionKind PlatGetRegionBox(const PlatRegion* region, PlatRect* box) {
  *box = PlatRect{0, 0, 0, 0};
  if (region == nullptr) return PlatRegionKind::kError;
  const PlatRegionKind kind = KindOf(region);
  if (kind != PlatRegionKind::kEmpty) {
    *box = RectOf(*pixman_region32_extents(const_cast<pixman_region32_t*>(&region->pix)));
  }
  return kind;
}

// Gives the bounding box of the overlap, which may include gaps. For boxes {0, 0, 10, 10} and {20,
// 0, 30, 10} and the rectangle {5, 5, 25, 8}, the pieces are {5, 5, 10, 8} and {20, 5, 25, 8}, and
// the result is {5, 5, 25, 8}.
bool PlatClipRectToRegion(const PlatRegion* region, const PlatRect* rect, PlatRect* box) {
  *box = PlatRect{0, 0, 0, 0};
  if (region == nullptr || rect == nullptr || !HasArea(rect)) return false;
  const pixman_box32_t clip = BoxOf(rect);
  int count = 0;
  const pixman_box32_t* boxes =
      pixman_region32_rectangles(const_cast<pixman_region32_t*>(&region->pix), &count);
  if (count == 0) return false;
  // A rectangle outside the region's extents is turned away without a search.
  const pixman_box32_t* extents = pixman_region32_extents(const_cast<pixman_region32_t*>(&region->pix));
  if (extents->x2 <= clip.x1 || extents->x1 >= clip.x2 || extents->y2 <= clip.y1 ||
      extents->y1 >= clip.y2) {
    return false;
  }
  // Bands do not overlap and are sorted from the top, so their bottoms never
  // decrease: the first band that reaches below the rectangle's top is found
  // by bisection.
  const pixman_box32_t* first = std::partition_point(
      boxes, boxes + count, [&](const pixman_box32_t& b) { return b.y2 <= clip.y1; });
  bool found = false;
  PlatRect out{0, 0, 0, 0};
  for (int i = static_cast<int>(first - boxes); i < count; ++i) {
    const pixman_box32_t& b = boxes[i];
    // Bands are sorted by top: nothing further down can meet the rectangle.
    if (b.y1 >= clip.y2) break;
    const int32_t x1 = std::max(b.x1, clip.x1);
    const int32_t y1 = std::max(b.y1, clip.y1);
    const int32_t x2 = std::min(b.x2, clip.x2);
    const int32_t y2 = std::min(b.y2, clip.y2);
    // A box in a matching band may still lie left or right of the rectangle; later ones can meet
    // it, so the loop goes on.
    if (x2 <= x1 || y2 <= y1) continue;
    if (!found) {
      out = PlatRect{x1, y1, x2, y2};
      found = true;
    } else {
      out.left = std::min(out.left, x1);
      out.top = std::min(out.top, y1);
      out.right = std::max(out.right, x2);
      out.bottom = std::max(out.bottom, y2);
    }
  }
  if (found) *box = out;
  return found;
}

// True for any overlap, since pixman's partial answer counts as well as its full one.
bool PlatRectInRegion(const PlatRegion* region, const PlatRect* rect) {
  if (region == nullptr || rect == nullptr || !HasArea(rect)) return false;
  pixman_box32_t box = BoxOf(rect);
  if (box.x2 <= box.x1 || box.y2 <= box.y1) return false;
  return pixman_region32_contains_rectangle(const_cast<pixman_region32_t*>(&region->pix), &box) !=
         PIXMAN_REGION_OUT;
}

bool PlatPointInRegion(const PlatRegion* region, int32_t x, int32_t y) {
  if (region == nullptr) return false;
  return pixman_region32_contains_point(const_cast<pixman_region32_t*>(&region->pix), x, y,
                                        nullptr) != 0;
}

// A null region counts as empty here, although PlatRegionsEqual tells a null region from an empty
// one.
bool PlatRegionIsEmpty(const PlatRegion* region) {
  return region == nullptr || pixman_region32_n_rects(&region->pix) == 0;
}

bool PlatRegionsEqual(const PlatRegion* a, const PlatRegion* b) {
  if (a == nullptr || b == nullptr) return a == b;
  return pixman_region32_equal(const_cast<pixman_region32_t*>(&a->pix),
                               const_cast<pixman_region32_t*>(&b->pix)) != 0;
}

int32_t PlatCountRegionRects(const PlatRegion* region) {
  return region == nullptr ? 0 : pixman_region32_n_rects(&region->pix);
}

// Indices run from 0 in pixman's order, top band first and left to right within a band; a bad
// index leaves the rectangle zeroed.
bool PlatGetRegionRect(const PlatRegion* region, int32_t index, PlatRect* rect) {
  *rect = PlatRect{0, 0, 0, 0};
  if (region == nullptr || index < 0) return false;
  int count = 0;
  const pixman_box32_t* boxes =
      pixman_region32_rectangles(const_cast<pixman_region32_t*>(&region->pix), &count);
  if (index >= count) return false;
  *rect = RectOf(boxes[index]);
  return true;
}

// Returns how many were written, not how many exist: a region of five with a capacity of three
// gives 3. PlatCountRegionRects tells the size needed.
int32_t PlatCopyRegionRects(const PlatRegion* region, PlatRect* out, int32_t capacity) {
  if (region == nullptr || out == nullptr || capacity <= 0) return 0;
  int count = 0;
  const pixman_box32_t* boxes = pixman_region32_rectangles(const_cast<pixman_region32_t*>(&region->pix), &count);
  const int32_t copied = std::min<int32_t>(count, capacity);
  for (int32_t i = 0; i < copied; ++i) out[i] = RectOf(boxes[i]);
  return copied;
}

// Maps the region from the source box's coordinates to the target's, by a plain shift when the
// sizes agree and by scaling each rectangle otherwise. On failure the region keeps its old
// contents.
PlatError PlatRescaleRegion(PlatRegion* region, const PlatRect* target, const PlatRect* source) {
  if (region == nullptr || target == nullptr || source == nullptr) return kPlatErrFailed;
  const int64_t sw = static_cast<int64_t>(source->right) - source->left;
  const int64_t sh = static_cast<int64_t>(source->bottom) - source->top;
  const int64_t tw = static_cast<int64_t>(target->right) - target->left;
  const int64_t th = static_cast<int64_t>(target->bottom) - target->top;
  // Tested before the check for degenerate boxes, so two boxes of the same size shift the region
  // even when that size is zero.
  if (sw == tw && sh == th) {
    const int64_t dx = static_cast<int64_t>(target->left) - source->left;
    const int64_t dy = static_cast<int64_t>(target->top) - source->top;
    if (dx < -kCoordLimit || dx > kCoordLimit || dy < -kCoordLimit || dy > kCoordLimit) {
      return kPlatErrFailed;
    }
    PlatOffsetRegion(region, static_cast<int32_t>(dx), static_cast<int32_t>(dy));
    return kPlatErrNone;
  }
  // A degenerate box has no mapping; the region stays as it was.
  if (sw <= 0 || sh <= 0 || tw <= 0 || th <= 0) return kPlatErrFailed;
  int count = 0;
  // These boxes belong to the region's own storage, which must therefore stay alive until the loop
  // is done.
  const pixman_box32_t* boxes = pixman_region32_rectangles(&region->pix, &count);
  std::vector<pixman_box32_t> scaled;
  try {
    scaled.reserve(static_cast<size_t>(count));
  } catch (const std::bad_alloc&) {
    return kPlatErrNoMemory;
  }
  // Each rectangle grows outward to whole pixels, so no covered pixel is lost.
  for (int i = 0; i < count; ++i) {
    const pixman_box32_t& b = boxes[i];
    // Low edges round down and high edges up. Scaling a width of 3 to 2 with both origins at 0, a
    // box from 1 to 2 gets floor(2 / 3) = 0 and ceil(4 / 3) = 2.
    auto map = [](int64_t v, int64_t from, int64_t to, int64_t fromSize, int64_t toSize,
                  bool up) {
      const int64_t num = (v - from) * toSize;
      const int64_t q = up ? CeilDiv(num, fromSize) : FloorDiv(num, fromSize);
      return static_cast<int32_t>(std::clamp<int64_t>(to + q, -kCoordLimit, kCoordLimit));
    };
    pixman_box32_t out;
    out.x1 = map(b.x1, source->left, target->left, sw, tw, false);
    out.x2 = map(b.x2, source->left, target->left, sw, tw, true);
    out.y1 = map(b.y1, source->top, target->top, sh, th, false);
    out.y2 = map(b.y2, source->top, target->top, sh, th, true);
    // Clamping can flatten a box that lands beyond the coordinate limit; such a box is dropped.
    if (out.x2 > out.x1 && out.y2 > out.y1) scaled.push_back(out);
  }
  pixman_region32_t fresh;
  // Outward rounding can make neighbours overlap, so pixman has to sort and merge the list into a
  // proper region again. An empty list gives an empty region.
  if (!pixman_region32_init_rects(&fresh, scaled.data(), static_cast<int>(scaled.size()))) {
    return kPlatErrNoMemory;
  }
  // The old storage is given up only now that the replacement exists.
  pixman_region32_fini(&region->pix);
  region->pix = fresh;
  return kPlatErrNone;
}
