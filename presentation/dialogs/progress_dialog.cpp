/*
 * Paints a loading bar piece by piece and runs frames so that the program stays responsive while a
 * loader works. The loader registers the dialog, starts a phase with its number of steps, and then
 * calls StepProgress once per step. Each step moves the value along the bar, paints the newest
 * segment and may run a frame.
 */
#include "presentation/dialogs/progress_dialog.h"

#include <algorithm>

#include "core/app/main_loop.h"
#include "presentation/dialogs/simple_controls.h"
#include "presentation/graphics/pixel_ops.h"

namespace {
constexpr int32_t kProgressLayout = 15;
constexpr PixelColor kEmptyBar{40, 40, 40, 255};
constexpr PixelColor kPaintedBar{104, 104, 104, 255};
// In pixels per step: below this, only every second step runs a frame.
constexpr float kEveryOtherFrameBelow = 3.0f;
ProgressDialog* gProgressDialog = nullptr;
}  // namespace

ProgressDialog::ProgressDialog()
    : Dialog(kProgressLayout, {kControlPicture, kControlLabel}, DialogPicturePool::kDialog) {
  auto* picture = dynamic_cast<PictureControl*>(GetControl(0));
  if (picture != nullptr) {
    const IntRect r = picture->GetRect();
    // A bar under 2 pixels wide has no room for a segment.
    if (r.width >= 2 && r.height >= 1) {
      auto* bar = new PixelBuffer();
      if (bar->Allocate(r.width, r.height, kPixelFormatOpaque24) == kPixelStatusOk) {
        FillPixelRect(*bar, IntRect{0, 0, r.width, r.height}, kEmptyBar);
        // bar_ only points at the picture; the control owns and frees it.
        bar_ = bar;
        barEnd_ = r.width - 1;
        picture->SetPicture(bar, PictureOwnership::kOwned);
      } else {
        delete bar;
      }
    }
  }
  closeOnEscape_ = false;
}

ProgressDialog::~ProgressDialog() {
  if (gProgressDialog == this) gProgressDialog = nullptr;
}

void ProgressDialog::BeginPhase(std::string_view title, int32_t steps) {
  if (bar_ != nullptr) {
    if (steps < 0) steps = 0;
    FillPixelRect(*bar_, IntRect{0, 0, bar_->width, bar_->height}, kEmptyBar);
    frameCounter_ = 0;
    value_ = 0.0f;
    lastDrawnValue_ = 0.0f;
    if (steps > 1) {
      increment_ = static_cast<float>(barEnd_) / static_cast<float>(steps);
      // The extra pixel makes neighbouring segments overlap, so rounding leaves no gaps. With
      // barEnd_ 199, 50 steps give increment 3.98 and width 4; 100 steps give 1.99 and width 2,
      // with frames halved.
      segmentWidth_ = static_cast<int32_t>(increment_) + 1;
      if (increment_ < kEveryOtherFrameBelow) frameCounter_ = 1;
    } else if (steps == 1) {
      increment_ = static_cast<float>(barEnd_);
      segmentWidth_ = barEnd_;
    } else {
      value_ = static_cast<float>(barEnd_);
      increment_ = 0.0f;
      segmentWidth_ = barEnd_;
    }
    if (auto* label = dynamic_cast<TextLabel*>(GetControl(1))) label->SetText(title);
    needsRedraw_ = true;
    Draw();
  }
  RunFrame();
}

int32_t ProgressDialog::AdvanceStep() {
  if (bar_ == nullptr) return 0;
  int32_t result = 0;
  value_ += increment_;
  // After a phase of 0 steps the increment is 0, so further steps draw nothing and run no frame.
  if (value_ != lastDrawnValue_) {
    needsRedraw_ = true;
    lastDrawnValue_ = value_;
    Draw();
    // A counter of 0 stays 0 and runs a frame each step. Started at 1, it skips the first step and
    // runs a frame on the second, fourth and so on.
    if (frameCounter_ % 2 == 0) result = RunFrame();
    if (frameCounter_ != 0) frameCounter_ += 1;
  }
  return result;
}

void ProgressDialog::Draw() {
  if (!NeedsRedraw()) return;
  if (bar_ != nullptr && value_ != 0.0f) {
    // Only the newest segment is painted, since earlier ones remain in the bar. Value 7.96 with
    // width 4 paints from 3; the clamp keeps the first segment, and steps beyond the phase, inside
    // the bar.
    const int32_t x = std::clamp(static_cast<int32_t>(value_) - segmentWidth_, 0, std::max(0, barEnd_ - segmentWidth_));
    FillPixelRect(*bar_, IntRect{x, 0, segmentWidth_, bar_->height}, kPaintedBar);
  }
  Dialog::Draw();
}

// The pointer is not owned; the dialog's destructor clears it if it is still the one set.
void SetProgressDialog(ProgressDialog* dialog) { gProgressDialog = dialog; }
ProgressDialog* GetProgressDialog() { return gProgressDialog; }
int32_t StepProgress() { return gProgressDialog != nullptr ? gProgressDialog->AdvanceStep() : 0; }
