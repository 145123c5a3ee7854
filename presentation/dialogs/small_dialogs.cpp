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
    SetBackground(GetCachedPicture(GetPicturePath(pictureName)));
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

void GateButtonOnText(Dialog& dialog, int32_t fieldIndex, int32_t buttonIndex, bool& needsRedraw) {
  auto* field = dynamic_cast<TextField*>(dialog.GetControl(fieldIndex));
  auto* button = dynamic_cast<ClickableControl*>(dialog.GetControl(buttonIndex));
  if (field == nullptr || button == nullptr) return;
  const bool hasText = !field->GetText().empty();
  if (hasText != button->IsEnabled()) {
    button->SetEnabled(hasText);
    needsRedraw = true;
  }
}

void TextInputDialog::Step() {
  GateButtonOnText(*this, kAnswerField, kOkButton, needsRedraw_);
  Dialog::Step();
}

int32_t TextInputDialog::Close() {
  auto* field = dynamic_cast<TextField*>(GetControl(kAnswerField));
  if (field == nullptr || field->GetText().empty()) return 0;
  SetGlobalEntryText(field->GetText());
  return Dialog::Close();
}
