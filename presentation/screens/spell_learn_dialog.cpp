/*
 * Lets the player choose new spells level by level and teaches the checked ones when the dialog
 * closes. FillLevel lists what SpellsOfLevel offers and restores earlier checks, and
 * StoreCurrentChecks copies the list's state back into the per-level stores. Those stores, not the
 * list control, are what UpdateOkButton and Close read, so the current level has to be stored
 * before either looks at them and before the level index changes. The levels, the counts and the
 * per-level stores are parallel and share one index.
 */
#include "presentation/screens/spell_learn_dialog.h"

#include <algorithm>

#include "core/records/character_class.h"
#include "core/records/record_registry.h"
#include "core/records/record_lists.h"
#include "core/records/spell.h"
#include "core/rules/character.h"
#include "core/rules/character_spells.h"
#include "core/rules/rules_hooks.h"
#include "presentation/dialogs/check_list.h"
#include "presentation/dialogs/framed_button.h"
#include "presentation/dialogs/simple_controls.h"

namespace {
constexpr int32_t kLearnLayout = 18;
// The indices follow the order of the control kinds passed to the base constructor, so the two
// must change together.
constexpr int32_t kPreviousButton = 0;
constexpr int32_t kNextButton = 1;
constexpr int32_t kLevelLabel = 2;
constexpr int32_t kSpellList = 3;
constexpr int32_t kDescriptionLabel = 4;
constexpr int32_t kRemainingLabel = 5;
constexpr int32_t kOkButton = 6;
constexpr int32_t kCommandPrevious = 13;
constexpr int32_t kCommandNext = 14;

void SetLabel(Dialog& dialog, int32_t index, const std::string& text) {
  if (auto* label = dynamic_cast<TextLabel*>(dialog.GetControl(index))) label->SetText(text);
}

// Compares names instead of records, so a spell the player holds through a different record of the
// same name counts as known. Null entries in the known list are passed over.
bool KnowsSpellNamed(const Character& player, const Spell& spell) {
  return std::any_of(player.knownSpells.begin(), player.knownSpells.end(), [&](const Spell* known) {
    return known != nullptr && NamesMatch(known->GetName(), spell.GetName());
  });
}
}  // namespace

SpellLearnDialog::SpellLearnDialog(const std::vector<uint32_t>& levels, std::vector<uint32_t>& counts)
    : Dialog(kLearnLayout,
             {kControlPictureButton, kControlPictureButton, kControlLabel, kControlCheckList, kControlLabel,
              kControlLabel, kControlFramedButton},
             DialogPicturePool::kCurrent),
      levels_(levels),
      counts_(counts) {
  // The two lists are parallel; a shorter count list counts 0 for the rest.
  if (counts_.size() < levels_.size()) counts_.resize(levels_.size(), 0);
  // Both stores get one entry per level before FillLevel runs, which reads levelChecks_ at the
  // current index.
  levelChecks_.resize(levels_.size());
  levelCheckedSpells_.resize(levels_.size());
  for (const int32_t index : {kPreviousButton, kNextButton}) {
    if (auto* button = dynamic_cast<PictureButton*>(GetControl(index))) {
      button->Show();
      button->SetPictures(nullptr, nullptr);
      button->SetCommand(index == kPreviousButton ? kCommandPrevious : kCommandNext);
    }
  }
  const Character* player = GetPlayer();
  // Has to be set before ClampCounts: without a class SpellsOfLevel offers nothing, and every
  // count would drop to 0.
  playerClass_ = player != nullptr ? player->GetClass() : nullptr;
  levelIndex_ = 0;
  // Comes before FillLevel, which takes the list's limit from the clamped counts.
  ClampCounts();
  FillLevel();
  SetLabel(*this, kDescriptionLabel, "");
  if (auto* ok = dynamic_cast<FramedButton*>(GetControl(kOkButton))) {
    ok->SetTitle("OK");
    ok->SetCommand(kCommandClose);
  }
  BeginFocusGroup();
  AddToFocusGroup(kSpellList);
  BeginFocusGroup();
  AddToFocusGroup(kOkButton);
  FocusFirstControl();
  OnCheckListClick(kSpellList);
  // The stores are brought up to date before the first test of "OK"; if every count is 0, the
  // button is enabled from the start.
  StoreCurrentChecks();
  UpdateOkButton();
}

std::vector<Spell*> SpellLearnDialog::SpellsOfLevel(uint32_t level) const {
  std::vector<Spell*> spells;
  const Character* player = GetPlayer();
  if (playerClass_ == nullptr || player == nullptr) return spells;
  // The spell's signed 16-bit level against the level taken as signed.
  const int32_t wanted = static_cast<int32_t>(level);
  for (Spell* spell : playerClass_->GetSpells()) {
    if (spell == nullptr || int32_t{spell->spellLevel} != wanted) continue;
    // Both tests are needed: the first asks about this very record, the second about any known
    // spell of the same name.
    if (!player->KnowsSpell(spell) && !KnowsSpellNamed(*player, *spell)) spells.push_back(spell);
  }
  return spells;
}

void SpellLearnDialog::ClampCounts() {
  for (size_t i = 0; i < levels_.size(); ++i) {
    const uint32_t offered = static_cast<uint32_t>(SpellsOfLevel(levels_[i]).size());
    // "OK" asks for exactly the count, so a count of 3 where only 2 spells are offered becomes 2;
    // otherwise the choice could never be completed. counts_ is a reference, so the caller's list
    // changes too.
    if (counts_[i] > offered) counts_[i] = offered;
  }
}

int32_t SpellLearnDialog::CurrentLimit() const {
  const auto* list = dynamic_cast<const CheckList*>(GetControl(kSpellList));
  if (list == nullptr || levelIndex_ >= counts_.size()) return 0;
  const uint32_t items = static_cast<uint32_t>(list->GetItemCount());
  return static_cast<int32_t>(std::min(counts_[levelIndex_], items));
}

void SpellLearnDialog::ShowRemaining() {
  const auto* list = dynamic_cast<const CheckList*>(GetControl(kSpellList));
  const int32_t checked = list != nullptr ? list->GetCheckedCount() : 0;
  // The number still free to check: a limit of 2 with one spell checked shows 1.
  SetLabel(*this, kRemainingLabel, std::to_string(CurrentLimit() - checked));
}

void SpellLearnDialog::FillLevel() {
  auto* list = dynamic_cast<CheckList*>(GetControl(kSpellList));
  if (list == nullptr || levelIndex_ >= levels_.size()) return;
  list->Clear();
  // The list is filled from this vector in the same order, which is what lets HighlightedSpell and
  // StoreCurrentChecks use a row number as an index.
  shownSpells_ = SpellsOfLevel(levels_[levelIndex_]);
  for (const Spell* spell : shownSpells_) list->AddItem(spell->GetName(), false);
  // The limit goes in before the earlier checks come back, so that the limit
  // of the level shown before cannot cut them.
  list->SetLimit(CurrentLimit());
  // Earlier checks come back by name, since the rows were just added unchecked.
  list->CheckNamed(levelChecks_[levelIndex_]);
  SetLabel(*this, kLevelLabel, std::to_string(static_cast<int32_t>(levels_[levelIndex_])));
  ShowRemaining();
  // The level shown before may have described a spell; a level with nothing
  // to learn describes none.
  SetLabel(*this, kDescriptionLabel, "");
  OnCheckListClick(kSpellList);
}

const Spell* SpellLearnDialog::HighlightedSpell() const {
  const auto* list = dynamic_cast<const CheckList*>(GetControl(kSpellList));
  if (list == nullptr) return nullptr;
  const int32_t row = list->GetHighlight();
  if (row < 0 || static_cast<size_t>(row) >= shownSpells_.size()) return nullptr;
  return shownSpells_[static_cast<size_t>(row)];
}

bool SpellLearnDialog::ShowHighlightedDescription() {
  // The row's own spell: a search by its name could find a plugin's spell of
  // the same name and another level.
  const Spell* spell = HighlightedSpell();
  if (spell == nullptr) return false;
  SetLabel(*this, kDescriptionLabel, spell->description);
  return true;
}

// Saves the checked rows twice, as names for restoring the list and as records for teaching.
// levelIndex_ must still be the level the list shows, or the checks would land under another
// level.
void SpellLearnDialog::StoreCurrentChecks() {
  const auto* list = dynamic_cast<const CheckList*>(GetControl(kSpellList));
  if (list == nullptr || levelIndex_ >= levelChecks_.size()) return;
  list->GetChecked(levelChecks_[levelIndex_]);
  std::vector<Spell*>& spells = levelCheckedSpells_[levelIndex_];
  spells.clear();
  const std::vector<CheckItem>& items = list->GetItems();
  // Bounded by both sizes, so a row without a matching entry in shownSpells_ is never read.
  for (size_t row = 0; row < items.size() && row < shownSpells_.size(); ++row) {
    if (items[row].checked) spells.push_back(shownSpells_[row]);
  }
}

void SpellLearnDialog::UpdateOkButton() {
  bool complete = true;
  for (size_t i = 0; i < levels_.size(); ++i) {
    // Each level must match exactly: counts {2, 1} with {2, 0} checked keep "OK" disabled until
    // one spell of the second level is checked. A level not visited yet has an empty store and so
    // passes only with a count of 0.
    if (levelChecks_[i].size() != counts_[i]) complete = false;
  }
  if (auto* ok = dynamic_cast<FramedButton*>(GetControl(kOkButton))) ok->SetEnabled(complete);
}

void SpellLearnDialog::Step() {
  // A dialog whose layout did not load takes no input at all.
  if (IsRunning()) Dialog::Step();
}

int32_t SpellLearnDialog::OnCheckListClick(int32_t) {
  ShowHighlightedDescription();
  needsRedraw_ = true;
  return kResultClearClicks;
}

int32_t SpellLearnDialog::OnCheckListHighlightMoved(int32_t) {
  ShowHighlightedDescription();
  needsRedraw_ = true;
  return kResultClearClicks;
}

int32_t SpellLearnDialog::OnCheckListToggle(int32_t, bool) {
  ShowRemaining();
  ShowHighlightedDescription();
  // Must come before UpdateOkButton, which compares the stored checks and would otherwise judge
  // the state before this toggle.
  StoreCurrentChecks();
  UpdateOkButton();
  needsRedraw_ = true;
  return kResultClearClicks;
}

void SpellLearnDialog::StepLevel(int32_t direction) {
  // Saved while levelIndex_ still names the level on screen; FillLevel clears the list afterwards.
  StoreCurrentChecks();
  const uint32_t count = static_cast<uint32_t>(levels_.size());
  // Wraps at both ends: of 3 levels, back from 0 goes to 2 and on from 2 goes to 0. The count must
  // not be 0 here, as the remainder would divide by it; HandleEvent calls this only with two or
  // more levels.
  levelIndex_ = direction < 0 ? (levelIndex_ == 0 ? count - 1 : levelIndex_ - 1) : (levelIndex_ + 1) % count;
  FillLevel();
  OnCheckListClick(kSpellList);
}

int32_t SpellLearnDialog::HandleEvent(int32_t index, int32_t code) {
  if (code == kCommandPrevious || code == kCommandNext) {
    if (levels_.size() >= 2) StepLevel(code == kCommandPrevious ? -1 : 1);
    return 0;
  }
  return Dialog::HandleEvent(index, code);
}

// Teaches on every way out, not just "OK", so a partly completed choice still teaches what is
// checked. The current level is stored first and the teaching is done before the base class closes
// the dialog.
int32_t SpellLearnDialog::Close() {
  StoreCurrentChecks();
  if (Character* player = GetPlayer()) {
    for (const std::vector<Spell*>& spells : levelCheckedSpells_) {
      for (const Spell* row : spells) {
        // The spell is taught by its name, found as a saved game finds it
        // again. The same level twice in the choice offers the same spells
        // twice: a spell is taught once.
        Spell* spell = row != nullptr ? FindSpellForCharacter(*player, row->GetName()) : nullptr;
        if (spell != nullptr && !player->KnowsSpell(spell)) player->AddKnownSpell(spell);
      }
    }
  }
  return Dialog::Close();
}

void RunSpellLearnDialog(const std::vector<SpellChoice>& choices) {
  if (choices.empty() || GetPlayer() == nullptr) return;
  // The dialog keeps references to both vectors, so they have to live until the modal run is over.
  std::vector<uint32_t> levels;
  std::vector<uint32_t> counts;
  for (const SpellChoice& choice : choices) {
    // A negative level survives the round trip: -1 becomes 4294967295 here and SpellsOfLevel casts
    // it back to -1.
    levels.push_back(static_cast<uint32_t>(choice.level));
    counts.push_back(static_cast<uint32_t>(choice.count));
  }
  RunModalDialog(new SpellLearnDialog(levels, counts));
}
