// Hot key lists: reading and which entry fires.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/app/hot_keys.h"
#include "core/app/input_state.h"
#include "core/data/data_files.h"
#include "core/data/data_stream.h"
#include "tests/fixtures/config_builder.h"
#include "tests/fixtures/data_stream_fixtures.h"
#include "tests/fixtures/event_trace.h"

namespace kqtest {
namespace {

// Checks which entry of a hot key list runs its event, first against a fake keyboard and last
// against the game's own input state. ListOf builds a record and an archive of events from key
// specs and reads a HotKeyList from them. Check then asks through kInput whether a key was pressed
// and reports the press it used up. gKeys holds the pending presses and gReleased the consumed
// codes; both outlive a test, so a test that reads them clears them first.
std::array<int32_t, 289> gKeys{};
std::vector<int32_t> gReleased;

bool FakeWasPressed(int32_t code) { return (code >= 0 && code < 289) && gKeys[size_t(code)] != 0; }
void FakeConsumePress(int32_t code) {
  gReleased.push_back(code);
  // Clearing the slot is what keeps a second Check from seeing the same press again.
  if (code >= 0 && code < 289) gKeys[size_t(code)] = 0;
}
const HotKeyInput kInput{FakeWasPressed, FakeConsumePress};

// Each entry's event traces its own name, except "Missing", which has no
// file; the list loads them as it is read.
std::unique_ptr<HotKeyList> ListOf(const std::vector<HotKeySpec>& keys) {
  std::vector<NamedEvent> events;
  for (const HotKeySpec& key : keys) {
    const bool listed = std::any_of(events.begin(), events.end(), [&](const NamedEvent& e) { return e.name == key.eventName; });
    if (key.eventName.empty() || key.eventName == "Missing" || listed) continue;
    events.push_back({key.eventName, EventSpec({TraceStep(key.eventName)})});
  }
  // The archive has to be mounted before the list is constructed, because the constructor loads
  // the events. The list keeps them, so the archive can go before Check runs.
  MountArchive({EventDefsFolder(events)});
  auto stream = MemoryStreamOf(BuildHotKeyRecord(keys));
  auto list = std::make_unique<HotKeyList>(*stream);
  RemoveScenarioArchive();
  return list;
}

std::vector<std::string> Fired(const char* name) {
  return name != nullptr ? std::vector<std::string>{name} : std::vector<std::string>{};
}

TEST(HotKeyListTest, WhichEntryFires) {
  struct Row {
    const char* what;
    std::vector<HotKeySpec> keys;
    std::vector<int32_t> down;
    const char* fired;  // the event that ran
    // The code whose press Check used up, or -1 when nothing may be consumed. Skipped entries must
    // not consume: with two "k" entries of which the first has no event, 'k' is recorded once, for
    // the second.
    int32_t released;
  };
  // Letters have their slot at the lower-case code. A folded "A" looks at 97 and fires, while an
  // exact "A" stands for 65 and finds nothing. For the byte 0xE9 both slot 0xE9 and slot 0x69, its
  // low seven bits, are down, and neither may match.
  const Row rows[] = {
      {"letter, case folded", {{"a", 0, "E"}}, {'a'}, "E", 'a'},
      {"capital, case folded, matches the letter's slot", {{"A", 0, "E"}}, {'a'}, "E", 'a'},
      {"capital, exact, never fires", {{"A", 1, "E"}}, {'a'}, nullptr, -1},
      {"letter, exact", {{"a", 1, "E"}}, {'a'}, "E", 'a'},
      {"first character only", {{"mx", 0, "E"}}, {'x'}, nullptr, -1},
      {"first character of several", {{"mx", 0, "E"}}, {'m'}, "E", 'm'},
      {"two entries of one key: the first", {{"k", 0, "One"}, {"k", 0, "Two"}}, {'k'}, "One", 'k'},
      {"an entry without event is skipped", {{"k", 0, ""}, {"k", 0, "Two"}}, {'k'}, "Two", 'k'},
      {"an entry whose event did not load is skipped", {{"k", 0, "Missing"}, {"k", 0, "Two"}}, {'k'}, "Two", 'k'},
      {"an event that did not load never fires", {{"k", 0, "Missing"}}, {'k'}, nullptr, -1},
      {"digit", {{"1", 0, "E"}}, {'1'}, "E", '1'},
      {"key not down", {{"q", 0, "E"}}, {'w'}, nullptr, -1},
      {"byte above 127 never fires", {{"\xE9", 0, "E"}, {"\xC9", 1, "E"}}, {0xE9, 0xC9, 0x69}, nullptr, -1},
      {"empty key", {{"", 0, "E"}}, {'a'}, nullptr, -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    gKeys.fill(0);
    gReleased.clear();
    for (int32_t code : row.down) gKeys[size_t(code)] = 1;
    auto list = ListOf(row.keys);
    ScopedTrace trace;
    EXPECT_EQ(list->Check(kInput), row.fired != nullptr);
    EXPECT_EQ(gTrace, Fired(row.fired));
    if (row.released < 0) {
      EXPECT_TRUE(gReleased.empty());
    } else {
      EXPECT_EQ(gReleased, std::vector<int32_t>{row.released});
    }
  }
}

// The fake takes any set slot for a new press, so a repeated key-down fires again here. Ignoring
// repeats is left to the game's input state, which the last test uses.
TEST(HotKeyListTest, HeldKeyFiresOnceUntilPressedAgain) {
  gKeys.fill(0);
  auto list = ListOf({{"J", 0, "Journal"}});
  ScopedTrace trace;
  gKeys['j'] = 1;
  EXPECT_TRUE(list->Check(kInput));
  EXPECT_FALSE(list->Check(kInput));  // still held, no new key-down
  gKeys['j'] = 1;                      // the system repeats the key-down
  EXPECT_TRUE(list->Check(kInput));
  EXPECT_EQ(gTrace, (std::vector<std::string>{"Journal", "Journal"}));
}

TEST(HotKeyListTest, ReadingAppendsAndCountsWhatIsHeld) {
  // Only "Three" is in the archive, so the first two entries get a null event yet still count and
  // keep their places.
  MountArchive({EventDefsFolder({{"Three", EventSpec({TraceStep("3")})}})});
  auto first = MemoryStreamOf(BuildHotKeyRecord({{"a", 0, "One"}, {"b", 1, "Two"}}));
  HotKeyList list(*first);
  EXPECT_TRUE(list.IsLoaded());
  auto second = MemoryStreamOf(BuildHotKeyRecord({{"c", 0, "Three"}}));
  list.Read(*second);
  ASSERT_EQ(list.GetEntryCount(), 3u);
  EXPECT_EQ(list.GetEntry(1)->exactCase, 1);
  EXPECT_EQ(list.GetEntry(0)->event, nullptr);
  ASSERT_NE(list.GetEntry(2)->event, nullptr);
  EXPECT_EQ(list.GetEntry(2)->event->MainActions().at(0).GetParameter(0), "3");
  RemoveScenarioArchive();
  EXPECT_EQ(list.GetEntry(3), nullptr);
  // A negative count reads no entries, and the next field follows.
  auto negative = MemoryStreamOf(std::string{(char)0xFF, (char)0xFE, 0x55});
  list.Read(*negative);
  EXPECT_EQ(list.GetEntryCount(), 3u);
  EXPECT_EQ(negative->ReadByte(), 0x55);
}

// A hot key fires on its press: held on, repeated by the desktop or held
// again by the keyboard's reread, it fires nothing more until pressed anew.
TEST(HotKeyListTest, ChecksTheGameInputStateAndFiresOncePerPress) {
  InitInput();
  auto list = ListOf({{"m", 0, "Map"}});
  int32_t fired = 0;
  // One frame: messages first, then UpdateInput, then a single Check that sees their result. The
  // messages carry the key as 'M', while the list entry and IsKeyDown use 'm'.
  auto frame = [&](std::initializer_list<KeyMessage> messages) {
    for (const KeyMessage message : messages) OnKeyMessage('M', message);
    UpdateInput();
    fired += list->Check(GameKeyInput()) ? 1 : 0;
  };
  frame({KeyMessage::kPress});
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(IsKeyDown('m'), 1) << "the key stays held";
  frame({});
  frame({KeyMessage::kRepeat});
  uint8_t states[256] = {};
  states['M'] = 0x80;
  RereadKeyboardStateFrom(states);
  frame({});
  EXPECT_EQ(fired, 1);
  // Release and press arrive within one frame, so the key is down at the end of this frame as it
  // was before; the new press must still count.
  frame({KeyMessage::kRelease, KeyMessage::kPress});
  EXPECT_EQ(fired, 2);
  ShutdownInput();
}

}  // namespace
}  // namespace kqtest
