#pragma once
// The disk side of scenario data: the program folder, the existence and
// folder tests, the n-th item of a folder (an archive's folders included) and
// the folder walk that a folder-tree scenario's records are read by.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/data/data_files.h"

// The program folder's full path, ending with '/'.
std::string GetProgramFolder();
// True when a relative name from scenario data stays inside the folder it is
// joined to (the file layer's confinement rule, checked on the text).
bool IsConfinedDataName(std::string_view name);

bool DiskFileExists(std::string_view path);
// The folder queries see a folder of the archives searched now (as
// ListDataFolder lists it) before the disk: its members are its items, and
// for a folder-tree scenario the disk folder's items that no archive lists
// follow them. A folder no archive holds is asked of the disk alone.
bool IsFolder(std::string_view path);
int32_t CountFolderItems(std::string_view path);
// folderPath + the name of its n-th item (n from 1) when that item is a file.
int32_t GetNthFilePath(std::string& out, std::string_view folderPath, int32_t n);
// The name of the folder's n-th item (n from 1), file or folder.
int32_t GetNthFileName(std::string& out, std::string_view folderPath, int32_t n);
// Walks the folder and every folder below it: the reader gets each file read
// whole; the per-item callback runs for every item, and non-zero stops.
int32_t ForEachFileInFolder(std::string_view folderPath, const DataFileReader& reader,
                            const DataFileItemCallback& perItem);
