// Searches of the map: items and characters near a point of the view, the
// nearest item or character, the character on a cell or ahead of another,
// and the nearest free cell in ring order.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/records/item.h"
#include "core/rules/character.h"
#include "core/script/retire_list.h"
#include "presentation/graphics/scene.h"
#include "tests/world/grid_map.h"
#include "tests/world/world_test_support.h"
#include "world/image_slot.h"
#include "world/map.h"
#include "world/map_item.h"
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
    Mount({PictureFile("plain.bmp", 8, 8), PictureFile("wide.bmp", 32, 16)});
  }
  static std::vector<std::string> Open(int32_t width, int32_t height) {
    return std::vector<std::string>(static_cast<size_t>(height), std::string(static_cast<size_t>(width), '.'));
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

TEST_F(MapSearchTest, PointSearchesTakeTheFirstPictureUnderThePointInViewPixels) {
  // Pictures of 32 x 16 drawn at map pixel (100, 50); the scene scrolled to
  // (20, 10) shows them at view pixel (80, 40) to (112, 56).
  Scene scene;
  scene.scrollX = 20;
  scene.scrollY = 10;
  GridMap grid = GridMapOf(Open(8, 8));
  Map& map = *grid.map;
  Item definition;
  definition.mapPicture = "wide.bmp";
  MapItem* opened = map.PlaceItem(&definition, 1, 1, 1, 0, ItemLevel::kOwnChoice);
  MapItem* first = map.PlaceItem(&definition, 1, 1, 1, 0, ItemLevel::kOwnChoice);
  MapItem* second = map.PlaceItem(&definition, 1, 1, 1, 0, ItemLevel::kOwnChoice);
  for (MapItem* item : map.items) {
    item->sprite->drawnX = 100.7f;
    item->sprite->drawnY = 50.2f;
  }
  opened->opened = 1;
  const struct {
    int32_t x, y, halfSize;
    bool found;
    const char* why;
  } rows[] = {
      {80, 40, 0, true, "the top-left pixel"},
      {112, 56, 0, true, "the right and bottom edges count"},
      {113, 50, 0, false, "one past the right edge"},
      {100, 39, 0, false, "one above"},
      {127, 30, 16, true, "the square {111, 14, 32, 32} overlaps"},
      {128, 30, 16, false, "the square only touches the right edge"},
      {96, 72, 16, false, "the square only touches the bottom edge"},
      {96, 71, 16, true, "one pixel of overlap"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    EXPECT_EQ(map.FindItemNear(row.x, row.y, row.halfSize), row.found ? first : nullptr);
  }
  first->sprite->drawnX = 300;
  EXPECT_EQ(map.FindItemNear(80, 40, 0), second) << "the first in list order that is not opened";
}

// Characters for the searches: each listed on the map with a sprite the
// test keeps (the characters let their sprites go before they are deleted).
class MapCharacterSearchTest : public MapSearchTest {
 protected:
  void SetUp() override {
    MapSearchTest::SetUp();
    grid = GridMapOf(Open(20, 12));
  }
  void TearDown() override {
    auto release = [&](Character* c) {
      if (c != nullptr && c->sprite != nullptr) {
        sprites.emplace_back(c->sprite);
        c->sprite = nullptr;
      }
    };
    for (Character* c : grid.map->characters) release(c);
    release(gPlayer);
    grid.map->characterSprites.clear();
    grid.map.reset();
    DeletePlayer();
    DrainRetired();
    sprites.clear();
    MapSearchTest::TearDown();
  }
  // A character of the side on cell (x, y) whose sprite's base lies at
  // (px, py), with its own circle of radius r.
  Character* Npc(int32_t side, int32_t x, int32_t y, int32_t px, int32_t py, int32_t r = 0) {
    auto* c = new Character();
    c->side = side;
    c->SetTilePosition(x, y);
    c->sprite = Sprite(px, py, r);
    grid.map->characters.push_back(c);
    return c;
  }
  static MapSprite* Sprite(int32_t x, int32_t y, int32_t r) {
    auto* s = new MapSprite;
    s->SetImageSlot(new ImageSlot("Pictures/wide.bmp"), SlotOwnership::kOwned);
    s->SetPosition(x, y);
    s->ownRadius = r;
    return s;
  }
  GridMap grid;
  std::vector<std::unique_ptr<MapSprite>> sprites;
};

TEST_F(MapCharacterSearchTest, CharacterNearAPointAndOnACell) {
  Character* a = Npc(0, 3, 4, 100, 50);
  Character* b = Npc(1, 3, 4, 100, 50);
  Npc(1, 5, 5, 300, 50);
  EXPECT_EQ(grid.map->FindCharacterNear(112, 66, 0), a) << "the first in list order; edges count";
  EXPECT_EQ(grid.map->FindCharacterNear(133, 50, 0), nullptr);
  EXPECT_EQ(grid.map->FindCharacterNear(127, 40, 16), a);
  EXPECT_EQ(grid.map->FindCharacterAtCell(3, 4), a);
  EXPECT_EQ(grid.map->FindCharacterAtCell(4, 3), nullptr);
  a->SetTilePosition(9, 9);
  EXPECT_EQ(grid.map->FindCharacterAtCell(3, 4), b);
}

TEST_F(MapCharacterSearchTest, ProbeAheadFindsTheLeastDeeplyTouchedCandidate) {
  // The searcher at (100, 100) with radius 8 probes right: reach 32 + 8 = 40,
  // probe point (140, 100). A candidate's radius counts as at least 16.
  Character* searcher = Npc(1, 3, 3, 100, 100, 8);
  const struct {
    const char* name;
    int32_t side;
    int32_t x, y, r;
  } layout[] = {
      {"deep", 0, 140, 100, 0},    // gap 0 - 16 - 40 = -56
      {"shallow", 0, 190, 100, 0}, // gap 50 - 16 - 40 = -6: the largest below 0
      {"ally", 1, 195, 100, 0},    // gap -1, but on the searcher's side
      {"away", 0, 196, 100, 0},    // gap 0 touches nobody
  };
  std::vector<Character*> placed;
  for (const auto& l : layout) placed.push_back(Npc(l.side, 0, 0, l.x, l.y, l.r));
  EXPECT_EQ(grid.map->FindCharacterAhead(*searcher, 1, 0, AheadTarget::kEnemies), placed[1]);
  EXPECT_EQ(grid.map->FindCharacterAhead(*searcher, 1, 0, AheadTarget::kAnyone), placed[2]);
  EXPECT_EQ(grid.map->FindCharacterAhead(*searcher, -1, 0, AheadTarget::kAnyone), nullptr);

  // The player is tried last: an equal gap leaves the earlier candidate.
  CreatePlayer();
  gPlayer->side = 2;
  gPlayer->sprite = Sprite(190, 100, 0);  // gap -6
  EXPECT_EQ(grid.map->FindCharacterAhead(*searcher, 1, 0, AheadTarget::kEnemies), placed[1]);
  gPlayer->sprite->SetPosition(193, 100);  // gap -3
  EXPECT_EQ(grid.map->FindCharacterAhead(*searcher, 1, 0, AheadTarget::kEnemies), gPlayer);
}

TEST_F(MapCharacterSearchTest, NearestItemAndCharacterWithinTheLimit) {
  // 32-pixel cells, circles of radius 0: the distance is the larger pixel
  // gap divided by 32, rounded up.
  Character* searcher = Npc(1, 0, 0, 16, 16);
  Item definition;
  definition.mapPicture = "wide.bmp";
  Map& map = *grid.map;
  MapItem* opened = map.PlaceItem(&definition, 1, 0, 1, 0, ItemLevel::kOwnChoice);
  MapItem* four = map.PlaceItem(&definition, 4, 0, 1, 0, ItemLevel::kOwnChoice);
  MapItem* three = map.PlaceItem(&definition, 0, 3, 1, 0, ItemLevel::kOwnChoice);
  MapItem* alsoThree = map.PlaceItem(&definition, 3, 3, 1, 0, ItemLevel::kOwnChoice);
  opened->opened = 1;
  EXPECT_EQ(map.FindNearestItem(*searcher, 3), three) << "the first of two at 3; the opened one at 1 passed over";
  EXPECT_EQ(map.FindNearestItem(*searcher, 2), nullptr);
  three->opened = 1;
  alsoThree->opened = 1;
  EXPECT_EQ(map.FindNearestItem(*searcher, 3), nullptr);
  EXPECT_EQ(map.FindNearestItem(*searcher, 4), four);

  Character* far = Npc(0, 0, 0, 16 + 4 * 32, 16);
  EXPECT_EQ(map.FindNearestCharacter(*searcher, 3), nullptr) << "the searcher itself is not a candidate";
  EXPECT_EQ(map.FindNearestCharacter(*searcher, 4), far);
  Character* near = Npc(1, 0, 0, 16 + 2 * 32, 16);
  EXPECT_EQ(map.FindNearestCharacter(*searcher, 4), near) << "no test of side";
  EXPECT_EQ(map.FindNearestCharacter(*far, 10), near);

  Character stranger;
  EXPECT_EQ(map.FindNearestItem(stranger, 100), nullptr) << "a searcher without sprite is nowhere";
  EXPECT_EQ(map.FindNearestCharacter(stranger, 100), nullptr);
}

}  // namespace
}  // namespace kqtest
