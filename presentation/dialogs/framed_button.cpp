/*
 * Composes a button's frame from a shared pieces picture and draws it with the title on top. The
 * constructor builds the frame from the pieces set at that moment, so later pieces show only after
 * another BuildFrame. Until SetTitle gives a text that is not empty, Draw places neither frame nor
 * title.
 */
#include "presentation/dialogs/framed_button.h"

#include "presentation/dialogs/dialog_stack.h"
#include "presentation/dialogs/dialog_text.h"
#include "presentation/graphics/blitter.h"
#include "presentation/graphics/pixel_ops.h"

namespace {
// Two 2-pixel corners and at least one pixel between them: 2 + 1 + 2.
constexpr int32_t kSmallestFrame = 5;

void CopyPiece(PixelBuffer& frame, const PixelBuffer& pieces, const IntRect& from, int32_t x, int32_t y) {
  gPixelBlitTable[PixelBlitKey(frame.format, pieces.format)](frame, PixelPoint{x, y}, pieces, from);
}
}  // namespace

FramedButton::FramedButton(const IntRect& rect) : ClickableControl(rect) {
  BuildFrame(GetButtonFramePicture());
  EnableWithCommand(kCommandClose);
}

void FramedButton::SetTitle(std::string_view title) {
  title_ = ExpandDialogText(title);
  enabled_ = true;
  active_ = true;
  needsRedraw_ = true;
}

void FramedButton::BuildFrame(const PixelBuffer* pieces) {
  // The old frame goes first, so each early return below leaves the button without one.
  frame_.reset();
  const int32_t w = rect_.width, h = rect_.height;
  if (pieces == nullptr || pieces->GetPixels() == nullptr || w < kSmallestFrame || h < kSmallestFrame ||
      pieces->width < kSmallestFrame || pieces->height < kSmallestFrame) {
    return;
  }
  auto frame = std::make_unique<PixelBuffer>();
  if (frame->Allocate(w, h, kPixelFormatOpaque24) != kPixelStatusOk) return;
  const PixelBuffer& p = *pieces;
  const int32_t pw = p.width, ph = p.height;
  CopyPiece(*frame, p, {0, 0, 2, 2}, 0, 0);
  // The edge fills the gap between the corners: for w = 10, x runs from 2 to 7, and the corners
  // cover 0 to 1 and 8 to 9.
  for (int32_t x = 2; x <= w - 3; ++x) CopyPiece(*frame, p, {2, 0, 1, 2}, x, 0);
  CopyPiece(*frame, p, {pw - 2, 0, 2, 2}, w - 2, 0);
  for (int32_t y = 2; y <= h - 3; ++y) {
    CopyPiece(*frame, p, {0, 2, 2, 1}, 0, y);
    CopyPiece(*frame, p, {pw - 2, 2, 2, 1}, w - 2, y);
  }
  CopyPiece(*frame, p, {0, ph - 2, 2, 2}, 0, h - 2);
  for (int32_t x = 2; x <= w - 3; ++x) CopyPiece(*frame, p, {2, ph - 2, 1, 2}, x, h - 2);
  CopyPiece(*frame, p, {pw - 2, ph - 2, 2, 2}, w - 2, h - 2);
  PixelColor inside;
  ReadPixelValue(inside, p, 2, 2);
  FillPixelRect(*frame, IntRect{2, 2, w - 4, h - 4}, inside);
  frame_ = std::move(frame);
}

void FramedButton::Draw(Scene& scene) {
  if (shown_ && !title_.empty()) {
    PlacePicture(scene, frame_.get(), rect_.x, rect_.y);
    // The disabled font wins over the focused one.
    scene.currentFont = scene.GetFont(!enabled_ ? disabledFont_ : focused_ ? focusedFont_ : normalFont_);
    scene.DrawTextCentred(rect_, title_);
  }
  Control::Draw(scene);
}
