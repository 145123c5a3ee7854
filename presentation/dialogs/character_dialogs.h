#pragma once
// The small dialogs that read or change the player character: the notes of
// its journal, the list of its journal texts with a Remove button, the
// level-up notice and the entry of its name. Without a player each shows
// nothing of one (and the name dialog names nobody).
#include <cstdint>

#include "presentation/dialogs/dialog.h"

class Character;

// Layout 0: the note titles (list 0), the chosen note's text (label 1) and
// "OK" (button 2). The first note shows at once.
class NotesDialog : public Dialog {
 public:
  NotesDialog();
  int32_t OnListClick(int32_t index) override;
  int32_t OnListSelectionMoved(int32_t index) override;

 private:
  void ShowSelectedNote();
};

// Layout 4: the name (field 0, at most 30 characters, starting from the
// default player name) and "OK" (button 1). It cannot be closed without a
// name; closing gives the player the name.
class NameEntryDialog : public Dialog {
 public:
  NameEntryDialog();
  int32_t Close() override;
  void Step() override;
};

// Layout 14: the player's new level (label 0) and the experience the next
// level needs (label 1). Return or a click closes it; for 2 s the mouse
// buttons reach no control.
class LevelUpDialog : public Dialog {
 public:
  LevelUpDialog();
};

// Layout 2: the player's journal texts one page each, newest first (list 0),
// "OK" (button 1), "Remove" (button 2) and the page as "a/b" (label 3).
// Return on the pages closes it, as OK does.
class EntryListDialog : public Dialog {
 public:
  EntryListDialog();
  int32_t HandleEvent(int32_t index, int32_t code) override;
  int32_t OnListActivate(int32_t index) override;
  void Fill();
  void UpdatePositionLabel();
};

// Runs the level-up notice modally (the rules call it after each level).
void ShowLevelUpNotice(Character& character);
// Lets the rules show the level-up notice (start-up), and stops them
// (shutdown).
void InstallLevelUpNotice();
void RemoveLevelUpNotice();
