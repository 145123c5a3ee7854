#pragma once
// The push button of most dialogs: a title centred on a frame built from the
// program's small border-pieces picture.
#include <memory>
#include <string>
#include <string_view>

#include "presentation/dialogs/simple_controls.h"
#include "presentation/graphics/pixel_buffer.h"

class FramedButton : public ClickableControl {
 public:
  // Frames itself with the shared border pieces and takes the close command.
  explicit FramedButton(const IntRect& rect);
  void Draw(Scene& scene) override;
  // Takes the expanded title and becomes enabled and active.
  void SetTitle(std::string_view title);
  const std::string& GetTitle() const { return title_; }
  // Builds the frame from the pieces: 2-pixel corners, edges repeated from
  // the pieces' third column and row, the inside filled with the colour of
  // the pieces' pixel (2, 2). A button or pieces picture under 5 x 5 gets no
  // frame.
  void BuildFrame(const PixelBuffer* pieces);
  const PixelBuffer* GetFrame() const { return frame_.get(); }

 private:
  std::string title_;
  std::unique_ptr<PixelBuffer> frame_;
  int32_t focusedFont_ = kFontHighlighted;
  int32_t normalFont_ = kFontNormal;
  int32_t disabledFont_ = kFontDisabled;
};
