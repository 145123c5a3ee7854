#pragma once
// Small dialogs that add little to the base: the About box and the text
// question of an event.
#include <cstdint>
#include <string_view>

#include "presentation/dialogs/dialog.h"

// Layout 11's picture, closed by Return, a click or Escape.
class AboutDialog : public Dialog {
 public:
  AboutDialog();
};

// Layout 22: the prompt (label 0), the answer (field 1) and "OK" (button 2).
// It cannot be closed while the answer is empty; a given answer becomes the
// global entry text.
class TextInputDialog : public Dialog {
 public:
  // A picture name that is not empty replaces the layout's picture; a
  // length limit of 0 allows any length.
  TextInputDialog(std::string_view pictureName, std::string_view prompt, int32_t lengthLimit);
  int32_t Close() override;
  void Step() override;
};

// Keeps a dialog's "OK" button enabled only while its text field holds text,
// as the text stands after this frame's typing: the field takes the typed
// text first, so a Return in the frame of the first letter already finds
// the button enabled.
void GateButtonOnText(Dialog& dialog, int32_t fieldIndex, int32_t buttonIndex, bool& needsRedraw);
