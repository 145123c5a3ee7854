#pragma once
// The dirty region as the drawing of one render sees it: the region composed
// before the layers are drawn, cut into disjoint pieces. Every sprite is drawn
// into each piece it meets and nowhere else, so each pixel of the region is
// painted by every layer in order exactly once and no pixel outside it is
// touched (a translucent sprite never blends over its own earlier picture).
//
// The region's bands are joined vertically where a rectangle continues with
// the same columns in the next band, so a lone dirty box stays one piece
// however other boxes split the bands around it. A coarse grid of cells keeps
// a bit for each cell that a piece lies over: a sprite away from the region is
// turned away by the few cells under it, before any blit is set up. The
// pieces are kept in order of their tops, so those that reach a sprite's rows
// are found by a search.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/graphics/plat_rect.h"
#include "presentation/graphics/int_rect.h"
#include "presentation/graphics/region.h"

// How a render may take its region: always cut into pieces, or drawn as its
// bounding box when that costs less (see BoundsCheaperThanPieces).
enum class RegionCut : uint8_t { kPieces, kBoxWhenCheaper };

class RenderDirtyRegion {
 public:
  // Takes the composed region's pieces; the region may change afterwards.
  // With kBoxWhenCheaper a region of so many rectangles that its box is
  // cheaper even if several rectangles joined into each piece becomes the box
  // before it is cut (the cut costs for every rectangle), and one whose
  // pieces turn out to cost more than the box becomes the box after.
  void Reset(const Region& composed, RegionCut cut = RegionCut::kPieces);
  bool IntersectsRect(const IntRect& rect) const;
  // The rectangle becomes the bounding box of its intersection with the
  // region, or {0, 0, 0, 0}.
  void ClipRect(IntRect* rect) const;
  // Calls piece(index, part) for every part of rect ∩ region, with the index
  // of the piece it lies in: the parts are disjoint and together cover
  // exactly that intersection.
  template <typename Piece>
  void ForEachPiece(const IntRect& rect, Piece&& piece) const;
  // A quick test without branches on the data, for turning rectangles away:
  // false when the rectangle (its edges) surely misses the region; true when
  // it meets a cell that a piece lies over.
  bool MayMeet(int64_t left, int64_t top, int64_t right, int64_t bottom) const {
    left = std::max(left, bounds_.left);
    top = std::max(top, bounds_.top);
    right = std::min(right, bounds_.right);
    bottom = std::min(bottom, bounds_.bottom);
    const bool inside = (left < right) & (top < bottom);
    if (cellsPending_) BuildCells();
    if (rowCells_.empty()) return inside && !pieces_.empty();
    // Outside the bounds, a rectangle becomes one that meets no cell row.
    left = inside ? left : bounds_.left;
    right = inside ? right : bounds_.left + 1;
    top = inside ? top : bounds_.top;
    bottom = inside ? bottom : bounds_.top;
    const int64_t cx0 = CellX(left), cx1 = CellX(right - 1);
    uint64_t met = 0;
    for (int64_t cy = CellY(top), cy1 = CellY(bottom - 1); cy <= cy1; ++cy) met |= rowCells_[static_cast<size_t>(cy)];
    return (met & ((~uint64_t{0} >> (63 - (cx1 - cx0))) << cx0)) != 0;
  }
  // Calls piece(index, left, top, right, bottom) for every piece of the
  // region, in order of their tops.
  template <typename Piece>
  void ForEachWholePiece(Piece&& piece) const {
    for (size_t i = 0; i < pieces_.size(); ++i) {
      const Edges& p = pieces_[i];
      piece(static_cast<uint32_t>(i), p.left, p.top, p.right, p.bottom);
    }
  }
  // The region's area in pixels.
  int64_t Area() const { return area_; }
  // Whether drawing the region's bounding box as one piece costs less than
  // drawing the region piece by piece: each piece costs every layer a search
  // and each sprite it meets a blit of its own, which a region cut into many
  // pieces pays many times over, and a region that fills most of its box
  // saves little.
  bool BoundsCheaperThanPieces() const;
  // Takes the region's box when its rectangle count alone shows the box is
  // cheaper; false leaves everything as it was.
  bool BoxBeatsItsRectCount(const PlatRegion* handle);
  // How many pieces the region was cut into.
  size_t PieceCount() const { return pieces_.size(); }
  // The piece of that index, as ForEachPiece and ForEachWholePiece number them.
  IntRect PieceRect(uint32_t index) const {
    const Edges& p = pieces_[index];
    return IntRect{static_cast<int32_t>(p.left), static_cast<int32_t>(p.top), static_cast<int32_t>(p.right - p.left),
                   static_cast<int32_t>(p.bottom - p.top)};
  }

 private:
  // Edges as the platform's region keeps them: left and top inside, right
  // and bottom outside; all within the region's coordinate limits.
  struct Edges {
    int64_t left, top, right, bottom;
  };
  void JoinBands();
  void TakeBox(const Edges& box);
  void BuildCells() const;
  // The column and the row of the cell holding a scene column or row, from
  // the first cell. Cells lie on multiples of their size.
  int64_t CellX(int64_t x) const { return (x >> cellShift_) - cellLeft_; }
  int64_t CellY(int64_t y) const { return (y >> cellShift_) - cellTop_; }

  Edges bounds_{0, 0, 0, 0};
  // In order of their tops.
  std::vector<Edges> pieces_;
  int64_t tallest_ = 0;  // the greatest height of a piece
  int64_t area_ = 0;
  // The cells, built on first use by the lookups (a cache of the pieces).
  mutable bool cellsPending_ = false;
  mutable uint32_t cellShift_ = 4;
  mutable int64_t cellLeft_ = 0;
  mutable int64_t cellTop_ = 0;
  // Per row of cells (at most 64 to a row), a bit for each cell that some
  // piece lies over.
  mutable std::vector<uint64_t> rowCells_;
  // Scratch of Reset, kept for its storage: the region's rectangles.
  std::vector<PlatRect> rects_;
  std::vector<uint32_t> open_;
  std::vector<uint32_t> nextOpen_;
};

template <typename Piece>
void RenderDirtyRegion::ForEachPiece(const IntRect& rect, Piece&& piece) const {
  if (rect.IsEmpty() || pieces_.empty()) return;
  const int64_t left = std::max<int64_t>(rect.x, bounds_.left);
  const int64_t top = std::max<int64_t>(rect.y, bounds_.top);
  const int64_t right = std::min<int64_t>(rect.Right(), bounds_.right);
  const int64_t bottom = std::min<int64_t>(rect.Bottom(), bounds_.bottom);
  if (right <= left || bottom <= top) return;
  const auto emit = [&](size_t index) {
    const Edges& p = pieces_[index];
    const int64_t l = std::max(left, p.left), t = std::max(top, p.top);
    const int64_t r = std::min(right, p.right), b = std::min(bottom, p.bottom);
    if (r > l && b > t) {
      piece(static_cast<uint32_t>(index), IntRect{static_cast<int32_t>(l), static_cast<int32_t>(t),
                                                  static_cast<int32_t>(r - l), static_cast<int32_t>(b - t)});
    }
  };
  if (pieces_.size() == 1) {
    emit(0);
    return;
  }
  // Most rectangles away from the region meet no cell that holds a piece.
  if (cellsPending_) BuildCells();
  const int64_t cx0 = CellX(left), cx1 = CellX(right - 1);
  const uint64_t columns = (~uint64_t{0} >> (63 - (cx1 - cx0))) << cx0;
  uint64_t met = 0;
  for (int64_t cy = CellY(top), cy1 = CellY(bottom - 1); cy <= cy1; ++cy) met |= rowCells_[static_cast<size_t>(cy)];
  if ((met & columns) == 0) return;
  // The pieces that can reach the rectangle's rows: from the first whose top
  // lies within the tallest piece's height above it, to the last that starts
  // above its bottom.
  const int64_t from = top - tallest_;
  size_t i = static_cast<size_t>(
      std::partition_point(pieces_.begin(), pieces_.end(), [&](const Edges& p) { return p.top <= from; }) -
      pieces_.begin());
  for (; i < pieces_.size() && pieces_[i].top < bottom; ++i) emit(i);
}
