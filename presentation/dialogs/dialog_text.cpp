#include "presentation/dialogs/dialog_text.h"

// The scenario's text variables are not read yet, so a text shows as written.
std::string ExpandDialogText(std::string_view text) { return std::string(text); }
