#pragma once
// The spell-learning choice: one spell level at a time, a check list of the
// spells of the player's class at that level that the player does not know
// yet, limited to the level's count; "OK" once every level has exactly its
// count checked. Closing (by "OK" or any other way) teaches every checked
// spell that the player does not know yet. Each row stands for the class's
// own spell record: a plugin's spell of the same name, which hides that
// record from a search by name, is neither described nor taught in its place.
#include <cstdint>
#include <string>
#include <vector>

#include "core/rules/rules_hooks.h"
#include "presentation/dialogs/dialog.h"

class CharacterClass;
class Spell;

class SpellLearnDialog : public Dialog {
 public:
  // Both lists are the caller's and must outlive the dialog; the counts are
  // lowered to what each level offers.
  SpellLearnDialog(const std::vector<uint32_t>& levels, std::vector<uint32_t>& counts);

  int32_t Close() override;
  void Step() override;
  int32_t HandleEvent(int32_t index, int32_t code) override;
  int32_t OnCheckListClick(int32_t index) override;
  int32_t OnCheckListHighlightMoved(int32_t index) override;
  int32_t OnCheckListToggle(int32_t index, bool checked) override;

  // Lowers each level's count to the number of spells it offers.
  void ClampCounts();
  // Shows the current level: its spells, its earlier checks, its limit.
  void FillLevel();

  uint32_t GetLevelIndex() const { return levelIndex_; }
  const std::vector<std::vector<std::string>>& GetLevelChecks() const { return levelChecks_; }

 private:
  // The spells the level offers, in the class's order (none without a class
  // or a player): neither a known spell nor one whose name the player
  // already knows, as a spell found again by name (a saved game, "Sp") may
  // be a plugin's record of that name.
  std::vector<Spell*> SpellsOfLevel(uint32_t level) const;
  // The spell of the highlighted row of the level shown, or null.
  const Spell* HighlightedSpell() const;
  // The level's count lowered to the items listed.
  int32_t CurrentLimit() const;
  // Shows the highlighted spell's description; true when one was found.
  bool ShowHighlightedDescription();
  void StoreCurrentChecks();
  void UpdateOkButton();
  void ShowRemaining();
  void StepLevel(int32_t direction);

  uint32_t levelIndex_ = 0;
  const std::vector<uint32_t>& levels_;
  std::vector<uint32_t>& counts_;
  std::vector<std::vector<std::string>> levelChecks_;
  // Per level, the spells of its checked rows, parallel to levelChecks_.
  std::vector<std::vector<Spell*>> levelCheckedSpells_;
  // The rows of the level shown: row i is the spell shown as item i.
  std::vector<Spell*> shownSpells_;
  const CharacterClass* playerClass_ = nullptr;
};

// The rules' spell-learning chooser: runs the dialog over the choices.
void RunSpellLearnDialog(const std::vector<SpellChoice>& choices);
