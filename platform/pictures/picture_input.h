#pragma once
// The byte reader the format decoders read a picture file through, and the
// target they write decoded rows into. The readers give them a reader over the
// picture source and a target over a new offscreen world; tests give them
// plain memory.
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "platform/runtime/plat_error.h"

// The largest picture the readers accept: 16384 pixels per side, 64 Mpixels.
inline constexpr int64_t kPictureMaxSide = 16384;
inline constexpr int64_t kPictureMaxPixels = int64_t{64} * 1024 * 1024;

// True when a picture of this size may become a world.
inline bool PictureSizeAllowed(int64_t width, int64_t height) {
  return width > 0 && height > 0 && width <= kPictureMaxSide && height <= kPictureMaxSide &&
         width * height <= kPictureMaxPixels;
}

// Sequential reads from the start of a picture file.
class PictureInput {
 public:
  virtual ~PictureInput() = default;
  // Copies count bytes and advances; when fewer remain nothing is read and
  // the result is kPlatErrBadPicture.
  virtual PlatError Read(void* destination, uint32_t count) = 0;
  virtual uint32_t Remaining() const = 0;

  // Skips count bytes in pieces of at most 512.
  PlatError Skip(uint64_t count) {
    uint8_t scratch[512];
    while (count > 0) {
      uint32_t piece = count > sizeof scratch ? uint32_t{sizeof scratch} : uint32_t(count);
      if (PlatError e = Read(scratch, piece)) return e;
      count -= piece;
    }
    return kPlatErrNone;
  }
};

// A reader over bytes in memory.
class MemoryPictureInput final : public PictureInput {
 public:
  MemoryPictureInput(const void* data, uint32_t size)
      : data_(static_cast<const uint8_t*>(data)), size_(size) {}
  PlatError Read(void* destination, uint32_t count) override {
    if (uint64_t{position_} + count > size_) return kPlatErrBadPicture;
    if (count) std::memcpy(destination, data_ + position_, count);
    position_ += count;
    return kPlatErrNone;
  }
  uint32_t Remaining() const override { return size_ - position_; }
  uint32_t position() const { return position_; }

 private:
  const uint8_t* data_;
  uint32_t size_;
  uint32_t position_ = 0;
};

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

// Little-endian and big-endian fields of file headers.
inline uint16_t PictureLe16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t PictureLe32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint16_t PictureBe16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
inline uint32_t PictureBe32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// A zeroed block of bytes that reports a failed allocation as empty instead of
// throwing, so that decoders can answer kPlatErrNoMemory.
class PictureBytes {
 public:
  bool Allocate(uint64_t size) {
    if (size > (uint64_t{1} << 32)) return false;
    data_.reset(new (std::nothrow) uint8_t[size_t(size ? size : 1)]());
    return data_ != nullptr;
  }
  uint8_t* data() const { return data_.get(); }

 private:
  std::unique_ptr<uint8_t[]> data_;
};
