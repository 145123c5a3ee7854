#pragma once
// The shop: a "Shop" tab listing the shop's stock, which the player buys
// from, and a "Player" tab listing the player's carried items, which the
// player sells. The stock is never used up.
#include <cstdint>

#include "presentation/dialogs/dialog.h"

class Item;
class ShopLocation;

class ShopDialog : public Dialog {
 public:
  // The shop must outlive the dialog.
  explicit ShopDialog(const ShopLocation& shop);

  void Step() override;
  int32_t HandleEvent(int32_t index, int32_t code) override;
  int32_t OnListClick(int32_t index) override;
  int32_t OnListSelectionMoved(int32_t index) override;
  int32_t OnListActivate(int32_t index) override;

  void FillShopItems();
  void FillPlayerItems();
  // Each gives 0, or the result of closing when the cannot-pay event or the
  // sale changed the player, the game or the place.
  int32_t Buy();
  int32_t Sell();
  void SetPriceFactor();

  // The tab shown: its button's control index.
  static constexpr int32_t kShopTab = 3;
  static constexpr int32_t kPlayerTab = 4;
  int32_t GetMode() const { return mode_; }
  float GetPriceFactor() const { return priceFactor_; }

 private:
  // The registered item the selection names, tradable or not; null when none.
  const Item* SelectedDefinition() const;
  void UpdateForSelection();
  void ClearSelectionView();

  const ShopLocation& shop_;
  int32_t mode_ = kShopTab;
  float priceFactor_ = 1.0f;
};

// Runs the shop modally (the shop location's own step); without a player
// it only shows the stock.
void RunShop(const ShopLocation& shop);
