#pragma once
// A scripted player, item records, location, map and music that the script
// tests put behind the game queries for one test, and a fixture that starts
// each test with no declared variables, no entry text, no game and an empty
// actual-position stack.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/script/game_queries.h"

namespace kqtest {

struct ScriptedPlayer {
  std::array<int32_t, 24> values{};  // indexed by PlayerValue
  std::string name;
  std::string className;
  std::string raceName;
  std::vector<std::string> items;  // carried, compared ignoring case
  QueryPoint cell;

  int32_t& operator[](PlayerValue value) { return values[static_cast<size_t>(value)]; }
};

struct ScriptedMap {
  int32_t characters = 0;
  int32_t deadCharacters = 0;
  int32_t encounterCharacters = 0;
  QueryPoint camera;
  bool cameraAway = false;
};

struct ScriptedWorld {
  std::optional<ScriptedPlayer> player;
  std::vector<std::string> itemRecords;  // registered item names, case ignored
  std::optional<std::string> locationName;
  int32_t locationKind = 0;
  std::optional<ScriptedMap> map;
  int32_t musicVolume = 100;
  std::string musicName;
  bool progressDialogOpen = false;
};

// The world the scripted queries answer from.
ScriptedWorld& World();
// Every query answered from World(); the map's identity is World().map's.
GameQueries ScriptedQueries();
Map* ScriptedMapIdentity();

class ScriptStateTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Appends a declared variable holding the value.
  static void Declare(const std::string& name, const std::string& value = "");
  // Puts the scripted world behind the queries until the test ends.
  void UseScriptedWorld();

 private:
  std::unique_ptr<ScopedGameQueries> scoped_;
};

}  // namespace kqtest
