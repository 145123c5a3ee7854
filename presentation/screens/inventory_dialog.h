#pragma once
// The player's possessions: the carried items that are not worn, the seven
// shown equipment slots with the worn items' names and pictures, gold,
// stamina, magic and armour, and the description of the item in question.
// From it the player uses or puts on an item, drops one, or takes one off.
//
// Every action runs the item's own events, which may end the game, replace
// the player or move the party: the screen then closes at once, touching
// nothing more.
#include <cstdint>

#include "core/rules/rules_place.h"
#include "presentation/dialogs/dialog.h"

class Character;
class Item;

class InventoryDialog : public Dialog {
 public:
  InventoryDialog();

  void Step() override;
  int32_t HandleEvent(int32_t index, int32_t code) override;
  int32_t OnListClick(int32_t index) override;
  int32_t OnListSelectionMoved(int32_t index) override;
  int32_t OnListActivate(int32_t index) override;
  int32_t FocusChanged(int32_t index, bool gained) override;

  void RefreshItemList();
  void RefreshEquipmentSlots();
  void RefreshStatLabels();
  // Each gives 0 or the result of closing.
  int32_t UseOrEquip();
  int32_t Drop();

  // The equipment slot a slot button shows; -1 for any other control.
  static int32_t SlotOfControl(int32_t index);

 private:
  // What an action notes before the item's events run.
  struct Before {
    Character* player = nullptr;
    uint32_t gameState = 0;
    bool inGame = false;
    RulePlace place;
  };
  Before NoteBefore() const;
  // The player is still the same, alive and in the same game and place.
  bool MayGoOn(const Before& before) const;
  // The carried item that the list's selection names (worn ones skipped).
  Item* SelectedItem() const;
  void UpdateForSelection();
  void ShowSelectedDescription();
  // Closes because the world changed under the screen.
  int32_t CloseUntouched();
  // After an action: queued spells close the screen on a map, else go at once.
  int32_t HandleQueuedSpells();
  // Whether an action on an item also empties the description label.
  enum class Description { kKept, kCleared };
  // Runs act on the selected carried item when allowed holds for it and the
  // player, then (the world unchanged under the screen) refreshes the screen
  // and handles the spells it queued; the list keeps its selection. 0 or the
  // result of closing.
  int32_t ActOnSelectedItem(bool (*allowed)(const Item&, const Character&), void (*act)(Character&, Item&),
                            Description description);
  int32_t TakeOff(int32_t index);
};

// Runs the inventory modally when a player exists.
void RunInventory();
