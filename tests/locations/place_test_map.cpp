/*
 * Turns action and event descriptions into bytes, reads them back through the engine's own
 * readers, and prepares the world that the place action tests run them in. SetUp works from the
 * bottom up: files and picture pools, the scenario archive, the map, then the current place and
 * the player on it. TearDown takes the same global state apart, and its order matters because the
 * map, the player and the place refer to one another.
 */
#include "tests/fixtures/picture_pools.h"
#include "tests/locations/place_test_map.h"

#include "core/app/game_state.h"
#include "core/data/data_archive.h"
#include "core/data/data_files.h"
#include "core/locations/location_return.h"
#include "core/records/record_lists.h"
#include "core/rules/character.h"
#include "core/script/global_variables.h"
#include "core/script/retire_list.h"
#include "platform/files/plat_files.h"
#include "presentation/graphics/picture_pool.h"
#include "tests/fixtures/data_stream_fixtures.h"
#include "tests/fixtures/scenario_builder.h"
#include "tests/fixtures/world_builder.h"
#include "tests/locations/traced_location.h"
#include "world/map_file.h"
#include "world/map_sprite.h"

namespace kqtest {

namespace {

PixelBuffer* LoadFromData(const std::string& name, int* status) { return LoadDataPicture(name, status); }

}  // namespace

EventAction ActionOf(const ActionSpec& spec) {
  EventAction action;
  auto stream = MemoryStreamOf(BuildActionBytes(spec));
  action.Read(*stream);
  return action;
}

void Execute(const ActionSpec& spec) { ActionOf(spec).Execute(); }

std::unique_ptr<Event> EventOf(const EventSpec& spec) {
  auto stream = MemoryStreamOf(BuildEventBytes(spec));
  auto event = std::make_unique<Event>();
  event->Read(*stream);
  return event;
}

ActionSpec ChangeCell(const std::string& x, const std::string& y, const std::string& flags, const std::string& ground,
                      const std::string& walkable, const std::string& event) {
  // Each flag travels as a field of its own: "001" becomes "0", "0", "1", which changes the event
  // alone. The text needs at least two characters, since substr throws when it starts past the
  // end.
  return {"", "Change cell",
          {x, y, flags.substr(0, 1), flags.substr(1, 1), flags.substr(2, 1), ground, walkable, event}};
}

void PlaceActionsTest::SetUp() {
  ASSERT_EQ(PlatInitFiles(), kPlatErrNone);
  SetPictureLoader(&LoadFromData);
  gPermanentPicturePool = CreatePicturePool(kPicturePoolKindPermanent);
  gGamePicturePool = CreatePicturePool(kPicturePoolKindGame);
  gGroundPicturePool = CreatePicturePool(kPicturePoolKindGame);
  SelectPicturePool(gGamePicturePool);
  SetMapLoadingFrame([] { return 0; });
  const EventSpec self({ChangeCell("2", "2", "001", "", "", "other")});
  SetScenarioArchive(std::make_unique<DataArchive>(MemoryStreamOf(
      BuildArchive({{"pictures", {{"grass.bmp", BuildBitmapPicture(32, 32, 0, 200, 0)}}},
                    EventDefsFolder({{"other", EventSpec({EndAction(), EndAction()})}, {"self", self}})})
          .bytes)));

  MapSpec spec;
  spec.width = 8;
  spec.height = 6;
  // The last number of a run counts the repeats after its first cell: 0 gives one cell and 46
  // gives 47, together the 48 cells of 8 x 6. The ground run of 47 fills the same 48.
  spec.cells = {{1, "self", 0}, {1, "", 46}};
  spec.levels.emplace_back();
  spec.hasGround = true;
  spec.groundColumns = 8;
  spec.groundRows = 6;
  spec.ground = {{0, 47}};
  mapStream = MemoryStreamOf(BuildMapBytes(spec));
  mapStream->PushPathPart("Town.zma");
  map = std::make_unique<Map>(*mapStream);
  ASSERT_EQ(map->Read(*mapStream), 0);
  ASSERT_EQ(gCurrentMap, map.get());

  town = AddPlace("Town", kMapLocationKind);
  SetCurrentLocation(town);
  CreatePlayer();
  gPlayer->stamina = 10;
  gPlayer->SetTilePosition(2, 3);
  map->SetCellWalkable(2, 3, 0);
  SetGameInProgress(true);
  gGameState = kGameRunning;
  // The call trace is a global shared by the tests, so it is emptied once the fixture's own places
  // are set up.
  gPlaceCalls.clear();
  gEventAbortRequested = 0;
  InitLocationStack();
}

void PlaceActionsTest::TearDown() {
  FreeLocationStack();
  SetGameInProgress(false);
  gGameState = 0;
  gEventAbortRequested = 0;
  // The test keeps the player's sprite: the player lets it go first.
  std::unique_ptr<MapSprite> playerSprite;
  // GoogleTest runs TearDown even when an ASSERT ended SetUp early, so the player may not exist
  // yet.
  if (gPlayer != nullptr && gPlayer->sprite != nullptr) {
    playerSprite.reset(gPlayer->sprite);
    gPlayer->sprite = nullptr;
    // The map drops its references to the sprite before it is destroyed; the sprite itself lives
    // until this function returns.
    map->solidSprites.clear();
    map->SetCameraTarget(nullptr, 1, 1);
  }
  map.reset();
  mapStream.reset();
  // The location list owns the place and town only points to it, so the current location is reset
  // before the record lists are cleared.
  SetCurrentLocation(nullptr);
  DeletePlayer();
  DrainRetired();
  ClearAllRecordLists();
  SetMapLoadingFrame(nullptr);
  kqtest::DeletePicturePoolsAndLoader();
  RemoveScenarioArchive();
  PlatShutdownFiles();
}

}  // namespace kqtest
