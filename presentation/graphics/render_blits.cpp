#include "presentation/graphics/render_blits.h"

#include <algorithm>

namespace {

// Covers are looked for only in pieces of at most this many blits: the search
// pairs every blit with the opaque ones after it. A piece this crowded is
// mostly a large one (a full redraw), where sprites at their own places seldom
// hide another's whole width.
constexpr size_t kCoverSearchBlits = 64;

}  // namespace

void RenderBlitList::Clear(size_t pieces) {
  blits_.clear();
  pieces_ = pieces;
}

void RenderBlitList::Paint(PixelBuffer& backBuffer) {
  const size_t count = blits_.size();
  if (count == 0) return;
  // A stable counting sort by piece keeps each piece's blits in the order the
  // layers added them.
  pieceStart_.assign(pieces_ + 1, 0);
  for (const RenderBlit& b : blits_) ++pieceStart_[b.piece + 1];
  for (size_t p = 1; p <= pieces_; ++p) pieceStart_[p] += pieceStart_[p - 1];
  byPiece_.resize(count);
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
    // out are painted over by that blit (or by one above it in turn).
    covers_.clear();
    for (size_t i = count; i-- > 0;) {
      RenderBlit& b = blits_[first[i]];
      const int64_t left = b.at.x, right = left + b.from.width;
      int64_t top = b.at.y, bottom = top + b.from.height;
      for (bool trimmed = !covers_.empty(); trimmed && top < bottom;) {
        trimmed = false;
        for (const Span& c : covers_) {
          if (c.left > left || c.right < right) continue;
          if (c.top <= top && top < c.bottom) {
            top = c.bottom;
            trimmed = true;
          }
          if (top < bottom && c.top < bottom && bottom <= c.bottom) {
            bottom = c.top;
            trimmed = true;
          }
        }
      }
      if (b.cover == BlitCover::kOpaque) covers_.push_back(Span{left, b.at.y, right, b.at.y + b.from.height});
      if (top >= bottom) {
        b.from.height = 0;
        continue;
      }
      b.from.y += static_cast<int32_t>(top - b.at.y);
      b.from.height = static_cast<int32_t>(bottom - top);
      b.at.y = static_cast<int32_t>(top);
    }
  }
  for (size_t i = 0; i < count; ++i) {
    const RenderBlit& b = blits_[first[i]];
    if (b.from.height > 0) b.copy(backBuffer, b.at, *b.picture, b.from);
  }
}
