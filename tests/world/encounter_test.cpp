// The encounter: its start, its turns every 1200 ms, members leaving the
// engage range, the deaths and the experience at its end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/script/actual_position.h"
#include "core/script/global_variables.h"
#include "tests/world/map_play_support.h"
#include "world/map_item.h"
#include "world/map_sprite.h"

namespace kqtest {
namespace {

std::vector<std::string> Field(int32_t w, int32_t h) {
  return std::vector<std::string>(static_cast<size_t>(h), std::string(static_cast<size_t>(w), '.'));
}

class EncounterTest : public MapPlayTest {
 protected:
  // A frozen member-to-be (it takes no combat steps) at (x, 2), the player
  // at (2, 2), engage range 4.
  Character& Foe(int32_t x, int32_t experience = 0) {
    Character& c = Npc(x, 2);
    c.baseEngageRange = 4;
    c.RecomputeValues();
    c.experience = experience;
    c.stateFlags = Character::kStateFrozen;
    return c;
  }
};

// The encounter begins when a character comes within its engage range: its
// first turn and the members' combat turns run in that frame before it
// counts as begun, then one turn every 1200 ms.
TEST_F(EncounterTest, BeginsInRangeAndTurnsEvery1200Ms) {
  MakeMap(Field(12, 5), 2, 2);
  Character& far = Foe(8);
  Character& near = Foe(5);
  SetTestClock(100000);
  map->Update();
  EXPECT_EQ(near.distanceToPlayer, 3);
  EXPECT_EQ(map->encounter, (std::vector<Character*>{&near}));
  EXPECT_EQ(near.inEncounter, 1);
  EXPECT_EQ(near.target, &Player());
  EXPECT_EQ(far.inEncounter, 0);
  EXPECT_TRUE(IsEncounterInProgress());
  EXPECT_EQ(map->lastEncounterTurnTime, 100000u);
  SetTestClock(101199);
  map->Update();
  EXPECT_EQ(map->lastEncounterTurnTime, 100000u) << "no turn at 1199 ms";
  SetTestClock(101200);
  map->Update();
  EXPECT_EQ(map->lastEncounterTurnTime, 101200u);
}

// Members that die stay in the encounter, which ends at the next turn with
// nobody living in range; the experience is the sum of the dead ones'.
TEST_F(EncounterTest, EndsWhenNobodyLivingIsInRangeWithTheDeadsExperience) {
  const struct {
    int32_t a, b;
    int32_t gained;
  } rows[] = {{30, 12, 42}, {0, 0, 0}, {-50, 20, -30}};
  for (const auto& row : rows) {
    MakeMap(Field(12, 5), 2, 2);
    Player().experience = 100;
    Character& a = Foe(4, row.a);
    Character& b = Foe(5, row.b);
    SetTestClock(100000);
    map->Update();
    ASSERT_EQ(map->encounter.size(), 2u);
    a.stamina = 0;
    b.stamina = 0;
    SetTestClock(101200);
    map->Update();
    EXPECT_FALSE(IsEncounterInProgress()) << row.a;
    EXPECT_TRUE(map->encounter.empty());
    EXPECT_EQ(Player().experience, 100 + row.gained) << row.a;
    SetEncounterInProgress(false);
  }
}

// A member beyond its range loses its target and leaves; when it was the
// last living one, the encounter ends.
TEST_F(EncounterTest, AMemberOutOfRangeLeaves) {
  MakeMap(Field(12, 5), 2, 2);
  Character& c = Foe(5);
  SetTestClock(100000);
  map->Update();
  ASSERT_TRUE(IsEncounterInProgress());
  // It is pushed away, beyond its range of 4.
  c.tileX = 10;
  c.sprite->SetPosition(10 * 32 + 16, 2 * 32 + 16);
  SetTestClock(101200);
  map->Update();
  EXPECT_EQ(c.inEncounter, 0);
  EXPECT_EQ(c.target, nullptr);
  EXPECT_TRUE(map->encounter.empty());
  EXPECT_FALSE(IsEncounterInProgress());
}

TEST_F(EncounterTest, TheFightIsOverWhenThePlayerOrEveryCharacterIsDown) {
  MakeMap(Field(8, 5), 2, 2);
  EXPECT_TRUE(map->IsFightOver()) << "nobody on the map";
  Character& c = Npc(5, 2);
  EXPECT_FALSE(map->IsFightOver());
  Player().stamina = 0;
  EXPECT_TRUE(map->IsFightOver());
  Player().stamina = 10;
  c.stamina = 0;
  EXPECT_TRUE(map->IsFightOver());
}

// A death: the corpse, the death event with the character's cell as the
// actual position, the gold on the corpse's own cell, and once only.
TEST_F(EncounterTest, ADeathIsProcessedOnce) {
  MakeMap(Field(8, 6), 1, 1);
  AddTakeItem("Gold", {1000});
  Character& c = Npc(4, 3);
  c.gold = 25;
  c.events = {nullptr, nullptr, nullptr, LogEvent("death")};
  c.TakeDamage(50, 0, 0, 0, false, false);
  EXPECT_EQ(Log(), (std::vector<std::string>{"death"}));
  EXPECT_EQ(map->deadCharacters, (std::vector<Character*>{&c}));
  EXPECT_TRUE(map->characters.empty());
  ASSERT_EQ(map->items.size(), 1u);
  EXPECT_EQ(map->items[0]->cellX, 4);
  EXPECT_EQ(map->items[0]->cellY, 3);
  c.TakeDamage(5, 0, 0, 0, false, false);
  EXPECT_EQ(Log().size(), 1u) << "a hit on the corpse changes nothing";
  EXPECT_EQ(map->items.size(), 1u);
}

TEST_F(EncounterTest, ADeathEventThatMovesThePartyDropsNoGold) {
  MakeMap(Field(8, 6), 1, 1);
  AddTakeItem("Gold", {1000});
  Character& c = Npc(4, 3);
  c.gold = 25;
  c.events = {nullptr, nullptr, nullptr, LeaveEvent("death")};
  c.TakeDamage(50, 0, 0, 0, false, false);
  EXPECT_EQ(Log(), (std::vector<std::string>{"death"}));
  EXPECT_TRUE(map->items.empty());
}

// The last living member's death ends the encounter at once.
TEST_F(EncounterTest, TheLastMembersDeathEndsTheEncounter) {
  MakeMap(Field(12, 5), 2, 2);
  AddTakeItem("Gold", {1000});
  Character& c = Foe(4, 9);
  Player().experience = 0;
  SetTestClock(100000);
  map->Update();
  ASSERT_TRUE(IsEncounterInProgress());
  c.TakeDamage(50, 0, 0, 0, false, false);
  EXPECT_FALSE(IsEncounterInProgress());
  EXPECT_TRUE(map->encounter.empty());
}

}  // namespace
}  // namespace kqtest
