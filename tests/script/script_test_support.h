#pragma once
// Shared set-up of the script tests: an in-memory scenario archive holding
// event files, declared global variables, a trace of the actions that ran,
// and the published run state put back after each test.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/script/event.h"
#include "tests/fixtures/event_builder.h"
#include "tests/fixtures/event_trace.h"

namespace kqtest {

// An event read from the bytes the builder writes for it.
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
