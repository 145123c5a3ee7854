// A game opened while an event runs replaces the game that event belongs to:
// the rest of the event does not run on in the opened game.
#include <gtest/gtest.h>

#include "core/data/data_stream.h"
#include "core/saves/saved_game.h"
#include "core/script/action_table.h"
#include "core/script/event.h"
#include "core/script/global_variables.h"
#include "tests/fixtures/data_stream_fixtures.h"
#include "tests/fixtures/event_builder.h"
#include "tests/saves/saves_test_support.h"

namespace kqtest {
namespace {

// The "Me" row (menu bar): here it opens the saved game, as "Eng 2" would
// once the player has chosen the file.
constexpr int32_t kMenuBarRow = 17;

std::string gSavedPath;
void OpenTheSavedGame(const EventAction&) {
  DataStream stream(gSavedPath);
  EXPECT_EQ(OpenSavedGame(stream), LoadResult::kLoaded);
}

class OpenEndsRunsTest : public SavesTest {};

TEST_F(OpenEndsRunsTest, TheEventThatOpenedAGameGoesNoFurtherInIt) {
  StartRunningGame();
  gSavedPath = PathOf("game.qeb");
  {
    DataStream out(gSavedPath);
    ASSERT_EQ(WriteSavedGame(out), SaveResult::kWritten);
  }
  FindGlobalVariable("Quest")->value = "changed after the save";
  const ActionSpec open{"", "Menu", {""}};
  const struct {
    const char* what;
    EventSpec event;
  } rows[] = {
      {"the next action", EventSpec({open, ChangeGlobalAction("Quest", 1, "went on")})},
      {"a branch, then the next action",
       EventSpec({{"", "Conditional", {"", "0", "", "go", ""}}, ChangeGlobalAction("Quest", 1, "went on")},
                 {{"go", "Menu", {""}}})},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    ScopedActionHandler opener(kMenuBarRow, OpenTheSavedGame);
    auto stream = MemoryStreamOf(BuildEventBytes(row.event));
    Event event(*stream);
    event.Run();
    // The opened game's value, as saved: the old event set nothing in it.
    EXPECT_EQ(FindGlobalVariable("Quest")->value, "old");
    EXPECT_EQ(gEventRunning, 0);
    EXPECT_EQ(GetActionNestingDepth(), 0);
    FindGlobalVariable("Quest")->value = "changed after the save";
  }
}

}  // namespace
}  // namespace kqtest
