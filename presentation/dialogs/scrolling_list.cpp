/*
 * Turns a step's mouse and key state into a scroll offset and a chosen row, and draws the bar that
 * shows them. LayoutScrollBar cuts the strip and sets the bar's rectangles, which TrackList and
 * DrawScrollBar then read. TrackList runs in a fixed order: mouse, keys, limiting the offset,
 * pulling the chosen row into view, placing the thumb, and Return last. pressedPart_ carries the
 * pressed part from one step to the next, which is what auto-repeat and dragging depend on. Sums
 * that might overflow are formed in 64 bits and narrowed through Clamp32.
 */
#include "presentation/dialogs/scrolling_list.h"

#include <algorithm>

#include "core/app/input_state.h"

namespace {
constexpr int32_t kPartCount = 8;
constexpr int32_t kPixelStep = 6;
constexpr double kFirstRepeatMs = 200.0;
constexpr double kRepeatMs = 20.0;

int32_t Clamp32(int64_t v) { return SaturateToInt32(v); }
}  // namespace

ScrollingList::ScrollingList(const IntRect& rect) : Control(rect) {}

int32_t ScrollingList::GetPitch() const {
  // TrackList divides by the pitch, so it must not fall to 0.
  return std::max<int32_t>(1, Clamp32(static_cast<int64_t>(RowPictureHeight()) + lineHeight_));
}

void ScrollingList::LayoutScrollBar(std::shared_ptr<PixelBuffer> strip) {
  if (strip == nullptr) return;
  // A strip 130 high gives parts of 16, and its last 2 rows go unused.
  const int32_t partHeight = strip->height / kPartCount;
  const int32_t partWidth = strip->width;
  if (partHeight < 1 || partWidth < 1) return;
  for (int32_t i = 0; i < kPartCount; ++i) {
    auto part = std::make_unique<PixelBuffer>();
    part->CopyRect(*strip, IntRect{0, i * partHeight, partWidth, partHeight}, CopyRectMode::kView);
    parts_[static_cast<size_t>(i)] = std::move(part);
  }
  // The parts share the strip's pixels, so the strip lives as long as they do.
  strip_ = std::move(strip);
  const int32_t barX = Clamp32(rect_.Right() - 1 - partWidth);
  upArrow_ = IntRect{barX, rect_.y, partWidth, partHeight};
  // The track starts one row up, on the up arrow's last row; TrackList therefore tests the arrows
  // first.
  track_ = IntRect{barX, rect_.y + partHeight - 1, partWidth, Clamp32(int64_t{rect_.height} - 2 * int64_t{partHeight})};
  // The thumb goes to the top whatever the offset is; PlaceThumb moves it to match.
  thumb_ = IntRect{barX, rect_.y + partHeight - 1, partWidth, partHeight};
  downArrow_ = IntRect{barX, Clamp32(rect_.Bottom() - 1 - partHeight), partWidth, partHeight};
  const int32_t before = largestOffset_;
  RecomputeLargestOffset();
  if (offset_ > largestOffset_) offset_ = largestOffset_;
  if (largestOffset_ != before) needsRedraw_ = true;
}

void ScrollingList::RecomputeLargestOffset() {
  // This is the height of the rows that does not fit: 40 rows of 20 in a list 200 high give 600,
  // and 5 rows give 0.
  largestOffset_ = Clamp32(std::max<int64_t>(0, int64_t{GetPitch()} * ItemCount() - rect_.height));
}

void ScrollingList::LimitOffset() {
  if (offset_ > largestOffset_) offset_ = largestOffset_;
  if (offset_ < 0) offset_ = 0;
}

int32_t ScrollingList::ThumbSpan() const {
  // The thumb's travel: 200 high with three parts of 16 leaves 152. A very short list can bring it
  // to 0, which the drag in TrackList tests for because it divides by it.
  return Clamp32(int64_t{rect_.height} - upArrow_.height - thumb_.height - downArrow_.height);
}

void ScrollingList::PlaceThumb() {
  const int64_t total = int64_t{GetPitch()} * ItemCount();
  const int64_t top = int64_t{upArrow_.y} + upArrow_.height;
  // When everything fits there is nothing to scroll, and the division below would have a divisor
  // of 0 or less.
  if (total <= rect_.height) {
    offset_ = 0;
    thumb_.y = Clamp32(top);
    return;
  }
  // With 800 pixels of rows in 200, a span of 152 and a top of 16, offset 300 puts the thumb at 16
  // + 300 * 152 / 600 = 92.
  thumb_.y = Clamp32(top + int64_t{offset_} * ThumbSpan() / (total - rect_.height));
}

bool ScrollingList::RepeatPart(int32_t part) {
  // pressedPart_ still holds the previous step's part here, so a difference means a new press,
  // which fires at once. The next firing waits 200 ms and later ones 20 ms, at most one per call.
  if (pressedPart_ != part) {
    firstRepeatPending_ = true;
    repeatClock_.Restart();
    return true;
  }
  const double elapsed = repeatClock_.GetElapsedMs();
  if (firstRepeatPending_ ? elapsed >= kFirstRepeatMs : elapsed >= kRepeatMs) {
    firstRepeatPending_ = false;
    repeatClock_.Restart();
    return true;
  }
  return false;
}

void ScrollingList::FirePart(int32_t part, int32_t mouseY) {
  const int32_t step = pixelScrolling_ ? kPixelStep : GetPitch();
  if (part == kPartUpArrow) {
    if (offset_ >= 1) offset_ = std::max(0, offset_ - step);
  } else if (part == kPartDownArrow) {
    if (offset_ < largestOffset_) offset_ = Clamp32(std::min<int64_t>(largestOffset_, int64_t{offset_} + step));
  } else if (part == kPartTrack && track_.height != 0) {
    // The mouse's place on the track, scaled to an offset: 84 pixels down a track of 168 with a
    // largest offset of 600 gives 300. It only decides the direction, since the offset moves by a
    // whole list height. That may overshoot either end, and TrackList limits it afterwards.
    const int64_t target = (int64_t{mouseY} - track_.y) * largestOffset_ / track_.height;
    if (target < offset_) offset_ = Clamp32(int64_t{offset_} - rect_.height);
    if (target > offset_) offset_ = Clamp32(int64_t{offset_} + rect_.height);
  }
}

int32_t ScrollingList::TrackList(int32_t mouseX, int32_t mouseY, int32_t buttons) {
  if (!focused_ || !populated_) {
    // Forgetting the part ends a drag or repeat, so it does not resume when the focus returns.
    pressedPart_ = kPartNone;
    return kCommandNone;
  }
  const int32_t count = ItemCount();
  const int32_t pitch = GetPitch();
  const int32_t startOffset = offset_;
  const int32_t startPressed = pressedPart_;
  const int32_t startChosen = chosen_;
  int32_t code = kCommandNone;
  int32_t part = kPartNone;
  bool mouseRan = false;
  bool barStep = false;
  bool moved = false;

  // Only a held button makes the mouse act: a button swallowed when the
  // dialog opened, or one released while another was pressed, is up, and the
  // keys must still move the selection under a resting mouse.
  const bool held = (buttons & (kButtonDown | kButtonDownByOther)) != 0;
  if (hover_ && (held || WasClicked() || WasDoubleClicked())) {
    mouseRan = true;
    // Mouse 45 pixels down with offset 30 and pitch 20 is row 75 / 20 = 3. The space below the
    // last row becomes -1 and hits nothing.
    int64_t row = (int64_t{mouseY} - rect_.y + offset_) / pitch;
    if (row < 0 || row >= count) row = -1;
    // A press that began on the bar stays with the bar, so a drag straying over the rows does not
    // hit them.
    if (mouseX < rect_.Right() - track_.width && pressedPart_ == kPartNone) {
      if (row != -1) code = HitRow(static_cast<int32_t>(row), mouseX);
    } else if (count >= 2 && (buttons & 1) != 0) {
      barStep = true;
      // The thumb lies over the track and so is tested first. Once grabbed it keeps the drag even
      // when the mouse leaves it.
      if (thumb_.ContainsPoint(mouseX, mouseY) || pressedPart_ == kPartThumb) {
        part = kPartThumb;
        if (pressedPart_ != kPartThumb) {
          dragThumbY_ = thumb_.y;
          dragMouseY_ = mouseY;
        } else {
          const int64_t top = int64_t{upArrow_.y} + upArrow_.height;
          // Measuring from where the drag began keeps the grabbed point under the mouse: a thumb
          // at 92 grabbed at 100 moves to 102 when the mouse reaches 110.
          int64_t y = int64_t{mouseY} - dragMouseY_ + dragThumbY_;
          y = std::max(y, top);
          y = std::min(y, int64_t{downArrow_.y} - thumb_.height - 1);
          thumb_.y = Clamp32(y);
          // The extra row makes up for the thumb stopping short of the full span. With 40 rows of
          // 20 in 200, a travel of 150 and a span of 152, the range 620 gives 611, which is then
          // limited to 600; without the extra row the end would stay at 592.
          const int64_t range = int64_t{pitch} * count - rect_.height + pitch;
          const int32_t span = ThumbSpan();
          offset_ = range > 0 && span != 0 ? Clamp32(range * (thumb_.y - top) / span) : 0;
        }
      } else {
        for (const int32_t candidate : {kPartUpArrow, kPartDownArrow, kPartTrack}) {
          const IntRect& area = candidate == kPartUpArrow ? upArrow_ : candidate == kPartDownArrow ? downArrow_ : track_;
          if (!area.ContainsPoint(mouseX, mouseY)) continue;
          // The part counts as pressed even on steps where it does not fire; otherwise each step
          // would look like a new press to RepeatPart.
          part = candidate;
          if (RepeatPart(candidate)) {
            FirePart(candidate, mouseY);
            moved = true;
          }
          break;
        }
      }
    }
  }

  // Up and Down move the row on a press and on each of the desktop's repeats,
  // as the dialog's focus does: a key merely held moves nothing more.
  if (!mouseRan && count > 0) {
    const bool up = WasKeyPressedOrRepeated(kKeyUp);
    const bool down = WasKeyPressedOrRepeated(kKeyDown);
    if (up) {
      // With nothing chosen (-1), Up and Down both land on row 0.
      chosen_ = std::max(0, chosen_ - 1);
      const int64_t top = int64_t{chosen_} * pitch;
      if (top < offset_) offset_ = Clamp32(top);
      code = MovedCode();
      moved = true;
    }
    if (down) {
      chosen_ = std::min(count - 1, chosen_ + 1);
      // The least offset that shows the whole row: row 10 with pitch 20 in a list 200 high needs
      // 11 * 20 - 200 = 20.
      const int64_t bottom = (int64_t{chosen_} + 1) * pitch - rect_.height;
      if (bottom > offset_) offset_ = Clamp32(bottom);
      code = MovedCode();
      moved = true;
    }
  }

  // An offset at or past the end stays at the end; others snap to rows when
  // the list does not scroll by pixels.
  if (offset_ < 0) {
    offset_ = 0;
  } else if (offset_ >= largestOffset_) {
    // The end need not fall on a row: 40 rows of 20 in 190 pixels end at 610, and snapping to 600
    // would cut off the last row.
    offset_ = largestOffset_;
  } else if (!pixelScrolling_) {
    offset_ = offset_ / pitch * pitch;
  }

  // After a bar step the chosen row follows the view once more than half of it is hidden. At
  // offset 47 with pitch 20 and height 200, a row too far up becomes row 3, the first one wholly
  // visible, and a row too far down becomes row 11, the last one. This needs the offset already
  // limited and snapped.
  if (barStep) {
    const int32_t half = pitch / 2;
    const int32_t before = chosen_;
    const int64_t top = int64_t{chosen_} * pitch;
    if (top < int64_t{offset_} - half) {
      chosen_ = Clamp32((int64_t{offset_} + pitch - 1) / pitch);
    } else if (top >= int64_t{offset_} + rect_.height - pitch + half) {
      chosen_ = Clamp32((int64_t{offset_} + rect_.height - pitch) / pitch);
    }
    if (chosen_ != before) {
      code = MovedCode();
      needsRedraw_ = true;
    }
    chosen_ = std::clamp(chosen_, 0, std::max(0, count - 1));
  }

  // A drag leaves moved false, so the thumb stays where the mouse put it instead of being
  // recalculated from the limited offset.
  if (moved) PlaceThumb();
  if (offset_ != startOffset || part != startPressed || chosen_ != startChosen) needsRedraw_ = true;

  // Return activates the row once per press: held, it would buy or use the
  // row again on every step (and a press just after an arrow key counts too).
  if (chosen_ >= 0 && chosen_ < count && WasKeyPressed(kKeyReturn)) {
    ConsumeKeyPress(kKeyReturn);
    code = Activate();
  }
  // Stored last, because the drag and RepeatPart compare against the previous step's part.
  pressedPart_ = part;
  return code;
}

void ScrollingList::DrawScrollBar(Scene& scene) const {
  // parts_[0] is null until LayoutScrollBar has accepted a strip; after that the part height is at
  // least 1, so the loops below end.
  if (largestOffset_ == 0 || ItemCount() < 2 || parts_[0] == nullptr) return;
  // The list draws into its own layer, so positions are taken relative to its rectangle.
  auto place = [&](int32_t part, const IntRect& at, int64_t y) {
    PlacePicture(scene, parts_[static_cast<size_t>(part)].get(), Clamp32(int64_t{at.x} - rect_.x),
                 Clamp32(y - rect_.y));
  };
  place(pressedPart_ == kPartUpArrow ? 1 : 0, upArrow_, upArrow_.y);
  const int32_t partHeight = parts_[0]->height;
  int64_t y = track_.y;
  // Pieces of one picture run down to the thumb and the other picture continues from the same y.
  // With the track at 15, the thumb at 92 and parts of 16, the change comes at 95. The down arrow
  // and the thumb are drawn afterwards, covering the overhang and the seam.
  for (; y <= thumb_.y; y += partHeight) place(2, track_, y);
  for (; y <= downArrow_.y; y += partHeight) place(5, track_, y);
  place(pressedPart_ == kPartDownArrow ? 6 : 7, downArrow_, downArrow_.y);
  place(pressedPart_ == kPartThumb ? 4 : 3, thumb_, thumb_.y);
}
