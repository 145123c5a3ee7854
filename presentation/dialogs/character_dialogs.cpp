/*
 * Builds four modal dialogs around the player character: a notes viewer, a name prompt, a level-up
 * notice and a paged list of texts that can be removed. Each constructor passes a layout number
 * and a list of control types to Dialog, then looks the controls up by index and skips those that
 * are missing or of another type. The two list dialogs find the chosen item by its displayed text,
 * so they expand the stored text before comparing. Changes go straight to the character: the name
 * on closing, the text list on removal. The level-up notice is reached through a hook in
 * gRuleHooks, which must be installed first.
 */
#include "presentation/dialogs/character_dialogs.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/app/settings.h"
#include "core/rules/character.h"
#include "core/rules/player_queries.h"
#include "core/rules/rules_hooks.h"
#include "core/script/event_numbers.h"
#include "presentation/dialogs/dialog_text.h"
#include "presentation/dialogs/framed_button.h"
#include "presentation/dialogs/list_box.h"
#include "presentation/dialogs/simple_controls.h"
#include "presentation/dialogs/small_dialogs.h"
#include "presentation/dialogs/text_field.h"

namespace {

constexpr int32_t kNotesLayout = 0;
constexpr int32_t kEntryListLayout = 2;
constexpr int32_t kNameEntryLayout = 4;
constexpr int32_t kLevelUpLayout = 14;

// The control indices of each dialog follow the order of the type list its constructor passes to
// Dialog. Here list, label and button are 0, 1 and 2, so the list and the constants must change
// together.
constexpr int32_t kNotesList = 0;
constexpr int32_t kNotesText = 1;
constexpr int32_t kNotesOk = 2;

constexpr int32_t kNameField = 0;
constexpr int32_t kNameOk = 1;
constexpr uint32_t kNameLength = 30;

constexpr int32_t kLevelLabel = 0;
constexpr int32_t kNextLevelLabel = 1;
constexpr float kLevelUpInputDelayMs = 2000.0f;

constexpr int32_t kEntryList = 0;
constexpr int32_t kEntryOk = 1;
constexpr int32_t kEntryRemove = 2;
constexpr int32_t kEntryPosition = 3;
constexpr int32_t kCommandRemoveEntry = kCommandFirstOwn;

// Points at the player's own list, so an erase through it changes the character. Null when there
// is no player.
std::vector<std::string>* EntryTexts() {
  Character* player = GetPlayer();
  return player != nullptr ? &player->entryList : nullptr;
}

}  // namespace

NotesDialog::NotesDialog()
    : Dialog(kNotesLayout, {kControlList, kControlLabel, kControlFramedButton}, DialogPicturePool::kCurrent) {
  if (auto* ok = dynamic_cast<FramedButton*>(GetControl(kNotesOk))) {
    ok->SetCommand(kCommandClose);
    ok->SetTitle("OK");
  }
  if (auto* list = dynamic_cast<ListBox*>(GetControl(kNotesList))) {
    if (Character* player = GetPlayer()) {
      for (const JournalEntry& note : player->GetJournal()) list->AddItem(nullptr, note.title, false, ListMerge::kSeparate);
    }
  }
  BeginFocusGroup();
  AddToFocusGroup(kNotesList);
  BeginFocusGroup();
  AddToFocusGroup(kNotesOk);
  FocusFirstControl();
  // Called once by hand so that the text beside the list matches its selection from the start. It
  // comes last because it needs the list to be filled.
  NotesDialog::OnListClick(kNotesList);
}

void NotesDialog::ShowSelectedNote() {
  auto* list = dynamic_cast<ListBox*>(GetControl(kNotesList));
  auto* label = dynamic_cast<TextLabel*>(GetControl(kNotesText));
  Character* player = GetPlayer();
  if (list == nullptr || label == nullptr || player == nullptr) return;
  const std::string selected = list->GetSelectedText();
  // With nothing selected the label keeps its present text.
  if (selected.empty()) return;
  // The list shows the titles expanded, so they are compared expanded: a
  // title naming a variable still finds its note.
  const std::vector<JournalEntry>& notes = player->GetJournal();
  // When two titles expand to the same text, the earlier note is the one shown for both.
  const auto note = std::find_if(notes.begin(), notes.end(),
                                 [&](const JournalEntry& n) { return ExpandDialogText(n.title) == selected; });
  if (note != notes.end()) label->SetText(note->text);
}

int32_t NotesDialog::OnListClick(int32_t index) {
  ShowSelectedNote();
  return Dialog::OnListClick(index);
}

int32_t NotesDialog::OnListSelectionMoved(int32_t index) {
  ShowSelectedNote();
  return Dialog::OnListSelectionMoved(index);
}

NameEntryDialog::NameEntryDialog()
    : Dialog(kNameEntryLayout, {kControlTextField, kControlFramedButton}, DialogPicturePool::kCurrent) {
  // The length limit is set before the default name goes in, and an empty default leaves the field
  // untouched.
  if (auto* field = dynamic_cast<TextField*>(GetControl(kNameField))) {
    field->SetMaxLength(kNameLength);
    std::string name;
    GetDefaultPlayerName(name);
    if (!name.empty()) field->SetText(name);
  }
  UseAnswerButton(kNameOk);
}

void NameEntryDialog::Step() {
  TrackHiddenAnswerField(kNameField);
  GateButtonOnText(*this, kNameField, kNameOk, needsRedraw_);
  Dialog::Step();
}

// Returns 0 without reaching Dialog::Close when the field is visible and empty, so the dialog
// stays open. Any other text is given to the player before closing; an empty hidden field closes
// and changes nothing.
int32_t NameEntryDialog::Close() {
  auto* field = dynamic_cast<TextField*>(GetControl(kNameField));
  const std::string name = field != nullptr ? field->GetText() : std::string();
  // A hidden field may close without a name: the player keeps the one it has.
  if (name.empty() && !AnswerFieldHidden(kNameField)) return 0;
  if (Character* player = GetPlayerCharacter(); player != nullptr && !name.empty()) player->SetName(name);
  return Dialog::Close();
}

LevelUpDialog::LevelUpDialog()
    : Dialog(kLevelUpLayout, {kControlLabel, kControlLabel}, DialogPicturePool::kCurrent) {
  // Without a player both numbers are shown as 0. The experience goes through CutExperience before
  // it is formatted.
  const Character* player = GetPlayer();
  const int32_t level = player != nullptr ? player->level : 0;
  const int32_t next = player != nullptr ? CutExperience(player->GetNextLevelExperience()) : 0;
  if (auto* label = dynamic_cast<TextLabel*>(GetControl(kLevelLabel))) label->SetText(FormatEventNumber(level));
  if (auto* label = dynamic_cast<TextLabel*>(GetControl(kNextLevelLabel))) label->SetText(FormatEventNumber(next));
  // The layout has two labels and no button, so how the notice is dismissed rests on these
  // settings.
  inputDelay_ = kLevelUpInputDelayMs;
  closeOnReturn_ = true;
  closeOnClick_ = true;
}

EntryListDialog::EntryListDialog()
    : Dialog(kEntryListLayout, {kControlList, kControlFramedButton, kControlFramedButton, kControlLabel},
             DialogPicturePool::kCurrent) {
  if (auto* ok = dynamic_cast<FramedButton*>(GetControl(kEntryOk))) {
    ok->SetCommand(kCommandClose);
    ok->SetTitle("OK");
    ok->SetEnabled(true);
  }
  if (auto* remove = dynamic_cast<FramedButton*>(GetControl(kEntryRemove))) {
    remove->SetCommand(kCommandRemoveEntry);
    remove->SetTitle("Remove");
    const std::vector<std::string>* texts = EntryTexts();
    // Starts disabled when there is nothing to remove; HandleEvent disables it again once the last
    // text goes.
    remove->SetEnabled(texts != nullptr && !texts->empty());
  }
  // One journal text per page.
  if (auto* list = dynamic_cast<ListBox*>(GetControl(kEntryList))) list->Configure(0, list->GetRect().height, false, true);
  Fill();
  BeginFocusGroup();
  AddToFocusGroup(kEntryList);
  BeginFocusGroup();
  AddToFocusGroup(kEntryOk);
  AddToFocusGroup(kEntryRemove);
  FocusFirstControl();
  Dialog::OnListClick(kEntryList);
}

// Rebuilds the list from last text to first: A, B, C in storage appear as C, B, A. The list is
// cleared before the player is checked, so without a player it ends up empty.
void EntryListDialog::Fill() {
  auto* list = dynamic_cast<ListBox*>(GetControl(kEntryList));
  if (list == nullptr) return;
  list->Clear();
  const std::vector<std::string>* texts = EntryTexts();
  if (texts == nullptr) return;
  for (auto text = texts->rbegin(); text != texts->rend(); ++text) list->AddItem(nullptr, *text, false, ListMerge::kSeparate);
}

int32_t EntryListDialog::HandleEvent(int32_t index, int32_t code) {
  int32_t result = 0;
  // Remove acts once per press of Return, as every button does: held, it
  // would empty the journal.
  if (code == kCommandRemoveEntry) {
    auto* list = dynamic_cast<ListBox*>(GetControl(kEntryList));
    std::vector<std::string>* texts = EntryTexts();
    if (list != nullptr && texts != nullptr) {
      const std::string selected = list->GetSelectedText();
      // The list shows each text expanded; the first text that shows so goes.
      const auto it = std::find_if(texts->begin(), texts->end(),
                                   [&](const std::string& text) { return ExpandDialogText(text) == selected; });
      if (it != texts->end()) texts->erase(it);
      // The list holds its own items, so it is rebuilt after the erase to stop showing the removed
      // text.
      Fill();
      if (texts->empty()) {
        if (auto* remove = dynamic_cast<FramedButton*>(GetControl(kEntryRemove))) remove->SetEnabled(false);
      }
    }
    Dialog::OnListClick(kEntryList);
  } else {
    result = Dialog::HandleEvent(index, code);
  }
  // Runs after the removal or the base handling, as either may have changed the page or the count.
  UpdatePositionLabel();
  return result;
}

// The pages have the focus when the journal opens: Return there (or a double
// click on a page) closes it like OK, as Return closes every other dialog.
int32_t EntryListDialog::OnListActivate(int32_t index) {
  // Sends the command in the name of the OK button, so it takes the same path through
  // Dialog::HandleEvent as pressing OK.
  if (index == kEntryList) return Dialog::HandleEvent(kEntryOk, kCommandClose);
  return Dialog::OnListActivate(index);
}

void EntryListDialog::UpdatePositionLabel() {
  auto* label = dynamic_cast<TextLabel*>(GetControl(kEntryPosition));
  if (label == nullptr) return;
  const auto* list = dynamic_cast<ListBox*>(GetControl(kEntryList));
  const std::vector<std::string>* texts = EntryTexts();
  // The first visible item counts from 0 and each page holds one text, so item 2 of five texts
  // gives "3/5".
  const int32_t page = list != nullptr ? list->GetFirstVisible() + 1 : 0;
  // The size is capped at INT32_MAX before the cast, which keeps the count from turning negative.
  const int32_t count = texts != nullptr ? static_cast<int32_t>(std::min<size_t>(texts->size(), INT32_MAX)) : 0;
  label->SetText(FormatEventNumber(page) + "/" + FormatEventNumber(count));
}

// The character passed in is not used: LevelUpDialog asks GetPlayer for the one it shows.
void ShowLevelUpNotice(Character&) { RunModalDialog(new LevelUpDialog()); }

// Replaces whatever hook was set before. Removing sets it to null and does not bring an earlier
// one back.
void InstallLevelUpNotice() { gRuleHooks.showLevelUp = ShowLevelUpNotice; }
void RemoveLevelUpNotice() { gRuleHooks.showLevelUp = nullptr; }
