// The frame actions of map sprites with a map, an event runner and scripted
// random draws, and drawing into the scene's layers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/data/text_utils.h"
#include "core/script/action_table.h"
#include "core/script/event_action.h"
#include "core/script/game_queries.h"
#include "core/script/retire_list.h"
#include "presentation/graphics/scene.h"
#include "tests/fixtures/data_stream_fixtures.h"
#include "tests/fixtures/grid_map.h"
#include "tests/world/world_test_support.h"
#include "world/image_slot.h"
#include "world/map.h"
#include "world/map_sprite.h"

namespace kqtest {
namespace {

// The row whose handler the tests replace ("T", 10 parameters).
constexpr int32_t kHookRow = 35;

// The hook changes this name and LocationName reports it, so a test can make the place appear to
// change in the middle of a tick. It outlives a test, so SetUp puts it back to "Town".
std::string gLocationName = "Town";
bool LocationName(std::string* name) {
  *name = gLocationName;
  return true;
}

int gHookRuns = 0;
// What the event does to the place while a sprite's tick is still running: kCount leaves it alone,
// kRename makes the location report another name, and kDropMap takes the current map away.
enum class Hook { kCount, kRename, kDropMap };
Hook gHook = Hook::kCount;
void HookAction(const EventAction&) {
  ++gHookRuns;
  if (gHook == Hook::kRename) gLocationName = "Elsewhere";
  if (gHook == Hook::kDropMap) {
    Map* map = gCurrentMap;
    gCurrentMap = nullptr;
    // The map is retired, not deleted, because the tick of one of its sprites is still on the call
    // stack; the memory must last until DrainRetired.
    Retire(map);
  }
}

// One step for the row whose handler is replaced. The ten empty strings match the row's parameter
// count, and HookAction ignores them.
ActionSpec HookStep() { return {"", "T", std::vector<std::string>(10)}; }

// Ticks one animated sprite by hand on a bare map. Whether the place changed during an event is
// judged through the location query installed here, so a test controls the answer with the hook or
// by removing the query.
class SpriteFramesTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    gHookRuns = 0;
    gHook = Hook::kCount;
    gLocationName = "Town";
    GameQueries queries;
    queries.currentLocationName = LocationName;
    place = std::make_unique<ScopedGameQueries>(queries);
  }
  void TearDown() override {
    // Cleared before the map is freed, so the global never points at a deleted map. The map goes
    // before the queries and the base fixture's state.
    gTickingMap = nullptr;
    map.reset();
    place.reset();
    WorldTest::TearDown();
  }
  // A map of three empty levels: below 0, main 1, above 2.
  void MakeMap() {
    // The map is built from an empty stream, so its levels and cell size are filled in by hand
    // below.
    auto stream = MemoryStreamOf("");
    map = std::make_unique<Map>(*stream);
    GiveThreeEmptyLevels(*map);
    map->cellWidth = map->cellHeight = 32;
    // Needed because the tests call Tick on the sprite directly. It is set after the assignment
    // above: when a test makes a second map, the assignment destroys the first one, whose
    // destructor clears this pointer.
    gTickingMap = map.get();
  }
  // Mounts a definition of the animations as "s.zan" (with pictures and one
  // event "ev" running the hook) and adds it to the map as an event sprite.
  MapSprite* AddAnimated(const std::vector<AnimationSpec>& animations) {
    Mount({PictureFile("p1.bmp", 4, 4), PictureFile("p2.bmp", 5, 5), PictureFile("p3.bmp", 6, 6),
           PictureFile("plain.bmp", 8, 3),
           {"s.zan", BuildAnimationDefBytes(AnimationDefSpec("s", {"p1.bmp", "p2.bmp", "p3.bmp"}, animations))}},
          {{"ev", EventSpec({HookStep()})}});
    // The sprite starts at (10, 20); the positions expected in the tests are counted from there.
    map->AddSprite("s.zan", 10, 20, "", 0, "");
    MapSprite* sprite = map->eventSprites.back();
    EXPECT_TRUE(sprite->IsAnimated());
    return sprite;
  }

  std::unique_ptr<ScopedGameQueries> place;
  std::unique_ptr<Map> map;
};

// Frame 1 carries the action under test and frame 2 is a plain one. After one tick, currentFrame 2
// therefore means the animation advanced past the action, and 1 means it was stopped or switched.
// Picture numbers in frames count from 1.
AnimationSpec OneFrame(int16_t kind, const std::string& text, int16_t picture = 1) {
  AnimationSpec animation;
  animation.values[0] = 0;
  animation.frames = {FrameSpec(picture, kind, text), FrameSpec(2, 0)};
  return animation;
}

TEST_F(SpriteFramesTest, SpawnAfterThisTicksMotion) {
  MakeMap();
  MapSprite* sprite = AddAnimated({OneFrame(kFrameSpawn, "plain.bmp,5,-3")});
  // The sprite moves by 4 in x on this tick, from 10 to 14. A spawn placed before the motion would
  // land at 15 instead of the expected 19.
  sprite->StartAnimation(8, 0, 4, 0, 0, 1);
  ASSERT_EQ(sprite->Tick(), TickResult::kGoOn);
  ASSERT_EQ(map->eventSprites.size(), 2u);
  const MapSprite* spawned = map->eventSprites.back();
  EXPECT_EQ(spawned->baseX, 14 + 5) << "drawn x after the step of 4, plus field 2";
  EXPECT_EQ(spawned->baseY, 20 - 3);
  EXPECT_EQ(spawned->layerChoice, 1);
  EXPECT_TRUE(spawned->name.empty());
  ASSERT_NE(spawned->GetShownPicture(), nullptr);
  EXPECT_EQ(spawned->GetShownPicture()->width, 8);
  ASSERT_EQ(map->levelSprites[2].size(), 1u) << "placed above";
  EXPECT_EQ(map->levelSprites[2].front(), spawned);
}

TEST_F(SpriteFramesTest, VanishLetsTheSlotGoAndBringsTheCameraBack) {
  MakeMap();
  MapSprite* sprite = AddAnimated({OneFrame(kFrameVanish, "")});
  // Speed 3 differs from the 1 expected after the vanish, so the check of cameraSpeed below shows
  // a real reset.
  map->SetCameraTarget(sprite, 3, 0);
  // Listed as solid by hand, so that the vanish frame has an entry to remove.
  map->solidSprites.push_back(sprite);
  sprite->StartAnimation(0, 0, 0, 0, 0, 1);
  EXPECT_EQ(sprite->Tick(), TickResult::kGoOn);
  EXPECT_EQ(sprite->GetImageSlot(), nullptr);
  EXPECT_EQ(sprite->GetCurrentAnimation(), nullptr);
  EXPECT_EQ(sprite->playing, 0);
  EXPECT_TRUE(map->solidSprites.empty());
  EXPECT_EQ(map->GetCameraTarget(), nullptr) << "the player's camera";
  EXPECT_EQ(map->cameraSpeed, 1);
  // The next sweep deletes the dead sprite (the sanitizer build checks it).
  Scene scene;
  ASSERT_EQ(scene.Create(32, 32, 24, 0), 0);
  // The sweep frees the sprite, so the pointer must not be used after this line; the lists below
  // must have let go of it too.
  map->SweepDeadSprites();
  EXPECT_TRUE(map->eventSprites.empty());
  EXPECT_TRUE(map->mainEventSprites.empty());
  EXPECT_TRUE(map->animatedSprites.empty());
}

TEST_F(SpriteFramesTest, EventFrameRunsItsEventAndGoesOn) {
  MakeMap();
  MapSprite* sprite = AddAnimated({OneFrame(kFrameEvent, "ev")});
  ScopedActionHandler hook(kHookRow, HookAction);
  sprite->StartAnimation(0, 0, 0, 0, 0, 1);
  // The hook is in its kCount mode and the location keeps its name, so the tick carries on past
  // the event and advances the frame.
  EXPECT_EQ(sprite->Tick(), TickResult::kGoOn);
  EXPECT_EQ(gHookRuns, 1);
  EXPECT_EQ(sprite->currentFrame, 2);
}

TEST_F(SpriteFramesTest, EventFrameThatChangesThePlaceStopsTheTick) {
  for (Hook hook : {Hook::kRename, Hook::kDropMap}) {
    SCOPED_TRACE(static_cast<int>(hook));
    // The kRename pass leaves "Elsewhere" behind; the next pass has to start from the original
    // name.
    gLocationName = "Town";
    MakeMap();
    MapSprite* sprite = AddAnimated({OneFrame(kFrameEvent, "ev")});
    ScopedActionHandler handler(kHookRow, HookAction);
    // The step of 2 would take baseX from 10 to 12, so the unchanged 10 below proves that the
    // motion was skipped.
    sprite->StartAnimation(4, 0, 2, 0, 0, 1);
    gHook = hook;
    EXPECT_EQ(sprite->Tick(), TickResult::kPlaceChanged);
    // Nothing after the event: the frame did not advance, nothing moved.
    EXPECT_EQ(sprite->currentFrame, 1);
    EXPECT_EQ(sprite->baseX, 10.0f);
    if (hook == Hook::kDropMap) {
      // The retire list owns the map now. Keeping it in the unique_ptr as well would delete it
      // twice.
      map.release();  // retired by the event; the drain frees it with its sprites
      EXPECT_EQ(CountRetired(), 1u);
      DrainRetired();
      EXPECT_EQ(gTickingMap, nullptr) << "the map's destructor forgets it";
    }
    gHook = Hook::kCount;
  }
}

TEST_F(SpriteFramesTest, EventFrameWithoutLocationStopsTheTick) {
  MakeMap();
  MapSprite* sprite = AddAnimated({OneFrame(kFrameEvent, "ev")});
  // The hook itself changes nothing in this test. With no location to compare, the tick must still
  // treat the place as changed.
  place.reset();  // no current location
  ScopedActionHandler hook(kHookRow, HookAction);
  sprite->StartAnimation(0, 0, 0, 0, 0, 1);
  EXPECT_EQ(sprite->Tick(), TickResult::kPlaceChanged);
}

TEST_F(SpriteFramesTest, MoveAndSwitchFrames) {
  MakeMap();
  AnimationSpec target = OneFrame(0, "", 3);
  target.frames[0].x = 2;
  target.frames[0].y = 1;
  // Animation indices count from 0: "2" names the third animation, the target, while "7" lies
  // outside the four given here.
  MapSprite* sprite = AddAnimated({OneFrame(kFrameMove, "12,34"), OneFrame(kFrameSwitchAnimation, "2"),
                                   target, OneFrame(kFrameSwitchAnimation, "7")});
  sprite->StartAnimation(0, 0, 0, 0, 0, 1);
  sprite->Tick();
  EXPECT_EQ(sprite->baseX, 12.0f);
  EXPECT_EQ(sprite->baseY, 34.0f);

  sprite->SetAnimation(1, PlayOnce::kNo);
  sprite->StartAnimation(0, 0, 0, 0, 0, 1);
  sprite->Tick();
  const AnimationDef* def = sprite->GetImageSlot()->GetAnimation();
  EXPECT_EQ(sprite->GetCurrentAnimation(), def->GetAnimation(2));
  EXPECT_EQ(sprite->currentFrame, 1) << "a switch does not advance";
  // The target's first frame is applied at once: its picture 3 becomes index 2, and its x of 2
  // becomes the offset.
  EXPECT_EQ(sprite->pictureIndex, 2);
  EXPECT_EQ(sprite->offsetX, 2.0f);
  EXPECT_EQ(sprite->frameDelay, 0);

  sprite->SetAnimation(3, PlayOnce::kNo);
  sprite->StartAnimation(0, 0, 0, 0, 0, 1);
  sprite->Tick();
  EXPECT_EQ(sprite->GetCurrentAnimation(), def->GetAnimation(3)) << "a bad index changes nothing";
  EXPECT_EQ(sprite->currentFrame, 2);
}

// An empty text draws from every animation, 0 to 3. A list draws a field number from 1 to 3 and
// takes the index written there: for "2,0,1", a draw of 1 gives animation 2 and a draw of 3 gives
// animation 1.
TEST_F(SpriteFramesTest, RandomAnimationDrawsFromTheEngineGenerator) {
  MakeMap();
  MapSprite* sprite = AddAnimated({OneFrame(kFrameRandomAnimation, ""), OneFrame(kFrameRandomAnimation, "2,0,1"),
                                   OneFrame(0, ""), OneFrame(kFrameRandomAnimation, "5")});
  const AnimationDef* def = sprite->GetImageSlot()->GetAnimation();
  for (uint32_t seed : {1u, 7u, 12345u}) {
    SCOPED_TRACE(seed);
    for (uint32_t from : {0u, 1u}) {
      SeedRandom(seed);
      const int32_t n = from == 0 ? RandomInRange(0, 3) : ParseInteger(GetField("2,0,1", ",", RandomInRange(1, 3)));
      sprite->SetAnimation(from, PlayOnce::kNo);
      sprite->StartAnimation(0, 0, 0, 0, 0, 1);
      // Seeding again with the same number makes the tick repeat the draw that produced n. It
      // comes right before the tick, so nothing in the setup can use up a number first.
      SeedRandom(seed);
      sprite->Tick();
      EXPECT_EQ(sprite->GetCurrentAnimation(), def->GetAnimation(n));
      EXPECT_EQ(sprite->currentFrame, 1);
    }
  }
  sprite->SetAnimation(3, PlayOnce::kNo);
  sprite->StartAnimation(0, 0, 0, 0, 0, 1);
  sprite->Tick();
  EXPECT_EQ(sprite->GetCurrentAnimation(), def->GetAnimation(3)) << "an index outside the animations";
  EXPECT_EQ(sprite->currentFrame, 2);
}

TEST_F(SpriteFramesTest, CameraFrames) {
  MakeMap();
  MapSprite* sprite = AddAnimated({OneFrame(kFrameCameraOnSprite, "3,1"), OneFrame(kFrameCameraOnSprite, "0,0"),
                                   OneFrame(kFrameCameraBack, "2")});
  const struct {
    uint32_t animation;
    bool onSprite;
    int32_t speed;
    uint8_t base;
  } rows[] = {{0, true, 3, 1}, {1, true, 1, 0}, {2, false, 2, 1}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.animation);
    sprite->SetAnimation(row.animation, PlayOnce::kNo);
    sprite->StartAnimation(0, 0, 0, 0, 0, 1);
    sprite->Tick();
    EXPECT_EQ(map->GetCameraTarget(), row.onSprite ? sprite : nullptr);
    EXPECT_EQ(map->cameraSpeed, row.speed);
    EXPECT_EQ(map->cameraUsesBasePosition, row.base);
    // With a speed above 1 the camera counts as away even when it has no target sprite, as in the
    // last row.
    EXPECT_EQ(map->IsCameraAway(), row.onSprite || row.speed > 1);
  }
}

TEST_F(SpriteFramesTest, MapFramesWithoutAMapDoNothing) {
  Mount({PictureFile("p1.bmp", 4, 4),
         {"s.zan", BuildAnimationDefBytes(AnimationDefSpec(
                       "s", {"p1.bmp"},
                       {OneFrame(kFrameSpawn, "p1.bmp,1,1"), OneFrame(kFrameCameraOnSprite, "2,1"),
                        OneFrame(kFrameCameraBack, "2"), OneFrame(kFrameVanish, "")}))}});
  MapSprite sprite;
  sprite.SetImageSlot(new ImageSlot("Pictures/s.zan"), SlotOwnership::kOwned);
  // The vanish animation has to come last: it deletes the slot, and the animations go with it.
  for (uint32_t n = 0; n < 4; ++n) {
    sprite.SetAnimation(n, PlayOnce::kNo);
    sprite.StartAnimation(0, 0, 0, 0, 0, 1);
    EXPECT_EQ(sprite.Tick(), TickResult::kGoOn);
  }
  EXPECT_EQ(sprite.GetImageSlot(), nullptr) << "the vanish frame deleted the owned slot";
}

class SpriteDrawTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    ASSERT_EQ(scene.Create(64, 48, 24, 0), 0);
    layer = scene.AddLayer(kLayerWorldSorted);
    scene.SetCurrentLayer(layer);
    Mount({PictureFile("plain.bmp", 8, 3), PictureFile("other.bmp", 2, 2)});
  }
  // Looks the layer up through its reference on each call, so it must not be used once the layer
  // has been removed.
  Layer& L() { return *scene.GetLayer(layer); }
  Scene scene;
  LayerRef layer;
};

TEST_F(SpriteDrawTest, AddsOnceAndAgainOnlyWhenSomethingChanged) {
  MapSprite sprite;
  sprite.SetImageSlot(new ImageSlot("Pictures/plain.bmp"), SlotOwnership::kOwned);
  sprite.SetPosition(10, 5);
  sprite.Draw();
  ASSERT_EQ(L().GetSprites().size(), 1u);
  // The handle identifies the entry in the layer. An equal handle after another Draw means the
  // entry was kept, not removed and added again.
  const SpriteHandle first = sprite.drawnPosition;
  EXPECT_EQ(L().GetSprites().front().x, 10);
  EXPECT_EQ(L().GetSprites().front().y, 5);
  sprite.Draw();
  EXPECT_EQ(sprite.drawnPosition, first) << "nothing changed: the entry stays";
  EXPECT_EQ(L().GetSprites().size(), 1u);

  sprite.SetPosition(12, 5);
  EXPECT_TRUE(L().GetSprites().empty()) << "moving removes the drawn picture";
  sprite.Draw();
  ASSERT_EQ(L().GetSprites().size(), 1u);
  EXPECT_EQ(L().GetSprites().front().x, 12);
  EXPECT_NE(sprite.drawnPosition, first);

  sprite.SetImageSlot(new ImageSlot("Pictures/other.bmp"), SlotOwnership::kOwned);
  sprite.Draw();
  ASSERT_EQ(L().GetSprites().size(), 1u);
  EXPECT_EQ(L().GetSprites().front().picture->width, 2);

  // Far outside the 64 x 48 scene.
  sprite.SetPosition(500, 500);
  sprite.Draw();
  EXPECT_TRUE(L().GetSprites().empty()) << "off the screen: not drawn";
  EXPECT_EQ(sprite.drawnLayer.added, 0);
}

TEST_F(SpriteDrawTest, ALayerThatIsGoneIsNotTouched) {
  MapSprite sprite;
  sprite.SetImageSlot(new ImageSlot("Pictures/plain.bmp"), SlotOwnership::kOwned);
  sprite.Draw();
  ASSERT_EQ(sprite.drawnLayer.added, 1);
  scene.RemoveLayer(layer);
  // Moving normally takes the drawn picture out of its layer. Here the layer went away with its
  // entries, so the sprite must just forget that it was added.
  sprite.SetPosition(3, 3);
  EXPECT_EQ(sprite.drawnLayer.added, 0);
  sprite.Draw();  // no current layer: nothing
  EXPECT_EQ(sprite.drawnLayer.added, 0);
}

TEST_F(SpriteDrawTest, AnimatedSpritesDrawTheirFramePictureOnceLoaded) {
  AnimationSpec animation;
  // Picture 2 is "other.bmp", 2 pixels wide; picture 7 is beyond the two pictures of the
  // definition.
  animation.frames = {FrameSpec(2, 0), FrameSpec(7, 0)};
  Mount({PictureFile("plain.bmp", 8, 3), PictureFile("other.bmp", 2, 2),
         {"s.zan", BuildAnimationDefBytes(AnimationDefSpec("s", {"plain.bmp", "other.bmp"}, {animation}))}});
  MapSprite sprite;
  auto* slot = new ImageSlot;
  // Sets the path without loading, so the first Draw finds an animation whose pictures are not
  // there yet.
  slot->SetPathDeferred("Pictures/s.zan");
  sprite.SetImageSlot(slot, SlotOwnership::kOwned);
  sprite.StartAnimation(0, 0, 0, 0, 0, 1);
  sprite.holdTicks = 1;
  sprite.Draw();
  EXPECT_TRUE(L().GetSprites().empty()) << "deferred pictures are not drawn";
  slot->Load();
  sprite.Draw();
  ASSERT_EQ(L().GetSprites().size(), 1u);
  EXPECT_EQ(L().GetSprites().front().picture->width, 2);
  sprite.Tick();
  sprite.Tick();
  // Picture number 7 is stored as index 6 without being clamped; Draw is what has to cope with it,
  // and it also removes the entry of the earlier frame.
  EXPECT_EQ(sprite.pictureIndex, 6);
  sprite.Draw();
  EXPECT_TRUE(L().GetSprites().empty()) << "a picture number outside the pictures draws nothing";
}

}  // namespace
}  // namespace kqtest
