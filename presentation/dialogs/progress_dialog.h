#pragma once
// The loading bar: a dialog left on the dialog stack while a loader works,
// repainting its bar and running a frame as the loader advances it.
#include <cstdint>
#include <string_view>

#include "presentation/dialogs/dialog.h"

class PixelBuffer;

class ProgressDialog : public Dialog {
 public:
  // Layout 15: the bar (control 0, which owns the bar picture) and the
  // phase's title (control 1). Escape does not close it.
  ProgressDialog();
  // Stops being the dialog that StepProgress advances.
  ~ProgressDialog() override;
  void Draw() override;
  // Starts a phase of that many steps (negative counts as 0) with an empty
  // bar (a full one for 0 steps); runs one frame in every case.
  void BeginPhase(std::string_view title, int32_t steps);
  // Advances one step; the frame's result when a frame ran, else 0.
  int32_t AdvanceStep();

  float GetValue() const { return value_; }
  float GetIncrement() const { return increment_; }
  int32_t GetSegmentWidth() const { return segmentWidth_; }
  int32_t GetBarEnd() const { return barEnd_; }
  // Null when the bar control is under 2 pixels wide or has no height.
  const PixelBuffer* GetBar() const { return bar_; }

 private:
  float value_ = 0.0f;
  float lastDrawnValue_ = 0.0f;
  int32_t barEnd_ = 0;
  float increment_ = 0.0f;
  int32_t segmentWidth_ = 0;
  int32_t frameCounter_ = 0;
  PixelBuffer* bar_ = nullptr;
};

// The dialog that StepProgress advances (the scenario's "Game loading" is
// true while one is set).
void SetProgressDialog(ProgressDialog* dialog);
ProgressDialog* GetProgressDialog();
// Advances the set dialog one step; 0 without one.
int32_t StepProgress();
