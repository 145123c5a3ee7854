#pragma once
// The scenario's folders and the path builders that name every kind of
// scenario file. Names come from scenario data: a name that could leave the
// scenario's folder (a leading '/', a drive letter, a "." or ".." segment, a
// NUL) gives an empty path, which every lookup refuses.
#include <string>
#include <string_view>

// Prefix of every kind folder inside a folder-tree scenario ("Data/"); empty
// for an archive, whose kinds are named relative to its root.
extern std::string gScenarioDataFolder;
// The folder that holds the scenario's data, with '/': "Movies/", "Music/"
// and "Sounds/" lie under it.
extern std::string gScenarioBaseFolder;
// The program folder followed by "Plugins/".
extern std::string gPluginsFolder;

// Derives the three folders from the data path. Whether the data is an archive
// is the caller's ("-f"), never guessed from a '.' in the path.
void SetScenarioFolders(std::string_view dataPath, bool isArchive);

// Appends the extension (".pct", ".zma", ...) unless the name already ends
// with it exactly, or has a three-letter extension of its own.
std::string WithExtension(std::string_view name, std::string_view extension);

std::string GetPortraitsFolder();
std::string GetPortraitPath(std::string_view name);
std::string GetItemsFolder();
std::string GetLocationDefsFolder();
std::string GetNpcsFolder();
std::string GetSkillTablesFolder();
std::string GetClassesFolder();
std::string GetRacesFolder();
std::string GetSpellsFolder();
std::string GetConfigPath();
std::string GetEventPicturePath(std::string_view name);
std::string GetLocationPicturePath(std::string_view name);
std::string GetMapPath(std::string_view name);
std::string GetEventDefPath(std::string_view name);
std::string GetPicturePath(std::string_view name);
// The folder GetPicturePath names pictures in, with its '/'.
std::string GetPicturesFolder();
// Media paths are on disk: under the plugin's folder when a plugin name is
// given, else under the base folder.
std::string GetMoviePath(std::string_view name, std::string_view pluginName = {});
std::string GetMusicPath(std::string_view name, std::string_view pluginName = {});
// Made relative to the program folder when it lies inside it.
std::string GetSoundPath(std::string_view name, std::string_view pluginName = {});
