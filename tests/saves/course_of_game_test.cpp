// A game's course: a new game, its end and quitting, with their hooks in
// order, and the engine-command action that scenarios drive them with.
#include <gtest/gtest.h>

#include "core/app/engine_commands.h"
#include "core/app/game_entry.h"
#include "core/app/game_state.h"
#include "core/app/new_game.h"
#include "core/locations/location.h"
#include "core/locations/picture_location.h"
#include "core/records/record_lists.h"
#include "core/rules/character.h"
#include "core/saves/player_picture.h"
#include "core/saves/saved_game.h"
#include "core/script/event.h"
#include "core/script/global_variables.h"
#include "platform/runtime/plat_clock.h"
#include "presentation/graphics/picture_pool.h"
#include "tests/fixtures/data_stream_fixtures.h"
#include "tests/fixtures/event_builder.h"
#include "tests/fixtures/small_map.h"
#include "tests/saves/saves_test_support.h"
#include "world/explored_area.h"
#include "world/map.h"
#include "world/map_file.h"

namespace kqtest {
namespace {

// Tests read the order of hooks from the global "Log", to which each hook event adds its name and
// a semicolon.
class CourseOfGameTest : public SavesTest {
 protected:
  // The logging action goes ahead of the given ones, so a hook that sets off another stands before
  // it in the log: "NewGame" with Eng(7) gives "NewGame;QuitGame;".
  void Hook(const std::string& name, const std::vector<ActionSpec>& actions) {
    std::vector<ActionSpec> all = {ActionSpec{"", "Change G", {"Log", "2", name + ";"}}};
    all.insert(all.end(), actions.begin(), actions.end());
    WriteFile("Events/Defs/" + name + ".zet", BuildEventBytes(EventSpec(all)));
  }
  static ActionSpec Eng(int32_t code) { return ActionSpec{"", "Eng", {std::to_string(code)}}; }
};

TEST_F(CourseOfGameTest, ANewGameStartsOnlyWithoutOne) {
  StartRunningGame();
  PictureLocation* keep = static_cast<PictureLocation*>(FindLocationByName("Keep"));
  keep->Enter();
  BeginNewGame();  // a game runs: nothing happens
  EXPECT_EQ(HookLog(), "");
  EXPECT_EQ(gPlayer->GetName(), "Runner");

  // Only the flag is dropped. The old player, variables, location stack and explored areas still
  // stand, so the checks below show the new game replacing them.
  SetGameInProgress(false);
  Character* old = gPlayer;
  BeginNewGame();
  EXPECT_EQ(HookLog(), "NewGame;Main;");
  EXPECT_TRUE(IsGameInProgress());
  EXPECT_NE(gPlayer, old);
  EXPECT_EQ(gPlayerPictureName, "hero");
  EXPECT_EQ(gLastSavedGamePath, "");
  EXPECT_EQ(FindGlobalVariable("Quest")->value, "");
  EXPECT_TRUE(gLocationStack.empty());
  EXPECT_FALSE(keep->IsActive());
  EXPECT_TRUE(gExploredAreas.empty());
  EXPECT_NE(gPlayer->GetClass(), nullptr);
  EXPECT_NE(gPlayer->GetRace(), nullptr);
}

// The command runs inside the first hook of a new game that is still being set up, and the missing
// "Main;" in the log shows that the rest of the start was given up.
TEST_F(CourseOfGameTest, QuittingDuringNewGameStopsIt) {
  Hook("NewGame", {Eng(7)});
  BeginNewGame();
  EXPECT_EQ(HookLog(), "NewGame;QuitGame;");
  EXPECT_FALSE(IsGameInProgress());
  EXPECT_EQ(gGameState & kGameRunning, 0u);
}

TEST_F(CourseOfGameTest, EndingAGameLeavesEveryPlaceThenDeletesItsPlayer) {
  EndCurrentGame();  // no game: no hook
  EXPECT_EQ(HookLog(), "");
  StartRunningGame();
  PictureLocation* keep = static_cast<PictureLocation*>(FindLocationByName("Keep"));
  keep->Enter();
  // Counted after Enter, so that the comparison below covers the stack as it was when the game
  // ended.
  const size_t stacked = gLocationStack.size();
  EndCurrentGame();
  EXPECT_EQ(HookLog(), "EndGame;");
  // The place is left by being made inactive, not by being taken off the stack, whose size is
  // checked below.
  EXPECT_FALSE(keep->IsActive());
  EXPECT_FALSE(IsGameInProgress());
  EXPECT_EQ(gPlayer, nullptr);
  EXPECT_TRUE(gExploredAreas.empty());
  // The stack and the variables stay for the next game to replace.
  EXPECT_EQ(gLocationStack.size(), stacked);
  EXPECT_EQ(FindGlobalVariable("Quest")->value, "old");
}

// gPlayer changes while the hook runs, so ending the old game must not delete whatever player it
// points to afterwards.
TEST_F(CourseOfGameTest, AnEndGameHookThatStartsAGameKeepsItsPlayer) {
  Hook("EndGame", {Eng(5)});
  StartRunningGame();
  Character* old = gPlayer;
  EndCurrentGame();
  // The new game emptied the variables, the log with them.
  EXPECT_EQ(HookLog(), "NewGame;Main;");
  ASSERT_NE(gPlayer, nullptr);
  EXPECT_NE(gPlayer, old);
  EXPECT_TRUE(IsGameInProgress());
}

TEST_F(CourseOfGameTest, QuittingEndsTheGameAndStopsTheLoop) {
  // Made here so that quitting has a pool to delete; the check for null below relies on it.
  gGamePicturePool = CreatePicturePool(kPicturePoolKindGame);
  // The event that quits goes no further: its pools are gone.
  Hook("Quitter", {Eng(7), ActionSpec{"", "Change G", {"Log", "2", "went on;"}}});
  StartRunningGame();
  PictureLocation* keep = static_cast<PictureLocation*>(FindLocationByName("Keep"));
  keep->Enter();
  CallEventName("Quitter");
  // Quitting a running game logs no "EndGame;", and the Quitter event's second action never adds
  // its "went on;".
  EXPECT_EQ(HookLog(), "Quitter;QuitGame;");
  EXPECT_FALSE(IsGameInProgress());
  EXPECT_FALSE(keep->IsActive());
  EXPECT_TRUE(gExploredAreas.empty());
  EXPECT_EQ(gGamePicturePool, nullptr);
  EXPECT_EQ(gGameState & kGameRunning, 0u);

  // The first quit cleared the running bit, so it is set again for the second quit to have
  // something to clear.
  gGameState |= kGameRunning;
  FindGlobalVariable("Log")->value.clear();
  QuitCurrentGame();  // no game: only the hook and the stop
  EXPECT_EQ(HookLog(), "QuitGame;");
  EXPECT_EQ(gGameState & kGameRunning, 0u);
}

// Each row runs one command code from a known state and checks the hooks logged, whether a game is
// in progress and whether the calling event is asked to end.
TEST_F(CourseOfGameTest, EngineCommandsWithAndWithoutAGame) {
  struct Row {
    int32_t code;
    bool withGame;
    const char* log;
    bool inGameAfter;
    // Compared with gEventEndRequested alone. Code 7 has false here although the quitting test
    // shows its event going no further, so that stop does not show in this flag.
    bool eventEnds;
  };
  const Row rows[] = {
      {1, false, "", false, false},  // no game: the event goes on
      {2, false, "OpenGameEnter;", false, true},
      {2, true, "OpenGameEnter;", true, true},
      {5, false, "NewGame;Main;", true, false},
      {5, true, "NewGame;Main;", true, false},  // "EndGame" ran; the new game emptied the log
      {6, false, "", false, false},
      {6, true, "EndGame;", false, false},
      {7, false, "QuitGame;", false, false},
      {99, true, "", true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "code " << row.code << (row.withGame ? " in a game" : ""));
    // The rows share the globals, and codes such as 5, 6 and 7 change them, so the player, flags
    // and log are all put back before each command.
    DeletePlayer();
    SetGameInProgress(false);
    if (row.withGame) StartRunningGame();
    gGameState |= kGameRunning;
    // Cleared after StartRunningGame, so that the log holds only what the command itself brings
    // about.
    FindGlobalVariable("Log")->value.clear();
    gEventEndRequested = 0;
    gEventAbortRequested = 0;
    RunEngineCommand(row.code);
    EXPECT_EQ(HookLog(), row.log);
    EXPECT_EQ(IsGameInProgress(), row.inGameAfter);
    EXPECT_EQ(gEventEndRequested != 0, row.eventEnds);
  }
}

// The time a command's dialog or a pause held the game is no time the map's
// characters waited: their clocks move past it.
TEST_F(CourseOfGameTest, CommandsThatHoldTheGameShiftTheCharactersTimers) {
  PicturePool* pool = CreatePicturePool(kPicturePoolKindGame);
  SelectPicturePool(pool);
  SetMapLoadingFrame([] { return 0; });
  auto stream = MemoryStreamOf(SmallMapBytes(8, 6));
  stream->PushPathPart("Field.zma");
  auto map = std::make_unique<Map>(*stream);
  Character* npc = new Character();
  map->characters.push_back(npc);
  // A plain pointer to a map that the unique_ptr owns, so it is set to null at the end before the
  // map is destroyed.
  gCurrentMap = map.get();
  const struct {
    int32_t code;
    bool shifts;
  } rows[] = {
      {kEngineSave, true},       {kEngineOpen, true},          {kEngineInventory, true},
      {kEngineCharacterSheet, true}, {kEngineSpellBook, true}, {kEngineNotes, true},
      {kEngineEntryList, true},  {kEngineResume, true},        {kEnginePause, false},
      {kEngineTogglePause, false}, {kEngineFreezePlayer, false}, {kEngineEndGame, false},
  };
  constexpr uint32_t kHeldMs = 5000;
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << "code " << row.code);
    DeletePlayer();
    // A fresh game for each row, since a command may end the one it runs in, as kEngineEndGame
    // does.
    StartRunningGame();
    gGameState |= kGameRunning;
    npc->lastActionTime = 7;
    // Makes the map look last updated 5000 ms ago. A shifting command must then move the
    // character's time from 7 to at least 5007; the check is not for equality because the real
    // clock goes on running meanwhile.
    map->lastUpdateTime = static_cast<uint32_t>(PlatMilliseconds()) - kHeldMs;
    RunEngineCommand(row.code);
    if (row.shifts) {
      EXPECT_GE(npc->lastActionTime, 7 + kHeldMs);
    } else {
      // Exactly the starting value: these commands must leave the character's clock alone.
      EXPECT_EQ(npc->lastActionTime, 7u);
    }
  }
  // The pause rows leave the game paused, so the pause is lifted before the map is taken down.
  PauseGame(false, false);
  gCurrentMap = nullptr;
  map.reset();
  SetMapLoadingFrame(nullptr);
  DeletePicturePool(pool);
}

TEST_F(CourseOfGameTest, PauseAndFreezeCommands) {
  // Both pause bits are cleared first, because the toggle's result depends on the state it finds.
  gGameState &= ~static_cast<uint32_t>(kGamePaused | kGamePausedByGame);
  RunEngineCommand(kEngineTogglePause);
  EXPECT_NE(gGameState & kGamePaused, 0u);
  RunEngineCommand(kEngineTogglePause);
  EXPECT_EQ(gGameState & kGamePaused, 0u);
  RunEngineCommand(kEnginePause);
  // The pause command is checked by its own bit, kGamePausedByGame, while the toggle above is
  // checked by kGamePaused.
  EXPECT_NE(gGameState & kGamePausedByGame, 0u);
  RunEngineCommand(kEngineResume);
  EXPECT_EQ(gGameState & kGamePaused, 0u);

  // The player exists before any game is in progress, so the first freeze does nothing because of
  // the flag and not for want of a player.
  CreatePlayer();
  RunEngineCommand(kEngineFreezePlayer);  // no game: nothing
  EXPECT_EQ(gPlayer->stateFlags & Character::kStateFrozen, 0u);
  SetGameInProgress(true);
  RunEngineCommand(kEngineFreezePlayer);
  EXPECT_NE(gPlayer->stateFlags & Character::kStateFrozen, 0u);
  RunEngineCommand(kEngineReleasePlayer);
  EXPECT_EQ(gPlayer->stateFlags & Character::kStateFrozen, 0u);
}

}  // namespace
}  // namespace kqtest
