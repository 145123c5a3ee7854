#pragma once
// Modal message boxes. Tests script the answers: while a script is set, no real
// box ever opens and every box asked is recorded.
#include <functional>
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

// Shows a box (title and text are Windows-1252) and waits for the answer. With
// the game's window open the box is drawn in it, where Tab and the arrows
// move between its buttons and Return presses the focused one (the default
// button at first); before the window, the desktop's own box asks. When no
// box can be shown the default button's answer is returned.
MessageBoxAnswer ShowMessageBox(MessageBoxKind kind, std::string_view title, std::string_view text);
// The same with title and text in UTF-8 (a file's name as the disk has it);
// idle runs about every 10 ms while a box drawn in the window waits (the
// host's idle callback when empty).
MessageBoxAnswer ShowMessageBoxUtf8(MessageBoxKind kind, std::string_view title, std::string_view text,
                                    const std::function<void()>& idle = {});

struct AskedMessageBox {
  MessageBoxKind kind;
  std::string title;
  std::string text;   // as asked (Windows-1252, or UTF-8 for ShowMessageBoxUtf8)
  std::string shown;  // the text in UTF-8, as the box is drawn from it
};

// Answers given in order to the next boxes; once used up, each box gets its
// default answer. Setting a script (even an empty one) clears the record.
void SetScriptedMessageBoxAnswers(std::vector<MessageBoxAnswer> answers);
// Back to real boxes.
void ClearScriptedMessageBoxAnswers();
const std::vector<AskedMessageBox>& AskedMessageBoxes();

}  // namespace host
