#pragma once
// Copies the changed rows of the 24-bit back buffer to the game window: the
// bounding box of the update region, as whole rows, in one transfer through
// the host. The host keeps the last picture and repaints the window from it
// when the desktop uncovers it.
#include <cstdint>
#include <vector>

#include "presentation/graphics/int_rect.h"
#include "presentation/graphics/pixel_buffer.h"
#include "presentation/graphics/region.h"

class GameWindow;

// The rows a present copies: from firstRow, rows of them.
struct PresentBand {
  int32_t firstRow = 0;
  int32_t rows = 0;
  bool operator==(const PresentBand&) const = default;
};

// The band for an update region's bounding box in a picture of the height:
// a box shorter than the picture gives its height + 1 rows from its top (kept
// inside the picture), else the whole picture.
PresentBand ComputePresentBand(const IntRect& bounds, int32_t pictureHeight);

class ScreenPresenter {
 public:
  ScreenPresenter(GameWindow* window, int32_t width, int32_t height);
  ~ScreenPresenter() = default;
  ScreenPresenter(const ScreenPresenter&) = delete;
  ScreenPresenter& operator=(const ScreenPresenter&) = delete;

  void SetSize(int32_t width, int32_t height);
  GameWindow* GetWindow() const { return window; }
  // The window's paint handler redraws the region before this returns. Returns 0.
  int Invalidate(const Region& region);
  // Copies the picture's rows under the region's bounding box to the window.
  // Returns the number of rows copied; 0 when the window is not open, the size
  // is zero, the picture is not a locked 3-byte picture of the screen's size, or
  // a copy is already running; -1 when the host refuses the transfer.
  int Present(const PixelBuffer& picture, const Region& region);
  // Shows the last presented picture again (after the window was uncovered).
  void Repaint();
  bool IsBusy() const { return busy != 0; }

  // A picture shown above the next present only (a movie's frame): 32-bit
  // blue, green, red, alpha pixels of width × height, drawn opaque into the box
  // with nearest scaling and clipped to the view. The presented picture is a
  // composed copy, so the back buffer never holds it. Each present uses it up.
  void SetOverlay(const uint8_t* bgra, int32_t width, int32_t height, const IntRect& box);
  bool HasOverlay() const { return overlayPixels != nullptr; }

 private:
  const uint8_t* Compose(const PixelBuffer& picture);

  GameWindow* window;
  uint8_t busy = 0;
  int32_t width = 0;
  int32_t height = 0;
  const uint8_t* overlayPixels = nullptr;
  int32_t overlayWidth = 0;
  int32_t overlayHeight = 0;
  IntRect overlayBox;
  std::vector<uint8_t> composed;
};

// The one presenter, made by the window start-up.
extern ScreenPresenter* gScreenPresenter;
