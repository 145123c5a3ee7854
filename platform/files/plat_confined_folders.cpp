// The folders that what lies inside them may not lead out of: the scenario's,
// each plugin's and the saves folder. A name from data can only climb out as
// text, which PlatCheckConfinedPath refuses; a link on disk climbs out when
// it is followed. So every native access to a path that lies, as text, inside
// such a folder is checked against where the path really leads.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "platform/files/plat_file_internal.h"

namespace {

struct ConfinedFolder {
  PlatConfinedOwner owner;
  PlatConfinement kind;
  std::string path;  // as the file specs spell it: absolute, normalised, disk names
};

std::vector<ConfinedFolder>& Folders() {
  static auto* folders = new std::vector<ConfinedFolder>;
  return *folders;
}

// Whether path is folder itself or lies inside it, as text.
bool Within(const std::string& path, const std::string& folder) {
  if (folder == "/") return !path.empty() && path[0] == '/';
  return path.size() >= folder.size() && path.compare(0, folder.size(), folder) == 0 &&
         (path.size() == folder.size() || path[folder.size()] == '/');
}

// Where a path leads with every link followed; false when it cannot be
// resolved (errno tells why).
bool Resolve(const std::string& path, std::string* out) {
  char buffer[PATH_MAX];
  if (::realpath(path.c_str(), buffer) == nullptr) return false;
  *out = buffer;
  return true;
}

// kPlatErrBadName when the resolved path lies outside the folder's own
// resolution; a folder that cannot be resolved confines nothing yet.
PlatError CheckAgainst(const std::string& resolved, const std::string& folder) {
  std::string root;
  if (!Resolve(folder, &root)) return kPlatErrNone;
  return Within(resolved, root) ? kPlatErrNone : kPlatErrBadName;
}

}  // namespace

PlatError PlatAddConfinedFolder(PlatConfinedOwner owner, PlatDirRef dir, const char* path, PlatConfinement kind) {
  PlatFileSpec* spec = nullptr;
  PlatError err = PlatMakeFileSpec(dir, path, &spec);
  if (err != kPlatErrNone) return err;
  // A folder inside an archive holds no links.
  const bool onDisk = spec->components.empty();
  std::string folder = spec->path;
  delete spec;
  if (!onDisk) return kPlatErrNone;
  for (ConfinedFolder& f : Folders()) {
    if (f.owner == owner && f.path == folder) {
      f.kind = kind;
      return kPlatErrNone;
    }
  }
  Folders().push_back({owner, kind, folder});
  return kPlatErrNone;
}

void PlatForgetConfinedFolders(PlatConfinedOwner owner) {
  auto& folders = Folders();
  std::erase_if(folders, [owner](const ConfinedFolder& f) { return f.owner == owner; });
}

void PlatForgetAllConfinedFolders() { Folders().clear(); }

PlatError PlatCheckNativeConfined(const std::string& path) {
  // The innermost confined folder the path lies in decides: a file confined
  // on its own (a scenario's archive named by the start-up options) may lie
  // elsewhere than the folder around it.
  const ConfinedFolder* innermost = nullptr;
  for (const ConfinedFolder& f : Folders()) {
    if (Within(path, f.path) && (innermost == nullptr || f.path.size() > innermost->path.size())) innermost = &f;
  }
  if (innermost == nullptr) return kPlatErrNone;
  std::string resolved;
  if (!Resolve(path, &resolved)) {
    // An item not made yet leads where its folder leads; a dangling link
    // leads nowhere, which opening it reports as a missing file.
    if (errno != ENOENT) return kPlatErrNone;
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return kPlatErrNone;
    if (!Resolve(path.substr(0, slash), &resolved)) return kPlatErrNone;
  }
  const std::string& folder = innermost->path;
  PlatError err = CheckAgainst(resolved, folder);
  if (err != kPlatErrNone || innermost->kind != PlatConfinement::kEachSubfolder) return err;
  if (path.size() <= folder.size() + 1) return kPlatErrNone;
  // The subfolder the path lies in, as text, is a confined folder of its own.
  const size_t start = folder == "/" ? 1 : folder.size() + 1;
  return CheckAgainst(resolved, path.substr(0, path.find('/', start)));
}
