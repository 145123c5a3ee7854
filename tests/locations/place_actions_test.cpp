// The place and map actions on an 8 x 6 map: entering another location (and
// what a failed map does to the event and the player's cell), saving and
// returning to a place, rewriting one cell (bounds, flags, an event that
// replaces itself), and the named sprites of a map.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/app/game_state.h"
#include "core/app/main_loop.h"
#include "core/app/message_pump.h"
#include "core/data/text_utils.h"
#include "core/locations/location.h"
#include "core/locations/location_return.h"
#include "core/rules/character.h"
#include "core/script/event.h"
#include "core/script/event_action.h"
#include "core/script/global_variables.h"
#include "host/host.h"
#include "presentation/graphics/scene.h"
#include "tests/fixtures/event_builder.h"
#include "tests/locations/place_test_map.h"
#include "tests/locations/traced_location.h"
#include "world/map.h"
#include "world/map_sprite.h"

namespace kqtest {
namespace {

ActionSpec Sprites(const std::string& clauses, const std::string& redraw = "0") {
  return {"", "St", {clauses, redraw}};
}

// The event "other" is the one of two actions.
bool IsOther(const Event* event) { return event != nullptr && event->MainActions().size() == 2; }

TEST_F(PlaceActionsTest, TeleportEntersAndAFailedMapStopsTheEvent) {
  AddPlace("Forest", kMapLocationKind);
  AddPlace("Shop", kShopLocationKind);
  AddPlace("Chapel", kEventLocationKind);
  AddPlace("Cave", kMapLocationKind, {}, 1);
  const struct {
    const char* name;
    std::vector<std::string> calls;
    bool playerCellFreed;
    bool aborted;
  } rows[] = {
      {"Nowhere", {}, false, false},
      {"", {}, false, false},
      // A shop and an event location run over the map: the party stays.
      {"shop", {"enter Shop"}, false, false},
      {"Chapel", {"enter Chapel"}, false, false},
      {"Forest", {"enter Forest"}, true, false},
      // The map file is missing: the old map stays, and so does the player.
      {"Cave", {"enter Cave"}, false, true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    SetCurrentLocation(town);
    map->SetCellWalkable(2, 3, 0);
    gPlaceCalls.clear();
    gEventAbortRequested = 0;
    Execute({"", "Teleport", {r.name, "", ""}});
    EXPECT_EQ(gPlaceCalls, r.calls);
    EXPECT_EQ(Walkable(2, 3), r.playerCellFreed);
    EXPECT_EQ(gEventAbortRequested != 0, r.aborted);
  }

  // Inside an event: after a teleport the event goes on in the new place;
  // after a failed one it stops.
  SetCurrentLocation(town);
  gEventAbortRequested = 0;
  EventOf(EventSpec({{"", "Teleport", {"Forest", "", ""}}, {"", "Save place", {}}}))->Run();
  ASSERT_EQ(gLocationStack.size(), 1u);
  EXPECT_EQ(gLocationStack[0].placeName, "Forest");
  SetCurrentLocation(town);
  EventOf(EventSpec({{"", "Teleport", {"Cave", "", ""}}, {"", "Save place", {}}}))->Run();
  EXPECT_EQ(gLocationStack.size(), 1u);
}

TEST_F(PlaceActionsTest, SaveAndReturnToAPlace) {
  Location* shrine = AddPlace("Shrine", kPictureLocationKind);
  // Nothing to return to: the event goes on.
  Execute({"", "Return", {}});
  EXPECT_TRUE(gPlaceCalls.empty());
  EXPECT_EQ(gEventAbortRequested, 0);

  Execute({"", "Save place", {}});
  ASSERT_EQ(gLocationStack.size(), 1u);
  EXPECT_EQ(gLocationStack[0].placeName, "Town");
  EXPECT_EQ(gLocationStack[0].x, 2);
  EXPECT_EQ(gLocationStack[0].y, 3);
  SetCurrentLocation(shrine);
  gPlayer->SetTilePosition(7, 7);
  Execute({"", "Return", {}});
  EXPECT_EQ(gPlaceCalls, std::vector<std::string>{"enter Town"});
  EXPECT_EQ(GetCurrentLocation(), town);
  EXPECT_TRUE(gLocationStack.empty());
  int32_t x = 0, y = 0;
  gPlayer->GetTilePosition(x, y);
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(2, 3));
  EXPECT_EQ(gEventAbortRequested, 0);
}

TEST_F(PlaceActionsTest, MapPositionMovesThePlayerUnchecked) {
  map->AttachPlayer();
  const MapSprite* sprite = gPlayer->GetSprite();
  ASSERT_NE(sprite, nullptr);
  Execute({"", "Map Position", {"4", "6"}});
  int32_t x = 0, y = 0;
  gPlayer->GetTilePosition(x, y);
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(3, 5));
  EXPECT_TRUE(Walkable(2, 3));  // the cell left
  EXPECT_EQ(sprite->baseX, 3 * 32 + 16);
  EXPECT_EQ(sprite->baseY, 5 * 32 + 16);
  // Off the map either way: stored as given, and nothing reads past the map.
  for (const char* cell : {"0", "9999", "-2147483648"}) {
    Execute({"", "Map Position", {cell, cell}});
    gPlayer->GetTilePosition(x, y);
    EXPECT_EQ(x, static_cast<int32_t>(ParseInteger(cell) - int64_t{1})) << cell;  // wraps as 32 bits
  }
  Execute({"", "Map Position", {"2", "2"}});
  // Without a game in progress the player stays.
  SetGameInProgress(false);
  Execute({"", "Map Position", {"5", "5"}});
  gPlayer->GetTilePosition(x, y);
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(1, 1));
}

TEST_F(PlaceActionsTest, ChangeCellKeepsToTheMapAndItsFlags) {
  // 1-based cells: only 1..8 x 1..6 are on the map.
  const struct {
    const char* x;
    const char* y;
    bool changed;
  } cells[] = {{"0", "1", false}, {"1", "1", true}, {"8", "6", true}, {"9", "6", false},
               {"1", "7", false}, {"-2147483648", "1", false}, {"1", "0", false}};
  for (const auto& c : cells) {
    SCOPED_TRACE(std::string(c.x) + "," + c.y);
    for (int32_t x = 0; x < 8; ++x) {
      for (int32_t y = 0; y < 6; ++y) map->SetCellWalkable(x, y, 1);
    }
    Execute(ChangeCell(c.x, c.y, "010", "", "0", ""));
    int32_t blocked = 0;
    for (int32_t x = 0; x < 8; ++x) {
      for (int32_t y = 0; y < 6; ++y) blocked += Walkable(x, y) ? 0 : 1;
    }
    EXPECT_EQ(blocked, c.changed ? 1 : 0);
  }

  // The walkability flag alone only blocks: ground and event stay.
  const Event* before = map->CellAt(0, 0)->event;
  ASSERT_NE(before, nullptr);
  Execute(ChangeCell("1", "1", "010", "grass.bmp", "0", "other"));
  EXPECT_FALSE(Walkable(0, 0));
  EXPECT_EQ(map->CellAt(0, 0)->event, before);
  EXPECT_EQ(map->groundGrid[0][0], nullptr);

  // Ground and event flags; a picture that finds nothing leaves the ground.
  Execute(ChangeCell("3", "2", "101", "grass.bmp", "1", "other"));
  ASSERT_NE(map->groundGrid[1][2], nullptr);
  EXPECT_EQ(map->groundGrid[1][2]->width, 32);
  EXPECT_TRUE(IsOther(map->CellAt(2, 1)->event));
  Execute(ChangeCell("4", "2", "100", "missing.bmp", "1", ""));
  EXPECT_EQ(map->groundGrid[1][3], nullptr);
  // An empty event name clears the cell's event; the walkable flag is '1' or not.
  Execute(ChangeCell("3", "2", "011", "", "1x", ""));
  EXPECT_EQ(map->CellAt(2, 1)->event, nullptr);
  EXPECT_TRUE(Walkable(2, 1));

  // Without a game in progress nothing changes.
  SetGameInProgress(false);
  Execute(ChangeCell("5", "5", "010", "", "0", ""));
  EXPECT_TRUE(Walkable(4, 4));
}

TEST_F(PlaceActionsTest, ACellEventMayReplaceItselfWhileItRuns) {
  // The cell's event "self" sets the event of cell (2, 2), then of its own cell.
  const Event* self = map->CellAt(0, 0)->event;
  ASSERT_NE(self, nullptr);
  map->SetCellEvent(1, 1, nullptr);
  RunEventCopy(self);
  EXPECT_TRUE(IsOther(map->CellAt(1, 1)->event));
  // Its own cell now: the running copy outlives the event it was made from.
  map->SetCellEvent(1, 1, nullptr);
  auto replaceOwn = EventOf(EventSpec({ChangeCell("1", "1", "001", "", "", "other"), EndAction()}));
  map->SetCellEvent(0, 0, std::move(replaceOwn));
  RunEventCopy(map->CellAt(0, 0)->event);
  DrainRetired();
  EXPECT_TRUE(IsOther(map->CellAt(0, 0)->event));
}

TEST_F(PlaceActionsTest, SpritesOnAMap) {
  Execute(Sprites("0,guard,flag.bmp,100,40,talk****4,rug,rug.bmp,,8,****5,roof,roof.bmp,3,****0,,plain.bmp,1,2,"));
  ASSERT_EQ(map->eventSprites.size(), 4u);
  const struct {
    const char* name;
    int32_t choice;
    float x, y;
    const char* event;
  } added[] = {{"guard", 0, 100, 40, "talk"}, {"rug", -1, 32767, 8, ""}, {"roof", 1, 3, 32767, ""},
               {"", 0, 1, 2, ""}};
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(added[i].name);
    const MapSprite& sprite = *map->eventSprites[i];
    EXPECT_EQ(sprite.name, added[i].name);
    EXPECT_EQ(sprite.layerChoice, added[i].choice);
    EXPECT_EQ(sprite.baseX, added[i].x);
    EXPECT_EQ(sprite.baseY, added[i].y);
    EXPECT_EQ(sprite.eventName, added[i].event);
  }
  // A sprite with an event is a hot spot.
  ASSERT_EQ(map->hotSpots.size(), 1u);
  EXPECT_EQ(map->hotSpots[0]->name, "guard");

  // Operation 1 is for picture locations: nothing on a map.
  Execute(Sprites("1,guard,other.bmp,5,5,:"));
  EXPECT_EQ(map->eventSprites[0]->baseX, 100);
  Execute(Sprites("2,guard"));
  EXPECT_EQ(map->eventSprites[0]->GetImageSlot(), nullptr);
  EXPECT_NE(map->eventSprites[1]->GetImageSlot(), nullptr);
  Execute(Sprites("3"));
  EXPECT_EQ(map->eventSprites[1]->GetImageSlot(), nullptr);
  EXPECT_EQ(map->eventSprites[2]->GetImageSlot(), nullptr);
  // The unnamed sprite stays.
  EXPECT_NE(map->eventSprites[3]->GetImageSlot(), nullptr);

  // A shop, an event location or no location: nothing.
  for (int16_t kind : {kShopLocationKind, kEventLocationKind}) {
    SetCurrentLocation(AddPlace("Other" + std::to_string(kind), kind));
    Execute(Sprites("0,x,flag.bmp,1,1,"));
  }
  SetCurrentLocation(nullptr);
  Execute(Sprites("0,x,flag.bmp,1,1,"));
  EXPECT_EQ(map->eventSprites.size(), 4u);
}

// Frames drawn while the sprites action runs, and the suspension count seen
// in each.
std::vector<int32_t> gFrameSuspension;
bool CountingPoll(host::Event& out) {
  out = host::Event{};
  if (gMainScene != nullptr) gFrameSuspension.push_back(gMainScene->suspendCount);
  return false;
}

TEST_F(PlaceActionsTest, SpritesShowAtOnceWhenAsked) {
  SetMessageSource(MessageSource{CountingPoll, nullptr, nullptr});
  gMainScene = new Scene();
  ASSERT_EQ(gMainScene->Create(64, 48, 24, 0), 0);
  gMainScene->suspendCount = 2;
  gFrameSuspension.clear();
  Execute(Sprites("0,a,flag.bmp,1,1,", "0"));
  EXPECT_TRUE(gFrameSuspension.empty());
  Execute(Sprites("0,b,flag.bmp,1,1,", "1"));
  EXPECT_EQ(gFrameSuspension, std::vector<int32_t>{0});
  EXPECT_EQ(gMainScene->suspendCount, 2);
  EXPECT_EQ(map->eventSprites.size(), 2u);
  delete gMainScene;
  gMainScene = nullptr;
  ResetMessageSource();
}

}  // namespace
}  // namespace kqtest
