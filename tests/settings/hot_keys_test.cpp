// Hot key lists: reading and which entry fires.
#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/app/hot_keys.h"
#include "core/app/input_state.h"
#include "core/data/data_stream.h"
#include "tests/fixtures/config_builder.h"
#include "tests/fixtures/data_stream_fixtures.h"

namespace kqtest {
namespace {

std::array<int32_t, 289> gKeys{};
std::vector<int32_t> gReleased;

int32_t FakeIsKeyDown(int32_t code) { return (code >= 0 && code < 289) ? gKeys[size_t(code)] : 0; }
void FakeReleaseKey(int32_t code) {
  gReleased.push_back(code);
  if (code >= 0 && code < 289) gKeys[size_t(code)] = 0;
}
const HotKeyInput kInput{FakeIsKeyDown, FakeReleaseKey};

std::unique_ptr<HotKeyList> ListOf(const std::vector<HotKeySpec>& keys) {
  auto stream = MemoryStreamOf(BuildHotKeyRecord(keys));
  return std::make_unique<HotKeyList>(*stream);
}

TEST(HotKeyListTest, WhichEntryFires) {
  struct Row {
    const char* what;
    std::vector<HotKeySpec> keys;
    std::vector<int32_t> down;
    int32_t fired;
    int32_t released;
  };
  const Row rows[] = {
      {"letter, case folded", {{"a", 0, "E"}}, {'a'}, 0, 'a'},
      {"capital, case folded, matches the letter's slot", {{"A", 0, "E"}}, {'a'}, 0, 'a'},
      {"capital, exact, never fires", {{"A", 1, "E"}}, {'a'}, -1, -1},
      {"letter, exact", {{"a", 1, "E"}}, {'a'}, 0, 'a'},
      {"first character only", {{"mx", 0, "E"}}, {'x'}, -1, -1},
      {"first character of several", {{"mx", 0, "E"}}, {'m'}, 0, 'm'},
      {"two entries of one key: the first", {{"k", 0, "One"}, {"k", 0, "Two"}}, {'k'}, 0, 'k'},
      {"an entry without event is skipped", {{"k", 0, ""}, {"k", 0, "Two"}}, {'k'}, 1, 'k'},
      {"digit", {{"1", 0, "E"}}, {'1'}, 0, '1'},
      {"key not down", {{"q", 0, "E"}}, {'w'}, -1, -1},
      {"byte above 127 never fires", {{"\xE9", 0, "E"}, {"\xC9", 1, "E"}}, {0xE9, 0xC9, 0x69}, -1, -1},
      {"empty key", {{"", 0, "E"}}, {'a'}, -1, -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    gKeys.fill(0);
    gReleased.clear();
    for (int32_t code : row.down) gKeys[size_t(code)] = 1;
    auto list = ListOf(row.keys);
    EXPECT_EQ(list->Check(kInput), row.fired);
    if (row.released < 0) {
      EXPECT_TRUE(gReleased.empty());
    } else {
      EXPECT_EQ(gReleased, std::vector<int32_t>{row.released});
    }
  }
}

TEST(HotKeyListTest, HeldKeyFiresOnceUntilPressedAgain) {
  gKeys.fill(0);
  auto list = ListOf({{"J", 0, "Journal"}});
  gKeys['j'] = 1;
  EXPECT_EQ(list->Check(kInput), 0);
  EXPECT_EQ(list->Check(kInput), -1);  // still held, no new key-down
  gKeys['j'] = 1;                       // the system repeats the key-down
  EXPECT_EQ(list->Check(kInput), 0);
}

TEST(HotKeyListTest, ReadingAppendsAndCountsWhatIsHeld) {
  auto first = MemoryStreamOf(BuildHotKeyRecord({{"a", 0, "One"}, {"b", 1, "Two"}}));
  HotKeyList list(*first);
  EXPECT_TRUE(list.IsLoaded());
  auto second = MemoryStreamOf(BuildHotKeyRecord({{"c", 0, "Three"}}));
  list.Read(*second);
  ASSERT_EQ(list.GetEntryCount(), 3u);
  EXPECT_EQ(list.GetEntry(1)->exactCase, 1);
  EXPECT_EQ(list.GetEntry(2)->eventName, "Three");
  EXPECT_EQ(list.GetEntry(3), nullptr);
  // A negative count reads no entries, and the next field follows.
  auto negative = MemoryStreamOf(std::string{(char)0xFF, (char)0xFE, 0x55});
  list.Read(*negative);
  EXPECT_EQ(list.GetEntryCount(), 3u);
  EXPECT_EQ(negative->ReadByte(), 0x55);
}

TEST(HotKeyListTest, ChecksTheGameInputState) {
  InitInput();
  auto list = ListOf({{"m", 0, "Map"}});
  SetKeyState('m', 1);
  UpdateInput();
  EXPECT_EQ(list->Check(GameKeyInput()), 0);
  // The live slot is released: the next frame's snapshot no longer has it.
  UpdateInput();
  EXPECT_EQ(IsKeyDown('m'), 0);
  EXPECT_EQ(list->Check(GameKeyInput()), -1);
  ShutdownInput();
}

}  // namespace
}  // namespace kqtest
