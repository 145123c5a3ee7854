// The player's control: single steps, the keys, the mouse, the walk along
// the kept path, and taking items lying on the map.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/app/game_state.h"
#include "core/app/input_state.h"
#include "core/app/startup_config.h"
#include "core/script/global_variables.h"
#include "tests/world/map_play_support.h"
#include "world/animation_def.h"
#include "world/image_slot.h"
#include "world/explored_area.h"
#include "world/map_item.h"
#include "world/map_sprite.h"
#include "world/path_finder.h"

namespace kqtest {
namespace {

using Cell = std::pair<int32_t, int32_t>;

std::vector<std::string> Field(int32_t w, int32_t h) {
  return std::vector<std::string>(static_cast<size_t>(h), std::string(static_cast<size_t>(w), '.'));
}

class PlayerControlTest : public MapPlayTest {
 protected:
  Cell PlayerCell() { return {Player().tileX, Player().tileY}; }
  // The keys held in this frame's snapshot.
  static void Hold(const std::vector<int32_t>& codes) {
    ResetInput(HeldKeys::kLetGo);
    for (int32_t code : codes) SetKeyState(code, 1);
    UpdateInput();
  }
  // The left button down on a window pixel in this frame's snapshot.
  static void Press(int32_t x, int32_t y) {
    SetMousePosition(x, y);
    SetLeftButton(x, y, kButtonDown);
    UpdateInput();
  }
  static void Release() {
    SetLeftButton(gMouseX, gMouseY, kButtonUp);
    UpdateInput();
  }
};

// A step by facing: the target cell, the motion of a whole cell at the
// player's speed, and the exits of the edges the facing leaves through.
TEST_F(PlayerControlTest, StepsByFacing) {
  const struct {
    int32_t facing;
    Cell from;
    std::vector<std::string> rows;
    std::string exit;  // on the edge the facing leaves through
    Cell to;
    int32_t exitEdge;
  } rows[] = {
      {1, {2, 2}, Field(5, 5), "", {2, 1}, 4},
      {2, {2, 2}, Field(5, 5), "", {3, 1}, 4},
      {4, {2, 2}, Field(5, 5), "", {3, 3}, 4},
      {6, {2, 2}, Field(5, 5), "", {1, 3}, 4},
      {8, {2, 2}, Field(5, 5), "", {1, 1}, 4},
      {0, {2, 2}, Field(5, 5), "", {2, 2}, 4},  // no facing: no step
      {9, {2, 2}, Field(5, 5), "", {2, 2}, 4},
      {3, {2, 2}, {".....", ".....", "...#.", ".....", "....."}, "", {2, 2}, 4},  // blocked
      // A diagonal step tests its target cell only.
      {2, {2, 2}, {".....", "..#..", "...#.", ".....", "....."}, "", {3, 1}, 4},
      {1, {2, 0}, Field(5, 5), "", {2, 0}, 4},  // off the map, no exit
      {1, {2, 0}, Field(5, 5), "north", {2, 0}, 0},
      {5, {2, 4}, Field(5, 5), "south", {2, 4}, 1},
      {3, {4, 2}, Field(5, 5), "east", {4, 2}, 2},
      {7, {0, 2}, Field(5, 5), "west", {0, 2}, 3},
      {2, {2, 0}, Field(5, 5), "north", {2, 0}, 4},  // diagonals leave through no edge
  };
  for (const auto& row : rows) {
    MakeMap(row.rows, row.from.first, row.from.second);
    gMapExitEdge = 4;
    const std::string exits[4] = {"north", "south", "east", "west"};
    for (int i = 0; i < 4; ++i) {
      if (row.exit == exits[i]) map->edgeExits[static_cast<size_t>(i)] = row.exit;
    }
    Player().speed = 3;
    map->StepPlayer(row.facing);
    const std::string at = "facing " + std::to_string(row.facing) + " " + row.exit;
    EXPECT_EQ(PlayerCell(), row.to) << at;
    EXPECT_EQ(gMapExitEdge, row.exitEdge) << at;
    const bool stepped = row.to != row.from;
    EXPECT_EQ(Player().sprite->playing != 0, stepped) << at;
    EXPECT_FALSE(map->IsCellWalkable(row.to.first, row.to.second)) << at << ": the cell is held";
    if (stepped) {
      EXPECT_EQ(Player().sprite->remainingX, (row.to.first - row.from.first) * 32.0f) << at;
      EXPECT_EQ(Player().sprite->stepY, (row.to.second - row.from.second) * 3.0f) << at;
      EXPECT_EQ(Player().facing, row.facing) << at;
    }
  }
}

TEST_F(PlayerControlTest, AFrozenPlayerDropsItsPathAndAMovingOneWaits) {
  MakeMap(Field(6, 6), 2, 2);
  Player().SetPath(Player().FindPath(map.get(), 2, 2, 4, 4, 35, GoalMode::kAcceptNearGoal));
  ASSERT_NE(Player().path, nullptr);
  Player().stateFlags = Character::kStateFrozen;
  map->StepPlayer(3);
  EXPECT_EQ(Player().path, nullptr);
  EXPECT_EQ(PlayerCell(), Cell(2, 2));
  Player().stateFlags = 0;
  map->StepPlayer(3);
  EXPECT_EQ(PlayerCell(), Cell(3, 2));
  map->StepPlayer(5);
  EXPECT_EQ(PlayerCell(), Cell(3, 2)) << "no step while the last one plays";
}


// The keys' goal cell, for eight-way and four-way sprites; the goal of the
// path the keys ask for is that cell.
TEST_F(PlayerControlTest, KeysChooseTheGoalCell) {
  const struct {
    std::vector<int32_t> keys;
    bool fourWay;
    Cell goal;
  } rows[] = {
      {{kKeyUp}, false, {3, 2}},
      {{kKeyPad8}, false, {3, 2}},
      {{kKeyDown}, false, {3, 4}},
      {{kKeyPad2}, false, {3, 4}},
      {{kKeyLeft}, false, {2, 3}},
      {{kKeyPad4}, false, {2, 3}},
      {{kKeyRight}, false, {4, 3}},
      {{kKeyPad6}, false, {4, 3}},
      {{kKeyPad7}, false, {2, 2}},
      {{kKeyPad8, kKeyPad4}, false, {2, 2}},
      {{kKeyUp, kKeyLeft}, false, {2, 2}},
      {{kKeyPad9}, false, {4, 2}},
      {{kKeyUp, kKeyRight}, false, {4, 2}},
      {{kKeyPad1}, false, {2, 4}},
      {{kKeyDown, kKeyLeft}, false, {2, 4}},
      {{kKeyPad3}, false, {4, 4}},
      {{kKeyPad2, kKeyPad6}, false, {4, 4}},
      {{kKeyUp, kKeyLeft}, true, {3, 2}},  // a four-way sprite goes up
      {{kKeyPad3}, true, {3, 3}},          // and has no diagonal keys
  };
  for (const auto& row : rows) {
    MakeMap(Field(7, 7), 3, 3);
    Player().SetPath(nullptr);
    if (row.fourWay) UseFourDirections(Player());
    Hold(row.keys);
    const bool direction = map->HandlePlayerKeys();
    const std::string at = std::to_string(row.keys[0]) + (row.fourWay ? " four-way" : "");
    EXPECT_EQ(direction, row.goal != Cell(3, 3)) << at;
    if (row.goal == Cell(3, 3)) {
      EXPECT_EQ(Player().path, nullptr) << at;
      continue;
    }
    ASSERT_NE(Player().path, nullptr) << at;
    const PathNode* goal = Player().path->GetGoal();
    EXPECT_EQ(Cell(goal->x, goal->y), row.goal) << at;
  }
}

TEST_F(PlayerControlTest, KeysWaitForAMovingOrFrozenPlayer) {
  MakeMap(Field(7, 7), 3, 3);
  Hold({kKeyRight});
  Player().stateFlags = Character::kStateFrozen;
  EXPECT_TRUE(map->HandlePlayerKeys());
  EXPECT_EQ(Player().target, nullptr);
  Player().stateFlags = 0;
  Player().sprite->playing = 1;
  EXPECT_TRUE(map->HandlePlayerKeys());
  EXPECT_EQ(Player().target, nullptr) << "a step is playing";
  EXPECT_EQ(Player().path, nullptr);
  Settle(Player());
  EXPECT_TRUE(map->HandlePlayerKeys());
  EXPECT_NE(Player().path, nullptr);
  Hold({});
  EXPECT_FALSE(map->HandlePlayerKeys());
}

// Pushing beyond an edge that has an exit names that edge; an edge without
// one leaves the exit alone. An exit naming no location is forgotten by
// the frame, and one naming a location is entered.
TEST_F(PlayerControlTest, PushingBeyondAnEdgeWithAnExitLeavesTheMap) {
  const struct {
    Cell from;
    int32_t key;
    int32_t edge;
  } rows[] = {{{0, 2}, kKeyLeft, 3}, {{4, 2}, kKeyRight, 2}, {{2, 0}, kKeyUp, 0}, {{2, 4}, kKeyDown, 1}};
  for (const auto& row : rows) {
    MakeMap(Field(5, 5), row.from.first, row.from.second);
    gMapExitEdge = 4;
    Hold({row.key});
    map->HandlePlayerKeys();
    EXPECT_EQ(gMapExitEdge, 4) << row.edge << ": no exit there";
    map->edgeExits[static_cast<size_t>(row.edge)] = "Nowhere";
    map->HandlePlayerKeys();
    EXPECT_EQ(gMapExitEdge, row.edge);
    Hold({});
    map->Update();
    EXPECT_EQ(gMapExitEdge, 4) << row.edge << ": an exit to no location is forgotten";
  }
}

TEST_F(PlayerControlTest, MoneyGoesToTheGoldWhole) {
  MakeMap(Field(6, 6), 1, 1);
  Player().gold = 5;
  ASSERT_NE(AddTakeItem("Gold", {1000}), nullptr);
  MapItem* money = map->DropGold(40000, 4, 4);
  ASSERT_NE(money, nullptr);
  money->id = 7;
  map->PickUpItem(money);
  EXPECT_EQ(Player().gold, 40005) << "above 32767 the amount stays whole";
  EXPECT_TRUE(map->items.empty());
  EXPECT_FALSE(GetExploredArea(map->GetName(), 6, 6)->IsItemTaken(7)) << "money is not remembered";
  map->PickUpItem(nullptr);
}

// A purse of the map file that holds its cell while it lies there gives the
// cell back when taken, as every other item that holds its cell does.
TEST_F(PlayerControlTest, TakenMoneyFreesTheCellItHeld) {
  MakeMap(Field(6, 6), 1, 1);
  Item* purse = AddTakeItem("Purse", TakeItemSpec(1000, "", "purse", "", 1, 0, 1));
  ASSERT_NE(purse, nullptr);
  MapItem* money = map->PlaceItem(purse, 3, 2, 1, 0, ItemLevel::kOwnChoice);
  ASSERT_NE(money, nullptr);
  ASSERT_FALSE(map->IsCellWalkable(3, 2)) << "held while it lies there";
  map->PickUpItem(money);
  EXPECT_TRUE(map->items.empty());
  EXPECT_TRUE(map->IsCellWalkable(3, 2));
}

// Opening and taking: a failing take condition leaves the item closed to be
// tried again; an opened item shows its opened picture and cannot be taken
// twice; an item without one leaves the map after its event; a pick-up item
// joins the inventory, and a remembered one with an id is noted as taken.
TEST_F(PlayerControlTest, ItemsOpenAndAreTaken) {
  const struct {
    const char* name;
    TakeItemSpec spec;
    int32_t id;
    bool staysOnMap;
    bool carried;
    bool remembered;
  } rows[] = {
      {"Chest", {8, "man.bmp", "chest"}, 3, true, false, false},
      {"Lever", {8, "", "lever"}, 0, false, false, false},
      {"Potion", {7, "", "potion", "", 1}, 4, false, true, false},
      {"Key", {8, "", "key", "", 1, 1}, 5, false, true, true},
      {"Ring", {8, "", "ring", "", 1, 1}, 0, false, true, false},
  };
  for (const auto& row : rows) {
    MakeMap(Field(6, 6), 1, 1);
    gExploredAreas.clear();
    Item* definition = AddTakeItem(row.name, row.spec);
    MapItem* item = map->PlaceItem(definition, 2, 2, 1, row.id, ItemLevel::kOwnChoice);
    ASSERT_NE(item, nullptr) << row.name;
    const size_t carriedBefore = Player().GetInventory().size();
    const size_t logBefore = Log().size();
    map->PickUpItem(item);
    EXPECT_EQ(Log().size(), logBefore + 1) << row.name << ": the take event ran once";
    EXPECT_EQ(map->items.size(), row.staysOnMap ? 1u : 0u) << row.name;
    EXPECT_EQ(Player().GetInventory().size(), carriedBefore + (row.carried ? 1 : 0)) << row.name;
    EXPECT_EQ(GetExploredArea(map->GetName(), 6, 6)->IsItemTaken(row.id), row.remembered) << row.name;
    if (row.staysOnMap) {
      EXPECT_EQ(item->opened, 1);
      EXPECT_NE(item->sprite->GetImageSlot(), nullptr);
      map->PickUpItem(item);
      EXPECT_EQ(Log().size(), logBefore + 1) << "an opened item is not opened again";
    }
  }
}

TEST_F(PlayerControlTest, AFailingTakeConditionLeavesTheItemClosed) {
  MakeMap(Field(6, 6), 1, 1);
  SetGlobalValue("open", "no");
  MapItem* item = map->PlaceItem(AddTakeItem("Door", {8, "", "door", "open", 1, 0, 1}), 3, 3, 1, 0,
                                 ItemLevel::kOwnChoice);
  ASSERT_NE(item, nullptr);
  map->SetCellWalkable(3, 3, 0);
  map->PickUpItem(item);
  EXPECT_EQ(item->opened, 0);
  EXPECT_TRUE(Log().empty());
  SetGlobalValue("open", "yes");
  map->PickUpItem(item);
  EXPECT_EQ(Log(), (std::vector<std::string>{"door"}));
  EXPECT_TRUE(map->IsCellWalkable(3, 3)) << "taking it frees its cell";
}

TEST_F(PlayerControlTest, TakingAnItemLyingOffTheMapWritesNothingOutside) {
  MakeMap(Field(6, 6), 1, 1);
  MapItem* item = map->PlaceItem(AddTakeItem("Far", {8, "", "", "", 1, 0, 1}), 2, 2, 1, 0, ItemLevel::kOwnChoice);
  ASSERT_NE(item, nullptr);
  item->SetCell(40, -3);
  map->PickUpItem(item);
  EXPECT_TRUE(map->items.empty());
}

TEST_F(PlayerControlTest, KeysAimAtTheCharacterOnTheGoalCell) {
  MakeMap(Field(7, 7), 3, 3);
  Character& npc = Npc(4, 3);
  Hold({kKeyRight});
  EXPECT_TRUE(map->HandlePlayerKeys());
  EXPECT_EQ(Player().target, &npc);
  EXPECT_EQ(Player().path, nullptr) << "no path toward a target by the keys";
}

// A click on a far cell walks the path the path finder gives, a step per
// rest of the sprite; releasing the button keeps the path.
TEST_F(PlayerControlTest, AClickOnACellWalksThere) {
  MakeMap({"........", "........", "...#....", "...#....", "........"}, 1, 2);
  std::unique_ptr<Path> expected = Player().FindPath(map.get(), 1, 2, 6, 3, 35, GoalMode::kAcceptNearGoal);
  ASSERT_NE(expected, nullptr);
  std::vector<Cell> way;
  for (auto it = expected->Steps().rbegin(); it != expected->Steps().rend(); ++it) way.emplace_back((*it)->x, (*it)->y);
  Press(6 * 32 + 16, 3 * 32 + 16);
  map->Update();
  Release();
  // The first step is under way; the rest of the path finder's way is kept.
  EXPECT_EQ(PlayerCell(), way.front());
  ASSERT_NE(Player().path, nullptr);
  std::vector<Cell> kept;
  for (auto it = Player().path->Steps().rbegin(); it != Player().path->Steps().rend(); ++it) {
    kept.emplace_back((*it)->x, (*it)->y);
  }
  EXPECT_EQ(kept, std::vector<Cell>(way.begin() + 1, way.end()));
  for (int i = 0; i < 60 && !(PlayerCell() == Cell(6, 3) && !Player().IsSpriteInMotion()); ++i) map->Update();
  EXPECT_EQ(PlayerCell(), Cell(6, 3));
}

// A click on an item walks next to it and takes it there (with keyboard
// control on, releasing the button would forget the item).
TEST_F(PlayerControlTest, AClickOnAnItemWalksNextToItAndTakesIt) {
  MakeMap(Field(9, 5), 1, 2);
  SetKeyboardControlEnabled(false);
  MapItem* item = map->PlaceItem(AddTakeItem("Gem", {8, "", "gem", "", 1}), 6, 2, 1, 0, ItemLevel::kOwnChoice);
  ASSERT_NE(item, nullptr);
  map->SetCellWalkable(6, 2, 0);
  const int32_t px = TruncateToInt(item->sprite->baseX);
  const int32_t py = TruncateToInt(item->sprite->baseY);
  Press(px, py);
  map->Update();
  ASSERT_EQ(Player().pickUpGoal, item);
  Release();
  for (int i = 0; i < 40 && !map->items.empty(); ++i) map->Update();
  EXPECT_TRUE(map->items.empty());
  EXPECT_EQ(Log(), (std::vector<std::string>{"gem"}));
  EXPECT_EQ(PlayerCell(), Cell(5, 2)) << "it stopped next to the item";
  EXPECT_FALSE(map->IsCellWalkable(6, 2)) << "the item's cell keeps its byte";
}

// A four-direction player whose collision circle reaches past the next cell
// still walks to the cell next to a clicked item of its row, and takes it.
TEST_F(PlayerControlTest, AFourDirectionPlayerWithACircleWalksNextToAClickedItem) {
  const struct {
    int32_t cell;
    int32_t radius;
  } rows[] = {{32, 32}, {16, 16}, {16, 32}};
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << "cells of " << row.cell << ", radius " << row.radius);
    MakeMap(Field(9, 5), 1, 2, row.cell);
    ClearLog();
    SetKeyboardControlEnabled(false);
    UseFourDirections(Player());
    // The player's walk is the only sprite of its picture.
    auto* walk = const_cast<AnimationDef*>(Player().sprite->GetImageSlot()->GetAnimation());
    ASSERT_NE(walk, nullptr);
    walk->collisionRadius = row.radius;
    MapItem* item = map->PlaceItem(AddTakeItem("Gem", {8, "", "gem", "", 1}), 6, 2, 1, 0, ItemLevel::kOwnChoice);
    ASSERT_NE(item, nullptr);
    map->SetCellWalkable(6, 2, 0);
    Press(TruncateToInt(item->sprite->baseX), TruncateToInt(item->sprite->baseY));
    map->Update();
    ASSERT_EQ(Player().pickUpGoal, item);
    Release();
    for (int i = 0; i < 80 && !map->items.empty(); ++i) map->Update();
    EXPECT_TRUE(map->items.empty());
    EXPECT_EQ(PlayerCell(), Cell(5, 2)) << "it stopped next to the item";
    walk->collisionRadius = 0;
    SetKeyboardControlEnabled(true);
  }
}

// A click on a character without stamina walks to within two cells, runs
// its talk event once and forgets it.
TEST_F(PlayerControlTest, AClickOnACharacterWithoutStaminaTalks) {
  MakeMap(Field(10, 5), 1, 2);
  Character& trader = Npc(7, 2, 0);
  trader.baseEngageRange = -1;
  trader.RecomputeValues();
  trader.events = {nullptr, nullptr, LogEvent("hello")};
  SetKeyboardControlEnabled(false);
  Press(7 * 32 + 16, 2 * 32 + 16);
  map->Update();
  Release();
  for (int i = 0; i < 40; ++i) map->Update();
  EXPECT_EQ(Log(), (std::vector<std::string>{"hello"}));
  EXPECT_EQ(Player().target, nullptr);
  EXPECT_LE(trader.distanceToPlayer, 2);
}

// The attack key acts toward the goal cell once and not again while held:
// toward a character without stamina it talks.
TEST_F(PlayerControlTest, TheAttackKeyActsOncePerPress) {
  MakeMap(Field(7, 7), 3, 3);
  Character& trader = Npc(4, 3, 0);
  trader.baseEngageRange = -1;
  trader.RecomputeValues();
  trader.events = {nullptr, nullptr, LogEvent("hello")};
  const int8_t savedKey = gMapAttackKey;
  gMapAttackKey = 'a';
  Hold({kKeyRight, 'a'});
  map->HandlePlayerKeys();
  EXPECT_EQ(Log(), (std::vector<std::string>{"hello"}));
  EXPECT_EQ(Player().GetStateFlags() & Character::kStateActingTowardCell, Character::kStateActingTowardCell);
  map->HandlePlayerKeys();
  EXPECT_EQ(Log().size(), 1u) << "held: no second action";
  gMapAttackKey = savedKey;
}

}  // namespace
}  // namespace kqtest
