#pragma once
// A canvas that keeps decoded rows in plain memory, so that the format
// decoders can be checked without offscreen worlds.
#include <cstdint>
#include <vector>

#include "platform/pictures/picture_canvas.h"
#include "platform/pictures/picture_input.h"

namespace kqtest {

class CaptureCanvas final : public PictureCanvas {
 public:
  PlatError MakeWorld(const PictureBounds& bounds, uint32_t format,
                      const PictureColor* colors) override;
  void DropWorld() override { made_ = false; ++drops; }
  bool HasWorld() const override { return made_; }
  uint32_t WorldFormat() const override { return format_; }
  void StoreIndexedRow(int32_t row, const uint8_t* indices) override;
  void StoreArgbRow(int32_t row, const uint8_t* argb) override;
  void FillWhite() override { pixels_.assign(pixels_.size(), 255); }
  const PictureColor* WorldColors() const override {
    return made_ && format_ == kPictureIndexed ? colors_ : nullptr;
  }
  const uint8_t* WorldInverseTable() const override {
    return made_ && format_ == kPictureIndexed ? inverse_ : nullptr;
  }

  int64_t width() const { return bounds_.width(); }
  int64_t height() const { return bounds_.height(); }
  const PictureBounds& bounds() const { return bounds_; }
  uint32_t format() const { return format_; }
  const PictureColor& color(int i) const { return colors_[i]; }
  uint8_t Index(int64_t x, int64_t y) const { return pixels_[size_t(y * width() + x)]; }
  // The ARGB pixel at (x, y) as 0xAARRGGBB.
  uint32_t Argb(int64_t x, int64_t y) const;
  // The colour of an indexed pixel as 0xAARRGGBB.
  uint32_t IndexedArgb(int64_t x, int64_t y) const;
  std::vector<uint8_t> IndexRow(int64_t y) const;

  std::vector<int32_t> rowOrder;  // every row stored, in order
  int makes = 0;
  int drops = 0;

 private:
  bool made_ = false;
  PictureBounds bounds_{};
  uint32_t format_ = 0;
  PictureColor colors_[256] = {};
  uint8_t inverse_[4096] = {};
  std::vector<uint8_t> pixels_;
};

}  // namespace kqtest
