/*
 * Implements the controls that show a text or a picture, and the buttons that return a command
 * code when pressed. Setters store the content, and Draw places it when the control is shown, then
 * hands over to Control::Draw in every case. Both button kinds inherit Track from
 * ClickableControl, so they differ only in what they draw. Pictures are held by raw pointer, and
 * the setters and destructors here decide when each is deleted.
 */
#include "presentation/dialogs/simple_controls.h"

#include "core/app/input_state.h"
#include "presentation/dialogs/dialog_text.h"
#include "presentation/graphics/pixel_buffer.h"

TextLabel::TextLabel(const IntRect& rect) : Control(rect) { shown_ = true; }

void TextLabel::SetText(std::string_view text) {
  // The raw text is compared with the stored expanded one, so a text that expansion alters is
  // expanded and redrawn on each call.
  if (text == text_) return;
  text_ = ExpandDialogText(text);
  needsRedraw_ = true;
}

void TextLabel::SetFont(int32_t font) {
  font_ = font;
  shown_ = true;
}

void TextLabel::Draw(Scene& scene) {
  if (shown_ && !text_.empty()) {
    // DrawWrappedText is given no font, so the scene's current one is set first.
    scene.currentFont = scene.GetFont(font_);
    scene.DrawWrappedText(rect_, text_, true);
  }
  Control::Draw(scene);
}

PictureControl::PictureControl(const IntRect& rect) : Control(rect) { shown_ = true; }

PictureControl::~PictureControl() {
  if (ownership_ == PictureOwnership::kOwned) delete picture_;
}

void PictureControl::SetPicture(PixelBuffer* picture, PictureOwnership ownership) {
  if (picture != picture_) {
    // The old ownership decides the old picture's fate, so it is read before the new one is stored
    // below. Passing the same picture again deletes nothing and only changes who owns it.
    if (ownership_ == PictureOwnership::kOwned) delete picture_;
    picture_ = picture;
    needsRedraw_ = true;
  }
  ownership_ = ownership;
}

void PictureControl::Draw(Scene& scene) {
  if (shown_) PlacePicture(scene, picture_, rect_.x, rect_.y);
  Control::Draw(scene);
}

ClickableControl::ClickableControl(const IntRect& rect) : Control(rect) {
  active_ = true;
  shown_ = true;
}

int32_t ClickableControl::Track(int32_t, int32_t, int32_t) {
  if (!enabled_) return kCommandNone;
  // One press of Return presses the button once: a dialog steps at 60
  // frames a second, and a held Return would buy, sell or use on each.
  if (focused_ && WasKeyPressed(kKeyReturn)) {
    ConsumeKeyPress(kKeyReturn);
    // A click waiting in the same step is dropped too, so that Return and the click together press
    // the button once.
    ClearClick();
    return command_;
  }
  if (hover_ && WasClicked()) {
    ClearClick();
    return command_;
  }
  return kCommandNone;
}

void ClickableControl::SetEnabled(bool enabled) {
  // Both flags are compared before they are overwritten, so a call that changes nothing causes no
  // redraw.
  if (active_ != enabled || enabled_ != enabled) needsRedraw_ = true;
  active_ = enabled;
  enabled_ = enabled;
}

void ClickableControl::EnableWithCommand(int32_t command) {
  if (command == 0) return;
  command_ = command;
  active_ = true;
  enabled_ = true;
  shown_ = true;
}

PictureButton::PictureButton(const IntRect& rect) : ClickableControl(rect) {}

PictureButton::~PictureButton() {
  // The two pointers may be the same picture, which must be deleted only once.
  if (pressed_ != normal_) delete pressed_;
  delete normal_;
}

void PictureButton::SetPictures(PixelBuffer* normal, PixelBuffer* pressed) {
  if (normal != nullptr || pressed != nullptr) {
    PixelBuffer* newNormal = normal;
    PixelBuffer* newPressed = pressed != nullptr ? pressed : normal;
    // A shared old picture is listed once. Those passed in again are kept: going from A and B to B
    // and null deletes A and uses B for both states.
    PixelBuffer* const old[2] = {normal_, pressed_ != normal_ ? pressed_ : nullptr};
    for (PixelBuffer* picture : old) {
      if (picture != nullptr && picture != newNormal && picture != newPressed) delete picture;
    }
    normal_ = newNormal;
    pressed_ = newPressed;
  }
  active_ = true;
  enabled_ = true;
  shown_ = true;
  needsRedraw_ = true;
}

void PictureButton::Draw(Scene& scene) {
  // The pressed picture marks the enabled button that has the focus, not one being held down.
  if (shown_) PlacePicture(scene, focused_ && enabled_ ? pressed_ : normal_, rect_.x, rect_.y);
  Control::Draw(scene);
}

TextButton::TextButton(const IntRect& rect) : ClickableControl(rect) { EnableWithCommand(kCommandClose); }

void TextButton::SetText(std::string_view text) {
  text_ = ExpandDialogText(text);
  active_ = true;
  enabled_ = true;
  needsRedraw_ = true;
}

void TextButton::SetFonts(int32_t command, int32_t normalFont, int32_t highlightedFont) {
  normalFont_ = normalFont;
  highlightedFont_ = highlightedFont;
  EnableWithCommand(command);
}

void TextButton::Draw(Scene& scene) {
  if (shown_ && !text_.empty()) {
    // As with PictureButton, the highlight needs both the focus and an enabled button.
    scene.currentFont = scene.GetFont(focused_ && enabled_ ? highlightedFont_ : normalFont_);
    scene.DrawWrappedText(rect_, text_, true);
  }
  Control::Draw(scene);
}
