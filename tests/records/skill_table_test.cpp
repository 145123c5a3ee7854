// Experience above the stored levels, and the order of the level events.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <string>
#include <vector>

#include "core/data/data_archive.h"
#include "core/data/data_files.h"
#include "core/records/skill_table.h"
#include "core/script/action_table.h"
#include "core/script/event_action.h"
#include "core/script/event_run_state.h"
#include "core/script/game_queries.h"
#include "core/script/global_variables.h"
#include "tests/fixtures/data_stream_fixtures.h"
#include "tests/fixtures/record_builder.h"
#include "tests/records/records_test_support.h"

namespace {

using kqtest::RecordStream;

std::unique_ptr<SkillTable> TableOf(uint32_t e19, uint32_t e20, int32_t growthTenths,
                                    std::vector<std::pair<int16_t, std::string>> levelEvents = {}) {
  kqtest::SkillTableSpec spec;
  for (uint32_t i = 0; i < 20; ++i) spec.experience[i] = 10 * (i + 1);
  spec.experience[18] = e19;
  spec.experience[19] = e20;
  spec.growthTenths = growthTenths;
  spec.levelEvents = std::move(levelEvents);
  auto stream = RecordStream(kqtest::BuildSkillTableBytes(spec), "players/skill tables/T");
  return std::make_unique<SkillTable>(*stream);
}

class SkillTableTest : public kqtest::RecordsTest {};

TEST_F(SkillTableTest, ExperienceForLevel) {
  const struct {
    uint32_t e19, e20;
    int32_t growth, level;
    double expected;
  } rows[] = {
      {200, 300, 5, 21, 450},  {200, 300, 5, 22, 520},   {200, 300, 5, 23, 630},
      // Single precision: 7 x 0.1f is just below 0.7, so 100 x growth is 69.
      {200, 300, 7, 21, 460},
      {200, 300, 0, 21, 400},  {200, 300, 0, 500, 400},
      // Levels 19 and 20 decreasing: the difference wraps as an unsigned number.
      {300, 200, 0, 21, 200.0 + 4294967196.0},
      {0xFFFFFFF0u, 0xFFFFFFFFu, 0, 20, 4294967295.0},
      {200, 300, 5, 0, 0},     {200, 300, 5, -7, 0},     {200, 300, 5, 1, 10},
  };
  for (const auto& row : rows) {
    const auto table = TableOf(row.e19, row.e20, row.growth);
    EXPECT_EQ(table->GetExperienceForLevel(row.level), row.expected)
        << row.e19 << " " << row.e20 << " growth " << row.growth << " level " << row.level;
  }
  const auto table = TableOf(0x80000000u, 0xFFFFFFFFu, 3);
  for (int level = 1; level <= 18; ++level) EXPECT_EQ(table->GetExperienceForLevel(level), 10.0 * level);
  EXPECT_EQ(table->GetExperienceForLevel(19), 2147483648.0);
  EXPECT_EQ(table->GetExperienceForLevel(20), 4294967295.0);
}

// A level an event or a save can set returns at once, whatever the growth,
// and the growth never overflows (UBSan).
TEST_F(SkillTableTest, HugeLevelsReturnAtOnce) {
  for (const int32_t growth : {0, 1, 5, 10, 25, 1000, INT32_MAX, -5, -1000, INT32_MIN}) {
    const auto table = TableOf(200, 300, growth);
    const auto start = std::chrono::steady_clock::now();
    const double high = table->GetExperienceForLevel(INT32_MAX);
    const double capped = table->GetExperienceForLevel(10020);
    const auto spent = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(high, capped) << "a level above 10020 counts as 10020, growth " << growth;
    EXPECT_LT(spent, std::chrono::seconds(2)) << growth;
    if (growth >= 0) {
      EXPECT_GE(high, 400.0);
    }
  }
  // A growth of 0.1 adds 10 to a difference of 100, then keeps growing it.
  const auto slow = TableOf(200, 300, 1);
  EXPECT_EQ(slow->GetExperienceForLevel(21), 410.0);
  EXPECT_EQ(slow->GetExperienceForLevel(INT32_MAX), slow->GetExperienceForLevel(10020));
  EXPECT_GT(slow->GetExperienceForLevel(400), 4294967295.0) << "beyond every 32-bit experience";
  // A difference too small to grow stays as it is for every higher level.
  const auto flat = TableOf(295, 300, 5);
  EXPECT_EQ(flat->GetExperienceForLevel(21), 305.0);
  EXPECT_EQ(flat->GetExperienceForLevel(INT32_MAX), 305.0);
}

std::vector<std::string> gRan;
constexpr int32_t kItemsRow = 8;
void Record(const EventAction& action) { gRan.push_back(action.GetParameter(0)); }

TEST_F(SkillTableTest, LevelEventsRunEveryLevelFirstThenTheLevelReached) {
  kqtest::RecordSet set;
  for (const char* name : {"a", "b", "c", "d", "e"}) {
    kqtest::EventSpec event;
    event.main = {{"", "I", {name, ""}}};
    set.events.push_back({name, event});
  }
  SetScenarioArchive(std::make_unique<DataArchive>(kqtest::MemoryStreamOf(kqtest::BuildArchive(
      kqtest::RecordFolders(set)).bytes)));
  const ScopedActionHandler recorder(kItemsRow, Record);
  const auto table = TableOf(0, 0, 0, {{0, "a"}, {3, "b"}, {0, "c"}, {3, "d"}, {4, "e"}, {3, "missing"}});
  gRan.clear();
  table->RunLevelEvents(3);
  EXPECT_EQ(gRan, (std::vector<std::string>{"a", "c", "b", "d"}));
  gRan.clear();
  table->RunLevelEvents(0);
  EXPECT_EQ(gRan, (std::vector<std::string>{"a", "c", "a", "c"})) << "level 0 runs the every-level entries twice";
  const auto empty = TableOf(0, 0, 0);
  gRan.clear();
  empty->RunLevelEvents(3);
  EXPECT_TRUE(gRan.empty());
}

int32_t gStamina = 10;
void RecordAndTire(const EventAction& action) {
  gRan.push_back(action.GetParameter(0));
  if (action.GetParameter(1) == "tire") gStamina = 0;
}
bool PlayerHere() { return true; }
int32_t PlayerValueOf(PlayerValue value) { return value == PlayerValue::kStamina ? gStamina : 1; }

// An event that leaves the player without stamina stops the every-level
// pass; the first entry of the second pass is still looked at.
TEST_F(SkillTableTest, LevelEventsStopWhenThePlayerHasNoStaminaLeft) {
  kqtest::RecordSet set;
  for (const char* name : {"a", "b", "c", "d"}) {
    kqtest::EventSpec event;
    event.main = {{"", "I", {name, std::string(name) == "a" ? "tire" : ""}}};
    set.events.push_back({name, event});
  }
  SetScenarioArchive(std::make_unique<DataArchive>(kqtest::MemoryStreamOf(kqtest::BuildArchive(
      kqtest::RecordFolders(set)).bytes)));
  const ScopedActionHandler recorder(kItemsRow, RecordAndTire);
  GameQueries queries;
  queries.playerExists = PlayerHere;
  queries.playerValue = PlayerValueOf;
  const ScopedGameQueries player(queries);
  SetGameInProgress(true);
  const struct {
    std::vector<std::pair<int16_t, std::string>> entries;
    std::vector<std::string> ran;
  } rows[] = {
      // The second pass looks at "a" first, which is not of level 3, and ends.
      {{{0, "a"}, {3, "b"}, {0, "c"}, {3, "d"}}, {"a"}},
      {{{0, "a"}, {0, "c"}, {5, "d"}, {3, "b"}}, {"a"}},
      {{{3, "b"}, {0, "a"}, {3, "d"}}, {"a", "b"}},
  };
  for (const auto& row : rows) {
    gStamina = 10;
    gRan.clear();
    TableOf(0, 0, 0, row.entries)->RunLevelEvents(3);
    EXPECT_EQ(gRan, row.ran);
  }
  // The level events stop on the stamina alone, in a game or not.
  SetGameInProgress(false);
  gStamina = 10;
  gRan.clear();
  TableOf(0, 0, 0, {{0, "a"}, {3, "b"}, {0, "c"}})->RunLevelEvents(3);
  EXPECT_EQ(gRan, (std::vector<std::string>{"a"}));
  // Without a player nothing stops.
  const ScopedGameQueries nobody(GameQueries{});
  gRan.clear();
  TableOf(0, 0, 0, {{0, "a"}, {3, "b"}, {0, "c"}})->RunLevelEvents(3);
  EXPECT_EQ(gRan, (std::vector<std::string>{"a", "c", "b"}));
}

void RecordAndChangeGame(const EventAction& action) {
  gRan.push_back(action.GetParameter(0));
  if (action.GetParameter(1) == "change") EndGameRuns();
}

// An entry whose event begins, opens or ends a game is the last of either
// pass: the entries after it are the old game's.
TEST_F(SkillTableTest, LevelEventsStopOnceOneOfThemChangedTheGame) {
  kqtest::RecordSet set;
  for (const char* name : {"a", "b", "c", "d"}) {
    kqtest::EventSpec event;
    event.main = {{"", "I", {name, std::string(name) == "c" || std::string(name) == "b" ? "change" : ""}}};
    set.events.push_back({name, event});
  }
  SetScenarioArchive(std::make_unique<DataArchive>(kqtest::MemoryStreamOf(kqtest::BuildArchive(
      kqtest::RecordFolders(set)).bytes)));
  const ScopedActionHandler recorder(kItemsRow, RecordAndChangeGame);
  const struct {
    std::vector<std::pair<int16_t, std::string>> entries;
    std::vector<std::string> ran;
  } rows[] = {
      {{{0, "a"}, {0, "c"}, {0, "d"}, {3, "a"}}, {"a", "c"}},
      {{{0, "a"}, {3, "b"}, {3, "d"}}, {"a", "b"}},
  };
  for (const auto& row : rows) {
    gRan.clear();
    TableOf(0, 0, 0, row.entries)->RunLevelEvents(3);
    EXPECT_EQ(gRan, row.ran);
  }
}

}  // namespace
