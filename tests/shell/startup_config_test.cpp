/*
 * Checks how the start-up option text is searched and what reading the configuration leaves
 * behind. FindOption is tested alone with a table; the fixture then writes kq.cfg into a temporary
 * folder, calls ReadStartupConfig on that folder and looks at the result code, the data path, the
 * settings and the globals. One run fills many globals, so TearDown must come between two runs in
 * the same test.
 */
#include "core/app/startup_config.h"

#include <gtest/gtest.h>

#include <string>

#include "core/app/ambient_sounds.h"
#include "core/app/frame_clock.h"
#include "core/app/game_state.h"
#include "core/app/input_state.h"
#include "core/app/menus_custom_list.h"
#include "core/app/settings.h"
#include "tests/fixtures/data_stream_fixtures.h"
#include "platform/files/plat_files.h"
#include "platform/runtime/plat_runtime.h"
#include "presentation/dialogs/dialog_stack.h"
#include "presentation/dialogs/interface_layout.h"
#include "presentation/graphics/blitter.h"
#include "presentation/graphics/picture_pool.h"
#include "tests/fixtures/test_paths.h"

namespace {

struct OptionRow {
  const char* text;
  const char* letters;
  bool found;
  const char* value;  // the value after the call; "keep" when unchanged
};

// An option at the very end of the text with nothing after it is found but leaves the value alone,
// as in "-f -p", while one followed by further options gets an empty value, as "-a" does in "-a
// -bz". Callers therefore have to set their default before the call. Separators depend on what
// follows: "-p" after a tab is found in "-x\t-pEarly", but not once " -qLate" comes after it.
TEST(FindOption, Table) {
  const OptionRow rows[] = {
      {"-f -pData/Data001.dat", "p", true, "Data/Data001.dat"},
      {"-f -pData/Data001.dat", "f", true, ""},
      {"-f -pData/Data001.dat -w -ax -bz -jk", "j", true, "k"},
      {"-f -pData/Data001.dat -w -ax -bz -jk", "a", true, "x"},
      {"-f -pData/Data001.dat -w -ax -bz -jk", "w", true, ""},
      {"-a -bz", "a", true, ""},
      {"-a x -bz", "a", true, " x"},
      {"-pA\n-f", "p", true, "A\n-f"},
      {"-pA\n-f", "f", true, "keep"},
      {"-pA  \r\n-f", "p", true, "A"},
      {"-pA\t \n\r-f", "p", true, "A"},
      {"-pA\t-f", "p", true, "A"},
      {"-x\t-pEarly -qLate", "p", false, "keep"},
      {"-x\t-pEarly -qLate", "q", true, "Late"},
      {"-x\t-pEarly", "p", true, "Early"},
      {"-f -p", "p", true, "keep"},
      {"ab-p", "p", false, "keep"},
      {"-P x", "p", false, "keep"},
      {"-pax -pb", "pb", true, "keep"},
      {"-pax -pb", "pa", true, "x"},
      {"", "p", false, "keep"},
      {"-p", "", false, "keep"},
      {" -pLead", "p", true, "Lead"},
  };
  for (const OptionRow& row : rows) {
    // Set anew for each row, so that an untouched value can be told from one written as empty.
    std::string value = "keep";
    EXPECT_EQ(FindOption(value, row.text, row.letters), row.found) << row.text << " / " << row.letters;
    EXPECT_EQ(value, row.value) << row.text << " / " << row.letters;
  }
}

class ReadStartupConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(PlatInitRuntime(), kPlatErrNone);
    ASSERT_EQ(PlatInitFiles(), kPlatErrNone);
    archive = dir.Join("Data001.dat");
    // Four bytes are enough here: a run that names this file returns 0 and marks the data path as
    // an archive.
    ASSERT_TRUE(kqtest::WriteFileBytes(archive, "CHNK"));
  }
  // Tests also call this between runs, and the framework calls it once more at the end, so every
  // step has to bear a second call with nothing left to free.
  void TearDown() override {
    FreeFrameClock();
    ShutdownInput();
    FreeDialogPicturePool();
    SetButtonFramePicture(nullptr);
    DeletePicturePool(gGroundPicturePool);
    DeletePicturePool(gGamePicturePool);
    DeletePicturePool(gPermanentPicturePool);
    // The pointers are cleared because the next TearDown passes them to DeletePicturePool again.
    gGroundPicturePool = gGamePicturePool = gPermanentPicturePool = nullptr;
    FreeBlitTables();
    FreeCustomMenus();
    FreeInterfaceLayouts();
    ResetSettings();
    gGameState = 0;
    gDataPathIsArchive = 0;
  }
  int32_t Run(const std::string& options) {
    // EXPECT is used because an ASSERT macro returns without a value and cannot stand in a
    // function that returns int32_t.
    EXPECT_TRUE(kqtest::WriteFileBytes(dir.Join("kq.cfg"), options));
    return ReadStartupConfig(dir.path() + "/");
  }
  kqtest::TempDir dir;
  std::string archive;
};

TEST_F(ReadStartupConfigTest, WithoutConfigTheBuiltInArchiveIsLookedFor) {
  EXPECT_EQ(ReadStartupOptionText(dir.path() + "/"), kBuiltInStartupOptions);
  EXPECT_EQ(ReadStartupConfig(dir.path() + "/"), kStartupNoDataPath);
  // The path taken from the built-in options stays readable even though the run fails because
  // nothing is there.
  EXPECT_EQ(GetDataPath(), "Data/Data001.dat");
  EXPECT_EQ(gGameState & kGameRunning, 0u);
}

// The text followed by blanks to the given length.
std::string Padded(const std::string& text, size_t length) { return text + std::string(length - text.size(), ' '); }

TEST_F(ReadStartupConfigTest, DataPathRows) {
  struct Row {
    // A std::string, not a character pointer, because some rows hold a zero byte in the middle.
    // The row with "elsewhere" passes the length 13 for the same reason: the zero byte, the blank
    // and eleven more characters.
    std::string options;
    int32_t result;
    std::string path;
  };
  // A path that is no archive file comes back with forward slashes and one at its end, and a drive
  // turns into a first folder: "C:\Games\Data" becomes "/C/Games/Data/". It is stored in this form
  // even when nothing is found there.
  const Row rows[] = {
      {"-f -p" + archive + "\r\n", 0, archive},
      {"-f -p" + archive + " \t\n", 0, archive},
      {std::string("-f -p") + archive + std::string("\0 -pelsewhere", 13), 0, archive},
      {"-f -p", kStartupNoDataPath, ""},
      {"-p -f", kStartupNoDataPath, ""},
      {"-p \n", kStartupNoDataPath, ""},
      {"-f", kStartupNoDataPath, ""},
      {"-pmissing\\Folder", kStartupNoDataPath, "missing/Folder/"},
      {"-pC:\\Games\\Data", kStartupNoDataPath, "/C/Games/Data/"},
      // The text may fill the cap; one byte more and it is refused whole. A
      // zero byte ends it, whatever follows.
      {Padded("-f -p" + archive, kMaxStartupOptionBytes), 0, archive},
      {Padded("-f -p" + archive, kMaxStartupOptionBytes + 1), kStartupNoDataPath, ""},
      {"-f -p" + archive + std::string(1, '\0') + std::string(kMaxStartupOptionBytes * 2, 'x'), 0, archive},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Run(row.options), row.result) << row.options;
    EXPECT_EQ(GetDataPath(), row.path) << row.options;
    // Each row needs a fresh start, or the path and pools of the row before would still be in
    // place.
    TearDown();
  }
}

TEST_F(ReadStartupConfigTest, OptionsSetKeysModeAndTheRunningBit) {
  // What an earlier scenario left is replaced by the start-up defaults.
  SetScreenWidth(800);
  SetScreenHeight(600);
  SetColorDepth(16);
  SetScreenMode(kScreenModeFullscreen);
  SetAttackKey('q');
  auto menu = kqtest::MemoryStreamOf(std::string("\1H\0\0", 4));
  ReadCustomMenuList(*menu, kCustomMenuHelp);
  ASSERT_NE(GetCustomMenuList(kCustomMenuHelp), nullptr);
  // One layout (no picture name, no areas) and a sounding ambient slot.
  auto layouts = kqtest::MemoryStreamOf(std::string("\0\1\0\0\0\0\0", 7));
  ReadInterfaceLayouts(*layouts);
  ASSERT_NE(GetInterfaceLayout(0), nullptr);
  SetAmbientSound(1, nullptr, 50);
  // For "-a x" the value is " x", and its first character, the blank, becomes the key. The letter
  // x would prove nothing, as it is also the default attack key.
  ASSERT_EQ(Run("-f -p" + archive + " -w -a x -bQ -jk"), 0);
  EXPECT_EQ(GetInterfaceLayout(0), nullptr) << "the layout table starts empty";
  EXPECT_EQ(GetAmbientChance(1), 0) << "the ambient slots start silent";
  EXPECT_EQ(GetScreenWidth(), 640);
  EXPECT_EQ(GetScreenHeight(), 480);
  EXPECT_EQ(GetColorDepth(), 24);
  EXPECT_EQ(GetScreenMode(), kScreenModeWindowed);
  EXPECT_TRUE(GetScreenModeLocked());
  EXPECT_EQ(GetAttackKey(), ' ');
  EXPECT_EQ(GetBlockKey(), 'Q');
  EXPECT_EQ(GetJournalKey(), 'k');
  EXPECT_EQ(GetCustomMenuList(kCustomMenuHelp), nullptr) << "the custom menu slots start empty";
  EXPECT_EQ(gDataPathIsArchive, 1);
  EXPECT_TRUE(gStartupOptions.windowedLocked);
  EXPECT_EQ(gStartupOptions.attackKey, ' ') << "a blank after the letter is the key";
  EXPECT_EQ(gStartupOptions.blockKey, 'Q');
  EXPECT_EQ(gStartupOptions.journalKey, 'k');
  EXPECT_EQ(gMapAttackKey, ' ');
  EXPECT_EQ(gMapBlockKey, 'Q');
  EXPECT_NE(gGameState & kGameRunning, 0u);
  EXPECT_NE(gFrameClock, nullptr);
  EXPECT_NE(gKeysLive, nullptr);
  EXPECT_NE(gDialogPicturePool, nullptr);
  // Pictures loaded right after start-up go to the permanent pool until something else is made
  // current.
  EXPECT_EQ(gCurrentPicturePool, gPermanentPicturePool);
  TearDown();

  // "-a" and "-b" name no key and "-j" is absent, so all three keys fall back to x, z and j. The
  // data path is a folder this time, which clears the archive flag and adds the closing slash.
  ASSERT_EQ(Run("-p" + dir.path() + " -a -b"), 0);
  EXPECT_EQ(gDataPathIsArchive, 0);
  EXPECT_EQ(GetDataPath(), dir.path() + "/");
  EXPECT_FALSE(GetScreenModeLocked());
  EXPECT_EQ(GetAttackKey(), 'x');
  EXPECT_EQ(GetBlockKey(), 'z');
  EXPECT_EQ(GetJournalKey(), 'j');
  EXPECT_FALSE(gStartupOptions.windowedLocked);
  EXPECT_EQ(gStartupOptions.attackKey, 'x');
  EXPECT_EQ(gStartupOptions.blockKey, 'z');
  EXPECT_EQ(gStartupOptions.journalKey, 'j');
}

}  // namespace
