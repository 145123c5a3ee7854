/*
 * Turns an item's price and a shop's price level into the gold amounts of a trade. The level picks
 * a factor, price and factor make an unrounded cost, and the shown price, the gold check, the
 * purchase and the selling price all start from that same cost, each rounding it only at its own
 * end.
 */
#include "presentation/screens/shop_prices.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/records/item.h"

namespace {
constexpr std::array<float, 8> kPriceFactors = {0.0f, 0.1f, 0.25f, 0.5f, 1.0f, 2.0f, 3.0f, 4.0f};

// A double outside the int32_t range has no defined cast, so NaN becomes 0 and both ends saturate
// first.
int32_t TruncateToInt32(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}
}  // namespace

float ShopPriceFactor(int32_t priceLevel) {
  if (priceLevel < 0 || priceLevel >= static_cast<int32_t>(kPriceFactors.size())) return 1.0f;
  return kPriceFactors[static_cast<size_t>(priceLevel)];
}

// A 16-bit price times a factor of the table is exact in double precision:
// the single-precision factor itself (0.1f is a little above 0.1) decides.
double ShopBuyingCost(int32_t price, float factor) { return static_cast<double>(price) * static_cast<double>(factor); }

int32_t ShownShopPrice(double cost) { return TruncateToInt32(cost); }

int64_t GoldAfterPurchase(int32_t gold, double cost) {
  // A fraction costs a whole piece: price 25 at factor 0.5 costs 12.5, shows as 12 and takes 13.
  return static_cast<int64_t>(gold) - static_cast<int64_t>(std::ceil(cost));
}

bool GoldCovers(int32_t gold, double cost) { return static_cast<double>(gold) >= cost; }

int32_t ShopSellingPrice(double cost) { return TruncateToInt32(cost * 0.5); }

int32_t GoldAfterSale(int32_t gold, int32_t sale) {
  const int64_t sum = int64_t{gold} + sale;
  if (sum > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (sum < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(sum);
}

bool IsItemTradable(const Item& item) { return item.price > 0 && item.itemType != kItemUsable; }
