#pragma once
// The simple controls: a text label, a picture, and the buttons that answer
// a click or the Return key with their command code.
#include <string>
#include <string_view>

#include "presentation/dialogs/control.h"

class TextLabel : public Control {
 public:
  explicit TextLabel(const IntRect& rect);
  void Draw(Scene& scene) override;
  // Takes the expanded text when the text differs from the present one.
  void SetText(std::string_view text);
  const std::string& GetText() const { return text_; }
  // Stores the font index and shows the label.
  void SetFont(int32_t font);

 private:
  std::string text_;
  int32_t font_ = kFontNormal;
};

// Whether a picture control deletes its picture.
enum class PictureOwnership : uint8_t { kBorrowed, kOwned };

class PictureControl : public Control {
 public:
  explicit PictureControl(const IntRect& rect);
  ~PictureControl() override;
  void Draw(Scene& scene) override;
  // A different picture replaces the present one (deleted when owned); the
  // ownership is stored in every case.
  void SetPicture(PixelBuffer* picture, PictureOwnership ownership);
  PixelBuffer* GetPicture() const { return picture_; }

 private:
  PixelBuffer* picture_ = nullptr;
  PictureOwnership ownership_ = PictureOwnership::kBorrowed;
};

// A button: active, enabled and shown when made, with the close command.
class ClickableControl : public Control {
 public:
  explicit ClickableControl(const IntRect& rect);
  // Return on the focused button, or a click on the hovered one, gives the
  // command code; only an enabled button answers either.
  int32_t Track(int32_t mouseX, int32_t mouseY, int32_t buttons) override;
  void SetCommand(int32_t command) { command_ = command; }
  int32_t GetCommand() const { return command_; }
  bool IsEnabled() const { return enabled_; }
  // Active and enabled both follow the flag, so a disabled button cannot
  // take the focus.
  void SetEnabled(bool enabled);
  // A non-zero code becomes the command and the button active, enabled and
  // shown; 0 changes nothing.
  void EnableWithCommand(int32_t command);

 protected:
  bool enabled_ = true;
  int32_t command_ = kCommandClose;
};

// The button owns both pictures; the pressed one may be the normal one.
class PictureButton : public ClickableControl {
 public:
  explicit PictureButton(const IntRect& rect);
  ~PictureButton() override;
  void Draw(Scene& scene) override;
  // Both null stores nothing; a null pressed picture shows the normal one in
  // both states. Pictures no longer held are deleted, each once.
  void SetPictures(PixelBuffer* normal, PixelBuffer* pressed);
  const PixelBuffer* GetNormalPicture() const { return normal_; }
  const PixelBuffer* GetPressedPicture() const { return pressed_; }

 private:
  PixelBuffer* normal_ = nullptr;
  PixelBuffer* pressed_ = nullptr;
};

class TextButton : public ClickableControl {
 public:
  explicit TextButton(const IntRect& rect);
  void Draw(Scene& scene) override;
  // Takes the expanded text and becomes active and enabled (every call redraws).
  void SetText(std::string_view text);
  const std::string& GetText() const { return text_; }
  void SetFonts(int32_t command, int32_t normalFont, int32_t highlightedFont);

 private:
  std::string text_;
  int32_t normalFont_ = kFontNormal;
  int32_t highlightedFont_ = kFontHighlighted;
};
