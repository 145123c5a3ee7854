// Reading and copying actions and events from their stored bytes.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/data/data_files.h"
#include "core/script/event.h"
#include "tests/fixtures/data_stream_fixtures.h"
#include "tests/script/script_test_support.h"

namespace kqtest {
namespace {

using namespace std::string_literals;

std::vector<std::string> ParametersOf(const EventAction& action) {
  std::vector<std::string> out;
  for (uint32_t i = 0; i < action.GetParameterCount(); ++i) out.push_back(action.GetParameter(i));
  return out;
}

// Written byte by byte from the stored layout, not by the builder.
const std::string kEventFixture =
    "\x00\x02"s             // main count 2
    "\x00\x01"s             // branch count 1
    "\x00" "\x03" "End"s    // main 0: no label, "End", no parameters
    "\x02" "go" "\x02" "Ca" "\x00\x03" "Foo"s  // main 1: "go", "Ca", one parameter
    "\x01" "b" "\x0c" "Conditionnal"           // branch 0: five parameters
    "\x00\x01" "a" "\x00\x00" "\x00\x00" "\x00\x01" "t" "\x00\x02" "f!"s
    "\x00\x01"s             // runs during an encounter
    "\x7f"s;                // a byte after the event

TEST(EventReadTest, StoredLayoutByteByByte) {
  auto stream = MemoryStreamOf(kEventFixture);
  Event event(*stream);
  EXPECT_TRUE(event.IsLoaded());
  ASSERT_EQ(event.GetMainCount(), 2);
  ASSERT_EQ(event.GetBranchCount(), 1);
  ASSERT_EQ(event.MainActions().size(), 2u);
  ASSERT_EQ(event.BranchActions().size(), 1u);
  const EventAction& end = event.MainActions()[0];
  EXPECT_EQ(end.GetLabel(), "");
  EXPECT_EQ(end.GetTypeName(), "End");
  EXPECT_EQ(end.GetParameterCount(), 0u);
  EXPECT_TRUE(end.IsLoaded());
  const EventAction& call = event.MainActions()[1];
  EXPECT_EQ(call.GetLabel(), "go");
  EXPECT_EQ(ParametersOf(call), (std::vector<std::string>{"Foo"}));
  const EventAction& condition = event.BranchActions()[0];
  EXPECT_EQ(condition.GetLabel(), "b");
  EXPECT_EQ(condition.GetTypeName(), "Conditional");
  EXPECT_EQ(ParametersOf(condition), (std::vector<std::string>{"a", "", "", "t", "f!"}));
  EXPECT_TRUE(event.RunsDuringEncounter());
  EXPECT_EQ(stream->ReadByte(), 0x7f);  // the reader stayed in step
  EXPECT_EQ(stream->GetError(), 0);
}

TEST(EventReadTest, CountsAndDamagedFiles) {
  const ActionSpec dialog{"d", "Dialog", std::vector<std::string>(10, "p")};
  struct Row {
    const char* what;
    std::string bytes;
    int16_t mainCount, branchCount;
    size_t mainHeld, branchHeld;
    bool duringEncounter;
  };
  EventSpec negative;
  negative.mainCount = -1;
  negative.branchCount = -32768;
  negative.duringEncounter = 1;
  const std::string whole = BuildEventBytes({{dialog, EndAction("e")}, {CallAction("X", "c")}, 1});
  const Row rows[] = {
      {"zero counts", BuildEventBytes({{}, {}, 1}), 0, 0, 0, 0, true},
      {"negative counts", BuildEventBytes(negative), -1, -32768, 0, 0, true},
      {"whole", whole, 2, 1, 2, 1, true},
      // Cut inside the dialog's fourth parameter: the lists end with the data,
      // whatever the counts claim, and what follows reads as zeros.
      {"truncated in an action", whole.substr(0, 4 + 2 + 7 + 3 * 3 + 1), 2, 1, 1, 0, false},
      {"only the counts", whole.substr(0, 4), 2, 1, 0, 0, false},
      // A few bytes claiming the largest lists hold only what they carry.
      {"the largest counts", whole.substr(0, 4 + 2 + 7 + 10 * 3).replace(0, 4, "\x7f\xff\x7f\xff"), 32767, 32767,
       1, 0, false},
      {"empty", "", 0, 0, 0, 0, false},
  };
  for (const Row& row : rows) {
    auto stream = MemoryStreamOf(row.bytes);
    Event event(*stream);
    EXPECT_TRUE(event.IsLoaded()) << row.what;
    EXPECT_EQ(event.GetMainCount(), row.mainCount) << row.what;
    EXPECT_EQ(event.GetBranchCount(), row.branchCount) << row.what;
    EXPECT_EQ(event.MainActions().size(), row.mainHeld) << row.what;
    EXPECT_EQ(event.BranchActions().size(), row.branchHeld) << row.what;
    EXPECT_EQ(event.RunsDuringEncounter(), row.duringEncounter) << row.what;
  }
  auto stream = MemoryStreamOf(whole.substr(0, 4 + 2 + 7 + 3 * 3 + 1));
  Event cut(*stream);
  ASSERT_EQ(cut.MainActions().size(), 1u);
  EXPECT_EQ(ParametersOf(cut.MainActions()[0]), (std::vector<std::string>{"p", "p", "p", "", "", "", "", "", "", ""}));
}

TEST(EventReadTest, UnknownTypesReadNoParameters) {
  // Without stored parameters an unknown type keeps the stream in step.
  {
    auto stream = MemoryStreamOf(BuildEventBytes({{{"u", "zap", {}}, CallAction("Next", "n")}, {}, 1}));
    Event event(*stream);
    EXPECT_EQ(event.MainActions()[0].GetTypeName(), "zap");
    EXPECT_EQ(event.MainActions()[0].GetParameterCount(), 0u);
    EXPECT_EQ(event.MainActions()[1].GetLabel(), "n");
    EXPECT_EQ(ParametersOf(event.MainActions()[1]), (std::vector<std::string>{"Next"}));
    EXPECT_TRUE(event.RunsDuringEncounter());
  }
  // With parameters the format cannot tell: they are taken as the next
  // action's label and type ("\0\2AB" is an empty label and the type "AB",
  // which is the attribute row), and reading ends in zeros without a fault.
  {
    auto stream = MemoryStreamOf(BuildEventBytes({{{"u", "zap", {"AB"}}, CallAction("Next", "n")}, {}, 1}));
    Event event(*stream);
    ASSERT_EQ(event.MainActions().size(), 2u);
    EXPECT_EQ(event.MainActions()[1].GetLabel(), "");
    EXPECT_EQ(event.MainActions()[1].GetTypeName(), "AB");
    EXPECT_EQ(event.MainActions()[1].GetParameterCount(), 3u);
  }
}

TEST(EventReadTest, CopiesAreDeep) {
  auto stream = MemoryStreamOf(kEventFixture);
  Event original(*stream);
  auto copy = std::make_unique<Event>(original);
  EXPECT_TRUE(copy->IsLoaded());
  EXPECT_EQ(copy->GetMainCount(), 2);
  EXPECT_TRUE(copy->RunsDuringEncounter());
  copy->MainActions()[1].SetParameter(0, "Changed");
  copy->BranchActions()[0].SetParameter(4, "");
  copy->MainActions()[1].SetParameter(1, "beyond the count");
  EXPECT_EQ(original.MainActions()[1].GetParameter(0), "Foo");
  EXPECT_EQ(original.BranchActions()[0].GetParameter(4), "f!");
  EXPECT_EQ(copy->MainActions()[1].GetParameterCount(), 1u);
  copy.reset();
  EXPECT_EQ(original.BranchActions()[0].GetTypeName(), "Conditional");

  const EventAction action = original.BranchActions()[0];
  EventAction other;
  EXPECT_FALSE(other.IsLoaded());
  other.CopyFrom(action);
  EXPECT_TRUE(other.IsLoaded());
  EXPECT_EQ(ParametersOf(other), ParametersOf(action));

  Event target;
  target.CopyActions(original);
  EXPECT_EQ(target.BranchActions()[0].GetLabel(), "b");
  EXPECT_TRUE(target.IsLoaded());
}

class LoadEventTest : public ScriptTest {};

TEST_F(LoadEventTest, ByName) {
  MountEvents({{"Hello", {{EndAction("x")}, {}, 0}}});
  std::unique_ptr<Event> event = LoadEventByName("hello");
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(event->GetName(), "");  // loaded by name: the record stays unnamed
  ASSERT_EQ(event->MainActions().size(), 1u);
  EXPECT_EQ(event->MainActions()[0].GetLabel(), "x");
  for (const char* name : {"", ":::", "Missing", "../Hello", "/Hello"}) {
    EXPECT_EQ(LoadEventByName(name), nullptr) << name;
  }
}

}  // namespace
}  // namespace kqtest
