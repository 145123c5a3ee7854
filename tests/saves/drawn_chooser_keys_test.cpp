// The drawn chooser in the sample, answered by keys through the host's event
// path while the game waits for it: keys let go inside it are let go in the
// game, the second save's replace question answers its focused button, and a
// name too long for the disk is refused with a word.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/app/input_state.h"
#include "core/rules/character.h"
#include "core/saves/saved_game.h"
#include "host/host_file_chooser.h"
#include "host/host_key_table.h"
#include "host/host_message_box.h"
#include "host/host_test_hooks.h"
#include "host/host_types.h"
#include "platform/files/plat_files.h"
#include "presentation/dialogs/dialog.h"
#include "tests/fixtures/inventory_press.h"
#include "tests/fixtures/test_paths.h"
#include "tests/saves/sample_saves_support.h"
#include "world/map.h"

namespace kqtest {
namespace {

namespace wt = walkthrough;

constexpr int32_t kReturnKey = 13, kEscapeKey = 27, kBackspaceKey = 8, kTabKey = 9;

// The steps given to the chooser, one an idle call of its loop (and of the
// boxes it opens); a chooser left open long after them is closed.
class ChooserSteps {
 public:
  explicit ChooserSteps(std::vector<std::function<void()>> steps) : steps_(std::move(steps)) {
    PlatSetFileChooserIdle(&Idle, this);
  }
  ~ChooserSteps() { PlatSetFileChooserIdle(nullptr, nullptr); }
  ChooserSteps(const ChooserSteps&) = delete;
  ChooserSteps& operator=(const ChooserSteps&) = delete;

 private:
  static void Idle(void* user) {
    auto* self = static_cast<ChooserSteps*>(user);
    if (self->next_ < self->steps_.size()) {
      self->steps_[self->next_++]();
    } else if (++self->after_ == 500) {
      ADD_FAILURE() << "the chooser did not close";
      host::test::PushKey(host::kNoWindow, kEscapeKey, true, false, 0);
    }
  }
  std::vector<std::function<void()>> steps_;
  size_t next_ = 0;
  int32_t after_ = 0;
};

class DrawnChooserKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartSampleGame(harness));
    // The chooser drawn in the window answers, and its boxes are drawn too.
    host::ClearScriptedChooserAnswers();
    host::ClearScriptedMessageBoxAnswers();
  }
  void TearDown() override { EXPECT_EQ(harness.Finish(), 0); }

  std::function<void()> Push(int32_t keycode, bool down, uint8_t modifiers = 0) {
    return [this, keycode, down, modifiers] { harness.PushKey(keycode, down, modifiers); };
  }
  // A press held over a few idle calls.
  void Press(std::vector<std::function<void()>>& steps, int32_t keycode) {
    steps.push_back(Push(keycode, true));
    steps.push_back([] {});
    steps.push_back(Push(keycode, false));
  }

  EngineHarness harness;
};

// Right held on the map, let go inside the chooser: the hero stops once the
// chooser has gone, with no reread of the keyboard to tell the game.
TEST_F(DrawnChooserKeys, AnArrowLetGoInsideTheChooserStopsTheWalk) {
  const int32_t right = host::test::ArrowKeycode(host::test::ArrowKey::kRight);
  ChooserSteps steps({Push(right, false), [] {}, Push(kEscapeKey, true), Push(kEscapeKey, false)});
  harness.PushKey(right, true);
  harness.RunFrames(1);
  harness.HoldKey(wt::kSaveKey, 2);
  harness.RunFrames(4);
  const int32_t after = gPlayer->tileX;
  harness.RunFrames(40);
  EXPECT_EQ(IsKeyDown(kKeyRight), 0);
  EXPECT_LE(gPlayer->tileX, after + 1) << "walked on after the chooser";
  EXPECT_EQ(harness.TopDialog(), nullptr);
}

// Ctrl went down with the save key and came up inside the chooser: the
// keyboard is not left dead, 'i' opens the inventory afterwards.
TEST_F(DrawnChooserKeys, CtrlLetGoInsideTheChooserLeavesTheKeysWorking) {
  const int32_t ctrl = host::KeycodeFromVirtualKey(0x11);
  ChooserSteps steps({Push(ctrl, false), Push(wt::kSaveKey, false), Push(kEscapeKey, true), Push(kEscapeKey, false)});
  harness.PushKey(wt::kSaveKey, true);
  harness.PushKey(ctrl, true, host::kModCtrl);
  harness.RunFrames(4);
  EXPECT_FALSE(IsControlHeld());
  EXPECT_TRUE(PressOpensTheInventory(harness, [this] { harness.HoldKey('i', 2); }, 8)) << "'i' opened nothing";
}

// The second save proposes the first one's file: Return asks "replace it?",
// whose focused button is No, so Return keeps the file and the chooser
// stays; Tab moves to Yes and Return then saves over it.
TEST_F(DrawnChooserKeys, TheSecondSavesQuestionAnswersItsFocusedButton) {
  std::string first;
  {
    std::vector<std::function<void()>> keys;
    for (int32_t i = 0; i < 40; ++i) Press(keys, kBackspaceKey);
    keys.push_back([this] { harness.PushText("first"); });
    Press(keys, kReturnKey);
    ChooserSteps steps(keys);
    gPlayer->gold = 11;
    EXPECT_EQ(SaveByKey(harness), SavedWord("village"));
    first = gLastSavedGamePath;
  }
  ASSERT_TRUE(std::filesystem::exists(first)) << first;
  const auto written = std::filesystem::last_write_time(first);
  {
    // Return, Return (No), Escape: nothing saved.
    std::vector<std::function<void()>> keys;
    Press(keys, kReturnKey);
    Press(keys, kReturnKey);
    Press(keys, kEscapeKey);
    ChooserSteps steps(keys);
    gPlayer->gold = 22;
    EXPECT_EQ(SaveByKey(harness), "");
  }
  EXPECT_EQ(std::filesystem::last_write_time(first), written) << "saved over without a Yes";
  {
    // Return, Tab, Return (Yes): saved over.
    std::vector<std::function<void()>> keys;
    Press(keys, kReturnKey);
    Press(keys, kTabKey);
    Press(keys, kReturnKey);
    ChooserSteps steps(keys);
    gPlayer->gold = 33;
    EXPECT_EQ(SaveByKey(harness), SavedWord("village"));
  }
  EXPECT_EQ(gLastSavedGamePath, first);
  EXPECT_NE(std::filesystem::last_write_time(first), written) << "not saved over";
}

// A typed name longer than a file's name may be saves nothing and says so,
// before anything is made: the limit is on the bytes the disk holds, the
// UTF-8 form of the name with ".qeb" added, not on the game's single-byte
// form of it, which is shorter for a letter such as "\xE9".
TEST_F(DrawnChooserKeys, ANameOverTheDisksLimitIsRefusedWithAWord) {
  const std::string saves = harness.Folder() + "/data/kq/saves";
  const auto repeated = [](const std::string& letter, size_t n) {
    std::string text;
    for (size_t i = 0; i < n; ++i) text += letter;
    return text;
  };
  const std::string e = "\xC3\xA9";  // "e" with an acute accent, one byte to the game, two on disk
  struct Row {
    const char* what;
    std::string typed;  // UTF-8, as the desktop's text input sends it
    bool saved;
  };
  const Row rows[] = {
      {"300 letters", std::string(300, 'a'), false},
      {"200 accented letters: 200 bytes to the game, 400 on disk", repeated(e, 200), false},
      {"126 accented letters: 256 bytes on disk once \".qeb\" is added", repeated(e, 126), false},
      // 250 bytes on disk with ".qeb" (and its temporary file's ".tmp" fits too).
      {"123 accented letters: 250 bytes on disk with \".qeb\"", repeated(e, 123), true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    host::SetScriptedMessageBoxAnswers({});
    std::vector<std::function<void()>> keys;
    // The name proposed goes first: the game saved last, or the first save's name.
    for (size_t i = 0; i < gLastSavedGamePath.size() + 12; ++i) Press(keys, kBackspaceKey);
    // The desktop sends text in pieces of whole characters.
    for (size_t at = 0; at < row.typed.size(); at += 30) {
      keys.push_back([this, part = row.typed.substr(at, 30)] { harness.PushText(part); });
    }
    Press(keys, kReturnKey);
    ChooserSteps steps(keys);
    std::set<std::string> before;
    for (const auto& entry : std::filesystem::directory_iterator(saves)) before.insert(entry.path().filename());
    if (row.saved) {
      EXPECT_EQ(SaveByKey(harness), SavedWord("village"));
      EXPECT_TRUE(std::filesystem::exists(saves + "/" + row.typed + ".qeb"));
      EXPECT_TRUE(harness.AskedMessageBoxes().empty());
      continue;
    }
    EXPECT_EQ(SaveByKey(harness), "") << "a refused save says no word of its own";
    ASSERT_EQ(harness.AskedMessageBoxes().size(), 1u);
    EXPECT_EQ(harness.AskedMessageBoxes()[0].text, "The game was not saved: the name is longer than 255 bytes.");
    std::set<std::string> after;
    for (const auto& entry : std::filesystem::directory_iterator(saves)) after.insert(entry.path().filename());
    EXPECT_EQ(after, before) << "a file was made";
  }
}

}  // namespace
}  // namespace kqtest
