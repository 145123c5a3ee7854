/*
 * Checks how SetScenarioFolders splits a scenario path into the global data and base folders, and
 * how the path builders join a name onto them. Each test sets the folders first, because the
 * builders read what that call stored. Maps, definitions and pictures hang off the data folder,
 * while movies, music and sounds hang off the base folder or a plugin's folder. A name that could
 * lead out of its folder yields an empty path.
 */
#include "core/data/scenario_paths.h"

#include <gtest/gtest.h>

#include "core/data/scenario_disk.h"

namespace {

class ScenarioPathsTest : public ::testing::Test {
 protected:
  // The folders are globals that outlive a test, so they are reset to keep one test's scenario
  // from reaching the next.
  void TearDown() override { SetScenarioFolders("", true); }
};

// A plain folder becomes the data folder itself, with a closing slash added if it lacks one; for
// an archive the data folder is empty. The base runs up to the last slash of the path as given, so
// "Data" gives the program folder and "Data/" gives the Data folder inside it.
TEST_F(ScenarioPathsTest, FoldersFollowTheArchiveFlag) {
  const std::string program = GetProgramFolder();
  const struct {
    const char* path;
    bool archive;
    const char* data;
    std::string base;
  } rows[] = {
      {"Data", false, "Data/", program},
      {"Data/", false, "Data/", program + "Data/"},
      {"Data/Data001.dat", true, "", program + "Data/"},
      {"My.Game", false, "My.Game/", program},  // a '.' does not make an archive
      {"/srv/games/Scen", false, "/srv/games/Scen/", "/srv/games/"},
      {"/srv/games/Data001.dat", true, "", "/srv/games/"},
  };
  for (const auto& r : rows) {
    SetScenarioFolders(r.path, r.archive);
    EXPECT_EQ(gScenarioDataFolder, r.data) << r.path;
    EXPECT_EQ(gScenarioBaseFolder, r.base.empty() ? "/" : r.base) << r.path;
    EXPECT_EQ(gPluginsFolder, program + "Plugins/");
  }
}

TEST_F(ScenarioPathsTest, BuildersJoinFolderNameAndExtension) {
  SetScenarioFolders("Data", false);
  // The paths are built while this table is filled, so the folders have to be set before it. A
  // default extension goes only onto a name that has none, and GetPicturePath adds none at all.
  const struct {
    std::string built;
    const char* expected;
  } rows[] = {
      {GetMapPath("town"), "Data/Maps/town.zma"},
      {GetMapPath("town.zma"), "Data/Maps/town.zma"},
      {GetMapPath("town.txt"), "Data/Maps/town.txt"},
      {GetMapPath("ab"), "Data/Maps/ab.zma"},
      {GetMapPath("town.ZMA"), "Data/Maps/town.ZMA"},
      {GetEventDefPath("sub\\name"), "Data/Events/Defs/sub/name.zet"},
      {GetPortraitPath("hero"), "Data/Players/Portraits/hero.pct"},
      {GetPortraitPath("door.png"), "Data/Players/Portraits/door.png"},
      {GetEventPicturePath("x"), "Data/Events/Pics/x.pct"},
      {GetLocationPicturePath("inn"), "Data/Locations/Location pics/inn.pct"},
      {GetPicturePath("door"), "Data/Pictures/door"},
      {GetItemsFolder(), "Data/Items/"},
      {GetLocationDefsFolder(), "Data/Locations/Defs/"},
      {GetNpcsFolder(), "Data/NPCs/"},
      {GetSkillTablesFolder(), "Data/Players/Skill Tables/"},
      {GetClassesFolder(), "Data/Players/Classes/"},
      {GetRacesFolder(), "Data/Players/Races/"},
      {GetSpellsFolder(), "Data/Players/Spells/"},
      {GetPortraitsFolder(), "Data/Players/Portraits/"},
      {GetConfigPath(), "Data/Config"},
  };
  for (const auto& r : rows) EXPECT_EQ(r.built, r.expected);

  SetScenarioFolders("Data/Data001.dat", true);
  EXPECT_EQ(GetItemsFolder(), "Items/");
  EXPECT_EQ(GetMapPath("town"), "Maps/town.zma");
  EXPECT_EQ(GetConfigPath(), "Config");
}

TEST_F(ScenarioPathsTest, MediaPaths) {
  SetScenarioFolders("Data/Data001.dat", true);
  const std::string program = GetProgramFolder();
  EXPECT_EQ(GetMoviePath("intro"), gScenarioBaseFolder + "Movies/intro");
  EXPECT_EQ(GetMoviePath("intro", "P"), gPluginsFolder + "P/Movies/intro");
  EXPECT_EQ(GetMusicPath("theme\\one"), gScenarioBaseFolder + "Music/theme/one");
  // Sounds inside the program folder come back relative to it.
  EXPECT_EQ(GetSoundPath("bell"), "Data/Sounds/bell.aiff");
  EXPECT_EQ(GetSoundPath("bell.aif"), "Data/Sounds/bell.aif");
  EXPECT_EQ(GetSoundPath("bell", "P"), "Plugins/P/Sounds/bell.aiff");
  // Elsewhere they are kept whole.
  SetScenarioFolders("/srv/games/Data001.dat", true);
  EXPECT_EQ(GetSoundPath("bell"), "/srv/games/Sounds/bell.aiff");
}

TEST_F(ScenarioPathsTest, NamesThatCouldLeaveTheScenarioGiveNoPath) {
  SetScenarioFolders("Data", false);
  for (const char* name : {"../x", "a/../../x", "/etc/passwd", "..\\x", "C:\\x", "a/./b", "%2e%2e/x", ".", ""}) {
    EXPECT_EQ(GetMapPath(name), "") << name;
    EXPECT_EQ(GetPicturePath(name), "") << name;
    EXPECT_EQ(GetSoundPath(name), "") << name;
    if (*name != 0) {
      EXPECT_EQ(GetMoviePath("intro", name), "") << name;
    }
  }
  // The length is passed so that the zero byte stays in the name; a plain literal would end at
  // "a", which is a valid name.
  EXPECT_EQ(GetMapPath(std::string("a\0b", 3)), "");
  EXPECT_EQ(GetMoviePath("intro", "a/b"), "");  // a plugin name is one folder
  EXPECT_EQ(GetMapPath("..town"), "Data/Maps/..town.zma");  // dots inside a name are fine
}

}  // namespace
