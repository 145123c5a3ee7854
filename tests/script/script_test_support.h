#pragma once
// Shared set-up of the script tests: an in-memory scenario archive holding
// event files, declared global variables, a trace of the actions that ran,
// and the published run state put back after each test.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/script/event.h"
#include "tests/fixtures/event_builder.h"

namespace kqtest {

// What the trace handler saw: p0 of each traced action, in order.
extern std::vector<std::string> gTrace;
// A handler that records its action's p0.
void TraceAction(const EventAction& action);
// The row whose handler tests replace by the trace ("T": journal, 10
// parameters, no handler of its own here).
inline constexpr int32_t kTraceRow = 35;
ActionSpec TraceStep(const std::string& text, const std::string& label = "");

// An event read from the bytes of the spec.
std::unique_ptr<Event> EventOf(const EventSpec& spec);
EventAction ActionOf(const ActionSpec& spec);

class ScriptTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Mounts an archive holding the events and any further folders.
  static void MountEvents(const std::vector<NamedEvent>& events, std::vector<FolderSpec> more = {});
  static void Declare(const std::vector<std::string>& names);
  static std::string ValueOf(const std::string& name);
  // Every published global back at its start value.
  static void ExpectRunStateClear();
};

}  // namespace kqtest
