#include "presentation/screens/shop_prices.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/records/item.h"

namespace {
constexpr std::array<float, 8> kPriceFactors = {0.0f, 0.1f, 0.25f, 0.5f, 1.0f, 2.0f, 3.0f, 4.0f};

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

float ShopBuyingCost(int32_t price, float factor) {
  const float product = static_cast<float>(price) * factor;
  return product;
}

int32_t ShownShopPrice(float cost) { return TruncateToInt32(cost); }

int64_t GoldAfterPurchase(int32_t gold, float cost) {
  return static_cast<int64_t>(gold) - static_cast<int64_t>(std::ceil(static_cast<double>(cost)));
}

bool GoldCovers(int32_t gold, float cost) { return static_cast<double>(gold) >= static_cast<double>(cost); }

int32_t ShopSellingPrice(float cost) { return TruncateToInt32(static_cast<double>(cost * 0.5f)); }

int32_t GoldAfterSale(int32_t gold, int32_t sale) {
  const int64_t sum = int64_t{gold} + sale;
  if (sum > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (sum < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(sum);
}

bool IsItemTradable(const Item& item) { return item.price > 0 && item.itemType != kItemUsable; }
