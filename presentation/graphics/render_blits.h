#pragma once
// The blits of one render: every layer lists the parts of its sprites that
// land in the pieces of the dirty region, then the list is painted piece by
// piece, each piece's blits in the layers' drawing order. Pieces are disjoint,
// so painting them one after another gives the same pixels as painting layer
// after layer, while a piece's blits stay together in the cache.
//
// Within a piece, the rows of a blit that a later opaque blit paints over in
// full are left out: an opaque blit writes every pixel of its rectangle from
// its picture alone, so whatever lay below it there never shows.
#include <cstdint>
#include <vector>

#include "presentation/graphics/blitter.h"
#include "presentation/graphics/pixel_buffer.h"

// Whether a blit's copy writes every pixel of its rectangle without reading
// what lies below (a plain copy), so that it hides the blits before it.
enum class BlitCover : uint8_t { kSeeThrough, kOpaque };

// One copy of a picture's rectangle to a back-buffer position, inside one
// piece of the dirty region.
struct RenderBlit {
  const PixelBuffer* picture;
  PixelCopyRoutine copy;
  PixelPoint at;  // in the back buffer
  IntRect from;   // in the picture, already clipped
  uint32_t piece;
  // The blit's place in its layer's drawing order (orders a piece's blits).
  uint32_t order;
  BlitCover cover;
};

// How a source picture is copied onto a back buffer: the routine and whether
// it hides what lies below. Formats without a routine copy nothing and hide
// nothing.
struct BlitChoice {
  PixelCopyRoutine copy;
  BlitCover cover;
};
BlitChoice ChooseBlit(uint32_t backBufferFormat, uint32_t pictureFormat);

class RenderBlitList {
 public:
  // Starts a render's list for a dirty region of `pieces` pieces.
  void Clear(size_t pieces);
  void Add(const RenderBlit& blit) { blits_.push_back(blit); }
  size_t Size() const { return blits_.size(); }
  // The blits from `first` on, in the order they were added; a layer sorts a
  // run of them into its drawing order.
  RenderBlit* From(size_t first) { return blits_.data() + first; }
  // Paints every blit into the back buffer and empties the list.
  void Paint(PixelBuffer& backBuffer);

 private:
  void PaintPiece(PixelBuffer& backBuffer, const uint32_t* first, size_t count);

  std::vector<RenderBlit> blits_;
  size_t pieces_ = 0;
  // Scratch of Paint, kept for its storage.
  std::vector<uint32_t> pieceStart_;
  std::vector<uint32_t> byPiece_;
  struct Span {
    int64_t left, top, right, bottom;
  };
  std::vector<Span> covers_;
};
