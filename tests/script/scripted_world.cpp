/*
 * Answers the game queries from one static ScriptedWorld that a test fills in. ScriptedQueries
 * builds functions that look at World() when called, so a test may change the world after
 * UseScriptedWorld and the next query sees it. ResetScriptState runs before and after a fixture's
 * test and puts world, variables and position stack back.
 */
#include "tests/script/scripted_world.h"

#include <algorithm>

#include "core/data/text_utils.h"
#include "core/script/actual_position.h"
#include "core/script/global_variables.h"
#include "presentation/graphics/pause_snapshot.h"

namespace kqtest {

namespace {

// Takes its strings by value because ToLowerInPlace changes its arguments; the caller's names keep
// their case.
bool SameIgnoringCase(std::string a, std::string b) { return ToLowerInPlace(a) == ToLowerInPlace(b); }

bool ContainsIgnoringCase(const std::vector<std::string>& names, std::string_view name) {
  return std::any_of(names.begin(), names.end(),
                     [&](const std::string& candidate) { return SameIgnoringCase(candidate, std::string(name)); });
}

void ResetScriptState() {
  ClearGlobalVariables();
  SetGameInProgress(false);
  SetEncounterInProgress(false);
  gGamePaused = 0;
  gActualPositionStack.clear();
  World() = ScriptedWorld{};
}

}  // namespace

ScriptedWorld& World() {
  static ScriptedWorld world;
  return world;
}

Map* ScriptedMapIdentity() {
  // Any stable address tells one scripted map from none; it is never used as a map.
  static int mapToken = 0;
  return World().map ? reinterpret_cast<Map*>(&mapToken) : nullptr;
}

GameQueries ScriptedQueries() {
  GameQueries q;
  q.playerExists = [] { return World().player.has_value(); };
  // Dereferences the optional unchecked, as the text, item and cell queries do, so a player must
  // be set; the map counts and camera queries need a map in the same way.
  q.playerValue = [](PlayerValue value) { return (*World().player)[value]; };
  q.playerText = [](PlayerText text) {
    const ScriptedPlayer& p = *World().player;
    switch (text) {
      case PlayerText::kName:
        return p.name;
      case PlayerText::kClassName:
        return p.className;
      case PlayerText::kRaceName:
        return p.raceName;
    }
    return std::string();
  };
  q.playerCarriesItem = [](std::string_view name) { return ContainsIgnoringCase(World().player->items, name); };
  q.playerCell = [] { return World().player->cell; };
  q.itemExists = [](std::string_view name) { return ContainsIgnoringCase(World().itemRecords, name); };
  q.currentLocationName = [](std::string* name) {
    // False leaves the caller's string untouched.
    if (!World().locationName) return false;
    *name = *World().locationName;
    return true;
  };
  // A kind set without a location name is not seen: the answer is then 0.
  q.currentLocationKind = [] { return World().locationName ? World().locationKind : 0; };
  q.currentMap = ScriptedMapIdentity;
  q.mapCharacterCount = [] { return World().map->characters; };
  q.mapDeadCharacterCount = [] { return World().map->deadCharacters; };
  q.encounterCharacterCount = [] { return World().map->encounterCharacters; };
  q.cameraPosition = [] { return World().map->camera; };
  q.cameraAway = [] { return World().map->cameraAway; };
  q.musicVolume = [] { return World().musicVolume; };
  q.musicName = [] { return World().musicName; };
  q.progressDialogOpen = [] { return World().progressDialogOpen; };
  return q;
}

void ScriptStateTest::SetUp() { ResetScriptState(); }

void ScriptStateTest::TearDown() {
  // The queries are released before the world they read is reset.
  scoped_.reset();
  ResetScriptState();
}

void ScriptStateTest::Declare(const std::string& name, const std::string& value) {
  auto variable = std::make_unique<GlobalVariable>();
  variable->name = name;
  variable->value = value;
  gGlobalVariables.push_back(std::move(variable));
  // The count is kept apart from the vector, so both must grow together.
  ++gGlobalVariableCount;
}

void ScriptStateTest::UseScriptedWorld() { scoped_ = std::make_unique<ScopedGameQueries>(ScriptedQueries()); }

}  // namespace kqtest
