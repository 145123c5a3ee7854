// How fights end: the morale a hit moves around its victim, the experience
// of members that died during the encounter, members taken away standing,
// and the end of the game when the player falls.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/app/game_state.h"
#include "core/script/global_variables.h"
#include "core/script/retire_list.h"
#include "tests/world/map_play_support.h"
#include "world/map_sprite.h"

namespace kqtest {
namespace {

std::vector<std::string> Field(int32_t w, int32_t h) {
  return std::vector<std::string>(static_cast<size_t>(h), std::string(static_cast<size_t>(w), '.'));
}

class FightEndTest : public MapPlayTest {
 protected:
  // A frozen character (it takes no combat steps) of the side at (x, 2)
  // with engage range 4.
  Character& Foe(int32_t x, int32_t experience = 0, int16_t side = -1) {
    Character& c = Npc(x, 2);
    c.side = side;
    c.baseEngageRange = 4;
    c.RecomputeValues();
    c.experience = experience;
    c.stateFlags = Character::kStateFrozen;
    return c;
  }
  // The encounter with every foe within range begins.
  void BeginEncounter() {
    SetTestClock(100000);
    map->Update();
    ASSERT_TRUE(IsEncounterInProgress());
  }
};

// A hit of d > 0 takes d morale from the victim's side within its engage
// range (the victim too) and gives d to the other sign's side there; the
// neutral side 0, those beyond range, no damage and healing change nothing.
// The shift saturates instead of wrapping.
TEST_F(FightEndTest, AHitShiftsTheMoraleAroundItsVictim) {
  const struct {
    int32_t amount, kind;
    int16_t fireProtection;
    int32_t startModifier;
    int32_t victim, ally, farAlly, enemy, neutral;
  } rows[] = {
      {5, 0, 0, 0, -5, -5, 0, 5, 0},
      {0, 0, 0, 0, 0, 0, 0, 0, 0},
      {10, 2, 200, 0, 0, 0, 0, 0, 0},  // protection above 100 heals
      {10, 2, 50, 0, -5, -5, 0, 5, 0},
      {INT32_MAX, 0, 0, 10, -INT32_MAX + 10, -INT32_MAX + 10, 10, INT32_MAX, 10},
      {INT32_MAX, 0, 0, -10, INT32_MIN, INT32_MIN, -10, INT32_MAX - 10, -10},
  };
  for (const auto& row : rows) {
    MakeMap(Field(14, 6), 1, 1);
    Character& victim = Foe(5);
    victim.baseEngageRange = 3;
    victim.baseFireProtection = row.fireProtection;
    victim.RecomputeValues();
    Character& ally = Foe(7);
    Character& farAlly = Foe(10);
    Character& enemy = Foe(3, 0, 2);
    Character& neutral = Foe(5, 0, 0);
    neutral.tileY = 4;
    neutral.sprite->SetPosition(5 * 32 + 16, 4 * 32 + 16);
    for (Character* c : {&victim, &ally, &farAlly, &enemy, &neutral}) c->moraleModifier = row.startModifier;
    victim.TakeDamage(row.amount, row.kind, 0, 0, false, false);
    const auto what = testing::Message() << row.amount << " of kind " << row.kind << ", modifiers at "
                                         << row.startModifier;
    EXPECT_EQ(victim.moraleModifier, row.victim) << what;
    EXPECT_EQ(ally.moraleModifier, row.ally) << what;
    EXPECT_EQ(farAlly.moraleModifier, row.farAlly) << what << ": beyond the victim's range";
    EXPECT_EQ(enemy.moraleModifier, row.enemy) << what;
    EXPECT_EQ(neutral.moraleModifier, row.neutral) << what << ": side 0 is nobody's";
  }
}

// Members that die stay in the encounter until it ends: the last one's
// death ends it at once with everyone's experience. A member taken away
// while standing leaves it (nothing refreshes its distance any more), and
// the next turn ends the encounter with the dead one's experience.
TEST_F(FightEndTest, TheEncountersEndSumsTheMembersThatDied) {
  enum Second { kDies, kTakenAway };
  for (Second second : {kDies, kTakenAway}) {
    MakeMap(Field(12, 5), 2, 2);
    Player().experience = 100;
    Character& a = Foe(4, 30);
    Character& b = Foe(5, 12);
    b.definitionName = "b";
    BeginEncounter();
    a.TakeDamage(50, 0, 0, 0, false, false);
    EXPECT_TRUE(IsEncounterInProgress()) << "one member still stands";
    EXPECT_EQ(map->encounter, (std::vector<Character*>{&a, &b}));
    if (second == kDies) {
      b.TakeDamage(50, 0, 0, 0, false, false);
      EXPECT_EQ(Player().experience, 142);
    } else {
      map->RemoveCharacterNamed("b");
      EXPECT_EQ(map->encounter, (std::vector<Character*>{&a}));
      EXPECT_TRUE(IsEncounterInProgress()) << "until the next turn";
      SetTestClock(101200);
      map->Update();
      EXPECT_EQ(Player().experience, 130);
    }
    EXPECT_FALSE(IsEncounterInProgress()) << second;
    EXPECT_TRUE(map->encounter.empty()) << second;
    EXPECT_EQ(map->deadCharacters, (std::vector<Character*>{&a, &b})) << second;
  }
}

// A fallen player ends the game in the frame's encounter turn: with or
// without an encounter, and also when the last member dies with the player
// already down (that death's turn leaves the end to the frame). "EndGame"
// runs once, the player goes; the map's later frames do nothing.
TEST_F(FightEndTest, AFallenPlayerEndsTheGame) {
  enum Case { kInEncounter, kAlone, kLastMemberDiesAfter };
  for (Case c : {kInEncounter, kAlone, kLastMemberDiesAfter}) {
    MountWithEvents({{"EndGame", EventSpec({LogAction("end game")})}});
    SetGameInProgress(true);
    ClearLog();
    MakeMap(Field(12, 5), 2, 2);
    Player().experience = 0;
    if (c != kAlone) {
      Foe(4, 30);
      BeginEncounter();
    }
    Player().TakeDamage(999, 0, 0, 0, false, false);
    ASSERT_EQ(Player().stamina, 0);
    if (c == kLastMemberDiesAfter) {
      map->characters.front()->TakeDamage(50, 0, 0, 0, false, false);
      EXPECT_FALSE(IsEncounterInProgress());
      EXPECT_TRUE(IsGameInProgress()) << "left to the frame";
      ASSERT_NE(gPlayer, nullptr);
      EXPECT_EQ(Player().experience, 0) << "a fallen player gains nothing";
    }
    SetTestClock(100040);
    map->Update();
    EXPECT_FALSE(IsGameInProgress()) << c;
    EXPECT_FALSE(IsEncounterInProgress()) << c;
    EXPECT_EQ(gPlayer, nullptr) << c;
    SetTestClock(100080);
    map->Update();
    EXPECT_EQ(Log(), (std::vector<std::string>{"end game"})) << c;
    // The retired player goes while its map is still there.
    DrainRetired();
  }
}

}  // namespace
}  // namespace kqtest
