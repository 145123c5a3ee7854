// The folder tree walk: visits the items of a folder (on disk or inside CHNK
// archives) and, on request, of its subfolders, with a progress percentage.
// Folder links are followed; a folder already on the current branch (same
// device and inode) is not entered again, and the depth is capped.
#include <sys/stat.h>

#include <cstring>
#include <utility>
#include <vector>

#include "platform/files/plat_file_internal.h"

namespace {

constexpr uint32_t kMaxWalkDepth = 64;

struct WalkState {
  PlatDirRef start;
  PlatWalkProc proc;
  void* user;
  uint32_t flags;
  PlatArchiveView view;
  uint64_t total;
  uint64_t done;
  std::string path;
  std::vector<std::pair<dev_t, ino_t>> branch;
};

uint32_t Percent(const WalkState& w) {
  return w.total == 0 ? 0 : static_cast<uint32_t>(w.done * 100 / w.total);
}

// The spec of an item of a folder spec, from the name its record carries.
PlatError ChildSpec(const PlatFileSpec* folder, bool inArchive, const PlatFileInfo& info, PlatFileSpec** out) {
  *out = nullptr;
  PlatFileSpec* child = PlatCopySpec(folder);
  PlatError err = kPlatErrNone;
  if (inArchive) {
    std::string stored;
    err = PlatNameToComponent(info.name, kPlatMaxName, &stored);
    if (err == kPlatErrNone) child->components.push_back(stored);
  } else {
    err = PlatFindComponentOnDisk(child, info.name);
  }
  if (err != kPlatErrNone) {
    delete child;
    return err;
  }
  *out = child;
  return kPlatErrNone;
}

bool IsArchiveSpec(const PlatFileSpec* spec) {
  struct stat st;
  return !spec->components.empty() || (::stat(spec->path.c_str(), &st) == 0 && S_ISREG(st.st_mode));
}

uint32_t ItemCount(const PlatFileSpec* spec) {
  uint32_t count = 0;
  PlatFileInfo info;
  while (PlatSpecIndexedInfo(spec, count, &info, PlatArchiveView::kAsFile) == kPlatErrNone) ++count;
  return count;
}

PlatError WalkFolder(const PlatFileSpec* folder, uint32_t level, WalkState* w) {
  bool inArchive = IsArchiveSpec(folder);
  // An open archive keeps its tables loaded for the whole folder.
  PlatStream* archive = nullptr;
  if (inArchive) {
    PlatError err = PlatOpenArchiveOfSpec(folder, PlatAccess::kRead, &archive);
    if (err != kPlatErrNone) return err;
  }
  bool post = (w->flags & kPlatWalkPostOrder) != 0;
  uint32_t count = post ? ItemCount(folder) : 0;
  PlatError result = kPlatErrNone;
  for (uint32_t i = 0;; ++i) {
    if (post && i >= count) break;
    uint32_t index = post ? count - 1 - i : i;
    PlatFileInfo info;
    PlatError err = PlatSpecIndexedInfo(folder, index, &info, w->view);
    if (err == kPlatErrNoFile) break;
    if (err != kPlatErrNone) {
      result = err;
      break;
    }
    if (!post) {
      err = w->proc(w->start, w->path.c_str(), &info, Percent(*w), level + 1, w->user);
      if (err != kPlatErrNone) {
        result = err;
        break;
      }
      // The callback may have changed the item.
      if (PlatSpecIndexedInfo(folder, index, &info, w->view) != kPlatErrNone) {
        if (level <= 1) ++w->done;
        continue;
      }
    }
    bool enter = info.folder && (w->flags & kPlatWalkRecursive) && !(info.archive && w->view == PlatArchiveView::kAsFile);
    if (enter && level + 1 < kMaxWalkDepth) {
      PlatFileSpec* child = nullptr;
      err = ChildSpec(folder, inArchive, info, &child);
      if (err != kPlatErrNone) {
        result = err;
        break;
      }
      bool cycle = false;
      struct stat st;
      bool onDisk = child->components.empty() && ::stat(child->path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
      if (onDisk) {
        for (const auto& id : w->branch) cycle = cycle || (id.first == st.st_dev && id.second == st.st_ino);
      }
      if (!cycle) {
        size_t mark = w->path.size();
        w->path += info.name;
        w->path += '/';
        if (onDisk) w->branch.emplace_back(st.st_dev, st.st_ino);
        err = WalkFolder(child, level + 1, w);
        if (onDisk) w->branch.pop_back();
        w->path.resize(mark);
      }
      delete child;
      if (err != kPlatErrNone) {
        result = err;
        break;
      }
    }
    if (post) {
      err = w->proc(w->start, w->path.c_str(), &info, Percent(*w), level + 1, w->user);
      if (err != kPlatErrNone) {
        result = err;
        break;
      }
    }
    if (level <= 1) ++w->done;
  }
  if (archive) PlatCloseFile(archive);
  return result;
}

}  // namespace

PlatError PlatWalkFolderTree(PlatDirRef dir, PlatWalkProc proc, void* user, uint32_t flags) {
  if (!proc) return kPlatErrFailed;
  PlatArchiveView view = (flags & kPlatWalkArchivesAsFiles) ? PlatArchiveView::kAsFile : PlatArchiveView::kAsFolder;
  PlatFileSpec* spec = nullptr;
  PlatError err = PlatSpecOfDirRef(dir, &spec);
  if (err != kPlatErrNone) return err;
  PlatFileInfo info;
  err = PlatSpecFileInfo(spec, &info, view);
  // A start inside an archive that is itself an archive is neither reported
  // nor entered when archives are to be taken as files.
  bool skip = err == kPlatErrNone && info.archive && view == PlatArchiveView::kAsFile;
  if (err == kPlatErrNone && !skip) err = proc(dir, "", &info, 0, 0, user);
  if (err != kPlatErrNone || skip || !info.folder) {
    delete spec;
    return err;
  }
  // Items get a reference of the walk's own, released at its end.
  PlatDirRef start = 0;
  err = PlatOpenDirRef(dir, nullptr, &start);
  if (err != kPlatErrNone) {
    delete spec;
    return err;
  }
  WalkState w{start, proc, user, flags, view, 0, 0, "", {}};
  struct stat st;
  if (spec->components.empty() && ::stat(spec->path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    w.branch.emplace_back(st.st_dev, st.st_ino);
  }
  for (uint32_t i = 0;; ++i) {
    PlatFileInfo item;
    if (PlatSpecIndexedInfo(spec, i, &item, view) != kPlatErrNone) break;
    w.total += item.folder ? 1 + uint64_t{item.size} : 1;
  }
  err = WalkFolder(spec, 0, &w);
  PlatCloseDirRef(start);
  delete spec;
  return err;
}
