// A save under a file-size limit (ulimit -f) fails like any other failed
// write, in words of its own, and the game goes on: the process is not ended
// by the limit's signal, and the last good file stays as it was.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstring>

#include "core/data/data_stream.h"
#include "core/saves/saved_game.h"
#include "host/host_message_box.h"
#include "platform/files/plat_files.h"
#include "tests/saves/saves_test_support.h"

namespace kqtest {
namespace {

std::string gChosen;

PlatError ChooseSlot(const PlatChooserRequest*, char* path, size_t size) {
  std::strncpy(path, gChosen.c_str(), size - 1);
  return kPlatErrNone;
}

class FileSizeLimitTest : public SavesTest {};

// Runs in a child process, since the limit holds for the whole process;
// each failed expectation is a distinct exit code.
int SaveUnderALimit(const std::string& slot) {
  DataStream first(slot);
  if (WriteSavedGame(first) != SaveResult::kWritten) return 10;
  const std::string good = ReadFileBytes(slot);
  // Far below any saved game: the first write of the next one passes it.
  const struct rlimit limit = {64, 64};
  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 11;
  DataStream second(slot);
  if (WriteSavedGame(second) != SaveResult::kTooLarge) return 12;
  host::SetScriptedMessageBoxAnswers({host::MessageBoxAnswer::kOk});
  PlatSetFileChooser(ChooseSlot);
  gChosen = slot;
  SaveGameWithDialog();
  const auto& asked = host::AskedMessageBoxes();
  if (asked.size() != 1 || asked[0].text != "The game was not saved: the file is larger than this system allows.") {
    return 13;
  }
  if (ReadFileBytes(slot) != good) return 14;
  if (::access((slot + ".tmp").c_str(), F_OK) == 0) return 15;
  return 0;
}

TEST_F(FileSizeLimitTest, ASaveBeyondTheLimitIsRefusedInItsOwnWordsAndTheGameGoesOn) {
  StartRunningGame();
  const std::string slot = PathOf("slot.qeb");
  EXPECT_EXIT(std::_Exit(SaveUnderALimit(slot)), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace kqtest
