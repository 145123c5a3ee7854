// A fight on a map played headless through the engine's own frames: the
// player enters the map location, walks by the arrow keys over a cell
// whose local event notes the visit, meets the guard, whose encounter
// begins, strikes it with the attack key until it dies, takes the money it
// dropped, and walks to a clicked cell; another guard strikes the player
// down, which ends the game. The platform clock is the test's (40 ms a
// frame), the draws are seeded.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/data/text_utils.h"
#include "core/locations/location.h"
#include "core/records/record_lists.h"
#include "core/rules/character.h"
#include "core/saves/player_picture.h"
#include "core/script/game_queries.h"
#include "core/script/global_variables.h"
#include "host/host_key_table.h"
#include "host/host_test_hooks.h"
#include "host/host_view_layout.h"
#include "host/host_window.h"
#include "tests/fixtures/engine_harness.h"
#include "tests/fixtures/fake_frame_clock.h"
#include "tests/fixtures/record_builder.h"
#include "tests/fixtures/world_builder.h"
#include "world/map.h"
#include "world/map_item.h"

namespace kqtest {
namespace {

constexpr int32_t kWidth = 14;
constexpr int32_t kHeight = 8;
constexpr int32_t kRow = 3;
constexpr int32_t kStartX = 2;
constexpr int32_t kSignX = 3;
constexpr int32_t kGuardX = 9;
constexpr int32_t kCell = 32;
constexpr uint16_t kVirtualRight = 0x27;


// Standing, walking and striking all show the one picture of the
// character.
std::string WalkerBytes(const std::string& name, const std::string& picture) {
  return BuildAnimationDefBytes(AnimationDefSpec(
      name, {picture},
      {PlainAnimation("stand", 0, 0, 1), PlainAnimation("strike", 0, 0, 1), PlainAnimation("block", 0, 0, 1),
       PlainAnimation("attack", 0, 0, 1)}));
}

// The arena: open ground with the sign's cell on the party's row and the
// guard further along it.
MapSpec ArenaMap() {
  MapSpec map;
  map.groundPictures = {"grass.bmp"};
  map.stamps = {"tree.bmp"};
  map.width = kWidth;
  map.height = kHeight;
  for (int32_t x = 0; x < kWidth; ++x) {
    if (x == kSignX) {
      map.cells.push_back({1, "", kRow - 1});
      map.cells.push_back({1, "Local:Sign", 0});
      map.cells.push_back({1, "", kHeight - kRow - 2});
    } else {
      map.cells.push_back({1, "", kHeight - 1});
    }
  }
  LevelSpec trees;
  trees.mark = 1;
  trees.name = "trees";
  trees.sprites = {{20, 230, 1, ""}};
  LevelSpec main;
  main.name = "main";
  map.levels = {trees, main};
  map.characters = {{kGuardX, kRow, 7, "Guard", ""}};
  map.localEvents = {{"Sign", EventSpec({ChangeGlobalAction("visits", 2, "1")})}};
  map.hasGround = true;
  map.groundColumns = kWidth;
  map.groundRows = kHeight;
  for (int32_t x = 0; x < kWidth; ++x) map.ground.push_back({1, kHeight - 1});
  return map;
}

// A guard that follows the player (behaviour 1, every 200 ms), joins the
// encounter within 2 cells, steps and strikes every 300 ms, nearly always
// hits (dexterity 1000) for damage of the range given, and carries 15 gold
// and 40 experience.
NpcSpec Guard(int16_t stamina, int16_t minDamage, int16_t maxDamage) {
  NpcSpec guard;
  guard.picture = "guard.zan";
  guard.values[0] = stamina;
  guard.values[4] = minDamage;
  guard.values[5] = maxDamage;
  guard.values[7] = 10;    // strength
  guard.values[8] = 1000;  // dexterity
  guard.values[13] = 16;   // speed: two frames a step
  guard.values[21] = 2;    // engage range
  guard.values[22] = 300;  // combat interval
  guard.values[24] = 40;   // experience
  guard.values[25] = 15;   // gold
  // combat style, action interval, wander radius, behaviour, goal
  guard.behaviour = {0, 200, 0, 1, 0, 0};
  return guard;
}

HarnessScenario Arena(const NpcSpec& guard) {
  HarnessScenario scenario;
  scenario.config.title = "Arena::arena-1";
  scenario.config.globals = {"visits", "ended"};
  scenario.config.moneyItemName = "gold.bmp";
  RecordSet records;
  LocationSpec arena;
  arena.kind = 10;
  records.locations = {{"Arena", arena}};
  records.npcs = {{"Guard", guard}};
  records.events = {{"EndGame", EventSpec({ChangeGlobalAction("ended", 2, "1")})}};
  scenario.folders = RecordFolders(records);
  scenario.folders.push_back(FolderSpec{
      "pictures",
      {MemberSpec{"grass.bmp", BuildBitmapPicture(32, 32, 60, 130, 50)},
       MemberSpec{"tree.bmp", BuildBitmapPicture(24, 40, 20, 100, 30)},
       MemberSpec{"hero.bmp", BuildBitmapPicture(20, 28, 40, 60, 200)},
       MemberSpec{"guard.bmp", BuildBitmapPicture(20, 28, 180, 40, 40)},
       MemberSpec{"gold.bmp", BuildBitmapPicture(12, 12, 230, 200, 20)},
       MemberSpec{"hero.zan", WalkerBytes("hero", "hero.bmp")},
       MemberSpec{"guard.zan", WalkerBytes("guard", "guard.bmp")}}});
  scenario.folders.push_back(FolderSpec{"maps", {MemberSpec{"arena.zma", BuildMapBytes(ArenaMap())}}});
  return scenario;
}

std::string Global(const std::string& name) {
  const GlobalVariable* variable = FindGlobalVariable(name);
  return variable != nullptr ? variable->value : "<undeclared>";
}

class MapFightCourse : public ::testing::Test {
 protected:
  void TearDown() override {
    harness_.Finish();
    clock_.Stop();
  }

  // Starts the engine on the arena, makes a strong hero on (kStartX, kRow)
  // as a new game would and enters the map location.
  void Enter(const NpcSpec& guard) {
    harness_.WriteScenario(Arena(guard));
    ASSERT_EQ(harness_.Start(), 0);
    clock_.Start();
    harness_.AtFrame(1, [] {
      SeedRandom(5);
      CreatePlayer();
      Character& hero = *gPlayer;
      hero.baseMaxStamina = 200;
      hero.baseMinDamage = 10;
      hero.baseMaxDamage = 12;
      hero.baseStrength = 15;
      hero.baseDexterity = 1000;
      hero.baseSpeed = 16;
      hero.baseEngageRange = 2;
      hero.RecomputeValues();
      hero.stamina = 200;
      SetPlayerPictureName("hero.zan");
      SetGameInProgress(true);
      hero.SetTilePosition(kStartX, kRow);
      if (Location* arena = FindLocationByName("Arena")) arena->Enter();
    });
    Frames(2);
    ASSERT_NE(gCurrentMap, nullptr);
    ASSERT_EQ(GetCurrentLocation(), FindLocationByName("Arena"));
    ASSERT_EQ(gCurrentMap->characters.size(), 1u);
    guard_ = gCurrentMap->characters.front();
  }

  // Runs frames with the clock 40 ms further for each; false when the main
  // loop ended.
  bool Frames(int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
      clock_.Advance(40);
      if (harness_.RunFrames(1) != 1) return false;
    }
    return true;
  }

  // Runs frames until done() holds, at most limit of them.
  template <class Done>
  bool FramesUntil(int32_t limit, Done done) {
    for (int32_t i = 0; i < limit && !done(); ++i) {
      if (!Frames(1)) return false;
    }
    return done();
  }

  void Key(int32_t keycode, bool down) { harness_.PushKey(keycode, down); }

  // The left button goes down over the cell and up two frames later.
  void ClickCell(int32_t x, int32_t y) {
    const host::ViewLayout layout = host::GetViewLayout(harness_.Window());
    const host::Rect view = host::ViewRectInWindow(layout);
    const int32_t scale = layout.viewWidth > 0 ? view.width / layout.viewWidth : 1;
    const int32_t wx = view.x + (x * kCell + kCell / 2) * scale;
    const int32_t wy = view.y + (y * kCell + kCell / 2) * scale;
    host::test::PushMouseMotion(harness_.Window(), wx, wy);
    host::test::PushMouseButton(harness_.Window(), 1, true, 1, wx, wy);
    Frames(2);
    host::test::PushMouseButton(harness_.Window(), 1, false, 1, wx, wy);
  }

  EngineHarness harness_;
  Character* guard_ = nullptr;
  FakeFrameClock clock_;
};

TEST_F(MapFightCourse, TheHeroWalksFightsTheGuardAndTakesItsGold) {
  Enter(Guard(30, 1, 2));
  Map* map = gCurrentMap;
  const int32_t right = host::KeycodeFromVirtualKey(kVirtualRight);

  // The arrow key walks the hero along the row, the guard comes to meet it,
  // and its encounter begins two cells apart.
  Key(right, true);
  EXPECT_TRUE(FramesUntil(80, [] { return IsEncounterInProgress(); }));
  Key(right, false);
  EXPECT_GT(gPlayer->tileX, kSignX);
  EXPECT_LT(guard_->tileX, kGuardX) << "it followed the hero";
  Frames(4);
  EXPECT_EQ(Global("visits"), "1") << "the sign's local event ran as the step over it ended";
  EXPECT_EQ(map->encounter, (std::vector<Character*>{guard_}));
  EXPECT_EQ(guard_->target, gPlayer);

  // The attack key strikes toward the guard, which comes up and strikes back,
  // until it falls.
  const int32_t attack = 'x';
  int32_t beat = 0;
  ASSERT_TRUE(FramesUntil(600, [&] {
    if (++beat % 6 == 0) Key(attack, true);
    if (beat % 6 == 3) Key(attack, false);
    return guard_->stamina <= 0;
  }));
  Key(attack, false);
  Frames(2);
  ASSERT_NE(gPlayer, nullptr);
  EXPECT_GT(gPlayer->stamina, 0);
  EXPECT_LT(gPlayer->stamina, 200) << "the guard struck back";
  EXPECT_EQ(map->deadCharacters, (std::vector<Character*>{guard_}));
  EXPECT_TRUE(map->characters.empty());
  EXPECT_FALSE(IsEncounterInProgress());
  EXPECT_TRUE(map->encounter.empty());
  EXPECT_EQ(gPlayer->experience, 40) << "the dead member's experience";
  ASSERT_EQ(map->items.size(), 1u) << "the guard's money";
  EXPECT_EQ(map->items[0]->moneyAmount, 15);

  // With nobody ahead the attack key takes the money lying next to the hero.
  Key(attack, true);
  Frames(3);
  Key(attack, false);
  Frames(2);
  EXPECT_EQ(gPlayer->gold, 15);
  EXPECT_TRUE(map->items.empty());

  // A click on a far cell walks the path found to it.
  ClickCell(11, 6);
  EXPECT_TRUE(FramesUntil(120, [] { return gPlayer->tileX == 11 && gPlayer->tileY == 6; }))
      << gPlayer->tileX << "," << gPlayer->tileY;
  EXPECT_TRUE(IsGameInProgress());
}

// A guard that deals far more than the hero's stamina: the hero falls and
// the game ends in the map's frame; "EndGame" runs once, the map location
// is left with its map, the hero is gone, and the engine's frames go on.
TEST_F(MapFightCourse, AFallenHeroEndsTheGame) {
  Enter(Guard(500, 300, 300));
  const int32_t right = host::KeycodeFromVirtualKey(kVirtualRight);
  Key(right, true);
  EXPECT_TRUE(FramesUntil(80, [] { return IsEncounterInProgress(); }));
  Key(right, false);
  EXPECT_TRUE(FramesUntil(200, [] { return !IsGameInProgress(); }));
  EXPECT_EQ(gPlayer, nullptr);
  EXPECT_EQ(gCurrentMap, nullptr);
  EXPECT_FALSE(IsEncounterInProgress());
  EXPECT_EQ(Global("ended"), "1");
  EXPECT_TRUE(Frames(5));
  EXPECT_EQ(Global("ended"), "1") << "once";
}

}  // namespace
}  // namespace kqtest
