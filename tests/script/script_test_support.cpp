/*
 * Turns specs into engine events and actions by writing their bytes and reading them back through
 * a memory stream, so tests go through the stream constructors. The fixture clears shared globals
 * before a test and again after it, so that state left by one test does not reach the next.
 * Run-state checks are not part of the tear-down: a test calls ExpectRunStateClear itself.
 */
#include "tests/script/script_test_support.h"

#include "core/data/data_files.h"
#include "core/script/actual_position.h"
#include "core/script/global_variables.h"
#include "core/script/retire_list.h"
#include "tests/fixtures/config_builder.h"
#include "tests/fixtures/data_stream_fixtures.h"

namespace kqtest {

std::unique_ptr<Event> EventOf(const EventSpec& spec) {
  auto stream = MemoryStreamOf(BuildEventBytes(spec));
  return std::make_unique<Event>(*stream);
}

EventAction ActionOf(const ActionSpec& spec) {
  auto stream = MemoryStreamOf(BuildActionBytes(spec));
  return EventAction(*stream);
}

void ScriptTest::SetUp() {
  gTrace.clear();
  ClearGlobalVariables();
  SetGameInProgress(false);
}

void ScriptTest::TearDown() {
  DrainRetired();
  RemoveScenarioArchive();
  ClearGlobalVariables();
  SetGameInProgress(false);
  gActualPositionStack.clear();
  gEventAbortRequested = 0;
  gDialogChoiceLabel.clear();
  // Counted after the archive is removed, so a file the test leaves open fails that test.
  EXPECT_EQ(CountOpenDataFiles(), 0);
}

void ScriptTest::MountEvents(const std::vector<NamedEvent>& events, std::vector<FolderSpec> more) {
  more.push_back(EventDefsFolder(events));
  MountArchive(more);
}

void ScriptTest::Declare(const std::vector<std::string>& names) {
  auto stream = MemoryStreamOf(BuildGlobalDeclarations(names));
  ReadGlobalVariableDefinitions(*stream);
}

std::string ScriptTest::ValueOf(const std::string& name) {
  const GlobalVariable* variable = FindGlobalVariable(name);
  // The marker keeps an undeclared name apart from a variable holding empty text.
  return variable != nullptr ? variable->value : "<undeclared>";
}

void ScriptTest::ExpectRunStateClear() {
  EXPECT_EQ(gEventRunning, 0);
  EXPECT_EQ(gEventEndRequested, 0);
  EXPECT_EQ(gCurrentEvent, nullptr);
  EXPECT_EQ(gCurrentBranchActions, nullptr);
  EXPECT_EQ(gCurrentBranchActionCount, 0);
  EXPECT_EQ(GetActionNestingDepth(), 0);
}

}  // namespace kqtest
