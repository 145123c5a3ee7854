/*
 * Keeps a scrolling list of texts with tick boxes and turns mouse and key input into check-list
 * command codes. Track hands input to the inherited TrackList, while HitRow and ToggleActivated
 * decide what a click, a double click or an activation does to a row. Every path that ticks or
 * unticks an item also adjusts checkedCount_, because the limit is tested against that count and
 * not against the items.
 */
#include "presentation/dialogs/check_list.h"

#include <algorithm>

#include "core/app/input_state.h"
#include "presentation/dialogs/dialog_stack.h"
#include "presentation/dialogs/dialog_text.h"
#include "presentation/dialogs/list_box.h"
#include "presentation/graphics/pixel_ops.h"

namespace {
constexpr int32_t kBoxSide = 12;
constexpr PixelColor kWhite{255, 255, 255, 255};
constexpr PixelColor kBlack{0, 0, 0, 255};

// Gives null when the buffer cannot be allocated; the rows then show no box and a click cannot hit
// one. The tick is two diagonals, from (0, 0) to (11, 11) and from (0, 11) to (11, 0).
std::unique_ptr<PixelBuffer> MakeBox(bool checked) {
  auto box = std::make_unique<PixelBuffer>();
  if (box->Allocate(kBoxSide, kBoxSide, kPixelFormatOpaque24) != kPixelStatusOk) return nullptr;
  FillPixelRect(*box, IntRect{0, 0, kBoxSide, kBoxSide}, kWhite);
  FramePixelRect(*box, IntRect{0, 0, kBoxSide, kBoxSide}, kBlack);
  if (checked) {
    DrawPixelLine(*box, PixelPoint{0, 0}, PixelPoint{kBoxSide - 1, kBoxSide - 1}, kBlack);
    DrawPixelLine(*box, PixelPoint{0, kBoxSide - 1}, PixelPoint{kBoxSide - 1, 0}, kBlack);
  }
  return box;
}
}  // namespace

CheckList::CheckList(const IntRect& rect) : ScrollingList(rect) { Configure(10, 10, true); }

// The base destructor would remove the layer too late, after the boxes and the highlight its
// sprites show are already destroyed.
CheckList::~CheckList() { RemoveOwnLayer(); }

void CheckList::Configure(int32_t margin, int32_t lineHeight, bool pixelScrolling) {
  margin_ = margin;
  lineHeight_ = lineHeight;
  shown_ = true;
  LayoutScrollBar(GetScrollBarStrip());
  pixelScrolling_ = pixelScrolling;
  limit_ = kNoCheckLimit;
  // The items keep their ticks here, so Configure belongs before the first AddItem; otherwise the
  // count and the ticks disagree.
  checkedCount_ = 0;
  checkedBox_ = MakeBox(true);
  uncheckedBox_ = MakeBox(false);
  for (const PixelBuffer* box : {checkedBox_.get(), uncheckedBox_.get()}) {
    if (box == nullptr) continue;
    widestBox_ = std::max(widestBox_, box->width);
    tallestBox_ = std::max(tallestBox_, box->height);
  }
}

void CheckList::AddItem(std::string_view text, bool checked) {
  // With a limit of 2 and two items checked, a third one asking to be checked is still added, but
  // unchecked.
  const bool check = checked && checkedCount_ < limit_;
  if (check) checkedCount_ += 1;
  // The expanded text is what is stored, so CheckNamed compares with it and GetChecked returns it.
  items_.push_back(CheckItem{ExpandDialogText(text), check});
  populated_ = true;
  active_ = true;
  // Each addition puts the highlight back on the first row.
  chosen_ = 0;
  RecomputeLargestOffset();
  LimitOffset();
  needsRedraw_ = true;
}

void CheckList::CheckNamed(const std::vector<std::string>& names) {
  size_t from = 0;
  for (const std::string& name : names) {
    if (checkedCount_ >= limit_) break;
    // With items A, B, C and names B, A, the match on B moves the start to C, so A is not found. A
    // miss moves the start to the end, and no later name can match either. An item that is already
    // checked uses up its name without being counted again.
    auto found = std::find_if(items_.begin() + static_cast<std::ptrdiff_t>(std::min(from, items_.size())), items_.end(),
                              [&](const CheckItem& item) { return item.text == name; });
    if (found == items_.end()) {
      from = items_.size();
      continue;
    }
    if (!found->checked) {
      found->checked = true;
      checkedCount_ += 1;
    }
    from = static_cast<size_t>(found - items_.begin()) + 1;
  }
  needsRedraw_ = true;
}

void CheckList::CheckAll() {
  // With a limit set this does nothing at all, rather than checking as many as fit.
  if (limit_ != kNoCheckLimit) return;
  for (CheckItem& item : items_) item.checked = true;
  checkedCount_ = static_cast<int32_t>(items_.size());
  needsRedraw_ = true;
}

void CheckList::GetChecked(std::vector<std::string>& out) const {
  out.clear();
  for (const CheckItem& item : items_) {
    if (item.checked) out.push_back(item.text);
  }
}

std::string CheckList::GetHighlightedText() const {
  if (chosen_ < 0 || chosen_ >= ItemCount()) return "";
  return items_[static_cast<size_t>(chosen_)].text;
}

void CheckList::Clear() {
  items_.clear();
  chosen_ = -1;
  offset_ = 0;
  // Puts the thumb directly under the up arrow, the place that belongs to offset 0.
  thumb_.y = upArrow_.y + upArrow_.height;
  checkedCount_ = 0;
  RecomputeLargestOffset();
  needsRedraw_ = true;
}

// Unchecking is possible at any count, while checking needs room under the limit. When there is
// none the row stays as it is and the plain activation code is returned. The row must exist, as it
// is not tested here.
int32_t CheckList::ToggleActivated(int32_t row) {
  CheckItem& item = items_[static_cast<size_t>(row)];
  if (item.checked) {
    item.checked = false;
    checkedCount_ -= 1;
    return kCommandCheckActivateOff;
  }
  if (checkedCount_ < limit_) {
    item.checked = true;
    checkedCount_ += 1;
    return kCommandCheckActivateOn;
  }
  return kCommandCheckActivate;
}

int32_t CheckList::HitRow(int32_t row, int32_t mouseX) {
  if (WasClicked()) {
    ClearClick();
    chosen_ = row;
    const int64_t boxLeft = int64_t{rect_.x} + margin_ / 2;
    const int32_t boxWidth = checkedBox_ != nullptr ? checkedBox_->width : 0;
    // The box edges themselves do not count. With the list at x 100, a margin of 10 and a box 12
    // wide, boxLeft is 105 and only 106 to 116 toggle; elsewhere the click just highlights the
    // row.
    if (mouseX <= boxLeft || mouseX >= boxLeft + boxWidth) return kCommandCheckClick;
    CheckItem& item = items_[static_cast<size_t>(row)];
    if (item.checked) {
      item.checked = false;
      checkedCount_ -= 1;
      return kCommandCheckOff;
    }
    if (checkedCount_ < limit_) {
      item.checked = true;
      checkedCount_ += 1;
      return kCommandCheckOn;
    }
    return kCommandCheckClick;
  }
  if (WasDoubleClicked()) {
    ClearDoubleClick();
    chosen_ = row;
    return ToggleActivated(row);
  }
  return kCommandNone;
}

int32_t CheckList::Activate() { return ToggleActivated(chosen_); }

int32_t CheckList::Track(int32_t mouseX, int32_t mouseY, int32_t buttons) { return TrackList(mouseX, mouseY, buttons); }

void CheckList::Draw(Scene& scene) {
  scene.layerStack.push_back(scene.GetCurrentLayerRef());
  scene.SetCurrentLayer(layer_);
  if (Layer* own = scene.GetCurrentLayer(); own != nullptr && shown_) {
    own->Clear();
    const int32_t pitch = GetPitch();
    const int32_t textX = margin_ + widestBox_;
    // The first row may be cut off at the top. With a pitch of 24 and an offset of 30, drawing
    // starts at item 1 with y at -6.
    int32_t y = -(offset_ % pitch);
    for (size_t i = static_cast<size_t>(offset_ / pitch); i < items_.size() && y < rect_.height; ++i) {
      const CheckItem& item = items_[i];
      const bool highlighted = static_cast<int32_t>(i) == chosen_;
      if (!item.text.empty()) {
        scene.currentFont = scene.GetFont(highlighted ? kFontSelected : kFontNormal);
        IntRect measured;
        scene.MeasureText(textX, y, item.text, &measured);
        // Centres the text on the box. With a box 12 high, text 8 high and a line height of 10,
        // the text starts at y + 7 and the box at y + 5.
        const int32_t textY = y + (tallestBox_ - measured.height) / 2 + lineHeight_ / 2;
        if (highlighted) {
          MakeRowHighlight(highlight_, measured, focused_);
          PlacePicture(scene, highlight_.get(), textX, textY);
        }
        scene.DrawTextAt(textX, textY, item.text);
      }
      PlacePicture(scene, item.checked ? checkedBox_.get() : uncheckedBox_.get(), margin_ / 2, y + lineHeight_ / 2);
      y += pitch;
    }
    DrawScrollBar(scene);
  }
  Control::Draw(scene);
  scene.SetCurrentLayer(scene.layerStack.back());
  scene.layerStack.pop_back();
}
