// The shop: prices on both tabs, buying, selling, and what a shop's own
// event may do.
#include <string>
#include <vector>

#include "core/app/input_state.h"
#include "core/locations/shop_location.h"
#include "core/records/item.h"
#include "core/records/record_lists.h"
#include "core/script/action_table.h"
#include "core/script/event_action.h"
#include "core/script/global_variables.h"
#include "core/script/retire_list.h"
#include "presentation/dialogs/list_box.h"
#include "presentation/screens/shop_dialog.h"
#include "tests/screens/screen_env.h"

namespace screenstest {
namespace {

// Indices of the shop dialog's controls, as GetControl takes them. They must match the order of
// the controls in the shop layout.
constexpr int32_t kPrice = 1;
constexpr int32_t kGold = 2;
constexpr int32_t kShopTab = 3;
constexpr int32_t kPlayerTab = 4;
constexpr int32_t kItems = 5;
constexpr int32_t kTrade = 7;
constexpr int32_t kName = 8;
constexpr int32_t kAbout = 9;

// Gives the item one empty trigger for each that its type calls for, so the list fits the type
// whichever one a test picks.
kqtest::ItemSpec Ware(int16_t type, int16_t price, const std::string& about) {
  kqtest::ItemSpec spec;
  spec.type = type;
  spec.price = price;
  spec.description = about;
  spec.triggers.assign(static_cast<size_t>(Item::GetTriggerCount(type)), kqtest::EmptyTrigger());
  return spec;
}

// The event for a buyer short of gold writes one log entry, which lets a test tell from the log's
// size whether the event ran.
kqtest::LocationSpec Stock(std::vector<std::string> names, int16_t level) {
  kqtest::LocationSpec spec;
  spec.stock = std::move(names);
  spec.priceLevel = level;
  spec.cannotPayMarker = ":::";
  spec.cannotPayEvent = kqtest::EventSpec({kqtest::LogAction("cannot pay")});
  return spec;
}

// Stands in for an action's handler and removes the player in the middle of an event, so gPlayer
// is null when control returns to the dialog.
void EndTheGame(const EventAction&) {
  SetGameInProgress(false);
  DeletePlayer();
}

class ShopTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    UseScreenLayouts();
    MakePlayer();
  }
  static const ListBox& Items(const Dialog& dialog) { return *dynamic_cast<const ListBox*>(dialog.GetControl(kItems)); }
  static std::vector<std::string> Rows(const Dialog& dialog) {
    std::vector<std::string> rows;
    for (const ListItem& item : Items(dialog).GetItems()) {
      // An item's count holds the copies beyond the first: 2 gives "x3", and 0 gives the bare
      // name.
      rows.push_back(item.text + (item.count != 0 ? " x" + std::to_string(item.count + 1) : ""));
    }
    return rows;
  }
  static int32_t Carried(const std::string& name) {
    int32_t n = 0;
    for (const auto& item : gPlayer->GetInventory()) n += item->GetName() == name ? 1 : 0;
    return n;
  }
};

// Each row sets a price level, a base price, an item type and the gold held. The shown price drops
// the fraction but the charge does not: at level 2 a price of 10 comes to 2.5, shown as "2", so 2
// gold cannot pay and 100 gold ends at 97. Level 7 asks four times the price, 4 x 32767 = 131068,
// and levels outside the table (-1, 8, 32767) ask the plain price. A price of zero or less, or an
// item of type 8, shows "-" and cannot be traded, while level 0 gives the ware away for "0".
TEST_F(ShopTest, PricesShowAndChargeByTheShopsLevel) {
  struct Row {
    int16_t level;
    int16_t price;
    int16_t type;
    int32_t gold;
    const char* shown;
    int32_t goldAfter;
    const char* sale;
    bool cannotPay;
  };
  const Row rows[] = {
      {3, 10, 7, 100, "5", 95, "2", false},
      {2, 10, 7, 2, "2", 2, "1", true},
      {2, 10, 7, 100, "2", 97, "1", false},
      // 30 x 0.1f is a little above 3: 3 gold cannot pay, 100 keeps 96.
      {1, 30, 7, 3, "3", 3, "1", true},
      {1, 30, 7, 100, "3", 96, "1", false},
      {0, 10, 7, 0, "0", 0, "0", false},
      {-1, 30, 7, 30, "30", 0, "15", false},
      {8, 30, 7, 30, "30", 0, "15", false},
      {32767, 30, 7, 30, "30", 0, "15", false},
      {7, 32767, 7, 200000, "131068", 68932, "65534", false},
      {7, -5, 7, 100, "-", 100, "-", false},
      {7, 0, 7, 100, "-", 100, "-", false},
      {4, 10, 8, 100, "-", 100, "-", false},
  };
  for (const Row& row : rows) {
    // Each row starts afresh: the names "Ware" and "Smith" are registered again, the log must hold
    // this row's entries alone, and a new player carries nothing over from the last purchase.
    ClearAllRecordLists();
    kqtest::gRuleLog.clear();
    MakePlayer();
    gPlayer->gold = row.gold;
    kqtest::AddItem("Ware", Ware(row.type, row.price, "a ware"));
    ShopLocation* location = AddShop("Smith", Stock({"Ware"}, row.level));
    ASSERT_NE(location, nullptr);
    ShopDialog shop(*location);
    const std::string where = std::to_string(row.level) + "/" + std::to_string(row.price);
    EXPECT_EQ(LabelText(shop, kPrice), row.shown) << where;
    EXPECT_EQ(LabelText(shop, kAbout), "a ware") << where;
    // The button follows whether the ware has a price, not whether the player can pay it. A buyer
    // short of gold can still press it, and that is what sets off the shop's event.
    EXPECT_EQ(IsEnabled(shop, kTrade), std::string(row.shown) != "-") << where;
    // Return on the list buys what can be bought; Buy itself tests again
    // what it is asked to buy.
    const bool tradable = std::string(row.shown) != "-";
    Tap(shop, kKeyReturn);
    if (!tradable) shop.Buy();
    // In the rows that cannot pay, the gold must stay as it was and nothing may be added to the
    // inventory.
    const bool bought = tradable && !row.cannotPay;
    EXPECT_EQ(gPlayer->gold, bought ? row.goldAfter : row.gold) << where;
    EXPECT_EQ(Carried("Ware"), bought ? 1 : 0) << where;
    EXPECT_EQ(LabelText(shop, kGold), std::to_string(gPlayer->gold)) << where;
    EXPECT_EQ(kqtest::gRuleLog.size(), row.cannotPay ? 1u : 0u) << where;
    // The player's tab shows the sale price of what was bought.
    gPlayer->AddItemCopy(FindItemByName("Ware"));
    // The copy just added gives the player's tab a row even where nothing was bought. The sale
    // price is half the asking price without its fraction: 5 sells for 2, and 131068 for 65534.
    ClickOn(shop, kPlayerTab);
    EXPECT_EQ(shop.GetMode(), ShopDialog::kPlayerTab);
    EXPECT_EQ(LabelText(shop, kPrice), row.sale) << where;
    shop.Close();
  }
}

TEST_F(ShopTest, SellingOneOfThreeKeepsTheRowAndSaturatesTheGold) {
  kqtest::AddItem("Ring", Ware(7, 30, "a ring"));
  kqtest::AddItem("Bread", Ware(7, 2, "bread"));
  ShopLocation* location = AddShop("Smith", Stock({}, 4));
  gPlayer->AddItemCopy(FindItemByName("Bread"));
  for (int i = 0; i < 3; ++i) gPlayer->AddItemCopy(FindItemByName("Ring"));
  // Leaves room for 10 more gold, while a ring sells for 15 (half of 30), so a plain addition
  // would pass the largest 32-bit value by 5.
  gPlayer->gold = 2147483647 - 10;
  ShopDialog shop(*location);
  EXPECT_TRUE(Rows(shop).empty()) << "an empty stock lists nothing";
  ClickOn(shop, kPlayerTab);
  ASSERT_EQ(Rows(shop), (std::vector<std::string>{"Bread", "Ring x3"}));
  // Row 1 is the ring. Its three copies share one row, so selling one lowers the count and leaves
  // the row, and the selection on it, in place.
  ClickRow(shop, kItems, 1);
  EXPECT_EQ(LabelText(shop, kPrice), "15");
  ClickOn(shop, kTrade);
  EXPECT_EQ(gPlayer->gold, 2147483647) << "saturated, not wrapped";
  EXPECT_EQ(Rows(shop), (std::vector<std::string>{"Bread", "Ring x2"}));
  EXPECT_EQ(Items(shop).GetSelectedText(), "Ring") << "the selection stays on the row";
  EXPECT_EQ(CountRetired(), 1u) << "the sold item waits on the retire list";
  shop.Close();
}

TEST_F(ShopTest, TabsListTheStockAsNamedAndTheSameTabChangesNothing) {
  kqtest::AddItem("Axe", Ware(1, 40, "an axe"));
  kqtest::AddItem("Tonic", Ware(7, 5, "a tonic"));
  // "Nothing" is not registered as an item and "Axe" is named twice, so four names give three
  // rows.
  ShopLocation* location = AddShop("Smith", Stock({"Axe", "Nothing", "Tonic", "Axe"}, 4));
  gPlayer->gold = 100;
  ShopDialog shop(*location);
  EXPECT_EQ(LabelText(shop, kName), "Smith");
  // Sorted, twice named twice, a name of no item left out.
  EXPECT_EQ(Rows(shop), (std::vector<std::string>{"Tonic", "Axe", "Axe"}));
  ClickRow(shop, kItems, 1);
  EXPECT_EQ(LabelText(shop, kAbout), "an axe");
  // Were the list filled again, the selection could fall back to the first row and show "a tonic".
  // The text staying on the axe shows that the click was ignored.
  ClickOn(shop, kShopTab);
  EXPECT_EQ(LabelText(shop, kAbout), "an axe") << "the tab shown: nothing changes";
  // Buying twice gives two copies and leaves the stock as it was.
  ClickOn(shop, kTrade);
  ClickOn(shop, kTrade);
  EXPECT_EQ(Carried("Axe"), 2);
  // Two axes at 40 each take 80 of the 100 gold, and the stock still lists three rows because
  // buying does not use it up.
  EXPECT_EQ(gPlayer->gold, 20);
  EXPECT_EQ(Rows(shop).size(), 3u);
  shop.Close();
}

TEST_F(ShopTest, ACannotPayEventThatEndsTheGameClosesTheShop) {
  // Replaces the handler for "Te" while this object is in scope, so the shop's event runs
  // EndTheGame instead.
  const ScopedActionHandler ending(GetActionTypeIndex("Te"), EndTheGame);
  kqtest::AddItem("Crown", Ware(7, 500, "a crown"));
  kqtest::LocationSpec spec = Stock({"Crown"}, 4);
  kqtest::ActionSpec end{"", "Te", {}};
  // The parameter list must have the length the action table gives for "Te", as in ActionOf,
  // before the event is encoded.
  end.parameters.resize(GetActionParameterCount(GetActionTypeIndex("Te")));
  spec.cannotPayEvent = kqtest::EventSpec({end});
  ShopLocation* location = AddShop("Smith", spec);
  ShopDialog shop(*location);
  // The crown costs more than the player holds, so the press runs the event, which deletes the
  // player. The dialog has to notice this and stop without touching the player again; the test
  // never calls Close itself.
  ClickOn(shop, kTrade);
  EXPECT_FALSE(shop.IsRunning());
  EXPECT_EQ(gPlayer, nullptr);
  DrainRetired();
}

}  // namespace
}  // namespace screenstest
