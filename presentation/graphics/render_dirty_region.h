#pragma once
// The dirty region as the drawing of one render sees it: the region composed
// before the layers are drawn, plus the boxes that the sprites drawn so far
// added to it. It answers the drawing's two questions (does a rectangle meet
// the region, and what is the bounding box of their intersection) exactly as
// one region holding all of it would, without rebuilding a region for every
// sprite. Every box the drawing adds is a clipped part of the region, so all
// of it stays inside the composed region's bounding box; there the pixels are
// kept as a bitmap, whose rows give a box's edges scanning inward, and a
// coarse bitmap of 16 x 16 cells turns most rectangles away without looking
// at their pixels. A composed region of one rectangle needs none of that, and
// one too large for a bitmap is answered by a region.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "presentation/graphics/int_rect.h"
#include "presentation/graphics/region.h"

class RenderDirtyRegion {
 public:
  // Starts from the composed region, which must stay unchanged while this is
  // used.
  void Reset(const Region& composed);
  bool IntersectsRect(const IntRect& rect) const;
  // The rectangle becomes the bounding box of its intersection with the
  // region, or {0, 0, 0, 0}.
  void ClipRect(IntRect* rect) const;
  void AddRect(const IntRect& rect);
  // The boxes added since Reset, in order.
  const std::vector<IntRect>& AddedRects() const { return added_; }
  // Unites the added boxes into a region.
  void AddTo(Region& region) const;

 private:
  enum class Mode : uint8_t { kEmpty, kRectangle, kBitmap, kRegion };
  // Inclusive pixel columns and rows, from the bounds' corner.
  struct Span {
    uint32_t x0, y0, x1, y1;
  };
  Span SpanOf(const IntRect& inside) const;
  void Mark(const Span& s);
  // The first and the last row of cells under the span that hold a bit.
  bool TouchedCellRows(const Span& s, uint32_t* first, uint32_t* last) const;
  void UseRegion();

  Mode mode_ = Mode::kEmpty;
  const Region* base_ = nullptr;
  IntRect bounds_;
  Region region_;
  uint32_t rowWords_ = 0;   // words per row of rows_
  uint32_t cellWords_ = 0;  // words per row of cells_
  std::vector<uint64_t> rows_;
  std::vector<uint64_t> cells_;
  size_t usedWords_ = 0;  // the words the last Reset laid out, cleared by the next
  size_t usedCellWords_ = 0;
  std::vector<IntRect> added_;
};
