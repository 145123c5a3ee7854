/*
 * Hands each dialog text to ExpandText and returns its result.
 */
#include "presentation/dialogs/dialog_text.h"

#include "core/script/text_expansion.h"

std::string ExpandDialogText(std::string_view text) { return ExpandText(text); }
