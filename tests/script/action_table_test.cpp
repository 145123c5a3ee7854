// The table of action types: prefixes, parameter counts, dispatch, and the
// rows still waiting for their owners.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/script/action_table.h"
#include "core/script/event_action.h"
#include "tests/script/script_test_support.h"

namespace kqtest {
namespace {

// Pins the order of the rows as well as their contents, since the index in this list is also the
// index asked of the table. A row inserted in the engine fails here from its place on.
TEST(ActionTableTest, EveryPrefixAndItsCount) {
  // Typed in from the format's table, not taken from the engine.
  const struct {
    const char* prefix;
    uint32_t count;
  } rows[kActionRowCount] = {
      {"D", 10},       {"Co", 5},     {"Ca", 1},     {"End", 0},       {"Change G", 3}, {"Te", 3},
      {"As", 7},       {"A", 3},      {"I", 2},      {"Launch I", 10}, {"G", 2},        {"Play S", 2},
      {"Play ", 2},    {"Movie D", 8}, {"Mo", 3},    {"Ra", 3},        {"Eng", 1},      {"Me", 1},
      {"F", 2},        {"Map P", 2},  {"Player M", 1}, {"Player B", 1}, {"P", 1},       {"Ref", 0},
      {"C", 8},        {"Sa", 0},     {"R", 0},      {"W", 10},        {"Spell S", 10}, {"Sp", 2},
      {"St", 10},      {"N", 10},     {"M", 10},     {"S", 10},        {"U", 10},       {"T", 10},
      {"Launch U", 10},
  };
  for (int32_t i = 0; i < kActionRowCount; ++i) {
    const ActionRow* row = GetActionRow(i);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->prefix, rows[i].prefix) << i;
    EXPECT_EQ(row->parameterCount, rows[i].count) << rows[i].prefix;
    // Looking a prefix up must lead back to its own row, so a shorter prefix may not catch it:
    // Change G is row 4, not row 24, whose prefix C begins it too.
    EXPECT_EQ(GetActionTypeIndex(rows[i].prefix), i) << rows[i].prefix;
    EXPECT_EQ(GetActionParameterCount(i), rows[i].count);
  }
  EXPECT_EQ(GetActionRow(kNoActionRow), nullptr);
  EXPECT_EQ(GetActionRow(-1), nullptr);
  // The count is 0 where there is no row, so it can be asked for without testing the index first.
  EXPECT_EQ(GetActionParameterCount(kNoActionRow), 0u);
}

// A type belongs to a row whose prefix begins it, case and spaces included, and longer prefixes
// stand ahead of the shorter ones that begin them. Player Move takes Player M, row 20, while Play
// is too short for that and falls to P, row 22. En falls short of both End and Eng and has no row.
TEST(ActionTableTest, TypeNamesWhereOrderDecides) {
  const struct {
    const char* type;
    int32_t index;
  } rows[] = {
      {"Change", 24},         {"Change Global", 4},  {"Call Event", 2},    {"Cell", 24},
      {"Conditional", 1},     {"Conditionnal", 1},   {"Ask", 6},           {"Attribute", 7},
      {"Play Sound", 11},     {"Play Music", 12},    {"Player Move", 20},  {"Player B", 21},
      {"Player Picture", 22}, {"Play", 22},          {"Portrait", 22},     {"En", kNoActionRow},
      {"end", kNoActionRow},  {"", kNoActionRow},    {"End", 3},           {"Engine Command", 16},
      {"Ref", 23},            {"Re", 26},            {"Return", 26},       {"Random", 15},
      {"Te", 5},              {"Tx", 35},            {"Text", 5},          {"Spell S", 28},
      {"Spell", 29},          {"Sp", 29},            {"St", 30},           {"Sa", 25},
      {"Sx", 33},             {"Movie D", 13},       {"Movie", 14},        {"Mo", 14},
      {"Me", 17},             {"Map P", 19},         {"Map", 32},          {"Mx", 32},
      {"Launch Items", 9},    {"Launch URL", 36},    {"Launch", kNoActionRow}, {"Go", 10},
      {"dialog", kNoActionRow}, {"Dialog", 0},       {" D", kNoActionRow}, {"Unlock", 34},
  };
  for (const auto& row : rows) EXPECT_EQ(GetActionTypeIndex(row.type), row.index) << '"' << row.type << '"';
}

// Every row has its handler: no action type of a scenario is read and then
// silently skipped.
TEST(ActionTableTest, EveryRowHasItsHandler) {
  for (int32_t i = 0; i < kActionRowCount; ++i) EXPECT_NE(GetActionRow(i)->handler, nullptr) << GetActionRow(i)->prefix;
}

// The action is built before the handler is swapped and runs three times, yet leaves one trace:
// the handler is looked up at each Execute(), not fixed when the action is made.
TEST(ActionTableTest, SwappedHandlerRunsForOneScope) {
  // gTrace is global, and this test has no fixture to empty it.
  gTrace.clear();
  const EventAction action = ActionOf(TraceStep("seen"));
  action.Execute();  // the row's own handler: nothing here
  EXPECT_TRUE(gTrace.empty());
  {
    ScopedActionHandler trace(kTraceRow, TraceAction);
    action.Execute();
  }
  action.Execute();
  EXPECT_EQ(gTrace, std::vector<std::string>{"seen"});
  // No row: nothing, and no parameters were read.
  const EventAction none = ActionOf({"", "zzz", {}});
  none.Execute();
  EXPECT_EQ(none.GetParameterCount(), 0u);
}

}  // namespace
}  // namespace kqtest
