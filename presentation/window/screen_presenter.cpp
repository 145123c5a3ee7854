// Presenting the back buffer's changed band through the host.
#include "presentation/window/screen_presenter.h"

#include <algorithm>

#include "host/host_window.h"
#include "presentation/window/game_window.h"

ScreenPresenter* gScreenPresenter = nullptr;

PresentBand ComputePresentBand(const IntRect& b, int32_t pictureHeight) {
  if (pictureHeight <= 0) return {};
  if (b.height >= pictureHeight) return {0, pictureHeight};
  const int64_t first = std::clamp<int64_t>(b.y, 0, int64_t{pictureHeight} - 1);
  // The box's bottom row is included as well: height + 1 rows.
  const int64_t end = std::min<int64_t>(int64_t{b.y} + std::max(b.height, 0) + 1, pictureHeight);
  return {static_cast<int32_t>(first), static_cast<int32_t>(std::max<int64_t>(end - first, 1))};
}

ScreenPresenter::ScreenPresenter(GameWindow* window_, int32_t width_, int32_t height_) : window(window_) {
  SetSize(width_, height_);
}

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
  busy = 1;
  IntRect bounds;
  region.GetBounds(&bounds);
  const PresentBand band = ComputePresentBand(bounds, picture.height);
  const host::Rect rect{0, band.firstRow, picture.width, band.rows};
  // The host reads the rows with their real stride, so no padded copy is made.
  const host::Status status = host::Present(window->GetHostWindow(), picture.pixels, {&rect, 1});
  busy = 0;
  return status == host::Status::kOk ? band.rows : -1;
}

void ScreenPresenter::Repaint() {
  if (window && window->IsOpen()) host::Repaint(window->GetHostWindow());
}
