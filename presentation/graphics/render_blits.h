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
  BlitCover cover;
};

// How a source picture is copied onto a back buffer: the routine and whether
// it hides what lies below. Formats without a routine copy nothing and hide
// nothing.
struct BlitChoice {
  PixelCopyRoutine copy;
  BlitCover cover;
};
inline BlitChoice ChooseBlit(uint32_t backBufferFormat, uint32_t pictureFormat) {
  const auto hasRoutine = [](uint32_t format) { return (format & kPixelSizeMask) >= 2 && (format & kPixelSizeMask) <= 4; };
  const bool opaque = ClassifyPixelCopy(pictureFormat) == PixelCopyClass::kPlain && hasRoutine(pictureFormat) &&
                      hasRoutine(backBufferFormat);
  return BlitChoice{gPixelBlitTable[PixelBlitKey(backBufferFormat, pictureFormat)],
                    opaque ? BlitCover::kOpaque : BlitCover::kSeeThrough};
}

// Where a render's blits land: the screen's place in the scene and the size
// of the back buffer that holds it.
struct BlitTarget {
  int64_t screenX, screenY, width, height;
};

class RenderBlitList {
 public:
  // The most blits of a piece that the cover search looks at.
  static constexpr size_t kCoverCapacity = 64;
  // Starts a render's list for a dirty region of `pieces` pieces.
  void Clear(size_t pieces);
  // Adds the blit of a picture placed at (sceneLeft, sceneTop) for its part
  // from (left, top) to (right, bottom), all in scene coordinates, when that
  // part lies in the back buffer.
  void AddPart(const BlitTarget& target, const PixelBuffer& picture, BlitChoice choice, int64_t sceneLeft,
               int64_t sceneTop, uint32_t piece, int64_t left, int64_t top, int64_t right, int64_t bottom) {
    const int64_t atX = left - target.screenX, atY = top - target.screenY;
    if (atX < 0 || atY < 0 || atX + (right - left) > target.width || atY + (bottom - top) > target.height) return;
    blits_.push_back(RenderBlit{&picture, choice.copy, PixelPoint{static_cast<int32_t>(atX), static_cast<int32_t>(atY)},
                                IntRect{static_cast<int32_t>(left - sceneLeft), static_cast<int32_t>(top - sceneTop),
                                        static_cast<int32_t>(right - left), static_cast<int32_t>(bottom - top)},
                                piece, choice.cover});
  }
  size_t Size() const { return blits_.size(); }
  // Paints every blit into the back buffer and empties the list.
  void Paint(PixelBuffer& backBuffer);

 private:
  void PaintPiece(PixelBuffer& backBuffer, const uint32_t* first, size_t count);

  std::vector<RenderBlit> blits_;
  size_t pieces_ = 0;
  // Scratch of Paint, kept for its storage.
  std::vector<uint32_t> pieceStart_;
  std::vector<uint32_t> byPiece_;
  // The opaque blits of a piece, as the cover search meets them.
  struct Span {
    int32_t left, right, top;
    uint32_t height;
  };
  Span covers_[kCoverCapacity];
};
