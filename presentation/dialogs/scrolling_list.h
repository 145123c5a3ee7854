#pragma once
// What the list and the check list share: the scroll bar cut from the
// shared strip, the offset and its limits, the thumb, the arrows' and the
// track's auto-repeat, the Up and Down keys, the snapping to rows and the
// keeping of the chosen row in view. Each list says what its rows are, what
// a hit on a row does and what Return does.
#include <array>
#include <memory>

#include "core/app/stopwatch.h"
#include "presentation/dialogs/control.h"
#include "presentation/graphics/pixel_buffer.h"

// The parts of the bar; kPartNone when nothing is pressed.
enum ScrollPart : int32_t { kPartUpArrow = 0, kPartTrack = 1, kPartThumb = 2, kPartDownArrow = 3, kPartNone = 4 };

class ScrollingList : public Control {
 public:
  explicit ScrollingList(const IntRect& rect);
  bool WantsOwnLayer() const override { return true; }
  // Cuts the strip into its eight parts (which keep it alive) and places the
  // bar at the list's right edge; nothing without a strip or when a part
  // would be under one pixel.
  void LayoutScrollBar(std::shared_ptr<PixelBuffer> strip);

  int32_t GetOffset() const { return offset_; }
  int32_t GetLargestOffset() const { return largestOffset_; }
  // The row height: at least 1, whatever the items and line height say.
  int32_t GetPitch() const;
  IntRect GetUpArrow() const { return upArrow_; }
  IntRect GetTrack() const { return track_; }
  IntRect GetThumb() const { return thumb_; }
  IntRect GetDownArrow() const { return downArrow_; }
  int32_t GetPressedPart() const { return pressedPart_; }
  const PixelBuffer* GetPartPicture(int32_t part) const { return parts_[static_cast<size_t>(part)].get(); }

 protected:
  virtual int32_t ItemCount() const = 0;
  // The tallest picture or box of the rows.
  virtual int32_t RowPictureHeight() const = 0;
  // A click or double click on a valid row of the rows area.
  virtual int32_t HitRow(int32_t row, int32_t mouseX) = 0;
  // Return pressed on the chosen row.
  virtual int32_t Activate() = 0;
  // The code of a key or scroll-bar move of the chosen row.
  virtual int32_t MovedCode() const = 0;

  // The scrolling half of Track; the chosen row is chosen_.
  int32_t TrackList(int32_t mouseX, int32_t mouseY, int32_t buttons);
  void RecomputeLargestOffset();
  void LimitOffset();
  // The thumb for the present offset.
  void PlaceThumb();
  // Draws the bar (when the list can scroll) into the current layer.
  void DrawScrollBar(Scene& scene) const;

  std::array<std::unique_ptr<PixelBuffer>, 8> parts_;
  std::shared_ptr<PixelBuffer> strip_;
  IntRect upArrow_, track_, thumb_, downArrow_;
  int32_t offset_ = 0;
  int32_t largestOffset_ = 0;
  int32_t margin_ = 6;
  int32_t lineHeight_ = 6;
  bool populated_ = false;
  int32_t pressedPart_ = kPartNone;
  // The selection of a list, the highlight of a check list; -1 for none.
  int32_t chosen_ = -1;
  int32_t dragThumbY_ = 0;
  int32_t dragMouseY_ = 0;
  bool pixelScrolling_ = true;
  bool firstRepeatPending_ = true;
  Stopwatch repeatClock_;

 private:
  // One firing of an arrow or of the track.
  void FirePart(int32_t part, int32_t mouseY);
  // Auto-repeat of a held arrow or track; true when it fired.
  bool RepeatPart(int32_t part);
  int32_t ThumbSpan() const;
};
