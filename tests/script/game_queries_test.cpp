/*
 * Checks what the game queries answer about the player, map, camera, music and current place. With
 * nothing behind them they give zeros, empty text, false or null. After UseScriptedWorld the
 * answers come from World(), where a test fills or resets the player, map and location name to
 * make each one present or absent. The stamina rules and the place guard are tested on that same
 * state.
 */
#include "core/script/game_queries.h"

#include <gtest/gtest.h>

#include "core/app/settings.h"
#include "core/script/global_variables.h"
#include "presentation/media/music.h"
#include "tests/script/scripted_world.h"

namespace kqtest {
namespace {

class GameQueriesTest : public ScriptStateTest {};

TEST_F(GameQueriesTest, AbsentObjectsAnswerAsAbsent) {
  EXPECT_FALSE(QueryPlayerExists());
  EXPECT_EQ(QueryPlayerValue(PlayerValue::kGold), 0);
  EXPECT_EQ(QueryPlayerValue(PlayerValue::kStamina), 0);
  EXPECT_EQ(QueryPlayerText(PlayerText::kName), "");
  EXPECT_FALSE(QueryPlayerCarriesItem("Lamp"));
  EXPECT_EQ(QueryPlayerCell(), (QueryPoint{0, 0}));
  EXPECT_FALSE(QueryItemExists("Lamp"));
  // The preset text shows that a false return leaves the caller's string alone, so the string
  // means something only after true.
  std::string name = "untouched";
  EXPECT_FALSE(QueryCurrentLocationName(&name));
  EXPECT_EQ(name, "untouched");
  EXPECT_EQ(QueryCurrentLocationKind(), 0);
  EXPECT_EQ(QueryCurrentMap(), nullptr);
  EXPECT_EQ(QueryMapCharacterCount(), 0);
  EXPECT_EQ(QueryMapDeadCharacterCount(), 0);
  EXPECT_EQ(QueryEncounterCharacterCount(), 0);
  EXPECT_EQ(QueryCameraPosition(), (QueryPoint{0, 0}));
  EXPECT_FALSE(QueryCameraLocked());
  EXPECT_EQ(QueryMusicName(), "");
  EXPECT_FALSE(QueryGameLoading());
  // With a game in progress, only the missing player keeps the stop false: a real player at
  // stamina 0 would give true.
  SetGameInProgress(true);
  EXPECT_FALSE(PlayerStaminaStop());  // no player, no stop
  EXPECT_FALSE(PlayerOutOfStamina());
}

TEST_F(GameQueriesTest, MusicAnswersItsVolumeAndPlayingTrack) {
  InitMusic();
  EXPECT_EQ(QueryMusicVolume(), 100);
  SetMusicVolume(40);
  EXPECT_EQ(QueryMusicVolume(), 40);
  EXPECT_EQ(QueryMusicName(), "");  // no track
  InitMusic();
}

TEST_F(GameQueriesTest, MapAnswersNeedAMap) {
  UseScriptedWorld();
  World().player.emplace();
  // The count of 5, the camera at 10, 20 and the lock all differ from the absent answers, so the
  // checks after the reset cannot pass on leftover values.
  World().map = ScriptedMap{5, 2, 1, {10, 20}, true};
  EXPECT_EQ(QueryMapCharacterCount(), 5);
  EXPECT_EQ(QueryCameraPosition(), (QueryPoint{10, 20}));
  EXPECT_TRUE(QueryCameraLocked());
  World().map.reset();  // the map's entries are no longer asked
  EXPECT_EQ(QueryMapCharacterCount(), 0);
  EXPECT_EQ(QueryEncounterCharacterCount(), 0);
  EXPECT_EQ(QueryCameraPosition(), (QueryPoint{0, 0}));
  EXPECT_FALSE(QueryCameraLocked());
}

TEST_F(GameQueriesTest, StaminaStopsOnlyDuringAGame) {
  UseScriptedWorld();
  ScriptedPlayer& p = World().player.emplace();
  // The stop needs both stamina at 0 or below and a game in progress, while being out of stamina
  // ignores the game: -4 outside a game gives false and true.
  struct Row {
    int32_t stamina;
    bool inGame;
    bool eventStop;
    bool outOfStamina;
  } rows[] = {
      {0, true, true, true},     {-4, true, true, true},   {1, true, false, false},
      {0, false, false, true},   {-4, false, false, true}, {1, false, false, false},
  };
  for (const Row& r : rows) {
    p[PlayerValue::kStamina] = r.stamina;
    SetGameInProgress(r.inGame);
    EXPECT_EQ(PlayerStaminaStop(), r.eventStop) << r.stamina << (r.inGame ? " in a game" : " outside a game");
    EXPECT_EQ(PlayerOutOfStamina(), r.outOfStamina) << r.stamina;
  }
  World().player.reset();
  EXPECT_FALSE(PlayerOutOfStamina());
}

TEST_F(GameQueriesTest, PlaceGuardWatchesMapAndLocationName) {
  UseScriptedWorld();
  // Nowhere at all: no current location, so the guard never passes.
  EXPECT_FALSE(IsSamePlace(NotePlace()));

  World().map = ScriptedMap{};
  World().locationName = "Harbour";
  const PlaceGuard noted = NotePlace();
  EXPECT_EQ(noted.map, ScriptedMapIdentity());
  EXPECT_EQ(noted.locationName, "Harbour");
  EXPECT_TRUE(IsSamePlace(noted));

  World().locationName = "harbour";  // names compare exactly
  EXPECT_FALSE(IsSamePlace(noted));
  World().locationName = "Harbour";
  // Map and name must both match, so each is taken away in turn while the other stays as noted.
  World().map.reset();
  EXPECT_FALSE(IsSamePlace(noted));
  World().map = ScriptedMap{};
  World().locationName.reset();
  EXPECT_FALSE(IsSamePlace(noted));

  // The same map and name in a game begun since are another place.
  World().locationName = "Harbour";
  const PlaceGuard before = NotePlace();
  // Map and name stay unchanged here, so the ended run alone makes the older note fail.
  EndGameRuns();
  EXPECT_FALSE(IsSamePlace(before));
  EXPECT_TRUE(IsSamePlace(NotePlace()));
}

TEST_F(GameQueriesTest, ScopedQueriesArePutBack) {
  {
    // The scripted queries last until this scope closes; the player is still set in World()
    // afterwards, but no longer asked for.
    ScopedGameQueries scripted(ScriptedQueries());
    World().player.emplace();
    EXPECT_TRUE(QueryPlayerExists());
  }
  EXPECT_FALSE(QueryPlayerExists());
}

}  // namespace
}  // namespace kqtest
