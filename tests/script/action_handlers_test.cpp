// The handlers of the script core, traced through "Change G" appending text
// to a global variable: branching, calling, ending, rolling, changing
// globals, the control switches and the web link.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/app/game_state.h"
#include "core/data/text_utils.h"
#include "core/script/action_table.h"
#include "core/script/actual_position.h"
#include "core/script/event.h"
#include "core/script/game_queries.h"
#include "core/script/global_variables.h"
#include "host/host_web.h"
#include "tests/script/script_test_support.h"
#include "tests/script/scripted_world.h"

namespace kqtest {
namespace {

// Appends the text to the global "trace".
ActionSpec Step(const std::string& text, const std::string& label = "") {
  return ChangeGlobalAction("trace", 2, text, label);
}
ActionSpec Condition(const std::string& clauses, const std::string& whenTrue, const std::string& whenFalse,
                     const std::string& label = "", const std::string& joining = "0") {
  return ActionSpec{label, "Conditional", {clauses, joining, "", whenTrue, whenFalse}};
}
ActionSpec Random(const std::string& chance, const std::string& win, const std::string& lose) {
  return ActionSpec{"", "Random", {chance, win, lose}};
}

class ActionHandlersTest : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    Declare({"trace"});
  }
  void TearDown() override {
    ExpectRunStateClear();
    ScriptTest::TearDown();
  }
  static std::string Run(const EventSpec& spec) {
    FindGlobalVariable("trace")->value.clear();
    EventOf(spec)->Run();
    return ValueOf("trace");
  }
};

TEST_F(ActionHandlersTest, EndStopsTheEventItRunsIn) {
  MountEvents({{"Callee", EventSpec({Step("b"), EndAction(), Step("x")})}});
  // In a called event: the caller goes on.
  EXPECT_EQ(Run(EventSpec({Step("a"), CallAction("Callee"), Step("c")})), "abc");
  // In a branch: the event whose branch list it is stops after the jump.
  EXPECT_EQ(Run(EventSpec({Step("a"), Condition("", "stop", ""), Step("x")}, {EndAction("stop")})), "a");
  // A call of a missing event does nothing.
  EXPECT_EQ(Run(EventSpec({Step("a"), CallAction("Missing"), CallAction(""), Step("c")})), "ac");
}

TEST_F(ActionHandlersTest, ConditionsChooseTheirBranch) {
  Declare({"door", "name"});
  FindGlobalVariable("door")->value = "3";
  FindGlobalVariable("name")->value = "Ann";
  const std::vector<ActionSpec> branches = {Step("T", "yes"), Step("F", "no"), Step("?", "Yes")};
  const struct {
    const char* clauses;
    const char* joining;
    const char* trace;
  } rows[] = {
      {"", "0", "T"},                                  // no clause holds
      {"door,is equal to,3", "0", "T"},                                // a number
      {"door,is greater than,3", "0", "F"},
      {"door,is equal to,3****name,is equal to,bob", "0", "F"},        // AND
      {"door,is equal to,3****name,is equal to,bob", "1", "T"},        // OR
      {"name,is equal to,ann", "0", "T"},                              // texts ignore case
  };
  for (const auto& row : rows) {
    EXPECT_EQ(Run(EventSpec({Condition(row.clauses, "yes", "no", "", row.joining)}, branches)), row.trace)
        << row.clauses << " / " << row.joining;
  }
  // Labels are exact, and an empty or unknown label does nothing.
  EXPECT_EQ(Run(EventSpec({Condition("", "YES", "no"), Condition("", "", "no"), Step("z")}, branches)), "z");
}

TEST_F(ActionHandlersTest, SelfJumpingBranchStopsAtTheCap) {
  // The branch jumps to itself whatever holds; the cap ends the chain and the
  // event goes on.
  EXPECT_EQ(Run(EventSpec({Condition("", "loop", "loop"), Step("after")},
                          {Condition("trace,=,", "loop", "loop", "loop")})),
            "after");
  EXPECT_EQ(GetActionNestingDepth(), 0);
}

// A seed whose next roll of 1 to 100 is the wanted one.
uint32_t SeedRolling(int32_t roll) {
  for (uint32_t seed = 0;; ++seed) {
    SeedRandom(seed);
    if (RandomInRange(1, 100) == roll) {
      SeedRandom(seed);
      return seed;
    }
  }
}

TEST_F(ActionHandlersTest, RandomRollAgainstTheChance) {
  Declare({"gb_chance"});
  FindGlobalVariable("gb_chance")->value = "40";
  const std::vector<ActionSpec> branches = {Step("W", "win"), Step("L", "lose")};
  const struct {
    const char* chance;
    int32_t roll;
    const char* trace;
  } rows[] = {
      {"100", 100, "W"}, {"100", 1, "W"},  {"0", 1, "L"},   {"abc", 1, "L"}, {"-1", 100, "W"},
      {"50", 50, "W"},   {"50", 51, "L"},  {"&&gb_chance", 40, "W"}, {"&&gb_chance", 41, "L"},
  };
  for (const auto& row : rows) {
    SeedRolling(row.roll);
    EXPECT_EQ(Run(EventSpec({Random(row.chance, "win", "lose")}, branches)), row.trace)
        << row.chance << " rolled " << row.roll;
  }
  SeedRolling(1);
  EXPECT_EQ(Run(EventSpec({Random("100", "", "lose"), Step("z")}, branches)), "z");
}

TEST_F(ActionHandlersTest, ChangeGlobalOperations) {
  Declare({"v", "gb_n"});
  FindGlobalVariable("gb_n")->value = "5";
  const struct {
    const char* value;
    int32_t op;
    const char* operand;
    const char* result;
  } rows[] = {
      {"old", 1, "new", "new"},
      {"old", 1, "&&gb_n", "5"},                       // the operand is expanded
      {"abc", 2, "0", "0"},                            // "0" is a number
      {"abc", 2, "x", "abcx"},                         // other texts append
      {"10", 2, "-3", "7"},
      {"2147483647", 2, "1", "-2147483648"},           // wraps, nothing undefined
      {"-2147483648", 3, "1", "2147483647"},
      {"65536", 4, "65536", "0"},
      {"-7", 4, "3", "-21"},
      {"-7", 5, "2", "-3"},                            // toward 0
      {"5", 5, "0", "5"},                              // no division by 0
      {"-2147483648", 5, "-1", "-2147483648"},         // no trap
      {"x", 3, "1", "-1"},                             // a text counts as 0
      {"9", 6, "0", "0"},
      {"9", 6, "-4", "0"},
      {"9", 7, "1", "9"},                              // other operations: nothing
      {"9", 0, "1", "9"},
  };
  for (const auto& row : rows) {
    FindGlobalVariable("v")->value = row.value;
    EventOf(EventSpec({ChangeGlobalAction("v", row.op, row.operand)}))->Run();
    EXPECT_EQ(ValueOf("v"), row.result) << row.value << " op " << row.op << " " << row.operand;
  }
  for (uint32_t seed = 0; seed < 50; ++seed) {
    SeedRandom(seed);
    FindGlobalVariable("v")->value = "";
    EventOf(EventSpec({ChangeGlobalAction("v", 6, "6")}))->Run();
    const int32_t drawn = ParseInteger(ValueOf("v"));
    EXPECT_TRUE(drawn >= 0 && drawn <= 6) << drawn;
  }
  // An undeclared name is never made.
  EventOf(EventSpec({ChangeGlobalAction("new", 1, "1")}))->Run();
  EXPECT_EQ(FindGlobalVariable("new"), nullptr);
}

TEST_F(ActionHandlersTest, ControlSwitchesAreOnOnlyForOne) {
  const struct {
    const char* keyboard;
    const char* mouse;
    bool keyboardOn, mouseOn;
  } rows[] = {{"1", "1", true, true}, {"2", "1", false, true}, {"01", "0", true, false}, {"", "-1", false, false},
              {"1x", "1", false, true}};
  for (const auto& row : rows) {
    SetKeyboardControlEnabled(!row.keyboardOn);
    SetMouseControlEnabled(!row.mouseOn);
    std::vector<std::string> parameters(10);
    parameters[0] = row.keyboard;
    parameters[1] = row.mouse;
    EventOf(EventSpec({ActionSpec{"", "Unlock", parameters}}))->Run();
    EXPECT_EQ(IsKeyboardControlEnabled(), row.keyboardOn) << row.keyboard;
    EXPECT_EQ(IsMouseControlEnabled(), row.mouseOn) << row.mouse;
  }
  SetKeyboardControlEnabled(true);
  SetMouseControlEnabled(true);
}

std::vector<std::vector<std::string>> gOpened;
host::Status RecordOpening(const std::vector<std::string>& arguments) {
  gOpened.push_back(arguments);
  return host::Status::kOk;
}

TEST_F(ActionHandlersTest, WebLinkOpensOneAddress) {
  host::SetWebLauncher(RecordOpening);
  gOpened.clear();
  std::vector<std::string> parameters(10, "ignored");
  parameters[0] = "example.org/&&gb_n; rm -rf";
  EventOf(EventSpec({ActionSpec{"", "Launch URL", parameters}}))->Run();
  host::SetWebLauncher(nullptr);
  // Not expanded, never split: one argument after the opener.
  EXPECT_EQ(gOpened, (std::vector<std::vector<std::string>>{{"xdg-open", "http://example.org/&&gb_n; rm -rf"}}));
}

class StaminaStopTest : public ActionHandlersTest {};

TEST_F(StaminaStopTest, OnlyDuringAGame) {
  World().player = ScriptedPlayer{};
  (*World().player)[PlayerValue::kStamina] = 0;
  const ScopedGameQueries queries(ScriptedQueries());
  const EventSpec spec({Step("a"), Step("b")});
  SetGameInProgress(false);
  EXPECT_EQ(Run(spec), "ab");
  SetGameInProgress(true);
  EXPECT_EQ(Run(spec), "a");
  (*World().player)[PlayerValue::kStamina] = 1;
  EXPECT_EQ(Run(spec), "ab");
  SetGameInProgress(false);
  World().player.reset();
}

TEST_F(StaminaStopTest, ActualPositionStack) {
  World().player = ScriptedPlayer{};
  World().player->cell = {4, 7};
  const ScopedGameQueries queries(ScriptedQueries());
  PopActualPosition();  // nothing on an empty stack
  EXPECT_EQ(GetActualPosition(), (ActualPosition{4, 7}));
  EXPECT_TRUE(gActualPositionStack.empty());  // read, not kept
  PushActualPosition(4, 7);
  EXPECT_EQ(GetActualPosition(), (ActualPosition{5, 8}));
  PopActualPosition();
  World().player->cell = {9, 2};
  EXPECT_EQ(GetActualPosition(), (ActualPosition{9, 2}));  // where the player is now
  World().player.reset();
}

}  // namespace
}  // namespace kqtest
