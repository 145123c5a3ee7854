#include "presentation/dialogs/small_dialogs.h"

#include "core/data/scenario_paths.h"
#include "core/script/global_variables.h"
#include "presentation/dialogs/framed_button.h"
#include "presentation/dialogs/simple_controls.h"
#include "presentation/dialogs/text_field.h"
#include "presentation/graphics/picture_loading.h"
#include "presentation/graphics/picture_pool.h"

namespace {
constexpr int32_t kAboutLayout = 11;
constexpr int32_t kTextInputLayout = 22;
constexpr int32_t kPromptLabel = 0;
constexpr int32_t kAnswerField = 1;
constexpr int32_t kOkButton = 2;
}  // namespace

AboutDialog::AboutDialog() : Dialog(kAboutLayout, {}, DialogPicturePool::kCurrent) {}

TextInputDialog::TextInputDialog(std::string_view pictureName, std::string_view prompt, int32_t lengthLimit)
    : Dialog(kTextInputLayout, {kControlLabel, kControlTextField, kControlFramedButton}, DialogPicturePool::kCurrent) {
  if (!pictureName.empty()) {
    gPictureLoadFlags |= kPictureLoadScanTransparency;
    // A picture that does not load leaves the layout's own picture, so the
    // dialog keeps the rectangle that its controls were laid out in.
    if (PixelBuffer* picture = GetCachedPicture(GetPicturePath(pictureName))) SetBackground(picture);
  }
  if (auto* field = dynamic_cast<TextField*>(GetControl(kAnswerField))) {
    field->SetMaxLength(lengthLimit > 0 ? static_cast<uint32_t>(lengthLimit) : 0);
  }
  if (auto* label = dynamic_cast<TextLabel*>(GetControl(kPromptLabel))) label->SetText(prompt);
  UseAnswerButton(kOkButton);
}

void Dialog::UseAnswerButton(int32_t index) {
  auto* button = dynamic_cast<FramedButton*>(GetControl(index));
  if (button != nullptr && LiesInside(button->GetRect())) {
    BeginFocusGroup();
    AddToFocusGroup(index);
    button->SetCommand(kCommandClose);
    button->SetEnabled(false);
    // The title enables the button again; the first step disables it while
    // the text is empty.
    button->SetTitle("OK");
    FocusFirstControl();
  } else {
    closeOnReturn_ = true;
    closeOnClick_ = true;
  }
}

bool Dialog::AnswerFieldHidden(int32_t fieldIndex) const {
  const Control* field = GetControl(fieldIndex);
  return field == nullptr || !LiesInside(field->GetRect());
}

void Dialog::TrackHiddenAnswerField(int32_t fieldIndex) {
  if (Control* field = GetControl(fieldIndex); field != nullptr && AnswerFieldHidden(fieldIndex)) {
    field->Track(mouseX_, mouseY_, 0);
  }
}

void GateButtonOnText(Dialog& dialog, int32_t fieldIndex, int32_t buttonIndex, bool& needsRedraw) {
  auto* field = dynamic_cast<TextField*>(dialog.GetControl(fieldIndex));
  auto* button = dynamic_cast<ClickableControl*>(dialog.GetControl(buttonIndex));
  if (field == nullptr || button == nullptr) return;
  // The field follows the typed text again in the step; taking it now only
  // makes the gate see the same text the button's press will.
  field->Track(0, 0, 0);
  const bool hasText = !field->GetText().empty();
  if (hasText != button->IsEnabled()) {
    button->SetEnabled(hasText);
    needsRedraw = true;
  }
}

void TextInputDialog::Step() {
  TrackHiddenAnswerField(kAnswerField);
  GateButtonOnText(*this, kAnswerField, kOkButton, needsRedraw_);
  Dialog::Step();
}

int32_t TextInputDialog::Close() {
  auto* field = dynamic_cast<TextField*>(GetControl(kAnswerField));
  const std::string answer = field != nullptr ? field->GetText() : std::string();
  if (answer.empty() && !AnswerFieldHidden(kAnswerField)) return 0;
  SetGlobalEntryText(answer);
  return Dialog::Close();
}
