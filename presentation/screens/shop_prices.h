#pragma once
// The shop's prices: an item's price times the single-precision factor of the
// shop's price level, the products formed without rounding.
#include <cstdint>

class Item;

// The factor of price levels 0 to 7; any other level sells at the price.
float ShopPriceFactor(int32_t priceLevel);
// The buying cost c = price x factor, unrounded.
double ShopBuyingCost(int32_t price, float factor);
// What the shop shows for c: truncated toward zero.
int32_t ShownShopPrice(double cost);
// What a purchase takes from the gold: gold - c truncated toward zero, which
// is gold - ceil(c); kept in 64 bits so that no gold wraps.
int64_t GoldAfterPurchase(int32_t gold, double cost);
// Whether the gold covers c.
bool GoldCovers(int32_t gold, double cost);
// The selling price: c x 0.5 truncated toward zero.
int32_t ShopSellingPrice(double cost);
// Gold plus a sale, saturated to the signed 32-bit range.
int32_t GoldAfterSale(int32_t gold, int32_t sale);
// Tradable: a price above 0 and not a usable object (type 8).
bool IsItemTradable(const Item& item);
