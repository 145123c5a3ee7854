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
#include "core/script/game_queries.h"
#include "core/script/global_variables.h"
#include "host/host_key_table.h"
#include "tests/fixtures/map_course.h"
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
constexpr uint16_t kVirtualRight = 0x27;


// The arena: open ground with the sign's cell on the party's row and the
// guard further along it.
MapSpec ArenaMap() {
  MapSpec map = RowEventMap(kWidth, kHeight, kRow, [](int32_t x) { return x == kSignX; }, "Sign");
  map.stamps = {"tree.bmp"};
  LevelSpec trees;
  trees.mark = 1;
  trees.name = "trees";
  trees.sprites = {{20, 230, 1, ""}};
  LevelSpec main;
  main.name = "main";
  map.levels = {trees, main};
  map.characters = {{kGuardX, kRow, 7, "Guard", ""}};
  map.localEvents = {{"Sign", EventSpec({ChangeGlobalAction("visits", 2, "1")})}};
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
  RecordSet records;
  records.npcs = {{"Guard", guard}};
  records.events = {{"EndGame", EventSpec({ChangeGlobalAction("ended", 2, "1")})}};
  HarnessScenario scenario = MapLocationScenario(
      "Arena", records,
      {MemberSpec{"grass.bmp", BuildBitmapPicture(32, 32, 60, 130, 50)},
       MemberSpec{"tree.bmp", BuildBitmapPicture(24, 40, 20, 100, 30)},
       MemberSpec{"hero.bmp", BuildBitmapPicture(20, 28, 40, 60, 200)},
       MemberSpec{"guard.bmp", BuildBitmapPicture(20, 28, 180, 40, 40)},
       MemberSpec{"gold.bmp", BuildBitmapPicture(12, 12, 230, 200, 20)},
       MemberSpec{"hero.zan", WalkerAnimationBytes("hero", "hero.bmp")},
       MemberSpec{"guard.zan", WalkerAnimationBytes("guard", "guard.bmp")}},
      "arena.zma", ArenaMap());
  scenario.config.title = "Arena::arena-1";
  scenario.config.globals = {"visits", "ended"};
  scenario.config.moneyItemName = "gold.bmp";
  return scenario;
}

std::string Global(const std::string& name) {
  const GlobalVariable* variable = FindGlobalVariable(name);
  return variable != nullptr ? variable->value : "<undeclared>";
}

class MapFightCourse : public MapCourse<> {
 protected:
  // Starts the engine on the arena, makes a strong hero on (kStartX, kRow)
  // as a new game would and enters the map location; the draws from then
  // on are seeded.
  void Enter(const NpcSpec& guard) {
    ASSERT_NO_FATAL_FAILURE(StartCourse(Arena(guard)));
    harness_.AtFrame(1, [] { SeedRandom(5); });
    ASSERT_NO_FATAL_FAILURE(EnterAsNewHero("Arena", kStartX, kRow, [](Character& hero) {
      hero.baseMaxStamina = 200;
      hero.baseMinDamage = 10;
      hero.baseMaxDamage = 12;
      hero.baseStrength = 15;
      hero.baseDexterity = 1000;
      hero.baseSpeed = 16;
      hero.baseEngageRange = 2;
    }));
    ASSERT_EQ(GetCurrentLocation(), FindLocationByName("Arena"));
    ASSERT_EQ(gCurrentMap->characters.size(), 1u);
    guard_ = gCurrentMap->characters.front();
  }

  void Key(int32_t keycode, bool down) { harness_.PushKey(keycode, down); }

  Character* guard_ = nullptr;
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
