/*
 * Gets the answer to a modal question from one of three sources: a script if one is set, else a
 * box drawn in the game's window, else the desktop's own box. The script is consulted before
 * either box, so a scripted run opens nothing. Both public entry points bring their text to UTF-8
 * before it is shown, and differ in the idle callback they pass on. The script, its position and
 * the record are a single process-wide state without a lock, so callers must not use them from
 * several threads at once.
 */
#include "host/host_message_box.h"

#include <SDL.h>

#include <optional>

#include "host/host_drawn_message_box.h"
#include "host/host_outside_programs.h"
#include "host/host_state.h"
#include "host/host_text.h"

namespace host {
namespace {

struct Script {
  // No value means real boxes; an empty list still counts as a script, under which each box gets
  // its default.
  std::optional<std::vector<MessageBoxAnswer>> answers;  // set: never open a real box
  size_t next = 0;
  std::vector<AskedMessageBox> asked;
};

Script& TheScript() {
  static Script script;
  return script;
}

// Must agree with the button that ShowRealBox marks for Return.
MessageBoxAnswer DefaultAnswer(MessageBoxKind kind) {
  switch (kind) {
    case MessageBoxKind::kOk: return MessageBoxAnswer::kOk;
    case MessageBoxKind::kYesNo: return MessageBoxAnswer::kYes;
    case MessageBoxKind::kYesNoWarning: return MessageBoxAnswer::kNo;
  }
  return MessageBoxAnswer::kOk;
}

// An answer that fits the kind of box; anything else counts as its default.
MessageBoxAnswer FitAnswer(MessageBoxKind kind, MessageBoxAnswer answer) {
  const bool isOk = answer == MessageBoxAnswer::kOk;
  // Keeps the answer only if box and answer are both OK or both not. kOk for a kYesNo box becomes
  // kYes; kNo for a kOk box becomes kOk.
  return (kind == MessageBoxKind::kOk) == isOk ? answer : DefaultAnswer(kind);
}

MessageBoxAnswer ShowRealBox(MessageBoxKind kind, const std::string& title, const std::string& text) {
  // The desktop may show the box through a dialog program of its own.
  CheckMayStartProgram("a desktop message box");
  constexpr int kYesId = 1, kNoId = 0, kOkId = 2;
  SDL_MessageBoxButtonData buttons[2] = {};
  int count = 0;
  if (kind == MessageBoxKind::kOk) {
    buttons[count++] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT,
                        kOkId, "OK"};
  } else {
    // For a warning both Return and Escape press No, so a stray key never confirms it.
    const bool noDefault = kind == MessageBoxKind::kYesNoWarning;
    buttons[count++] = {noDefault ? 0u : Uint32{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT}, kYesId, "Yes"};
    buttons[count++] = {noDefault ? Uint32{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT |
                                           SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT}
                                  : Uint32{SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT},
                        kNoId, "No"};
  }
  SDL_MessageBoxData data{};
  data.flags = (kind == MessageBoxKind::kYesNoWarning ? SDL_MESSAGEBOX_WARNING : SDL_MESSAGEBOX_INFORMATION) |
               SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
  // SDL gets bare pointers here; the strings and the button array outlive the call, which blocks
  // until the box closes.
  data.title = title.c_str();
  data.message = text.c_str();
  data.numbuttons = count;
  data.buttons = buttons;
  int pressed = -1;
  if (SDL_ShowMessageBox(&data, &pressed) != 0) return DefaultAnswer(kind);
  switch (pressed) {
    case kYesId: return MessageBoxAnswer::kYes;
    case kNoId: return MessageBoxAnswer::kNo;
    case kOkId: return MessageBoxAnswer::kOk;
    // Reached when the box is closed without a button, where pressed is -1. A question then counts
    // as No, even for kYesNo, whose default is Yes.
    default: return kind == MessageBoxKind::kOk ? MessageBoxAnswer::kOk : MessageBoxAnswer::kNo;
  }
}

}  // namespace

namespace {

// A scripted answer, when a script is set; shown is the text in UTF-8.
std::optional<MessageBoxAnswer> ScriptedAnswer(MessageBoxKind kind, std::string_view title, std::string_view text,
                                               std::string_view shown) {
  Script& s = TheScript();
  if (!s.answers) return std::nullopt;
  // Recorded before an answer is picked, so boxes asked after the script has run out are listed
  // too.
  s.asked.push_back(AskedMessageBox{kind, std::string(title), std::string(text), std::string(shown)});
  if (s.next < s.answers->size()) return FitAnswer(kind, (*s.answers)[s.next++]);
  return DefaultAnswer(kind);
}

MessageBoxAnswer Show(MessageBoxKind kind, const std::string& title, const std::string& text,
                      const std::function<void()>& idle) {
  if (CanRunDrawnMessageBox()) {
    // A copy, so the callback stays alive if the host's idle is replaced while the box waits.
    const std::function<void()> hostIdle = detail::State().idle;
    return RunDrawnMessageBox(kind, title, text, idle ? idle : hostIdle);
  }
  return ShowRealBox(kind, title, text);
}

}  // namespace

MessageBoxAnswer ShowMessageBox(MessageBoxKind kind, std::string_view title, std::string_view text) {
  const std::string shown = Windows1252ToUtf8(text);
  if (const auto scripted = ScriptedAnswer(kind, title, text, shown)) return *scripted;
  return Show(kind, Windows1252ToUtf8(title), shown, {});
}

MessageBoxAnswer ShowMessageBoxUtf8(MessageBoxKind kind, std::string_view title, std::string_view text,
                                    const std::function<void()>& idle) {
  if (const auto scripted = ScriptedAnswer(kind, title, text, text)) return *scripted;
  return Show(kind, std::string(title), std::string(text), idle);
}

void SetScriptedMessageBoxAnswers(std::vector<MessageBoxAnswer> answers) {
  Script& s = TheScript();
  s.answers = std::move(answers);
  s.next = 0;
  s.asked.clear();
}

void ClearScriptedMessageBoxAnswers() {
  Script& s = TheScript();
  s.answers.reset();
  s.next = 0;
  s.asked.clear();
}

// The live record, not a copy: later boxes add to it, and setting or clearing a script empties it.
const std::vector<AskedMessageBox>& AskedMessageBoxes() { return TheScript().asked; }

}  // namespace host
