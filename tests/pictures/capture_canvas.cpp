/*
 * Keeps a decoded picture in one flat byte vector, one byte a pixel for indexed worlds and four
 * (alpha, red, green, blue) for the rest. MakeWorld must come first, as it sizes and zeroes that
 * vector; the row stores then fill it, and the pixel getters read it back without range or format
 * checks.
 */
#include "tests/pictures/capture_canvas.h"

#include <algorithm>

namespace kqtest {

PlatError CaptureCanvas::MakeWorld(const PictureBounds& bounds, uint32_t format,
                                   const PictureColor* colors) {
  if (!PictureSizeAllowed(bounds.width(), bounds.height())) return kPlatErrBadPicture;
  made_ = true;
  ++makes;
  bounds_ = bounds;
  format_ = format;
  size_t bytes = format == kPictureIndexed ? 1 : 4;
  pixels_.assign(size_t(bounds.width() * bounds.height()) * bytes, 0);
  // With null colours the table keeps what it held, and the inverse table is still rebuilt from
  // that.
  if (colors) std::copy(colors, colors + 256, colors_);
  // Nearest entry to each 4-bit-per-channel colour, first on ties.
  for (int i = 0; i < 4096; ++i) {
    // Times 17 spreads 0..15 over 0..255: i = 0xF80 gives 255, 136, 0.
    int r = (i >> 8) * 17, g = ((i >> 4) & 15) * 17, b = (i & 15) * 17;
    int best = 0, bestDistance = 1 << 30;
    for (int j = 0; j < 256; ++j) {
      int dr = colors_[j].red - r, dg = colors_[j].green - g, db = colors_[j].blue - b;
      int d = dr * dr + dg * dg + db * db;
      if (d < bestDistance) best = j, bestDistance = d;
    }
    inverse_[i] = uint8_t(best);
  }
  return kPlatErrNone;
}

void CaptureCanvas::StoreIndexedRow(int32_t row, const uint8_t* indices) {
  // Logged before the checks, so refused rows show up in rowOrder too.
  rowOrder.push_back(row);
  if (!made_ || row < 0 || row >= height() || format_ != kPictureIndexed) return;
  std::copy(indices, indices + width(), pixels_.begin() + row * width());
}

void CaptureCanvas::StoreArgbRow(int32_t row, const uint8_t* argb) {
  rowOrder.push_back(row);
  if (!made_ || row < 0 || row >= height() || format_ == kPictureIndexed) return;
  std::copy(argb, argb + 4 * width(), pixels_.begin() + 4 * row * width());
}

uint32_t CaptureCanvas::Argb(int64_t x, int64_t y) const {
  const uint8_t* p = &pixels_[size_t(4 * (y * width() + x))];
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

uint32_t CaptureCanvas::IndexedArgb(int64_t x, int64_t y) const {
  const PictureColor& c = colors_[Index(x, y)];
  return uint32_t(c.alpha) << 24 | uint32_t(c.red) << 16 | uint32_t(c.green) << 8 | c.blue;
}

std::vector<uint8_t> CaptureCanvas::IndexRow(int64_t y) const {
  return std::vector<uint8_t>(pixels_.begin() + y * width(), pixels_.begin() + (y + 1) * width());
}

}  // namespace kqtest
