/*
 * Shows what the global player carries and wears, and lets items be used, dropped or taken off.
 * Selecting in the list updates the description and the Use and Drop buttons; those buttons and
 * list activation share ActOnSelectedItem, while slot buttons go to TakeOff. An action may change
 * the player or the game under the dialog, so a snapshot is taken before it and compared after it.
 * If they differ, the dialog closes without reading anything more; otherwise slots, figures and
 * list are built again from the player.
 */
#include "presentation/screens/inventory_dialog.h"

#include <array>
#include <string>

#include "core/app/game_state.h"
#include "core/records/item.h"
#include "core/rules/character.h"
#include "core/rules/retired_item.h"
#include "core/rules/spell_queue.h"
#include "core/script/game_queries.h"
#include "core/script/global_variables.h"
#include "presentation/dialogs/framed_button.h"
#include "presentation/dialogs/list_box.h"
#include "presentation/dialogs/simple_controls.h"
#include "presentation/screens/item_list.h"

namespace {
constexpr int32_t kInventoryLayout = 3;
constexpr int32_t kGoldLabel = 0;
constexpr int32_t kItemList = 1;
constexpr int32_t kCloseButton = 2;
constexpr int32_t kDropButton = 3;
constexpr int32_t kUseButton = 4;
constexpr int32_t kStaminaLabel = 11;
constexpr int32_t kMagicLabel = 12;
constexpr int32_t kArmourLabel = 13;
constexpr int32_t kMaxStaminaLabel = 14;
constexpr int32_t kMaxMagicLabel = 15;
constexpr int32_t kDescriptionLabel = 17;
constexpr int32_t kCommandUse = 13;
constexpr int32_t kCommandDrop = 14;
constexpr int32_t kCommandSlot = 15;

// The slot buttons in the order the slots are shown (1, 2, 3, 4, 5, 6, 9),
// each with its slot and its picture control.
struct SlotView {
  int32_t button;
  int32_t slot;
  int32_t picture;
};
// Button numbers do not follow slot numbers: control 9 is slot 4 and control 8 is slot 6. Code
// that has a control index must go through this table.
constexpr std::array<SlotView, 7> kSlotViews = {{
    {5, 1, 18}, {6, 2, 19}, {7, 3, 20}, {9, 4, 22}, {10, 5, 23}, {8, 6, 21}, {16, 9, 24},
}};

std::vector<int32_t> InventoryKinds() {
  std::vector<int32_t> kinds = {kControlLabel,        kControlList,         kControlFramedButton, kControlFramedButton,
                                kControlFramedButton, kControlTextButton,   kControlTextButton,   kControlTextButton,
                                kControlTextButton,   kControlTextButton,   kControlTextButton,   kControlLabel,
                                kControlLabel,        kControlLabel,        kControlLabel,        kControlLabel,
                                kControlTextButton,   kControlLabel};
  // The list above covers indexes 0 to 17; the rest, 18 to 24, become the seven slot pictures
  // named in kSlotViews.
  kinds.resize(25, kControlPicture);
  return kinds;
}

void SetLabel(Dialog& dialog, int32_t index, const std::string& text) {
  if (auto* label = dynamic_cast<TextLabel*>(dialog.GetControl(index))) label->SetText(text);
}

void EnableButton(Dialog& dialog, int32_t index, bool enabled) {
  if (auto* button = dynamic_cast<ClickableControl*>(dialog.GetControl(index))) button->SetEnabled(enabled);
}

// A missing control counts as disabled, so activating a list entry then does not use the item.
bool IsButtonEnabled(const Dialog& dialog, int32_t index) {
  const auto* button = dynamic_cast<const ClickableControl*>(dialog.GetControl(index));
  return button != nullptr && button->IsEnabled();
}
}  // namespace

// Control 9 gives 4, control 16 gives 9, and a control that is no slot button, such as the list,
// gives -1.
int32_t InventoryDialog::SlotOfControl(int32_t index) {
  for (const SlotView& view : kSlotViews) {
    if (view.button == index) return view.slot;
  }
  return -1;
}

InventoryDialog::InventoryDialog() : Dialog(kInventoryLayout, InventoryKinds(), DialogPicturePool::kCurrent) {
  if (auto* use = dynamic_cast<FramedButton*>(GetControl(kUseButton))) {
    use->SetCommand(kCommandUse);
    use->SetTitle("Use");
    // Use and Drop start disabled; the list click at the end of the constructor enables them if
    // the selected item allows it.
    use->SetEnabled(false);
  }
  if (auto* drop = dynamic_cast<FramedButton*>(GetControl(kDropButton))) {
    drop->SetCommand(kCommandDrop);
    drop->SetTitle("Drop");
    drop->SetEnabled(false);
  }
  if (auto* close = dynamic_cast<FramedButton*>(GetControl(kCloseButton))) close->SetTitle("Close");
  for (const SlotView& view : kSlotViews) {
    if (auto* button = dynamic_cast<TextButton*>(GetControl(view.button))) button->SetCommand(kCommandSlot);
  }
  RefreshEquipmentSlots();
  RefreshStatLabels();
  RefreshItemList();
  // Each control forms its own focus group, in this order: the list, the slot buttons by control
  // index, then Use, Drop and Close.
  for (const int32_t index : {kItemList, 5, 6, 7, 8, 9, 10, 16, kUseButton, kDropButton, kCloseButton}) {
    BeginFocusGroup();
    AddToFocusGroup(index);
  }
  FocusFirstControl();
  // Acts as a click on the list, so that the buttons and the description fit the first selection.
  OnListClick(kItemList);
}

void InventoryDialog::RefreshItemList() {
  auto* list = dynamic_cast<ListBox*>(GetControl(kItemList));
  if (list == nullptr) return;
  // The list is built again from nothing, which loses the selection; ActOnSelectedItem saves and
  // restores it around this.
  list->Clear();
  if (const Character* player = GetPlayer()) AddCarriedItems(*list, *player);
}

void InventoryDialog::RefreshEquipmentSlots() {
  const Character* player = GetPlayer();
  for (const SlotView& view : kSlotViews) {
    const Item* worn = player != nullptr ? player->GetWorn(view.slot) : nullptr;
    auto* button = dynamic_cast<TextButton*>(GetControl(view.button));
    auto* picture = dynamic_cast<PictureControl*>(GetControl(view.picture));
    if (worn != nullptr) {
      if (button != nullptr) button->SetText(worn->GetName());
      if (picture != nullptr) {
        // The cast is there because the control takes a non-const pointer; the picture is lent and
        // stays with its owner.
        picture->SetPicture(const_cast<PixelBuffer*>(ItemListPicture(*worn)), PictureOwnership::kBorrowed);
      }
    } else {
      if (button != nullptr) {
        button->SetText("-");
        button->SetEnabled(false);
      }
      // An emptied slot gives up the borrowed picture, or it would go on showing the item that was
      // there.
      if (picture != nullptr) picture->SetPicture(nullptr, PictureOwnership::kBorrowed);
    }
  }
}

void InventoryDialog::RefreshStatLabels() {
  const Character* player = GetPlayer();
  // Without a player the labels keep their last figures.
  if (player == nullptr) return;
  SetLabel(*this, kGoldLabel, std::to_string(player->gold));
  SetLabel(*this, kStaminaLabel, std::to_string(player->stamina));
  SetLabel(*this, kMaxStaminaLabel, std::to_string(player->maxStamina));
  SetLabel(*this, kMagicLabel, std::to_string(player->magic));
  SetLabel(*this, kMaxMagicLabel, std::to_string(player->maxMagic));
  SetLabel(*this, kArmourLabel, std::to_string(player->naturalProtection));
}

// The list is asked for its text, not for an item, so the text is looked up among the things
// carried. Null when there is no player, no selection or no item of that text.
Item* InventoryDialog::SelectedItem() const {
  const auto* list = dynamic_cast<const ListBox*>(GetControl(kItemList));
  const Character* player = GetPlayer();
  if (list == nullptr || player == nullptr) return nullptr;
  const std::string text = list->GetSelectedText();
  return text.empty() ? nullptr : player->FindCarriedItem(text, true);
}

void InventoryDialog::UpdateForSelection() {
  const Item* item = SelectedItem();
  const Character* player = GetPlayer();
  // With nothing selected both buttons go off, while the description stays as it was.
  if (item == nullptr || player == nullptr) {
    EnableButton(*this, kUseButton, false);
    EnableButton(*this, kDropButton, false);
    return;
  }
  EnableButton(*this, kUseButton, IsItemUsable(*item, *player));
  EnableButton(*this, kDropButton, IsItemDroppable(*item));
  SetLabel(*this, kDescriptionLabel, item->description);
}

// Unlike UpdateForSelection this leaves the buttons alone; it serves focus changes, where the
// selection itself has not moved.
void InventoryDialog::ShowSelectedDescription() {
  if (const Item* item = SelectedItem()) SetLabel(*this, kDescriptionLabel, item->description);
}

void InventoryDialog::Step() {
  // An inventory whose layout did not load takes no input at all.
  if (IsRunning()) Dialog::Step();
}

int32_t InventoryDialog::OnListClick(int32_t index) {
  UpdateForSelection();
  return Dialog::OnListClick(index);
}

int32_t InventoryDialog::OnListSelectionMoved(int32_t index) {
  UpdateForSelection();
  return Dialog::OnListSelectionMoved(index);
}

int32_t InventoryDialog::OnListActivate(int32_t index) {
  // Activating an entry works as the Use button and obeys its enabled state; otherwise the base
  // class decides.
  if (IsButtonEnabled(*this, kUseButton)) return UseOrEquip();
  return Dialog::OnListActivate(index);
}

// Notes the player, the game state, whether a game runs and the rules' place, just before an
// action that could change them.
InventoryDialog::Before InventoryDialog::NoteBefore() const {
  return Before{GetPlayer(), gGameState, IsGameInProgress(), NoteRulePlace()};
}

bool InventoryDialog::MayGoOn(const Before& before) const {
  // The noted pointer is followed only after it has proved to be the current player, so a player
  // that was replaced is not touched. The order of these tests matters.
  return before.player != nullptr && GetPlayer() == before.player && !before.player->IsRetired() &&
         gGameState == before.gameState && IsGameInProgress() == before.inGame && IsSameRulePlace(before.place);
}

// Used when MayGoOn fails: no label, slot or list is refreshed, since they would be read from a
// game that has moved on.
int32_t InventoryDialog::CloseUntouched() { return Close(); }

int32_t InventoryDialog::HandleQueuedSpells() {
  // Gives 0 when nothing waits, and also after casting, so the inventory stays open in both cases.
  if (!HasQueuedSpells()) return 0;
  // On a map the spells wait for the player to pick a target there.
  if (QueryCurrentMap() != nullptr) return Close();
  // Away from a map there is no target to pick, so the spells are cast at once with none.
  CastQueuedSpells(nullptr);
  return 0;
}

// The common course of using and dropping: check, act, compare with the snapshot, refresh, cast
// what the act queued, compare again. The two steps that differ come in as plain function
// pointers, so the lambdas given here cannot capture anything.
int32_t InventoryDialog::ActOnSelectedItem(bool (*allowed)(const Item&, const Character&),
                                           void (*act)(Character&, Item&), Description description) {
  auto* list = dynamic_cast<ListBox*>(GetControl(kItemList));
  if (list == nullptr || list->GetSelectedText().empty()) return 0;
  // Saved before the refresh empties the list, and restored at the end even when the item was not
  // allowed.
  list->SaveSelection();
  Item* item = SelectedItem();
  Character* player = GetPlayer();
  int32_t result = 0;
  // Asked again at the moment of the act, so it does not rest on how the buttons were last set.
  if (item != nullptr && player != nullptr && allowed(*item, *player)) {
    const Before before = NoteBefore();
    act(*player, *item);
    // From here on neither item nor player is used again; the act may have done away with either.
    if (!MayGoOn(before)) return CloseUntouched();
    RefreshEquipmentSlots();
    RefreshStatLabels();
    // Cleared before the list is clicked again: a newly selected item then writes its own
    // description, and the blank stays only when nothing is selected.
    if (description == Description::kCleared) SetLabel(*this, kDescriptionLabel, "");
    RefreshItemList();
    OnListClick(kItemList);
    result = HandleQueuedSpells();
    // Casting the queued spells can change the game as the act can, so the same snapshot is
    // compared a second time.
    if (!MayGoOn(before)) return CloseUntouched();
  }
  list->RestoreSelection();
  // The restored selection may be another one than the refresh left, so buttons and description
  // are set once more.
  OnListClick(kItemList);
  return result;
}

int32_t InventoryDialog::UseOrEquip() {
  // The description is kept, since the used item may still be carried and selected.
  return ActOnSelectedItem([](const Item& item, const Character& player) { return IsItemUsable(item, player); },
                           [](Character& player, Item& item) { player.UseItem(&item); }, Description::kKept);
}

int32_t InventoryDialog::Drop() {
  return ActOnSelectedItem(
      [](const Item& item, const Character&) { return IsItemDroppable(item); },
      // The dropped item leaves every inventory; its own event may still hold it.
      [](Character& player, Item& item) { RetireItem(player.DropItem(&item, false)); }, Description::kCleared);
}

int32_t InventoryDialog::TakeOff(int32_t index) {
  Character* player = GetPlayer();
  const int32_t slot = SlotOfControl(index);
  // A control that is no slot button changes nothing and only clears the clicks.
  if (player == nullptr || slot < 0) return kResultClearClicks;
  const Before before = NoteBefore();
  player->Unequip(player->GetWorn(slot));
  // Taking an item off is checked like using one: if the player or the game changed, nothing more
  // is read.
  if (!MayGoOn(before)) return CloseUntouched();
  RefreshStatLabels();
  RefreshEquipmentSlots();
  RefreshItemList();
  return kResultClearClicks;
}

int32_t InventoryDialog::HandleEvent(int32_t index, int32_t code) {
  switch (code) {
    // The flag is added to whatever the action returns, so the result of a close is passed on with
    // it.
    case kCommandUse: return UseOrEquip() | kResultClearClicks;
    case kCommandDrop: return Drop() | kResultClearClicks;
    case kCommandSlot: return TakeOff(index);
    default: return Dialog::HandleEvent(index, code);
  }
}

int32_t InventoryDialog::FocusChanged(int32_t index, bool gained) {
  const int32_t slot = SlotOfControl(index);
  // Focus on the list shows the selected item, focus on a slot shows what is worn there, and
  // leaving a slot brings the selected item's text back. On control 9, for example, the text is
  // that of the item in slot 4.
  if (index == kItemList && gained) {
    ShowSelectedDescription();
  } else if (slot >= 0 && gained) {
    const Character* player = GetPlayer();
    // An empty slot leaves the description as it is.
    if (const Item* worn = player != nullptr ? player->GetWorn(slot) : nullptr) {
      SetLabel(*this, kDescriptionLabel, worn->description);
    }
  } else if (slot >= 0) {
    ShowSelectedDescription();
  }
  return Dialog::FocusChanged(index, gained);
}

void RunInventory() {
  // Without a player there is nothing to show, so no dialog is made.
  if (GetPlayer() == nullptr) return;
  RunModalDialog(new InventoryDialog());
}
