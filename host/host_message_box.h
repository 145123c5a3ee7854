#pragma once
// Modal message boxes. Tests script the answers: while a script is set, no real
// box ever opens and every box asked is recorded.
#include <string>
#include <string_view>
#include <vector>

namespace host {

enum class MessageBoxKind : uint8_t {
  kOk,             // an OK button
  kYesNo,          // Yes (default) and No
  kYesNoWarning,   // a warning icon; Yes and No (default)
};

enum class MessageBoxAnswer : uint8_t { kOk, kYes, kNo };

// Shows a box (title and text are Windows-1252) and waits for the answer. When
// no box can be shown the default button's answer is returned.
MessageBoxAnswer ShowMessageBox(MessageBoxKind kind, std::string_view title, std::string_view text);

struct AskedMessageBox {
  MessageBoxKind kind;
  std::string title;
  std::string text;
};

// Answers given in order to the next boxes; once used up, each box gets its
// default answer. Setting a script (even an empty one) clears the record.
void SetScriptedMessageBoxAnswers(std::vector<MessageBoxAnswer> answers);
// Back to real boxes.
void ClearScriptedMessageBoxAnswers();
const std::vector<AskedMessageBox>& AskedMessageBoxes();

}  // namespace host
