/*
 * Checks how a string of clauses becomes true or false. Four asterisks part the clauses, each
 * reads name, operator, value, and the joining text makes them AND or OR. The name picks the rule:
 * items and the global entry have their own, a declared variable compares as number or text, and
 * other names give numbers from the player or the game state. A test first sets that state, then
 * evaluates, often through a table of cases handed to ExpectClauses().
 */
#include "core/script/conditions.h"

#include <memory>

#include <gtest/gtest.h>

#include "core/app/main_loop.h"
#include "host/host.h"

#include "core/script/actual_position.h"
#include "core/script/event_action.h"
#include "core/script/global_variables.h"
#include "presentation/graphics/pause_snapshot.h"
#include "presentation/window/game_window.h"
#include "tests/script/script_test_support.h"
#include "tests/script/scripted_world.h"

namespace kqtest {
namespace {

class ConditionTest : public ScriptStateTest {
 protected:
  // Installs the scripted world and puts a fresh player in it, replacing one set before. The
  // reference points into World(), so it is dead once that player is reset.
  ScriptedPlayer& Player() {
    UseScriptedWorld();
    return World().player.emplace();
  }
};

struct ClauseCase {
  const char* clauses;
  bool expected;
};

void ExpectClauses(const ClauseCase* begin, const ClauseCase* end, const char* joining = "0") {
  for (const ClauseCase* c = begin; c != end; ++c) {
    EXPECT_EQ(EvaluateCondition(c->clauses, joining), c->expected) << "clauses: " << c->clauses;
  }
}

// True under OR as well, where a plain search for a clause that holds would end up false on an
// empty list.
TEST_F(ConditionTest, NoClauseIsTrue) {
  EXPECT_TRUE(EvaluateCondition("", "0"));
  EXPECT_TRUE(EvaluateCondition("", "1"));
}

TEST_F(ConditionTest, AndAndOrJoinEveryClause) {
  ScriptedPlayer& p = Player();
  const char* both = "Gold,is greater than,10****Level,is smaller than,3";
  // The rows sit on the strict limits: with gold 11 and level 3, 11 > 10 holds but 3 < 3 doesn't,
  // so AND gives false and OR true.
  struct Row {
    int32_t gold, level;
    bool andResult, orResult;
  } rows[] = {
      {11, 2, true, true},
      {11, 3, false, true},
      {10, 2, false, true},
      {10, 3, false, false},
  };
  for (const Row& r : rows) {
    p[PlayerValue::kGold] = r.gold;
    p[PlayerValue::kLevel] = r.level;
    EXPECT_EQ(EvaluateCondition(both, "0"), r.andResult) << r.gold << "/" << r.level;
    EXPECT_EQ(EvaluateCondition(both, "1"), r.orResult) << r.gold << "/" << r.level;
    EXPECT_EQ(EvaluateCondition(both, "-7"), r.orResult);    // any non-zero number joins by OR
    EXPECT_EQ(EvaluateCondition(both, "or"), r.andResult);   // not a number: AND
  }
}

TEST_F(ConditionTest, EveryClauseIsEvaluated) {
  // The second clause expands its value even though AND already failed: its
  // "&&ActualX" reads the player's cell.
  Player();
  static int cellReads;
  cellReads = 0;
  GameQueries queries = ScriptedQueries();
  queries.playerCell = [] {
    ++cellReads;
    return QueryPoint{};
  };
  const ScopedGameQueries counting(queries);
  EXPECT_FALSE(EvaluateCondition("Gold,is greater than,1****Gold,is equal to,&&ActualX", "0"));
  // One read proves that the second clause was expanded; stopping at the failed first clause would
  // leave the count at 0.
  EXPECT_EQ(cellReads, 1);
}

TEST_F(ConditionTest, ConditionActionReadsItsFirstTwoParameters) {
  Declare("visits", "3");
  const std::string clauses = "visits,is greater than,2****visits,is smaller than,3";
  EXPECT_FALSE(EvaluateCondition(ActionOf({"", "Condition", {clauses, "0", "", "", ""}})));
  EXPECT_TRUE(EvaluateCondition(ActionOf({"", "Condition", {clauses, "1", "", "", ""}})));
  EXPECT_TRUE(EvaluateCondition(ActionOf({"", "Condition", {"", "0", "", "", ""}})));
}

TEST_F(ConditionTest, ItemClauses) {
  ScriptedPlayer& p = Player();
  World().itemRecords = {"Silver Key", "Lamp"};
  p.items = {"silver key", "Ghost Blade"};  // the blade has no item definition
  // An item counts only if a definition bears its name. The player holds the Ghost Blade, but it
  // has none, so possess and doesn't possess are both false: neither is simply the negation of the
  // other.
  const ClauseCase cases[] = {
      {"Item,possess,Silver Key", true},
      {"Item,possess,SILVER KEY", true},
      {"Item,doesn't possess,Silver Key", false},
      {"Item,possess,Lamp", false},
      {"Item,doesn't possess,Lamp", true},
      {"Item,possess,Ghost Blade", false},  // no definition bears the name
      {"Item,doesn't possess,Ghost Blade", false},
      {"Item,is equal to,Silver Key", false},
      {"Item,possess,&&Name", false},  // the value is not expanded
  };
  ExpectClauses(std::begin(cases), std::end(cases));
  World().player.reset();
  EXPECT_FALSE(EvaluateCondition("Item,doesn't possess,Lamp", "0"));
}

TEST_F(ConditionTest, ItemClausesWithoutAnyObject) {
  EXPECT_FALSE(EvaluateCondition("Item,possess,Lamp", "0"));
  EXPECT_FALSE(EvaluateCondition("Item,doesn't possess,Lamp", "0"));
}

TEST_F(ConditionTest, GlobalEntryClauses) {
  SetGlobalEntryText("DrAgon");
  // Containment runs from the entry to the value: dragon lies in The DRAGONS lair, but drag is too
  // short to hold it.
  const ClauseCase cases[] = {
      {"Global Entry,is equal to,dRAGON", true},
      {"Global Entry,is equal to,dragons", false},
      {"Global Entry,is different of,dragons", true},
      {"Global Entry,is different of,DRAGON", false},
      {"Global Entry,contains,The DRAGONS lair", true},  // any other operator: contained
      {"Global Entry,,dragon", true},
      {"Global Entry,contains,drag", false},
      {"Global Entry,is equal to,&&GlobalEntry", false},  // the value is not expanded
  };
  ExpectClauses(std::begin(cases), std::end(cases));
  SetGlobalEntryText("ra");
  EXPECT_TRUE(EvaluateCondition("Global Entry,contains,dragon", "0"));
  // An empty entry fails the containment test, unlike in an ordinary substring search, yet it
  // equals an empty value.
  SetGlobalEntryText("");
  EXPECT_FALSE(EvaluateCondition("Global Entry,contains,dragon", "0"));
  EXPECT_TRUE(EvaluateCondition("Global Entry,is equal to,", "0"));
}

TEST_F(ConditionTest, DeclaredVariablesCompareAsNumbersOrTexts) {
  Declare("mood", "Angry");
  Declare("score", "12");
  Declare("gb_limit", "9");
  Declare("word", "apple");
  // A numeric value compares as numbers, so 12 is greater than 9 although the text 12 sorts before
  // the text 9. Other values compare as lower-cased texts, byte by byte: apple starts with 0x61,
  // below 0xE9, which a signed char would turn into -23 and put first.
  const ClauseCase cases[] = {
      {"mood,is equal to,ANGRY", true},  // texts, lower-cased
      {"mood,is different of,calm", true},
      {"mood,is greater than,angr", true},  // a text that begins another is the smaller
      {"mood,is smaller than,b", true},
      {"mood,is equal to,", true},  // the empty value is a number: the word counts as 0
      {"score,is greater than,9", true},
      {"score,is greater than,&&gb_limit", true},  // the value is expanded
      {"score,is less or equal to,12", true},
      {"score,is greater or equal to,13", false},
      {"score,is greater than,abc", false},  // texts: "12" before "abc"
      {"score,is smaller than,abc", true},
      {"score,is greater than, 99", true},   // a number, but its value is 0
      {"score,is equal to,12a", false},      // text after the digits: texts
      {"score,is smaller than,12a", true},
      {"score,equals,12", false},  // unknown operator
      {"word,is smaller than,\xE9t\xE9", true},  // bytes compare unsigned
  };
  ExpectClauses(std::begin(cases), std::end(cases));
}

TEST_F(ConditionTest, ValueIsCutAtAComma) {
  // The value ends at its first comma, so 5,6 is read as 5 and equals the gold; the 6 is dropped,
  // not joined on to make 56.
  Player()[PlayerValue::kGold] = 5;
  EXPECT_TRUE(EvaluateCondition("Gold,is equal to,5,6", "0"));
  EXPECT_FALSE(EvaluateCondition("Gold,is equal to,56", "0"));
}

TEST_F(ConditionTest, ConditionNamesCompareAsSignedNumbers) {
  ScriptedPlayer& p = Player();
  p[PlayerValue::kStamina] = -3;
  p[PlayerValue::kFireProtection] = 25;
  p[PlayerValue::kNextLevelNeeded] = 65535;  // -1 as 16 bits
  // Both sides are numbers here, with no comparison as texts. The stored 65535 is taken as signed
  // 16 bits, 65535 - 65536 = -1, and an unknown name counts as 0 instead of making the clause
  // false.
  const ClauseCase cases[] = {
      {"Stamina Points,is smaller than,0", true},
      {"Stamina Points,is less or equal to,-3", true},
      {"Fire Pro,is equal to,25", true},
      {"FirePro,is equal to,25", false},  // not a condition name
      {"Next Level Needed,is equal to,-1", true},
      {"Unknown Name,is equal to,0", true},
      {"Gold,is equal to,abc", true},  // a value that is not a number counts as 0
      {"Fire Pro,is about,25", false},
  };
  ExpectClauses(std::begin(cases), std::end(cases));
}

TEST_F(ConditionTest, ConditionVariablesOfTheGameState) {
  EXPECT_EQ(GetConditionVariable("GameInProgress"), 0);
  SetGameInProgress(true);
  SetEncounterInProgress(true);
  EXPECT_EQ(GetConditionVariable("GameInProgress"), 1);
  EXPECT_EQ(GetConditionVariable("EncounterInProgress"), 1);
  EXPECT_EQ(GetConditionVariable("Game paused"), 0);
  gGamePaused = 1;
  EXPECT_EQ(GetConditionVariable("Game paused"), 1);
  EXPECT_EQ(GetConditionVariable("Game fullscreen"), 0);  // no window
  EXPECT_EQ(GetConditionVariable("Game loading"), 0);
  EXPECT_EQ(GetConditionVariable("Camera locked"), 0);
  EXPECT_EQ(GetConditionVariable("Gold"), 0);  // no player
  // Names are matched with their case: the pause flag is still set, yet the lower-case name reads
  // 0 like an unknown one.
  EXPECT_EQ(GetConditionVariable("game paused"), 0);
}

TEST_F(ConditionTest, GameFullscreenFollowsTheGameWindow) {
  ASSERT_EQ(host::Init(), host::Status::kOk);
  GameWindow* const saved = gMainWindow;
  {
    auto window = std::make_unique<GameWindow>(64, 48, 24, FullscreenMode::kWindowed, MenuBarMode::kHidden, "kq",
                                               NativeHandles{});
    ASSERT_EQ(window->Create(FullscreenMode::kWindowed), kGameWindowOk);
    gMainWindow = window.get();
    EXPECT_TRUE(EvaluateCondition("Game fullscreen,is equal to,0", "0"));
    ASSERT_EQ(window->SetFullscreen(true), 0);
    EXPECT_TRUE(EvaluateCondition("Game fullscreen,is equal to,1", "0"));
    // Put back before the brace below destroys the window, since gMainWindow only borrows it.
    gMainWindow = saved;
  }
  host::Shutdown();
}

TEST_F(ConditionTest, CameraLockedNeedsPlayerAndMap) {
  // Not Player(), which would already add the player whose absence the first check needs.
  UseScriptedWorld();
  World().map = ScriptedMap{};
  World().map->cameraAway = true;
  EXPECT_EQ(GetConditionVariable("Camera locked"), 0);  // no player
  World().player.emplace();
  EXPECT_EQ(GetConditionVariable("Camera locked"), 1);
  World().map->cameraAway = false;
  EXPECT_EQ(GetConditionVariable("Camera locked"), 0);
  World().progressDialogOpen = true;
  EXPECT_EQ(GetConditionVariable("Game loading"), 1);
}

TEST_F(ConditionTest, EmptyAndMalformedClauses) {
  // An empty clause in a list differs from no clause at all: the separator alone gives two clauses
  // without an operator and the result is false, while the empty string is true.
  const ClauseCase cases[] = {
      {"****", false},  // two empty clauses: unknown name 0, no operator
      {",is equal to,0", true},
      {"Gold", false},
      {"Gold,is equal to", true},  // no value: 0
  };
  ExpectClauses(std::begin(cases), std::end(cases));
  // The first clause compares 0 with 1 and fails, the second compares 0 with 0, so OR makes the
  // whole true.
  EXPECT_TRUE(EvaluateCondition(",is equal to,1****,is equal to,0", "1"));
}

}  // namespace
}  // namespace kqtest
