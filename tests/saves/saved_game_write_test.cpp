// Writing saved games: the round trip of a whole game, the commands and
// their hooks, and a save that fails at each system call, which keeps the
// previous file as it was.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "core/data/data_stream.h"
#include "core/data/text_utils.h"
#include "core/locations/location.h"
#include "core/records/character_class.h"
#include "core/records/item.h"
#include "core/records/race.h"
#include "core/records/record_lists.h"
#include "core/records/spell.h"
#include "core/rules/character.h"
#include "core/saves/player_picture.h"
#include "core/saves/saved_game.h"
#include "core/saves/saved_game_format.h"
#include "core/script/global_variables.h"
#include "host/host_message_box.h"
#include "platform/files/plat_file_internal.h"
#include "platform/files/plat_files.h"
#include "tests/saves/saves_test_support.h"
#include "world/explored_area.h"

namespace kqtest {
namespace {

// A game that uses every part of the image.
void FillGame() {
  Character& p = *gPlayer;
  p.SetName("Runner");
  p.level = 40000;  // held in 32 bits, stored in 16
  p.baseStrength = 32767;
  p.baseLuck = -32768;
  p.baseMaxStamina = 50;
  p.experience = 2000000000;
  p.gold = -7;
  p.rollKey = 499;
  p.entryList = {"met the king", "found the key"};
  p.SetClass(FindClassByName("Knight"));
  p.SetRace(FindRaceByName("Elf"));
  Item* sword = p.AddItemCopy(FindItemByName("Sword"));
  p.AddItemCopy(FindItemByName("Sword"))->charges = -1;
  Item* potion = p.AddItemCopy(FindItemByName("Potion"));
  potion->charges = 3;
  p.worn[1] = sword;
  p.AddKnownSpell(FindSpellByName("Fire"));
  auto effect = std::make_unique<SpellEffect>(FindSpellByName("Frost"));
  effect->turnsLeft = 6;
  p.AdoptSpellEffect(std::move(effect));
  p.RecomputeValues();
  FindGlobalVariable("Quest")->value = "saved";
  GetExploredArea("Cave", 16, 4)->MarkItemTaken(12);
  gExploredAreas["Cave"]->Reveal(2, 2, 16, 4);
  SetCurrentLocation(FindLocationByName("Town"));
}

class SavedGameWriteTest : public SavesTest {
 protected:
  SaveResult Save(const std::string& name) {
    DataStream stream(PathOf(name));
    return WriteSavedGame(stream);
  }
  LoadResult Load(const std::string& name) {
    DataStream stream(PathOf(name));
    return OpenSavedGame(stream);
  }
};

TEST_F(SavedGameWriteTest, AWholeGameComesBackFieldByField) {
  StartRunningGame();
  FillGame();
  ASSERT_EQ(Save("slot.qeb"), SaveResult::kWritten);
  const std::string file = ReadFileBytes(PathOf("slot.qeb"));
  ASSERT_GE(file.size(), 10u);
  EXPECT_EQ(file.substr(0, 2), std::string("\0\x0D", 2));
  // The stored image length is the whole grown block: 512 plus steps of 1024.
  const uint32_t imageLength = (uint8_t(file[2]) << 24) | (uint8_t(file[3]) << 16) | (uint8_t(file[4]) << 8) |
                               uint8_t(file[5]);
  EXPECT_EQ((imageLength - 512) % 1024, 0u);
  // Saving changes nothing but the path; the stack is as it was.
  EXPECT_EQ(gLocationStack.size(), 1u);

  const Character* saved = gPlayer;
  gPlayer->gold = 1;
  FindGlobalVariable("Quest")->value = "later";
  ASSERT_EQ(Load("slot.qeb"), LoadResult::kLoaded);
  ASSERT_NE(gPlayer, saved);
  const Character& p = *gPlayer;
  EXPECT_EQ(p.GetName(), "Runner");
  EXPECT_EQ(p.level, static_cast<int16_t>(40000));
  EXPECT_EQ(p.baseStrength, 32767);
  EXPECT_EQ(p.baseLuck, -32768);
  EXPECT_EQ(p.experience, 2000000000);
  EXPECT_EQ(p.gold, -7);
  EXPECT_EQ(p.rollKey, 499);
  EXPECT_EQ(p.entryList, (std::vector<std::string>{"met the king", "found the key"}));
  EXPECT_EQ(p.GetClass()->GetName(), "Knight");
  EXPECT_EQ(p.GetRace()->GetName(), "Elf");
  ASSERT_EQ(p.GetInventory().size(), 3u);
  EXPECT_EQ(p.GetInventory()[1]->charges, -1);
  EXPECT_EQ(p.GetInventory()[2]->charges, 3);
  EXPECT_EQ(p.GetWorn(1), p.GetInventory()[0].get());
  ASSERT_EQ(p.knownSpells.size(), 1u);
  ASSERT_EQ(p.GetSpellEffects().size(), 1u);
  EXPECT_EQ(p.GetSpellEffects()[0]->turnsLeft, 6);
  EXPECT_EQ(gPlayerPictureName, "rogue");
  EXPECT_EQ(FindGlobalVariable("Quest")->value, "saved");
  // The saved place was on top: the load went back to it and took it off.
  EXPECT_EQ(GetCurrentLocation()->GetName(), "Town");
  ASSERT_EQ(gLocationStack.size(), 1u);
  EXPECT_EQ(gLocationStack[0].placeName, "Keep");
  ASSERT_EQ(gExploredAreas.count("Cave"), 1u);
  EXPECT_TRUE(gExploredAreas["Cave"]->IsItemTaken(12));
  EXPECT_EQ(gExploredAreas.count("Old map"), 1u);
}

// A journal past 32767 bytes overflows its chunk's 16-bit size: the field
// keeps the low 16 bits, as the format has it, and the reader goes by the
// content. 163 entries of 200 bytes are the first to overflow, 325 wrap to a
// small positive size, 700 wrap twice.
TEST_F(SavedGameWriteTest, LongJournalsComeBackWhole) {
  for (const size_t count : {size_t{162}, size_t{163}, size_t{325}, size_t{700}}) {
    SCOPED_TRACE(count);
    StartRunningGame();
    std::vector<std::string> journal;
    for (size_t i = 0; i < count; ++i) {
      std::string entry = "entry " + std::to_string(i) + " ";
      entry.resize(200, static_cast<char>('a' + i % 26));
      journal.push_back(std::move(entry));
    }
    gPlayer->entryList = journal;
    ASSERT_EQ(Save("long.qeb"), SaveResult::kWritten);

    const std::string image = ImageOfVersion13(ReadFileBytes(PathOf("long.qeb")));
    ASSERT_FALSE(image.empty());
    // identity, party count, name, picture, then the key k.
    size_t at = 1 + uint8_t(image[0]) + 2;
    at += 1 + uint8_t(image[at]);
    at += 1 + uint8_t(image[at]);
    const int32_t k = static_cast<int16_t>((uint8_t(image[at]) << 8) | uint8_t(image[at + 1]));
    const size_t tag = image.find("JOUR");
    ASSERT_NE(tag, std::string::npos);
    const auto stored = static_cast<uint16_t>((uint8_t(image[tag + 4]) << 8) | uint8_t(image[tag + 5]));
    const uint32_t body = 2 + static_cast<uint32_t>(count) * (2 + 200);
    EXPECT_EQ(static_cast<uint16_t>(Unmix16(stored, kMixImageChunkSize, SaveMixingKey(k, kTestScenarioId))),
              static_cast<uint16_t>(body));

    gPlayer->entryList.clear();
    ASSERT_EQ(Load("long.qeb"), LoadResult::kLoaded);
    EXPECT_EQ(gPlayer->entryList, journal);
    // Everything after the journal was read where it lies.
    EXPECT_EQ(GetCurrentLocation()->GetName(), "Keep");
  }
}

TEST_F(SavedGameWriteTest, TheSameGameAndSeedGiveTheSameBytes) {
  StartRunningGame();
  FillGame();
  FindGlobalVariable("Log")->value.clear();
  SeedRandom(11);
  ASSERT_EQ(Save("a.qeb"), SaveResult::kWritten);
  // The exit hook logged into a saved variable: put it back first.
  FindGlobalVariable("Log")->value.clear();
  SeedRandom(11);
  ASSERT_EQ(Save("b.qeb"), SaveResult::kWritten);
  EXPECT_EQ(ReadFileBytes(PathOf("a.qeb")), ReadFileBytes(PathOf("b.qeb")));
}

// The fault each row puts behind the file layer's system calls.
struct Fault {
  int (*open)(const char*, int, mode_t) = nullptr;
  ssize_t (*pwrite)(int, const void*, size_t, off_t) = nullptr;
  int (*fsync)(int) = nullptr;
  int (*rename)(const char*, const char*) = nullptr;
};

int gWrites = 0;

int FailTempOpen(const char* path, int flags, mode_t mode) {
  if (std::string_view(path).ends_with(".tmp")) {
    errno = EACCES;
    return -1;
  }
  return ::open(path, flags, mode);
}

ssize_t DiskFull(int, const void*, size_t, off_t) {
  errno = ENOSPC;
  return -1;
}

// Half of the first write goes out, then the disk is full.
ssize_t ShortThenFull(int fd, const void* buffer, size_t count, off_t offset) {
  if (gWrites++ == 0) return ::pwrite(fd, buffer, count / 2, offset);
  errno = ENOSPC;
  return -1;
}

ssize_t ShortWrites(int fd, const void* buffer, size_t count, off_t offset) {
  return ::pwrite(fd, buffer, count > 7 ? 7 : count, offset);
}

int FailFsync(int) {
  errno = EIO;
  return -1;
}

// Only the flush of a folder fails, which comes after the rename.
int FailFolderFsync(int fd) {
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    errno = EIO;
    return -1;
  }
  return ::fsync(fd);
}

int FailRename(const char*, const char*) {
  errno = EIO;
  return -1;
}

TEST_F(SavedGameWriteTest, AFailedSaveKeepsTheOldFileAndRunsNoExitHook) {
  struct Row {
    const char* what;
    Fault fault;
    SaveResult result;
  };
  const Row rows[] = {
      {"the temporary file cannot be opened", {FailTempOpen, nullptr, nullptr, nullptr}, SaveResult::kFolderDenied},
      {"the disk is full", {nullptr, DiskFull, nullptr, nullptr}, SaveResult::kDiskFull},
      {"a short write, then a full disk", {nullptr, ShortThenFull, nullptr, nullptr}, SaveResult::kDiskFull},
      {"fsync reports EIO", {nullptr, nullptr, FailFsync, nullptr}, SaveResult::kNotWritten},
      {"the rename fails", {nullptr, nullptr, nullptr, FailRename}, SaveResult::kNotWritten},
      {"every write is short", {nullptr, ShortWrites, nullptr, nullptr}, SaveResult::kWritten},
      // The file already holds the new game: reporting nothing written would be false.
      {"the folder's flush fails after the rename", {nullptr, nullptr, FailFolderFsync, nullptr}, SaveResult::kWritten},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    StartRunningGame();
    ASSERT_EQ(Save("slot.qeb"), SaveResult::kWritten);
    const std::string good = ReadFileBytes(PathOf("slot.qeb"));
    WriteFile("slot.qeb.tmp", "stale");
    gPlayer->gold = 99;
    FindGlobalVariable("Log")->value.clear();
    gWrites = 0;
    if (row.fault.open) gPlatFileSys.open = row.fault.open;
    if (row.fault.pwrite) gPlatFileSys.pwrite = row.fault.pwrite;
    if (row.fault.fsync) gPlatFileSys.fsync = row.fault.fsync;
    if (row.fault.rename) gPlatFileSys.rename = row.fault.rename;
    EXPECT_EQ(Save("slot.qeb"), row.result);
    PlatResetFileSysCalls();
    EXPECT_FALSE(std::filesystem::exists(PathOf("slot.qeb.tmp")));
    if (row.result != SaveResult::kWritten) {
      EXPECT_EQ(ReadFileBytes(PathOf("slot.qeb")), good);
      EXPECT_EQ(HookLog(), "");
      ASSERT_EQ(Load("slot.qeb"), LoadResult::kLoaded);
      EXPECT_EQ(gPlayer->gold, 5);
    } else {
      EXPECT_EQ(HookLog(), "SaveGameExit;");
      ASSERT_EQ(Load("slot.qeb"), LoadResult::kLoaded);
      EXPECT_EQ(gPlayer->gold, 99);
    }
  }
}

int ReadOnlyFolderOpen(const char* path, int flags, mode_t mode) {
  if ((flags & O_CREAT) != 0) {
    errno = EROFS;
    return -1;
  }
  return ::open(path, flags, mode);
}

std::string gChosenPath;  // empty: the chooser is cancelled
std::vector<std::string> gProposals;

PlatError ScriptedChooser(const PlatChooserRequest* request, char* path, size_t size) {
  if (request->mode == PlatChooserMode::kSave) gProposals.emplace_back(request->defaultName);
  if (gChosenPath.empty()) return kPlatErrCancelled;
  std::strncpy(path, gChosenPath.c_str(), size - 1);
  return kPlatErrNone;
}

// The save command tells the player when the game was not saved, and why;
// the previous file stays and "SaveGameExit" does not run.
TEST_F(SavedGameWriteTest, AFailedSaveCommandSaysSo) {
  struct Row {
    const char* what;
    Fault fault;
    const char* message;  // null: the save worked and nothing is said
  };
  const Row rows[] = {
      {"the disk is full", {nullptr, DiskFull, nullptr, nullptr}, "The game was not saved: the disk is full."},
      {"a short write, then a full disk", {nullptr, ShortThenFull, nullptr, nullptr},
       "The game was not saved: the disk is full."},
      {"a read-only folder", {ReadOnlyFolderOpen, nullptr, nullptr, nullptr},
       "The game was not saved: the folder cannot be written."},
      {"a folder without write permission", {FailTempOpen, nullptr, nullptr, nullptr},
       "The game was not saved: the folder cannot be written."},
      {"fsync reports EIO", {nullptr, nullptr, FailFsync, nullptr}, "The game was not saved: the file could not be written."},
      {"nothing fails", {}, nullptr},
  };
  PlatSetFileChooser(ScriptedChooser);
  gChosenPath = PathOf("slot.qeb");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    StartRunningGame();
    ASSERT_EQ(Save("slot.qeb"), SaveResult::kWritten);
    const std::string good = ReadFileBytes(PathOf("slot.qeb"));
    gPlayer->gold = 99;
    FindGlobalVariable("Log")->value.clear();
    gWrites = 0;
    host::SetScriptedMessageBoxAnswers({host::MessageBoxAnswer::kOk});
    if (row.fault.open) gPlatFileSys.open = row.fault.open;
    if (row.fault.pwrite) gPlatFileSys.pwrite = row.fault.pwrite;
    if (row.fault.fsync) gPlatFileSys.fsync = row.fault.fsync;
    SaveGameWithDialog();
    PlatResetFileSysCalls();
    const auto& asked = host::AskedMessageBoxes();
    if (row.message != nullptr) {
      ASSERT_EQ(asked.size(), 1u);
      EXPECT_EQ(asked[0].text, row.message);
      EXPECT_EQ(asked[0].title, "Test Quest");
      EXPECT_EQ(HookLog(), "SaveGameEnter;");
      EXPECT_EQ(ReadFileBytes(PathOf("slot.qeb")), good);
    } else {
      EXPECT_TRUE(asked.empty());
      EXPECT_EQ(HookLog(), "SaveGameEnter;SaveGameExit;");
      EXPECT_NE(ReadFileBytes(PathOf("slot.qeb")), good);
    }
    host::ClearScriptedMessageBoxAnswers();
  }
}

TEST_F(SavedGameWriteTest, TheCommandsRunTheirHooksAroundTheChooser) {
  PlatSetFileChooser(ScriptedChooser);
  gProposals.clear();
  gChosenPath.clear();
  // No game: saving does nothing at all; opening still runs its hook.
  SaveGameWithDialog();
  EXPECT_EQ(HookLog(), "");
  EXPECT_TRUE(gProposals.empty());
  OpenGameWithDialog();
  EXPECT_EQ(HookLog(), "OpenGameEnter;");

  StartRunningGame();
  gLastSavedGamePath.clear();
  FindGlobalVariable("Log")->value.clear();
  SaveGameWithDialog();  // cancelled
  EXPECT_EQ(HookLog(), "SaveGameEnter;");
  gChosenPath = PathOf("mine");
  SaveGameWithDialog();
  EXPECT_EQ(HookLog(), "SaveGameEnter;SaveGameEnter;SaveGameExit;");
  EXPECT_TRUE(std::filesystem::exists(PathOf("mine.qeb")));
  SaveGameWithDialog();
  ASSERT_EQ(gProposals.size(), 3u);
  EXPECT_EQ(gProposals[0], "Runner game.qeb");
  EXPECT_EQ(gProposals[1], "Runner game.qeb");
  EXPECT_TRUE(gProposals[2].ends_with("/mine.qeb")) << gProposals[2];

  FindGlobalVariable("Log")->value.clear();
  gChosenPath = PathOf("mine.qeb");
  gPlayer->gold = 1234;
  OpenGameWithDialog();
  EXPECT_EQ(gPlayer->gold, 5);
  // The saved log replaced the one "OpenGameEnter" wrote to; then the exit hook.
  EXPECT_EQ(HookLog(), "SaveGameEnter;SaveGameEnter;OpenGameExit;");
}

}  // namespace
}  // namespace kqtest
