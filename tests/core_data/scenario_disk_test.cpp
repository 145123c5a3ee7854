#include "core/data/scenario_disk.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "core/data/data_files.h"
#include "core/data/scenario_paths.h"
#include "platform/files/plat_files.h"
#include "presentation/graphics/pixel_buffer.h"
#include "tests/fixtures/data_stream_fixtures.h"
#include "tests/fixtures/fifo_guard.h"
#include "tests/fixtures/scenario_builder.h"
#include "tests/fixtures/test_paths.h"

namespace {

bool gPluginsOn = false;
bool PluginsOn() { return gPluginsOn; }

std::string ReadAll(DataStream& s) {
  std::string out(s.GetLength() - s.GetPosition(), '\0');
  s.ReadBytes(std::span(reinterpret_cast<uint8_t*>(out.data()), out.size()));
  return out;
}

std::string Contents(std::string_view path) {
  DataStream* s = OpenDataFile(path);
  if (s == nullptr) return "<none>";
  std::string out = ReadAll(*s);
  CloseDataFile(s);
  return out;
}

// A folder-tree scenario in a temporary folder, named by its absolute path.
class LooseScenarioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(PlatInitFiles(), 0);
    RemoveScenarioArchive();
    gPluginsOn = false;
    SetPluginsEnabledQuery(&PluginsOn);
    root_ = dir_.Join("Data");
    ASSERT_TRUE(kqtest::WriteLooseTree(root_, {{"Items", {{"Sword", "disk sword"}, {"Shield", "disk shield"}}},
                                               {"Items/Magic", {{"Wand", "disk wand"}}},
                                               {"Maps", {{"town.zma", "TOWN"}}}}));
    SetScenarioData(root_, false);
  }
  void TearDown() override {
    EXPECT_EQ(CountOpenDataFiles(), 0);
    RemoveScenarioArchive();
    SetScenarioFolders("", true);
  }
  kqtest::TempDir dir_;
  std::string root_;
};

TEST_F(LooseScenarioTest, FilesComeFromTheDisk) {
  EXPECT_EQ(GetCurrentArchive(), nullptr);
  EXPECT_FALSE(ScenarioIsArchive());
  EXPECT_EQ(gScenarioDataFolder, root_ + "/");
  EXPECT_EQ(Contents(GetMapPath("town")), "TOWN");
  EXPECT_EQ(Contents(GetItemsFolder() + "Sword"), "disk sword");
  EXPECT_EQ(Contents(GetItemsFolder() + "SWORD"), "disk sword");  // names on disk ignore case
  EXPECT_TRUE(DataFileExists(GetMapPath("town")));
  EXPECT_FALSE(DataFileExists(GetMapPath("village")));
  EXPECT_EQ(Contents(GetMapPath("village")), "<none>");

  DataStream* s = OpenDataFile(GetMapPath("town"));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->GetOpenMode(), kStreamModeRead | kStreamModeReadWhole);
  CloseDataFile(s);
}

TEST_F(LooseScenarioTest, PicturesComeFromTheDisk) {
  ASSERT_TRUE(kqtest::WriteFileBytes(root_ + "/Pictures/door.bmp", kqtest::BuildBitmapPicture(3, 2, 1, 2, 3)));
  std::unique_ptr<PixelBuffer> door(LoadDataPicture(GetPicturePath("door")));
  ASSERT_NE(door, nullptr);
  EXPECT_EQ(door->width, 3);
  EXPECT_EQ(LoadDataPicture(GetPicturePath("window")), nullptr);
  // While a plugin's archive is current, the scenario's disk is not searched.
  DataArchive* plugin = MountPluginArchive(std::make_unique<DataArchive>(kqtest::MemoryStreamOf(
      kqtest::BuildArchive({{"pictures", {{"x.bmp", kqtest::BuildBitmapPicture(1, 1, 0, 0, 0)}}}}).bytes)));
  SetCurrentArchive(plugin);
  EXPECT_EQ(LoadDataPicture(GetPicturePath("door")), nullptr);
  std::unique_ptr<PixelBuffer> x(LoadDataPicture(GetPicturePath("x")));
  EXPECT_NE(x, nullptr);
  // The picture pool asks by lower-cased names; the data folder is still taken off.
  std::string lower = GetPicturePath("x");
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::unique_ptr<PixelBuffer> pooled(LoadDataPicture(lower));
  EXPECT_NE(pooled, nullptr);
  SetCurrentArchive(nullptr);

  // With plugins on, a plugin's picture of the same name comes before the
  // scenario's file on disk; with them off, the disk's.
  MountPluginArchive(std::make_unique<DataArchive>(kqtest::MemoryStreamOf(
      kqtest::BuildArchive({{"pictures", {{"door.gif", kqtest::BuildBitmapPicture(7, 1, 0, 0, 0)}}}}).bytes)));
  for (const bool on : {true, false}) {
    gPluginsOn = on;
    std::unique_ptr<PixelBuffer> picture(LoadDataPicture(GetPicturePath("door")));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->width, on ? 7 : 3) << on;
  }
}

TEST_F(LooseScenarioTest, FolderWalkVisitsSubfoldersAndCanStop) {
  std::vector<std::string> read;
  int items = 0;
  ForEachDataFile(GetItemsFolder(), [&](DataStream& s) { read.push_back(ReadAll(s)); }, [&] {
    ++items;
    return 0;
  });
  std::sort(read.begin(), read.end());
  EXPECT_EQ(read, (std::vector<std::string>{"disk shield", "disk sword", "disk wand"}));
  EXPECT_EQ(items, 5);  // the folder itself, its subfolder and the three files

  read.clear();
  ForEachDataFile(GetItemsFolder(), [&](DataStream& s) { read.push_back(ReadAll(s)); }, [] { return 1; });
  EXPECT_TRUE(read.empty());  // stopped at the first item, the folder itself
}

TEST_F(LooseScenarioTest, FolderQueries) {
  const std::string items = GetItemsFolder();
  EXPECT_TRUE(IsFolder(items));
  EXPECT_FALSE(IsFolder(items + "Sword"));
  EXPECT_FALSE(IsFolder(items + "Nothing"));
  EXPECT_EQ(CountFolderItems(items), 3);
  EXPECT_EQ(CountFolderItems(items + "Sword"), 0);
  EXPECT_TRUE(DiskFileExists(root_ + "/Items"));

  std::string out;
  // Sorted ignoring case: Magic, Shield, Sword.
  EXPECT_EQ(GetNthFileName(out, items, 1), 0);
  EXPECT_EQ(out, "Magic");
  EXPECT_EQ(GetNthFilePath(out, items, 1), 0);
  EXPECT_EQ(out, "");  // a folder is no file
  EXPECT_EQ(GetNthFilePath(out, items, 3), 0);
  EXPECT_EQ(out, items + "Sword");
  EXPECT_NE(GetNthFileName(out, items, 4), 0);
  EXPECT_EQ(out, "");
  EXPECT_NE(GetNthFileName(out, items, 0), 0);
  EXPECT_NE(GetNthFilePath(out, items + "Missing/", 1), 0);
  EXPECT_EQ(GetNthFilePath(out, items + "Sword", 1), 0);  // no folder: empty, no error
  EXPECT_EQ(out, "");
}

TEST_F(LooseScenarioTest, PluginArchivesOverALooseScenario) {
  auto archive = std::make_unique<DataArchive>(kqtest::MemoryStreamOf(
      kqtest::BuildArchive({{"items", {{"sword", "plugin sword"}, {"axe", "plugin axe"}}}}).bytes));
  DataArchive* plugin = MountPluginArchive(std::move(archive));

  // While the plugin's data is read, only its archive is searched.
  SetCurrentArchive(plugin);
  EXPECT_EQ(Contents(GetItemsFolder() + "Sword"), "plugin sword");
  EXPECT_EQ(Contents(GetItemsFolder() + "Shield"), "<none>");
  EXPECT_FALSE(DataFileExists(GetMapPath("town")));
  SetCurrentArchive(nullptr);

  gPluginsOn = true;
  EXPECT_EQ(Contents(GetItemsFolder() + "Sword"), "plugin sword");
  EXPECT_EQ(Contents(GetItemsFolder() + "Axe"), "plugin axe");
  EXPECT_EQ(Contents(GetItemsFolder() + "Shield"), "disk shield");
  EXPECT_TRUE(DataFileExists(GetItemsFolder() + "Axe"));
  // A folder walk visits the scenario's disk folder only.
  std::vector<std::string> read;
  ForEachDataFile(GetItemsFolder(), [&](DataStream& s) { read.push_back(ReadAll(s)); });
  std::sort(read.begin(), read.end());
  EXPECT_EQ(read, (std::vector<std::string>{"disk shield", "disk sword", "disk wand"}));
  gPluginsOn = false;
  EXPECT_FALSE(DataFileExists(GetItemsFolder() + "Axe"));
  EXPECT_EQ(Contents(GetItemsFolder() + "Sword"), "disk sword");
  EXPECT_EQ(Contents(GetItemsFolder() + "Axe"), "<none>");
}

// A file's size alone may not claim the memory: a loose file above the cap
// is passed over by the walk and refused by a look-up, unread; one at the cap
// is read. (The rest of each is a hole that takes no disk.)
TEST_F(LooseScenarioTest, FilesAboveTheCapAreSkippedUnread) {
  const std::pair<const char*, uint64_t> files[] = {{"Edge", kMaxDataFileBytes},
                                                    {"Huge", uint64_t{kMaxDataFileBytes} + 1}};
  for (const auto& [name, size] : files) {
    const std::string path = root_ + "/Items/" + name;
    ASSERT_TRUE(kqtest::WriteFileBytes(path, "x"));
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(size)), 0);
  }
  std::vector<std::string> walked;
  ForEachDataFile(GetItemsFolder(), [&](DataStream& s) {
    walked.push_back(s.GetLastPathPart() + ":" + std::to_string(s.GetLength()));
  });
  std::sort(walked.begin(), walked.end());
  EXPECT_EQ(walked, (std::vector<std::string>{"Edge:" + std::to_string(kMaxDataFileBytes), "Shield:11", "Sword:10",
                                              "Wand:9"}));
  DataStream* edge = OpenDataFile(GetItemsFolder() + "Edge");
  ASSERT_NE(edge, nullptr);
  EXPECT_EQ(edge->GetLength(), kMaxDataFileBytes);
  CloseDataFile(edge);
  EXPECT_EQ(OpenDataFile(GetItemsFolder() + "Huge"), nullptr);
}

TEST_F(LooseScenarioTest, WalkNamesEachFileByItsFolderAndNameAlone) {
  std::vector<std::string> names;
  ForEachDataFile(GetItemsFolder(), [&](DataStream& s) { names.push_back(s.GetPath() + "|" + s.GetLastPathPart()); });
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Shield|Shield", "Sword|Sword", "Wand|Wand"}));
}

TEST_F(LooseScenarioTest, NoPathLeavesTheScenarioFolder) {
  ASSERT_TRUE(kqtest::WriteFileBytes(dir_.Join("outside.txt"), "outside"));
  ASSERT_TRUE(kqtest::WriteFileBytes(dir_.Join("Outside/x.png"), kqtest::BuildBitmapPicture(1, 1, 0, 0, 0)));
  // A folder whose name decodes to ".." leads nowhere: the file beside the
  // scenario of the same name is never read through it.
  ASSERT_TRUE(kqtest::WriteFileBytes(root_ + "/Items/%2E%2E/%2E%2E/outside.txt", "inside"));
  const std::string leaving[] = {
      root_ + "/../outside.txt",
      root_ + "/Items/../../outside.txt",
      root_ + "/Items/%2E%2E/%2E%2E/outside.txt",
      root_ + "\\..\\outside.txt",
      dir_.Join("outside.txt"),
      root_ + "/Items/../Items/Sword",  // inside, but not going only down
  };
  for (const std::string& path : leaving) {
    EXPECT_EQ(Contents(path), "<none>") << path;
    EXPECT_FALSE(DataFileExists(path)) << path;
  }
  for (const std::string& folder : {root_ + "/../", root_ + "/../Outside/", dir_.Join("Outside/")}) {
    int read = 0;
    ForEachDataFile(folder, [&](DataStream&) { ++read; });
    EXPECT_EQ(read, 0) << folder;
    EXPECT_EQ(LoadDataPicture(folder + "x.png"), nullptr) << folder;
  }
  std::vector<std::string> read;
  ForEachDataFile(gScenarioDataFolder, [&](DataStream& s) { read.push_back(ReadAll(s)); });
  std::sort(read.begin(), read.end());
  EXPECT_EQ(read, (std::vector<std::string>{"TOWN", "disk shield", "disk sword", "disk wand"}));
  EXPECT_EQ(Contents(root_ + "/Items/Sword"), "disk sword");
  // The picture pool asks by lower-cased names: the data folder is found all the same.
  std::string lower = root_ + "/Items/Sword";
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(Contents(lower), "disk sword");
  EXPECT_TRUE(DataFileExists(lower));
}

TEST_F(LooseScenarioTest, AFifoAmongTheFilesIsSkippedWithoutBlocking) {
  const std::string pipe = root_ + "/Items/Pipe";
  ASSERT_TRUE(kqtest::MakeFifo(pipe));
  ASSERT_TRUE(kqtest::MakeFifo(root_ + "/Pictures.png"));
  std::vector<std::string> read;
  EXPECT_TRUE(kqtest::FinishesWithoutHanging(pipe, [&] {
    EXPECT_EQ(Contents(GetItemsFolder() + "Pipe"), "<none>");
    ForEachDataFile(GetItemsFolder(), [&](DataStream& s) { read.push_back(ReadAll(s)); });
  }));
  EXPECT_EQ(read.size(), 3u);
  EXPECT_TRUE(kqtest::FinishesWithoutHanging(root_ + "/Pictures.png", [&] {
    EXPECT_EQ(LoadDataPicture(root_ + "/Pictures.png"), nullptr);
  }));
}

// A CHNK archive file on disk is a file to these queries; the archives nested
// in it are folders.
TEST(DiskQueries, NestedArchivesAreFolders) {
  ASSERT_EQ(PlatInitFiles(), 0);
  kqtest::TempDir dir;
  PlatDirRef folder = 0;
  ASSERT_EQ(PlatOpenDirRef(kPlatDirProgram, dir.path().c_str(), &folder), 0);
  PlatFileInfo info{};
  std::strcpy(info.name, "pack.dat");
  info.readable = info.writable = info.archive = info.folder = 1;
  info.size = 4;
  ASSERT_EQ(PlatCreateFile(folder, &info), 0);
  PlatCloseDirRef(folder);
  ASSERT_EQ(PlatOpenDirRef(kPlatDirProgram, dir.Join("pack.dat").c_str(), &folder), 0);
  std::strcpy(info.name, "sub");
  ASSERT_EQ(PlatCreateFile(folder, &info), 0);
  PlatCloseDirRef(folder);
  ASSERT_EQ(PlatOpenDirRef(kPlatDirProgram, dir.Join("pack.dat/sub").c_str(), &folder), 0);
  for (const char* name : {"a", "b"}) {
    PlatFileInfo file{};
    std::strcpy(file.name, name);
    file.readable = file.writable = 1;
    ASSERT_EQ(PlatCreateFile(folder, &file), 0);
  }
  PlatCloseDirRef(folder);
  EXPECT_FALSE(IsFolder(dir.Join("pack.dat")));
  EXPECT_EQ(CountFolderItems(dir.Join("pack.dat")), 0);
  EXPECT_TRUE(IsFolder(dir.Join("pack.dat/sub")));
  EXPECT_EQ(CountFolderItems(dir.Join("pack.dat/sub")), 2);
  EXPECT_FALSE(IsFolder(dir.Join("pack.dat/sub/a")));
}

TEST(ArchiveScenarioFile, AFifoAsTheArchiveGivesAnEmptyDirectory) {
  ASSERT_EQ(PlatInitFiles(), 0);
  kqtest::TempDir dir;
  const std::string path = dir.Join("Data001.dat");
  ASSERT_TRUE(kqtest::MakeFifo(path));
  EXPECT_TRUE(kqtest::FinishesWithoutHanging(path, [&] { SetScenarioData(path, true); }));
  ASSERT_NE(GetCurrentArchive(), nullptr);
  EXPECT_EQ(GetCurrentArchive()->FindFolder(""), nullptr);
  EXPECT_EQ(OpenDataFile("config"), nullptr);
  RemoveScenarioArchive();
  SetScenarioFolders("", true);
}

TEST(ArchiveScenarioFile, MountsFromDiskAndServesLargeMembers) {
  ASSERT_EQ(PlatInitFiles(), 0);
  kqtest::TempDir dir;
  const std::string path = dir.Join("Data/Data001.dat");
  std::string large(kLargeMemberSize + 3, 'L');
  large.back() = 'Z';
  ASSERT_TRUE(kqtest::WriteArchive(path, {{"", {{"config", "CFG"}}}, {"maps", {{"big.zma", large}}}}));
  SetScenarioData(path, true);
  ASSERT_NE(GetCurrentArchive(), nullptr);
  EXPECT_EQ(gScenarioDataFolder, "");
  EXPECT_EQ(gScenarioBaseFolder, dir.Join("Data/"));
  EXPECT_EQ(Contents(GetConfigPath()), "CFG");
  DataStream* s = OpenDataFile(GetMapPath("BIG"));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->GetLength(), large.size());
  s->SetPosition(static_cast<uint32_t>(large.size() - 1));
  EXPECT_EQ(s->ReadByte(), 'Z');
  EXPECT_EQ(s->ReadByte(), 0);
  EXPECT_EQ(s->GetError(), kPlatErrEndOfFile);
  CloseDataFile(s);
  // The scenario is an archive: the disk is never searched.
  EXPECT_FALSE(DataFileExists(path));
  RemoveScenarioArchive();
  SetScenarioFolders("", true);
}

std::unique_ptr<DataArchive> ArchiveOf(const std::vector<kqtest::FolderSpec>& folders) {
  return std::make_unique<DataArchive>(kqtest::MemoryStreamOf(kqtest::BuildArchive(folders).bytes));
}

struct Listed {
  int32_t count = 0;
  std::vector<std::string> paths;  // GetNthFilePath of 1 to count
  bool operator==(const Listed&) const = default;
};

Listed ListFolder(const std::string& folder) {
  Listed listed;
  listed.count = CountFolderItems(folder);
  std::string out;
  for (int32_t n = 1; n <= listed.count; ++n) {
    EXPECT_EQ(GetNthFilePath(out, folder, n), 0) << n;
    listed.paths.push_back(out);
  }
  return listed;
}

// The folders of an archive (the portraits a new player browses) are folders
// to the folder queries, listed in the archive's order, the plugins' first.
TEST(ArchiveFolders, AreListedLikeFoldersOnDisk) {
  ASSERT_EQ(PlatInitFiles(), 0);
  gPluginsOn = false;
  SetPluginsEnabledQuery(&PluginsOn);
  SetScenarioFolders("", true);
  const std::string bmp = kqtest::BuildBitmapPicture(2, 3, 9, 9, 9);
  SetScenarioArchive(ArchiveOf({{"", {{"config", "C"}}},
                                {"players/portraits", {{"b.bmp", bmp}, {"a.bmp", bmp}}},
                                {"players/portraits/old", {{"z.bmp", bmp}}}}));
  const std::string folder = GetPortraitsFolder();
  EXPECT_TRUE(DataFileExists(folder));
  EXPECT_TRUE(IsFolder(folder));
  EXPECT_TRUE(IsFolder("Players/Portraits"));  // the slash is optional
  EXPECT_EQ(ListFolder(folder), (Listed{2, {folder + "a.bmp", folder + "b.bmp"}}));
  std::string out;
  EXPECT_EQ(GetNthFileName(out, folder, 2), 0);
  EXPECT_EQ(out, "b.bmp");
  // A listed path names the member: the portrait loads from the archive.
  std::unique_ptr<PixelBuffer> portrait(LoadDataPicture(folder + "a.bmp"));
  ASSERT_NE(portrait, nullptr);
  EXPECT_EQ(portrait->height, 3);
  // Past either end, a member and a folder the archive lacks.
  for (const int32_t n : {0, 3, -1}) {
    EXPECT_NE(GetNthFilePath(out, folder, n), 0) << n;
    EXPECT_EQ(out, "") << n;
  }
  for (const std::string& path : {folder + "a.bmp", std::string("Players/Nothing/")}) {
    EXPECT_FALSE(IsFolder(path)) << path;
    EXPECT_EQ(CountFolderItems(path), 0) << path;
  }
  EXPECT_FALSE(DataFileExists("Players/Nothing/"));

  // A plugin adding portraits comes first while plugins are on; a name both
  // hold is the plugin's file and listed once.
  MountPluginArchive(ArchiveOf({{"players/portraits", {{"c.bmp", bmp}, {"a.bmp", bmp}}}}));
  gPluginsOn = true;
  EXPECT_EQ(ListFolder(folder), (Listed{3, {folder + "a.bmp", folder + "c.bmp", folder + "b.bmp"}}));
  gPluginsOn = false;
  EXPECT_EQ(ListFolder(folder).count, 2);
  RemoveScenarioArchive();
  SetScenarioFolders("", true);
}

TEST_F(LooseScenarioTest, APluginsFolderComesBeforeTheSameFolderOnDisk) {
  ASSERT_TRUE(kqtest::WriteFileBytes(root_ + "/Players/Portraits/Hero.bmp", "x"));
  ASSERT_TRUE(kqtest::WriteFileBytes(root_ + "/Players/Portraits/Old/Sage.bmp", "x"));
  MountPluginArchive(ArchiveOf({{"players/portraits", {{"elf.bmp", "x"}, {"hero.bmp", "x"}}}}));
  const std::string folder = GetPortraitsFolder();
  // Plugins off: the disk alone, its subfolder an item that is no file.
  EXPECT_EQ(ListFolder(folder), (Listed{2, {folder + "Hero.bmp", ""}}));
  gPluginsOn = true;
  // The disk's "Hero.bmp" is the plugin's "hero.bmp" to a lookup.
  EXPECT_EQ(ListFolder(folder), (Listed{3, {folder + "elf.bmp", folder + "hero.bmp", ""}}));
  std::string out;
  EXPECT_EQ(GetNthFileName(out, folder, 3), 0);
  EXPECT_EQ(out, "Old");
  gPluginsOn = false;
}

}  // namespace
