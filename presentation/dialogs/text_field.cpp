#include "presentation/dialogs/text_field.h"

#include "core/app/input_state.h"
#include "presentation/dialogs/dialog_text.h"
#include "presentation/graphics/pixel_ops.h"

namespace {
constexpr PixelColor kWhite{255, 255, 255, 255};
constexpr PixelColor kBlack{0, 0, 0, 255};
constexpr int32_t kCaretHeight = 14;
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
      IntRect measured;
      for (;;) {
        scene.MeasureText(0, 0, tail, &measured);
        if (tail.empty() || measured.width <= rect_.width) break;
        tail.remove_prefix(1);
      }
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
