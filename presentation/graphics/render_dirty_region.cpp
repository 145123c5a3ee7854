#include "presentation/graphics/render_dirty_region.h"

#include <algorithm>

#include "platform/graphics/plat_region.h"

namespace {

// At most this many rows of cells: the cells grow for a region spread tall.
constexpr int64_t kMaxCellRows = 1024;
// The area is counted up to this (a multiple of it still fits in 64 bits).
constexpr int64_t kAreaLimit = int64_t{1} << 60;
// What one piece more costs a render, in pixels drawn: measured on a map's
// ground of 32 x 32 tiles under sprites of that size, where a piece meets a
// few tiles and sprites and each gives a blit (about 1500 pixels' worth),
// and is cut out of the region first (about 200).
constexpr int64_t kPieceCostPixels = 1536;
// The most rectangles of the region's bands that are taken to join into one
// piece when the box is chosen before the cut: more than the scattered
// changes of a frame give (about 5), so that the guess errs toward the cut.
constexpr int64_t kRectsPerPiece = 8;
// How many rectangles of a frame's scattered changes join into one piece, as
// measured (5 to 6): the quick test before the rectangles are read uses it.
constexpr int64_t kRectsPerPieceSeen = 5;

}  // namespace

void RenderDirtyRegion::Reset(const Region& composed, RegionCut cut) {
  pieces_.clear();
  rowCells_.clear();
  cellsPending_ = false;
  tallest_ = 0;
  area_ = 0;
  bounds_ = Edges{0, 0, 0, 0};
  if (composed.IsEmpty()) return;
  const PlatRegion* handle = composed.GetHandle();
  if (cut == RegionCut::kBoxWhenCheaper && BoxBeatsItsRectCount(handle)) return;
  rects_.resize(static_cast<size_t>(std::max<int32_t>(PlatCountRegionRects(handle), 0)));
  rects_.resize(static_cast<size_t>(PlatCopyRegionRects(handle, rects_.data(), static_cast<int32_t>(rects_.size()))));
  if (cut == RegionCut::kBoxWhenCheaper && rects_.size() >= 2 * kRectsPerPiece) {
    Edges box{INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
    int64_t area = 0;
    for (const PlatRect& r : rects_) {
      if (r.right <= r.left || r.bottom <= r.top) continue;
      area = std::min<int64_t>(area + (int64_t{r.right} - r.left) * (int64_t{r.bottom} - r.top), kAreaLimit);
      box.left = std::min<int64_t>(box.left, r.left);
      box.top = std::min<int64_t>(box.top, r.top);
      box.right = std::max<int64_t>(box.right, r.right);
      box.bottom = std::max<int64_t>(box.bottom, r.bottom);
    }
    const int64_t fewestPieces = static_cast<int64_t>(rects_.size()) / kRectsPerPiece;
    if (box.left < box.right && (box.right - box.left) * (box.bottom - box.top) <= area + fewestPieces * kPieceCostPixels) {
      TakeBox(box);
      return;
    }
  }
  JoinBands();
  if (pieces_.empty()) return;
  // Bands come from top to bottom, so the pieces are in order of their tops;
  // the lookups rely on it.
  const auto byTop = [](const Edges& a, const Edges& b) { return a.top < b.top; };
  if (!std::is_sorted(pieces_.begin(), pieces_.end(), byTop)) std::sort(pieces_.begin(), pieces_.end(), byTop);
  bounds_ = pieces_.front();
  for (const Edges& p : pieces_) {
    // Saturating: pieces near the coordinate limits would overflow the sum.
    area_ = std::min(area_ + (p.right - p.left) * (p.bottom - p.top), kAreaLimit);
    bounds_.left = std::min(bounds_.left, p.left);
    bounds_.top = std::min(bounds_.top, p.top);
    bounds_.right = std::max(bounds_.right, p.right);
    bounds_.bottom = std::max(bounds_.bottom, p.bottom);
    tallest_ = std::max(tallest_, p.bottom - p.top);
  }
  if (cut == RegionCut::kBoxWhenCheaper && BoundsCheaperThanPieces()) {
    TakeBox(bounds_);
    return;
  }
  // The cells are built when a lookup first needs them: a render whose
  // layers all find their sprites by the pieces themselves never does.
  cellsPending_ = pieces_.size() > 1;
}

bool RenderDirtyRegion::BoxBeatsItsRectCount(const PlatRegion* handle) {
  // The count and the box come without reading the rectangles: a region so
  // fragmented that its pieces alone would cost more than its whole box is
  // drawn as the box before any rectangle is copied or summed.
  const int64_t count = PlatCountRegionRects(handle);
  PlatRect box{};
  if (count < 2 * kRectsPerPiece || PlatGetRegionBox(handle, &box) == PlatRegionKind::kEmpty) return false;
  if (box.right <= box.left || box.bottom <= box.top) return false;
  const int64_t area = (int64_t{box.right} - box.left) * (int64_t{box.bottom} - box.top);
  if (area > count / kRectsPerPieceSeen * kPieceCostPixels) return false;
  TakeBox(Edges{box.left, box.top, box.right, box.bottom});
  return true;
}

void RenderDirtyRegion::TakeBox(const Edges& box) {
  pieces_.assign(1, box);
  bounds_ = box;
  area_ = std::min((box.right - box.left) * (box.bottom - box.top), kAreaLimit);
  tallest_ = box.bottom - box.top;
  rowCells_.clear();
  cellsPending_ = false;
}

void RenderDirtyRegion::JoinBands() {
  const size_t count = rects_.size();
  // The rectangles come in bands of equal top and bottom, each band ordered
  // by column. A rectangle joins the piece above it when that piece ends on
  // its top with the same columns; both lists are walked in column order.
  open_.clear();
  size_t i = 0;
  while (i < count) {
    const int32_t top = rects_[i].top, bottom = rects_[i].bottom;
    nextOpen_.clear();
    size_t j = 0;
    for (; i < count && rects_[i].top == top && rects_[i].bottom == bottom; ++i) {
      const PlatRect& r = rects_[i];
      if (r.right <= r.left || r.bottom <= r.top) continue;
      while (j < open_.size() && pieces_[open_[j]].left < r.left) ++j;
      if (j < open_.size()) {
        Edges& above = pieces_[open_[j]];
        if (above.left == r.left && above.right == r.right && above.bottom == r.top) {
          above.bottom = r.bottom;
          nextOpen_.push_back(open_[j]);
          ++j;
          continue;
        }
      }
      nextOpen_.push_back(static_cast<uint32_t>(pieces_.size()));
      pieces_.push_back(Edges{r.left, r.top, r.right, r.bottom});
    }
    open_.swap(nextOpen_);
  }
}

void RenderDirtyRegion::BuildCells() const {
  cellsPending_ = false;
  // Cells of 16 pixels, larger for a region spread wide or tall.
  cellShift_ = 4;
  const auto span = [&](int64_t from, int64_t to) { return ((to - 1) >> cellShift_) - (from >> cellShift_) + 1; };
  while (span(bounds_.left, bounds_.right) > 64 || span(bounds_.top, bounds_.bottom) > kMaxCellRows) ++cellShift_;
  cellLeft_ = bounds_.left >> cellShift_;
  cellTop_ = bounds_.top >> cellShift_;
  rowCells_.assign(static_cast<size_t>(span(bounds_.top, bounds_.bottom)), 0);
  for (const Edges& p : pieces_) {
    const int64_t cx0 = CellX(p.left), cx1 = CellX(p.right - 1);
    const uint64_t columns = (~uint64_t{0} >> (63 - (cx1 - cx0))) << cx0;
    for (int64_t cy = CellY(p.top), cy1 = CellY(p.bottom - 1); cy <= cy1; ++cy) {
      rowCells_[static_cast<size_t>(cy)] |= columns;
    }
  }
}

bool RenderDirtyRegion::BoundsCheaperThanPieces() const {
  if (pieces_.size() < 2) return false;
  const int64_t box = (bounds_.right - bounds_.left) * (bounds_.bottom - bounds_.top);
  return box <= area_ + static_cast<int64_t>(pieces_.size()) * kPieceCostPixels;
}

bool RenderDirtyRegion::IntersectsRect(const IntRect& rect) const {
  if (rect.IsEmpty() || pieces_.empty()) return false;
  // A layer's clip mostly holds the whole region.
  if (rect.x <= bounds_.left && rect.y <= bounds_.top && rect.Right() >= bounds_.right && rect.Bottom() >= bounds_.bottom) {
    return true;
  }
  bool meets = false;
  ForEachPiece(rect, [&](uint32_t, const IntRect&) { meets = true; });
  return meets;
}

void RenderDirtyRegion::ClipRect(IntRect* rect) const {
  IntRect box{};
  bool any = false;
  ForEachPiece(*rect, [&](uint32_t, const IntRect& part) {
    if (!any) {
      box = part;
      any = true;
    } else {
      box.Include(part);
    }
  });
  *rect = box;
}
