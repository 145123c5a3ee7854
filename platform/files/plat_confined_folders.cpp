// The folders that what lies inside them may not lead out of: the scenario's,
// each plugin's and the saves folder. A name from data can only climb out as
// text, which PlatCheckConfinedPath refuses; a link on disk climbs out when
// it is followed. So every native access to a path that lies, as text, inside
// such a folder is made beneath the folder's own descriptor: the kernel
// resolves the rest of the path without leaving it (openat2 with
// RESOLVE_BENEATH), or, where it cannot, one component at a time, each opened
// without following a link and each link read and followed by hand. A link
// swapped in between a check and the access cannot lead outside, since
// there is no check apart from the access.
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <deque>
#include <vector>

#include "platform/files/plat_file_internal.h"

namespace {

struct ConfinedFolder {
  PlatConfinedOwner owner;
  PlatConfinement kind;
  std::string path;  // as the file specs spell it: absolute, normalised, disk names
  int fd = -1;       // the folder itself (O_PATH), opened when first needed
  dev_t dev = 0;
  ino_t ino = 0;
};

std::vector<ConfinedFolder>& Folders() {
  static auto* folders = new std::vector<ConfinedFolder>;
  return *folders;
}

// How paths beneath a folder are resolved; tests force the walk.
PlatBeneathMode gMode = PlatBeneathMode::kKernel;
bool gKernelLacksOpenat2 = false;

// A link is followed at most this many times in one access, as the kernel does.
constexpr int kMaxLinks = 40;

void CloseFolder(ConfinedFolder& f) {
  if (f.fd >= 0) ::close(f.fd);
  f.fd = -1;
}

// Whether path is folder itself or lies inside it, as text.
bool Within(const std::string& path, const std::string& folder) {
  if (folder == "/") return !path.empty() && path[0] == '/';
  return path.size() >= folder.size() && path.compare(0, folder.size(), folder) == 0 &&
         (path.size() == folder.size() || path[folder.size()] == '/');
}

// The folder's descriptor, opened again when the path now names another
// folder (removed and made anew); -1 while the folder cannot be reached,
// which confines nothing yet.
int FolderDescriptor(ConfinedFolder& f) {
  struct stat st;
  if (::stat(f.path.c_str(), &st) != 0) {
    CloseFolder(f);
    return -1;
  }
  if (f.fd >= 0 && st.st_dev == f.dev && st.st_ino == f.ino) return f.fd;
  CloseFolder(f);
  const int fd = ::open(f.path.c_str(), O_PATH | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat opened;
  if (::fstat(fd, &opened) != 0) {
    ::close(fd);
    return -1;
  }
  f.fd = fd;
  f.dev = opened.st_dev;
  f.ino = opened.st_ino;
  return fd;
}

std::deque<std::string> Components(const std::string& text) {
  std::deque<std::string> parts;
  size_t i = 0;
  while (i < text.size()) {
    size_t j = text.find('/', i);
    if (j == std::string::npos) j = text.size();
    if (j > i) parts.push_back(text.substr(i, j - i));
    i = j + 1;
  }
  return parts;
}

// A folder that paths are resolved beneath: its descriptor and the path text
// it was reached by.
struct Beneath {
  int fd;
  std::string text;
};

// Where a descriptor really lies, as the kernel names it.
std::string RealPathOf(int fd) {
  char buffer[PATH_MAX + 1];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = ::readlink(link.c_str(), buffer, PATH_MAX);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

// The rest of an absolute link target that names a place inside the folder
// (by the folder's own path or by where it really lies); false when it names
// a place outside.
bool InsideByText(const std::string& target, const Beneath& root, std::string* rest) {
  for (const std::string& folder : {root.text, RealPathOf(root.fd)}) {
    if (!folder.empty() && Within(target, folder)) {
      *rest = target.substr(folder == "/" ? 0 : folder.size());
      return true;
    }
  }
  return false;
}

// Opens rel beneath root one component at a time. Each component is opened
// without following a link; a link is read and its target walked in its
// place: a relative one from the folder that holds it, an absolute one only
// when it names a place inside the root. A ".." never climbs above the root.
// -1 with errno set on failure; EXDEV for a way out of the root.
int WalkBeneath(const Beneath& root, const std::string& rel, int flags, mode_t mode) {
  std::vector<int> held;  // the folders below the root on the way, innermost last
  auto top = [&] { return held.empty() ? root.fd : held.back(); };
  auto fail = [&](int error) {
    for (int fd : held) ::close(fd);
    errno = error;
    return -1;
  };
  std::deque<std::string> parts = Components(rel);
  int links = 0;
  // Follows the link name in the current folder, putting its target's
  // components before the rest; false (errno set) when it cannot be.
  auto follow = [&](const std::string& name) -> bool {
    char target[PATH_MAX + 1];
    const ssize_t n = ::readlinkat(top(), name.c_str(), target, PATH_MAX);
    if (n <= 0) return false;
    if (++links > kMaxLinks) {
      errno = ELOOP;
      return false;
    }
    std::string text(target, static_cast<size_t>(n));
    if (text[0] == '/') {
      std::string rest;
      if (!InsideByText(text, root, &rest)) {
        errno = EXDEV;
        return false;
      }
      for (int fd : held) ::close(fd);
      held.clear();
      text = rest;
    }
    std::deque<std::string> more = Components(text);
    parts.insert(parts.begin(), more.begin(), more.end());
    return true;
  };
  while (!parts.empty()) {
    const std::string name = parts.front();
    parts.pop_front();
    if (name == ".") continue;
    if (name == "..") {
      if (held.empty()) return fail(EXDEV);
      ::close(held.back());
      held.pop_back();
      continue;
    }
    const bool last = parts.empty();
    const int fd = ::openat(top(), name.c_str(), (last ? flags : O_PATH) | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) {
      const int error = errno;
      // O_NOFOLLOW refuses a link at the end with ELOOP (ENOTDIR when a
      // folder was asked for): such a link is followed by hand.
      if (error == ELOOP || error == ENOTDIR) {
        if (follow(name)) continue;
        // Not a link after all (EINVAL): the open's own error stands.
        return fail(errno == EINVAL ? error : errno);
      }
      return fail(error);
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
      const int error = errno;
      ::close(fd);
      return fail(error);
    }
    if (S_ISLNK(st.st_mode)) {
      // An O_PATH open without following gives the link itself.
      ::close(fd);
      if (!follow(name)) return fail(errno);
      continue;
    }
    if (last) {
      for (int h : held) ::close(h);
      return fd;
    }
    if (!S_ISDIR(st.st_mode)) {
      ::close(fd);
      return fail(ENOTDIR);
    }
    held.push_back(fd);
  }
  // The path ended on a folder ("." or ".." last): that folder is what is opened.
  const int fd = ::openat(top(), ".", flags | O_CLOEXEC, mode);
  const int error = errno;
  for (int h : held) ::close(h);
  errno = error;
  return fd;
}

int OpenBeneath(const Beneath& root, const std::string& rel, int flags, mode_t mode) {
  if (gMode == PlatBeneathMode::kKernel && !gKernelLacksOpenat2) {
    struct open_how how = {};
    how.flags = static_cast<uint64_t>(flags | O_CLOEXEC);
    how.mode = (flags & O_CREAT) != 0 ? mode : 0;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    const long fd = ::syscall(SYS_openat2, root.fd, rel.c_str(), &how, sizeof how);
    if (fd >= 0) return static_cast<int>(fd);
    const int error = errno;
    if (error == ENOSYS || error == E2BIG) {
      gKernelLacksOpenat2 = true;
    } else if (error != EXDEV && error != EAGAIN && error != EPERM) {
      // EXDEV: an absolute link, or a way out, which the walk tells apart;
      // EAGAIN: a rename raced the resolution; EPERM: a sandbox that
      // refuses the call itself (the walk's own opens then give the true
      // answer). Anything else is the answer.
      return -1;
    }
  }
  return WalkBeneath(root, rel, flags, mode);
}

// The innermost confined folder path lies in, or null.
ConfinedFolder* InnermostOf(const std::string& path) {
  ConfinedFolder* innermost = nullptr;
  for (ConfinedFolder& f : Folders()) {
    if (Within(path, f.path) && (innermost == nullptr || f.path.size() > innermost->path.size())) innermost = &f;
  }
  return innermost;
}

}  // namespace

void PlatSetBeneathMode(PlatBeneathMode mode) { gMode = mode; }

int PlatOpenNative(const std::string& path, int flags, mode_t mode) {
  // The innermost confined folder the path lies in decides: a file confined
  // on its own (a scenario's archive named by the start-up options) may lie
  // elsewhere than the folder around it.
  ConfinedFolder* folder = InnermostOf(path);
  if (folder == nullptr || path.size() == folder->path.size()) return ::open(path.c_str(), flags | O_CLOEXEC, mode);
  const int rootFd = FolderDescriptor(*folder);
  if (rootFd < 0) return ::open(path.c_str(), flags | O_CLOEXEC, mode);
  const size_t start = folder->path == "/" ? 1 : folder->path.size() + 1;
  const std::string rel = path.substr(start);
  const Beneath root{rootFd, folder->path};
  if (folder->kind != PlatConfinement::kEachSubfolder) return OpenBeneath(root, rel, flags, mode);
  // The subfolder the path lies in is a confined folder of its own.
  const size_t slash = rel.find('/');
  if (slash == std::string::npos) return OpenBeneath(root, rel, flags, mode);
  const std::string sub = rel.substr(0, slash);
  const int subFd = OpenBeneath(root, sub, O_PATH | O_DIRECTORY, 0);
  if (subFd < 0) return -1;
  const std::string subPath = start == 1 ? "/" + sub : folder->path + "/" + sub;
  const int fd = OpenBeneath(Beneath{subFd, subPath}, rel.substr(slash + 1), flags, mode);
  const int error = errno;
  ::close(subFd);
  errno = error;
  return fd;
}

int PlatOpenNativeFolderOf(const std::string& path, std::string* name) {
  const size_t slash = path.find_last_of('/');
  *name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  return PlatOpenNative(folder, O_PATH | O_DIRECTORY, 0);
}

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
  ConfinedFolder added;
  added.owner = owner;
  added.kind = kind;
  added.path = folder;
  Folders().push_back(added);
  return kPlatErrNone;
}

void PlatForgetConfinedFolders(PlatConfinedOwner owner) {
  auto& folders = Folders();
  for (ConfinedFolder& f : folders) {
    if (f.owner == owner) CloseFolder(f);
  }
  std::erase_if(folders, [owner](const ConfinedFolder& f) { return f.owner == owner; });
}

void PlatForgetAllConfinedFolders() {
  for (ConfinedFolder& f : Folders()) CloseFolder(f);
  Folders().clear();
}
