#pragma once
// A shop (kind 3): entering it runs its events and opens the shop over the
// place the party came from.
//
// Stored after the location head (big-endian, strings a length byte and
// bytes): i16 stock count (0 or less: none) and the item names, i16 price
// level, the entry event name, an extra name (kept, read by nothing), the
// inline entry event, then the cannot-pay event and a second event, each a
// marker string followed by an inline event only when it is ":::".
#include <memory>
#include <string>
#include <vector>

#include "core/locations/location.h"

class ShopLocation : public Location {
 public:
  explicit ShopLocation(DataStream& stream);
  ~ShopLocation() override;

  // Pushes the place shown now, becomes current, runs its events, then
  // returns to that place. Entered again while open, it only pushes and
  // becomes current.
  int32_t Enter() override;
  void Leave() override { SetActive(false); }
  void Step() override {}
  void Draw() override {}

  const std::vector<std::string>& GetStockNames() const { return stockNames_; }
  int16_t GetPriceLevel() const { return priceLevel_; }
  const std::string& GetEntryEventName() const { return entryEventName_; }
  const std::string& GetExtraName() const { return extraName_; }
  const Event* GetEntryEvent() const { return entryEvent_.get(); }
  const Event* GetCannotPayEvent() const { return cannotPayEvent_.get(); }
  const Event* GetSecondOptionalEvent() const { return secondOptionalEvent_.get(); }

 private:
  std::vector<std::string> stockNames_;
  int16_t priceLevel_ = 0;
  std::string entryEventName_;
  std::string extraName_;
  std::unique_ptr<Event> entryEvent_;
  std::unique_ptr<Event> cannotPayEvent_;
  std::unique_ptr<Event> secondOptionalEvent_;
};
