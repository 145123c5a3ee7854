/*
 * Builds the paths of scenario files as text, without looking whether a file exists.
 * SetScenarioFolders has to run first: it fills the three folder strings that the builders put in
 * front of their results, and registers the scenario's folders with the platform layer. Record,
 * map and picture paths go through InData and start with the data folder; movies, music and sounds
 * go through MediaPath and start with the base folder or a plugin's folder. Both pass names
 * through SafeName before joining them, and a refused name comes back as an empty path.
 */
#include "core/data/scenario_paths.h"

#include "core/data/data_path.h"
#include "core/data/scenario_disk.h"
#include "platform/files/plat_files.h"

// The builders read these at each call, so a path built before another SetScenarioFolders call
// still names the old folders.
std::string gScenarioDataFolder;
std::string gScenarioBaseFolder;
std::string gPluginsFolder;

namespace {

// The name normalised, or empty when it could leave its folder.
std::string SafeName(std::string_view name) {
  std::string normalized(name);
  // Normalised first, so that the text checked is exactly the text returned and joined.
  NormalizePath(normalized);
  if (!IsConfinedDataName(normalized)) return {};
  return normalized;
}

// For fixed folder texts only: nothing is checked here, so a name from scenario data has to use
// the overload below.
std::string InData(std::string_view folder) {
  std::string path = gScenarioDataFolder + std::string(folder);
  NormalizePath(path);
  return path;
}

std::string InData(std::string_view folder, std::string_view name, std::string_view extension) {
  std::string safe = SafeName(name);
  // Without this return a refused or empty name would yield the folder's own path, or a bare
  // extension inside it.
  if (safe.empty()) return {};
  if (!extension.empty()) safe = WithExtension(safe, extension);
  std::string path = gScenarioDataFolder + std::string(folder) + safe;
  NormalizePath(path);
  return path;
}

std::string MediaPath(std::string_view folder, std::string_view name, std::string_view extension,
                      std::string_view pluginName) {
  std::string safe = SafeName(name);
  if (safe.empty()) return {};
  if (!extension.empty()) safe = WithExtension(safe, extension);
  // Only the folder and name are normalised here; the base or plugins folder is put in front
  // unchanged.
  std::string part = std::string(folder) + safe;
  NormalizePath(part);
  if (pluginName.empty()) return gScenarioBaseFolder + part;
  std::string plugin = SafeName(pluginName);
  // A plugin name has to be a single folder, so "a/b" is refused even though it stays inside. The
  // result is then empty, with no fallback to the base folder.
  if (plugin.empty() || plugin.find('/') != std::string::npos) return {};
  return gPluginsFolder + plugin + "/" + part;
}

}  // namespace

void SetScenarioFolders(std::string_view dataPath, bool isArchive) {
  std::string path(dataPath);
  if (isArchive || path.empty()) {
    gScenarioDataFolder.clear();
  } else {
    // "Scen/Data" becomes "Scen/Data/", so builders can append a kind folder directly.
    gScenarioDataFolder = path;
    if (gScenarioDataFolder.back() != '/') gScenarioDataFolder.push_back('/');
  }
  std::string folderPart, filePart;
  // Splits the path as given, not the copy that just gained a '/'.
  SplitFolderAndFile(folderPart, filePart, path);
  const std::string program = GetProgramFolder();
  // An absolute data path keeps its own folder as the base.
  gScenarioBaseFolder = !path.empty() && path[0] == '/' ? folderPart : program + folderPart;
  if (gScenarioBaseFolder.empty() || gScenarioBaseFolder.back() != '/') gScenarioBaseFolder.push_back('/');
  gPluginsFolder = program + "Plugins/";
  // No link inside the scenario may lead out of it. The archive the options
  // name is the player's own choice and may itself be a link.
  PlatForgetConfinedFolders(PlatConfinedOwner::kScenario);
  // The return comes after the forget call, so an empty path drops the previous scenario's folders
  // and adds none.
  if (path.empty()) return;
  PlatAddConfinedFolder(PlatConfinedOwner::kScenario, kPlatDirProgram, gScenarioBaseFolder.c_str(),
                        PlatConfinement::kFolder);
  if (!gScenarioDataFolder.empty()) {
    PlatAddConfinedFolder(PlatConfinedOwner::kScenario, kPlatDirProgram, gScenarioDataFolder.c_str(),
                          PlatConfinement::kFolder);
  } else {
    // An empty data folder means an archive here, as an empty path has already returned. The
    // archive's own path is registered, with the program folder in front when it is relative.
    const std::string archive = path[0] == '/' ? path : program + path;
    PlatAddConfinedFolder(PlatConfinedOwner::kScenario, kPlatDirProgram, archive.c_str(), PlatConfinement::kFolder);
  }
}

std::string WithExtension(std::string_view name, std::string_view extension) {
  const bool hasOwn = name.size() >= extension.size() && name.substr(name.size() - extension.size()) == extension;
  // Looks only for a dot four bytes from the end, whatever follows it. With ".pct", "face.png" and
  // "mr.fox" stay as they are, while "v1.2" becomes "v1.2.pct". The size tests keep the
  // subtractions from wrapping.
  const bool threeLetter = name.size() >= 4 && name[name.size() - 4] == '.';
  if (hasOwn || threeLetter) return std::string(name);
  return std::string(name) + std::string(extension);
}

std::string GetPortraitsFolder() { return InData("Players/Portraits/"); }
std::string GetPortraitPath(std::string_view name) { return InData("Players/Portraits/", name, ".pct"); }
std::string GetItemsFolder() { return InData("Items/"); }
std::string GetLocationDefsFolder() { return InData("Locations/Defs/"); }
std::string GetNpcsFolder() { return InData("NPCs/"); }
std::string GetSkillTablesFolder() { return InData("Players/Skill Tables/"); }
std::string GetClassesFolder() { return InData("Players/Classes/"); }
std::string GetRacesFolder() { return InData("Players/Races/"); }
std::string GetSpellsFolder() { return InData("Players/Spells/"); }
// Names a file, not a folder, so it has no closing '/'; the text is fixed and needs no name check.
std::string GetConfigPath() { return InData("Config"); }
std::string GetEventPicturePath(std::string_view name) { return InData("Events/Pics/", name, ".pct"); }
std::string GetLocationPicturePath(std::string_view name) {
  return InData("Locations/Location pics/", name, ".pct");
}
std::string GetMapPath(std::string_view name) { return InData("Maps/", name, ".zma"); }
std::string GetEventDefPath(std::string_view name) { return InData("Events/Defs/", name, ".zet"); }
// The empty extension means nothing is appended: the name has to carry its own, as for movies and
// music.
std::string GetPicturePath(std::string_view name) { return InData("Pictures/", name, ""); }
std::string GetPicturesFolder() { return InData("Pictures/"); }

std::string GetMoviePath(std::string_view name, std::string_view pluginName) {
  return MediaPath("Movies/", name, "", pluginName);
}

std::string GetMusicPath(std::string_view name, std::string_view pluginName) {
  return MediaPath("Music/", name, "", pluginName);
}

std::string GetSoundPath(std::string_view name, std::string_view pluginName) {
  std::string path = MediaPath("Sounds/", name, ".aiff", pluginName);
  const std::string program = GetProgramFolder();
  // Relative only when it really lies in the program folder; else kept whole.
  if (!program.empty() && path.size() > program.size() && path.compare(0, program.size(), program) == 0) {
    path.erase(0, program.size());
  }
  return path;
}
