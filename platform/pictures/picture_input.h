#pragma once
// The byte reader the format decoders read a picture file through (the
// readers give them one over the picture source, tests one over memory), and
// small helpers for the fields of file headers.
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "platform/runtime/plat_error.h"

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
