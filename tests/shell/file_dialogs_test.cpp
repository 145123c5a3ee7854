#include "core/app/file_dialogs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/host_message_box.h"
#include "platform/files/plat_file_internal.h"
#include "platform/files/plat_files.h"
#include "platform/runtime/plat_runtime.h"
#include "tests/fixtures/test_paths.h"

namespace {

std::string gAnswer;  // the chosen absolute path; empty = cancelled
PlatError gRefusal = kPlatErrNone;  // what the chooser gives instead of an answer

PlatError FakeChooser(const PlatChooserRequest*, char* path, size_t size) {
  if (gRefusal != kPlatErrNone) return gRefusal;
  if (gAnswer.empty()) return kPlatErrCancelled;
  std::strncpy(path, gAnswer.c_str(), size - 1);
  return kPlatErrNone;
}

class FileDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(PlatInitRuntime(), kPlatErrNone);
    ASSERT_EQ(PlatInitFiles(), kPlatErrNone);
    PlatSetFileChooser(FakeChooser);
    gAnswer.clear();
    gRefusal = kPlatErrNone;
  }
  void TearDown() override {
    PlatSetFileChooser(nullptr);
    host::ClearScriptedMessageBoxAnswers();
    // The chooser's folder references go with the file layer, before exit.
    PlatShutdownFiles();
  }
  kqtest::TempDir dir;
};

TEST_F(FileDialogsTest, SaveAddsTheExtensionAndAsksOnlyAboutTheLongerName) {
  ASSERT_TRUE(kqtest::WriteFileBytes(dir.Join("kept.qeb"), "old"));
  ASSERT_TRUE(kqtest::WriteFileBytes(dir.Join("typed.qeb"), "old"));
  struct Row {
    const char* chosen;  // file name in the folder; "" cancels
    std::vector<host::MessageBoxAnswer> answers;
    const char* streamName;  // "" when no stream
    bool asked;
  };
  using host::MessageBoxAnswer;
  const Row rows[] = {
      {"", {}, "", false},
      {"fresh", {}, "fresh.qeb", false},
      {"kept", {MessageBoxAnswer::kNo}, "", true},
      {"kept", {MessageBoxAnswer::kYes}, "kept.qeb", true},
      {"typed.qeb", {}, "typed.qeb", false},
  };
  for (const Row& row : rows) {
    gAnswer = row.chosen[0] != '\0' ? dir.Join(row.chosen) : "";
    host::SetScriptedMessageBoxAnswers(row.answers);
    std::unique_ptr<DataStream> stream = ShowSaveDialog("Save", "game", "qeb");
    ASSERT_EQ(stream != nullptr, row.streamName[0] != '\0') << row.chosen;
    if (stream) {
      const std::string path = stream->GetPath();
      EXPECT_EQ(path.substr(path.size() - std::strlen(row.streamName)), row.streamName) << path;
    }
    const auto& asked = host::AskedMessageBoxes();
    ASSERT_EQ(asked.size(), row.asked ? 1u : 0u) << row.chosen;
    if (row.asked) {
      EXPECT_EQ(asked[0].kind, host::MessageBoxKind::kYesNoWarning);
      EXPECT_EQ(asked[0].title, "Save");
      EXPECT_EQ(asked[0].text, "\"" + dir.Join("kept.qeb") + "\" already exists.\nDo you want to replace it?");
    }
  }
}

TEST_F(FileDialogsTest, OpenGivesTheChosenFileOrNothing) {
  ASSERT_TRUE(kqtest::WriteFileBytes(dir.Join("game.qeb"), "saved"));
  gAnswer = dir.Join("game.qeb");
  std::unique_ptr<DataStream> stream = ShowOpenDialog("Open", 0x71656253);
  ASSERT_NE(stream, nullptr);
  ASSERT_EQ(stream->Open(kStreamModeRead), 0);
  EXPECT_EQ(stream->GetLength(), 5u);
  gAnswer.clear();
  EXPECT_EQ(ShowOpenDialog("Open", 0x71656253), nullptr);
}

// A refused choice is said with its own reason, for a save and for an open
// alike; the length word goes with a name too long for the disk only (a
// name the file layer cannot take for another reason is said so), and a
// cancel says nothing.
TEST_F(FileDialogsTest, EveryRefusalIsSaidWithItsOwnReason) {
  std::string accented;
  for (int i = 0; i < 128; ++i) accented += "\xC3\xA9";  // 128 bytes to the game, 256 on disk
  struct Row {
    const char* what;
    std::string answer;
    PlatError refusal;
    const char* saveWord;  // after "The game was not saved: "; null for none
    const char* openWord;  // after "The game was not opened: "; null for none
  };
  const Row rows[] = {
      {"a name too long for the disk", dir.Join(accented), kPlatErrNone, "the name is longer than 255 bytes.",
       "the file does not exist."},
      {"a name the chooser cannot take", "", kPlatErrBadName, "the name cannot be a file's name.",
       "the name cannot be a file's name."},
      {"a chooser that failed", "", kPlatErrIO, "the chosen place cannot be used.",
       "the chosen place cannot be used."},
      {"a cancel", "", kPlatErrCancelled, nullptr, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    gAnswer = row.answer;
    gRefusal = row.refusal;
    for (const bool save : {true, false}) {
      host::SetScriptedMessageBoxAnswers({});
      const std::unique_ptr<DataStream> stream =
          save ? ShowSaveDialog("Save", "game", "qeb") : ShowOpenDialog("Open", 0x71656253);
      EXPECT_EQ(stream, nullptr);
      const char* word = save ? row.saveWord : row.openWord;
      const auto& asked = host::AskedMessageBoxes();
      if (word == nullptr) {
        EXPECT_TRUE(asked.empty()) << save;
        continue;
      }
      ASSERT_EQ(asked.size(), 1u) << save;
      EXPECT_EQ(asked[0].kind, host::MessageBoxKind::kOk);
      EXPECT_EQ(asked[0].text, std::string(save ? "The game was not saved: " : "The game was not opened: ") + word);
    }
  }
}

// Every chooser answer leaves a live folder reference behind it: the stream
// owns it, and every way out without a stream releases it.
TEST_F(FileDialogsTest, NoAnswerLeavesAFolderReferenceBehind) {
  ASSERT_TRUE(kqtest::WriteFileBytes(dir.Join("kept.qeb"), "old"));
  const auto liveRefs = [] {
    int n = 0;
    for (PlatFileSpec* s = gPlatLiveSpecs; s; s = s->link) ++n;
    return n;
  };
  struct Row {
    bool save;
    std::string chosen;  // the chooser's answer; "/" names a folder and no file
    host::MessageBoxAnswer answer;
    bool stream;
  };
  using host::MessageBoxAnswer;
  const Row rows[] = {
      {true, dir.Join("kept"), MessageBoxAnswer::kNo, false},
      {true, dir.Join("kept"), MessageBoxAnswer::kYes, true},
      {true, dir.Join("fresh"), MessageBoxAnswer::kYes, true},
      {true, "/", MessageBoxAnswer::kYes, false},
      {true, "", MessageBoxAnswer::kYes, false},
      {false, dir.Join("kept.qeb"), MessageBoxAnswer::kYes, true},
      {false, "/", MessageBoxAnswer::kYes, false},
  };
  for (const Row& row : rows) {
    const int before = liveRefs();
    gAnswer = row.chosen;
    host::SetScriptedMessageBoxAnswers({row.answer});
    {
      std::unique_ptr<DataStream> stream = row.save ? ShowSaveDialog("Save", "game", "qeb") : ShowOpenDialog("Open", 0);
      EXPECT_EQ(stream != nullptr, row.stream) << row.chosen;
      if (stream) {
        EXPECT_EQ(stream->Open(row.save ? kStreamModeWrite : kStreamModeRead), 0) << row.chosen;
      }
    }
    EXPECT_EQ(liveRefs(), before) << row.save << " " << row.chosen;
    host::ClearScriptedMessageBoxAnswers();
  }
}

}  // namespace
