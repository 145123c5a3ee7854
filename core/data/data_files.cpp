#include "core/data/data_files.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <vector>

#include "core/data/data_path.h"
#include "core/data/scenario_disk.h"
#include "core/data/scenario_paths.h"
#include "core/data/text_utils.h"
#include "platform/files/plat_files.h"
#include "presentation/graphics/picture_loading.h"

namespace {

// The scratch block of an archive folder walk starts at this size.
constexpr uint32_t kWalkScratchSize = 256000;

DataArchive* gCurrentArchive = nullptr;
std::unique_ptr<DataArchive> gScenarioArchive;
bool gScenarioIsArchive = false;
// Plugin archives in load order; they live until the scenario's data goes.
std::vector<std::unique_ptr<DataArchive>> gPluginArchives;

// A stream OpenDataFile handed out; a view also puts its parent back at the
// position it had when the view was opened.
struct OpenDataFileRecord {
  std::unique_ptr<DataStream> stream;
  DataStream* viewParent = nullptr;
  uint32_t parentPosition = 0;
};
std::vector<OpenDataFileRecord> gOpenDataFiles;

// Whether path begins with the scenario's data folder, ignoring ASCII case:
// the picture pool asks for its pictures by lower-cased names, and the disk
// finds names ignoring case too.
bool StartsWithDataFolder(std::string_view path) {
  const std::string& prefix = gScenarioDataFolder;
  if (path.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(path[i])) != std::tolower(static_cast<unsigned char>(prefix[i]))) {
      return false;
    }
  }
  return true;
}

// Paths are built with the scenario's data folder in front; inside an archive
// (a plugin's, for a folder-tree scenario) the same file is named without it.
std::string_view ArchiveRelative(std::string_view path) {
  if (!gScenarioIsArchive && !gScenarioDataFolder.empty() && StartsWithDataFolder(path)) {
    return path.substr(gScenarioDataFolder.size());
  }
  return path;
}

// Finds the member a path names in the archives that lookups search now:
// the current archive (its sub-archives first when plugins are on), or with
// no current archive, the plugin archives when plugins are on.
const ArchiveMember* FindDataMember(std::string_view path) {
  const std::string_view relative = ArchiveRelative(path);
  if (gCurrentArchive != nullptr) return gCurrentArchive->FindEntry(relative);
  if (!ArePluginsEnabled()) return nullptr;
  for (const auto& plugin : gPluginArchives) {
    if (const ArchiveMember* found = plugin->FindEntry(relative)) return found;
  }
  return nullptr;
}

// The folder of an archive that a folder path names (its first folder of
// that name, as member lookups take), or null.
const ArchiveFolder* FolderNamed(const DataArchive& archive, const std::string& wanted) {
  for (const ArchiveFolder& folder : archive.GetFolders()) {
    std::string name = folder.name;
    if (!name.empty() && name.back() != '/') name.push_back('/');
    if (name == wanted) return &folder;
  }
  return nullptr;
}

// The archives a lookup searches now, in its order (see FindDataMember).
std::vector<const DataArchive*> SearchedArchives() {
  std::vector<const DataArchive*> archives;
  const bool plugins = ArePluginsEnabled();
  if (gCurrentArchive != nullptr) {
    if (plugins) {
      for (const DataArchive* sub : gCurrentArchive->GetSubArchives()) archives.push_back(sub);
    }
    archives.push_back(gCurrentArchive);
  } else if (plugins) {
    for (const auto& plugin : gPluginArchives) archives.push_back(plugin.get());
  }
  return archives;
}

// The scenario's loose files are used only when no archive is current and the
// scenario is a folder tree.
bool UsesScenarioDisk() { return gCurrentArchive == nullptr && !gScenarioIsArchive; }

// Whether a path may be looked up among the scenario's loose files: it lies
// under the scenario's data folder, and what follows that folder goes only
// down from it. The check is made here as well as in the path builders, so
// that no caller reaches the disk with a path that leaves the scenario.
bool InScenarioFolder(std::string_view path) {
  std::string normal(path);
  NormalizePath(normal);
  if (!StartsWithDataFolder(normal)) return false;
  const std::string_view rest = std::string_view(normal).substr(gScenarioDataFolder.size());
  // The folder itself (a walk of the data folder) needs no more checking.
  return rest.empty() || IsConfinedDataName(rest);
}

DataStream* Record(std::unique_ptr<DataStream> stream, DataStream* viewParent = nullptr,
                   uint32_t parentPosition = 0) {
  DataStream* raw = stream.get();
  gOpenDataFiles.push_back({std::move(stream), viewParent, parentPosition});
  return raw;
}

DataStream* OpenMember(const ArchiveMember& member, std::string_view path) {
  if (member.size == 0) return nullptr;
  DataArchive& archive = *member.archive;
  DataStream* shared = archive.GetStream();
  if (shared == nullptr) return nullptr;
  if (member.size >= kLargeMemberSize) {
    // Large members are read in place through a bounded view: it has its own
    // position and ends at the member's end, and the shared stream gets its
    // position back when the view is closed.
    const uint32_t position = shared->GetPosition();
    shared->ClearError();
    auto view = std::make_unique<DataStream>(DataStream::View{}, *shared, member.ByteOffset(), member.size);
    view->SetPath(path);
    view->SetEntrySize(member.size);
    return Record(std::move(view), shared, position);
  }
  archive.SavePosition();
  DataArchive::OpenEntryRecord(&member);
  MovableBlock block(member.size);
  if (block.IsEmpty()) {
    archive.RestorePosition();
    return nullptr;
  }
  const int32_t rc = shared->ReadBytes(
      std::span<uint8_t>(static_cast<uint8_t*>(block.Lock()), member.size));
  block.Unlock();
  const bool failed = rc != 0 || shared->GetError() != 0;
  shared->ClearError();
  archive.RestorePosition();
  if (failed) return nullptr;
  auto stream = std::make_unique<DataStream>();
  stream->SetPath(path);
  stream->AttachBlock(block, BlockOwnership::kTake);
  stream->SetEntrySize(member.size);
  return Record(std::move(stream));
}

}  // namespace

DataArchive* GetCurrentArchive() { return gCurrentArchive; }
void SetCurrentArchive(DataArchive* archive) { gCurrentArchive = archive; }
DataArchive* GetScenarioArchive() { return gScenarioArchive.get(); }
bool ScenarioIsArchive() { return gScenarioIsArchive; }

void SetScenarioData(std::string_view dataPath, bool isArchive) {
  gScenarioIsArchive = isArchive;
  SetScenarioFolders(dataPath, isArchive);
  if (isArchive) SetScenarioArchive(std::make_unique<DataArchive>(dataPath));
}

void SetScenarioArchive(std::unique_ptr<DataArchive> archive) {
  gScenarioIsArchive = archive != nullptr;
  gScenarioArchive = std::move(archive);
  gCurrentArchive = gScenarioArchive.get();
  if (gScenarioArchive != nullptr) {
    for (const auto& plugin : gPluginArchives) gScenarioArchive->AddSubArchive(plugin.get());
  }
}

void RemoveScenarioArchive() {
  gCurrentArchive = nullptr;
  gScenarioIsArchive = false;
  gOpenDataFiles.clear();
  gScenarioArchive.reset();
  gPluginArchives.clear();
}

DataArchive* MountPluginArchive(std::unique_ptr<DataArchive> archive) {
  if (archive == nullptr) return nullptr;
  DataArchive* raw = archive.get();
  gPluginArchives.push_back(std::move(archive));
  if (gScenarioArchive != nullptr) gScenarioArchive->AddSubArchive(raw);
  return raw;
}

DataArchive* MountPluginArchive(std::string_view path) {
  return MountPluginArchive(std::make_unique<DataArchive>(path));
}

int32_t GetPluginArchiveCount() { return static_cast<int32_t>(gPluginArchives.size()); }

DataArchive* GetPluginArchive(int32_t index) {
  if (index < 0 || index >= GetPluginArchiveCount()) return nullptr;
  return gPluginArchives[static_cast<size_t>(index)].get();
}

bool DataFileExists(std::string_view path) {
  if (path.empty()) return false;
  if (FindDataMember(path) != nullptr) return true;
  std::vector<std::string> names;
  if (ListDataFolder(path, names)) return true;
  return UsesScenarioDisk() && InScenarioFolder(path) && DiskFileExists(path);
}

bool ListDataFolder(std::string_view path, std::vector<std::string>& names) {
  names.clear();
  std::string wanted(ArchiveRelative(path));
  NormalizePath(wanted);
  ToLowerInPlace(wanted);
  if (!wanted.empty() && wanted.back() != '/') wanted.push_back('/');
  bool found = false;
  std::set<std::string_view> listed;
  for (const DataArchive* archive : SearchedArchives()) {
    const ArchiveFolder* folder = FolderNamed(*archive, wanted);
    if (folder == nullptr) continue;
    found = true;
    // A name an earlier archive lists already is the same file to lookups.
    for (const auto& [name, member] : folder->members) {
      if (listed.insert(name).second) names.push_back(name);
    }
  }
  return found;
}

bool DataPathOnDisk(std::string_view path) { return UsesScenarioDisk() && InScenarioFolder(path); }

DataStream* OpenDataFile(std::string_view path) {
  if (path.empty()) return nullptr;
  if (const ArchiveMember* member = FindDataMember(path)) return OpenMember(*member, path);
  if (!UsesScenarioDisk() || !InScenarioFolder(path)) return nullptr;
  // A loose file is found and opened in one step and read whole: one above
  // the cap is refused unread.
  auto stream = std::make_unique<DataStream>(path);
  stream->SetReadWholeLimit(kMaxDataFileBytes);
  if (stream->Open(kStreamModeRead | kStreamModeReadWhole) != 0) return nullptr;
  return Record(std::move(stream));
}

void CloseDataFile(DataStream* stream) {
  if (stream == nullptr) return;
  const auto it = std::find_if(gOpenDataFiles.begin(), gOpenDataFiles.end(),
                               [&](const OpenDataFileRecord& r) { return r.stream.get() == stream; });
  if (it == gOpenDataFiles.end()) return;
  DataStream* parent = it->viewParent;
  const uint32_t position = it->parentPosition;
  gOpenDataFiles.erase(it);
  if (parent != nullptr) {
    parent->ClearError();
    parent->SetPosition(position);
  }
}

PixelBuffer* LoadDataPicture(std::string_view name, int* status) {
  if (status != nullptr) *status = kPixelStatusNoFile;
  if (name.empty()) return nullptr;
  const std::string_view relative = ArchiveRelative(name);
  if (gCurrentArchive != nullptr) return gCurrentArchive->LoadPicture(relative, status);
  if (ArePluginsEnabled()) {
    for (const auto& plugin : gPluginArchives) {
      if (plugin->FindPicture(relative) != nullptr) return plugin->LoadPicture(relative, status);
    }
  }
  if (!UsesScenarioDisk() || !InScenarioFolder(name)) return nullptr;
  return LoadPictureFile(std::string(name), status);
}

int32_t CountOpenDataFiles() { return static_cast<int32_t>(gOpenDataFiles.size()); }

void ForEachDataFile(std::string_view folderPath, const DataFileReader& reader,
                     const DataFileItemCallback& perItem) {
  if (folderPath.empty()) return;
  if (gCurrentArchive == nullptr) {
    if (!gScenarioIsArchive && InScenarioFolder(folderPath)) ForEachFileInFolder(folderPath, reader, perItem);
    return;
  }
  const ArchiveFolder* folder = gCurrentArchive->FindFolder(ArchiveRelative(folderPath));
  if (folder == nullptr) return;
  // One scratch block serves every member: 256000 bytes when the walk starts,
  // grown for a larger member and kept until the walk ends. Each member's
  // stream holds exactly the member's bytes, so an empty member reads as the
  // end of its data. A member above the cap is skipped like one that cannot
  // be read.
  MovableBlock scratch(kWalkScratchSize);
  for (const auto& [name, member] : folder->members) {
    DataArchive& archive = *member.archive;
    DataStream* shared = archive.GetStream();
    if (shared == nullptr) continue;
    bool ok = member.size <= kMaxDataFileBytes;
    if (ok && member.size > scratch.GetSize()) {
      scratch.Allocate(member.size);
      ok = !scratch.IsEmpty();
    }
    if (ok && member.size > 0) {
      archive.SavePosition();
      DataArchive::OpenEntryRecord(&member);
      ok = shared->ReadBytes(std::span<uint8_t>(static_cast<uint8_t*>(scratch.Lock()), member.size)) == 0 &&
           shared->GetError() == 0;
      scratch.Unlock();
      shared->ClearError();
      archive.RestorePosition();
    }
    if (ok) {
      DataStream stream;
      stream.SetPath(folder->name + name);
      stream.AttachBlock(scratch, BlockOwnership::kBorrow, member.size);
      if (reader) reader(stream);
    }
    if (perItem && perItem() != 0) return;
  }
}
