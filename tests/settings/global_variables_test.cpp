// Global variable declarations, the saved-game chunk and the game flags.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/data/data_stream.h"
#include "core/data/movable_block.h"
#include "core/script/global_variables.h"
#include "tests/fixtures/config_builder.h"
#include "tests/fixtures/data_stream_fixtures.h"

namespace kqtest {
namespace {

// Checks how declared global variables are read, listed, saved and restored, all through in-memory
// streams. Declare reads names in as a declaration record, Written saves the current variables
// into a byte string and Names lists what is declared, so one test can save, clear, declare again
// and load. The variables, the entry text and the two progress flags are global to the program, so
// without TearDown a test would start from what the previous one left.
class GlobalVariablesTest : public ::testing::Test {
 protected:
  void TearDown() override {
    ClearGlobalVariables();
    SetGameInProgress(false);
    SetEncounterInProgress(false);
  }

  // Adds to the variables already declared; a test that wants a fresh set calls
  // ClearGlobalVariables first.
  static void Declare(const std::vector<std::string>& names) {
    auto stream = MemoryStreamOf(BuildGlobalDeclarations(names));
    ReadGlobalVariableDefinitions(*stream);
  }

  // The chunk the variables write now.
  static std::string Written() {
    DataStream out;
    MovableBlock block(16);
    out.AttachBlock(block, BlockOwnership::kTake);
    WriteGlobalVariables(out);
    // The block grows in steps; the position is what was written.
    const uint32_t length = out.GetPosition();
    // The length has to be taken before this rewind, which sets the position to 0. The string is
    // sized to it because ReadBytes fills existing storage.
    out.SetPosition(0);
    std::string bytes(length, '\0');
    out.ReadBytes(std::span<uint8_t>(reinterpret_cast<uint8_t*>(bytes.data()), length));
    return bytes;
  }

  static std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (uint32_t i = 0; i < GetGlobalVariableCount(); ++i) names.push_back(GetGlobalVariable(i)->name);
    return names;
  }
};

TEST_F(GlobalVariablesTest, DeclarationsFromStoredBytes) {
  // Stored byte i is the name's byte minus i: 0x00 in position 1 is 0x01,
  // 0xFF in position 2 wraps to 0x01.
  const std::string bytes = {0x00, 0x02, 0x02, 'Q' - 1, 'x' - 2, 0x02, 0x00, (char)0xFF};
  SetGameInProgress(true);
  SetEncounterInProgress(true);
  SetGlobalEntryText("answer");
  auto stream = MemoryStreamOf(bytes);
  InitScenarioGlobals(*stream);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Qx", "\x01\x01"}));
  EXPECT_FALSE(IsGameInProgress());
  EXPECT_FALSE(IsEncounterInProgress());
  EXPECT_EQ(GetGlobalEntryText(), "");
  EXPECT_EQ(GetGlobalVariable(0)->value, "");
  EXPECT_EQ(GetGlobalVariable(2), nullptr);
}

TEST_F(GlobalVariablesTest, CountsAndAppending) {
  for (int16_t count : {int16_t{0}, int16_t{-1}, int16_t{-32768}}) {
    auto stream = MemoryStreamOf(BuildGlobalDeclarations({"Never"}, true, count));
    InitScenarioGlobals(*stream);
    EXPECT_EQ(GetGlobalVariableCount(), 0u) << count;
  }
  // The scenario's declarations, then a plugin's, in order; a name may repeat.
  auto scenario = MemoryStreamOf(BuildGlobalDeclarations({"A", "B"}));
  InitScenarioGlobals(*scenario);
  Declare({"C", "A"});
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B", "C", "A"}));
  EXPECT_EQ(FindGlobalVariable("A"), GetGlobalVariable(0));
  EXPECT_EQ(FindGlobalVariable("a"), nullptr);
  EXPECT_FALSE(GlobalVariableExists("D"));
}

// Two records of 20000 names ask for 40000 variables, but the total stops at the limit. The saved
// count shows it: 0x7F and 0xFF give 127 * 256 + 255 = 32767, the largest signed 16-bit number.
TEST_F(GlobalVariablesTest, DeclarationsStopAtTheSavedCountsLimit) {
  std::vector<std::string> names(20000, "v");
  Declare(names);
  Declare(names);
  EXPECT_EQ(GetGlobalVariableCount(), kMaxGlobalVariables);
  EXPECT_EQ(gGlobalVariables.size(), kMaxGlobalVariables);
  // Every written pair is counted, so the chunk reads back whole.
  const std::string chunk = Written();
  EXPECT_EQ(static_cast<uint8_t>(chunk[0]) * 256 + static_cast<uint8_t>(chunk[1]), 32767);
  // Each pair takes three bytes here: a length and one character for the name "v", and a length of
  // 0 for its empty value. With the count that makes 98303.
  EXPECT_EQ(chunk.size(), 2u + 32767u * 3u);
}

TEST_F(GlobalVariablesTest, SavedChunkBytes) {
  Declare({"ab", "c"});
  // In position 1 this byte is stored as 0xFF + 1, which wraps to 0x00, so one zero in the
  // expected chunk is a character and not a length.
  FindGlobalVariable("ab")->value = "\xFF";
  // Names and values shifted up by their positions.
  EXPECT_EQ(Written(), (std::string{0x00, 0x02, 0x02, 'a' + 1, 'b' + 2, 0x01, 0x00, 0x01, 'c' + 1, 0x00}));
}

TEST_F(GlobalVariablesTest, SavedChunkRestoresByName) {
  struct Row {
    const char* what;
    std::vector<std::string> saver;                 // declarations when saving
    std::vector<std::pair<std::string, std::string>> values;  // set before saving (first of a name)
    std::vector<std::string> loader;                // declarations when loading
    std::vector<std::string> before;                // loader's values before reading
    std::vector<std::string> expected;              // loader's values after reading
  };
  // A value's length is saved in one byte, so 255 of these 300 characters come back.
  const std::string longValue(300, 'x');
  const Row rows[] = {
      {"other order", {"a", "b", "c"}, {{"a", "1"}, {"b", "2"}, {"c", "3"}}, {"c", "a", "b"}, {"", "", ""},
       {"3", "1", "2"}},
      {"undeclared name skipped", {"gone", "kept"}, {{"gone", "x"}, {"kept", "y"}}, {"kept"}, {""}, {"y"}},
      {"unmentioned keeps its value", {"a"}, {{"a", "1"}}, {"a", "new"}, {"", "mine"}, {"1", "mine"}},
      {"both pairs go to the first of a name", {"d", "d"}, {{"d", "first"}}, {"d", "d"}, {"", "old"},
       {"", "old"}},
      {"long value cut to 255", {"v"}, {{"v", longValue}}, {"v"}, {""}, {std::string(255, 'x')}},
      {"empty value", {"e"}, {{"e", ""}}, {"e"}, {"full"}, {""}},
  };
  // In the duplicate row the chunk holds d = "first" and then d = "". Both are looked up by name
  // and land in the loader's first d, so the second pair leaves it empty, while the second d keeps
  // "old".
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ClearGlobalVariables();
    Declare(row.saver);
    for (const auto& [name, value] : row.values) FindGlobalVariable(name)->value = value;
    const std::string chunk = Written();
    ClearGlobalVariables();
    Declare(row.loader);
    for (size_t i = 0; i < row.before.size(); ++i) GetGlobalVariable(uint32_t(i))->value = row.before[i];
    // The extra 0x7F plays the field after the chunk. Reading it next shows that the chunk was
    // consumed exactly, even where an undeclared name's value had to be passed over.
    auto stream = MemoryStreamOf(chunk + "\x7F");
    ReadGlobalVariables(*stream);
    for (size_t i = 0; i < row.expected.size(); ++i) EXPECT_EQ(GetGlobalVariable(uint32_t(i))->value, row.expected[i]) << i;
    EXPECT_EQ(stream->ReadByte(), 0x7F);
  }
}

TEST_F(GlobalVariablesTest, ResetAndClear) {
  Declare({"a", "b"});
  FindGlobalVariable("a")->value = "1";
  SetGlobalEntryText("typed");
  // Reset empties the values and the entry text but keeps the declarations; Clear, further down,
  // drops the declarations as well.
  ResetGlobalVariables();
  EXPECT_EQ(GetGlobalVariableCount(), 2u);
  EXPECT_EQ(FindGlobalVariable("a")->value, "");
  EXPECT_EQ(GetGlobalEntryText(), "");
  SetGlobalEntryText("typed");
  ClearGlobalVariables();
  EXPECT_EQ(GetGlobalVariableCount(), 0u);
  EXPECT_EQ(GetGlobalVariable(0), nullptr);
  EXPECT_EQ(GetGlobalEntryText(), "");
  // A truncated or negative saved count reads nothing.
  Declare({"a"});
  auto stream = MemoryStreamOf(std::string{(char)0xFF, (char)0xFF});
  ReadGlobalVariables(*stream);
  EXPECT_EQ(FindGlobalVariable("a")->value, "");
}

}  // namespace
}  // namespace kqtest
