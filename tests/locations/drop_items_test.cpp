// Dropping items and gold on a cell of the test map: the cell given, the
// cell the event runs for, the roll against the chance, and no game.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/data/data_stream.h"
#include "core/data/text_utils.h"
#include "core/records/record_lists.h"
#include "core/script/actual_position.h"
#include "core/script/global_variables.h"
#include "core/script/text_expansion.h"
#include "tests/fixtures/data_stream_fixtures.h"
#include "tests/fixtures/record_builder.h"
#include "tests/locations/place_test_map.h"
#include "world/map_item.h"

namespace kqtest {
namespace {

// A seed whose first roll of 0 to 100 is the one given.
uint32_t SeedRolling(int32_t roll) {
  for (uint32_t seed = 1;; ++seed) {
    SeedRandom(seed);
    if (RandomInRange(0, 100) == roll) {
      SeedRandom(seed);
      return seed;
    }
  }
}

int32_t ActualX() { return ParseInteger(ExpandText("&&ActualX")); }
int32_t ActualY() { return ParseInteger(ExpandText("&&ActualY")); }

TEST_F(PlaceActionsTest, DropItemsOnTheirCell) {
  PushActualPosition(3, 2);
  for (const char* name : {"Sword", "Shield", "Ring"}) {
    auto stream = MemoryStreamOf(BuildItemBytes(ItemSpec{}));
    stream->SetPath(std::string("Items/") + name);
    AddItemFromStream(*stream);
  }
  struct Dropped {
    std::string name;  // "$" for money
    int32_t x, y, amount;
    bool operator==(const Dropped&) const = default;
  };
  const struct {
    const char* what;
    std::vector<std::string> p;  // p0 .. p6
    int32_t roll;
    std::vector<Dropped> dropped;
  } rows[] = {
      {"all on an explicit cell", {"Sword:Nothing:shield", "", "1", "3", "2", "0", "0"}, 50,
       {{"Sword", 2, 1, 0}, {"Shield", 2, 1, 0}}},
      {"gold first", {"Sword", "", "1", "3", "2", "25", ""}, 50, {{"$", 2, 1, 25}, {"Sword", 2, 1, 0}}},
      {"no gold below 1", {"", "", "1", "3", "2", "-5", ""}, 50, {}},
      {"the second by chance", {"", "Ring:Shield", "1", "1", "1", "0", "100"}, 100, {{"?", 0, 0, 0}}},
      {"chance 0 wins only on a roll of 0", {"", "Ring", "1", "1", "1", "0", "0"}, 0, {{"Ring", 0, 0, 0}}},
      {"chance 0 against 1", {"", "Ring", "1", "1", "1", "0", "0"}, 1, {}},
      {"a negative chance always wins", {"", "Ring", "1", "1", "1", "0", "-1"}, 100, {{"Ring", 0, 0, 0}}},
      {"no names to choose", {"", "", "1", "1", "1", "0", "100"}, 0, {}},
      // The actual position as the scripts read it.
      {"expanded cell", {"Sword", "", "1", "&&ActualX", "&&ActualY", "0", ""}, 50,
       {{"Sword", ActualX() - 1, ActualY() - 1, 0}}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    const size_t before = map->items.size();
    // The draws: the roll, then which name of p1 (scripted by the seed).
    const uint32_t seed = SeedRolling(r.roll);
    RandomInRange(0, 100);
    const int32_t k = RandomInRange(1, 2);
    SeedRandom(seed);
    std::vector<std::string> p = r.p;
    p.resize(10);
    Execute({"", "Launch Items", p});
    std::vector<Dropped> dropped;
    for (size_t i = before; i < map->items.size(); ++i) {
      const MapItem& item = *map->items[i];
      dropped.push_back({item.moneyAmount != 0 ? "$" : item.GetName(), item.cellX, item.cellY, item.moneyAmount});
    }
    std::vector<Dropped> expected = r.dropped;
    for (Dropped& d : expected) {
      if (d.name == "?") d.name = k == 1 ? "Ring" : "Shield";
    }
    EXPECT_EQ(dropped, expected);
  }
  PopActualPosition();

  // Without the explicit flag: the cell the event runs for; on an empty
  // stack the player's own cell as the engine numbers it, one up and left.
  PushActualPosition(5, 4);
  Execute({"", "Launch Items", {"Sword", "", "0", "", "", "", "", "", "", ""}});
  EXPECT_EQ(map->items.back()->cellX, 5);
  EXPECT_EQ(map->items.back()->cellY, 4);
  PopActualPosition();
  Execute({"", "Launch Items", {"Sword", "", "0", "", "", "", "", "", "", ""}});
  EXPECT_EQ(map->items.back()->cellX, 1);
  EXPECT_EQ(map->items.back()->cellY, 2);
  gActualPositionStack.clear();

  // Without a game in progress nothing drops.
  SetGameInProgress(false);
  const size_t before = map->items.size();
  Execute({"", "Launch Items", {"Sword", "", "1", "1", "1", "9", "100", "", "", ""}});
  EXPECT_EQ(map->items.size(), before);
}

}  // namespace
}  // namespace kqtest
