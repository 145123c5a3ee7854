#include "core/data/scenario_disk.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/data/data_path.h"
#include "core/data/text_utils.h"
#include "platform/files/plat_files.h"

std::string GetProgramFolder() {
  char buffer[kPlatMaxPath + 1] = {};
  if (PlatGetFullPath(kPlatDirProgram, "", buffer, sizeof(buffer)) != 0) return {};
  std::string folder(buffer);
  if (!folder.empty() && folder.back() != '/') folder.push_back('/');
  return folder;
}

bool IsConfinedDataName(std::string_view name) {
  if (name.empty()) return false;
  const std::string text(name);
  // A name holding a NUL would be cut short by the text interface.
  if (text.find('\0') != std::string::npos) return false;
  return PlatCheckConfinedPath(text.c_str()) == 0;
}

bool DiskFileExists(std::string_view path) {
  if (path.empty()) return false;
  std::string copy(path);
  AddFolderSlash(copy);
  return PlatGetFileInfo(kPlatDirProgram, copy.c_str(), nullptr, PlatArchiveView::kAsFile) == 0;
}

namespace {

bool FolderInfo(std::string_view path, PlatFileInfo& info) {
  const std::string copy(path);
  return PlatGetFileInfo(kPlatDirProgram, copy.c_str(), &info, PlatArchiveView::kAsFile) == 0 && info.folder != 0;
}

// The n-th item (from 1) of a folder: 0 with found false when the path is no
// folder, the platform's error when the folder or item is missing.
int32_t NthItem(std::string_view folderPath, int32_t n, PlatFileInfo& item, bool& found) {
  found = false;
  PlatFileInfo info{};
  const std::string copy(folderPath);
  const PlatError rc = PlatGetFileInfo(kPlatDirProgram, copy.c_str(), &info, PlatArchiveView::kAsFile);
  if (rc != 0) return rc;
  if (info.folder == 0) return 0;
  if (n < 1) return kPlatErrNoFile;
  PlatDirRef dir = 0;
  PlatError err = PlatOpenDirRef(kPlatDirProgram, copy.c_str(), &dir);
  if (err != 0) return err;
  err = PlatGetIndexedFileInfo(dir, static_cast<uint32_t>(n - 1), &item, PlatArchiveView::kAsFile);
  PlatCloseDirRef(dir);
  found = err == 0;
  return err;
}

struct FolderItem {
  std::string name;
  bool folder = false;
};

// Lower-cased, as archive names are and as the disk compares names.
std::string Lowered(std::string_view name) {
  std::string lowered(name);
  return ToLowerInPlace(lowered);
}

// The items of a folder that an archive searched now holds: its members,
// then, for a folder-tree scenario whose plugins add to the folder, the items
// of the folder on disk that no archive lists. Nothing when no archive holds
// the folder: the disk alone answers then.
std::optional<std::vector<FolderItem>> FolderListing(std::string_view path) {
  std::vector<std::string> names;
  if (!ListDataFolder(path, names)) return std::nullopt;
  std::vector<FolderItem> items;
  std::set<std::string> listed;
  for (std::string& name : names) {
    listed.insert(Lowered(name));
    items.push_back({std::move(name), false});
  }
  PlatFileInfo info{};
  if (!DataPathOnDisk(path) || !FolderInfo(path, info)) return items;
  const std::string copy(path);
  PlatDirRef dir = 0;
  if (PlatOpenDirRef(kPlatDirProgram, copy.c_str(), &dir) != 0) return items;
  PlatFileInfo item{};
  for (uint32_t i = 0; PlatGetIndexedFileInfo(dir, i, &item, PlatArchiveView::kAsFile) == 0; ++i) {
    if (listed.insert(Lowered(item.name)).second) items.push_back({item.name, item.folder != 0});
  }
  PlatCloseDirRef(dir);
  return items;
}

// The n-th item (from 1), or null past either end.
const FolderItem* NthListed(const std::vector<FolderItem>& items, int32_t n) {
  if (n < 1 || static_cast<size_t>(n) > items.size()) return nullptr;
  return &items[static_cast<size_t>(n - 1)];
}

struct WalkContext {
  const DataFileReader* reader;
  const DataFileItemCallback* perItem;
  // The references of the subfolders met so far, by their path from the start
  // folder; released when the walk ends.
  std::map<std::string, PlatDirRef> folders;
};

// The reference of an item's folder: the start folder itself, or a subfolder
// opened once for all of its items. Names read back from the disk go through
// the same confinement as names from data, so that a folder named "%2E%2E"
// cannot lead the walk outside the start folder.
PlatDirRef ItemFolder(WalkContext& context, PlatDirRef start, const std::string& path) {
  if (path.empty()) return start;
  auto found = context.folders.find(path);
  if (found != context.folders.end()) return found->second;
  PlatDirRef folder = 0;
  if (PlatOpenConfinedDirRef(start, path.c_str(), &folder) != 0) folder = 0;
  context.folders.emplace(path, folder);
  return folder;
}

PlatError WalkItem(PlatDirRef start, const char* path, const PlatFileInfo* info, uint32_t, uint32_t depth,
                   void* user) {
  auto& context = *static_cast<WalkContext*>(user);
  // A file above the cap is skipped unread, as the archive's walk skips one.
  if (info->folder == 0 && depth > 0 && PlatCheckConfinedPath(info->name) == 0 && info->name[0] != '\0' &&
      info->size <= kMaxDataFileBytes) {
    // The stream is named by the item's folder and its name alone, which is
    // the name record readers take.
    const PlatDirRef folder = ItemFolder(context, start, path);
    if (folder != 0) {
      DataStream stream(folder, info->name);
      if (stream.Open(kStreamModeRead | kStreamModeReadWhole) == 0 && *context.reader) (*context.reader)(stream);
    }
  }
  return *context.perItem ? (*context.perItem)() : 0;
}

}  // namespace

bool IsFolder(std::string_view path) {
  PlatFileInfo info{};
  return FolderListing(path).has_value() || FolderInfo(path, info);
}

int32_t CountFolderItems(std::string_view path) {
  if (const auto listing = FolderListing(path)) return static_cast<int32_t>(listing->size());
  PlatFileInfo info{};
  return FolderInfo(path, info) ? static_cast<int32_t>(info.size) : 0;
}

int32_t GetNthFilePath(std::string& out, std::string_view folderPath, int32_t n) {
  out.clear();
  if (const auto listing = FolderListing(folderPath)) {
    const FolderItem* item = NthListed(*listing, n);
    if (item == nullptr) return kPlatErrNoFile;
    if (!item->folder) out = std::string(folderPath) + item->name;
    return 0;
  }
  PlatFileInfo item{};
  bool found = false;
  const int32_t rc = NthItem(folderPath, n, item, found);
  if (found && item.folder == 0) out = std::string(folderPath) + item.name;
  return rc;
}

int32_t GetNthFileName(std::string& out, std::string_view folderPath, int32_t n) {
  out.clear();
  if (const auto listing = FolderListing(folderPath)) {
    const FolderItem* item = NthListed(*listing, n);
    if (item == nullptr) return kPlatErrNoFile;
    out = item->name;
    return 0;
  }
  PlatFileInfo item{};
  bool found = false;
  const int32_t rc = NthItem(folderPath, n, item, found);
  if (found) out = item.name;
  return rc;
}

int32_t ForEachFileInFolder(std::string_view folderPath, const DataFileReader& reader,
                            const DataFileItemCallback& perItem) {
  const std::string copy(folderPath);
  PlatDirRef dir = 0;
  PlatError rc = PlatOpenDirRef(kPlatDirProgram, copy.c_str(), &dir);
  if (rc != 0) return rc;
  WalkContext context{&reader, &perItem, {}};
  rc = PlatWalkFolderTree(dir, &WalkItem, &context, kPlatWalkRecursive);
  for (const auto& [name, folder] : context.folders) PlatCloseDirRef(folder);
  PlatCloseDirRef(dir);
  return rc;
}
