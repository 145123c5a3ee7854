#pragma once
// How every reader of scenario data reaches a file by its relative path: the
// current archive when there is one, the plugins' archives first when plugins
// are enabled, else the scenario's folder of loose files on disk.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/data/data_archive.h"
#include "core/data/data_stream.h"

// Members of this size or more are served through a bounded view of the
// archive's stream instead of being copied.
constexpr uint32_t kLargeMemberSize = 512000;
// The largest record, event, map or options file read into memory (64 MiB).
// No scenario comes near it; a larger one is refused as a damaged file is,
// so that a file's size alone cannot claim the memory.
constexpr uint32_t kMaxDataFileBytes = uint32_t{64} << 20;

DataArchive* GetCurrentArchive();
// Plugin loading makes a plugin's archive current while its data is read and
// then restores the previous one (null for a folder-tree scenario).
void SetCurrentArchive(DataArchive* archive);
// The scenario's own archive; null for a folder-tree scenario.
DataArchive* GetScenarioArchive();
bool ScenarioIsArchive();

// Sets the scenario's data: its folders, and for an archive mounts the file
// at the data path and makes it current.
void SetScenarioData(std::string_view dataPath, bool isArchive);
// Mounts an archive already made (tests, the fuzzer) as the scenario's.
void SetScenarioArchive(std::unique_ptr<DataArchive> archive);
// Deletes the scenario's archive and every plugin archive; none is current
// and the scenario is no longer taken for an archive.
void RemoveScenarioArchive();

// Takes a plugin's archive into the data layer's keeping, in load order. It
// is searched (when plugins are enabled) before the scenario's archive, or
// before the scenario's disk folder for a folder-tree scenario. Returns it.
DataArchive* MountPluginArchive(std::unique_ptr<DataArchive> archive);
// Makes a plugin's archive of the given file and mounts it.
DataArchive* MountPluginArchive(std::string_view path);
int32_t GetPluginArchiveCount();
DataArchive* GetPluginArchive(int32_t index);

// True for a file, or a folder of an archive searched now, as well as a file
// or folder among the scenario's loose files.
bool DataFileExists(std::string_view path);
// The member names of the folder the path names in the archives searched now
// (the plugins' first when enabled): each archive's names in unsigned byte
// order, a name an earlier archive gave not repeated. False, with no names,
// when none of them holds the folder.
bool ListDataFolder(std::string_view path, std::vector<std::string>& names);
// Whether lookups of the path also search the scenario's loose files: no
// archive is current, the scenario is a folder tree and the path lies in it.
bool DataPathOnDisk(std::string_view path);
// A stream to read the file from, or null. Give it back to CloseDataFile.
DataStream* OpenDataFile(std::string_view path);
void CloseDataFile(DataStream* stream);
// Number of streams OpenDataFile handed out that were not given back.
int32_t CountOpenDataFiles();

// A new picture of the name from the data: the current archive, or with none
// the plugins' archives (when enabled) and then the scenario's folder on disk,
// each trying the picture extensions. Null for an empty name or no picture;
// status (when asked) as the picture loader reports it.
PixelBuffer* LoadDataPicture(std::string_view name, int* status = nullptr);

using DataFileReader = std::function<void(DataStream&)>;
// Non-zero stops the walk.
using DataFileItemCallback = std::function<int32_t()>;
// Calls the reader with a stream for every file of a scenario folder of the
// current source (current archive, else disk).
void ForEachDataFile(std::string_view folderPath, const DataFileReader& reader,
                     const DataFileItemCallback& perItem = {});
