// Presenting the back buffer's changed band through the host.
#include "presentation/window/screen_presenter.h"

#include <algorithm>

#include "host/host_window.h"
#include "presentation/window/game_window.h"

ScreenPresenter* gScreenPresenter = nullptr;

// In a picture of 480 rows, a box at y 100 of height 20 gives {100, 21}: the end is 100 + 20 + 1 =
// 121. The sums are 64-bit, so a box near the int32_t limits cannot overflow.
PresentBand ComputePresentBand(const IntRect& b, int32_t pictureHeight) {
  if (pictureHeight <= 0) return {};
  if (b.height >= pictureHeight) return {0, pictureHeight};
  const int64_t first = std::clamp<int64_t>(b.y, 0, int64_t{pictureHeight} - 1);
  // The box's bottom row is included as well: height + 1 rows.
  const int64_t end = std::min<int64_t>(int64_t{b.y} + std::max(b.height, 0) + 1, pictureHeight);
  // A box wholly outside still gives one row: y 500 with height 10 clamps first to 479 and end to
  // 480, and one far above the top gives row 0.
  return {static_cast<int32_t>(first), static_cast<int32_t>(std::max<int64_t>(end - first, 1))};
}

ScreenPresenter::ScreenPresenter(GameWindow* window_, int32_t width_, int32_t height_) : window(window_) {
  SetSize(width_, height_);
}

// One bad dimension zeroes both, which makes Present return 0 until a proper size is set.
void ScreenPresenter::SetSize(int32_t width_, int32_t height_) {
  if (width_ > 0 && height_ > 0) {
    width = width_;
    height = height_;
  } else {
    width = height = 0;
  }
}

int ScreenPresenter::Invalidate(const Region& region) {
  if (window) window->InvalidateRegion(region);
  return 0;
}

int ScreenPresenter::Present(const PixelBuffer& picture, const Region& region) {
  if (!window || !window->IsOpen() || busy) return 0;
  if (width == 0 || height == 0) return 0;
  if (!picture.pixels || picture.GetBytesPerPixel() != 3 || picture.width != width || picture.height != height ||
      picture.width != window->GetWidth() || picture.height != window->GetHeight()) {
    return 0;
  }
  // Set across the host call, so a present started from inside it returns 0 at the check above.
  // The returns before this line leave a waiting overlay in place.
  busy = 1;
  IntRect bounds;
  region.GetBounds(&bounds);
  PresentBand band = ComputePresentBand(bounds, picture.height);
  const uint8_t* pixels = picture.pixels;
  if (overlayPixels != nullptr) {
    pixels = Compose(picture);
    // The overlay's box can reach outside the changed rows, so the whole picture is sent.
    band = {0, picture.height};
  }
  const host::Rect rect{0, band.firstRow, picture.width, band.rows};
  // The host reads the rows with their real stride, so no padded copy is made.
  const host::Status status = host::Present(window->GetHostWindow(), pixels, {&rect, 1});
  busy = 0;
  return status == host::Status::kOk ? band.rows : -1;
}

// Keeps the pointer, not a copy: the pixels must stay valid until a present has composed them.
// Unusable input clears an earlier overlay.
void ScreenPresenter::SetOverlay(const uint8_t* bgra, int32_t w, int32_t h, const IntRect& box) {
  const bool usable = bgra != nullptr && w > 0 && h > 0 && box.width > 0 && box.height > 0;
  overlayPixels = usable ? bgra : nullptr;
  overlayWidth = w;
  overlayHeight = h;
  overlayBox = box;
}

const uint8_t* ScreenPresenter::Compose(const PixelBuffer& picture) {
  const size_t stride = static_cast<size_t>(picture.width) * 3;
  composed.resize(stride * static_cast<size_t>(picture.height));
  for (int32_t y = 0; y < picture.height; ++y) {
    std::copy_n(picture.pixels + static_cast<size_t>(y) * picture.rowBytes, stride, composed.data() + y * stride);
  }
  const IntRect& b = overlayBox;
  const int64_t left = std::max<int64_t>(b.x, 0);
  const int64_t top = std::max<int64_t>(b.y, 0);
  const int64_t right = std::min<int64_t>(int64_t{b.x} + b.width, picture.width);
  const int64_t bottom = std::min<int64_t>(int64_t{b.y} + b.height, picture.height);
  for (int64_t y = top; y < bottom; ++y) {
    // Measured from the unclipped box, so a clipped top starts inside the overlay. With 240
    // overlay rows in a box of height 480 at y -10, screen row 0 reads row 10 * 240 / 480 = 5. As
    // y - b.y stays below b.height, sy stays below overlayHeight.
    const int64_t sy = (y - b.y) * overlayHeight / b.height;
    const uint8_t* srcRow = overlayPixels + static_cast<size_t>(sy) * overlayWidth * 4;
    uint8_t* dst = composed.data() + static_cast<size_t>(y) * stride;
    for (int64_t x = left; x < right; ++x) {
      const int64_t sx = (x - b.x) * overlayWidth / b.width;
      std::copy_n(srcRow + sx * 4, 3, dst + x * 3);
    }
  }
  overlayPixels = nullptr;
  return composed.data();
}

void ScreenPresenter::Repaint() {
  if (window && window->IsOpen()) host::Repaint(window->GetHostWindow());
}
