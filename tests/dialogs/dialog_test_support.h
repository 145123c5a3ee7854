#pragma once
// Dialogs and controls that record what the framework does with them.
#include <memory>
#include <string>
#include <vector>

#include "presentation/dialogs/dialog.h"

namespace dialogtest {

// A control that notes every Track and answers a set code.
class RecordingControl : public Control {
 public:
  explicit RecordingControl(const IntRect& rect, bool active = true) : Control(rect) {
    active_ = active;
    shown_ = true;
  }
  int32_t Track(int32_t x, int32_t y, int32_t buttons) override {
    tracks.push_back({x, y, buttons});
    return answer;
  }
  struct Call {
    int32_t x, y, buttons;
  };
  std::vector<Call> tracks;
  int32_t answer = 0;
};

// A dialog whose handlers note their calls ("name(index)") and whose result
// for code 0 can be forced.
class ProbeDialog : public Dialog {
 public:
  ProbeDialog(int32_t layout, const std::vector<int32_t>& kinds) : Dialog(layout, kinds, DialogPicturePool::kCurrent) {}
  ~ProbeDialog() override { ++destroyed; }
  int32_t HandleEvent(int32_t index, int32_t code) override {
    if (code == 0 && forcedIdle >= 0) return forcedIdle;
    return Dialog::HandleEvent(index, code);
  }
  int32_t Close() override {
    ++closes;
    return Dialog::Close();
  }
  int32_t FocusChanged(int32_t index, bool gained) override {
    log += (gained ? "+" : "-") + std::to_string(index) + " ";
    return 0;
  }
  // Puts a recording control in place of control i.
  RecordingControl* Record(size_t i, bool active = true) {
    const IntRect r = controls_[i] != nullptr ? controls_[i]->GetRect() : IntRect{};
    auto control = std::make_unique<RecordingControl>(r, active);
    RecordingControl* raw = control.get();
    controls_[i] = std::move(control);
    return raw;
  }
  void SetInputDelay(float ms) { inputDelay_ = ms; }
  void SetCloseOnTab(bool on) { closeOnTab_ = on; }
  bool ClosesOnClick() const { return closeOnClick_; }
  bool ClosesOnReturn() const { return closeOnReturn_; }

  int32_t forcedIdle = -1;
  int32_t closes = 0;
  std::string log;
  static inline int32_t destroyed = 0;
};

}  // namespace dialogtest
