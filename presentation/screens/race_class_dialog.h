#pragma once
// The race or class choice of a new game: the offered races (or classes) of
// the registry, the description of the entry in question, and "OK". Moving
// the selection with the keys, activating a row and closing give the entry
// to the player at once; a click only shows its description.
#include <cstdint>

#include "presentation/dialogs/dialog.h"

class ScenarioRecord;

enum class ChoiceKind : uint8_t { kRaces, kClasses };

class RaceClassDialog : public Dialog {
 public:
  explicit RaceClassDialog(ChoiceKind kind);

  void Step() override;
  int32_t Close() override;
  int32_t OnListClick(int32_t index) override;
  int32_t OnListSelectionMoved(int32_t index) override;
  int32_t OnListActivate(int32_t index) override;

  ChoiceKind GetKind() const { return kind_; }

 private:
  // The registered race or class the selection names, or null.
  const ScenarioRecord* SelectedEntry() const;
  // Shows the entry's description; false without a selection.
  bool ShowSelected();
  // Gives the selected entry to the player.
  void AssignSelected();

  ChoiceKind kind_;
};

// Whether the registry offers the record in a new game: a plugin's record
// when plugin records of its kind are offered, the scenario's own when the
// scenario asks for that choice.
bool IsChoiceOffered(const ScenarioRecord& record, ChoiceKind kind);
