// Item triggers and skill-table level events: reading, copying, running.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/script/action_table.h"
#include "core/script/level_event.h"
#include "core/script/trigger.h"
#include "tests/fixtures/data_stream_fixtures.h"
#include "tests/script/script_test_support.h"

namespace kqtest {
namespace {

using namespace std::string_literals;

// Written right after a record and read once the object is built: a reader that takes a byte too
// many or too few finds another value here.
constexpr uint16_t kSentinel = 0xBEEF;

TEST(TriggerTest, MarkerAndConditionDecideWhatFollows) {
  const ActionSpec condition{"", "Conditional", {"Item,=,Key", "0", "", "", ""}};
  const EventSpec event{{CallAction("Boom")}, {}, 0};
  struct Row {
    const char* marker;
    // Any value but 0 means a condition follows, -2 as well as 1.
    int16_t hasCondition;
    // False for markers other than ":::", so a reader that expected an event there would eat into
    // the sentinel.
    bool withEvent;  // written after the condition
    bool condition, event;
  };
  const Row rows[] = {
      {":::", 0, true, false, true},
      {":::", 1, true, true, true},
      {"", 0, false, false, false},
      {"abc", 1, false, true, false},
      {"::", 0, false, false, false},
      {":::", -2, true, true, true},
  };
  for (const Row& row : rows) {
    TriggerSpec spec{row.marker, "clang", row.hasCondition, condition, std::nullopt};
    if (row.withEvent) spec.event = event;
    auto stream = MemoryStreamOf(BuildTriggerBytes(spec) + "\xBE\xEF"s);
    Trigger trigger(*stream);
    EXPECT_TRUE(trigger.IsLoaded());
    EXPECT_EQ(trigger.GetSoundName(), "clang");
    EXPECT_EQ(trigger.GetCondition() != nullptr, row.condition) << row.marker << row.hasCondition;
    EXPECT_EQ(trigger.GetEvent() != nullptr, row.event) << row.marker << row.hasCondition;
    if (row.condition) {
      EXPECT_EQ(trigger.GetCondition()->GetParameter(0), "Item,=,Key");
    }
    if (row.event) {
      EXPECT_EQ(trigger.GetEvent()->MainActions()[0].GetParameter(0), "Boom");
    }
    EXPECT_EQ(stream->ReadInt16(), kSentinel) << row.marker << row.hasCondition;
  }
}

TEST(TriggerTest, SmallestRecordsByteByByte) {
  // An empty marker and no condition: the two strings and the flag only.
  auto bare = MemoryStreamOf("\x00" "\x02" "ok" "\x00\x00" "\xBE\xEF"s);
  Trigger none(*bare);
  EXPECT_EQ(none.GetSoundName(), "ok");
  EXPECT_EQ(none.GetCondition(), nullptr);
  EXPECT_EQ(none.GetEvent(), nullptr);
  EXPECT_EQ(bare->ReadInt16(), kSentinel);
  // ":::" without a condition: the event's counts follow at once.
  auto inline_event = MemoryStreamOf("\x03:::" "\x00" "\x00\x00" "\x00\x01\x00\x00" "\x00\x03" "End" "\x00\x01" "\xBE\xEF"s);
  Trigger withEvent(*inline_event);
  ASSERT_NE(withEvent.GetEvent(), nullptr);
  EXPECT_EQ(withEvent.GetEvent()->MainActions()[0].GetTypeName(), "End");
  EXPECT_TRUE(withEvent.GetEvent()->RunsDuringEncounter());
  EXPECT_EQ(inline_event->ReadInt16(), kSentinel);
}

TEST(TriggerTest, CopyIsDeep) {
  auto stream = MemoryStreamOf(BuildTriggerBytes(
      {":::", "s", 1, {"", "Conditional", {"a", "", "", "", ""}}, EventSpec{{CallAction("E")}, {}, 0}}));
  auto original = std::make_unique<Trigger>(*stream);
  auto copy = std::make_unique<Trigger>(*original);
  // Both parts are changed through the copy and then read from the original, which would show the
  // new text if they were shared.
  copy->GetCondition()->SetParameter(0, "changed");
  copy->GetEvent()->MainActions()[0].SetParameter(0, "changed");
  EXPECT_EQ(original->GetCondition()->GetParameter(0), "a");
  EXPECT_EQ(original->GetEvent()->MainActions()[0].GetParameter(0), "E");
  original.reset();  // the copy owns its own parts
  EXPECT_EQ(copy->GetCondition()->GetParameter(0), "changed");
  EXPECT_EQ(copy->GetSoundName(), "s");
}

class LevelEventTest : public ScriptTest {};

LevelEvent* gReentered = nullptr;
int32_t gReentries = 0;
// Runs the level event again from inside its own run, once.
void ReenterLevelEvent(const EventAction& action) {
  gTrace.push_back(action.GetParameter(0));
  // The count goes up before the nested Run starts: the outer call sees 0 and runs the entry
  // again, the inner one sees 1 and stops, so the trace holds two entries.
  if (gReentered != nullptr && gReentries++ == 0) gReentered->Run();
}

TEST_F(LevelEventTest, ReadsAndRunsItsEventAnewEachTime) {
  MountEvents({{"Gain", {{TraceStep("gain")}, {}, 0}}});
  ScopedActionHandler trace(kTraceRow, TraceAction);
  auto stream = MemoryStreamOf(BuildLevelEventBytes(-3, "Gain") + "\xBE\xEF"s);
  LevelEvent entry(*stream);
  EXPECT_TRUE(entry.IsLoaded());
  EXPECT_EQ(entry.GetLevel(), -3);
  EXPECT_EQ(entry.GetEventName(), "Gain");
  EXPECT_EQ(stream->ReadInt16(), kSentinel);
  entry.Run();
  entry.Run();
  EXPECT_EQ(gTrace, (std::vector<std::string>{"gain", "gain"}));
  const LevelEvent copy(entry);
  EXPECT_EQ(copy.GetLevel(), -3);
  EXPECT_EQ(copy.GetEventName(), "Gain");
  // An empty name, a bare marker and a name with no event in the archive must all leave the trace
  // empty.
  for (const char* name : {"", ":::", "Missing"}) {
    gTrace.clear();
    auto s = MemoryStreamOf(BuildLevelEventBytes(2, name));
    LevelEvent nothing(*s);
    nothing.Run();
    EXPECT_TRUE(gTrace.empty()) << name;
  }
}

TEST_F(LevelEventTest, RunInsideItsOwnRunDeletesOnce) {
  MountEvents({{"Gain", {{TraceStep("gain")}, {}, 0}}});
  ScopedActionHandler trace(kTraceRow, ReenterLevelEvent);
  auto stream = MemoryStreamOf(BuildLevelEventBytes(0, "Gain"));
  LevelEvent entry(*stream);
  gReentered = &entry;
  gReentries = 0;
  entry.Run();
  // Cleared because entry is local to this test and the pointer would outlive it.
  gReentered = nullptr;
  EXPECT_EQ(gTrace, (std::vector<std::string>{"gain", "gain"}));
  ExpectRunStateClear();
}

}  // namespace
}  // namespace kqtest
