#include "presentation/dialogs/text_field.h"

#include <algorithm>

#include "core/app/input_state.h"
#include "presentation/dialogs/dialog_text.h"
#include "presentation/graphics/bitmap_font.h"
#include "presentation/graphics/pixel_ops.h"

namespace {
constexpr PixelColor kWhite{255, 255, 255, 255};
constexpr PixelColor kBlack{0, 0, 0, 255};
constexpr int32_t kCaretHeight = 14;

// How many letters of the start give way so that the rest of text is at
// most maxWidth wide as the scene measures it: the widest line (each up to
// and including its CR) in the sum of its glyphs' widths. Dropping a letter
// from the start never widens the rest, so one pass from the end finds the
// longest rest that fits, in time linear in the text.
size_t LettersGivingWay(const BitmapFont& font, std::string_view text, int32_t maxWidth) {
  int64_t widestDone = 0;  // the lines after the one being summed
  int64_t line = 0;
  for (size_t i = text.size(); i > 0; --i) {
    const char ch = text[i - 1];
    const PixelBuffer* glyph = font.GetGlyph(static_cast<uint8_t>(ch));
    const int64_t width = glyph != nullptr ? glyph->width : 0;
    if (ch == '\r') {
      // A CR ends the line before it: the line summed so far is whole.
      widestDone = std::max(widestDone, line);
      line = width;
    } else {
      line += width;
    }
    if (std::max(widestDone, line) > maxWidth) return i;
  }
  return 0;
}

}  // namespace

TextField::TextField(const IntRect& rect) : Control(rect) {
  shown_ = true;
  SetTypedTextLimit(0);
  if (!rect.IsEmpty()) {
    field_ = std::make_unique<PixelBuffer>();
    if (field_->Allocate(rect.width, rect.height, kPixelFormatOpaque24) == kPixelStatusOk) {
      FillPixelRect(*field_, IntRect{0, 0, rect.width, rect.height}, kWhite);
      FramePixelRect(*field_, IntRect{0, 0, rect.width, rect.height}, kBlack);
    } else {
      field_.reset();
    }
  }
  caret_ = std::make_unique<PixelBuffer>();
  caret_->Allocate(1, kCaretHeight, kPixelFormatOpaque24);
  FillPixelRect(*caret_, IntRect{0, 0, 1, kCaretHeight}, kBlack);
}

void TextField::SetMaxLength(uint32_t length) { SetTypedTextLimit(length); }

void TextField::SetText(std::string_view text) {
  text_ = ExpandDialogText(text);
  needsRedraw_ = true;
  SetTypedText(std::string(text));
}

int32_t TextField::Track(int32_t, int32_t, int32_t) {
  std::string typed;
  GetTypedText(typed, false);
  std::string shown = ExpandDialogText(typed);
  if (shown != text_) {
    text_ = std::move(shown);
    needsRedraw_ = true;
  }
  return kCommandNone;
}

void TextField::Draw(Scene& scene) {
  if (shown_) {
    PlacePicture(scene, field_.get(), rect_.x, rect_.y);
    int32_t caretX = rect_.x + 3;
    int32_t caretY = rect_.y + 2;
    if (!text_.empty()) {
      scene.currentFont = scene.GetFont(font_);
      // The start of a long text gives way so that its end stays visible.
      std::string_view tail = text_;
      if (scene.currentFont != nullptr) tail.remove_prefix(LettersGivingWay(*scene.currentFont, tail, rect_.width));
      scene.DrawWrappedText(IntRect{rect_.x + 2, rect_.y + 1, rect_.width, rect_.height}, tail, false);
      IntRect extent;
      scene.MeasureText(rect_.x + 2, rect_.y + 1, tail, &extent);
      caretX = extent.x + extent.width + 1;
      caretY = extent.y + 1;
    }
    PlacePicture(scene, caret_.get(), caretX, caretY);
  }
  Control::Draw(scene);
}
