// Searches of the map: the nearest free cell in ring order.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/world/grid_map.h"
#include "tests/world/world_test_support.h"
#include "world/image_slot.h"
#include "world/map.h"
#include "world/map_sprite.h"

namespace kqtest {
namespace {

struct FreeCellCase {
  const char* name;
  std::vector<std::string> grid;
  int32_t x, y;              // the start
  bool found;
  int32_t resultX, resultY;  // the cell afterwards
};

class FreeCellTest : public ::testing::TestWithParam<FreeCellCase> {};

TEST_P(FreeCellTest, RingsGiveTheFirstFreeCell) {
  const FreeCellCase& c = GetParam();
  GridMap grid = GridMapOf(c.grid);
  int32_t x = c.x;
  int32_t y = c.y;
  EXPECT_EQ(grid.map->FindNearestFreeCell(&x, &y, nullptr), c.found);
  EXPECT_EQ(x, c.resultX);
  EXPECT_EQ(y, c.resultY);
}

INSTANTIATE_TEST_SUITE_P(
    Grids, FreeCellTest,
    ::testing::Values(
        FreeCellCase{"FreeStartStays", {"...", "...", "..."}, 2, 2, true, 2, 2},
        // The ring's bottom row comes first, then its top row, right and left
        // columns.
        FreeCellCase{"BottomRowFirst",
                     {"########", "########", "########", "########", "######.#", "########", "####.###", "########"},
                     5, 5, true, 4, 6},
        FreeCellCase{"TopRowBeforeTheColumns",
                     {"########", "########", "########", "########", "######.#", "########", "########", "########"},
                     5, 5, true, 6, 4},
        FreeCellCase{"LaterRingWhenTheNearOnesAreFull",
                     {"########", "########", "########", "##.#####", "########", "########", "########", "########"},
                     5, 5, true, 2, 3},
        // Column 0 and row 0 are never examined: the search gives up once a
        // ring from (1, 1) passes the map's right and bottom edges, holding
        // the last cell it examined (the bottom of the left column).
        FreeCellCase{"RowZeroNeverExamined", {"##.###", "######", "######", "######"}, 3, 0, false, 1, 7},
        FreeCellCase{"ColumnZeroNeverExamined", {"####", ".###", "####", "####"}, 1, 1, false, 1, 5},
        FreeCellCase{"StartLeftOfTheMap", {"....", "....", "...."}, -40, -3, true, 1, 1}),
    [](const ::testing::TestParamInfo<FreeCellCase>& info) { return std::string(info.param.name); });

class MapSearchTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    Mount({PictureFile("plain.bmp", 8, 8)});
  }
};

TEST_F(MapSearchTest, FarStartGivesUpAfterItsRings) {
  GridMap grid = GridMapOf({"....", "....", "...."});
  int32_t x = 30000;
  int32_t y = 30000;
  EXPECT_FALSE(grid.map->FindNearestFreeCell(&x, &y, nullptr));
  // A thousand rings from (30000, 30000): the last one's left column bottom.
  EXPECT_EQ(x, 29000);
  EXPECT_EQ(y, 31000);
}

TEST_F(MapSearchTest, CellsUnderASolidSpriteAreNotFree) {
  // A solid sprite on the centre of cell (1, 1) covers cell (2, 2), whose
  // probe point is the centre of the cell up and left of it.
  GridMap grid = GridMapOf({".....", ".....", ".....", ".....", "....."});
  auto* sprite = new MapSprite;
  sprite->SetImageSlot(new ImageSlot("Pictures/plain.bmp"), SlotOwnership::kOwned);
  sprite->ownRadius = 10;
  sprite->SetPosition(48, 48);
  grid.map->eventSprites.push_back(sprite);
  grid.map->solidSprites.push_back(sprite);
  int32_t x = 2;
  int32_t y = 2;
  EXPECT_TRUE(grid.map->FindNearestFreeCell(&x, &y, nullptr));
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, 3);
  x = 2;
  y = 2;
  EXPECT_TRUE(grid.map->FindNearestFreeCell(&x, &y, sprite)) << "the mover does not block itself";
  EXPECT_EQ(x, 2);
  EXPECT_EQ(y, 2);
}

}  // namespace
}  // namespace kqtest
