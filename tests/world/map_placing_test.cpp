// Placing items on the map: the level lists by layer choice, the ring of
// cells around a blocked drop (its order, the map's corner, a far drop, a
// map without walkable cells), blocking cells, animated items, the money a
// fight leaves, and the items of a map file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/app/settings.h"
#include "core/data/text_utils.h"
#include "core/records/item.h"
#include "core/records/npc_definition.h"
#include "core/rules/character.h"
#include "core/script/retire_list.h"
#include "core/records/record_lists.h"
#include "tests/fixtures/data_stream_fixtures.h"
#include "tests/fixtures/grid_map.h"
#include "tests/fixtures/world_builder.h"
#include "tests/world/grid_map.h"
#include "tests/world/npc_definitions.h"
#include "tests/world/world_test_support.h"
#include "world/explored_area.h"
#include "world/image_slot.h"
#include "world/map.h"
#include "presentation/graphics/picture_pool.h"
#include "world/map_file.h"
#include "world/map_item.h"
#include "world/map_sprite.h"

namespace kqtest {
namespace {

// Places items, gold and characters on small maps drawn as text, and checks the cell each one
// gets, the sprite lists it joins and whether its cell stays walkable. MapOf makes a map and puts
// it in the fixture in place of the one before, so a map, item or character from an earlier call
// must not be used after the next. The character tests build on the item fixture and add two
// definitions, one with a collision circle and one without. Tests that expect a certain random
// cell seed the generator, repeat the draws themselves, then seed it again before placing. Two
// tests read their map from bytes instead and need the global picture pool and record lists.
bool Holds(const SpriteList& list, const MapSprite* sprite) {
  return std::find(list.begin(), list.end(), sprite) != list.end();
}

class MapPlacingTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    // coin.bmp and open.bmp are still pictures without a collision circle. spin.zan shows the same
    // coin as an animation with a circle of radius 6, which is what makes its sprites solid.
    Mount({PictureFile("coin.bmp", 8, 8), PictureFile("open.bmp", 8, 8),
           {"spin.zan", BuildAnimationDefBytes(AnimationDefSpec("spin", {"coin.bmp"}, {PlainAnimation("a", 0, 0, 1)},
                                                                1, 0, 0, 6))}});
    // One picture for the item as it lies and one for it opened; the path of the sprite's slot
    // tells the tests which was chosen.
    definition.mapPicture = "coin.bmp";
    definition.openedPicture = "open.bmp";
  }
  void TearDown() override {
    // The map is destroyed before the globals around it are reset.
    grid.map.reset();
    // Reset here as well as in the tests, because a failed ASSERT leaves a test before its own
    // clean-up.
    SetMoneyItemName("");
    SetMapLoadingFrame(nullptr);
    WorldTest::TearDown();
    gGroundPicturePool = nullptr;
  }
  // A map drawn as text with the three levels an item's sprite may join.
  Map& MapOf(const std::vector<std::string>& rows) {
    // Replacing the grid drops the map of the earlier call, so each case of a loop starts with
    // empty lists.
    grid = GridMapOf(rows);
    Map& map = *grid.map;
    GiveThreeEmptyLevels(map);
    return map;
  }
  // In these drawings a dot is a walkable cell and a # a blocked one.
  static std::vector<std::string> Open(int32_t width, int32_t height) {
    return std::vector<std::string>(static_cast<size_t>(height), std::string(static_cast<size_t>(width), '.'));
  }
  static void Cell(const MapItem& item, int32_t x, int32_t y) {
    EXPECT_EQ(item.cellX, x);
    EXPECT_EQ(item.cellY, y);
  }
  GridMap grid;
  Item definition;
};

TEST_F(MapPlacingTest, WalkableCellTakesTheItemOnItsLevel) {
  // With its own choice an item goes to the list of its layer, and a layer of 5, which has no
  // list, leaves the sprite in none of them. Forcing it below overrides any layer in the table,
  // even 5.
  struct {
    int16_t mapLayer;
    ItemLevel level;
    int32_t list;  // 0 below, 1 among the characters, 2 above, -1 none
  } const cases[] = {
      {0, ItemLevel::kOwnChoice, 0}, {1, ItemLevel::kOwnChoice, 1}, {2, ItemLevel::kOwnChoice, 2},
      {5, ItemLevel::kOwnChoice, -1}, {2, ItemLevel::kForceBelow, 0}, {5, ItemLevel::kForceBelow, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "layer " << c.mapLayer << " forced " << (c.level == ItemLevel::kForceBelow));
    Map& map = MapOf(Open(6, 5));
    definition.mapLayer = c.mapLayer;
    // After the cell (3, 2) come the facing, 4, and the id, 9.
    MapItem* item = map.PlaceItem(&definition, 3, 2, 4, 9, c.level);
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(map.items.size(), 1u);
    EXPECT_EQ(map.items[0], item);
    Cell(*item, 3, 2);
    EXPECT_EQ(item->id, 9);
    EXPECT_EQ(item->facing, 4);
    EXPECT_EQ(item->opened, 0);
    EXPECT_EQ(item->GetFileName(), definition.GetFileName());
    ASSERT_NE(item->sprite, nullptr);
    // The sprite stands on the centre of its 32-pixel cell: 3 * 32 + 16 = 112 across and 2 * 32 +
    // 16 = 80 down.
    EXPECT_EQ(item->sprite->baseX, 3 * 32 + 16);
    EXPECT_EQ(item->sprite->baseY, 2 * 32 + 16);
    EXPECT_EQ(item->sprite->GetImageSlot()->GetPath(), "Pictures/coin.bmp");
    ASSERT_NE(item->sprite->GetImageSlot()->GetPicture(), nullptr) << "loaded at once outside map loading";
    EXPECT_EQ(Holds(map.levelSprites[0], item->sprite), c.list == 0);
    EXPECT_EQ(Holds(map.mainEventSprites, item->sprite), c.list == 1);
    EXPECT_EQ(Holds(map.levelSprites[2], item->sprite), c.list == 2);
    // A forced item is recorded with choice 0, not with its definition's layer. The item of layer
    // 5 that joined no list keeps its 5.
    EXPECT_EQ(item->sprite->layerChoice, c.list == 0 ? 0 : c.mapLayer);
    EXPECT_TRUE(map.IsCellWalkable(3, 2));
    EXPECT_TRUE(map.animatedSprites.empty());
  }
}

// A facing has to be above zero; 0 and negative values place nothing, just like a missing
// definition.
TEST_F(MapPlacingTest, NothingIsPlacedWithoutDefinitionOrFacing) {
  Map& map = MapOf(Open(3, 3));
  EXPECT_EQ(map.PlaceItem(nullptr, 1, 1, 1, 0, ItemLevel::kOwnChoice), nullptr);
  EXPECT_EQ(map.PlaceItem(&definition, 1, 1, 0, 0, ItemLevel::kOwnChoice), nullptr);
  EXPECT_EQ(map.PlaceItem(&definition, 1, 1, -2, 0, ItemLevel::kOwnChoice), nullptr);
  EXPECT_TRUE(map.items.empty());
}

TEST_F(MapPlacingTest, RememberedItemsTakenBeforeAreGoneOrLieOpened) {
  // An earlier taking counts only if the definition remembers it and the item has an id other than
  // 0. Then pickUp decides: an item that was carried off is not placed again, one that is opened
  // on the spot comes back opened.
  struct {
    uint8_t remember;
    int32_t id;
    bool taken;
    uint8_t pickUp;
    bool placed;
    uint8_t opened;
  } const cases[] = {
      {1, 7, true, 1, false, 0},  // taken into an inventory
      {1, 7, true, 0, true, 1},   // opened where it lies
      {1, 7, false, 1, true, 0},
      {0, 7, true, 1, true, 0},   // not remembered
      {1, 0, true, 1, true, 0},   // no id to remember it by
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "remember " << int{c.remember} << " id " << c.id << " taken " << c.taken
                                      << " pick up " << int{c.pickUp});
    // The marks are kept outside the map, under its name, so without this a case would inherit the
    // items taken in the case before.
    ClearExploredAreas();
    Map& map = MapOf(Open(3, 3));
    // The mark has to be there before PlaceItem runs, since that is when it is looked up.
    if (c.taken) GetExploredArea(map.GetName(), map.width, map.height)->MarkItemTaken(c.id);
    definition.rememberTaken = c.remember;
    definition.pickUp = c.pickUp;
    MapItem* item = map.PlaceItem(&definition, 1, 1, 1, c.id, ItemLevel::kOwnChoice);
    EXPECT_EQ(item != nullptr, c.placed);
    EXPECT_EQ(map.items.size(), c.placed ? 1u : 0u);
    if (item == nullptr) continue;
    EXPECT_EQ(item->opened, c.opened);
    EXPECT_EQ(item->sprite->GetImageSlot()->GetPath(), c.opened != 0 ? "Pictures/open.bmp" : "Pictures/coin.bmp");
  }
  ClearExploredAreas();
}

TEST_F(MapPlacingTest, BlockedDropDrawsFromTheFirstRingInItsOrder) {
  // Around the blocked (5, 5) the ring from corner (4, 4) with side 2 holds,
  // in order: its bottom edge (4, 6), (5, 6); its top edge (4, 4), (5, 4);
  // its right edge (6, 4), (6, 5); its left edge (4, 4) again, (4, 5). The
  // far corner (6, 6) is never examined.
  const std::vector<std::string> rows = {
      "########", "########", "########", "########", "####...#", "####.#.#", "####....", "########",
  };
  // The eight entries name seven cells: (4, 4) stands at 2 and at 6, so it is drawn twice as often
  // as the others. The walls leave (6, 6) walkable, so an item landing there would show up as a
  // failure.
  const int32_t ring[][2] = {{4, 6}, {5, 6}, {4, 4}, {5, 4}, {6, 4}, {6, 5}, {4, 4}, {4, 5}};
  for (uint32_t seed = 1; seed <= 16; ++seed) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    SeedRandom(seed);
    // The first seeding foretells the draw and the second lets PlaceItem make the same one.
    // Anything else that drew a number between the second seeding and the choice of cell would
    // shift the result.
    const int32_t draw = DrawRandom() % 8;
    SeedRandom(seed);
    Map& map = MapOf(rows);
    MapItem* item = map.PlaceItem(&definition, 5, 5, 1, 0, ItemLevel::kOwnChoice);
    ASSERT_NE(item, nullptr);
    Cell(*item, ring[draw][0], ring[draw][1]);
    EXPECT_EQ(item->sprite->baseX, ring[draw][0] * 32 + 16);
  }
}

TEST_F(MapPlacingTest, RingsGrowFromTheMapsCornerAndPassOverFarDrops) {
  // In the corner case a square of side 2 from (0, 0) has (2, 1) on its right edge, the only
  // walkable cell of that map. In the last case the drop lies some two billion rings from the map,
  // far too many to examine one by one. A cellY of -1 stands for any row.
  struct {
    const char* name;
    std::vector<std::string> rows;
    int32_t x, y;
    int32_t cellX, cellY;
  } const cases[] = {
      // From (0, 0) the corner stays and the square grows right and down.
      {"corner", {"#####", "##.##", "#####"}, 0, 0, 2, 1},
      // Only (9, 9) of the first ring around (10, 10) is walkable (walls
      // are set below): the corner, collected twice.
      {"neighbour up and left", Open(12, 12), 10, 10, 9, 9},
      // The first ring that reaches the map is its corner cell (19, 19).
      {"far below and right", Open(20, 20), 30000, 30000, 19, 19},
      // The first ring that reaches the map there has long reached row 0:
      // its left edge is the whole last column (any row may be drawn).
      {"far beyond the last column", Open(20, 20), 2000000000, 3, 19, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Map& map = MapOf(c.rows);
    // This case starts open and gets its walls here: each cell but (9, 9) is closed, so both
    // entries of the ring's corner lead to the same place.
    if (std::string(c.name) == "neighbour up and left") {
      for (int32_t x = 0; x < map.width; ++x) {
        for (int32_t y = 0; y < map.height; ++y) map.SetCellWalkable(x, y, x == 9 && y == 9 ? 1 : 0);
      }
    }
    MapItem* item = map.PlaceItem(&definition, c.x, c.y, 1, 0, ItemLevel::kOwnChoice);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->cellX, c.cellX);
    if (c.cellY >= 0) {
      EXPECT_EQ(item->cellY, c.cellY);
    } else {
      // The row is left to chance, but the cell must still be a walkable one, which also means
      // inside the map.
      EXPECT_TRUE(map.IsCellWalkable(item->cellX, item->cellY));
    }
  }
}

TEST_F(MapPlacingTest, MapWithoutWalkableCellsKeepsTheItemWhereItWasDropped) {
  Map& map = MapOf({"###", "###"});
  // The drop at (7, -3) is outside this 3 by 2 map. The item is still listed and returned with
  // that cell, so callers can't take an item's cell to be inside the map.
  MapItem* item = map.PlaceItem(&definition, 7, -3, 1, 0, ItemLevel::kOwnChoice);
  ASSERT_NE(item, nullptr);
  Cell(*item, 7, -3);
  EXPECT_EQ(map.items.size(), 1u);
  EXPECT_TRUE(Holds(map.levelSprites[0], item->sprite));
  // Moving it would have given 7 * 32 + 16 = 240.
  EXPECT_EQ(item->sprite->baseX, 0.0f) << "its sprite is not moved";
}

TEST_F(MapPlacingTest, BlockingAndAnimatedItems) {
  Map& map = MapOf(Open(4, 4));
  // The flag works at both ends: an item that frees its cell when taken has to close that cell
  // when it is placed. The coin below leaves the flag alone, and its cell stays open.
  definition.freesCellWhenTaken = 1;
  MapItem* chest = map.PlaceItem(&definition, 1, 2, 1, 0, ItemLevel::kOwnChoice);
  ASSERT_NE(chest, nullptr);
  EXPECT_FALSE(map.IsCellWalkable(1, 2)) << "the item blocks its cell until taken";

  Item spinning;
  spinning.mapPicture = "spin.zan";
  spinning.mapLayer = 1;
  MapItem* coin = map.PlaceItem(&spinning, 2, 2, 3, 0, ItemLevel::kOwnChoice);
  ASSERT_NE(coin, nullptr);
  EXPECT_TRUE(map.IsCellWalkable(2, 2));
  EXPECT_TRUE(Holds(map.animatedSprites, coin->sprite));
  EXPECT_TRUE(Holds(map.solidSprites, coin->sprite)) << "it has a collision circle";
  // An animated item turns its facing into the sprite's direction.
  EXPECT_EQ(coin->sprite->direction, 3);
  EXPECT_FALSE(Holds(map.animatedSprites, chest->sprite));
}

TEST_F(MapPlacingTest, WhileTheMapLoadsPicturesWaitToBeLoaded) {
  Map& map = MapOf(Open(3, 3));
  // While the map loads, the slot gets only its path and the picture stays null until Load is
  // called. Code that runs in this state can't count on a picture.
  map.BeginLoading();
  MapItem* item = map.PlaceItem(&definition, 1, 1, 1, 0, ItemLevel::kOwnChoice);
  ASSERT_NE(item, nullptr);
  ImageSlot* slot = item->sprite->GetImageSlot();
  EXPECT_EQ(slot->GetPath(), "Pictures/coin.bmp");
  EXPECT_EQ(slot->GetPicture(), nullptr);
  slot->Load();
  EXPECT_NE(slot->GetPicture(), nullptr);
}

TEST_F(MapPlacingTest, GoldLiesBelowTheCharactersWithItsWholeAmount) {
  // The gold's picture comes from this global name, not from a definition.
  SetMoneyItemName("coin.bmp");
  Map& map = MapOf(Open(8, 8));
  EXPECT_EQ(map.DropGold(0, 5, 7), nullptr);
  EXPECT_EQ(map.DropGold(-3, 5, 7), nullptr);
  EXPECT_TRUE(map.items.empty());

  MapItem* gold = map.DropGold(10, 5, 7);
  ASSERT_NE(gold, nullptr);
  // DropGold takes cells counted from 1, so (5, 7) is the cell (4, 6) here. It is walkable, so no
  // ring is searched.
  Cell(*gold, 4, 6);
  EXPECT_EQ(gold->itemType, kItemMoney);
  EXPECT_EQ(gold->moneyAmount, 10);
  EXPECT_EQ(gold->price, 10);
  EXPECT_EQ(gold->mapPicture, "coin.bmp");
  EXPECT_TRUE(Holds(map.levelSprites[0], gold->sprite));

  // More than 16 bits hold: the amount stays whole and the price is never
  // negative.
  MapItem* hoard = map.DropGold(40000, 2, 2);
  ASSERT_NE(hoard, nullptr);
  // 40000 cut to a signed 16-bit value would be 40000 - 65536 = -25536. The amount is therefore
  // kept in full and the price stops at 32767.
  EXPECT_EQ(hoard->moneyAmount, 40000);
  EXPECT_EQ(hoard->price, 32767);
  EXPECT_EQ(map.items.size(), 2u);
}

TEST_F(MapPlacingTest, MapFileItemsArePlacedOnTheirCells) {
  auto coin = std::make_unique<Item>();
  coin->SetName("Items/Coin.itm");
  coin->mapPicture = "coin.bmp";
  // The list takes ownership, and the returned pointer stays good until gItemList.Clear() at the
  // end.
  Item* registered = gItemList.Add(std::move(coin));
  MapSpec file;
  file.width = 4;
  file.height = 3;
  file.cells = {{1, "", 11}};
  file.levels = {LevelSpec{}};
  file.hasGround = true;
  file.ground = {{0, 11}};
  file.groundColumns = 4;
  file.groundRows = 3;
  // The first item should land: its cell (1, 1) counts from 1 and becomes (0, 0), with facing 2
  // and id 7. The second has a facing of 0 and the third a name that isn't in the list.
  file.items = {{1, 1, 2, registered->GetName(), "", 7}, {3, 2, 0, registered->GetName(), "", 8},
                {2, 2, 1, "nothing", "", 9}};
  gGroundPicturePool = CreatePicturePool(kPicturePoolKindGame);
  SetMapLoadingFrame([] { return 0; });
  auto stream = MemoryStreamOf(BuildMapBytes(file));
  auto map = std::make_unique<Map>(*stream);
  ASSERT_EQ(map->Read(*stream), 0);
  SetMapLoadingFrame(nullptr);
  ASSERT_EQ(map->items.size(), 1u) << "a facing of 0 and an unknown name place nothing";
  Cell(*map->items[0], 0, 0);
  EXPECT_EQ(map->items[0]->id, 7);
  EXPECT_EQ(map->items[0]->facing, 2);
  // The map goes before the list its item was looked up in.
  map.reset();
  gItemList.Clear();
}

// Adds two definitions that differ in their picture: guard has no collision circle, spinner has
// one of radius 6. That decides whether a placed character becomes solid and whether solid sprites
// can keep it off a cell.
class MapPlaceCharacterTest : public MapPlacingTest {
 protected:
  void SetUp() override {
    MapPlacingTest::SetUp();
    // The 20 and the 5 come back as the placed character's stamina and magic.
    guard = MakeNpcDefinition("Guard", "coin.bmp", 20, 5);
    spinner = MakeNpcDefinition("Spinner", "spin.zan", 20, 5);
  }
  void TearDown() override {
    grid.map.reset();
    // Whatever the map retired as it went is freed here, while the two definitions, members of the
    // fixture, still exist.
    DrainRetired();
    MapPlacingTest::TearDown();
  }
  // Home is compared along with the cell because a character's home must be the cell it got, not
  // the one the caller named.
  static void At(const Character& c, int32_t x, int32_t y) {
    int32_t cx = 0;
    int32_t cy = 0;
    c.GetTilePosition(cx, cy);
    EXPECT_EQ(cx, x);
    EXPECT_EQ(cy, y);
    EXPECT_EQ(c.homeX, x);
    EXPECT_EQ(c.homeY, y);
  }
  std::unique_ptr<NpcDefinition> guard;
  std::unique_ptr<NpcDefinition> spinner;
};

TEST_F(MapPlaceCharacterTest, KindsWithoutARegionKeepTheGivenCell) {
  // Only kinds 2 to 6 draw from a region; these four lie on both sides of that range. The given
  // cell (2, 1) is the blocked one, so it is taken without being tested.
  for (const int32_t kind : {-1, 0, 1, 7}) {
    SCOPED_TRACE(::testing::Message() << "kind " << kind);
    Map& map = MapOf({"....", "..#.", "...."});
    Character* c = map.PlaceCharacter(guard.get(), 2, 1, kind, 5);
    ASSERT_NE(c, nullptr);
    At(*c, 2, 1);
    EXPECT_FALSE(map.IsCellWalkable(2, 1)) << "the character's cell, walkable or not before";
    ASSERT_EQ(map.characters.size(), 1u);
    EXPECT_EQ(map.characters[0], c);
    EXPECT_EQ(c->stamina, 20);
    EXPECT_EQ(c->magic, 5);
    ASSERT_NE(c->sprite, nullptr);
    EXPECT_EQ(c->sprite->GetImageSlot()->GetPath(), "Pictures/coin.bmp");
    EXPECT_EQ(c->sprite->baseX, 2 * 32 + 16);
    EXPECT_EQ(c->sprite->baseY, 1 * 32 + 16);
    EXPECT_TRUE(Holds(map.characterSprites, c->sprite));
    EXPECT_FALSE(Holds(map.solidSprites, c->sprite)) << "no collision circle";
  }
}

TEST_F(MapPlaceCharacterTest, NothingIsPlacedWithoutADefinitionOrOffTheMap) {
  Map& map = MapOf(Open(4, 3));
  EXPECT_EQ(map.PlaceCharacter(nullptr, 1, 1, 0, 5), nullptr);
  // Columns run from 0 to 3 here, so -1 and 4 are one step off either side. Unlike an item, which
  // is kept or moved to a near cell, a character given a cell off the map is refused.
  EXPECT_EQ(map.PlaceCharacter(guard.get(), -1, 1, 0, 5), nullptr);
  EXPECT_EQ(map.PlaceCharacter(guard.get(), 4, 1, 1, 5), nullptr);
  EXPECT_TRUE(map.characters.empty());
  EXPECT_TRUE(map.characterSprites.empty());
}

TEST_F(MapPlaceCharacterTest, RegionKindsDrawAFreeWalkableCellOfTheirBand) {
  struct {
    int32_t kind;
    int32_t x0, y0, x1, y1;  // the band on a 10 x 8 map
  } const cases[] = {
      {2, 0, 0, 9, 7}, {3, 0, 0, 9, 2}, {4, 0, 5, 9, 7}, {5, 0, 0, 2, 7}, {6, 7, 0, 9, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "kind " << c.kind);
    Map& map = MapOf(Open(10, 8));
    // All twelve characters of a kind share one map. The smallest band, 3 columns of 8 rows, has
    // 24 cells, so there is room for each to find its own.
    for (uint32_t seed = 1; seed <= 12; ++seed) {
      SeedRandom(seed);
      // The cell (30, 30) is off the map and would be refused for the other kinds; here it is
      // ignored.
      Character* placed = map.PlaceCharacter(guard.get(), 30, 30, c.kind, 5);
      ASSERT_NE(placed, nullptr);
      EXPECT_GE(placed->tileX, c.x0);
      EXPECT_LE(placed->tileX, c.x1);
      EXPECT_GE(placed->tileY, c.y0);
      EXPECT_LE(placed->tileY, c.y1);
    }
    // Each took a cell of its own.
    for (size_t i = 0; i < map.characters.size(); ++i) {
      for (size_t j = i + 1; j < map.characters.size(); ++j) {
        EXPECT_FALSE(map.characters[i]->tileX == map.characters[j]->tileX &&
                     map.characters[i]->tileY == map.characters[j]->tileY);
      }
    }
  }
}

TEST_F(MapPlaceCharacterTest, ColumnIsDrawnBeforeTheRow) {
  Map& map = MapOf(Open(10, 8));
  // The draws that making the character takes come first.
  SeedRandom(99);
  {
    // These are the steps that draw numbers before the cell is chosen. If the making of a
    // character gains or loses a draw, this block has to follow, or the column and row foretold
    // below will be wrong.
    Character made(*guard);
    made.CreateInventoryFromDefinition();
    made.EquipBestItems(made.combatStyle);
  }
  // Two statements fix the order of the draws; written as arguments of one call, their order would
  // be left open by C++.
  const int32_t column = RandomInRange(0, 9);
  const int32_t row = RandomInRange(0, 7);
  SeedRandom(99);
  Character* placed = map.PlaceCharacter(guard.get(), 0, 0, 2, 5);
  ASSERT_NE(placed, nullptr);
  At(*placed, column, row);
}

TEST_F(MapPlaceCharacterTest, BandsOfAShortMapOnlyTakeItsRows) {
  // Rows 0 to 2 are drawn on a map two rows high; row 2 is never taken.
  Map& map = MapOf({"#.#.#.", "##.###"});
  // The drawing has four walkable cells, three in row 0 and one in row 1, and each character
  // closes the one it takes. No seed is set, so this must hold for any draws.
  for (int32_t n = 0; n < 4; ++n) {
    Character* placed = map.PlaceCharacter(guard.get(), 0, 0, 3, 5);
    ASSERT_NE(placed, nullptr);
    EXPECT_LE(placed->tileY, 1);
  }
  // The four walkable cells are taken: the next draws find none, then the
  // whole band holds none, and the character goes.
  EXPECT_EQ(map.PlaceCharacter(guard.get(), 0, 0, 3, 5), nullptr);
  // The refused character leaves no trace: neither it nor its sprite remains in the lists.
  EXPECT_EQ(map.characters.size(), 4u);
  EXPECT_EQ(map.characterSprites.size(), 4u);
}

TEST_F(MapPlaceCharacterTest, ACellUnderASolidSpriteIsNotTaken) {
  // Of the left band only (0, 0) and (1, 0) are walkable, and a solid sprite
  // covers (1, 0) for a mover with a circle (its probe point is the centre
  // of cell (0, -1)).
  Map& map = MapOf({"..########", "##########"});
  // Without the margin the sums are plain. For (1, 0) the probe is the blocker's own centre, and 0
  // - 10 - 6 is below zero. For (0, 0) the probe is (-16, -16), 32 pixels to the side, and 32 - 10
  // - 6 = 16 leaves it free.
  map.solidMargin = 0;
  auto* blocker = new MapSprite;
  blocker->SetImageSlot(new ImageSlot("Pictures/coin.bmp"), SlotOwnership::kOwned);
  blocker->ownRadius = 10;
  blocker->SetPosition(16, -16);
  map.eventSprites.push_back(blocker);
  map.solidSprites.push_back(blocker);
  // Kind 5 draws from the left band and ignores (5, 1). It has to be the spinner: a mover without
  // a circle is not tested against solid sprites and could take (1, 0).
  Character* placed = map.PlaceCharacter(spinner.get(), 5, 1, 5, 5);
  ASSERT_NE(placed, nullptr);
  At(*placed, 0, 0);
  EXPECT_EQ(map.PlaceCharacter(spinner.get(), 5, 1, 5, 5), nullptr) << "(0, 0) is taken now";
  EXPECT_EQ(map.characters.size(), 1u);
}

TEST_F(MapPlaceCharacterTest, AnimatedSpritesPlayTowardTheFacingAndMayBeSolid) {
  Map& map = MapOf(Open(4, 4));
  Character* c = map.PlaceCharacter(spinner.get(), 1, 1, 0, 6);
  ASSERT_NE(c, nullptr);
  // The last argument is the facing, which becomes the direction the animation plays in.
  EXPECT_EQ(c->sprite->direction, 6);
  EXPECT_TRUE(Holds(map.solidSprites, c->sprite));
}

TEST_F(MapPlaceCharacterTest, MapFileCharactersStandOnTheirCells) {
  // The list takes the definition over, so guard is null from here on.
  gNpcDefinitionList.Add(std::move(guard));
  MapSpec file;
  file.width = 4;
  file.height = 3;
  file.cells = {{0, "", 11}};  // nothing walkable
  file.levels = {LevelSpec{}};
  // The file's cells count from 1, so the guard at (1, 1) stands on (0, 0). That cell is not
  // walkable, and a character from the file is put there all the same.
  file.characters = {{1, 1, 3, "Guard", ""}, {2, 2, 3, "Nobody", ""}};
  gGroundPicturePool = CreatePicturePool(kPicturePoolKindGame);
  SetMapLoadingFrame([] { return 0; });
  auto stream = MemoryStreamOf(BuildMapBytes(file));
  auto map = std::make_unique<Map>(*stream);
  // Loading starts before Read so that the characters' pictures are put off.
  map->BeginLoading();
  ASSERT_EQ(map->Read(*stream), 0);
  ASSERT_EQ(map->characters.size(), 1u) << "an unknown definition places nothing";
  At(*map->characters[0], 0, 0);
  EXPECT_FALSE(map->IsCellWalkable(0, 0));
  EXPECT_EQ(map->characters[0]->sprite->GetImageSlot()->GetPicture(), nullptr) << "deferred while the map loads";
  // The map and its guard go before the list that owns the guard's definition is cleared.
  map.reset();
  gNpcDefinitionList.Clear();
}

}  // namespace
}  // namespace kqtest
