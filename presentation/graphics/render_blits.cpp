#include "presentation/graphics/render_blits.h"

#include <algorithm>

namespace {

// Covers are looked for only in pieces of at most this many blits: the search
// pairs every blit with the opaque ones after it. A piece this crowded is
// mostly a large one (a full redraw), where sprites at their own places seldom
// hide another's whole width.
constexpr size_t kCoverSearchBlits = RenderBlitList::kCoverCapacity;
// Lists of at most this many runs in piece order are merged, not sorted.
constexpr size_t kMergedRuns = 4;

}  // namespace

void RenderBlitList::Clear(size_t pieces) {
  blits_.clear();
  pieces_ = pieces;
}

void RenderBlitList::Paint(PixelBuffer& backBuffer) {
  const size_t count = blits_.size();
  if (count == 0) return;
  byPiece_.resize(count);
  // Each layer adds its blits mostly piece by piece, so the list is a few
  // runs in piece order: merging them keeps each piece's blits in the order
  // the layers added them. A list of many runs is sorted by counting instead.
  uint32_t next[kMergedRuns + 1], end[kMergedRuns];
  size_t runs = 1;
  next[0] = 0;
  for (uint32_t i = 1; i < count && runs <= kMergedRuns; ++i) {
    if (blits_[i].piece < blits_[i - 1].piece) next[runs++] = i;
  }
  if (runs <= kMergedRuns) {
    for (size_t r = 0; r < runs; ++r) end[r] = r + 1 < runs ? next[r + 1] : static_cast<uint32_t>(count);
    uint32_t* out = byPiece_.data();
    while (true) {
      // The lowest piece at the head of a run is painted next.
      uint32_t piece = UINT32_MAX;
      for (size_t r = 0; r < runs; ++r) {
        if (next[r] < end[r]) piece = std::min(piece, blits_[next[r]].piece);
      }
      if (piece == UINT32_MAX) break;
      uint32_t* first = out;
      for (size_t r = 0; r < runs; ++r) {
        for (uint32_t& i = next[r]; i < end[r] && blits_[i].piece == piece; ++i) *out++ = i;
      }
      PaintPiece(backBuffer, first, static_cast<size_t>(out - first));
    }
    blits_.clear();
    return;
  }
  // A stable counting sort by piece keeps each piece's blits in the order the
  // layers added them.
  pieceStart_.assign(pieces_ + 1, 0);
  for (const RenderBlit& b : blits_) ++pieceStart_[b.piece + 1];
  for (size_t p = 1; p <= pieces_; ++p) pieceStart_[p] += pieceStart_[p - 1];
  for (uint32_t i = 0; i < count; ++i) byPiece_[pieceStart_[blits_[i].piece]++] = i;
  // Each start now holds the next piece's start.
  uint32_t first = 0;
  for (size_t p = 0; p < pieces_; ++p) {
    const uint32_t end = pieceStart_[p];
    if (end > first) PaintPiece(backBuffer, byPiece_.data() + first, end - first);
    first = end;
  }
  blits_.clear();
}

void RenderBlitList::PaintPiece(PixelBuffer& backBuffer, const uint32_t* first, size_t count) {
  if (count <= kCoverSearchBlits) {
    // From the top blit down: a blit loses the rows at its top or bottom that
    // an opaque blit above it covers across its whole width. The pixels left
    // out are painted over by that blit (or by one above it in turn). A pass
    // over the covers is repeated while it trims, for covers that meet one
    // after another down or up the blit.
    size_t covers = 0;
    for (size_t i = count; i-- > 0;) {
      RenderBlit& b = blits_[first[i]];
      const int32_t left = b.at.x, right = left + b.from.width;
      const int32_t atTop = b.at.y, atBottom = atTop + b.from.height;
      // Rows as unsigned values: a row lies in a cover when its distance
      // below the cover's top is less than the cover's height, one compare.
      uint32_t top = static_cast<uint32_t>(atTop), bottom = static_cast<uint32_t>(atBottom);
      for (bool again = covers != 0; again;) {
        const uint32_t was = top, wasBottom = bottom;
        for (const Span* c = covers_, *end = covers_ + covers; c != end; ++c) {
          // All ones when the cover spans the blit's width and holds its
          // first (last) row; the edge then moves past the cover.
          const uint32_t spans = 0u - static_cast<uint32_t>((c->left <= left) & (right <= c->right));
          const uint32_t coverTop = static_cast<uint32_t>(c->top);
          const uint32_t hitTop = spans & (0u - static_cast<uint32_t>(top - coverTop < c->height));
          const uint32_t hitBottom = spans & (0u - static_cast<uint32_t>(bottom - 1u - coverTop < c->height));
          top += (coverTop + c->height - top) & hitTop;
          bottom += (coverTop - bottom) & hitBottom;
        }
        again = (covers > 1) & ((top != was) | (bottom != wasBottom)) &
                (static_cast<int32_t>(top) < static_cast<int32_t>(bottom));
      }
      const int32_t shownTop = static_cast<int32_t>(top), shownBottom = static_cast<int32_t>(bottom);
      const bool shown = shownTop < shownBottom;
      // An opaque blit hidden itself adds no cover: the covers that hide it
      // span whatever it spans and trim whatever it would.
      Span& next = covers_[covers];
      next.left = left;
      next.right = right;
      next.top = atTop;
      next.height = static_cast<uint32_t>(atBottom - atTop);
      covers += ((b.cover == BlitCover::kOpaque) & shown) ? 1 : 0;
      b.from.y += shown ? shownTop - atTop : 0;
      b.from.height = shown ? shownBottom - shownTop : 0;
      b.at.y = shown ? shownTop : atTop;
    }
  }
  for (size_t i = 0; i < count; ++i) {
    const RenderBlit& b = blits_[first[i]];
    if (b.from.height > 0) b.copy(backBuffer, b.at, *b.picture, b.from);
  }
}
