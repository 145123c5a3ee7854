#pragma once
// The one-line text entry: shows the typed-text buffer on a white field with
// a caret after the text, keeping the end of a long text in view.
#include <memory>
#include <string>
#include <string_view>

#include "presentation/dialogs/control.h"
#include "presentation/graphics/pixel_buffer.h"

class TextField : public Control {
 public:
  // Removes the typed-text length limit; the field is shown and never takes
  // the focus.
  explicit TextField(const IntRect& rect);
  void Draw(Scene& scene) override;
  // Follows the typed-text buffer; returns 0.
  int32_t Track(int32_t mouseX, int32_t mouseY, int32_t buttons) override;
  // The limit is the typed-text buffer's, shared by every field.
  void SetMaxLength(uint32_t length);
  const std::string& GetText() const { return text_; }
  // Shows the expanded text; typing continues from the text as given.
  void SetText(std::string_view text);

 private:
  std::string text_;
  int32_t font_ = kFontNormal;
  std::unique_ptr<PixelBuffer> caret_;
  // Null when the control has a side below 1.
  std::unique_ptr<PixelBuffer> field_;
};
