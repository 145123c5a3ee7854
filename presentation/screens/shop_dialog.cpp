/*
 * Runs the trade between the player and a shop on one list that two tabs share, with mode_ telling
 * which side it shows. A change of tab refills the list, and a change of selection updates the
 * description, the price and whether the trade button is enabled. Both prices start from the same
 * buying cost, made from the item's price and the shop's factor. Buy and Sell test the selection
 * again before trading. Where an event runs or an item is dropped, they note the player, game and
 * place first and close if any of these changed.
 */
#include "presentation/screens/shop_dialog.h"

#include <string>

#include "core/app/game_state.h"
#include "core/app/main_loop.h"
#include "core/data/data_files.h"
#include "core/data/scenario_paths.h"
#include "core/locations/shop_location.h"
#include "core/records/item.h"
#include "core/records/record_lists.h"
#include "core/rules/character.h"
#include "core/rules/retired_item.h"
#include "core/rules/rules_place.h"
#include "core/script/event.h"
#include "core/script/global_variables.h"
#include "presentation/dialogs/framed_button.h"
#include "presentation/dialogs/list_box.h"
#include "presentation/dialogs/simple_controls.h"
#include "presentation/graphics/picture_loading.h"
#include "presentation/media/sound_effect.h"
#include "presentation/screens/item_list.h"
#include "presentation/screens/shop_prices.h"

namespace {
constexpr int32_t kShopLayout = 9;
// Control indices in the layout; the tab buttons, 3 and 4, are the class's kShopTab and
// kPlayerTab, which double as the values of mode_.
constexpr int32_t kShopPicture = 0;
constexpr int32_t kPriceLabel = 1;
constexpr int32_t kGoldLabel = 2;
constexpr int32_t kItemList = 5;
constexpr int32_t kLeaveButton = 6;
constexpr int32_t kTradeButton = 7;
constexpr int32_t kNameLabel = 8;
constexpr int32_t kDescriptionLabel = 9;
constexpr int32_t kCommandTab = 13;
constexpr int32_t kCommandTrade = 14;
constexpr int32_t kTradeCue = 8;

// A control that is missing or of another type is passed over, so callers need not check that the
// layout loaded. The helpers below do the same.
void SetLabel(Dialog& dialog, int32_t index, const std::string& text) {
  if (auto* label = dynamic_cast<TextLabel*>(dialog.GetControl(index))) label->SetText(text);
}

void SetTitle(Dialog& dialog, int32_t index, const std::string& title) {
  if (auto* button = dynamic_cast<FramedButton*>(dialog.GetControl(index))) button->SetTitle(title);
}

void EnableButton(Dialog& dialog, int32_t index, bool enabled) {
  if (auto* button = dynamic_cast<ClickableControl*>(dialog.GetControl(index))) button->SetEnabled(enabled);
}

bool IsButtonEnabled(const Dialog& dialog, int32_t index) {
  const auto* button = dynamic_cast<const ClickableControl*>(dialog.GetControl(index));
  return button != nullptr && button->IsEnabled();
}

// What a trade notes before it runs an event or drops an item.
struct TradePlace {
  Character* player;
  uint32_t gameState;
  bool inGame;
  RulePlace place;
};

TradePlace NoteTradePlace() { return TradePlace{GetPlayer(), gGameState, IsGameInProgress(), NoteRulePlace()}; }

// The order of the tests matters: the noted player is asked whether it is retired only once it is
// known to be the current player, so a pointer to a replaced one is never followed.
bool MayTradeOn(const TradePlace& before) {
  return before.player != nullptr && GetPlayer() == before.player && !before.player->IsRetired() &&
         gGameState == before.gameState && IsGameInProgress() == before.inGame && IsSameRulePlace(before.place);
}
}  // namespace

ShopDialog::ShopDialog(const ShopLocation& shop)
    : Dialog(kShopLayout,
             {kControlPicture, kControlLabel, kControlLabel, kControlFramedButton, kControlFramedButton, kControlList,
              kControlFramedButton, kControlFramedButton, kControlLabel, kControlLabel},
             DialogPicturePool::kCurrent),
      shop_(shop) {
  const Character* player = GetPlayer();
  SetLabel(*this, kGoldLabel, std::to_string(player != nullptr ? player->gold : 0));
  SetLabel(*this, kPriceLabel, "-");
  SetTitle(*this, kLeaveButton, "Leave");
  if (auto* trade = dynamic_cast<FramedButton*>(GetControl(kTradeButton))) {
    trade->SetTitle("Buy");
    trade->SetCommand(kCommandTrade);
    // Stays off until UpdateForSelection finds a tradable item.
    trade->SetEnabled(false);
  }
  for (const auto& [index, title] : {std::pair{kShopTab, "Shop"}, std::pair{kPlayerTab, "Player"}}) {
    if (auto* tab = dynamic_cast<FramedButton*>(GetControl(index))) {
      tab->SetTitle(title);
      tab->SetCommand(kCommandTab);
    }
  }
  if (auto* picture = dynamic_cast<PictureControl*>(GetControl(kShopPicture))) {
    // The load flags are global, so the transparency scan is switched off for this load and on
    // again after it. The control then owns the loaded picture.
    const uint32_t flags = gPictureLoadFlags;
    gPictureLoadFlags &= ~kPictureLoadScanTransparency;
    PixelBuffer* loaded = LoadDataPicture(GetLocationPicturePath(shop_.GetName()));
    gPictureLoadFlags = flags | kPictureLoadScanTransparency;
    picture->SetPicture(loaded, PictureOwnership::kOwned);
  }
  FillShopItems();
  for (const int32_t index : {kItemList, kShopTab, kPlayerTab, kTradeButton, kLeaveButton}) {
    BeginFocusGroup();
    AddToFocusGroup(index);
  }
  FocusFirstControl();
  // Must come before OnListClick, which works out the first price from the factor. Filling the
  // list does not need it, as the rows carry no prices.
  SetPriceFactor();
  OnListClick(kItemList);
}

void ShopDialog::SetPriceFactor() { priceFactor_ = ShopPriceFactor(shop_.GetPriceLevel()); }

void ShopDialog::FillShopItems() {
  SetTitle(*this, kTradeButton, "Buy");
  SetLabel(*this, kNameLabel, shop_.GetName());
  // The mode is set before the list is looked up, so it matches the title and caption even when
  // there is no list.
  mode_ = kShopTab;
  auto* list = dynamic_cast<ListBox*>(GetControl(kItemList));
  if (list == nullptr) return;
  list->Clear();
  const Character* player = GetPlayer();
  for (const std::string& name : shop_.GetStockNames()) {
    // A stock name that names no item is not offered.
    const Item* item = FindItemByName(name);
    if (item == nullptr) continue;
    // The mark only informs: an item the player cannot use may still be bought. Without a player
    // every row is marked.
    const bool usable = player != nullptr && IsItemUsable(*item, *player);
    list->AddItem(ItemListPicture(*item), name, !usable, ListMerge::kSeparate);
  }
  SortItemList(*list);
}

void ShopDialog::FillPlayerItems() {
  SetTitle(*this, kTradeButton, "Sell");
  mode_ = kPlayerTab;
  auto* list = dynamic_cast<ListBox*>(GetControl(kItemList));
  if (list == nullptr) return;
  list->Clear();
  const Character* player = GetPlayer();
  if (player != nullptr) AddCarriedItems(*list, *player);
  // The caption says whose things the tab shows and how many are carried
  // (worn things are not for sale and not counted).
  size_t carried = 0;
  if (player != nullptr) {
    for (const auto& item : player->GetInventory()) {
      // Counts things, not rows: three potions of one name are merged into one row but count as 3.
      // The test for worn things matches the one in AddCarriedItems.
      if (item != nullptr && player->GetWorn(item->itemType) != item.get()) ++carried;
    }
  }
  SetLabel(*this, kNameLabel, "You carry " + std::to_string(carried) + (carried == 1 ? " thing" : " things"));
}

const Item* ShopDialog::SelectedDefinition() const {
  const auto* list = dynamic_cast<const ListBox*>(GetControl(kItemList));
  if (list == nullptr) return nullptr;
  const std::string text = list->GetSelectedText();
  if (text.empty()) return nullptr;
  if (mode_ == kPlayerTab) {
    // The player's tab sells what is carried: a name carried no more is no
    // selection.
    const Character* player = GetPlayer();
    if (player == nullptr || player->FindCarriedItem(text, true) == nullptr) return nullptr;
  }
  return FindItemByName(text);
}

void ShopDialog::ClearSelectionView() {
  SetLabel(*this, kDescriptionLabel, "");
  EnableButton(*this, kTradeButton, false);
  SetLabel(*this, kPriceLabel, "-");
}

void ShopDialog::UpdateForSelection() {
  const Item* item = SelectedDefinition();
  if (item == nullptr) {
    ClearSelectionView();
    return;
  }
  SetLabel(*this, kDescriptionLabel, item->description);
  // An item that cannot be traded keeps its description on show but has no price and no working
  // button.
  if (!IsItemTradable(*item)) {
    EnableButton(*this, kTradeButton, false);
    SetLabel(*this, kPriceLabel, "-");
    return;
  }
  EnableButton(*this, kTradeButton, true);
  const double cost = ShopBuyingCost(item->price, priceFactor_);
  // On the player's tab the offer is derived from the buying cost too, so the shop's factor
  // affects both directions.
  const int32_t shown = mode_ == kShopTab ? ShownShopPrice(cost) : ShopSellingPrice(cost);
  SetLabel(*this, kPriceLabel, std::to_string(shown));
}

void ShopDialog::Step() {
  // A shop whose layout did not load takes no input at all.
  if (IsRunning()) Dialog::Step();
}

int32_t ShopDialog::OnListClick(int32_t index) {
  UpdateForSelection();
  return Dialog::OnListClick(index);
}

int32_t ShopDialog::OnListSelectionMoved(int32_t index) {
  UpdateForSelection();
  return Dialog::OnListSelectionMoved(index);
}

int32_t ShopDialog::OnListActivate(int32_t index) {
  int32_t result = 0;
  // Activating a row trades just as the button does, and only while the button is enabled. A
  // nonzero result means the dialog has closed, so the base class is not called after it.
  if (IsButtonEnabled(*this, kTradeButton)) result = mode_ == kShopTab ? Buy() : Sell();
  if (result != 0) return result;
  return Dialog::OnListActivate(index);
}

int32_t ShopDialog::Buy() {
  // The selection, the definition and its price are tested anew: a held
  // Return may reach here whatever the button showed.
  const Item* item = mode_ == kShopTab ? SelectedDefinition() : nullptr;
  Character* player = GetPlayer();
  if (item == nullptr || player == nullptr || !IsItemTradable(*item)) return 0;
  const double cost = ShopBuyingCost(item->price, priceFactor_);
  int32_t result = 0;
  // The price is tested against the gold before anything changes, so a purchase that cannot be
  // paid leaves gold and inventory alone and runs the shop's event instead.
  if (GoldCovers(player->gold, cost)) {
    PlaySoundCue(kTradeCue);
    player->gold = static_cast<int32_t>(GoldAfterPurchase(player->gold, cost));
    player->AddItemCopy(item);
    SetLabel(*this, kGoldLabel, std::to_string(player->gold));
  } else {
    // Noted before the event runs, since the event may replace the player or move the party. After
    // a failed check the player pointer must not be used, hence the immediate close.
    const TradePlace before = NoteTradePlace();
    RunEventCopy(shop_.GetCannotPayEvent());
    if (!MayTradeOn(before)) return Close();
    // The event may have changed the gold, so the label is written again although nothing was
    // bought.
    SetLabel(*this, kGoldLabel, std::to_string(player->gold));
  }
  needsRedraw_ = true;
  ClearMainScene();
  return result;
}

int32_t ShopDialog::Sell() {
  auto* list = dynamic_cast<ListBox*>(GetControl(kItemList));
  Character* player = GetPlayer();
  if (list == nullptr || player == nullptr || mode_ != kPlayerTab) return 0;
  const std::string text = list->GetSelectedText();
  if (text.empty()) return 0;
  // Unlike Buy, this works on the carried item itself, because that very item has to leave the
  // inventory.
  Item* item = player->FindCarriedItem(text, true);
  if (item == nullptr || !IsItemTradable(*item)) return 0;
  // Worked out while the item is still carried; after it is dropped and retired, its price must
  // not be read.
  const int32_t sale = ShopSellingPrice(ShopBuyingCost(item->price, priceFactor_));
  const TradePlace before = NoteTradePlace();
  player->gold = GoldAfterSale(player->gold, sale);
  // The sold item leaves every inventory; nothing may hold it any more.
  RetireItem(player->DropItem(item, true));
  // Dropping may have changed the world, so the player and the controls are touched again only
  // after this check.
  if (!MayTradeOn(before)) return Close();
  PlaySoundCue(kTradeCue);
  SetLabel(*this, kGoldLabel, std::to_string(player->gold));
  // Refilling clears the list, so the selection is saved before and restored after it. OnListClick
  // then brings the description, price and button in line with the row now selected.
  list->SaveSelection();
  FillPlayerItems();
  list->RestoreSelection();
  OnListClick(kItemList);
  return 0;
}

int32_t ShopDialog::HandleEvent(int32_t index, int32_t code) {
  switch (code) {
    case kCommandTab:
      // A click on the tab already shown keeps the list and its selection as they are.
      if (index == mode_) return kResultClearClicks;
      ClearSelectionView();
      if (index == kShopTab) {
        FillShopItems();
      } else if (index == kPlayerTab) {
        FillPlayerItems();
      }
      // Updates the view for the new tab's selection; with an empty list it stays cleared and the
      // trade button disabled.
      OnListClick(kItemList);
      return kResultClearClicks;
    case kCommandTrade: {
      const int32_t result = mode_ == kShopTab ? Buy() : Sell();
      // The result of closing takes precedence; otherwise the clicks are cleared, as after a
      // change of tab.
      return result != 0 ? result : kResultClearClicks;
    }
    default:
      return Dialog::HandleEvent(index, code);
  }
}

void RunShop(const ShopLocation& shop) { RunModalDialog(new ShopDialog(shop)); }
