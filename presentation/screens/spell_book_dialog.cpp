/*
 * Shows the player's known spells one level at a time and queues the one picked for casting. The
 * constructor gathers the distinct spell levels, and FillSpellList then fills the list control and
 * shownSpells_ together, so that a selected row leads straight to its spell record. Clicks and key
 * moves refresh the description, the cost and the "Cast" button through ShowSelected, while
 * activating a row or pressing "Cast" goes through QueueAndPrepare and closes the book. levels_
 * must never be empty, because the level shown is read from it by index.
 */
#include "presentation/screens/spell_book_dialog.h"

#include <algorithm>
#include <string>

#include "core/records/record_lists.h"
#include "core/records/spell.h"
#include "core/rules/character.h"
#include "core/rules/spell_queue.h"
#include "core/script/game_queries.h"
#include "presentation/dialogs/framed_button.h"
#include "presentation/dialogs/list_box.h"
#include "presentation/dialogs/simple_controls.h"

namespace {
constexpr int32_t kBookLayout = 19;
// These indices follow the order of the control kinds passed to the base constructor; a control
// added or moved there must be renumbered here too.
constexpr int32_t kPreviousButton = 0;
constexpr int32_t kNextButton = 1;
constexpr int32_t kLevelLabel = 2;
constexpr int32_t kSpellList = 3;
constexpr int32_t kDescriptionLabel = 4;
constexpr int32_t kCostLabel = 5;
constexpr int32_t kMagicLabel = 6;
constexpr int32_t kCloseButton = 7;
constexpr int32_t kCastButton = 8;
constexpr int32_t kMaxMagicLabel = 9;
constexpr int32_t kCommandNextLevel = 13;
constexpr int32_t kCommandPreviousLevel = 14;
constexpr int32_t kCommandCast = 15;

void SetLabel(Dialog& dialog, int32_t index, const std::string& text) {
  // A control that is absent or of another kind makes the cast null, and the call then does
  // nothing.
  if (auto* label = dynamic_cast<TextLabel*>(dialog.GetControl(index))) label->SetText(text);
}

void EnableButton(Dialog& dialog, int32_t index, bool enabled) {
  if (auto* button = dynamic_cast<ClickableControl*>(dialog.GetControl(index))) button->SetEnabled(enabled);
}
}  // namespace

// A cost equal to the magic left is still covered: 5 points pay for a spell of cost 5. Without a
// player nothing is castable.
bool IsSpellCastable(const Spell& spell) {
  const Character* player = GetPlayer();
  return player != nullptr && spell.magicCost <= player->magic && spell.ConditionHolds();
}

SpellBookDialog::SpellBookDialog()
    : Dialog(kBookLayout,
             {kControlPictureButton, kControlPictureButton, kControlLabel, kControlList, kControlLabel, kControlLabel,
              kControlLabel, kControlFramedButton, kControlFramedButton, kControlLabel},
             DialogPicturePool::kCurrent) {
  for (const int32_t index : {kPreviousButton, kNextButton}) {
    if (auto* button = dynamic_cast<PictureButton*>(GetControl(index))) {
      button->SetPictures(nullptr, nullptr);
      button->Show();
      button->SetCommand(index == kPreviousButton ? kCommandPreviousLevel : kCommandNextLevel);
    }
  }
  levelIndex_ = 0;
  const Character* player = GetPlayer();
  if (player != nullptr) {
    for (const Spell* spell : player->knownSpells) {
      if (spell == nullptr) continue;
      const int32_t level = spell->spellLevel;
      // Each level goes in once, so spells of levels 3, 1 and 3 give {3, 1}, which the sort below
      // turns into {1, 3}; the book opens at the lowest.
      if (std::find(levels_.begin(), levels_.end(), level) == levels_.end()) levels_.push_back(level);
    }
  }
  std::sort(levels_.begin(), levels_.end());
  if (levels_.empty()) {
    levels_.push_back(1);
    EnableButton(*this, kPreviousButton, false);
    EnableButton(*this, kNextButton, false);
  }
  SetLabel(*this, kLevelLabel, std::to_string(levels_.front()));
  SetLabel(*this, kDescriptionLabel, "");
  SetLabel(*this, kCostLabel, "");
  SetLabel(*this, kMagicLabel, std::to_string(player != nullptr ? player->magic : 0));
  SetLabel(*this, kMaxMagicLabel, std::to_string(player != nullptr ? player->maxMagic : 0));
  if (auto* close = dynamic_cast<FramedButton*>(GetControl(kCloseButton))) {
    close->SetTitle("Close");
    close->SetCommand(kCommandClose);
  }
  if (auto* cast = dynamic_cast<FramedButton*>(GetControl(kCastButton))) {
    cast->SetTitle("Cast");
    cast->SetCommand(kCommandCast);
  }
  FillSpellList();
  for (const int32_t index : {kSpellList, kCloseButton, kCastButton}) {
    BeginFocusGroup();
    AddToFocusGroup(index);
  }
  FocusFirstControl();
  OnListClick(kSpellList);
}

void SpellBookDialog::FillSpellList() {
  auto* list = dynamic_cast<ListBox*>(GetControl(kSpellList));
  if (list == nullptr) return;
  list->Clear();
  // Cleared together with the list, as a row number is only meaningful while both hold the same
  // spells in the same order.
  shownSpells_.clear();
  const Character* player = GetPlayer();
  if (player == nullptr || player->knownSpells.empty()) {
    EnableButton(*this, kCastButton, false);
  } else {
    const int32_t level = levels_[levelIndex_];
    for (Spell* spell : player->knownSpells) {
      if (spell != nullptr && spell->spellLevel == level) {
        list->AddItem(nullptr, spell->GetName(), false, ListMerge::kSeparate);
        shownSpells_.push_back(spell);
      }
    }
    // Only provisional: the OnListClick at the end sets the button again from the spell that is
    // selected.
    EnableButton(*this, kCastButton, true);
  }
  SetLabel(*this, kLevelLabel, std::to_string(levels_[levelIndex_]));
  OnListClick(kSpellList);
}

Spell* SpellBookDialog::SelectedSpell() const {
  const auto* list = dynamic_cast<const ListBox*>(GetControl(kSpellList));
  if (list == nullptr) return nullptr;
  const int32_t row = list->GetSelection();
  // The row is checked against shownSpells_ as well as for being negative, so no selection and a
  // row beyond the listed spells both give null.
  if (row < 0 || static_cast<size_t>(row) >= shownSpells_.size() || list->GetSelectedText().empty()) return nullptr;
  return shownSpells_[static_cast<size_t>(row)];
}

void SpellBookDialog::ShowSelected(CostTest test) {
  const Spell* spell = SelectedSpell();
  if (spell == nullptr) return;
  SetLabel(*this, kDescriptionLabel, spell->description);
  SetLabel(*this, kCostLabel, std::to_string(spell->magicCost));
  // With 5 magic points and a spell of cost 10 whose condition holds, a click disables "Cast"
  // while a key move enables it.
  EnableButton(*this, kCastButton, test == CostTest::kCompared ? IsSpellCastable(*spell) : spell->ConditionHolds());
}

void SpellBookDialog::Step() {
  // A book whose layout did not load takes no input at all.
  if (IsRunning()) Dialog::Step();
}

int32_t SpellBookDialog::OnListClick(int32_t) {
  ShowSelected(CostTest::kCompared);
  return kResultClearClicks;
}

int32_t SpellBookDialog::OnListSelectionMoved(int32_t) {
  ShowSelected(CostTest::kIgnored);
  return kResultClearClicks;
}

void SpellBookDialog::QueueAndPrepare(Spell* spell) {
  QueueSpell(spell);
  if (Character* player = GetPlayer()) player->preparedSpell = spell;
}

int32_t SpellBookDialog::OnListActivate(int32_t) {
  Spell* spell = SelectedSpell();
  // Activating a row does not pass through the "Cast" button, so the cost and the condition are
  // tested here; a spell that fails leaves the book open.
  if (spell == nullptr || !IsSpellCastable(*spell)) return kResultClearClicks;
  QueueAndPrepare(spell);
  Close();
  needsRedraw_ = true;
  return kResultClearClicks | kResultStop;
}

void SpellBookDialog::StepLevel(int32_t direction) {
  const uint32_t count = static_cast<uint32_t>(levels_.size());
  if (count < 2) return;
  // Wraps at both ends: with 3 levels, stepping back from index 0 gives 2 and stepping on from 2
  // gives 3 % 3 = 0. The index is unsigned, so 0 needs its own case before subtracting.
  levelIndex_ = direction < 0 ? (levelIndex_ == 0 ? count - 1 : levelIndex_ - 1) : (levelIndex_ + 1) % count;
  FillSpellList();
  OnListClick(kSpellList);
}

int32_t SpellBookDialog::HandleEvent(int32_t index, int32_t code) {
  switch (code) {
    case kCommandNextLevel:
      StepLevel(1);
      return 0;
    case kCommandPreviousLevel:
      StepLevel(-1);
      return 0;
    case kCommandCast:
      // Without a selected spell nothing is queued, but the book closes all the same.
      if (Spell* spell = SelectedSpell()) QueueAndPrepare(spell);
      Close();
      return kResultStop;
    default:
      return Dialog::HandleEvent(index, code);
  }
}

void RunSpellBook() {
  if (GetPlayer() == nullptr) return;
  RunModalDialog(new SpellBookDialog());
  // Without a map there is no target to wait for: the spells go at once.
  if (QueryCurrentMap() == nullptr && HasQueuedSpells()) CastQueuedSpells(nullptr);
}
