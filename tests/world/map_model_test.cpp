// The map model: cell queries, cell events and who owns them, sprites added
// and removed by events, the camera target, and the map's lifetime.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/app/frame_clock.h"
#include "core/app/game_state.h"
#include "presentation/graphics/pause_snapshot.h"
#include "core/app/menus.h"
#include "core/script/event.h"
#include "core/script/game_queries.h"
#include "core/script/retire_list.h"
#include "presentation/graphics/scene.h"
#include "tests/fixtures/data_stream_fixtures.h"
#include "tests/world/world_test_support.h"
#include "world/image_slot.h"
#include "world/map.h"
#include "world/map_sprite.h"

namespace kqtest {
namespace {

// Checks a map's own bookkeeping against an open 6 by 5 field that SetUp builds anew for each
// test. The tests fill the map's public lists and cells by hand or through its methods, then read
// those lists back to see what moved, stayed or went. Removal works in two stages throughout: an
// object is first detached or retired and is deleted later, by a sweep or by DrainRetired. The map
// under test is also the current map the script queries see, so tests that replace or drop it
// check the globals too.
class MapModelTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    // The two pictures differ in what AddSprite makes of them: plain.bmp is a still picture
    // without a collision circle, round.zan an animation with a circle of radius 10.
    Mount({PictureFile("plain.bmp", 8, 3),
           {"round.zan", BuildAnimationDefBytes(AnimationDefSpec("r", {"plain.bmp"}, {PlainAnimation("a", 0, 0, 1)},
                                                                  1, 0, 0, 10, 0))}},
          {{"ev", EventSpec({EndAction()})}});
    map = OpenFieldMap(6, 5);
  }
  void TearDown() override {
    // The map goes while the base fixture still stands. The check after both steps fails if a test
    // leaves some map current.
    map.reset();
    WorldTest::TearDown();
    EXPECT_EQ(gCurrentMap, nullptr);
  }
  // A solid sprite whose own circle of radius r is centred on (x, y).
  MapSprite* Solid(int32_t x, int32_t y, int32_t r) {
    auto* s = new MapSprite;
    s->SetImageSlot(new ImageSlot("Pictures/plain.bmp"), SlotOwnership::kOwned);
    s->SetPosition(x, y);
    // plain.bmp brings no circle of its own, so the radius has to be set here. The sprite joins
    // both lists, as AddSprite does with round.zan.
    s->ownRadius = r;
    map->eventSprites.push_back(s);
    map->solidSprites.push_back(s);
    return s;
  }
  std::unique_ptr<Map> map;
};

// Asking about cell (3, 4) probes the centre of cell (2, 3), which is (80, 112), right on the
// blocker. Asking about (2, 3) probes (48, 80), 32 pixels off along both axes, and that counts as
// a distance of 32, not the diagonal 45. With no mover the two answers fit a mover's circle wider
// than 6 and at most 38: 0 - 10 - r + 16 is below zero, 32 - 10 - r + 16 is not.
TEST_F(MapModelTest, CellFreeProbesTheCentreOfTheCellUpAndLeft) {
  // A sprite centred on cell (2, 3): (80, 112), radius 10; margin 16.
  MapSprite* blocker = Solid(80, 112, 10);
  MapSprite mover;
  mover.SetImageSlot(new ImageSlot("Pictures/plain.bmp"), SlotOwnership::kOwned);
  EXPECT_FALSE(map->IsCellFree(3, 4, nullptr));
  EXPECT_TRUE(map->IsCellFree(2, 3, nullptr));
  mover.ownRadius = 0;
  EXPECT_TRUE(map->IsCellFree(3, 4, &mover));
  EXPECT_TRUE(map->CanEnterCell(3, 4, &mover)) << "then only bounds and walkability count";
  mover.ownRadius = 40;
  EXPECT_FALSE(map->IsCellFree(2, 3, &mover)) << "32 - 10 - 40 + 16 < 0";
  EXPECT_TRUE(map->IsCellFree(3, 4, blocker)) << "the mover is not tested against itself";
  // The exact boundary: d - R - r + margin = 0 does not block.
  map->solidMargin = 0;
  // 32 - 10 - 22 is 0 and leaves the cell free; one pixel more gives -1 and blocks it.
  mover.ownRadius = 22;
  EXPECT_TRUE(map->IsCellFree(2, 3, &mover));
  mover.ownRadius = 23;
  EXPECT_FALSE(map->IsCellFree(2, 3, &mover));
}

TEST_F(MapModelTest, CellQueriesOutsideTheMapAndWalkableBytes) {
  // The rows take both far corners of the field and one step past each of its four sides.
  const struct {
    int32_t x, y;
    bool inside;
  } rows[] = {{0, 0, true}, {5, 4, true}, {-1, 0, false}, {0, -1, false}, {6, 0, false}, {0, 5, false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << row.x << "," << row.y);
    EXPECT_EQ(map->IsCellWalkable(row.x, row.y), row.inside);
    EXPECT_EQ(map->CanEnterCell(row.x, row.y, nullptr), row.inside);
    // The setters are called for outside cells as well: they have to pass over them, and the
    // queries must go on answering false whatever was written.
    map->SetCellWalkable(row.x, row.y, 0);
    EXPECT_FALSE(map->IsCellWalkable(row.x, row.y));
    map->SetCellWalkable(row.x, row.y, 2);
    EXPECT_EQ(map->IsCellWalkable(row.x, row.y), row.inside) << "any non-zero byte is walkable";
    map->SetCellEvent(row.x, row.y, nullptr);
  }
  EXPECT_EQ(map->cells[0][0].walkable, 2) << "stored unchanged";
}

TEST_F(MapModelTest, ReplacedCellEventsAreRetiredOnceNoCellHoldsThem) {
  auto first = LoadEventByName("ev");
  // The map's events list owns the event and the cells hold bare pointers to it, so the pointer is
  // taken before ownership moves.
  Event* shared = first.get();
  map->events.push_back(std::move(first));
  map->cells[1][1].event = shared;
  // Cells are indexed by column, then row: this is the cell that SetCellEvent(2, 1) changes below.
  map->cells[2][1].event = shared;
  map->steppedEvents = {SteppedEvent{shared, 1, 1}};

  map->SetCellEvent(1, 1, LoadEventByName("ev"));
  EXPECT_EQ(map->events.size(), 2u);
  EXPECT_EQ(map->cells[2][1].event, shared) << "another cell still holds it";
  EXPECT_EQ(CountRetired(), 0u);

  map->SetCellEvent(2, 1, nullptr);
  EXPECT_EQ(map->cells[2][1].event, nullptr);
  // Only the replacement put on (1, 1) is left. The shared event went from the list with its last
  // cell, and its collected run went too.
  EXPECT_EQ(map->events.size(), 1u);
  EXPECT_TRUE(map->steppedEvents.empty());
  EXPECT_EQ(CountRetired(), 1u) << "freed once no event runs";
  DrainRetired();
  EXPECT_EQ(CountRetired(), 0u);
}

// The cells of a run hold one event, each as its own: replacing one cell's
// takes only that cell's collected run out of the stepped events, and the
// event goes once the last cell gives it up.
TEST_F(MapModelTest, ACellGivesUpItsRunsEventForItselfOnly) {
  auto first = LoadEventByName("ev");
  Event* shared = first.get();
  map->events.push_back(std::move(first));
  map->cells[1][1] = MapCell{1, CellEventKind::kOwn, shared};
  map->cells[2][1] = MapCell{1, CellEventKind::kOwn, shared};
  // One event is collected twice, once for each cell. Dropping entries by event alone would lose
  // the run of (2, 1) as soon as (1, 1) changes, so the cell has to match as well.
  map->steppedEvents = {SteppedEvent{shared, 1, 1}, SteppedEvent{shared, 2, 1}};

  map->SetCellEvent(1, 1, LoadEventByName("ev"));
  EXPECT_EQ(map->steppedEvents, (std::vector<SteppedEvent>{{shared, 2, 1}}));
  EXPECT_EQ(map->cells[2][1].event, shared);
  EXPECT_EQ(CountRetired(), 0u);

  map->SetCellEvent(2, 1, nullptr);
  EXPECT_TRUE(map->steppedEvents.empty());
  EXPECT_EQ(map->events.size(), 1u);
  EXPECT_EQ(CountRetired(), 1u);
  DrainRetired();
}

TEST_F(MapModelTest, AddSpriteListsByChoiceAndKind) {
  // The choice's sign picks the list: 0 goes among the main sprites, -1 to level 0, and 1 and 5 to
  // level 2. An event name makes the sprite a hot spot, even the bare ":".
  const struct {
    const char* picture;
    int32_t choice;
    const char* event;
    size_t list;  // 0 below, 1 main event sprites, 2 above
    bool hotSpot;
    bool animated;
  } rows[] = {
      {"plain.bmp", 0, "", 1, false, false},
      {"plain.bmp", -1, "ev", 0, true, false},
      {"plain.bmp", 5, ":", 2, true, false},
      {"round.zan", 1, "", 2, false, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.choice);
    map->AddSprite(row.picture, 7, 9, "n", row.choice, row.event);
    MapSprite* s = map->eventSprites.back();
    EXPECT_EQ(s->baseX, 7.0f);
    EXPECT_EQ(s->baseY, 9.0f);
    EXPECT_EQ(s->name, "n");
    EXPECT_EQ(s->eventName, row.event);
    EXPECT_EQ(s->layerChoice, row.choice);
    EXPECT_TRUE(s->OwnsImageSlot());
    const SpriteList& placed = row.list == 1 ? map->mainEventSprites : map->levelSprites[row.list == 0 ? 0 : 2];
    EXPECT_EQ(placed.back(), s);
    // The lists keep the sprites of earlier rows, so the test is whether the last entry is this
    // sprite. At the fourth row hotSpots still holds two sprites, neither of them the new one.
    EXPECT_EQ(!map->hotSpots.empty() && map->hotSpots.back() == s, row.hotSpot);
    EXPECT_EQ(!map->animatedSprites.empty() && map->animatedSprites.back() == s, row.animated);
    EXPECT_EQ(!map->solidSprites.empty() && map->solidSprites.back() == s, row.animated) << "radius 10";
    if (row.animated) {
      EXPECT_EQ(s->playingOnce, 1);
      EXPECT_EQ(s->playing, 1);
    }
  }
}

TEST_F(MapModelTest, RemovingByNameDropsSlotsAndTheSweepDeletes) {
  Scene scene;
  ASSERT_EQ(scene.Create(64, 48, 24, 0), 0);
  map->AddSprite("round.zan", 1, 1, "Door", 0, "ev");
  map->AddSprite("plain.bmp", 2, 2, "door", -1, "");
  map->AddSprite("plain.bmp", 3, 3, "", 1, "ev");
  // Removing by name leaves the sprite in eventSprites without its slot, so this pointer and the
  // indexes below hold until the sweep.
  MapSprite* upper = map->eventSprites[0];
  map->SetCameraTarget(upper, 4, 0);

  map->RemoveSpriteNamed("door");
  EXPECT_NE(upper->GetImageSlot(), nullptr) << "names compare with case";
  EXPECT_EQ(map->eventSprites[1]->GetImageSlot(), nullptr);
  map->RemoveSpriteNamed("Door");
  EXPECT_EQ(upper->GetImageSlot(), nullptr);
  EXPECT_EQ(map->GetCameraTarget(), nullptr) << "the camera came back to the player";
  EXPECT_EQ(map->cameraSpeed, 1);
  EXPECT_TRUE(map->solidSprites.empty());
  // Two sprites had the event "ev"; the unnamed one keeps its place.
  EXPECT_EQ(map->hotSpots.size(), 1u);

  // The sweep deletes the sprites that have no slot and takes them out of the remaining lists, so
  // upper must not be used after it.
  map->SweepDeadSprites();
  ASSERT_EQ(map->eventSprites.size(), 1u);
  EXPECT_TRUE(map->eventSprites[0]->name.empty());
  EXPECT_TRUE(map->mainEventSprites.empty());
  EXPECT_TRUE(map->levelSprites[0].empty());
  EXPECT_EQ(map->levelSprites[2].size(), 1u);
  EXPECT_TRUE(map->animatedSprites.empty());

  map->AddSprite("plain.bmp", 4, 4, "x", 0, "");
  // No sweep follows, so the sprite named "x" is still at index 1, with its slot gone.
  map->RemoveNamedSprites();
  EXPECT_NE(map->eventSprites[0]->GetImageSlot(), nullptr) << "unnamed sprites stay";
  EXPECT_EQ(map->eventSprites[1]->GetImageSlot(), nullptr);
}

TEST_F(MapModelTest, CameraTarget) {
  MapSprite target;
  map->SetCameraTarget(&target, 0, 0);
  EXPECT_EQ(map->cameraSpeed, 1) << "speed 0 is stored as 1";
  EXPECT_TRUE(map->IsCameraAway());
  // After FollowPlayer the answer turns on the speed: at 3 the camera still counts as away, at 1
  // it does not.
  map->FollowPlayer(3);
  EXPECT_EQ(map->cameraSpeed, 3) << "unchecked here";
  EXPECT_EQ(map->cameraUsesBasePosition, 1);
  EXPECT_TRUE(map->IsCameraAway());
  map->FollowPlayer(1);
  EXPECT_FALSE(map->IsCameraAway());
}

TEST_F(MapModelTest, ARetiredMapIsFreedAfterItsSuccessorExists) {
  // Retire takes over the deletion, so the fixture has to let go of the map without destroying it.
  Map* old = map.release();
  Retire(old);
  auto stream = MemoryStreamOf("");
  map = std::make_unique<Map>(*stream);
  EXPECT_EQ(gCurrentMap, map.get());
  // The old map is made the ticking one to show that its destructor clears this pointer, which is
  // its own, while gCurrentMap already names the successor.
  gTickingMap = old;
  DrainRetired();
  EXPECT_EQ(gCurrentMap, map.get()) << "the old map's destructor leaves its successor current";
  EXPECT_EQ(gTickingMap, nullptr);
}

}  // namespace
}  // namespace kqtest

namespace kqtest {
namespace {

// The menu's quit handler is a plain function pointer and can carry no state, so the count is a
// global that the test zeroes before use.
int gQuits = 0;
void CountQuit() { ++gQuits; }

TEST_F(MapModelTest, ScriptsAskTheCurrentMap) {
  EXPECT_EQ(QueryCurrentMap(), map.get());
  MapSprite target;
  target.SetPosition(70, 90);
  map->SetCameraTarget(&target, 2, 1);
  EXPECT_EQ(QueryCameraPosition(), (QueryPoint{70, 90}));
  // The map goes before target, a local sprite it still points to as its camera target.
  map.reset();
  EXPECT_EQ(QueryCurrentMap(), nullptr);
  EXPECT_EQ(QueryCameraPosition(), (QueryPoint{}));
}

TEST_F(MapModelTest, MenuCommandsWaitWhileAMapLoads) {
  void (*saved)() = gMenuQuitHandler;
  gMenuQuitHandler = CountQuit;
  gQuits = 0;
  map->BeginLoading();
  HandleMenuCommand(kMenuExit);
  EXPECT_EQ(gQuits, 0) << "ignored while the map loads";
  map->EndLoading();
  HandleMenuCommand(kMenuExit);
  EXPECT_EQ(gQuits, 1);
  // The handler and the wait flag are globals that outlive the test. The checks above are EXPECTs,
  // so a failed one still gets here.
  gMenuQuitHandler = saved;
  gFrameWaitCancelled = 0;
}

}  // namespace
}  // namespace kqtest

namespace kqtest {
namespace {

TEST_F(MapModelTest, PausingAMapShowsItsSnapshotUnlessItLoads) {
  const uint32_t saved = gGameState;
  // With the state cleared, the kGamePaused bit shows only what the calls below do.
  gGameState = 0;
  map->BeginLoading();
  PauseGame(true, false);
  EXPECT_FALSE(IsGamePaused()) << "no snapshot of a map that is loading";
  // Called although the pause did not take hold, so that the second attempt starts from an
  // unpaused game.
  PauseGame(false, false);
  map->EndLoading();
  PauseGame(true, false);
  EXPECT_TRUE(IsGamePaused());
  EXPECT_NE(gGameState & kGamePaused, 0u);
  PauseGame(false, false);
  EXPECT_FALSE(IsGamePaused());
  EXPECT_EQ(gGameState & kGamePaused, 0u);
  gGameState = saved;
}

}  // namespace
}  // namespace kqtest
