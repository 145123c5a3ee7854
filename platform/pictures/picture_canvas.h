#pragma once
// The target the format decoders write a picture into: the readers give them
// one over a new offscreen world, tests one over plain memory.
#include <cstdint>

#include "platform/runtime/plat_error.h"

// The largest picture the readers accept: 16384 pixels per side, 64 Mpixels.
inline constexpr int64_t kPictureMaxSide = 16384;
inline constexpr int64_t kPictureMaxPixels = int64_t{64} * 1024 * 1024;

// True when a picture of this size may become a world.
inline bool PictureSizeAllowed(int64_t width, int64_t height) {
  return width > 0 && height > 0 && width <= kPictureMaxSide && height <= kPictureMaxSide &&
         width * height <= kPictureMaxPixels;
}

// One colour-table entry in the order of the world's colour tables.
struct PictureColor {
  uint8_t alpha, red, green, blue;
  bool operator==(const PictureColor&) const = default;
};

// The pixel formats the decoders ask for (codes of the offscreen worlds).
inline constexpr uint32_t kPictureIndexed = 8;

// The picture's place: left, top, right, bottom (right and bottom exclusive).
struct PictureBounds {
  int32_t left, top, right, bottom;
  int64_t width() const { return int64_t{right} - left; }
  int64_t height() const { return int64_t{bottom} - top; }
  bool operator==(const PictureBounds&) const = default;
};

// Where decoded rows go. Rows are counted from 0 at the top of the world; an
// indexed row holds width index bytes, an ARGB row width entries of four bytes
// {alpha, red, green, blue}.
class PictureCanvas {
 public:
  virtual ~PictureCanvas() = default;
  // Makes the picture's world, replacing any earlier one. colors holds 256
  // entries for the indexed format and is null otherwise. The new world is
  // zero-filled. kPlatErrBadPicture for a size the readers refuse,
  // kPlatErrNoMemory when the world cannot be made.
  virtual PlatError MakeWorld(const PictureBounds& bounds, uint32_t format,
                              const PictureColor* colors) = 0;
  // Drops the world made so far (if any).
  virtual void DropWorld() = 0;
  virtual bool HasWorld() const = 0;
  virtual uint32_t WorldFormat() const = 0;
  virtual void StoreIndexedRow(int32_t row, const uint8_t* indices) = 0;
  virtual void StoreArgbRow(int32_t row, const uint8_t* argb) = 0;
  // Sets every byte of the world's pixels to 255 (a white picture).
  virtual void FillWhite() = 0;
  // For an indexed world: its 256 colours and its inverse table (4096 entries
  // indexed by red >> 4 << 8 | green >> 4 << 4 | blue >> 4); null otherwise.
  virtual const PictureColor* WorldColors() const = 0;
  virtual const uint8_t* WorldInverseTable() const = 0;
};

// What a decoder learnt about the file besides its pixels; the reader copies
// it into the caller's picture information and transfer mode.
struct PictureFacts {
  uint32_t fileType = 0;
  double gamma = 0.0;
  bool interlaced = false;
  int32_t transparentIndex = -1;  // a colour index drawn as transparent, or -1
};
