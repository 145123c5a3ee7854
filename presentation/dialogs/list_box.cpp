/*
 * Keeps the rows of a scrolling list and paints them on the list's own layer. Adding and clearing
 * rows updates the column measures and the scroll range, and drawing derives the first row and the
 * pixel positions from the offset. Hits on a row move the selection and return a command code.
 * Methods that change rows or offset only mark the list for redrawing; the painting waits for
 * Draw.
 */
#include "presentation/dialogs/list_box.h"

#include <algorithm>

#include "core/app/input_state.h"
#include "core/app/main_loop.h"
#include "presentation/dialogs/dialog_stack.h"
#include "presentation/dialogs/dialog_text.h"
#include "presentation/graphics/pixel_ops.h"

namespace {
constexpr PixelColor kFocusedHighlight{0, 0, 0, 255};
constexpr PixelColor kUnfocusedHighlight{64, 64, 64, 255};
}  // namespace

// Reuses the buffer object between calls. If the allocation fails, the pointer is left null, so
// users of the highlight must expect that.
void MakeRowHighlight(std::unique_ptr<PixelBuffer>& highlight, const IntRect& text, bool focused) {
  if (text.IsEmpty()) {
    highlight.reset();
    return;
  }
  if (highlight == nullptr) highlight = std::make_unique<PixelBuffer>();
  if (highlight->Allocate(text.width, text.height, kPixelFormatKeyed24) != kPixelStatusOk) {
    highlight.reset();
    return;
  }
  FillPixelRect(*highlight, IntRect{0, 0, text.width, text.height}, focused ? kFocusedHighlight : kUnfocusedHighlight);
}

ListBox::ListBox(const IntRect& rect) : ScrollingList(rect) {
  shown_ = true;
  LayoutScrollBar(GetScrollBarStrip());
}

ListBox::~ListBox() { RemoveOwnLayer(); }

void ListBox::Configure(int32_t margin, int32_t lineHeight, bool pixelScrolling, bool textMode) {
  margin_ = margin;
  lineHeight_ = lineHeight;
  shown_ = true;
  LayoutScrollBar(GetScrollBarStrip());
  pixelScrolling_ = pixelScrolling;
  textMode_ = textMode;
}

// Merging compares texts after expansion and raises only the first equal row, which keeps its own
// picture and flag. The first add stores count 0, a second equal one makes it 1. The picture is
// only borrowed and must outlive the row.
void ListBox::AddItem(const PixelBuffer* picture, std::string_view text, bool flagged, ListMerge merge) {
  std::string expanded = ExpandDialogText(text);
  auto same = items_.end();
  if (merge == ListMerge::kMerge) {
    same = std::find_if(items_.begin(), items_.end(), [&](const ListItem& item) { return item.text == expanded; });
  }
  if (same != items_.end()) {
    same->count += 1;
  } else {
    items_.push_back(ListItem{std::move(expanded), picture, flagged, 0});
  }
  populated_ = true;
  active_ = true;
  if (picture != nullptr) {
    widestPicture_ = std::max(widestPicture_, picture->width);
    tallestPicture_ = std::max(tallestPicture_, picture->height);
  } else if (gMainScene != nullptr && gMainScene->GetFont(kFontNormal) != nullptr) {
    // Only rows without a picture raise the line height, to one and a half times the font size:
    // size 12 gives 18.
    const int32_t size = gMainScene->GetFont(kFontNormal)->GetSize();
    lineHeight_ = std::max(lineHeight_, size + size / 2);
  }
  // Adding always moves the selection back to the first row, so a caller that wants another row
  // restores it after the last add.
  chosen_ = 0;
  RecomputeLargestOffset();
  LimitOffset();
  needsRedraw_ = true;
}

// The saved selection and offset survive, so a list can be saved, cleared, refilled and restored.
void ListBox::Clear() {
  items_.clear();
  chosen_ = -1;
  offset_ = 0;
  thumb_.y = upArrow_.y + upArrow_.height;
  RecomputeLargestOffset();
  needsRedraw_ = true;
}

// The whole order is checked before anything is moved, because a repeated index would read an
// already moved row. Order {2, 0, 1} turns A, B, C into C, A, B. Selection and offset stay at
// their positions and do not follow the rows.
void ListBox::ReorderItems(const std::vector<size_t>& order) {
  if (order.size() != items_.size()) return;
  std::vector<bool> seen(items_.size(), false);
  for (const size_t from : order) {
    if (from >= items_.size() || seen[from]) return;
    seen[from] = true;
  }
  std::vector<ListItem> reordered;
  reordered.reserve(items_.size());
  for (const size_t from : order) reordered.push_back(std::move(items_[from]));
  items_ = std::move(reordered);
  needsRedraw_ = true;
}

std::string ListBox::GetSelectedText() const {
  if (chosen_ < 0 || chosen_ >= ItemCount()) return "";
  return items_[static_cast<size_t>(chosen_)].text;
}

int32_t ListBox::GetFirstVisible() const { return items_.empty() ? -1 : offset_ / GetPitch(); }

void ListBox::SaveSelection() {
  savedSelection_ = chosen_;
  savedOffset_ = offset_;
}

// With no rows the selection ends at 0 or -1. The offset always lands within 0 to largestOffset_:
// with pitch 20 and saved offset 50, row 5 (top 100) keeps 50, while row 1 (top 20) scrolls up to
// 20.
void ListBox::RestoreSelection() {
  const int32_t count = ItemCount();
  if (savedSelection_ < 0) {
    chosen_ = 0;
  } else if (savedSelection_ >= count) {
    chosen_ = count - 1;
  } else {
    chosen_ = savedSelection_;
  }
  const int64_t top = int64_t{chosen_} * GetPitch();
  if (top < 0) {
    offset_ = 0;
  } else if (top > largestOffset_) {
    offset_ = largestOffset_;
  } else if (top > savedOffset_) {
    offset_ = savedOffset_;
  } else {
    offset_ = static_cast<int32_t>(top);
  }
  PlaceThumb();
  needsRedraw_ = true;
}

int32_t ListBox::HitRow(int32_t row, int32_t) {
  if (WasClicked()) {
    ClearClick();
    chosen_ = row;
    return kCommandListClick;
  }
  if (WasDoubleClicked()) {
    ClearDoubleClick();
    chosen_ = row;
    return kCommandListActivate;
  }
  return kCommandNone;
}

int32_t ListBox::Track(int32_t mouseX, int32_t mouseY, int32_t buttons) { return TrackList(mouseX, mouseY, buttons); }

void ListBox::DrawRows(Scene& scene) {
  const int32_t pitch = GetPitch();
  const int32_t textX = margin_ + widestPicture_;
  // Starts above the layer when the top row is partly scrolled out: offset 50 with pitch 20 begins
  // at row 2 with y = -10.
  int32_t y = -(offset_ % pitch);
  for (size_t i = static_cast<size_t>(offset_ / pitch); i < items_.size() && y < rect_.height; ++i) {
    const ListItem& item = items_[i];
    const bool selected = static_cast<int32_t>(i) == chosen_;
    const int32_t font = selected ? kFontSelected : item.flagged ? kFontFlagged : kFontNormal;
    if (!item.text.empty()) {
      scene.currentFont = scene.GetFont(font);
      IntRect measured;
      scene.MeasureText(textX, y, item.text, &measured);
      // Centres the text on the picture column's height. With line height 18, tallest picture 32
      // and text height 12, it starts at y + 19, and both centres fall at y + 25.
      const int32_t textY = y + lineHeight_ / 2 + (tallestPicture_ - measured.height) / 2;
      if (selected) {
        MakeRowHighlight(highlight_, measured, focused_);
        PlacePicture(scene, highlight_.get(), textX, textY);
      }
      scene.DrawTextAt(textX, textY, item.text);
    }
    if (item.picture != nullptr) {
      PlacePicture(scene, item.picture, margin_ / 2, y + lineHeight_ / 2);
      if (item.count != 0) {
        // Widened before adding 1, so the largest count cannot overflow.
        const std::string number = std::to_string(int64_t{item.count} + 1);
        scene.currentFont = scene.GetFont(font);
        IntRect measured;
        scene.MeasureText(0, 0, number, &measured);
        scene.currentFont = scene.GetFont(kFontSelected);
        // Right-aligns the number with the widest picture's right edge and sets it at the tallest
        // picture's bottom. With margin 10 and width 32, pictures start at 5, text at 42, and the
        // number ends at 37.
        scene.DrawTextAt(textX - margin_ / 2 - measured.width,
                         y + lineHeight_ / 2 + tallestPicture_ - measured.height, number);
      }
    }
    y += pitch;
  }
}

// The current layer is pushed first and restored last, so the caller's drawing goes on where it
// was.
void ListBox::Draw(Scene& scene) {
  scene.layerStack.push_back(scene.GetCurrentLayerRef());
  scene.SetCurrentLayer(layer_);
  if (Layer* own = scene.GetCurrentLayer(); own != nullptr && shown_) {
    own->Clear();
    if (!items_.empty() && textMode_) {
      // In text mode one pitch of offset stands for one page, so scrolling by a pitch turns to the
      // next item.
      const size_t page = static_cast<size_t>(offset_ / GetPitch());
      scene.currentFont = scene.GetFont(kFontNormal);
      if (page < items_.size()) {
        scene.DrawWrappedText(IntRect{0, 0, rect_.width - track_.width, rect_.height}, items_[page].text, true);
      }
    } else if (!items_.empty()) {
      DrawRows(scene);
    }
    DrawScrollBar(scene);
  }
  Control::Draw(scene);
  scene.SetCurrentLayer(scene.layerStack.back());
  scene.layerStack.pop_back();
}
