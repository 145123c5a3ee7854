// "N" on the test map: placing characters from their definitions, removing
// and killing them by name or all at once, and nothing without a game.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/app/game_state.h"
#include "core/records/record_lists.h"
#include "core/rules/character.h"
#include "core/script/global_variables.h"
#include "tests/fixtures/data_stream_fixtures.h"
#include "tests/fixtures/record_builder.h"
#include "tests/locations/place_test_map.h"

namespace kqtest {
namespace {

// Runs the "N" action on the test map and checks the map's lists of living and dead characters.
// The fixture registers two definitions, Guard and Wolf, on top of the base fixture's map, and
// each test then executes clauses that begin with a code: 0 places, 1 and 3 take one by name, 2
// and 4 take all.
ActionSpec Characters(const std::string& clauses) { return ActionSpec{"", "N", {clauses}}; }

class CharactersActionTest : public PlaceActionsTest {
 protected:
  void SetUp() override {
    PlaceActionsTest::SetUp();
    for (const char* name : {"Guard", "Wolf"}) {
      NpcSpec npc;
      npc.values[0] = 10;  // max stamina
      auto stream = MemoryStreamOf(BuildNpcBytes(npc));
      // The spec sets no name, and the clauses find the definition by the last part of this path.
      stream->SetPath(std::string("NPCs/") + name);
      AddNpcDefinitionFromStream(*stream);
    }
  }
  // The living characters' definition names and cells, in the map's order.
  std::vector<std::pair<std::string, std::pair<int32_t, int32_t>>> Living() const {
    std::vector<std::pair<std::string, std::pair<int32_t, int32_t>>> out;
    for (const Character* c : map->characters) {
      int32_t x = 0, y = 0;
      c->GetTilePosition(x, y);
      out.push_back({c->definitionName, {x, y}});
    }
    return out;
  }
};

TEST_F(CharactersActionTest, PlacesOnTheOneBasedCellAndSkipsUnknownDefinitions) {
  // "****" parts the clauses. Cell 4,3 becomes (3, 2), "Nobody" is passed over without stopping
  // the clause after it, and "WOLF" finds Wolf.
  Execute(Characters("0,Guard,4,3,0****0,Nobody,1,1,0****0,WOLF,6,2,0"));
  const auto living = Living();
  ASSERT_EQ(living.size(), 2u);
  EXPECT_EQ(living[0].second, std::make_pair(3, 2));
  EXPECT_EQ(living[1].second, std::make_pair(5, 1));
  // A character's cell cannot be entered while it stands there.
  EXPECT_FALSE(Walkable(3, 2));
}

TEST_F(CharactersActionTest, RemovesAndKillsByLowerCasedNameOrAll) {
  const struct {
    const char* what;
    const char* clauses;
    size_t living;
    size_t dead;
  } rows[] = {
      {"remove the first of a name", "1,GUARD", 2, 1},
      {"kill the first of a name", "3,guard", 2, 1},
      {"an unknown name", "3,Troll", 3, 0},
      {"remove all", "2", 0, 3},
      {"kill all", "4", 0, 3},
      {"another code", "7,guard", 3, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // Each row gets a fresh map. The pair keeps the framework's own SetUp and TearDown calls
    // balanced around the loop.
    TearDown();
    SetUp();
    Execute(Characters("0,Guard,2,2,0****0,Guard,4,2,0****0,Wolf,6,2,0"));
    ASSERT_EQ(map->characters.size(), 3u);
    Execute(Characters(row.clauses));
    EXPECT_EQ(map->characters.size(), row.living);
    // Removed characters land in this list just as killed ones do, so the two counts add up to 3
    // in every row.
    EXPECT_EQ(map->deadCharacters.size(), row.dead);
  }
}

TEST_F(CharactersActionTest, NothingWithoutAGameOrAMap) {
  SetGameInProgress(false);
  Execute(Characters("0,Guard,4,3,0"));
  EXPECT_TRUE(map->characters.empty());
  SetGameInProgress(true);
  Map* shown = gCurrentMap;
  gCurrentMap = nullptr;
  Execute(Characters("0,Guard,4,3,0"));
  // The map is put back before the fixture's teardown runs.
  gCurrentMap = shown;
  EXPECT_TRUE(map->characters.empty());
}

}  // namespace
}  // namespace kqtest
