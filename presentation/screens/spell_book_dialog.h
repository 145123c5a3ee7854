#pragma once
// The spell book: the player's known spells one level at a time, with the
// chosen spell's description and cost and the player's magic points. Picking
// a spell queues it, makes it the player's prepared spell and closes the
// book; the game then casts it.
#include <cstdint>
#include <vector>

#include "presentation/dialogs/dialog.h"

class Spell;

class SpellBookDialog : public Dialog {
 public:
  SpellBookDialog();

  void Step() override;
  int32_t HandleEvent(int32_t index, int32_t code) override;
  int32_t OnListClick(int32_t index) override;
  int32_t OnListSelectionMoved(int32_t index) override;
  int32_t OnListActivate(int32_t index) override;

  // Lists the known spells of the level shown.
  void FillSpellList();

  const std::vector<int32_t>& GetLevels() const { return levels_; }
  uint32_t GetLevelIndex() const { return levelIndex_; }

 private:
  // Whether "Cast" needs the cost covered too (a click) or only the condition
  // (a key move).
  enum class CostTest : uint8_t { kCompared, kIgnored };
  // The known spell of the selected row, or null. The row's own record: a
  // search by its name could find a plugin's spell of that name instead.
  Spell* SelectedSpell() const;
  void ShowSelected(CostTest test);
  void QueueAndPrepare(Spell* spell);
  void StepLevel(int32_t direction);

  uint32_t levelIndex_ = 0;
  std::vector<int32_t> levels_;
  // The rows of the level shown: row i is the spell listed as item i.
  std::vector<Spell*> shownSpells_;
};

// The book is castable from: the cost is within the player's magic and the
// spell's condition holds.
bool IsSpellCastable(const Spell& spell);
// Runs the book modally for the player, then casts at once what it queued
// when no map is current (there is no target to wait for). Nothing without a
// player.
void RunSpellBook();
