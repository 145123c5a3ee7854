// The item order the inventory and the shop share, and the shop's prices.
#include <cstdint>
#include <string>
#include <vector>

#include "presentation/dialogs/list_box.h"
#include "presentation/screens/item_list.h"
#include "presentation/screens/shop_prices.h"
#include "tests/screens/screen_env.h"

namespace screenstest {
namespace {

class ItemOrderTest : public ScreenTest {};

kqtest::ItemSpec OfType(int16_t type) {
  kqtest::ItemSpec spec;
  spec.type = type;
  spec.price = 10;
  return spec;
}

std::vector<std::string> Sorted(const std::vector<std::string>& texts) {
  ListBox list(IntRect{0, 0, 200, 200});
  for (const std::string& text : texts) list.AddItem(nullptr, text, false, ListMerge::kSeparate);
  SortItemList(list);
  std::vector<std::string> out;
  for (const ListItem& item : list.GetItems()) out.push_back(item.text);
  return out;
}

TEST_F(ItemOrderTest, EntriesGoByTheRankOfTheirTypeThenByTheirBytes) {
  for (const auto& [name, type] : std::vector<std::pair<std::string, int16_t>>{
           {"Helm", 4}, {"Potion", 7}, {"Sword", 1}, {"Amulet", 9}, {"Axe", 1}, {"axe", 1},
           {"Club", 0}, {"Key", 8}, {"Odd", -1}, {"Huge", 10}, {"z", 2}, {"\xE9p\xE9", 2}}) {
    kqtest::AddItem(name, OfType(type));
  }
  // FindItemByName ignores case, so "Axe" and "axe" share a definition of
  // type 1; their texts still decide between them.
  EXPECT_EQ(Sorted({"Helm", "Potion", "Sword", "Amulet"}), (std::vector<std::string>{"Potion", "Sword", "Amulet", "Helm"}));
  EXPECT_EQ(Sorted({"axe", "Axe", "Sword"}), (std::vector<std::string>{"Axe", "Sword", "axe"}));
  EXPECT_EQ(Sorted({"Club", "Potion"}), (std::vector<std::string>{"Club", "Potion"})) << "types 0 and 7 rank alike";
  EXPECT_EQ(Sorted({"\xE9p\xE9", "z"}), (std::vector<std::string>{"z", "\xE9p\xE9"})) << "bytes compare unsigned";
  // Unknown names and types outside 0..9 come after type 8, then by text.
  EXPECT_EQ(Sorted({"Odd", "Nowhere", "Huge", "Key", "Helm"}),
            (std::vector<std::string>{"Helm", "Key", "Huge", "Nowhere", "Odd"}));
}

TEST_F(ItemOrderTest, EqualEntriesKeepTheirOrderAndAPrefixGoesFirst) {
  kqtest::AddItem("Rope", OfType(7));
  kqtest::AddItem("Ropes", OfType(7));
  ListBox list(IntRect{0, 0, 200, 200});
  list.AddItem(nullptr, "Ropes", false, ListMerge::kSeparate);
  list.AddItem(nullptr, "Rope", true, ListMerge::kSeparate);
  list.AddItem(nullptr, "Rope", false, ListMerge::kSeparate);
  SortItemList(list);
  ASSERT_EQ(list.GetItems().size(), 3u);
  EXPECT_EQ(list.GetItems()[0].text, "Rope");
  EXPECT_TRUE(list.GetItems()[0].flagged) << "the first of two equal entries stays first";
  EXPECT_FALSE(list.GetItems()[1].flagged);
  EXPECT_EQ(list.GetItems()[2].text, "Ropes");
}

// The factor is single precision and the products are not rounded: 0.1f is a
// little above a tenth, so at level 1 an item of price 30 costs a little more
// than 3.
TEST(ShopPricesTest, PricesFollowTheLevelsSinglePrecisionFactorUnrounded) {
  struct Row {
    int32_t level;
    int32_t price;
    int32_t gold;
    int32_t shown;
    bool covers;
    int64_t goldAfter;  // when covered
    int32_t sale;
  };
  const Row rows[] = {
      {3, 10, 100, 5, true, 95, 2},
      {2, 10, 2, 2, false, 0, 1},      // c = 2.5: shows 2, 2 gold is not enough
      {2, 10, 100, 2, true, 97, 1},    // gold - 2.5 truncated
      {0, 10, 0, 0, true, 0, 0},       // free, and sells for nothing
      {1, 30, 3, 3, false, 0, 1},      // 30 x 0.1f = 3.0000000447: 3 gold is not enough
      {1, 30, 100, 3, true, 96, 1},    // and 100 keeps 96
      {1, 10, 1, 1, false, 0, 0},      // 1.0000000149
      {-1, 30, 30, 30, true, 0, 15},   // out of the table: the price itself
      {8, 30, 30, 30, true, 0, 15},
      {32767, 30, 30, 30, true, 0, 15},
      {7, 32767, 200000, 131068, true, 68932, 65534},
      {7, 0, 0, 0, true, 0, 0},
  };
  for (const Row& row : rows) {
    const double cost = ShopBuyingCost(row.price, ShopPriceFactor(row.level));
    EXPECT_EQ(ShownShopPrice(cost), row.shown) << row.level << " " << row.price;
    EXPECT_EQ(GoldCovers(row.gold, cost), row.covers) << row.level << " " << row.price;
    if (row.covers) {
      EXPECT_EQ(GoldAfterPurchase(row.gold, cost), row.goldAfter) << row.level << " " << row.price;
    }
    EXPECT_EQ(ShopSellingPrice(cost), row.sale) << row.level << " " << row.price;
  }
  EXPECT_EQ(GoldAfterSale(2147483647 - 10, 15), 2147483647) << "a sale saturates";
  EXPECT_EQ(GoldAfterSale(-5, 3), -2);
}

}  // namespace
}  // namespace screenstest
