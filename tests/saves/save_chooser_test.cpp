// The save and open choosers as a player meets them in the sample: the
// drawn chooser answered by keys through the host's event path, and the
// desktop's chooser program (a stand-in on PATH that answers as OK does).
// After a save or an open, 's' starts in that file's folder with its name
// filled in, and Return saves there again. The saves folder keeps saves
// from leading out of it through a link.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/rules/character.h"
#include "core/saves/saved_game.h"
#include "core/saves/staged_game.h"
#include "host/host_file_chooser.h"
#include "host/host_message_box.h"
#include "host/host_test_hooks.h"
#include "platform/files/plat_files.h"
#include "tests/fixtures/allow_outside_programs.h"
#include "tests/fixtures/data_stream_fixtures.h"
#include "tests/fixtures/test_paths.h"
#include "tests/fixtures/virtual_clock.h"
#include "tests/saves/sample_saves_support.h"
#include "tests/saves/saves_test_support.h"

namespace kqtest {
namespace {

namespace wt = walkthrough;

// Desktop key codes the drawn chooser reads.
constexpr int32_t kReturnKey = 13, kEscapeKey = 27, kBackspaceKey = 8;

const std::string kReplaceQuestionEnd = "\" already exists.\nDo you want to replace it?";

// Keys for the drawn chooser, given while it waits: each goes down at one of
// its idle calls and up a few calls later, as a player's press lasts a while.
class ChooserKeys {
 public:
  explicit ChooserKeys(EngineHarness& harness) : harness_(harness) { PlatSetFileChooserIdle(&Idle, this); }
  // The keys still down when the chooser closed are let go after it, as a
  // player's finger leaves Return once the chooser is gone.
  ~ChooserKeys() {
    PlatSetFileChooserIdle(nullptr, nullptr);
    for (const int32_t keycode : held_) harness_.PushKey(keycode, false);
  }
  ChooserKeys(const ChooserKeys&) = delete;
  ChooserKeys& operator=(const ChooserKeys&) = delete;

  ChooserKeys& Key(int32_t keycode, int32_t times = 1) {
    for (int32_t i = 0; i < times; ++i) {
      steps_.push_back([this, keycode] {
        harness_.PushKey(keycode, true);
        held_.insert(keycode);
      });
      lastPress_ = steps_.size();
      for (int32_t held = 0; held < 3; ++held) steps_.push_back(nullptr);
      steps_.push_back([this, keycode] {
        harness_.PushKey(keycode, false);
        held_.erase(keycode);
      });
    }
    return *this;
  }
  // Typed text comes as the desktop sends it, a few whole characters an event.
  ChooserKeys& Type(const std::string& text) {
    for (size_t at = 0; at < text.size();) {
      size_t end = std::min(text.size(), at + 8);
      while (end < text.size() && (static_cast<uint8_t>(text[end]) & 0xC0) == 0x80) --end;
      steps_.push_back([this, part = text.substr(at, end - at)] { harness_.PushText(part); });
      at = end;
    }
    return *this;
  }
  // Whether every key went down (the chooser closes on the last press).
  bool AllPressed() const { return next_ >= lastPress_; }

 private:
  static void Idle(void* user) {
    auto* self = static_cast<ChooserKeys*>(user);
    if (self->next_ < self->steps_.size()) {
      if (const auto& step = self->steps_[self->next_++]) step();
    } else if (++self->idleAfter_ == 500) {
      // A chooser left open long after its keys fails the test instead of
      // hanging it.
      ADD_FAILURE() << "the chooser did not close";
      self->harness_.PushKey(kEscapeKey, true);
    }
  }

  EngineHarness& harness_;
  std::vector<std::function<void()>> steps_;
  std::set<int32_t> held_;
  size_t next_ = 0;
  size_t lastPress_ = 0;
  int32_t idleAfter_ = 0;
};

// The gold a saved game holds.
int32_t GoldSavedIn(const std::string& path) {
  StagedGame stage;
  const std::unique_ptr<DataStream> image = MemoryStreamOf(ImageOfVersion13(ReadFileBytes(path)));
  if (ReadSavedImageV12(*image, stage) != ImageReadResult::kRead || stage.player == nullptr) return -1;
  return stage.player->gold;
}

size_t ReplaceQuestionsAsked(const EngineHarness& harness) {
  size_t n = 0;
  for (const host::AskedMessageBox& asked : harness.AskedMessageBoxes()) {
    if (asked.text.ends_with(kReplaceQuestionEnd)) ++n;
  }
  return n;
}

class SaveChooserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartSampleGame(harness));
    saves = harness.Folder() + "/data/kq/saves";
    elsewhere = harness.Folder() + "/elsewhere";
    std::filesystem::create_directories(elsewhere);
    // The real choosers answer; the replace questions are answered Yes.
    host::ClearScriptedChooserAnswers();
    harness.SetMessageBoxAnswers(std::vector<host::MessageBoxAnswer>(8, host::MessageBoxAnswer::kYes));
  }
  void TearDown() override { EXPECT_EQ(harness.Finish(), 0); }

  // Saves with 's' with the gold set to a value of its own, answering the
  // word the save says; true when the file then holds it.
  bool SavedAs(const std::string& path, int32_t gold) {
    gPlayer->gold = gold;
    EXPECT_EQ(SaveByKey(harness), SavedWord("village"));
    return gLastSavedGamePath == path && GoldSavedIn(path) == gold;
  }

  VirtualClock clock;
  EngineHarness harness;
  std::string saves;
  std::string elsewhere;
};

TEST_F(SaveChooserTest, TheDrawnChooserSavesAgainWithReturnAfterASaveAndAfterAnOpen) {
  const std::string first = saves + "/Ada game.qeb";
  const std::string mine = elsewhere + "/mine.qeb";
  {
    ChooserKeys keys(harness);
    keys.Key(kReturnKey);
    ASSERT_TRUE(SavedAs(first, 11)) << "the first save takes the name proposed";
    EXPECT_TRUE(keys.AllPressed());
  }
  {
    ChooserKeys keys(harness);
    keys.Key(kReturnKey);
    ASSERT_TRUE(SavedAs(first, 12)) << "Return saves over the game saved last";
    EXPECT_EQ(ReplaceQuestionsAsked(harness), 1u);
  }
  {
    // A path typed in the name field: the game goes to another folder.
    ChooserKeys keys(harness);
    keys.Key(kBackspaceKey, static_cast<int32_t>(std::string("Ada game.qeb").size())).Type(mine).Key(kReturnKey);
    ASSERT_TRUE(SavedAs(mine, 13));
  }
  {
    ChooserKeys keys(harness);
    keys.Key(kReturnKey);
    ASSERT_TRUE(SavedAs(mine, 14)) << "the chooser starts in the folder of the game saved last";
    EXPECT_EQ(ReplaceQuestionsAsked(harness), 2u);
  }
  // Opened by a path typed in the open chooser.
  gPlayer->gold = 0;
  {
    ChooserKeys keys(harness);
    keys.Type(mine).Key(kReturnKey);
    PressKey(harness, wt::kOpenKey);
    harness.RunFrames(4);
    ASSERT_TRUE(keys.AllPressed());
  }
  ASSERT_EQ(gPlayer->gold, 14) << "the game saved last was opened";
  EXPECT_EQ(gLastSavedGamePath, mine);
  {
    ChooserKeys keys(harness);
    keys.Key(kReturnKey);
    ASSERT_TRUE(SavedAs(mine, 15)) << "after an open, Return saves over the game opened";
  }
  EXPECT_EQ(ReplaceQuestionsAsked(harness), 3u);
  EXPECT_EQ(harness.AskedMessageBoxes().size(), 3u) << "nothing but the replace questions was asked";
}

// The question before a save replaces the file that has ".qeb" added to the
// name typed names that file as the disk holds it, in UTF-8: its folder's
// name and its own, in any script, read as they do on disk.
TEST_F(SaveChooserTest, TheReplaceQuestionNamesTheFileAsTheDiskHoldsIt) {
  const std::string folder = elsewhere + "/Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87";  // Polish letters
  std::filesystem::create_directories(folder);
  const char* const names[] = {"\xD0\x94\xD0\xBE\xD0\xBC",  // Cyrillic, none of it in the game's letters
                               "Caf\xC3\xA9"};                  // one letter the game has a byte for
  int32_t gold = 51;
  for (const std::string name : names) {
    SCOPED_TRACE(name);
    const std::string file = folder + "/" + name + ".qeb";
    ASSERT_TRUE(WriteFileBytes(file, "old"));
    const size_t before = ReplaceQuestionsAsked(harness);
    {
      ChooserKeys keys(harness);
      keys.Key(kBackspaceKey, 16).Type(folder + "/" + name).Key(kReturnKey);
      gPlayer->gold = ++gold;
      EXPECT_EQ(SaveByKey(harness), SavedWord("village"));
      EXPECT_TRUE(keys.AllPressed());
    }
    EXPECT_EQ(GoldSavedIn(file), gold) << "the file was not saved over";
    ASSERT_EQ(ReplaceQuestionsAsked(harness), before + 1);
    EXPECT_EQ(harness.AskedMessageBoxes().back().shown, "\"" + file + kReplaceQuestionEnd);
  }
}

// An open the file layer refuses is said, as a refused save is, and nothing
// changes; a cancel says nothing.
TEST_F(SaveChooserTest, ARefusedOpenIsSaidAndACancelIsNot) {
  struct Row {
    const char* what;
    std::string answer;  // the chooser's; empty for a cancel
    bool blockSaves;     // a file stands where the saves folder goes
    std::string word;    // empty for none
  };
  const Row rows[] = {
      {"a cancel", "", false, ""},
      {"a file that is not there", elsewhere + "/gone.qeb", false, "The game was not opened: the file does not exist."},
      {"a name longer than any file's", elsewhere + "/" + std::string(300, 'a') + ".qeb", false,
       "The game was not opened: the file does not exist."},
      {"no saves folder can be made", elsewhere + "/gone.qeb", true,
       "The game was not opened: the chosen place cannot be used."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    if (row.blockSaves) {
      std::filesystem::rename(saves, saves + ".away");
      ASSERT_TRUE(WriteFileBytes(saves, "not a folder"));
    }
    harness.SetMessageBoxAnswers({});
    harness.SetChooserAnswers({row.answer});
    gPlayer->gold = 61;
    PressKey(harness, wt::kOpenKey);
    harness.RunFrames(4);
    EXPECT_EQ(gPlayer->gold, 61) << "a game was opened";
    if (row.word.empty()) {
      EXPECT_TRUE(harness.AskedMessageBoxes().empty());
    } else {
      ASSERT_EQ(harness.AskedMessageBoxes().size(), 1u);
      EXPECT_EQ(harness.AskedMessageBoxes()[0].text, row.word);
    }
    if (row.blockSaves) {
      std::filesystem::remove(saves);
      std::filesystem::rename(saves + ".away", saves);
    }
  }
}

// A stand-in for zenity that notes its arguments and answers as a player
// pressing OK does: with the name it proposes, or with the path in its
// "answer" file, used once.
constexpr const char* kZenityStandIn = R"(#!/bin/sh
here=$(dirname "$0")
for a in "$@"; do printf '%s\n' "$a" >> "$here/asked"; done
printf -- '--\n' >> "$here/asked"
if [ -f "$here/answer" ]; then cat "$here/answer"; rm -f "$here/answer"; exit 0; fi
for a in "$@"; do
  case "$a" in --filename=*) printf '%s\n' "${a#--filename=}"; exit 0;; esac
done
exit 1
)";

class DesktopChooserTest : public SaveChooserTest {
 protected:
  void SetUp() override {
    SaveChooserTest::SetUp();
    ASSERT_TRUE(WriteFileBytes(bin.Join("zenity"), kZenityStandIn));
    ASSERT_EQ(::chmod(bin.Join("zenity").c_str(), 0755), 0);
    const char* path = std::getenv("PATH");
    oldPath = path != nullptr ? path : "";
    setenv("PATH", (bin.path() + ":" + oldPath).c_str(), 1);
    host::SetChooserPrograms(host::ChooserPrograms::kAlways);
  }
  void TearDown() override {
    host::SetChooserPrograms(host::ChooserPrograms::kOnDesktop);
    setenv("PATH", oldPath.c_str(), 1);
    SaveChooserTest::TearDown();
  }
  // The arguments of the program's last run.
  std::vector<std::string> LastAsked() const {
    const std::string log = ReadFileBytes(bin.Join("asked"));
    std::vector<std::string> args;
    std::vector<std::string> last;
    size_t start = 0;
    while (start < log.size()) {
      const size_t end = log.find('\n', start);
      const std::string line = log.substr(start, end - start);
      start = end == std::string::npos ? log.size() : end + 1;
      if (line == "--") {
        last = args;
        args.clear();
      } else {
        args.push_back(line);
      }
    }
    return last;
  }
  void Answer(const std::string& path) { ASSERT_TRUE(WriteFileBytes(bin.Join("answer"), path + "\n")); }

  TempDir bin;
  std::string oldPath;
  AllowOutsidePrograms allow;
};

TEST_F(DesktopChooserTest, TheDesktopsChooserStartsOnTheGameSavedOrOpenedLast) {
  const std::string first = saves + "/Ada game.qeb";
  const std::string mine = elsewhere + "/mine.qeb";
  ASSERT_TRUE(SavedAs(first, 21));
  EXPECT_EQ(LastAsked(), (std::vector<std::string>{"--file-selection", "--title=Save", "--save", "--confirm-overwrite",
                                                    "--filename=" + first}));
  ASSERT_TRUE(SavedAs(first, 22));
  EXPECT_EQ(LastAsked().back(), "--filename=" + first);
  Answer(mine);
  ASSERT_TRUE(SavedAs(mine, 23));
  ASSERT_TRUE(SavedAs(mine, 24));
  EXPECT_EQ(LastAsked().back(), "--filename=" + mine) << "the chooser starts on the game saved last";

  // OK in the open chooser opens the game it starts on: the one saved last.
  gPlayer->gold = 0;
  PressKey(harness, wt::kOpenKey);
  harness.RunFrames(4);
  EXPECT_EQ(LastAsked(), (std::vector<std::string>{"--file-selection", "--title=Open", "--filename=" + mine}));
  ASSERT_EQ(gPlayer->gold, 24);
  ASSERT_TRUE(SavedAs(mine, 25));
  EXPECT_EQ(LastAsked().back(), "--filename=" + mine) << "the chooser starts on the game opened";
  Answer(first);
  PressKey(harness, wt::kOpenKey);
  harness.RunFrames(4);
  ASSERT_EQ(gPlayer->gold, 22);
  gPlayer->gold = 0;
  PressKey(harness, wt::kOpenKey);
  harness.RunFrames(4);
  EXPECT_EQ(LastAsked().back(), "--filename=" + first) << "the open chooser starts on the game opened last";
  EXPECT_EQ(gPlayer->gold, 22);
  EXPECT_TRUE(harness.AskedMessageBoxes().empty()) << "the program asks its own questions";
}

// Headless (the dummy video driver the tests run on) a chooser program's
// window would show nowhere: the drawn chooser answers even when one is on
// PATH.
TEST_F(DesktopChooserTest, HeadlessTheDrawnChooserAnswersThoughAProgramIsThere) {
  host::SetChooserPrograms(host::ChooserPrograms::kOnDesktop);
  ChooserKeys keys(harness);
  keys.Key(kReturnKey);
  ASSERT_TRUE(SavedAs(saves + "/Ada game.qeb", 31));
  EXPECT_TRUE(keys.AllPressed());
  EXPECT_FALSE(std::filesystem::exists(bin.Join("asked"))) << "the program was run";
}

// A link in the saves folder may not lead a save or an open out of it, and
// the player is told that the file lies outside the saves folder (not that
// it is damaged); a folder chosen outside it is the player's own choice and
// is written.
TEST_F(SaveChooserTest, ALinkInTheSavesFolderLeadsNoSaveOutOfIt) {
  const std::string kept = elsewhere + "/kept.qeb";
  harness.SetChooserAnswers({kept});
  ASSERT_TRUE(SavedAs(kept, 41)) << "a save outside the saves folder, chosen there";
  std::filesystem::create_directory_symlink(elsewhere, saves + "/away");
  std::filesystem::create_symlink(kept, saves + "/linked.qeb");
  const size_t asked = harness.AskedMessageBoxes().size();

  harness.SetChooserAnswers({saves + "/away/through.qeb"});
  gPlayer->gold = 42;
  EXPECT_EQ(SaveByKey(harness), "") << "a refused save says no word";
  EXPECT_FALSE(std::filesystem::exists(elsewhere + "/through.qeb")) << "the save went out through the link";
  ASSERT_EQ(harness.AskedMessageBoxes().size(), asked + 1);
  EXPECT_EQ(harness.AskedMessageBoxes().back().text,
            "The game was not saved: the file lies outside the saves folder.");

  for (const std::string& through : {saves + "/linked.qeb", saves + "/away/kept.qeb"}) {
    SCOPED_TRACE(through);
    const size_t before = harness.AskedMessageBoxes().size();
    harness.SetChooserAnswers({through});
    gPlayer->gold = 43;
    PressKey(harness, wt::kOpenKey);
    harness.RunFrames(4);
    EXPECT_EQ(gPlayer->gold, 43) << "the game behind the link was opened";
    ASSERT_EQ(harness.AskedMessageBoxes().size(), before + 1);
    EXPECT_EQ(harness.AskedMessageBoxes().back().text,
              "The game was not opened: the file lies outside the saves folder.");
  }
}

}  // namespace
}  // namespace kqtest
