#pragma once
// The dirty region as the drawing of one render sees it: the region composed
// before the layers are drawn, cut into disjoint pieces. Every sprite is drawn
// into each piece it meets and nowhere else, so each pixel of the region is
// painted by every layer in order exactly once and no pixel outside it is
// touched (a translucent sprite never blends over its own earlier picture).
//
// The region's bands are joined vertically where a rectangle continues with
// the same columns in the next band, so a lone dirty box stays one piece
// however other boxes split the bands around it. A coarse grid of cells lists
// the pieces over each cell, with a bit per cell that has any; a sprite away from the region is turned away by
// looking at the few cells under it, before any blit is set up.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "presentation/graphics/int_rect.h"
#include "presentation/graphics/region.h"

class RenderDirtyRegion {
 public:
  // Takes the composed region's pieces; the region may change afterwards.
  void Reset(const Region& composed);
  bool IntersectsRect(const IntRect& rect) const;
  // The rectangle becomes the bounding box of its intersection with the
  // region, or {0, 0, 0, 0}.
  void ClipRect(IntRect* rect) const;
  // Calls piece(part) for every part of rect ∩ region: the parts are disjoint
  // and together cover exactly that intersection.
  template <typename Piece>
  void ForEachPiece(const IntRect& rect, Piece&& piece) const;
  // How many pieces the region was cut into.
  size_t PieceCount() const { return pieces_.size(); }

 private:
  // Edges as the platform's region keeps them: left and top inside, right
  // and bottom outside; all within the region's coordinate limits.
  struct Edges {
    int64_t left, top, right, bottom;
  };
  void JoinBands(const Region& composed);
  void BuildGrid();
  // The column and the row of the cell holding a scene column or row, from
  // the grid's first cell. Cells lie on multiples of their size, so that
  // tiles of that size each fall into one cell.
  int64_t CellX(int64_t x) const { return (x >> cellShift_) - cellLeft_; }
  int64_t CellY(int64_t y) const { return (y >> cellShift_) - cellTop_; }

  Edges bounds_{0, 0, 0, 0};
  std::vector<Edges> pieces_;
  uint32_t cellShift_ = 4;
  int64_t cellLeft_ = 0;
  int64_t cellTop_ = 0;
  int64_t cellColumns_ = 0;  // at most 64: a row of cells is one word
  int64_t cellRows_ = 0;
  // Per row of cells, a bit for each cell that some piece lies over.
  std::vector<uint64_t> rowCells_;
  // The pieces over cell i are cellPieces_[cellStart_[i] .. cellStart_[i + 1]).
  std::vector<uint32_t> cellStart_;
  std::vector<uint32_t> cellPieces_;
  // Scratch of Reset, kept for its storage.
  std::vector<Edges> bands_;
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
  const auto emit = [&](const Edges& p) {
    const int64_t l = std::max(left, p.left), t = std::max(top, p.top);
    const int64_t r = std::min(right, p.right), b = std::min(bottom, p.bottom);
    if (r > l && b > t) {
      piece(IntRect{static_cast<int32_t>(l), static_cast<int32_t>(t), static_cast<int32_t>(r - l),
                    static_cast<int32_t>(b - t)});
    }
  };
  if (pieces_.size() == 1) {
    emit(pieces_.front());
    return;
  }
  const int64_t cx0 = CellX(left), cx1 = CellX(right - 1);
  const int64_t cy0 = CellY(top), cy1 = CellY(bottom - 1);
  const uint64_t columns = (~uint64_t{0} >> (63 - (cx1 - cx0))) << cx0;
  for (int64_t cy = cy0; cy <= cy1; ++cy) {
    uint64_t cells = rowCells_[static_cast<size_t>(cy)] & columns;
    const uint32_t* start = cellStart_.data() + cy * cellColumns_;
    while (cells != 0) {
      const int64_t cx = std::countr_zero(cells);
      cells &= cells - 1;
      for (uint32_t k = start[cx]; k < start[cx + 1]; ++k) {
        const Edges& p = pieces_[cellPieces_[k]];
        // A piece over several cells is taken only in the cell holding the
        // corner of its part, so that it is drawn once.
        const int64_t l = std::max(left, p.left), t = std::max(top, p.top);
        if (CellX(l) != cx || CellY(t) != cy) continue;
        emit(p);
      }
    }
  }
}
