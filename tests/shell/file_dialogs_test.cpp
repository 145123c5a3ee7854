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

PlatError FakeChooser(const PlatChooserRequest*, char* path, size_t size) {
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
